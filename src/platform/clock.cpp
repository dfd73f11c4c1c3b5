/*
 * Keeps one pinned moment shared by every caller: now() returns it while it is set, and otherwise
 * the system time cut to whole seconds and marked UTC.
 */
#include "clock.h"

#include <optional>

namespace {
std::optional<QDateTime> pinnedMoment;
}

QDateTime wallClock(const QDate &date, const QTime &time)
{
    // Milliseconds are dropped (14:03:09.750 becomes 14:03:09), and the local parts are labelled
    // UTC so that addSecs and secsTo never shift across daylight saving.
    const QTime whole(time.hour(), time.minute(), time.second());
    return QDateTime(date, whole, Qt::UTC);
}

QDateTime wallClock(const QDateTime &any)
{
    if (!any.isValid())
        return {};
    return wallClock(any.date(), any.time());
}

QDateTime Clock::now()
{
    if (pinnedMoment)
        return *pinnedMoment;
    return wallClock(QDateTime::currentDateTime());
}

void Clock::pin(const QDateTime &moment)
{
    pinnedMoment = wallClock(moment);
}

void Clock::advance(qint64 seconds)
{
    // Advancing does nothing while the clock runs free.
    if (pinnedMoment)
        pinnedMoment = pinnedMoment->addSecs(seconds);
}

void Clock::release()
{
    pinnedMoment.reset();
}

bool Clock::pinned()
{
    return pinnedMoment.has_value();
}
