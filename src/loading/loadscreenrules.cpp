/*
 * Keeps the loading screen's line state. It holds the reason lists read once per load, the queue,
 * the recalculation of expected times, the timer count, and the downtime measure. jigLoaded()
 * measures the gap since the previous load and may open a stop. recordDowntime() or
 * settleDowntime() then writes that stop, using the times jigLoaded() left behind.
 */
#include "loadscreenrules.h"

#include "platform/station.h"
#include "platform/textorder.h"

#include <cmath>

namespace {

// Every reason list ends with this entry, and a stop settled at close is recorded under it.
const QString other = QStringLiteral("Other");
// The loss reasons in the order of their text, case-blind; the downtime reasons in the
// order the planning office numbered them.
const QString lossReasonsSql = QStringLiteral("SELECT reason FROM fplossreasons ORDER BY id");
const QString downtimeReasonsSql =
    QStringLiteral("SELECT dtdesc FROM downtimereasons ORDER BY sequence, id");

// Returns one string per row in query order, or an empty list when the table has no rows.
QStringList readReasons(Db &db, const QString &sql, const QString &column)
{
    QStringList reasons;
    for (const Row &row : db.query(sql))
        reasons.append(row.text(column));
    return reasons;
}

} // namespace

LoadScreenRules::LoadScreenRules(Db &db, QString cell, const Operator &signedOn,
                                 const QDateTime &openedAt, qint16 gridmode)
    : m_db(db), m_cell(std::move(cell)), m_operator(signedOn),
      m_queue(db, m_cell, PlanGridStyle{PlanList::Queue, gridmode}),
      m_lossReasons{other}, m_downtimeReasons{other}, m_lastLoad(openedAt)
{
}

LoadScreenRules::~LoadScreenRules() = default;

bool LoadScreenRules::readSettings()
{
    // Without its settings row the line has no interval, so the lists stay at "Other" alone:
    // every question the screen can still raise keeps an answer.
    const LineSettings read = readLineSettings(m_db, m_cell);
    // The expected times are set up before the found check, so after this call recalctimes() no
    // longer reports NoSettings, even for a line without a settings row.
    m_times = std::make_unique<ExpectedTimes>(ExpectedTimes::forLine(m_db, m_cell));
    if (!read.found)
        return false;
    m_settings = read;
    QStringList losses = readReasons(m_db, lossReasonsSql, QStringLiteral("reason"));
    sortCaseBlind(losses, [](const QString &reason) { return reason; });
    // "Other" is appended after the sort, so it stays last whatever its spelling.
    m_lossReasons = losses << other;
    m_downtimeReasons = readReasons(m_db, downtimeReasonsSql, QStringLiteral("dtdesc")) << other;
    return true;
}

const QVector<PlanRow> &LoadScreenRules::readQueue()
{
    return m_queue.read();
}

LoadScreenRules::Tick LoadScreenRules::tick()
{
    Tick t;
    t.recalcDue = m_ticks.advance();
    // On the tick that makes the recalculation due, the caption shows tickLimit instead of the
    // count.
    t.shown = t.recalcDue ? tickLimit : m_ticks.count();
    return t;
}

RecalcResult LoadScreenRules::recalctimes()
{
    return m_times ? m_times->recalctimes() : RecalcResult::NoSettings;
}

RecalcResult LoadScreenRules::recalcOnTimer()
{
    return m_times ? m_times->recalcOnTimer() : RecalcResult::NoSettings;
}

QString LoadScreenRules::recalcMessage(RecalcResult result) const
{
    return ::recalcMessage(result, m_cell);
}

std::optional<LoadScreenRules::DowntimeQuestion> LoadScreenRules::jigLoaded(const QDateTime &now)
{
    std::optional<DowntimeQuestion> question;
    const qint64 gap = m_lastLoad.secsTo(now);
    // The interval is in seconds and dtmins is in minutes. For example, an interval of 120 and
    // dtmins of 5 allow 420 seconds; a gap of 1200 seconds gives (1200 - 120) / 60 = 18 minutes
    // lost.
    const qint64 allowed = qint64(m_settings.interval) + qint64(m_settings.dtmins) * 60;
    if (gap > allowed) {
        // The stop is counted from the moment the next jig was due.
        const QDateTime due = m_lastLoad.addSecs(m_settings.interval);
        m_minutesLost = static_cast<float>(due.secsTo(now) / 60.0);
        m_downtimeBase = m_lastLoad;
        m_downtimeOpen = true;
        question = DowntimeQuestion{m_minutesLost,
                                    QString::number(std::lround(m_minutesLost))
                                        + QStringLiteral(" minutes lost")};
    }
    // The last-load time moves on whether or not a stop was found, so the next gap is measured
    // from this load.
    m_lastLoad = now;
    return question;
}

void LoadScreenRules::recordDowntime(const QString &reason)
{
    // The row runs from the moment the next jig was due until the load that jigLoaded() stored. A
    // later jigLoaded() before this call would move both ends.
    m_db.insert(QStringLiteral("downtime"),
                {{QStringLiteral("timestart"), m_downtimeBase.addSecs(m_settings.interval)},
                 {QStringLiteral("timeend"), m_lastLoad},
                 {QStringLiteral("dtdesc"), reason},
                 {QStringLiteral("mins"), static_cast<double>(m_minutesLost)},
                 {QStringLiteral("cell"), m_cell},
                 {QStringLiteral("user_id"), m_operator.myuser}});
    m_downtimeOpen = false;
}

void LoadScreenRules::settleDowntime()
{
    // Without an open stop this writes nothing, so calling it at every close is harmless.
    if (m_downtimeOpen)
        recordDowntime(other);
}
