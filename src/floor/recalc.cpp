#include "recalc.h"

#include "partstatus.h"
#include "planqueue.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/timerwork.h"

#include <QObject>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A lock younger than this is held by whoever wrote it; an older one was left by a station
// that stopped half way and is free again.
constexpr qint64 lockLifeSeconds = 5 * 60;

// The value that marks a free lock.
QDateTime freeLockValue()
{
    return QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC);
}

const QString settingsSql = QStringLiteral(
    "SELECT \"interval\", skipcheck, dtmins, trolleycheck FROM settings WHERE line=?");
const QString settingsExistSql = QStringLiteral("SELECT id FROM settings WHERE line=?");
const QString cleaningSql = QStringLiteral(
    "SELECT colour, cleanbeforemins FROM colours WHERE cleanbeforemins>? ORDER BY id");
const QString lockSql = QStringLiteral(
    "UPDATE settings SET lockedtime=? WHERE line=? AND (lockedtime IS NULL OR lockedtime<?)");
const QString holdTimesSql =
    QStringLiteral("UPDATE settings SET lockedtime=lockedtime WHERE line=?");
const QString unlockSql = QStringLiteral(
    "UPDATE settings SET lockedtime=? WHERE line=? AND lockedtime=?");
// The jig of the line loaded last.
const QString lastLoadSql = QStringLiteral(
    "SELECT fcastin FROM plan WHERE status=? AND line=? AND fcastin IS NOT NULL "
    "ORDER BY fcastin DESC LIMIT 1");
// The queue with the colour and run time of each jig, in the queue's order. A planned jig
// that has no details row, or whose jig header is gone, has neither to go by: it is not in
// it, so its times stay as they are.
const QString queueSql = QStringLiteral(
    "SELECT id, jig_header_colour, jigsetup_runrate FROM plan_details_sf "
    "WHERE status=? AND line=? AND id IN (SELECT p.id FROM plan p "
    "JOIN jig_header h ON h.id = p.jig_id WHERE p.status=? AND p.line=?) ") + planQueueOrder;
const QString windowsSql = QStringLiteral(
    "SELECT starttime, endtime FROM unavailabletime WHERE line=? AND endtime>? "
    "ORDER BY starttime, id");
int wholeSetting(const Row &row, const QString &column)
{
    const double value = row.number(column);
    return roundToInt16(value).value_or(value > 0 ? 32767 : -32768);
}

// Windows in which the line takes no jigs, in the order the look-up of one time takes them.
class Windows
{
public:
    Windows(Db &db, const QString &cell, const QDateTime &earliest)
    {
        const Recordset rs = db.query(windowsSql, {cell, earliest});
        for (const Row &r : rs) {
            const QDateTime start = r.dateTime(QStringLiteral("starttime"));
            const QDateTime end = r.dateTime(QStringLiteral("endtime"));
            if (start.isValid() && end.isValid())
                m_windows.append({start, end});
        }
    }

    // A time inside a window (from its start, up to but not at its end) moves to the end
    // of the first such window; the moved time is not looked up again.
    QDateTime moved(const QDateTime &t) const
    {
        for (const auto &[start, end] : m_windows) {
            if (start <= t && end > t)
                return end;
        }
        return t;
    }

private:
    QVector<std::pair<QDateTime, QDateTime>> m_windows;
};

// The colour of the jig before, for the cleaning rule. The first jig of the queue follows
// no colour, so it is always a change; a jig whose colour is missing is never a change,
// nor is the jig right after it.
class ColourChain
{
public:
    // `colour` is empty when the jig's colour is missing.
    bool changesTo(const std::optional<QString> &colour) const
    {
        if (!colour || m_previousMissing)
            return false;
        return !m_previous || *m_previous != *colour;
    }

    void follow(const std::optional<QString> &colour)
    {
        m_previousMissing = !colour;
        m_previous = colour;
    }

private:
    std::optional<QString> m_previous;
    bool m_previousMissing = false;
};

qint64 cleaningSeconds(const CleaningTable &cleaning, const QString &colour)
{
    const auto it = std::find_if(cleaning.cbegin(), cleaning.cend(),
                                 [&](const CleaningEntry &e) { return e.colour == colour; });
    return it == cleaning.cend() ? 0 : qRound64(it->minutes * 60.0);
}

} // namespace

LineSettings readLineSettings(Db &db, const QString &cell)
{
    LineSettings settings;
    const Recordset rs = db.query(settingsSql, {cell});
    if (rs.isEmpty())
        return settings;
    const Row &row = rs.first();
    settings.found = true;
    settings.interval = wholeSetting(row, QStringLiteral("interval"));
    settings.skipcheck = row.flag(QStringLiteral("skipcheck"));
    settings.dtmins = wholeSetting(row, QStringLiteral("dtmins"));
    settings.trolleycheck = row.flag(QStringLiteral("trolleycheck"));
    return settings;
}

bool lineHasSettings(Db &db, const QString &cell)
{
    return !db.query(settingsExistSql, {cell}).isEmpty();
}

QString cellNotFoundMessage(const QString &cell)
{
    return QStringLiteral("Cell ") + cell + QStringLiteral(" not found");
}

CleaningTable readCleaningTable(Db &db)
{
    CleaningTable table;
    const Recordset rs = db.query(cleaningSql, {0});
    for (const Row &r : rs) {
        if (r.isNull(QStringLiteral("colour")))
            continue;   // names no colour a jig could have
        table.append({r.text(QStringLiteral("colour")), r.number(QStringLiteral("cleanbeforemins"))});
    }
    return table;
}

LineLock::LineLock(Db &db, QString cell) : m_db(db), m_cell(std::move(cell))
{
}

bool LineLock::lockline()
{
    if (m_held)
        return true;
    // Test and set in one statement, so two stations can never both take it.
    const QDateTime now = Clock::now();
    if (m_db.exec(lockSql, {now, m_cell, now.addSecs(-lockLifeSeconds)}) > 0) {
        m_stamp = now;
        m_held = true;
    }
    return m_held;
}

void LineLock::unlockline()
{
    if (!m_held)
        return;
    // Once the lock has aged, another station may have taken it: its stamp stays.
    m_db.exec(unlockSql, {freeLockValue(), m_cell, m_stamp});
    m_held = false;
}

void holdLineTimes(Db &db, const QString &cell)
{
    db.exec(holdTimesSql, {cell});
}

QDateTime spacingReference(const QDateTime &last, const QDateTime &now, int interval)
{
    if (last.isValid() && last.secsTo(now) <= 2 * static_cast<qint64>(interval))
        return last;
    return now.addSecs(-interval);
}

bool RecalcTicks::advance()
{
    if (++m_count < limit)
        return false;
    m_count = 0;
    return true;
}

QString recalcMessage(RecalcResult result, const QString &cell)
{
    switch (result) {
    case RecalcResult::HeldElsewhere:
        return QStringLiteral("Another station is recalculating the times of this line. "
                              "Please try again in a few minutes.");
    case RecalcResult::NoSettings:
        return cellNotFoundMessage(cell);
    case RecalcResult::Done:
    case RecalcResult::AlreadyRunning:
        break;
    }
    return {};
}

LineRecalculation::LineRecalculation(Db &db, QString cell) : m_db(db), m_cell(std::move(cell))
{
}

RecalcResult LineRecalculation::recalctimes()
{
    if (m_running)
        return RecalcResult::AlreadyRunning;
    m_running = true;
    const auto done = qScopeGuard([this] { m_running = false; });

    LineLock lock(m_db, m_cell);
    if (!lock.lockline())
        return lineHasSettings(m_db, m_cell) ? RecalcResult::HeldElsewhere
                                             : RecalcResult::NoSettings;
    try {
        // One transaction: a station reading the times sees all the old ones or all the new.
        Transaction tx(m_db);
        holdLineTimes(m_db, m_cell);
        rewrite();
        tx.commit();
    } catch (...) {
        try {
            lock.unlockline();
        } catch (const Fault &) {
            // The lock frees itself five minutes after it was taken.
        }
        throw;
    }
    lock.unlockline();
    return RecalcResult::Done;
}

RecalcResult LineRecalculation::recalcOnTimer()
{
    RecalcResult result = RecalcResult::Done;
    runTimerWork(QObject::tr("The line's expected times could not be recalculated"),
                 [&] { result = recalctimes(); });
    return result;
}

ExpectedTimes::ExpectedTimes(Db &db, QString cell, int interval, CleaningTable cleaning)
    : LineRecalculation(db, std::move(cell)), m_interval(interval),
      m_cleaning(std::move(cleaning))
{
}

ExpectedTimes ExpectedTimes::forLine(Db &db, const QString &cell)
{
    return ExpectedTimes(db, cell, readLineSettings(db, cell).interval, readCleaningTable(db));
}

QDateTime ExpectedTimes::referenceTime(const QDateTime &now)
{
    // Spaced from the jig loaded last.
    const Recordset last = db().query(lastLoadSql, {PlanStatus::Loaded, cell()});
    return spacingReference(last.isEmpty() ? QDateTime()
                                           : last.first().dateTime(QStringLiteral("fcastin")),
                            now, m_interval);
}

void ExpectedTimes::rewrite()
{
    QDateTime reference = referenceTime(Clock::now());
    const Recordset queue = db().query(
        queueSql, {PlanStatus::Planned, cell(), PlanStatus::Planned, cell()});
    // Every time looked up below is at or after this one.
    const QDateTime earliest = reference.addSecs(std::min(m_interval, 0) * queue.size());
    const Windows windows(db(), cell(), earliest);

    ColourChain chain;
    QVector<QVariantList> times;   // id, load time, unload time of each jig, in queue order
    for (const Row &jig : queue) {
        QDateTime t = windows.moved(reference.addSecs(m_interval));
        const QString column = QStringLiteral("jig_header_colour");
        const auto colour = jig.isNull(column) ? std::nullopt : std::optional(jig.text(column));
        if (chain.changesTo(colour))
            t = t.addSecs(cleaningSeconds(m_cleaning, *colour));
        chain.follow(colour);

        QVariant out(QMetaType(QMetaType::QDateTime));
        if (!jig.isNull(QStringLiteral("jigsetup_runrate")))
            out = t.addSecs(qRound64(jig.number(QStringLiteral("jigsetup_runrate")) * 60.0));
        times.append({jig.integer(QStringLiteral("id")), t, out});
        reference = t;   // the next jig is spaced from this one's load, not its unload
    }
    // Only a jig still in the queue gets new times: one that another station has just loaded
    // keeps the load time the Load wrote.
    db().updateMany(QStringLiteral("plan"),
                    {QStringLiteral("fcastin"), QStringLiteral("fcastout")}, times,
                    QStringLiteral("plan.status=?"), {PlanStatus::Planned});
}
