#include "db.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "clock.h"
#include "dbfolder.h"
#include "schema.h"
#include "settingsfiles.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>

#include <libpq-fe.h>

namespace {

QAtomicInt connectionCounter;

// A PostgreSQL connection that its screen or dialog has closed, with the statements it has
// prepared, kept for the next one that opens on the same database: a new connection costs
// the server a process and the station several milliseconds, which every opening of a dialog
// paid. Connections serve the thread that opened them only.
struct IdleConnection
{
    QString key;
    QString name;
    QHash<QString, QSqlQuery *> statements;
};
QMutex idleMutex;
QVector<IdleConnection> idleConnections;   // the latest kept last
bool idleCleanupRegistered = false;
// What a station keeps idle at most: it rarely has more screens and dialogs open at once. The
// oldest goes first, also one of a database that is no longer used.
constexpr qsizetype idleKept = 6;

QString idleKey(const DbConfig &config)
{
    return config.key() + QLatin1Char('\n') + config.user + QLatin1Char('\n') + config.password
        + QLatin1Char('\n') + QString::number(config.lockWaitMs) + QLatin1Char('\n')
        + QString::number(quintptr(QThread::currentThread()));
}

// The PostgreSQL driver frees every prepared statement of a connection as it goes, and for a
// connection the server has ended it warns once a statement ("Unable to free statement: no
// connection to the server"): after a server restart tens of lines that read as faults in a
// service's journal, about statements that went with the connection. While a connection
// already known lost is closed on this thread, those warnings alone are dropped; every other
// message goes on to the handler installed before.
thread_local int closingLostConnection = 0;
std::atomic<QtMessageHandler> handlerBefore{nullptr};

void dropFreeStatementWarnings(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    if (closingLostConnection > 0 && type == QtWarningMsg
        && message.startsWith(QLatin1String("Unable to free statement:"))) {
        return;
    }
    if (const QtMessageHandler before = handlerBefore.load())
        before(type, context, message);
}

// Marks the closing of a connection already known lost, for as long as it lives.
class LostConnectionClose
{
public:
    explicit LostConnectionClose(bool lost) : m_lost(lost)
    {
        if (!m_lost)
            return;
        static std::once_flag installed;
        std::call_once(installed, [] {
            // Messages of other threads meanwhile go to Qt's own handler.
            handlerBefore = qInstallMessageHandler(nullptr);
            qInstallMessageHandler(dropFreeStatementWarnings);
        });
        ++closingLostConnection;
    }
    ~LostConnectionClose()
    {
        if (m_lost)
            --closingLostConnection;
    }
    LostConnectionClose(const LostConnectionClose &) = delete;
    LostConnectionClose &operator=(const LostConnectionClose &) = delete;

private:
    bool m_lost;
};

void closeConnection(const QString &name, QHash<QString, QSqlQuery *> &statements,
                     bool lost = false)
{
    const LostConnectionClose quiet(lost);
    qDeleteAll(statements);
    statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The kept connections are closed before the program's end takes the database drivers away.
void closeIdleConnections()
{
    QMutexLocker locker(&idleMutex);
    for (IdleConnection &c : idleConnections)
        closeConnection(c.name, c.statements);
    idleConnections.clear();
    idleCleanupRegistered = false;
}

std::optional<IdleConnection> takeIdle(const QString &key)
{
    QMutexLocker locker(&idleMutex);
    for (qsizetype i = idleConnections.size() - 1; i >= 0; --i) {
        if (idleConnections.at(i).key == key)
            return idleConnections.takeAt(i);
    }
    return std::nullopt;
}
const QString dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The number written in `text` from `at` on in `digits` digits; -1 when one is not a digit.
int digitsAt(QStringView text, qsizetype at, int digits)
{
    int value = 0;
    for (qsizetype i = at; i < at + digits; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A stored time "yyyy-MM-dd HH:mm:ss" (or with a "T") as the wall-clock time it names. It is
// read digit by digit: reading it as a local time first would consult the time zone for
// every value, the zone file included, which costs a station more than the query that read
// it. Anything else is none.
std::optional<QDateTime> storedWallClock(QStringView s)
{
    if (s.size() < 19 || s.at(4) != u'-' || s.at(7) != u'-'
        || (s.at(10) != u' ' && s.at(10) != u'T') || s.at(13) != u':' || s.at(16) != u':')
        return std::nullopt;
    const QDate date(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
    const int h = digitsAt(s, 11, 2), m = digitsAt(s, 14, 2), sec = digitsAt(s, 17, 2);
    if (!date.isValid() || h < 0 || m < 0 || sec < 0 || !QTime::isValid(h, m, sec))
        return std::nullopt;
    return wallClock(date, QTime(h, m, sec));
}

// PostgreSQL's driver hands a `timestamp` over as a date-time of the station's time zone, in
// which a wall-clock time of the hour the clocks skip in spring does not exist (it would read
// as none) and one of the hour repeated in autumn is ambiguous. The station's times name the
// plant's wall clock and no zone: such a column is read as the text the server sent, as
// SQLite gives it, and Row::dateTime reads the text as it reads SQLite's.
QVector<int> timestampColumns(const QSqlRecord &record)
{
    QVector<int> columns;
    for (int i = 0; i < record.count(); ++i) {
        if (record.field(i).metaType().id() == QMetaType::QDateTime)
            columns.append(i);
    }
    return columns;
}

// The text of `column` in the query's current row, as the server sent it (in ISO form: the
// driver sets the connection's date style). Where the driver's result is not at hand, its own
// value.
QVariant serverText(const QSqlQuery &q, int column)
{
    const QVariant handle = q.result()->handle();
    const QByteArrayView type(handle.typeName());
    if (!handle.isValid() || (type != "PGresult*" && type != "pg_result*"))
        return q.value(column);
    const PGresult *result = *static_cast<PGresult *const *>(handle.constData());
    if (!result || column >= PQnfields(result))
        return q.value(column);
    // A forward-only query gets its rows one result at a time (single-row mode); any other
    // holds them all.
    const int rows = PQntuples(result);
    const int row = rows == 1 ? 0 : q.at();
    if (row < 0 || row >= rows)
        return q.value(column);
    if (PQgetisnull(result, row, column))
        return QVariant(QMetaType(QMetaType::QString));
    return QString::fromLatin1(PQgetvalue(result, row, column));
}

// Table and column names only ever come from the program's own text; refuse anything else.
const QString &checkedName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^\"?[A-Za-z_][A-Za-z0-9_]*\"?$"));
    if (!identifier.match(name).hasMatch())
        throw Fault(QObject::tr("Internal error: \"%1\" is not a column name.").arg(name));
    return name;
}

// Names that are words of SQL on one engine or the other are always written quoted.
QString column(const QString &name)
{
    static const QStringList quoted = {QStringLiteral("timestamp"), QStringLiteral("interval"),
                                       QStringLiteral("row")};
    if (quoted.contains(name.toLower()))
        return QLatin1Char('"') + name.toLower() + QLatin1Char('"');
    return checkedName(name);
}

QString describe(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return text.trimmed();
}

QString collisionMessage()
{
    return QObject::tr("Another station changed this record at the same time. "
                       "Nothing was saved; please look again and repeat.");
}

bool isBusy(const QSqlError &error)
{
    const QString text = error.databaseText().toLower();
    // PostgreSQL's code for a lock wait that reached its bound (lock_timeout).
    return error.nativeErrorCode() == QLatin1String("55P03")
        || text.contains(QLatin1String("database is locked"))
        || text.contains(QLatin1String("busy"));
}

// Two stations' transactions that each waited for a row the other had written (a deadlock),
// or that the server could not put one after the other: it ends one of them, and that
// station's action met another station's write, as a collision does. (The server's codes.)
bool isCrossedWrite(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("40P01") || code == QLatin1String("40001");
}

// The server ended the connection, or it cannot be reached any more: errors of the client
// library carry no code of the server; the server's own say that it ends the session.
// (The driver also closes a connection that it finds broken: see Db::markIfLost.)
bool isLostConnection(const QSqlError &error)
{
    static const QStringList endings = {
        QStringLiteral("57P01"),   // ended by an administrator (or a fast shutdown)
        QStringLiteral("57P02"),   // the server crashed
        QStringLiteral("57P03"),   // the server is starting or stopping
        QStringLiteral("25P03"),   // idle inside a transaction for too long
    };
    const QString code = error.nativeErrorCode();
    return error.type() != QSqlError::NoError
        && (code.isEmpty() || code.startsWith(QLatin1String("08")) || endings.contains(code));
}

// Whether the server that `config` names answers a connection at all, whatever it then
// says: a refused password or a missing database is an answer; nothing listening there, no
// answer in time, or a server starting, stopping or recovering is not. (The client library's
// ping, which tells these apart by the server's codes rather than by its words.)
bool serverAnswers(const DbConfig &config)
{
    const QByteArray host = config.host.toUtf8();
    const QByteArray port = QByteArray::number(config.port);
    const QByteArray name = config.name.toUtf8();
    const QByteArray user = config.user.toUtf8();
    // An empty value leaves its keyword to the client's default.
    const char *const keywords[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char *const values[] = {host.constData(), port.constData(), name.constData(),
                                  user.constData(), "2", nullptr};
    const PGPing ping = PQpingParams(keywords, values, 0);
    return ping != PQPING_NO_RESPONSE && ping != PQPING_REJECT;
}

QString lostMessage()
{
    return QObject::tr("The connection to the database server was lost; nothing was saved. "
                       "Please try again.");
}

QString lostAtCommitMessage()
{
    return QObject::tr("The connection to the database server was lost while the action was "
                       "being saved; please look whether it was saved before repeating it.");
}

QString crossedWriteMessage()
{
    return QObject::tr("Another station was saving the same records at the same moment. "
                       "Nothing was saved; please look again and repeat.");
}

// How long a station's connection goes without an answer from the other end before it is
// given up, the same from the station's side and from the server's, so that a network that is
// gone is found within about a minute either way:
// - a connection with nothing in flight is probed after 30 s of quiet, then every 10 s, and
//   given up after 3 probes unanswered (TCP keepalives);
// - data sent and not acknowledged for a minute ends the connection too (TCP user timeout):
//   the keepalives watch only an idle connection, and a statement or a result sent into a lost
//   network would otherwise wait for the system's retransmissions, about 15 minutes.
constexpr int keepaliveIdleS = 30;
constexpr int keepaliveIntervalS = 10;
constexpr int keepaliveCount = 3;
constexpr int unacknowledgedMs = 60000;

// A bound date-time as both engines store it.
QVariant dbValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime moment = wallClock(value.toDateTime());
        return moment.isValid() ? QVariant(moment.toString(dateTimeFormat))
                                : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

// "column=?" for each field, its value appended to `values`.
QStringList setClause(const Fields &fields, QVariantList &values)
{
    QStringList sets;
    for (const auto &[name, value] : fields) {
        sets.append(column(name) + QStringLiteral("=?"));
        values.append(value);
    }
    return sets;
}

// The column types of the tables, kept for the run and shared by every connection to the
// database, so a screen's new connection finds them there ("database|table" -> column ->
// type). Columns are only ever added: a column not found there is looked up once more.
QMutex columnTypesMutex;
QHash<QString, QHash<QString, QString>> knownColumnTypes;

} // namespace

QString DbConfig::sqliteName() const
{
    return joinWindowsPath(folder, databaseName + QStringLiteral(".db"));
}

QString DbConfig::sqliteFile() const
{
    return hostPath(sqliteName());
}

QString DbConfig::caption() const
{
    if (engine == Engine::PostgreSQL) {
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2/%3; User=%4")
            .arg(host).arg(port).arg(name, user);
    }
    return QStringLiteral("Provider=SQLite;Data Source=%1").arg(sqliteName());
}

QString DbConfig::key() const
{
    if (engine == Engine::PostgreSQL)
        return QStringLiteral("pg:%1:%2/%3").arg(host).arg(port).arg(name);
    return QStringLiteral("sqlite:") + sqliteFile();
}

void createDatabaseFile(const DbConfig &config)
{
    if (config.engine != DbConfig::Engine::SQLite)
        return;
    QFile file(config.sqliteFile());
    if (file.exists())
        return;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !file.exists()) {
        throw Fault(QObject::tr("The database file \"%1\" cannot be made: %2")
                          .arg(QDir::toNativeSeparators(config.sqliteFile()),
                               file.errorString()));
    }
}

const Row &Recordset::first() const
{
    if (rows.isEmpty())
        throw Fault(QObject::tr("Internal error: a row was read from an empty result."));
    return rows.first();
}

const Row &Recordset::at(qsizetype i) const
{
    if (i < 0 || i >= rows.size()) {
        throw Fault(QObject::tr("Internal error: row %1 was read from a result of %2 rows.")
                          .arg(i + 1).arg(rows.size()));
    }
    return rows.at(i);
}

Row::Row(QSharedPointer<const QStringList> names, QVector<QVariant> values)
    : m_names(std::move(names)), m_values(std::move(values))
{
}

int Row::indexOf(const QString &column) const
{
    if (!m_names)
        return -1;
    return static_cast<int>(m_names->indexOf(column.toLower()));
}

bool Row::has(const QString &column) const
{
    return indexOf(column) >= 0;
}

QVariant Row::value(const QString &column) const
{
    const int i = indexOf(column);
    if (i < 0)
        throw Fault(QObject::tr("Internal error: no column \"%1\" in the result.").arg(column));
    return m_values.at(i);
}

bool Row::isNull(const QString &column) const
{
    const QVariant v = value(column);
    return !v.isValid() || v.isNull();
}

QString Row::text(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

qint64 Row::integer(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return static_cast<qint64>(v.toDouble());
    return v.toLongLong();
}

double Row::number(const QString &column) const
{
    const QVariant v = value(column);
    return (!v.isValid() || v.isNull()) ? 0.0 : v.toDouble();
}

bool Row::flag(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("t") || s.toLongLong() != 0;
    }
    return v.toLongLong() != 0;
}

QDateTime Row::dateTime(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return wallClock(v.toDateTime());
    const QString s = v.toString().trimmed();
    if (const std::optional<QDateTime> stored = storedWallClock(s))
        return *stored;
    // A date alone, or with a time not in the stored form, is the day's start; never read as
    // a local time, which may not exist.
    const QDate day = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? wallClock(day, QTime(0, 0)) : QDateTime();
}

Db::Db(const DbConfig &config, Schema schema) : m_config(config)
{
    if (config.engine == DbConfig::Engine::PostgreSQL && reuseIdle()) {
        if (schema == Schema::Ensure)
            ensureSchema(*this);
        return;
    }
    connect();
    try {
        if (schema == Schema::Ensure)
            ensureSchema(*this);
    } catch (...) {
        close();
        throw;
    }
}

// A new connection, with the settings every connection of the station works with.
void Db::connect()
{
    const DbConfig &config = m_config;
    m_connectionName = QStringLiteral("floortracker-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db;
    if (config.engine == DbConfig::Engine::PostgreSQL) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        db.setHostName(config.host);
        db.setPort(config.port);
        db.setDatabaseName(config.name);
        db.setUserName(config.user);
        if (!config.password.isEmpty())
            db.setPassword(config.password);
        // A server that is gone is found from the station's side within about a minute (see
        // unacknowledgedMs; boundWaits for the server's side).
        db.setConnectOptions(QStringLiteral("connect_timeout=10;keepalives=1;keepalives_idle=%1;"
                                            "keepalives_interval=%2;keepalives_count=%3;"
                                            "tcp_user_timeout=%4")
                                 .arg(keepaliveIdleS).arg(keepaliveIntervalS).arg(keepaliveCount)
                                 .arg(unacknowledgedMs));
    } else {
        // The database is the plant's: a folder or file that is not there is a fault of the
        // settings, never a reason to start a new, empty database.
        const QString file = config.sqliteFile();
        const QString folder = QFileInfo(file).absolutePath();
        if (!QDir(folder).exists()) {
            throw Fault(QObject::tr("The database folder %1 does not exist.")
                              .arg(shownPath(config.folder)));
        }
        if (!QFileInfo(file).isFile())
            throw Fault(QObject::tr("The database file %1 does not exist.")
                              .arg(shownPath(config.sqliteName())));
        if (const QString problem = sqliteFolderProblem(folder, file, shownPath(config.folder),
                                                        shownPath(config.sqliteName()));
            !problem.isEmpty()) {
            throw Fault(problem);
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(config.lockWaitMs));
    }
    bool opened = db.open();
    bool away = false;
    if (!opened && config.engine == DbConfig::Engine::PostgreSQL) {
        // A server that refused while it was starting up may have come up by the time the ping
        // asks it: a refusal is the server's answer only when a second try meets one too.
        away = !serverAnswers(config);
        if (!away) {
            opened = db.open();
            away = !opened && !serverAnswers(config);
        }
    }
    if (!opened) {
        const QString why = describe(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        const QString message =
            QObject::tr("The database %1 cannot be opened: %2").arg(config.caption(), why);
        if (away)
            throw DbServerAway(message);
        throw DbUnreachable(message);
    }
    try {
        if (config.engine == DbConfig::Engine::SQLite) {
            // Many stations share one file: write-ahead log, and nothing confirmed is lost.
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
            exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            // Up to 16 MB of the database's pages stay in memory on every connection: the
            // empties review alone reads more than the 2 MB SQLite keeps by default, and
            // reading them again from the file doubles its time.
            exec(QStringLiteral("PRAGMA cache_size=-16384"));
        }
        if (config.engine == DbConfig::Engine::PostgreSQL) {
            keepPlansSimple();
            boundWaits();
        }
    } catch (...) {
        db = QSqlDatabase();
        close();
        throw;
    }
}

Db::~Db()
{
    if (!keepIdle())
        close();
}

void Db::closeKeptConnections()
{
    closeIdleConnections();
}

// A station's statements read a few rows through indexes, but the server reckons with every
// row of its tables, most of them years of history, and can misjudge by thousands how many a
// statement finds. Past a cost it would first compile a statement to machine code, which takes
// longer than reading the rows (tens of milliseconds for the expedite board's cars at a plant's
// size), or start parallel workers for it, which take longer to start than the read takes
// alone (the board's stock read: a few milliseconds alone, fifty and more with workers). A
// server without one of these settings serves as it is.
void Db::keepPlansSimple()
{
    static const std::pair<const char *, const char *> settings[] = {
        {"jit", "off"},
        {"max_parallel_workers_per_gather", "0"},
    };
    for (const auto &[name, value] : settings) {
        try {
            query(QStringLiteral("SELECT set_config(?, ?, false)"),
                  {QString::fromLatin1(name), QString::fromLatin1(value)});
        } catch (const Fault &) {
        }
    }
}

// How long one station may hold up the others. A station holds rows only inside an action,
// and no action waits for the operator inside its transaction (questions are asked before it
// begins, labels printed after it ends), so a transaction that stops is a station that hangs:
// - a statement waits for rows that another station holds as long as a SQLite station waits
//   for the file, then its action is refused as busy and the operator tries again; without a
//   bound the screen would wait with no end and no message behind a frozen station;
// - a station that stopped inside its transaction (its PC froze) gives its rows back after a
//   minute, the server ending its session; an action of the station's own never pauses that
//   long between two statements;
// - a station whose network is gone is found by the server within about a minute, idle or
//   with a result on its way (see unacknowledgedMs), and its session ends the same way. A
//   server before version 12 knows no bound for unacknowledged data and serves without it.
void Db::boundWaits()
{
    query(QStringLiteral("SELECT set_config('lock_timeout', ?, false), "
                         "set_config('idle_in_transaction_session_timeout', ?, false), "
                         "set_config('tcp_keepalives_idle', ?, false), "
                         "set_config('tcp_keepalives_interval', ?, false), "
                         "set_config('tcp_keepalives_count', ?, false), "
                         "(SELECT set_config(name, ?, false) FROM pg_settings "
                         "WHERE name='tcp_user_timeout')"),
          {QString::number(m_config.lockWaitMs), QStringLiteral("60000"),
           QString::number(keepaliveIdleS), QString::number(keepaliveIntervalS),
           QString::number(keepaliveCount), QString::number(unacknowledgedMs)});
}

// After the server ended the connection, the next statement outside a transaction is made on
// a new one. One that cannot be made yet (the server still down) fails its action, and the
// next one tries again.
void Db::reconnectIfLost()
{
    if (!m_lost)
        return;
    if (m_depth > 0)
        throw DbLost(lostMessage());
    close();
    m_lost = false;
    try {
        connect();
    } catch (...) {
        m_lost = true;
        throw;
    }
}

// A kept connection of this database, once it answers: one the server has closed since
// (restarted, or the database dropped) is let go, and the next kept one or a new one serves.
bool Db::reuseIdle()
{
    const QString key = idleKey(m_config);
    while (std::optional<IdleConnection> idle = takeIdle(key)) {
        m_connectionName = idle->name;
        m_statements = idle->statements;
        try {
            query(QStringLiteral("SELECT 1"));
            return true;
        } catch (const Fault &) {
            closeConnection(m_connectionName, m_statements, m_lost);
            m_lost = false;
        }
    }
    return false;
}

// Keeps a PostgreSQL connection that is out of any transaction for the next opening.
bool Db::keepIdle()
{
    if (!isPostgres() || m_depth > 0 || m_lost || !handle().isOpen()
        || !QCoreApplication::instance())
        return false;
    QMutexLocker locker(&idleMutex);
    if (!idleCleanupRegistered) {
        qAddPostRoutine(closeIdleConnections);
        idleCleanupRegistered = true;
    }
    if (idleConnections.size() >= idleKept) {
        IdleConnection oldest = idleConnections.takeFirst();
        closeConnection(oldest.name, oldest.statements);
    }
    idleConnections.append({idleKey(m_config), m_connectionName, m_statements});
    m_statements.clear();
    return true;
}

void Db::close()
{
    if (m_depth > 0) {
        rollbackNow();
        m_depth = 0;
        m_savepoints.clear();
    }
    closeConnection(m_connectionName, m_statements, m_lost);
}

QSqlDatabase Db::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlQuery &Db::prepared(const QString &sql)
{
    reconnectIfLost();
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd())
        return **it;
    auto *q = new QSqlQuery(handle());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        const QSqlError error = q->lastError();
        delete q;
        fail(error, Step::Prepare);
    }
    m_statements.insert(sql, q);
    return *q;
}

void Db::checkUsable() const
{
    // A connection lost inside the action took the action's work with it.
    if (m_lost && m_depth > 0)
        throw DbLost(lostMessage());
    // After the engine undid the whole transaction, nothing more of the action may run: it
    // would be saved on its own, outside the action.
    if (m_broken && m_depth > 0)
        throw Fault(QObject::tr("The action could not be completed; nothing was saved."));
}

void Db::run(QSqlQuery &q, const QVariantList &params)
{
    checkUsable();
    // The PostgreSQL driver sends values as quoted text, which a NUL character would cut
    // short; such a text is refused in words rather than by a syntax error.
    if (isPostgres()) {
        for (const QVariant &p : params) {
            if (p.typeId() == QMetaType::QString && p.toString().contains(QChar(0)))
                throw Fault(QObject::tr("The text holds a character the database cannot "
                                          "keep (NUL); nothing was saved."));
        }
    }
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, dbValue(params.at(i)));
    // Outside a transaction a busy SQLite file is retried for a while by the driver's
    // timeout; a statement still refused then is reported like any other failure.
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        q.finish();
        fail(error);
    }
}

// A statement the database did not carry out, in words for the operator: every failure of a
// statement, a prepare or a transaction step is told apart here.
void Db::fail(const QSqlError &error, Step step)
{
    if (markIfLost(error))
        throw DbLost(lostMessage());
    if (isCrossedWrite(error))
        throw DbCollision(crossedWriteMessage());
    if (isBusy(error))
        throw Fault(QObject::tr("The database is busy at another station; please try again."));
    if (step == Step::Prepare)
        throw Fault(QObject::tr("The database refused a statement: %1").arg(describe(error)));
    throw Fault(QObject::tr("The database could not carry out the action: %1")
                      .arg(describe(error)));
}

// A PostgreSQL connection that a failed statement, prepare or rollback found gone is made
// again at the next action. The driver closes a connection the moment it finds it broken, and
// a statement tried on it afterwards fails with no error at all: a closed connection is the
// sign that does not depend on the server's or the system's words.
bool Db::markIfLost(const QSqlError &error)
{
    if (isPostgres() && (!handle().isOpen() || isLostConnection(error)))
        m_lost = true;
    return m_lost;
}

Recordset Db::query(const QString &sql, const QVariantList &params)
{
    QSqlQuery &q = prepared(sql);
    run(q, params);
    Recordset result;
    const QSqlRecord record = q.record();
    QStringList names;
    names.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i).toLower());
    auto shared = QSharedPointer<const QStringList>::create(std::move(names));
    const int n = record.count();
    const QVector<int> stamps = isPostgres() ? timestampColumns(record) : QVector<int>();
    while (q.next()) {
        QVector<QVariant> values(n);
        for (int i = 0; i < n; ++i)
            values[i] = stamps.contains(i) ? serverText(q, i) : q.value(i);
        result.rows.append(Row(shared, std::move(values)));
    }
    // A forward-only read takes its rows one at a time, so a statement that fails after its
    // first rows (the server ending the connection while it sends, a later row that cannot
    // be worked out) ends the loop as its last row does: the rows so far are not the answer.
    const QSqlError error = q.lastError();
    q.finish();
    if (error.type() != QSqlError::NoError)
        fail(error);
    return result;
}

qint64 Db::exec(const QString &sql, const QVariantList &params)
{
    // Statements about the database itself (schema, pragmas, transactions) cannot be
    // prepared on every engine; they carry no values and run as they are.
    static const QRegularExpression direct(
        QStringLiteral("^\\s*(PRAGMA|BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|CREATE|ALTER|DROP|"
                       "ANALYZE|VACUUM)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (params.isEmpty() && direct.match(sql).hasMatch()) {
        checkUsable();
        reconnectIfLost();
        QSqlQuery q(handle());
        if (!q.exec(sql))
            fail(q.lastError());
        return 0;
    }
    QSqlQuery &q = prepared(sql);
    run(q, params);
    const qint64 affected = q.numRowsAffected();
    q.finish();
    return affected;
}

qint64 Db::insert(const QString &table, const Fields &fields)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const auto &[name, value] : fields) {
        names.append(column(name));
        marks.append(QStringLiteral("?"));
        values.append(value);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING id")
                            .arg(checkedName(table), names.join(QLatin1Char(',')),
                                 marks.join(QLatin1Char(',')));
    const Recordset rs = query(sql, values);
    if (rs.isEmpty())
        throw Fault(QObject::tr("The database did not return the new row's id."));
    return rs.first().integer(QStringLiteral("id"));
}

qint64 Db::update(const QString &table, qint64 id, const Fields &fields)
{
    QVariantList values;
    const QStringList sets = setClause(fields, values);
    values.append(id);
    return exec(QStringLiteral("UPDATE %1 SET %2 WHERE id=?")
                    .arg(checkedName(table), sets.join(QLatin1Char(','))),
                values);
}

void Db::updateRead(const QString &table, const Row &read, const Fields &fields)
{
    QVariantList values;
    QStringList sets = setClause(fields, values);
    sets.append(QStringLiteral("rowver=rowver+1"));
    values.append(read.integer(QStringLiteral("id")));
    values.append(read.integer(QStringLiteral("rowver")));
    const qint64 n = exec(QStringLiteral("UPDATE %1 SET %2 WHERE id=? AND rowver=?")
                              .arg(checkedName(table), sets.join(QLatin1Char(','))),
                          values);
    if (n == 0) {
        throw DbCollision(collisionMessage());
    }
}

qint64 Db::remove(const QString &table, qint64 id)
{
    return exec(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(checkedName(table)), {id});
}

namespace {
constexpr int rowsPerStatement = 100;
}

QVector<qint64> Db::insertMany(const QString &table, const QStringList &columns,
                               const QVector<QVariantList> &rows)
{
    QVector<qint64> ids;
    ids.reserve(rows.size());
    QStringList names;
    for (const QString &c : columns)
        names.append(column(c));
    const QString one = QLatin1Char('(')
        + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    for (qsizetype first = 0; first < rows.size(); first += rowsPerStatement) {
        const qsizetype count = qMin<qsizetype>(rowsPerStatement, rows.size() - first);
        QVariantList values;
        for (qsizetype i = first; i < first + count; ++i)
            values += rows.at(i);
        const Recordset rs = query(QStringLiteral("INSERT INTO %1 (%2) VALUES %3 RETURNING id")
                                       .arg(checkedName(table), names.join(QLatin1Char(',')),
                                            QStringList(count, one).join(QLatin1Char(','))),
                                   values);
        if (rs.size() != count)
            throw Fault(QObject::tr("The database did not return the new rows' ids."));
        // The engines return the ids in no promised order; they were given in list order.
        QVector<qint64> chunk;
        chunk.reserve(count);
        for (const Row &r : rs)
            chunk.append(r.integer(QStringLiteral("id")));
        std::sort(chunk.begin(), chunk.end());
        ids += chunk;
    }
    return ids;
}

QHash<QString, QString> Db::columnTypes(const QString &table)
{
    QHash<QString, QString> types;
    if (!isPostgres())
        return types;
    const Recordset rs = query(QStringLiteral("SELECT column_name, data_type "
                                              "FROM information_schema.columns WHERE table_name=?"),
                               {table.toLower()});
    for (const Row &r : rs)
        types.insert(r.text(QStringLiteral("column_name")).toLower(),
                     r.text(QStringLiteral("data_type")));
    return types;
}

// A value of a list the update joins on. PostgreSQL types such a value from the target
// column only when told, so the table's types are looked up once in the run.
QString Db::valueMark(const QString &table, const QString &name)
{
    if (!isPostgres())
        return QStringLiteral("?");
    const QString key = m_config.key() + QLatin1Char('|') + table.toLower();
    QString type;
    {
        QMutexLocker locker(&columnTypesMutex);
        type = knownColumnTypes.value(key).value(name.toLower());
    }
    if (type.isEmpty()) {
        const QHash<QString, QString> types = columnTypes(table);
        type = types.value(name.toLower());
        if (type.isEmpty()) {
            throw Fault(QObject::tr("Internal error: no column \"%1.%2\".")
                              .arg(table, name));
        }
        QMutexLocker locker(&columnTypesMutex);
        knownColumnTypes.insert(key, types);
    }
    return QStringLiteral("CAST(? AS %1)").arg(type);
}

qint64 Db::updateRows(const QString &table, const QStringList &columns,
                      const QVector<QVariantList> &rows, VersionRule version,
                      const QString &condition, const QVariantList &conditionParams,
                      const QString &key)
{
    const bool checkVersion = version == VersionRule::Check;
    checkedName(table);
    checkedName(key);
    QStringList marks{valueMark(table, key)};
    QStringList names{QStringLiteral("v_key")};
    QStringList sets;
    for (const QString &c : columns) {
        marks.append(valueMark(table, c.toLower()));
        names.append(QStringLiteral("v_") + checkedName(c).toLower());
        sets.append(column(c) + QStringLiteral("=v.v_") + c.toLower());
    }
    if (checkVersion) {
        marks.append(valueMark(table, QStringLiteral("rowver")));
        names.append(QStringLiteral("v_rowver"));
    }
    if (version != VersionRule::Keep)
        sets.append(QStringLiteral("rowver=rowver+1"));
    QString where = QStringLiteral("%1.%2=v.v_key").arg(table, key);
    if (checkVersion)
        where += QStringLiteral(" AND %1.rowver=v.v_rowver").arg(table);
    if (!condition.isEmpty())
        where += QStringLiteral(" AND (") + condition + QLatin1Char(')');
    const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    qint64 changed = 0;
    for (qsizetype first = 0; first < rows.size(); first += rowsPerStatement) {
        const qsizetype count = qMin<qsizetype>(rowsPerStatement, rows.size() - first);
        QVariantList values;
        for (qsizetype i = first; i < first + count; ++i)
            values += rows.at(i);
        values += conditionParams;
        changed += exec(QStringLiteral("WITH v(%1) AS (VALUES %2) UPDATE %3 SET %4 FROM v WHERE %5")
                            .arg(names.join(QLatin1Char(',')),
                                 QStringList(count, one).join(QLatin1Char(',')), table,
                                 sets.join(QLatin1Char(',')), where),
                        values);
    }
    return changed;
}

qint64 Db::updateMany(const QString &table, const QStringList &columns,
                      const QVector<QVariantList> &rows, const QString &condition,
                      const QVariantList &conditionParams, bool bumpVersion)
{
    return updateRows(table, columns, rows, bumpVersion ? VersionRule::Bump : VersionRule::Keep,
                      condition, conditionParams);
}

qint64 Db::updateManyByKey(const QString &table, const QString &key,
                           const QStringList &columns, const QVector<QVariantList> &rows,
                           const QString &condition, const QVariantList &conditionParams)
{
    return updateRows(table, columns, rows, VersionRule::Keep, condition, conditionParams, key);
}

void Db::updateReadMany(const QString &table, const QVector<Row> &read,
                        const QStringList &columns, const QVector<QVariantList> &values)
{
    Q_ASSERT(read.size() == values.size());
    QVector<QVariantList> rows;
    rows.reserve(read.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        QVariantList row{read.at(i).integer(QStringLiteral("id"))};
        row += values.at(i);
        row.append(read.at(i).integer(QStringLiteral("rowver")));
        rows.append(row);
    }
    if (updateRows(table, columns, rows, VersionRule::Check, {}, {}) != read.size()) {
        throw DbCollision(collisionMessage());
    }
}

void Db::begin(bool join)
{
    if (m_depth == 0) {
        exec(isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        m_broken = false;
        m_savepointCount = 0;
    } else if (join) {
        checkUsable();
        m_savepoints.append(QString());
    } else {
        const QString name = QStringLiteral("guard%1").arg(++m_savepointCount);
        exec(QStringLiteral("SAVEPOINT ") + name);
        m_savepoints.append(name);
    }
    ++m_depth;
}

void Db::commit()
{
    if (m_depth <= 0)
        return;
    // An inner guard's savepoint is left for the outer commit or rollback to end with the
    // rest: on a database server a release would be one more round trip per guard.
    checkUsable();
    if (m_depth == 1) {
        const bool lostBefore = m_lost;
        try {
            exec(QStringLiteral("COMMIT"));
        } catch (const Fault &) {
            // Whether the server took the commit before the connection went is not known.
            if (m_lost && !lostBefore)
                throw Fault(lostAtCommitMessage());
            throw;
        }
    } else
        m_savepoints.removeLast();
    --m_depth;
}

void Db::rollback()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (m_depth == 0) {
        if (!m_broken)
            rollbackNow();
        m_broken = false;
        m_savepoints.clear();
        return;
    }
    const QString name = m_savepoints.takeLast();
    if (m_broken)
        return;
    if (name.isEmpty()) {
        // A joined guard has no work of its own to undo: the whole transaction goes.
        rollbackNow();
        m_broken = true;
        return;
    }
    // The inner part's work is undone; the outer part goes on from where the guard began.
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name)
        || !q.exec(QStringLiteral("RELEASE SAVEPOINT ") + name)) {
        // The engine undid the whole transaction itself (SQLite does on some failures, such
        // as a full disk), or the connection is gone with it: what the outer part still
        // tries is refused, never saved on its own.
        markIfLost(q.lastError());
        rollbackNow();
        m_broken = true;
    }
}

// Runs while a fault passes, so it throws none: a rollback that fails has nothing left to
// undo, and one that found the connection gone has it made again at the next action.
void Db::rollbackNow()
{
    // A connection the driver has closed has nothing left to undo.
    if (isPostgres() && !handle().isOpen()) {
        m_lost = true;
        return;
    }
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("ROLLBACK")))
        markIfLost(q.lastError());
}

Transaction::Transaction(Db &db, Nested nested) : m_db(db)
{
    m_db.begin(nested == Nested::Join);
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}
