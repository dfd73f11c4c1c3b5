/*
 * Reaches the Qt SQLite driver's sqlite3 handle and the already loaded libsqlite3 to install an
 * update hook or a busy handler on that connection. Each object installs its callback with itself
 * as context in its constructor and clears it in its destructor, so the object must outlive the
 * statements it watches.
 */
#include "sqlitehooks.h"

#include "platform/db.h"

#include <QSqlDriver>
#include <QVariant>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

// The connection's sqlite3 handle and a function of its library; both null when either
// cannot be had.
template<typename Function>
void *sqliteHandle(Db &db, const char *name, Function *function)
{
    const QVariant handle = db.handle().driver()->handle();
    // RTLD_NOLOAD finds the library only if the process has already loaded it, and the type-name
    // check rejects a connection that is not SQLite.
    void *library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    *function = reinterpret_cast<Function>(dlsym(library, name));
    // A symbol that cannot be found leaves the returned handle null too, so installed() is false.
    return *function ? *static_cast<void *const *>(handle.constData()) : nullptr;
}

} // namespace

RowWrites::RowWrites(Db &db, Callback callback) : m_callback(std::move(callback))
{
    m_connection = sqliteHandle(db, "sqlite3_update_hook", &m_set);
    if (installed())
        m_set(m_connection, &RowWrites::written, this);
}

RowWrites::~RowWrites()
{
    if (installed())
        m_set(m_connection, nullptr, nullptr);
}

// SQLite also passes the operation, database name and rowid; only the table name reaches the
// callback.
void RowWrites::written(void *self, int, const char *, const char *table, qint64)
{
    static_cast<RowWrites *>(self)->m_callback(QString::fromUtf8(table));
}

LockWaits::LockWaits(Db &db, std::atomic<bool> &waited) : m_waited(waited)
{
    m_connection = sqliteHandle(db, "sqlite3_busy_handler", &m_set);
    if (installed())
        m_set(m_connection, &LockWaits::busy, this);
}

LockWaits::~LockWaits()
{
    // No handler of this object stays behind on the connection.
    if (installed())
        m_set(m_connection, nullptr, nullptr);
}

int LockWaits::busy(void *self, int tries)
{
    static_cast<LockWaits *>(self)->m_waited = true;
    // After 30000 tries of 1 ms each, about 30 seconds, returning 0 makes SQLite give up with a
    // busy error.
    if (tries >= 30000)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}
