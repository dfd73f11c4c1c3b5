/*
 * Sets up a trigger and an advisory lock of its own on a dedicated connection. The constructor
 * takes a fresh lock, then creates a function and a row trigger named after its key, so writes
 * that fire the trigger block until release(). reached() and othersWaiting() read pg_stat_activity
 * through the same connection; the destructor releases the lock and drops both objects.
 */
#include "heldwrites.h"

#include <QThread>
#include <atomic>

namespace {

// The advisory lock of one HeldWrites: a key no station uses.
qint64 nextKey()
{
    // Each object in the process takes the next key, so no two objects share a lock or a trigger
    // name.
    static std::atomic<qint64> key{424200};
    return ++key;
}

} // namespace

HeldWrites::HeldWrites(const DbConfig &config, const QString &table, const QString &event,
                       const QString &when)
    : m_holder(std::make_unique<Db>(config, Db::Schema::AsItIs)), m_table(table)
{
    const qint64 key = nextKey();
    m_name = QStringLiteral("held_writes_%1").arg(key);
    // The lock is held before the trigger exists, so no write can pass between the two steps.
    m_holder->query(QStringLiteral("SELECT pg_advisory_lock(?)"), {key});
    m_held = true;
    // The lock is taken and let go at once: the write only waits while the holder has it.
    m_holder->exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                                  "PERFORM pg_advisory_lock(%2); PERFORM pg_advisory_unlock(%2); "
                                  "RETURN NULL; END $$ LANGUAGE plpgsql")
                       .arg(m_name)
                       .arg(key));
    const QString condition = when.isEmpty() ? QString()
                                             : QStringLiteral(" WHEN (%1)").arg(when);
    m_holder->exec(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW%4 "
                                  "EXECUTE FUNCTION %1()")
                       .arg(m_name, event, table, condition));
}

HeldWrites::~HeldWrites()
{
    try {
        release();
        // The lock is released first so a write blocked in the trigger can finish; a Fault from
        // any step is swallowed so the destructor does not throw.
        m_holder->exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(m_name, m_table));
        m_holder->exec(QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(m_name));
    } catch (const Fault &) {
        // The test's database is thrown away with its server.
    }
}

bool HeldWrites::reached()
{
    // Looks for any backend in this database waiting on an advisory lock, not only this object's
    // key; 2000 polls 5 ms apart give about ten seconds.
    for (int i = 0; i < 2000; ++i) {
        if (!m_holder
                 ->query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE "
                                        "datname=current_database() AND wait_event='advisory'"))
                 .isEmpty())
            return true;
        QThread::msleep(5);
    }
    return false;
}

bool HeldWrites::othersWaiting()
{
    // Advisory waits are left out, so a write blocked in the trigger is not counted, only one
    // blocked behind another kind of lock.
    return !m_holder
                ->query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE "
                                       "datname=current_database() AND wait_event_type='Lock' "
                                       "AND wait_event<>'advisory'"))
                .isEmpty();
}

void HeldWrites::release()
{
    if (!m_held)
        return;
    m_held = false;
    // Drops every advisory lock of the holder's session at once, and that session took only this
    // object's key.
    m_holder->query(QStringLiteral("SELECT pg_advisory_unlock_all()"));
}
