/*
 * Builds a gate from a trigger and an advisory lock. The constructor installs a trigger function
 * that takes and drops the lock, hangs it on the table, and then takes the lock on the gate
 * connection, so matching writes block until open(). A second connection polls pg_stat_activity to
 * see who waits. runInterleaved starts one station, waits until it stands in the gate, starts a
 * second, and opens the gate once that one waits or ends.
 */
#include "advisorygate.h"

#include "teststation.h"

#include "platform/db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

constexpr int gateKey = 42042;

const QString functionSql = QStringLiteral(
    "CREATE OR REPLACE FUNCTION test_gate_wait() RETURNS trigger AS $$ BEGIN "
    "PERFORM pg_advisory_lock(%1); PERFORM pg_advisory_unlock(%1); RETURN NULL; END $$ "
    "LANGUAGE plpgsql");
const QString waitingSql = QStringLiteral(
    "SELECT COUNT(*) AS waiting FROM pg_stat_activity WHERE datname=current_database() "
    "AND wait_event_type='Lock' AND pid<>pg_backend_pid()");

} // namespace

AdvisoryGate::AdvisoryGate(const TestStation &station, const QString &table,
                           const QString &event, const QString &when)
    : m_gate(station.openDb()), m_watcher(station.openDb()),
      m_trigger(QStringLiteral("test_gate_") + table), m_table(table)
{
    // Replaced on each construction, so gates on different tables share one function; its NULL
    // result is ignored by AFTER and statement triggers.
    exec(functionSql.arg(gateKey));
    exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(m_trigger, table));
    // With no condition the trigger fires once per statement, before anything is written; with
    // one, it fires after each matching row, so that row is already written when the write waits.
    const QString timing =
        when.isEmpty()
            ? QStringLiteral("BEFORE %1 ON %2 FOR EACH STATEMENT").arg(event, table)
            : QStringLiteral("AFTER %1 ON %2 FOR EACH ROW WHEN (%3)").arg(event, table, when);
    exec(QStringLiteral("CREATE TRIGGER %1 %2 EXECUTE FUNCTION test_gate_wait()")
             .arg(m_trigger, timing));
    // Taken last, after the trigger exists: from here on a matching write blocks until open() lets
    // the lock go.
    m_gate->query(QStringLiteral("SELECT pg_advisory_lock(?)"), {gateKey});
}

AdvisoryGate::~AdvisoryGate()
{
    // Opens first, so no writer is left blocked on the lock while the trigger is dropped.
    open();
    exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(m_trigger, m_table));
}

void AdvisoryGate::exec(const QString &sql)
{
    // Run as plain text: the function's body is no statement with bound values.
    QSqlQuery q(m_gate->handle());
    if (!q.exec(sql))
        qFatal("The gate's statement failed: %s", qPrintable(q.lastError().text()));
}

bool AdvisoryGate::waitForWaiting(int count, const std::function<bool()> &finished)
{
    // 2000 polls 5 ms apart give the roughly ten seconds; `finished` is asked first, so a station
    // that ended without blocking stops the wait at once.
    for (int i = 0; i < 2000; ++i) {
        if (finished && finished())
            return true;
        // Counts other backends in this database waiting on any heavyweight lock, the gate's or a
        // row lock alike; the watcher's own query is left out by its pid.
        if (m_watcher->query(waitingSql).first().integer(QStringLiteral("waiting")) >= count)
            return true;
        QThread::msleep(5);
    }
    return false;
}

void AdvisoryGate::open()
{
    if (m_open)
        return;
    m_open = true;
    m_gate->query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {gateKey});
}

namespace {

// A station's run in its thread: a fault it throws is noted, and the test sees its outcome
// missing.
void runStation(const DbConfig &config, const std::function<void(Db &)> &station,
                std::atomic<bool> &done)
{
    try {
        Db db(config, Db::Schema::AsItIs);
        station(db);
    } catch (const std::exception &e) {
        qWarning("A station stopped with a fault: %s", e.what());
    }
    done = true;
}

} // namespace

bool runInterleaved(AdvisoryGate &gate, const DbConfig &config,
                    const std::function<void(Db &)> &first,
                    const std::function<void(Db &)> &second)
{
    std::atomic<bool> firstDone = false;
    std::atomic<bool> secondDone = false;
    std::thread one([&] { runStation(config, first, firstDone); });
    std::thread two;
    // On every return path the gate opens before the joins, since a station still blocked in the
    // trigger would never end and its join would hang.
    auto finish = qScopeGuard([&] {
        gate.open();
        one.join();
        if (two.joinable())
            two.join();
    });
    // If the first station finished instead of blocking, even just as it is seen waiting, the
    // interleaving never happened, so the second is not started.
    if (!gate.waitForWaiting(1, [&] { return firstDone.load(); }) || firstDone)
        return false;
    two = std::thread([&] { runStation(config, second, secondDone); });
    return gate.waitForWaiting(2, [&] { return secondDone.load(); });
}
