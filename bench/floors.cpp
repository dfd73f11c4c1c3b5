/*
 * Performs by hand, in direct SQL, the database writes and reads behind the program's operations,
 * so the benchmark can time them beside the screens. The writes cover loading and unloading jigs,
 * rework replans, colour corrections, bookings, relabels, paint-batch loads, week re-timing, and
 * car completion, acceptance and rejection. The reads are those behind the assembly and inspection
 * scans. Most writers first build their bound values, then run all their statements in one
 * Transaction and commit. Several check an affected-row count and call fail on a mismatch, before
 * the commit is reached. Multi-row statements get their placeholders from mark, valueRows and
 * idMarks, and bind values in the same order; every history row goes through insertHistory with
 * nine values a row.
 */
#include "floors.h"

#include "benchkit.h"

#include "loading/loaddialogrules.h"
#include "platform/clock.h"

using namespace benchkit;

namespace {

// Every timestamp is bound as text in this one format, on both engines.
const QString timestampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The location that the unload history rows name.
const QString unloadLocation = QStringLiteral("paintunload");
const QString integerType = QStringLiteral("INTEGER");
const QString textType = QStringLiteral("TEXT");

QString stamp(const QDateTime &t)
{
    return t.toString(timestampFormat);
}

// idMarks(3) gives "?,?,?", the placeholders of an IN list whose ids are bound after any other
// values.
QString idMarks(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

QVariantList idList(const QVector<qint64> &ids)
{
    QVariantList values;
    for (const qint64 id : ids)
        values.append(id);
    return values;
}

// A null that still carries a 64-bit integer type, which a plain null QVariant would not.
QVariant noValue()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

// m_line goes into every line column and into several location columns; m_user goes into every
// user_id column.
HandWritten::HandWritten(Db &db, QString line, QString user)
    : m_db(db), m_line(std::move(line)), m_user(std::move(user))
{
}

// On PostgreSQL each placeholder is cast to its column type, because the columns of a VALUES list
// would otherwise have no declared type. Other engines take a bare placeholder.
QString HandWritten::mark(const QString &type) const
{
    return m_db.isPostgres() ? QStringLiteral("CAST(? AS %1)").arg(type) : QStringLiteral("?");
}

// valueRows(2, {INTEGER, TEXT}) gives "(CAST(? AS INTEGER),CAST(? AS TEXT)),(CAST(? AS
// INTEGER),CAST(? AS TEXT))" on PostgreSQL and "(?,?),(?,?)" elsewhere. Values are bound row by
// row, column by column.
QString HandWritten::valueRows(int rows, const QStringList &types) const
{
    QStringList marks;
    for (const QString &type : types)
        marks.append(mark(type));
    const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringList(rows, one).join(QLatin1Char(','));
}

void HandWritten::movePlan(qint64 planId, int from, int to, const QDateTime &in,
                           const QDateTime &out)
{
    // An invalid `in` leaves fcastin as it stands. The status=? guard moves the row only from
    // `from`, so a plan already moved, or absent, changes no row and fails.
    const qint64 moved = in.isValid()
        ? m_db.exec(QStringLiteral("UPDATE plan SET status=?, fcastin=?, fcastout=?, "
                                   "rowver=rowver+1 WHERE id=? AND status=?"),
                    {to, stamp(in), stamp(out), planId, from})
        : m_db.exec(QStringLiteral("UPDATE plan SET status=?, fcastout=?, rowver=rowver+1 "
                                   "WHERE id=? AND status=?"),
                    {to, stamp(out), planId, from});
    if (moved != 1)
        fail(QStringLiteral("floor: plan row not moved"));
}

// `values` holds nine entries per row, in the column order below, one row after another. Its size
// must be nine times `rows` for the placeholders to line up.
void HandWritten::insertHistory(const QVariantList &values, int rows)
{
    m_db.exec(QStringLiteral("INSERT INTO demand_audit (demand_id, location, status, user_id, "
                             "jig_detail_id, \"timestamp\", route_sequence, line, parts) "
                             "VALUES %1")
                  .arg(QStringList(rows, QStringLiteral("(?,?,?,?,?,?,?,?,?)"))
                           .join(QLatin1Char(','))),
              values);
}

void HandWritten::loadPositions(qint64 planId, const QVector<qint64> &parts,
                                const QVector<qint64> &demands, int missed,
                                const QString &missedReason, const QDateTime &now)
{
    QVariantList slotValues, partValues, historyValues;
    // demands and parts run in parallel. The missed position is written Empty: its part gets
    // demand 0 and keeps the demand in history_id. Every other part gets its demand and a null
    // history, which the COALESCE below turns back into its old history_id.
    for (int i = 0; i < parts.size(); ++i) {
        const QString status = i == missed ? QStringLiteral("Empty") : QStringLiteral("Loaded");
        slotValues << demands.at(i) << status;
        partValues << parts.at(i) << status << (i == missed ? 0 : demands.at(i))
                   << (i == missed ? QVariant(demands.at(i)) : noValue());
        historyValues << demands.at(i) << LoadDialogRules::location << status << m_user
                      << parts.at(i) << stamp(now) << 1 << m_line << 1;
    }
    const int n = int(parts.size());
    Transaction tx(m_db);
    // Moves the plan from status 1 to 2, with forecast out 90 minutes (5400 s) after now. It fails
    // unless the plan row was at status 1.
    movePlan(planId, 1, 2, now, now.addSecs(90 * 60));
    m_db.exec(QStringLiteral("WITH v(id, s) AS (VALUES %1) UPDATE demand SET jig1status=v.s, "
                             "rowver=rowver+1 FROM v WHERE demand.id=v.id")
                  .arg(valueRows(n, {integerType, textType})),
              slotValues);
    m_db.exec(QStringLiteral("WITH v(id, s, d, h) AS (VALUES %1) UPDATE jig_detail SET "
                             "status=v.s, demand_id=v.d, "
                             "history_id=COALESCE(v.h, jig_detail.history_id), "
                             "rowver=rowver+1 FROM v WHERE jig_detail.id=v.id")
                  .arg(valueRows(n, {integerType, textType, integerType, integerType})),
              partValues);
    insertHistory(historyValues, n);
    // One loss row is written for the missed position, so `missed` must index `parts`. Its code,
    // colour and description are fixed values.
    m_db.exec(QStringLiteral("INSERT INTO fitpointlosses (jig_detail_id, \"timestamp\", "
                             "reason, qty, code, colour, cell, user_id, description) "
                             "VALUES (?,?,?,?,?,?,?,?,?)"),
              {parts.at(missed), stamp(now), missedReason, 1, QStringLiteral("BMP"),
               QStringLiteral("RED"), m_line, m_user, QStringLiteral("Bumper")});
    tx.commit();
}

void HandWritten::loadCounts(qint64 planId, const QVector<qint64> &parts,
                             const QVector<int> &counts, int full, const QDateTime &now)
{
    QVariantList countValues, historyValues;
    for (int i = 0; i < parts.size(); ++i) {
        // Each part's empty count is what `full` leaves over: full 10 and count 7 write loaded 7
        // and empty 3. The history rows carry demand 999 and the count as parts.
        countValues << parts.at(i) << counts.at(i) << full - counts.at(i);
        historyValues << 999 << LoadDialogRules::location << QStringLiteral("Loaded") << m_user
                      << parts.at(i) << stamp(now) << 1 << m_line << counts.at(i);
    }
    const int n = int(parts.size());
    Transaction tx(m_db);
    movePlan(planId, 1, 2, now, now.addSecs(90 * 60));
    // The status is bound first, then the part ids, matching the order of the idMarks
    // placeholders.
    m_db.exec(QStringLiteral("UPDATE jig_detail SET status=?, rowver=rowver+1 WHERE id IN (%1)")
                  .arg(idMarks(n)),
              QVariantList{QStringLiteral("Loaded")} + idList(parts));
    m_db.exec(QStringLiteral("INSERT INTO jig_detail_parts (jig_detail_id, loaded, empty) "
                             "VALUES %1")
                  .arg(QStringList(n, QStringLiteral("(?,?,?)")).join(QLatin1Char(','))),
              countValues);
    insertHistory(historyValues, n);
    tx.commit();
}

void HandWritten::unloadPositions(qint64 planId, const QVector<qint64> &parts,
                                  const QVector<qint64> &demands, const QString &status,
                                  const QDateTime &now)
{
    QVariantList slotValues, historyValues;
    for (int i = 0; i < parts.size(); ++i) {
        slotValues << demands.at(i) << status;
        historyValues << demands.at(i) << unloadLocation << QStringLiteral("Unloaded")
                      << m_user << parts.at(i) << stamp(now) << 1 << m_line << 1;
    }
    const int n = int(parts.size());
    Transaction tx(m_db);
    // No `in` time is passed, so fcastin stays and only fcastout becomes now; the status moves
    // from 2 to 3.
    movePlan(planId, 2, 3, {}, now);
    m_db.exec(QStringLiteral("WITH v(id, s) AS (VALUES %1) UPDATE demand SET jig1status=v.s, "
                             "rowver=rowver+1 FROM v WHERE demand.id=v.id")
                  .arg(valueRows(n, {integerType, textType})),
              slotValues);
    // The unloaded parts have their trolley and jig numbers zeroed.
    m_db.exec(QStringLiteral("UPDATE jig_detail SET status=?, trolleynum=0, jignum=0, "
                             "rowver=rowver+1 WHERE id IN (%1)").arg(idMarks(n)),
              QVariantList{status} + idList(parts));
    insertHistory(historyValues, n);
    tx.commit();
}

void HandWritten::unloadCounts(qint64 planId, const QVector<qint64> &parts,
                               const QVector<qint64> &countRows, const QStringList &codes,
                               int each, const QString &colour, const QDateTime &now)
{
    QVariantList historyValues, stockValues, countValues;
    for (int i = 0; i < parts.size(); ++i) {
        // The route sequence is written null here. Each part becomes one stock row of `each`
        // parts. Its jig_detail_parts row, countRows[i], gets ok = each and zero for not good,
        // rework and empty.
        historyValues << 999 << unloadLocation << QStringLiteral("Unloaded") << m_user
                      << parts.at(i) << stamp(now) << noValue() << m_line << each;
        stockValues << codes.at(i) << colour << stamp(now) << m_line << parts.at(i)
                    << QStringLiteral("Unloaded") << each;
        countValues << countRows.at(i) << each << 0 << 0 << 0;
    }
    const int n = int(parts.size());
    Transaction tx(m_db);
    movePlan(planId, 2, 3, {}, now);
    m_db.exec(QStringLiteral("UPDATE jig_detail SET status=?, trolleynum=0, jignum=0, "
                             "rowver=rowver+1 WHERE id IN (%1)").arg(idMarks(n)),
              QVariantList{QStringLiteral("Unloaded")} + idList(parts));
    insertHistory(historyValues, n);
    m_db.exec(QStringLiteral("INSERT INTO stock (code, colour, created, source, jig_detail_id, "
                             "status, parts) VALUES %1")
                  .arg(QStringList(n, QStringLiteral("(?,?,?,?,?,?,?)")).join(QLatin1Char(','))),
              stockValues);
    m_db.exec(QStringLiteral("WITH v(id, ok, ng, rw, em) AS (VALUES %1) UPDATE jig_detail_parts "
                             "SET p_ok=v.ok, p_ng=v.ng, p_rework=v.rw, p_empty=v.em FROM v "
                             "WHERE jig_detail_parts.id=v.id")
                  .arg(valueRows(n, QStringList(5, integerType))),
              countValues);
    tx.commit();
}

qint64 HandWritten::replanRework(qint64 jigId, int interval, int runMinutes)
{
    // The start time is the line's latest planned (status 1) fcastin shifted by a bound number of
    // seconds, written once per engine.
    const QString after = m_db.isPostgres()
        ? QStringLiteral("MAX(fcastin) + CAST(? AS INTEGER) * INTERVAL '1 second'")
        : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', MAX(fcastin), "
                         "'+' || CAST(? AS INTEGER) || ' seconds')");
    Transaction tx(m_db);
    // The new jig header copies the old header's fields with status Planned; RETURNING gives its
    // id.
    const qint64 newJig =
        m_db.query(QStringLiteral("INSERT INTO jig_header (jigcode, status, description, colour, "
                                  "line, route_sequence, runrate, batchtype) SELECT jigcode, ?, "
                                  "description, colour, line, route_sequence, runrate, "
                                  "batchtype FROM jig_header WHERE id=? RETURNING id"),
                   {QStringLiteral("Planned"), jigId})
            .first().integer(QStringLiteral("id"));
    // Copies the jig's parts in id order, except Unloaded and P-Assy ones. In SQL a null status
    // fails both <> tests, so such rows are not copied either. The binding order is new jig,
    // Planned, old jig, Unloaded, P-Assy.
    m_db.exec(QStringLiteral("INSERT INTO jig_detail (jig_id, code, demand_id, status, "
                             "lastprocess, parts) SELECT %1, code, demand_id, ?, lastprocess, "
                             "parts FROM jig_detail WHERE jig_id=? AND status<>? AND status<>? "
                             "ORDER BY id").arg(mark(integerType)),
              {newJig, QStringLiteral("Planned"), jigId, QStringLiteral("Unloaded"),
               QStringLiteral("P-Assy")});
    // MAX without GROUP BY makes this select exactly one row. The new plan starts `interval`
    // seconds after the latest status-1 fcastin and ends runMinutes after that: interval 60 and
    // runMinutes 30 give in +60 s and out +1860 s.
    const qint64 planId =
        m_db.query(QStringLiteral("INSERT INTO plan (jig_id, fcastin, fcastout, status, "
                                  "plan_comment, line) SELECT %1, %2, %3, 1, ?, ? FROM plan "
                                  "WHERE status=1 AND line=? RETURNING id")
                       .arg(mark(integerType), after, after),
                   {newJig, interval, interval + runMinutes * 60, QStringLiteral("Rework"),
                    m_line, m_line})
            .first().integer(QStringLiteral("id"));
    tx.commit();
    return planId;
}

void HandWritten::correctColour(qint64 jigId, const QVector<qint64> &parts,
                                const QVector<qint64> &demands, const QString &colour)
{
    const int n = int(parts.size());
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE jig_header SET colour=?, rowver=rowver+1 WHERE id=?"),
              {colour, jigId});
    // The demands go back to Unallocated. Each part then takes demand 999, and its history_id
    // takes the old demand_id, because SET reads the row as it was before the update.
    m_db.exec(QStringLiteral("UPDATE demand SET jig1status=?, rowver=rowver+1 WHERE id IN (%1)")
                  .arg(idMarks(n)),
              QVariantList{QStringLiteral("Unallocated")} + idList(demands));
    m_db.exec(QStringLiteral("UPDATE jig_detail SET history_id=demand_id, demand_id=?, "
                             "rowver=rowver+1 WHERE id IN (%1)").arg(idMarks(n)),
              QVariantList{999} + idList(parts));
    tx.commit();
}

void HandWritten::bookPart(qint64 partId, qint64 demandId, const QString &from,
                           const QString &word, const QString &history, bool detach)
{
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE demand SET jig1status=?, rowver=rowver+1 WHERE id=?"),
              {word, demandId});
    // With detach, the part's demand moves into history_id and demand_id becomes 0.
    const QString leave = detach ? QStringLiteral("history_id=demand_id, demand_id=0, ")
                                 : QString();
    // The part is booked only from status `from`; any other status changes no row and fails. The
    // history row names the line as its location.
    if (m_db.exec(QStringLiteral("UPDATE jig_detail SET status=?, %1rowver=rowver+1 "
                                 "WHERE id=? AND status=?").arg(leave),
                  {word, partId, from}) != 1)
        fail(QStringLiteral("floor: the part %1 was not booked").arg(partId));
    insertHistory({demandId, m_line, history, m_user, partId, stamp(Clock::now()), 1, m_line,
                   1}, 1);
    tx.commit();
}

void HandWritten::relabel(qint64 partId, qint64 demandId, const QString &from,
                          const QString &code, const QString &description,
                          const QString &colour)
{
    const QString mislabel = QStringLiteral("Mis-label");
    const QString reprint = QStringLiteral("Reprint");
    const QString now = stamp(Clock::now());
    Transaction tx(m_db);
    // Guarded as in bookPart: the part must be at status `from`.
    if (m_db.exec(QStringLiteral("UPDATE jig_detail SET status=?, rowver=rowver+1 "
                                 "WHERE id=? AND status=?"), {mislabel, partId, from}) != 1)
        fail(QStringLiteral("floor: the part %1 was not marked").arg(partId));
    m_db.exec(QStringLiteral("UPDATE demand SET jig1status=?, rowver=rowver+1 WHERE id=?"),
              {mislabel, demandId});
    // A one-part Reprint jig carries the new label, and its part gets demand 999.
    const qint64 jig =
        m_db.query(QStringLiteral("INSERT INTO jig_header (jigcode, status, description, colour, "
                                  "line, route_sequence, runrate, batchtype) "
                                  "VALUES (?,?,?,?,?,?,?,?) RETURNING id"),
                   {reprint, mislabel, description, colour, reprint, 1, 1, QStringLiteral("1p")})
            .first().integer(QStringLiteral("id"));
    const qint64 part =
        m_db.query(QStringLiteral("INSERT INTO jig_detail (jig_id, code, status, demand_id, "
                                  "lastprocess, parts) VALUES (?,?,?,?,?,?) RETURNING id"),
                   {jig, code, m_line, 999, 1, 1})
            .first().integer(QStringLiteral("id"));
    // Two history rows in one insert. The reprinted part reads OK at the line's reprint location;
    // the old part reads Mis-label against its demand.
    insertHistory({999, m_line + QStringLiteral(" reprint"), QStringLiteral("OK"), m_user, part,
                   now, 1, m_line, 1,
                   demandId, m_line, mislabel, m_user, partId, now, 1, m_line, 1}, 2);
    tx.commit();
}

void HandWritten::loadBatch(qint64 head, int jigs, const QDateTime &now)
{
    Transaction tx(m_db);
    // Loads plan_urn head to head+jigs-1 (head 500 and jigs 3 give 500, 501 and 502), but only
    // those still at status 1. The inputs become a full virgin load, and fcastout is set 24
    // minutes after now. Changing fewer rows than `jigs` fails.
    if (m_db.exec(QStringLiteral("UPDATE paintplan SET virginin=partsperjig, reworkin=0, "
                                 "emptyin=0, loadchanged=0, loadchangereason=?, "
                                 "reasonforemptys=?, fcastin=?, fcastout=?, status=2 "
                                 "WHERE paintline=? AND status=1 AND plan_urn>=? "
                                 "AND plan_urn<?"),
                  {QStringLiteral("NA"), QStringLiteral("None"), now, now.addSecs(24 * 60),
                   m_line, head, head + jigs}) != jigs)
        fail(QStringLiteral("floor: the batch at %1 was not loaded").arg(head));
    tx.commit();
}

void HandWritten::returnBatch(qint64 head, int jigs)
{
    // Returns the same range loadBatch loads to status 1 with zero inputs, whatever their status,
    // outside any transaction.
    m_db.exec(QStringLiteral("UPDATE paintplan SET status=1, virginin=0, reworkin=0, emptyin=0 "
                             "WHERE paintline=? AND plan_urn>=? AND plan_urn<?"),
              {m_line, head, head + jigs});
}

void HandWritten::delayLastLoad(int seconds)
{
    // Takes the line's loaded (status 2) jig with the highest plan_urn and pushes its fcastin back
    // by `seconds`.
    const Row last = m_db.query(QStringLiteral("SELECT plan_urn, fcastin FROM paintplan "
                                               "WHERE paintline=? AND status=2 "
                                               "ORDER BY plan_urn DESC LIMIT 1"),
                                {m_line}).first();
    m_db.exec(QStringLiteral("UPDATE paintplan SET fcastin=? WHERE plan_urn=?"),
              {last.dateTime(QStringLiteral("fcastin")).addSecs(seconds),
               last.integer(QStringLiteral("plan_urn"))});
}

QVector<HandWritten::PlanTimes> HandWritten::weekTimesAfter(int seconds)
{
    // The line's week alone: the weeks planned after it keep their times.
    const qint64 week = m_db.query(QStringLiteral("SELECT currentweek FROM setup "
                                                  "WHERE paintline=?"), {m_line})
                            .first()
                            .integer(QStringLiteral("currentweek"));
    QVector<PlanTimes> times;
    // Cycles encode the week times 1000, so week 12 covers cycles 12000 to 12999. Only planned
    // (status 1) jigs are read, each with its in and out times shifted by `seconds`; nothing is
    // written until writeWeekTimes.
    for (const Row &row : m_db.query(QStringLiteral("SELECT plan_urn, fcastin, fcastout FROM "
                                                    "paintplan WHERE paintline=? AND status=1 "
                                                    "AND cycle>=? AND cycle<? ORDER BY plan_urn"),
                                     {m_line, week * 1000, (week + 1) * 1000})) {
        times.append({row.integer(QStringLiteral("plan_urn")),
                      row.dateTime(QStringLiteral("fcastin")).addSecs(seconds),
                      row.dateTime(QStringLiteral("fcastout")).addSecs(seconds)});
    }
    return times;
}

void HandWritten::writeWeekTimes(const QVector<PlanTimes> &times)
{
    // A hundred jigs a statement: one statement of a whole week's values takes an engine
    // longer to prepare than to run in parts.
    constexpr qsizetype perStatement = 100;
    Transaction tx(m_db);
    // 250 times run as statements of 100, 100 and 50 rows, all in one transaction.
    for (qsizetype first = 0; first < times.size(); first += perStatement) {
        const qsizetype count = qMin(perStatement, times.size() - first);
        QVariantList values;
        for (qsizetype i = first; i < first + count; ++i)
            values << times.at(i).urn << times.at(i).in << times.at(i).out;
        m_db.exec(QStringLiteral("WITH v(urn, i, o) AS (VALUES %1) UPDATE paintplan SET "
                                 "fcastin=v.i, fcastout=v.o FROM v "
                                 "WHERE paintplan.plan_urn=v.urn")
                      .arg(valueRows(int(count), {integerType, QStringLiteral("TIMESTAMP"),
                                                  QStringLiteral("TIMESTAMP")})),
                  values);
    }
    tx.commit();
}

qint64 HandWritten::completeCar(qint64 carId, const QString &family, const QString &colour,
                                const QVector<qint64> &parts, const QVector<qint64> &demands,
                                const QString &location)
{
    const int n = int(parts.size());
    const QString now = stamp(Clock::now());
    QVariantList history;
    // The history rows carry route sequence 1 and a null parts count.
    for (int i = 0; i < n; ++i) {
        history << demands.at(i) << location << QStringLiteral("Assembled") << m_user
                << parts.at(i) << now << 1 << m_line << noValue();
    }
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE demand SET jig1status=?, rowver=rowver+1 WHERE id IN (%1)")
                  .arg(idMarks(n)),
              QVariantList{QStringLiteral("Assembled")} + idList(demands));
    insertHistory(history, n);
    // status<>? leaves out parts that are already Assembled. One such part makes the count fall
    // short of n and fails, and the demand and history writes before it are never committed.
    if (m_db.exec(QStringLiteral("UPDATE jig_detail SET status=?, finalcar_id=?, "
                                 "rowver=rowver+1 WHERE id IN (%1) AND status<>?")
                      .arg(idMarks(n)),
                  QVariantList{QStringLiteral("Assembled"), carId} + idList(parts)
                      + QVariantList{QStringLiteral("Assembled")}) != n)
        fail(QStringLiteral("floor: the car %1 was not completed").arg(carId));
    // The completion row keys the car by sequence and the family by product. Its id is returned
    // for acceptCar or rejectCar.
    const qint64 completion =
        m_db.query(QStringLiteral("INSERT INTO finalproduct (sequence, product, \"timestamp\", "
                                  "status, colour) VALUES (?,?,?,?,?) RETURNING id"),
                   {carId, family, now, QStringLiteral("Assembled"), colour})
            .first().integer(QStringLiteral("id"));
    tx.commit();
    return completion;
}

void HandWritten::acceptCar(qint64 completionId, qint64 firstPart, const QString &colour,
                            const QString &location)
{
    Transaction tx(m_db);
    // Only an Assembled completion moves to Stock; a completion already decided changes no row and
    // fails.
    if (m_db.exec(QStringLiteral("UPDATE finalproduct SET status=? WHERE id=? AND status=?"),
                  {QStringLiteral("Stock"), completionId, QStringLiteral("Assembled")}) != 1)
        fail(QStringLiteral("floor: the car was not accepted"));
    // One history row for the whole car, against demand 1 and its first part, with route 2 and the
    // colour.
    m_db.exec(QStringLiteral("INSERT INTO demand_audit (demand_id, location, status, user_id, "
                             "jig_detail_id, \"timestamp\", route_sequence, line, parts, colour) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?)"),
              {1, location, QStringLiteral("QC Accepted"), m_user, firstPart,
               stamp(Clock::now()), 2, m_line, noValue(), colour});
    tx.commit();
}

void HandWritten::rejectCar(qint64 completionId, const QVector<qint64> &parts,
                            const QVector<qint64> &demands, const QString &location)
{
    const int n = int(parts.size());
    const QString now = stamp(Clock::now());
    QVariantList history;
    for (int i = 0; i < n; ++i) {
        // The first part is recorded as Recovered and the rest as Rejected, all with route 2.
        history << demands.at(i) << location
                << (i == 0 ? QStringLiteral("Recovered") : QStringLiteral("Rejected")) << m_user
                << parts.at(i) << now << 2 << m_line << noValue();
    }
    Transaction tx(m_db);
    insertHistory(history, n);
    // The first part returns to Mezzanine and the others become Rejected; all of them drop their
    // demand for 999. Bound order: first part, the two statuses, 999, then the ids.
    m_db.exec(QStringLiteral("UPDATE jig_detail SET status=CASE WHEN id=? THEN ? ELSE ? END, "
                             "demand_id=?, rowver=rowver+1 WHERE id IN (%1)").arg(idMarks(n)),
              QVariantList{parts.first(), QStringLiteral("Mezzanine"), QStringLiteral("Rejected"),
                           999} + idList(parts));
    m_db.exec(QStringLiteral("UPDATE demand SET jig1status=?, rowver=rowver+1 WHERE id IN (%1)")
                  .arg(idMarks(n)),
              QVariantList{QStringLiteral("Rejected")} + idList(demands));
    // This check comes last, so a completion no longer Assembled fails after the other writes,
    // none of which are committed.
    if (m_db.exec(QStringLiteral("UPDATE finalproduct SET status=? WHERE id=? AND status=?"),
                  {QStringLiteral("Rejected QC"), completionId, QStringLiteral("Assembled")}) != 1)
        fail(QStringLiteral("floor: the car was not rejected"));
    tx.commit();
}

namespace {

// The rows that carry a demand but stand for no part any more: a position that went in empty,
// a relabelled part, a reordered one.
const QStringList noPartWords = {QStringLiteral("Empty"), QStringLiteral("Mis-label"),
                                 QStringLiteral("Reordered")};

// A part's description, as the part look-up gives it: its code's set-up on the jig's line,
// else on any line. `jd` is the part, `h` its jig.
const QString partDescription = QStringLiteral(
    "COALESCE((SELECT MIN(ps.description) FROM partsetup ps WHERE ps.code = jd.code "
    "AND ps.cell = h.line), (SELECT MIN(ps.description) FROM partsetup ps "
    "WHERE ps.code = jd.code))");

// Maps the columns that every part read selects (id, code, colour, description, status, demand_id)
// into a PartRead.
HandWritten::PartRead partRead(const Row &row)
{
    HandWritten::PartRead part;
    part.id = row.integer(QStringLiteral("id"));
    part.code = row.text(QStringLiteral("code"));
    part.colour = row.text(QStringLiteral("colour"));
    part.description = row.text(QStringLiteral("description"));
    part.status = row.text(QStringLiteral("status"));
    part.demandId = row.integer(QStringLiteral("demand_id"));
    return part;
}

} // namespace

// The car's colour is that of its lowest-id demand in the family. Stock counts parts of each code
// at `stockStatus` on jigs of that colour. With no demand in the family, the cross join yields no
// row, so both rows and completion stay empty.
HandWritten::CarRead HandWritten::readCar(qint64 carId, const QString &family,
                                          const QString &stockStatus)
{
    // One statement: the car's rows of the family, the part that fills each demand (the
    // latest row that carries it and still stands for a part, so a repaint before the part
    // sent to rework), the stock of each code in the car's colour, and the latest completion.
    const Recordset found = m_db.query(
        QStringLiteral(
            "WITH r AS (SELECT d.id, d.code, d.colour, pt.description FROM demand d "
            "JOIN parts pt ON pt.code = d.code WHERE d.car_id = ? AND pt.generictype = ? "
            "AND COALESCE(pt.excludefromassy, 0) = 0), "
            "car AS (SELECT colour FROM r ORDER BY id LIMIT 1) "
            "SELECT r.id, r.code, r.description, car.colour, "
            "(SELECT jd.status FROM jig_detail jd WHERE jd.demand_id = r.id "
            "AND jd.lastprocess <> 0 AND (jd.status IS NULL OR jd.status NOT IN (?, ?, ?)) "
            "ORDER BY jd.id DESC LIMIT 1) AS planned, "
            "(SELECT COUNT(*) FROM jig_detail s JOIN jig_header h ON h.id = s.jig_id "
            "WHERE s.code = r.code AND s.status = ? AND h.colour = car.colour) AS stock, "
            "(SELECT f.status FROM finalproduct f WHERE f.sequence = ? AND f.product = ? "
            "ORDER BY f.\"timestamp\" DESC, f.id DESC LIMIT 1) AS completion "
            "FROM r CROSS JOIN car ORDER BY r.id"),
        QVariantList{carId, family} + QVariantList(noPartWords.cbegin(), noPartWords.cend())
            + QVariantList{stockStatus, carId, family});
    CarRead car;
    for (const Row &row : found) {
        // Every row carries the same completion, so the last one read is the one kept.
        car.completion = row.text(QStringLiteral("completion"));
        CarRowRead r;
        r.demandId = row.integer(QStringLiteral("id"));
        r.code = row.text(QStringLiteral("code"));
        r.description = row.text(QStringLiteral("description"));
        r.colour = row.text(QStringLiteral("colour"));
        // planned stays unset both when no part carries the demand and when the latest such part
        // has a null status, since both read as null.
        if (!row.isNull(QStringLiteral("planned")))
            r.planned = row.text(QStringLiteral("planned"));
        r.stock = row.integer(QStringLiteral("stock"));
        car.rows.append(r);
    }
    return car;
}

std::optional<HandWritten::PartRead> HandWritten::readPart(qint64 partId)
{
    // The left join keeps a part that has no matching jig header; its colour then reads null.
    const Recordset found = m_db.query(
        QStringLiteral("SELECT jd.id, jd.code, h.colour, %1 AS description, jd.status, "
                       "jd.demand_id FROM jig_detail jd LEFT JOIN jig_header h "
                       "ON h.id = jd.jig_id WHERE jd.id = ?").arg(partDescription),
        {partId});
    // An unknown part id reads as nullopt.
    if (found.isEmpty())
        return std::nullopt;
    return partRead(found.first());
}

HandWritten::InspectionRead HandWritten::readCompletedCar(qint64 partId)
{
    // One statement: the part's car and family, the car's latest completion in the family,
    // and every part still assembled into the car for it.
    const Recordset found = m_db.query(
        QStringLiteral(
            "WITH p AS (SELECT jd.finalcar_id AS car, pt.generictype AS family "
            "FROM jig_detail jd JOIN parts pt ON pt.code = jd.code WHERE jd.id = ?), "
            "c AS (SELECT f.status FROM finalproduct f JOIN p ON f.sequence = p.car "
            "AND f.product = p.family ORDER BY f.\"timestamp\" DESC, f.id DESC LIMIT 1) "
            "SELECT p.car, c.status AS completion, jd.id, jd.code, h.colour, "
            "%1 AS description, jd.status, jd.demand_id "
            "FROM p CROSS JOIN c JOIN jig_detail jd ON jd.finalcar_id = p.car "
            "AND jd.status = ? JOIN parts pt ON pt.code = jd.code "
            "AND pt.generictype = p.family LEFT JOIN jig_header h ON h.id = jd.jig_id "
            "ORDER BY jd.id").arg(partDescription),
        {partId, QStringLiteral("Assembled")});
    // When the part has no car, its code has no family, or the car has no completion, the joins
    // yield nothing and the loop sets nothing. Otherwise every row repeats the car and its
    // completion.
    InspectionRead car;
    for (const Row &row : found) {
        car.carId = row.integer(QStringLiteral("car"));
        car.completion = row.text(QStringLiteral("completion"));
        car.parts.append(partRead(row));
    }
    return car;
}
