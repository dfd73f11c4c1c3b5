#pragma once

#include <QDateTime>
#include <functional>

// The station's idea of "now". Every rule asks this clock, never the system directly,
// so tests can pin the moment an action happens.
//
// Date-times are kept as plain wall-clock values (no time zone, whole seconds), which is
// how the shop floor and the shared database record them; arithmetic is in exact seconds.
class Clock
{
public:
    static QDateTime now();
    static void pin(const QDateTime &moment);   // tests: freeze the clock
    static void advance(qint64 seconds);        // tests: move a pinned clock on
    static void release();                      // back to the system clock
    static bool pinned();
};

// A wall-clock value from its parts, with whole seconds, in the form the program keeps.
QDateTime wallClock(const QDate &date, const QTime &time);
QDateTime wallClock(const QDateTime &any);
