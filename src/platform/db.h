#pragma once

#include "fault.h"

#include <QDateTime>
#include <QHash>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <utility>

// The station's access to the shared database. One Db is one connection, owned by the
// screen or dialog that opened it; a PostgreSQL connection that it closes is kept for the next
// Db of the same database in the same thread. Queries return snapshots (every row read, then walked);
// rows are added, updated by key and deleted through the calls below. Every value travels
// as a bound parameter; table and column names come only from the program's own text.
// Every failure is a Fault of the operator's action; which database the station uses is
// read by the settings code (dbsettings.h).

// Another station changed the row between our read and our save.
class DbCollision : public Fault
{
public:
    explicit DbCollision(const QString &message) : Fault(message) {}
};

// The database could not be opened: the server is not there, refuses the user or the
// password, or has no such database; or the SQLite file cannot be opened.
class DbUnreachable : public Fault
{
public:
    explicit DbUnreachable(const QString &message, Scope scope = Scope::Action)
        : Fault(message, scope) {}
};

// The database server cannot be reached at all: nothing answers where the settings say it
// is, or the server is starting, stopping or recovering and takes no connection yet. It may
// come back by itself, so what needs it can wait for it. A server that answers and refuses (a
// wrong password, a missing database) is a plain DbUnreachable: it will not change by itself.
class DbServerAway : public DbUnreachable
{
public:
    explicit DbServerAway(const QString &message, Scope scope = Scope::Action)
        : DbUnreachable(message, scope) {}
};

// The server ended the connection (restarted, an administrator ending it, a network drop)
// before or during the action, which it took with it: nothing of the action was saved.
class DbLost : public Fault
{
public:
    explicit DbLost(const QString &message) : Fault(message) {}
};

struct DbConfig
{
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    QString folder;        // the database folder (dbdrive), in the form the settings give it
    QString host;
    int port = 5432;
    QString name;          // PostgreSQL database name
    QString user;          // empty: the signed-on user, as the PostgreSQL client takes it
    QString password;      // never shown in a caption or a message
    // The database's own name: the SQLite file in the folder is it with ".db", and it is the
    // PostgreSQL database when a settings file names none.
    QString databaseName = QStringLiteral("trelm_sf");
    // How long a statement waits for rows (on SQLite: the file) that another station is
    // writing before the action is refused as busy; the same on both engines.
    int lockWaitMs = 30000;

    QString sqliteName() const;   // the SQLite file in the database folder, in Windows form
    QString sqliteFile() const;   // the same as a host path
    QString caption() const;      // names the engine and the database, never a password
    QString key() const;          // names the database, for what a run keeps per database
    bool operator==(const DbConfig &) const = default;
};

// Makes the SQLite database file of `config` when there is none: an empty file, which the
// first connection fills with the schema (a plant's first database, the demo, the tests).
// Does nothing for PostgreSQL. Throws a Fault when the file cannot be made.
void createDatabaseFile(const DbConfig &config);

// A column name and its value, in the order written.
using Fields = QVector<std::pair<QString, QVariant>>;

class Row
{
public:
    Row() = default;
    Row(QSharedPointer<const QStringList> names, QVector<QVariant> values);

    bool has(const QString &column) const;
    QVariant value(const QString &column) const;      // field look-ups ignore case
    bool isNull(const QString &column) const;
    QString text(const QString &column) const;        // null gives an empty text
    qint64 integer(const QString &column) const;      // null gives 0
    double number(const QString &column) const;       // null gives 0
    bool flag(const QString &column) const;           // yes/no fields: null gives false
    QDateTime dateTime(const QString &column) const;  // null gives an invalid value

private:
    int indexOf(const QString &column) const;
    QSharedPointer<const QStringList> m_names;   // lower-case column names
    QVector<QVariant> m_values;
};

class Recordset
{
public:
    QVector<Row> rows;
    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    // A row that is not there throws a Fault: a caller that may find none tests isEmpty().
    const Row &first() const;
    const Row &at(qsizetype i) const;
    auto begin() const { return rows.cbegin(); }
    auto end() const { return rows.cend(); }
};

class Db
{
public:
    // Opens a connection; throws a Fault when the database cannot be reached, or when the
    // SQLite file is missing (createDatabaseFile makes a new one). The schema is created or
    // brought up to date the first time a database is opened in this run.
    enum class Schema { Ensure, AsItIs };
    explicit Db(const DbConfig &config, Schema schema = Schema::Ensure);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // Closes the connections kept for later openings (before their database is dropped).
    static void closeKeptConnections();

    const DbConfig &config() const { return m_config; }
    bool isPostgres() const { return m_config.engine == DbConfig::Engine::PostgreSQL; }

    Recordset query(const QString &sql, const QVariantList &params = {});
    // A statement that changes rows; returns the number of rows it touched.
    qint64 exec(const QString &sql, const QVariantList &params = {});
    // Row insert; returns the id the database gave the new row.
    qint64 insert(const QString &table, const Fields &fields);
    // Update by key; returns the number of rows changed (0 when the row is gone).
    qint64 update(const QString &table, qint64 id, const Fields &fields);
    // Update of a row read earlier (it must carry `id` and `rowver`): throws DbCollision
    // when another station saved the row since it was read.
    void updateRead(const QString &table, const Row &read, const Fields &fields);
    qint64 remove(const QString &table, qint64 id);

    // Many rows in a few statements, for actions that write a row per position: on a database
    // server each statement is a round trip. Each row holds the values of `columns` in order.
    // Returns the new rows' ids in the order of `rows` (a statement writes its rows in list
    // order).
    QVector<qint64> insertMany(const QString &table, const QStringList &columns,
                               const QVector<QVariantList> &rows);
    // Many rows updated by key in a few statements. Each row holds the id, then the values of
    // `columns`. `condition` (on the table's own columns, with its bound `conditionParams`)
    // limits the rows changed; `bumpVersion` marks each changed row as saved (its `rowver`).
    // Returns the number of rows changed.
    qint64 updateMany(const QString &table, const QStringList &columns,
                      const QVector<QVariantList> &rows, const QString &condition = {},
                      const QVariantList &conditionParams = {}, bool bumpVersion = false);
    // The same for a table keyed by another column than `id` (each row holds its `key`
    // first), no row version kept.
    qint64 updateManyByKey(const QString &table, const QString &key, const QStringList &columns,
                           const QVector<QVariantList> &rows, const QString &condition = {},
                           const QVariantList &conditionParams = {});
    // The same for rows read earlier (each carrying `id` and `rowver`): a row that another
    // station saved since it was read fails the whole update (DbCollision).
    void updateReadMany(const QString &table, const QVector<Row> &read,
                        const QStringList &columns, const QVector<QVariantList> &values);

    // The columns of a table and their SQL types, names in lower case, read afresh in one
    // statement (PostgreSQL; empty on SQLite).
    QHash<QString, QString> columnTypes(const QString &table);

    // A PostgreSQL connection that the server ended (restarted, an administrator ending it, a
    // network drop) fails the action that meets it (DbLost), which leaves nothing, as any
    // failure does; the next statement outside a transaction opens a new connection, also
    // when it was the action's rollback that met the end.

    // True while a Transaction guard is open on this connection.
    bool inTransaction() const { return m_depth > 0; }

    QSqlDatabase handle() const;

private:
    // The steps of the Transaction guard, the only way to open a transaction.
    friend class Transaction;
    void begin(bool join);
    void commit();
    void rollback();

    class QSqlQuery &prepared(const QString &sql);
    QString valueMark(const QString &table, const QString &column);
    enum class VersionRule { Keep, Bump, Check };
    qint64 updateRows(const QString &table, const QStringList &columns,
                      const QVector<QVariantList> &rows, VersionRule version,
                      const QString &condition, const QVariantList &conditionParams,
                      const QString &key = QStringLiteral("id"));
    void run(class QSqlQuery &q, const QVariantList &params);
    enum class Step { Prepare, Run };
    [[noreturn]] void fail(const class QSqlError &error, Step step = Step::Run);
    bool markIfLost(const class QSqlError &error);
    void connect();
    void reconnectIfLost();
    void boundWaits();
    void rollbackNow();
    void close();
    bool reuseIdle();
    bool keepIdle();
    void keepPlansSimple();
    void checkUsable() const;

    DbConfig m_config;
    QString m_connectionName;
    int m_depth = 0;
    QStringList m_savepoints;   // of the open inner guards, innermost last; empty: joined
    int m_savepointCount = 0;   // savepoints made in this transaction, for unique names
    bool m_broken = false;      // the engine undid the whole transaction under an inner guard
    bool m_lost = false;        // the server ended the connection
    QHash<QString, class QSqlQuery *> m_statements;
};

// A scoped transaction: begins in its constructor, commits when asked, rolls back in its
// destructor. A guard opened inside another is a savepoint of the outer transaction: its
// commit keeps its work for the outer guard to commit or undo, and its rollback undoes its own
// work only, so the outer part may go on. An action that fails half way, its fault passing
// through every guard, leaves nothing.
class Transaction
{
public:
    // How a guard opened inside another behaves. A savepoint costs a round trip to a
    // database server when it begins; the shared writes that only guard a call made on its
    // own join the caller's transaction instead, all of it or nothing: a joined guard that
    // ends without its commit undoes the whole transaction, and the rest of the action is
    // refused.
    enum class Nested { Savepoint, Join };
    explicit Transaction(Db &db, Nested nested = Nested::Savepoint);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Db &m_db;
    bool m_done = false;
};
