// The batch planner's forecast load times and its move to the next plan week.

#include "batchplanrules.h"

#include "platform/convert.h"
#include "platform/timerwork.h"

namespace {

constexpr int ticksPerRecalculation = 10;

// The first ten periods the line stands from a moment on.
const QString periodsSql = QStringLiteral(
    "SELECT starthour, hours FROM unavailablehours WHERE paintline=? AND starthour>=? "
    "ORDER BY starthour LIMIT 10");
// The times are written only on the line's jigs that are still planned.
const QString writeCondition =
    QStringLiteral("paintplan.paintline = ? AND paintplan.status = 1");
const QString moveWeekSql = QStringLiteral(
    "UPDATE setup SET currentweek=? WHERE paintline=?");

constexpr qint64 lastWeek = 52;
constexpr qint64 planned = 1;

// Minutes as whole seconds, a half second going to the even second.
qint64 seconds(double minutes)
{
    const double s = minutes * 60;
    return roundToInt32(s).value_or(s > 0 ? INT32_MAX : INT32_MIN);
}

struct Period
{
    QDateTime start;
    QDateTime end;
};

// The periods the line stands from a day before the last load `from`, to the minute, in order
// of start.
QVector<Period> periodsFrom(Db &db, const QString &line, const QDateTime &from)
{
    const QDateTime since = from.addDays(-1).addSecs(-from.time().second());
    QVector<Period> periods;
    for (const Row &row : db.query(periodsSql, {line, since})) {
        const QDateTime start = row.dateTime(QStringLiteral("starthour"));
        const qint64 length = qRound64(row.number(QStringLiteral("hours")) * 3600);
        periods.append({start, start.addSecs(length)});
    }
    return periods;
}

// The week of the batch that a walked row begins, from that first jig: the walk reads no more
// of a row than its cycle.
qint64 weekOfBatchBegunBy(const Row &first)
{
    PlanJig jig;
    jig.cycle = first.integer(QStringLiteral("cycle"));
    return BatchPlanRules::weekOfBatch(jig);
}

// The jigs to time, in plan order, from the line's rows from the head batch on: the head batch
// whole, whichever week its jigs run in, then the batches after it that belong to `week`,
// their planned jigs up to the first with a fixed start, which keeps its time as the jigs
// after it do.
QVector<qint64> jigsToTime(const Recordset &rows, qint64 head, qint64 week)
{
    QVector<qint64> jigs;
    qint64 nextBatch = head;   // where the batch after the walked one begins
    for (const Row &row : rows) {
        const qint64 urn = row.integer(QStringLiteral("plan_urn"));
        if (urn >= nextBatch) {
            const qint64 ofnumber = row.integer(QStringLiteral("ofnumber"));
            // A batch of no jigs ends the plan, as in the grid; a batch of another week is
            // that week's to time.
            if (ofnumber <= 0 || (urn != head && weekOfBatchBegunBy(row) != week))
                break;
            nextBatch = urn + ofnumber;
        }
        if (row.integer(QStringLiteral("status")) != planned)
            continue;
        if (row.flag(QStringLiteral("fixstart")))
            break;
        jigs.append(urn);
    }
    return jigs;
}

} // namespace

bool BatchPlanRules::recalcintimes()
{
    if (m_batches.isEmpty())
        return false;
    {
        Transaction tx(m_db);
        // A Load or Go back under way holds the line: it ends before the position is read, so
        // that every jig planned then, a batch just returned too, gets its time.
        const Row line = holdSetup();
        const qint64 week = line.integer(QStringLiteral("currentweek"));
        const QDateTime from = lastLoadTime();
        // Without a loaded jig with a time there is nothing to count from.
        if (!from.isValid())
            return false;

        const QVector<Period> periods = periodsFrom(m_db, m_myline, from);
        // The week's head as the screen's position finds it, and the end of the week's last
        // planned batch: the walk reads the rows between, no further, held in plan order as
        // every planner action holds rows. A week whose jigs are all loaded has none, and
        // nothing to time.
        const std::optional<WeekSpan> span = weekSpan(week);
        const QVector<qint64> jigs = span
            ? jigsToTime(holdWalk(span->head, span->end), span->head, week)
            : QVector<qint64>();

        const double minutesperjig = line.number(QStringLiteral("minutesperjig"));
        const qint64 step = seconds(minutesperjig);
        const qint64 inPaint = seconds(line.number(QStringLiteral("jigsinpaint")) * minutesperjig);
        QDateTime t = from.addSecs(step);
        // The new times go in a few statements for the whole week: one a jig took the
        // planner hundreds of round trips to its database.
        QVector<QVariantList> times;
        for (const qint64 urn : jigs) {
            // A time inside a period moves to its end; that end is not looked at again.
            for (const Period &p : periods) {
                if (p.start < t && t < p.end) {
                    t = p.end;
                    break;
                }
            }
            times.append({urn, t, t.addSecs(inPaint)});
            t = t.addSecs(step);
        }
        m_db.updateManyByKey(QStringLiteral("paintplan"), QStringLiteral("plan_urn"),
                             {QStringLiteral("fcastin"), QStringLiteral("fcastout")}, times,
                             writeCondition, {m_myline});
        tx.commit();
    }
    getnextjigs();
    return true;
}

bool BatchPlanRules::recalcOnTimer()
{
    bool done = false;
    runTimerWork(QObject::tr("The load times could not be recalculated"),
                 [&] { done = recalcintimes(); });
    return done;
}

bool BatchPlanRules::tick()
{
    if (++m_tickcount < ticksPerRecalculation)
        return false;
    m_tickcount = 0;
    return true;
}

QString BatchPlanRules::recalculatedCaption(const QDateTime &moment)
{
    return QStringLiteral("Kessivar - Loading system - in times recalculated at ")
        + moment.toString(QStringLiteral("HH:mm"));
}

qint64 BatchPlanRules::weekAfter(qint64 week)
{
    return week == lastWeek ? 1 : week + 1;
}

WeekMove BatchPlanRules::moveToWeek(qint64 to)
{
    WeekMove move;
    {
        Transaction tx(m_db);
        // The line's week is held: a planner moving it at the same moment waits, then finds
        // it moved.
        const qint64 stored = holdLine();
        if (stored != m_week) {
            move.message = weekMovedElsewhere(stored);
        } else {
            m_db.exec(moveWeekSql, {to, m_myline});
            tx.commit();
            move.moved = true;
        }
    }
    if (!move.moved) {
        move.noData = readPlanAgain();
        return move;
    }
    // The week is moved whether or not it has a plan yet.
    m_week = to;
    move.noData = positionOnWeek(to);
    getnextjigs();
    return move;
}
