#pragma once

#include <QDateTime>
#include <QHash>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <stdexcept>
#include <utility>

// The station's access to the shared database. One Db is one connection, owned by the
// screen or dialog that opened it. Queries return snapshots (every row read, then walked);
// rows are added, updated by key and deleted through the calls below. Every value travels
// as a bound parameter; table and column names come only from the program's own text.

class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Another station changed the row between our read and our save.
class DbCollision : public DbError
{
public:
    using DbError::DbError;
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

    QString sqliteName() const;   // the SQLite file in the database folder, in Windows form
    QString sqliteFile() const;   // the same as a host path
    QString caption() const;      // names the engine and the database, never a password
    QString key() const;          // names the database, for what a run keeps per database
};

// The database choice of the station: "database.txt" in the settings folder selects
// PostgreSQL (items: postgresql, host, port, database, user; an empty item takes localhost,
// 5432, trelm_sf and the signed-on user); without the file, SQLite in dbdrive. A file naming
// another engine, or a port that is not a whole number from 1 to 65535, is a FatalError.
// The PostgreSQL password comes from the first of: PGPASSWORD; an entry of the PostgreSQL
// password file (PGPASSFILE, else ~/.pgpass) for this server, database and user; item 1 of
// "dbpassword.txt" in the settings folder, whose default (no file) is the stations' database
// password.
DbConfig readDbConfig(const QString &settingsFolder, const QString &dbdrive);

// Makes the SQLite database file of `config` when there is none: an empty file, which the
// first connection fills with the schema (a plant's first database, the demo, the tests).
// Does nothing for PostgreSQL. Throws DbError when the file cannot be made.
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
    // A row that is not there throws DbError: a caller that may find none tests isEmpty().
    const Row &first() const;
    const Row &at(qsizetype i) const;
    auto begin() const { return rows.cbegin(); }
    auto end() const { return rows.cend(); }
};

class Db
{
public:
    // Opens a connection; throws DbError when the database cannot be reached, or when the
    // SQLite file is missing (createDatabaseFile makes a new one). The schema is created or
    // brought up to date the first time a database is opened in this run.
    enum class Schema { Ensure, AsItIs };
    explicit Db(const DbConfig &config, Schema schema = Schema::Ensure);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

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
    // The same for rows read earlier (each carrying `id` and `rowver`): a row that another
    // station saved since it was read fails the whole update (DbCollision).
    void updateReadMany(const QString &table, const QVector<Row> &read,
                        const QStringList &columns, const QVector<QVariantList> &values);

    // The columns of a table and their SQL types, names in lower case, read afresh in one
    // statement (PostgreSQL; empty on SQLite).
    QHash<QString, QString> columnTypes(const QString &table);

    // Transactions; use the Transaction guard rather than these. Inside a transaction,
    // begin() joins it; a rollback() there undoes the whole transaction, and every later
    // statement or commit of it throws DbError until the outermost guard ends.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    QSqlDatabase handle() const;

private:
    class QSqlQuery &prepared(const QString &sql);
    QString valueMark(const QString &table, const QString &column);
    enum class VersionRule { Keep, Bump, Check };
    qint64 updateRows(const QString &table, const QStringList &columns,
                      const QVector<QVariantList> &rows, VersionRule version,
                      const QString &condition, const QVariantList &conditionParams);
    void run(class QSqlQuery &q, const QVariantList &params);
    void rollbackNow();
    void close();
    void checkUsable() const;

    DbConfig m_config;
    QString m_connectionName;
    int m_depth = 0;
    bool m_broken = false;   // an inner guard rolled the whole transaction back
    QHash<QString, class QSqlQuery *> m_statements;
};

// A scoped transaction: begins in its constructor, commits when asked, rolls back in its
// destructor. A guard inside another joins the outer one: its commit leaves its work to the
// outer guard, its rollback undoes the whole action at once.
class Transaction
{
public:
    explicit Transaction(Db &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Db &m_db;
    bool m_done = false;
};
