#pragma once

#include <QString>
#include <functional>

// The work of a screen's own timer: a recalculation, or a refresh of what the screen shows.
// Nobody started it, and the screen may have stood idle since the database server last
// answered it, so that a server restarted meanwhile has ended its connection. Work that meets
// a connection the server has ended runs once more, on a new connection: the lost connection
// took the work's open transaction with it, and a timer's work only reads, or writes its
// rows afresh from what it reads, so that nothing is done twice. When the server cannot be
// reached even so, the DbServerAway thrown says so in words that fit a timer, not an
// operator's action: `what` could not be done (empty: nothing named), the database server
// cannot be reached. The screen waits for the server under that message (TimerAction). Any
// other fault passes as it is.
void runTimerWork(const QString &what, const std::function<void()> &work);
