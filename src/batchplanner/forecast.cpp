// The batch planner's forecast load times and its move to the next plan week.

#include "batchplanrules.h"

#include "platform/convert.h"
#include "platform/timerwork.h"

namespace {

constexpr int ticksPerRecalculation = 10;

// The line's last loaded jig found through the index of its loaded jigs alone: asked for a
// field that index does not hold, PostgreSQL walked the plan backwards from its end, past
// every jig planned after it.
const QString lastLoadedSql = QStringLiteral(
    "SELECT fcastin FROM paintplan WHERE plan_urn=(SELECT MAX(plan_urn) FROM paintplan "
    "WHERE paintline=? AND status=2)");
// The first ten periods the line stands from a moment on.
const QString periodsSql = QStringLiteral(
    "SELECT starthour, hours FROM unavailablehours WHERE paintline=? AND starthour>=? "
    "ORDER BY starthour LIMIT 10");
const QString setupSql = QStringLiteral("SELECT * FROM setup WHERE paintline=?");
// The week's planned rows, last year's left waiting among them: a bound on the plan position
// too led PostgreSQL to walk every jig planned after the week.
const QString weekRowsSql = QStringLiteral(
    "SELECT plan_urn, fixstart FROM paintplan WHERE paintline=? AND status=1 AND cycle>=? "
    "AND cycle<? ORDER BY plan_urn");
// The times are written only on the line's jigs that are still planned.
const QString writeCondition =
    QStringLiteral("paintplan.paintline = ? AND paintplan.status = 1");
const QString moveWeekSql = QStringLiteral(
    "UPDATE setup SET currentweek=? WHERE paintline=?");

constexpr qint64 lastWeek = 52;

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

} // namespace

bool BatchPlanRules::recalcintimes()
{
    if (m_batches.isEmpty())
        return false;
    {
        Transaction tx(m_db);
        // A Load or Go back under way holds the line: it ends before the jigs are read, so
        // that every jig planned then, a batch just returned too, gets its time.
        const qint64 week = holdLine();
        const Recordset setup = m_db.query(setupSql, {m_myline});
        if (setup.isEmpty())
            return false;
        const Row &line = setup.first();
        // The week's planned jigs are held, in plan order as every planner action holds rows;
        // this year's are timed.
        const Recordset planned = hold(weekRowsSql, lineAndWeek(week));
        const qint64 thisYear = thisYearFrom(week);
        const Recordset last = m_db.query(lastLoadedSql, {m_myline});
        const QDateTime from = last.isEmpty() ? QDateTime()
                                              : last.first().dateTime(QStringLiteral("fcastin"));
        // Without a loaded jig with a time there is nothing to count from.
        if (!from.isValid())
            return false;

        // The periods from a day before the last load, to the minute, in order of start.
        const QDateTime since = from.addDays(-1).addSecs(-from.time().second());
        QVector<Period> periods;
        for (const Row &row : m_db.query(periodsSql, {m_myline, since})) {
            const QDateTime start = row.dateTime(QStringLiteral("starthour"));
            const qint64 length = qRound64(row.number(QStringLiteral("hours")) * 3600);
            periods.append({start, start.addSecs(length)});
        }

        const double minutesperjig = line.number(QStringLiteral("minutesperjig"));
        const qint64 step = seconds(minutesperjig);
        const qint64 inPaint = seconds(line.number(QStringLiteral("jigsinpaint")) * minutesperjig);
        QDateTime t = from.addSecs(step);
        // The new times go in a few statements for the whole week: one a jig took the
        // planner hundreds of round trips to its database.
        QVector<QVariantList> times;
        for (const Row &row : planned) {
            if (row.integer(QStringLiteral("plan_urn")) <= thisYear)
                continue;
            // A jig with a fixed start keeps its time, and so do the jigs after it.
            if (row.flag(QStringLiteral("fixstart")))
                break;
            // A time inside a period moves to its end; that end is not looked at again.
            for (const Period &p : periods) {
                if (p.start < t && t < p.end) {
                    t = p.end;
                    break;
                }
            }
            times.append({row.integer(QStringLiteral("plan_urn")), t, t.addSecs(inPaint)});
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
