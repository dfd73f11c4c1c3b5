/*
 * Runs a timer's work, retrying once after a lost connection, and turns a second loss or an
 * unreachable server into DbServerAway.
 */
#include "timerwork.h"

#include "db.h"

#include <QObject>

namespace {

QString serverAwayMessage(const QString &what)
{
    if (what.isEmpty())
        return QObject::tr("The database server cannot be reached.");
    return QObject::tr("%1: the database server cannot be reached.").arg(what);
}

} // namespace

void runTimerWork(const QString &what, const std::function<void()> &work)
{
    // The inner catch retries; the outer one catches a loss from that retry, so the work runs at
    // most twice.
    try {
        try {
            work();
        } catch (const DbLost &) {
            // The next statement opens a new connection.
            work();
        }
    } catch (const DbLost &) {
        throw DbServerAway(serverAwayMessage(what));
    } catch (const DbUnreachable &) {
        throw DbServerAway(serverAwayMessage(what));
    }
}
