#include "batchplanrules.h"

#include "planplace.h"

#include "platform/convert.h"
#include "platform/fault.h"
#include "platform/textorder.h"

#include <QHash>
#include <QLocale>
#include <QObject>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

const QString BatchPlanRules::title = QStringLiteral("Kessivar");
const QString BatchPlanRules::none = QStringLiteral("None");
const QString BatchPlanRules::choosePart = QStringLiteral("Choose a part");
const QString BatchPlanRules::emptyBatch = QStringLiteral("Empty");
const QString BatchPlanRules::chooseColour = QStringLiteral("Choose a colour");
const QString BatchPlanRules::noJig = QStringLiteral("None");
const QString BatchPlanRules::planNotFound =
    QStringLiteral("Plan URN not found - contact planning");
const QString BatchPlanRules::partNotFound = QStringLiteral("Part not found");
const QString BatchPlanRules::noJigSetup = QStringLiteral("No jig setup for this part");
const QString BatchPlanRules::choosePartAndColour =
    QStringLiteral("Please choose a part and colour");
const QString BatchPlanRules::emptyReasonMessage =
    QStringLiteral("Please select an empty jigs reason");
const QString BatchPlanRules::changeReasonMessage =
    QStringLiteral("Please select a CHANGE load reason");
const QString BatchPlanRules::recalculated = QStringLiteral("Load times re-calculated");
const QString BatchPlanRules::changedByAnotherPlanner =
    QStringLiteral("Another planner has changed this batch in the meantime. Nothing was saved: "
                   "the plan has been read again.");
const QString BatchPlanRules::noBatchBefore =
    QStringLiteral("There is no loaded batch before this one to go back to.");
const QString BatchPlanRules::planEnds =
    QStringLiteral("The plan of this line has no further batch to load. The plan has been read "
                   "again.");
const std::array<int, 6> BatchPlanRules::jigsToShow = {20, 40, 60, 100, 150, 202};

namespace {

const QString setupSql = QStringLiteral("SELECT * FROM setup WHERE paintline=?");
const QString emptyReasonsSql = QStringLiteral("SELECT emptyreason FROM emptyreasons");
const QString changeReasonsSql = QStringLiteral("SELECT emptyreason FROM changereasons");
const QString productListSql = QStringLiteral(
    "SELECT plandescription FROM products GROUP BY plandescription");
// Where this year's planned rows of the week lie: the lowest planned position (the week's
// position), and the end of the batch the last one lies in (each row carries its batch's number
// of jigs), in one pass over the rows.
const QString weekSpanSql = QStringLiteral(
    "SELECT MIN(plan_urn) AS first, MAX(plan_urn+ofnumber) AS walkend FROM paintplan "
    "WHERE paintline=? AND status=1 AND cycle>=? AND cycle<? AND plan_urn>?");
// The line's last loaded jigs, read backwards from the end of its loading through the index of
// its loaded jigs (whose condition, status=2, each statement states as it stands).
const QString lastLoadedSql = QStringLiteral(
    "SELECT plan_urn FROM paintplan WHERE paintline=? AND status=2 "
    "ORDER BY plan_urn DESC LIMIT 1");
const QString lastLoadedBeforeSql = QStringLiteral(
    "SELECT plan_urn FROM paintplan WHERE paintline=? AND status=2 AND plan_urn<? "
    "ORDER BY plan_urn DESC LIMIT 1");
// The last one's load time, by its key: the line's loaded jigs' index alone finds the jig.
const QString lastLoadTimeSql =
    QStringLiteral("SELECT fcastin FROM paintplan WHERE plan_urn=(") + lastLoadedSql
    + QLatin1Char(')');
// Past the loaded jigs of the week alone. Its cycles are left out by a test no index answers:
// a condition on a range of cycles made SQLite gather and sort every loaded row of the line.
const QString lastLoadedOfOtherWeeksSql = QStringLiteral(
    "SELECT plan_urn FROM paintplan WHERE paintline=? AND status=2 "
    "AND NOT (cycle>=? AND cycle<?) ORDER BY plan_urn DESC LIMIT 1");
// Both for a read of the grid: the line's last loaded jig, and its last one of another week
// than the line's (where this year's rows of the line's week begin).
const QString lastLoadedColumn = QLatin1Char('(') + lastLoadedSql
    + QStringLiteral(") AS lastloaded");
const QString lineEndColumns = lastLoadedColumn + QStringLiteral(", (")
    + lastLoadedOfOtherWeeksSql + QStringLiteral(") AS thisyearfrom");
const QString lineEndSql = QStringLiteral("SELECT ") + lineEndColumns;
const QString batchWalkSql = QStringLiteral(
    "SELECT plan_urn, ofnumber FROM paintplan WHERE paintline=? AND plan_urn>? AND plan_urn<=? "
    "ORDER BY plan_urn");
const QString nextRowSql = QStringLiteral(
    "SELECT plan_urn FROM paintplan WHERE paintline=? AND plan_urn>=? ORDER BY plan_urn LIMIT 1");
const QString firstRowFromSql = QStringLiteral(
    "SELECT * FROM paintplan WHERE paintline=? AND plan_urn>=? ORDER BY plan_urn LIMIT 1");
const QString rowBeforeSql = QStringLiteral(
    "SELECT * FROM paintplan WHERE paintline=? AND plan_urn<? ORDER BY plan_urn DESC LIMIT 1");
const QString lineWeekSql = QStringLiteral("SELECT currentweek FROM setup WHERE paintline=?");
// The line's rows of a range of plan positions, in plan order.
const QString rangeOfLine = QStringLiteral(
    " FROM paintplan WHERE paintline=? AND plan_urn>=? AND plan_urn<? ORDER BY plan_urn");
const QString gridRowsSql = QStringLiteral("SELECT *") + rangeOfLine;
// The same rows with what the recalculation walks of them: their batches, status and starts.
const QString walkRowsSql =
    QStringLiteral("SELECT plan_urn, cycle, ofnumber, status, fixstart") + rangeOfLine;
// The grid's rows with the line's end on each, in one round trip: each engine works the two
// out once for the statement.
const QString gridReadSql = QStringLiteral("SELECT *, ") + lineEndColumns + rangeOfLine;
// The same rows with the line's last loaded jig, for Load and Go back to hold in one round
// trip. The last loaded jig is read as the rows are held: every planner that loads or returns
// a jig holds the line's setup row first, which Load and Go back already hold then, so no
// jig's status changes while this waits for a row another planner holds.
const QString heldRowsSql = QStringLiteral("SELECT *, ") + lastLoadedColumn + rangeOfLine;
// The products of the grid's batches, whose loading instructions the grid shows: a few
// descriptions at a time in a statement of one shape, which the server plans once.
constexpr qsizetype productsPerStatement = 8;
const QString gridProductsSql =
    QStringLiteral("SELECT plandescription, loadinginst FROM products WHERE plandescription IN (")
    + QStringList(productsPerStatement, QStringLiteral("?")).join(QLatin1Char(','))
    + QLatin1Char(')');
const QString batchJigsSql = QStringLiteral(
    "SELECT plan_urn, cycle, jignumber, jigtype FROM paintplan "
    "WHERE paintline=? AND plan_urn>=? AND plan_urn<=? ORDER BY plan_urn");
// The same jigs one cycle earlier lie between where this year's rows of the week begin and the
// grid's last jig: bounded on both sides, the read never walks the weeks planned after the grid,
// whichever index the engine takes.
const QString previousCyclesSql = QStringLiteral(
    "SELECT plan_urn, cycle, jignumber, jigtype FROM paintplan WHERE paintline=? AND cycle>=? "
    "AND cycle<=? AND plan_urn>? AND plan_urn<=? ORDER BY plan_urn");
// A row per jig type: few enough to read whole.
const QString changeTypesSql = QStringLiteral("SELECT jigtype, changetype FROM jigs");
// A select's rows held for the rest of the transaction. On PostgreSQL each row is locked as the
// select returns it, in the select's order (plan order), so that planners holding runs that
// overlap take the rows in one order and never wait for each other in a ring; SQLite's write
// transaction holds the whole database already.
const QString postgresHold = QStringLiteral(" FOR UPDATE");
const QString sqliteHold;

// A list's entries: its placeholder, then the column's texts in case-blind order.
QStringList listOf(Db &db, const QString &sql, const QString &column, const QString &first)
{
    QVector<QString> texts;
    for (const Row &row : db.query(sql))
        texts.append(row.text(column));
    sortCaseBlind(texts, [](const QString &text) { return text; });
    return QStringList{first} + QStringList(texts.begin(), texts.end());
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Lower than any plan position (a 32-bit whole number): a bound that leaves out no row.
constexpr qint64 beforeThePlan = std::numeric_limits<qint32>::min();

qint64 weekStart(qint64 week)
{
    return week * BatchPlanRules::cyclesPerWeek;
}

std::optional<qint64> firstUrn(const Recordset &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().integer(QStringLiteral("plan_urn"));
}

// What the grid's batches look up besides their own rows: the products' loading
// instructions, the jigs of each batch and the same jigs one cycle earlier, and the change
// type of each jig type. They are read for all the batches at once, in a few statements
// whatever the number of batches, products and jigs: one statement per jig, or per product,
// took the planner dozens of round trips to its database at every read of the grid. The jigs
// one cycle earlier are this year's rows of the week each batch belongs to, after the plan
// position `thisYearFrom` gives for that week: a grid that reaches into the next week compares
// its batches there with the next week's rows, loaded ones too.
class GridLookups
{
public:
    GridLookups(Db &db, const QString &line, const QVector<const Row *> &batches,
                const std::function<qint64(qint64)> &thisYearFrom)
        : m_db(db)
    {
        if (batches.isEmpty())
            return;
        const qint64 from = batches.first()->integer(QStringLiteral("plan_urn"));
        qint64 to = from;
        std::optional<qint64> lowestFrom;   // the earliest plan position a batch compares with
        for (const Row *batch : batches) {
            to = qMax(to, batch->integer(QStringLiteral("plan_urn"))
                              + batch->integer(QStringLiteral("ofnumber")) - 1);
            const qint64 week = weekOfBatch(*batch);
            if (!m_thisYearFrom.contains(week))
                m_thisYearFrom.insert(week, thisYearFrom(week));
            lowestFrom = qMin(lowestFrom.value_or(m_thisYearFrom.value(week)),
                              m_thisYearFrom.value(week));
        }
        readInstructions(batches);
        std::optional<qint64> lowest;
        std::optional<qint64> highest;
        for (const Row &jig : db.query(batchJigsSql, {line, from, to})) {
            m_jigs.append({jig.integer(QStringLiteral("plan_urn")),
                           jig.integer(QStringLiteral("cycle")), jig.value(QStringLiteral("jignumber")),
                           jig.text(QStringLiteral("jigtype")).trimmed()});
            const qint64 cycle = jig.integer(QStringLiteral("cycle"));
            lowest = qMin(lowest.value_or(cycle), cycle);
            highest = qMax(highest.value_or(cycle), cycle);
        }
        if (!lowest)
            return;
        for (const Row &jig :
             db.query(previousCyclesSql, {line, *lowest - 1, *highest - 1, *lowestFrom, to})) {
            if (jig.isNull(QStringLiteral("jignumber")))
                continue;
            const Key key{jig.integer(QStringLiteral("cycle")),
                          jig.integer(QStringLiteral("jignumber"))};
            m_earlier[key].append({jig.integer(QStringLiteral("plan_urn")),
                                   jig.text(QStringLiteral("jigtype")).trimmed()});
        }
    }

    QString loadingInstructions(const Row &batchRow) const
    {
        return m_instructions.value(batchRow.text(QStringLiteral("description")));
    }

    // Of several products of one description the first returned counts.
    void readInstructions(const QVector<const Row *> &batches)
    {
        QStringList descriptions;
        for (const Row *batch : batches) {
            const QString description = batch->text(QStringLiteral("description"));
            if (!descriptions.contains(description))
                descriptions.append(description);
        }
        for (qsizetype at = 0; at < descriptions.size(); at += productsPerStatement) {
            QVariantList asked;
            for (qsizetype i = 0; i < productsPerStatement; ++i)
                asked.append(descriptions.at(qMin(at + i, descriptions.size() - 1)));
            for (const Row &product : m_db.query(gridProductsSql, asked)) {
                const QString description = product.text(QStringLiteral("plandescription"));
                if (!m_instructions.contains(description))
                    m_instructions.insert(description,
                                          product.text(QStringLiteral("loadinginst")));
            }
        }
    }

    // A batch changes jig type when one of its jigs had another type one cycle earlier. The
    // first cycle of a week is not compared. The change is a cam change when both jig types
    // are cam jigs, a trolley change otherwise (also for a type without a jigs row); when
    // several jigs change, the last one found counts.
    JigChange jigChange(const Row &batchRow)
    {
        if (QString::number(batchRow.integer(QStringLiteral("cycle")))
                .endsWith(QLatin1String("001")))
            return JigChange::None;
        const qint64 first = batchRow.integer(QStringLiteral("plan_urn"));
        const qint64 last = first + batchRow.integer(QStringLiteral("ofnumber")) - 1;
        const QString batchType = batchRow.text(QStringLiteral("jigtype")).trimmed();
        const qint64 thisYearFrom = m_thisYearFrom.value(weekOfBatch(batchRow));
        JigChange change = JigChange::None;
        for (const Jig &jig : std::as_const(m_jigs)) {
            if (jig.urn < first || jig.urn > last)
                continue;
            // A jig without a row one cycle earlier has nothing to change from.
            if (jig.number.isNull())
                continue;
            const std::optional<QString> before =
                earlierType(Key{jig.cycle - 1, jig.number.toLongLong()}, thisYearFrom);
            if (!before || jig.type == *before)
                continue;
            change = isCam(batchType) && isCam(*before) ? JigChange::Cam : JigChange::Trolley;
        }
        return change;
    }

private:
    struct Jig
    {
        qint64 urn;
        qint64 cycle;
        QVariant number;
        QString type;
    };
    using Key = std::pair<qint64, qint64>;   // cycle, jig number
    struct Earlier
    {
        qint64 urn;
        QString type;
    };

    static qint64 weekOfBatch(const Row &batchRow)
    {
        return BatchPlanRules::weekOfBatch(PlanJig::of(batchRow));
    }

    // The type of a jig one cycle earlier among this year's rows, after `thisYearFrom`; of
    // several rows of one cycle and jig the first in plan order is the one compared.
    std::optional<QString> earlierType(const Key &key, qint64 thisYearFrom) const
    {
        for (const Earlier &row : m_earlier.value(key)) {
            if (row.urn > thisYearFrom)
                return row.type;
        }
        return std::nullopt;
    }

    // The jig types are read once a grid read finds a change; of several rows of one type the
    // first returned counts.
    bool isCam(const QString &jigtype)
    {
        if (!m_cam) {
            m_cam.emplace();
            for (const Row &jig : m_db.query(changeTypesSql)) {
                const QString type = jig.text(QStringLiteral("jigtype"));
                if (!m_cam->contains(type))
                    m_cam->insert(type, jig.text(QStringLiteral("changetype")) == "cam");
            }
        }
        return m_cam->value(jigtype, false);
    }

    Db &m_db;
    QVector<Jig> m_jigs;
    QHash<qint64, qint64> m_thisYearFrom;   // by week
    QHash<Key, QVector<Earlier>> m_earlier;   // in plan order
    QHash<QString, QString> m_instructions;   // by description
    std::optional<QHash<QString, bool>> m_cam;   // by jig type
};

// The parts per jig of a column that may be left empty: none when it is.
std::optional<qint64> partsPerJig(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.integer(column);
}

// The instructions of a row: its own special instruction, a blank and the product's loading
// instructions; the loading instructions alone when the row has none of its own.
QString joinedInstructions(const Row &batchRow, const QString &loading)
{
    const QString special = batchRow.text(QStringLiteral("specialinstruction"));
    return special.isEmpty() ? loading : special + QLatin1Char(' ') + loading;
}

} // namespace

PlanJig PlanJig::of(const Row &row)
{
    PlanJig jig;
    jig.planUrn = row.integer(QStringLiteral("plan_urn"));
    jig.status = row.integer(QStringLiteral("status"));
    jig.cycle = row.integer(QStringLiteral("cycle"));
    jig.ofnumber = row.integer(QStringLiteral("ofnumber"));
    jig.description = row.text(QStringLiteral("description"));
    jig.colour = row.text(QStringLiteral("colour"));
    jig.jigtype = row.text(QStringLiteral("jigtype"));
    jig.partsperjig = {partsPerJig(row, QStringLiteral("partsperjig")),
                       partsPerJig(row, QStringLiteral("partsperjig2")),
                       partsPerJig(row, QStringLiteral("partsperjig3"))};
    return jig;
}

bool PlanJig::sameBatchAs(const PlanJig &other) const
{
    for (size_t c = 0; c < partsperjig.size(); ++c) {
        if (partsperjig[c].value_or(0) != other.partsperjig[c].value_or(0))
            return false;
    }
    return planUrn == other.planUrn && ofnumber == other.ofnumber
        && description == other.description && colour == other.colour;
}

QString BatchRow::instructionsCell() const
{
    switch (change) {
    case JigChange::Cam:
        return QStringLiteral(" change cam");
    case JigChange::Trolley:
        return QStringLiteral(" change trolley");
    case JigChange::None:
        break;
    }
    return instructions;
}

QString BatchRow::fcastinText() const
{
    return fcastin.isValid() ? QLocale::c().toString(fcastin, QStringLiteral("ddd-dd HH:mm"))
                             : QString();
}

BatchPlanRules::BatchPlanRules(Db &db, const QString &myline) : m_db(db), m_myline(myline)
{
}

QString BatchPlanRules::noDataMessage(qint64 week)
{
    return QStringLiteral("No data for week %1. Check with IT department or planning").arg(week);
}

QString BatchPlanRules::negativeParts(const QString &description)
{
    return QObject::tr("The plan gives %1 a negative number of parts. Nothing was loaded - "
                       "contact planning").arg(description);
}

QString BatchPlanRules::notAllWaiting(qint64 waiting, qint64 jigs)
{
    return QObject::tr("Only %1 of the %2 jigs of this batch are waiting in the plan. Nothing "
                       "was loaded - contact planning").arg(waiting).arg(jigs);
}

QString BatchPlanRules::notAllLoaded(qint64 loaded, qint64 jigs)
{
    return QObject::tr("Only %1 of the %2 jigs of the batch before are loaded. Nothing was "
                       "changed - contact planning").arg(loaded).arg(jigs);
}

QString BatchPlanRules::notOneBatch(qint64 first, qint64 jigs)
{
    return QObject::tr("The plan's jigs from position %1 on are not one batch of %2 jigs. "
                       "Nothing was loaded - contact planning").arg(first).arg(jigs);
}

QString BatchPlanRules::otherWeek(qint64 lineWeek, qint64 batchWeek)
{
    return QObject::tr("The line is in week %1 and the batch before belongs to week %2, where "
                       "it begins: only a batch of the line's week can go back into the plan. "
                       "Nothing was changed.")
        .arg(lineWeek)
        .arg(batchWeek);
}

QString BatchPlanRules::lineWeekMoved(qint64 storedWeek)
{
    return QObject::tr("Another planner has moved the line to week %1 in the meantime. Nothing "
                       "was saved: the plan has been read again.").arg(storedWeek);
}

QString BatchPlanRules::weekMovedElsewhere(qint64 storedWeek)
{
    return QObject::tr("Another planner has already moved the plan to week %1. Nothing was "
                       "changed.").arg(storedWeek);
}

PlannerStart BatchPlanRules::start()
{
    const Recordset setup = m_db.query(setupSql, {m_myline});
    if (setup.isEmpty()) {
        throw Fault(plannerCannotStart(
            QObject::tr("the plan database has no setup row for line \"%1\".").arg(m_myline)));
    }
    const Row &line = setup.first();
    const double minutes = line.number(QStringLiteral("jigsinpaint"))
        * line.number(QStringLiteral("minutesperjig"));
    m_minutesinpaint = roundToInt16(minutes).value_or(minutes > 0 ? 32767 : -32768);

    PlannerStart start;
    start.week = line.integer(QStringLiteral("currentweek"));
    start.emptyreasons = listOf(m_db, emptyReasonsSql, QStringLiteral("emptyreason"), none);
    start.changereasons = listOf(m_db, changeReasonsSql, QStringLiteral("emptyreason"), none);
    start.parts = listOf(m_db, productListSql, QStringLiteral("plandescription"), choosePart);

    m_week = start.week;
    start.noData = positionOnWeek(start.week);
    // Without a position the screen shows no grid, yet Go back returns the line's last batch.
    if (start.noData)
        getnextjigs();
    return start;
}

std::optional<QString> BatchPlanRules::readPlanAgain()
{
    m_week = currentweek();
    std::optional<QString> noData = positionOnWeek(m_week);
    getnextjigs();
    return noData;
}

Recordset BatchPlanRules::hold(const QString &select, const QVariantList &params)
{
    Q_ASSERT(m_db.inTransaction());
    return m_db.query(select + (m_db.isPostgres() ? postgresHold : sqliteHold), params);
}

Recordset BatchPlanRules::holdJigs(qint64 from, qint64 to)
{
    return hold(gridRowsSql, {m_myline, from, to});
}

Recordset BatchPlanRules::holdWalk(qint64 from, qint64 to)
{
    return hold(walkRowsSql, {m_myline, from, to});
}

BatchPlanRules::HeldPlan BatchPlanRules::holdPlan(qint64 from, qint64 headFirst, qint64 to)
{
    HeldPlan held;
    const Recordset rows = hold(heldRowsSql, {m_myline, m_myline, from, to});
    for (const Row &row : rows) {
        const qint64 urn = row.integer(QStringLiteral("plan_urn"));
        (urn < headFirst ? held.before : held.head).rows.append(row);
        if (urn < headFirst)
            held.jigBefore = PlanJig::of(row);
    }
    if (rows.isEmpty())
        held.lastLoaded = lastLoadedJig();
    else if (!rows.first().isNull(QStringLiteral("lastloaded")))
        held.lastLoaded = rows.first().integer(QStringLiteral("lastloaded"));
    return held;
}

PlanAction BatchPlanRules::refusedAndReadAgain(const QString &message)
{
    readPlanAgain();
    return PlanAction{PlanAction::Outcome::Refused, message, {}, true};
}

// A week's plan rows are those of its cycles, week x 1000 + 1 and on.
QVariantList BatchPlanRules::lineAndWeek(qint64 week) const
{
    return {m_myline, weekStart(week), weekStart(week + 1)};
}

QVariantList BatchPlanRules::thisYearsRows(qint64 week)
{
    return lineAndWeek(week) << thisYearFrom(week);
}

// Weeks are told apart by their place in the plan, never by their numbers, which begin again
// at 1 after week 52.
qint64 BatchPlanRules::thisYearFrom(qint64 week)
{
    return firstUrn(m_db.query(lastLoadedOfOtherWeeksSql, lineAndWeek(week)))
        .value_or(beforeThePlan);
}

std::optional<qint64> BatchPlanRules::lastLoadedJig(std::optional<qint64> before)
{
    return firstUrn(before ? m_db.query(lastLoadedBeforeSql, {m_myline, *before})
                           : m_db.query(lastLoadedSql, {m_myline}));
}

QDateTime BatchPlanRules::lastLoadTime()
{
    const Recordset last = m_db.query(lastLoadTimeSql, {m_myline});
    return last.isEmpty() ? QDateTime() : last.first().dateTime(QStringLiteral("fcastin"));
}

// Batches are loaded whole, so the jig after the last one loaded begins a batch; from there
// each batch's `ofnumber` leads to the next. A batch of no jigs ends the walk at `urn` itself.
qint64 BatchPlanRules::batchStartOf(qint64 urn)
{
    const Recordset rows = m_db.query(
        batchWalkSql, {m_myline, lastLoadedJig(urn).value_or(beforeThePlan), urn});
    qint64 start = beforeThePlan;   // where the next batch begins
    for (const Row &row : rows) {
        const qint64 at = row.integer(QStringLiteral("plan_urn"));
        if (at < start)
            continue;
        const qint64 jigs = row.integer(QStringLiteral("ofnumber"));
        if (jigs <= 0)
            return urn;
        if (at + jigs > urn)
            return at;
        start = at + jigs;
    }
    return urn;
}

qint64 BatchPlanRules::nextRowFrom(qint64 urn)
{
    return firstUrn(m_db.query(nextRowSql, {m_myline, urn})).value_or(urn);
}

std::optional<PlanJig> BatchPlanRules::rowBefore(qint64 urn)
{
    const Recordset before = m_db.query(rowBeforeSql, {m_myline, urn});
    if (before.isEmpty())
        return std::nullopt;
    return PlanJig::of(before.first());
}

// The row is held, never written: a write would cost every Load and Go back a page more of
// the database to write.
Row BatchPlanRules::holdSetup()
{
    const Recordset setup = hold(setupSql, {m_myline});
    weekOfLine(setup);
    return setup.first();
}

qint64 BatchPlanRules::holdLine()
{
    return holdSetup().integer(QStringLiteral("currentweek"));
}

qint64 BatchPlanRules::currentweek()
{
    return weekOfLine(m_db.query(lineWeekSql, {m_myline}));
}

qint64 BatchPlanRules::weekOfLine(const Recordset &setup) const
{
    if (setup.isEmpty()) {
        throw Fault(QObject::tr("The plan database has no setup row for line \"%1\".")
                        .arg(m_myline));
    }
    return setup.first().integer(QStringLiteral("currentweek"));
}

QString BatchPlanRules::lineChanged(qint64 storedWeek, const std::optional<qint64> &lastLoaded)
{
    if (storedWeek != m_week)
        return lineWeekMoved(storedWeek);
    return lastLoaded == m_lastLoaded ? QString() : changedByAnotherPlanner;
}

qint64 BatchPlanRules::firstJigOf(const PlanJig &lastJig)
{
    return lastJig.planUrn - qMax<qint64>(lastJig.ofnumber, 1) + 1;
}

// A batch's cycles are the plan's own, which no planner writes: its first jig is read unheld.
qint64 BatchPlanRules::weekOfBatchEndingAt(const PlanJig &lastJig)
{
    const Recordset first = m_db.query(firstRowFromSql, {m_myline, firstJigOf(lastJig)});
    return weekOfBatch(first.isEmpty() ? lastJig : PlanJig::of(first.first()));
}

std::optional<BatchPlanRules::WeekSpan> BatchPlanRules::weekSpan(qint64 week)
{
    const Row span = m_db.query(weekSpanSql, thisYearsRows(week)).first();
    if (span.isNull(QStringLiteral("first")))
        return std::nullopt;
    const qint64 first = span.integer(QStringLiteral("first"));
    return WeekSpan{batchStartOf(first),
                    qMax(first + 1, span.integer(QStringLiteral("walkend")))};
}

// The week's position: the first jig of its head batch. None leaves the screen without one.
std::optional<QString> BatchPlanRules::positionOnWeek(qint64 week)
{
    const std::optional<WeekSpan> span = weekSpan(week);
    m_positioned = span.has_value();
    if (!m_positioned)
        return noDataMessage(week);
    m_currenturn = span->head;
    return std::nullopt;
}

void BatchPlanRules::getnextjigs()
{
    m_batches.clear();
    m_before.reset();
    const QVariantList lineEndParams{m_myline, m_myline, weekStart(m_week),
                                     weekStart(m_week + 1)};
    // The read begins at the position before the first, whose row of the line Load and Go
    // back check too; it is read on its own when the plan leaves that position out.
    const QVariantList gridRange{m_myline, m_currenturn - 1,
                                 m_currenturn + qint64(m_numjigstoshow)};
    const Recordset rows =
        m_positioned ? m_db.query(gridReadSql, lineEndParams + gridRange) : Recordset();
    // Load and Go back act only while the line's last loaded jig is still this one.
    const Row lineEnd =
        rows.isEmpty() ? m_db.query(lineEndSql, lineEndParams).first() : rows.first();
    m_lastLoaded = lineEnd.isNull(QStringLiteral("lastloaded"))
        ? std::nullopt
        : std::optional<qint64>(lineEnd.integer(QStringLiteral("lastloaded")));
    const qint64 weeksRowsFrom = lineEnd.isNull(QStringLiteral("thisyearfrom"))
        ? beforeThePlan
        : lineEnd.integer(QStringLiteral("thisyearfrom"));
    if (!m_positioned) {
        // The screen stands after the line's last loaded jig, where Go back returns it from.
        if (m_lastLoaded)
            m_before = rowBefore(*m_lastLoaded + 1);
        m_head.clear();
        m_headIsNew = true;
        m_panel = CountsPanel();
        return;
    }
    const bool withRowBefore =
        !rows.isEmpty() && rows.first().integer(QStringLiteral("plan_urn")) < m_currenturn;
    m_before = withRowBefore ? PlanJig::of(rows.first()) : rowBefore(m_currenturn);
    // The first row of each batch, in plan order.
    QVector<const Row *> firsts;
    for (qsizetype at = withRowBefore ? 1 : 0; at < rows.size();) {
        const Row &batchRow = rows.at(at);
        const qint64 jigs = batchRow.integer(QStringLiteral("ofnumber"));
        // A batch of no jigs ends the plan; one of fewer would step back through it forever.
        if (jigs <= 0)
            break;
        firsts.append(&batchRow);
        at += jigs;
    }
    QVector<PlanJig> head;
    if (!firsts.isEmpty())
        head = headJigs(rows, *firsts.first());
    // The staleness checks of the actions compare every field of the head's jigs; the
    // panel's counts only need the batch to be the same one.
    m_headIsNew =
        head.isEmpty() || m_head.isEmpty() || !head.first().sameBatchAs(m_head.first());
    m_head = head;
    // The screen stands on no batch: the panel offers none.
    if (firsts.isEmpty())
        m_panel = CountsPanel();
    GridLookups lookups(m_db, m_myline, firsts, [&](qint64 week) {
        return week == m_week ? weeksRowsFrom : thisYearFrom(week);
    });
    for (const Row *first : std::as_const(firsts)) {
        const Row &batchRow = *first;
        BatchRow batch;
        batch.ofnumber = batchRow.integer(QStringLiteral("ofnumber"));
        batch.description = batchRow.text(QStringLiteral("description"));
        batch.colour = batchRow.text(QStringLiteral("colour"));
        batch.instructions =
            joinedInstructions(batchRow, lookups.loadingInstructions(batchRow));
        if (m_batches.isEmpty()) {
            // The counts the planner is setting for the same head batch stay.
            const CountsPanel set = m_panel;
            fillPanel(batchRow, batch.instructions);
            if (!m_headIsNew) {
                m_panel.virgin = set.virgin;
                m_panel.rework = set.rework;
                m_panel.empty = set.empty;
            }
        }
        if (!isBlank(batch.colour)) {
            qint64 perJig = 0;
            for (const char *column : {"partsperjig", "partsperjig2", "partsperjig3"})
                perJig += batchRow.integer(QLatin1String(column));
            batch.parts = batch.ofnumber * perJig;
        }
        batch.change = lookups.jigChange(batchRow);
        batch.jignumber = batchRow.integer(QStringLiteral("jignumber"));
        batch.cycle = batchRow.integer(QStringLiteral("cycle"));
        batch.fcastin = batchRow.dateTime(QStringLiteral("fcastin"));
        batch.planUrn = batchRow.integer(QStringLiteral("plan_urn"));
        m_batches.append(batch);
    }
}

// The head batch's jigs, from the grid's rows; a batch reaching past them is read on its own.
QVector<PlanJig> BatchPlanRules::headJigs(const Recordset &rows, const Row &batchRow)
{
    const qint64 first = batchRow.integer(QStringLiteral("plan_urn"));
    const qint64 end = first + batchRow.integer(QStringLiteral("ofnumber"));
    const Recordset own = end > m_currenturn + qint64(m_numjigstoshow)
        ? m_db.query(gridRowsSql, {m_myline, first, end})
        : Recordset();
    QVector<PlanJig> jigs;
    for (const Row &row : own.isEmpty() ? rows : own) {
        const PlanJig jig = PlanJig::of(row);
        if (jig.planUrn >= first && jig.planUrn < end)
            jigs.append(jig);
    }
    return jigs;
}

void BatchPlanRules::fillPanel(const Row &batchRow, const QString &instructions)
{
    CountsPanel &p = m_panel;
    const qint64 jigs = batchRow.integer(QStringLiteral("ofnumber"));
    const QString description = batchRow.text(QStringLiteral("description"));
    const QString colour = batchRow.text(QStringLiteral("colour"));
    const bool coloured = !isBlank(colour);
    const bool emptyJigs = description == emptyBatch;
    const std::array<std::optional<qint64>, CountsPanel::columns> perJig = {
        batchRow.integer(QStringLiteral("partsperjig")),
        partsPerJig(batchRow, QStringLiteral("partsperjig2")),
        partsPerJig(batchRow, QStringLiteral("partsperjig3"))};

    // The first column always shows; the others only for a coloured batch of parts that
    // uses them.
    const auto shown = [&](int column) {
        return perJig[column] && *perJig[column] != 0 && !emptyJigs && coloured;
    };
    p.column1Shown = shown(1);
    p.column2Shown = shown(2);
    p.nojigs = jigs;

    // The first column's capacity counts whatever the batch; its virgin parts only when the
    // batch has parts to paint.
    p.batchparts[0] = jigs * *perJig[0];
    p.virgin[0] = (emptyJigs || !coloured) ? 0 : p.batchparts[0];
    for (int column = 1; column < CountsPanel::columns; ++column) {
        p.batchparts[column] = (perJig[column] && coloured) ? jigs * *perJig[column] : 0;
        p.virgin[column] = p.batchparts[column];
    }
    p.rework.fill(0);
    p.empty.fill(0);
    p.plandescription = description;
    p.colour = colour;
    p.instructions = instructions;
}

