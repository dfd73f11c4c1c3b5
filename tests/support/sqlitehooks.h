#pragma once

#include <QString>
#include <atomic>
#include <functional>

class Db;

// Hooks a test sets on a SQLite connection, through the connection's own SQLite library as
// the Qt driver loaded it. Where that library cannot be reached (or the connection is not
// SQLite) nothing is set and installed() says so.

// SQLite calls an update hook for every row a statement of its connection writes, on the
// same thread and in the middle of the statement: a moment inside a running action.
class RowWrites
{
public:
    using Callback = std::function<void(const QString &table)>;

    RowWrites(Db &db, Callback callback);
    ~RowWrites();
    RowWrites(const RowWrites &) = delete;
    RowWrites &operator=(const RowWrites &) = delete;
    bool installed() const { return m_set && m_connection; }

private:
    using Hook = void (*)(void *, int, const char *, const char *, qint64);
    using SetHook = void *(*)(void *, Hook, void *);
    static void written(void *self, int, const char *, const char *table, qint64);

    Callback m_callback;
    SetHook m_set = nullptr;
    void *m_connection = nullptr;
};

// Sets `waited` (which another thread may watch) when the connection finds the database
// locked by another connection and waits for it. It waits as the station's own busy timeout
// would, up to 30 seconds, trying again every millisecond.
class LockWaits
{
public:
    LockWaits(Db &db, std::atomic<bool> &waited);
    ~LockWaits();
    LockWaits(const LockWaits &) = delete;
    LockWaits &operator=(const LockWaits &) = delete;
    bool installed() const { return m_set && m_connection; }

private:
    using Handler = int (*)(void *, int);
    using SetHandler = int (*)(void *, Handler, void *);
    static int busy(void *self, int tries);

    std::atomic<bool> &m_waited;
    SetHandler m_set = nullptr;
    void *m_connection = nullptr;
};
