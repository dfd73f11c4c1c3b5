/*
 * Tests of the database layer on SQLite and PostgreSQL: rows in and out, transactions and their
 * nesting, collisions between stations, schema upgrades, the reading of database.txt and of
 * password sources, and how a lost, busy, refused or unreachable server is reported. Most tests
 * take their engine from a data row and build a TestStation, which supplies settings, the database
 * folder and open connections; cases that need a server list only PostgreSQL or skip. Helpers in
 * the unnamed namespace fake a server that is starting up, read socket options through the client
 * library, and freeze a thread with a signal so the server has to wait to send.
 */
#include "scopedenv.h"
#include "testfloor.h"
#include "teststation.h"

#include "platform/db.h"
#include "platform/clock.h"
#include "platform/dbfolder.h"
#include "platform/dbsettings.h"
#include "platform/schema.h"
#include "platform/screenstart.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"
#include "seed.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <QThread>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

// Name of the effective user from the system password database, or an empty string when getpwuid
// finds no entry; a failed connection with no user item is expected to name this user.
QString operatingSystemUser()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Path of the SQLite database file inside the station's database folder.
QString sqliteFile(const TestStation &ts)
{
    return QDir(ts.dbFolder()).filePath(QStringLiteral("trelm_sf.db"));
}

// A PostgreSQL password file; the client reads one that only its owner may read.
bool writePasswordFile(const QString &path, const QByteArray &content, bool ownerOnly = true)
{
    QFile out(path);
    // A short write counts as a failure, so the caller's QVERIFY catches a partly written file.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return false;
    out.close();
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Permissions are set after the file is closed; ownerOnly false adds read for group and
    // others, the case the password tests expect to be skipped.
    return out.setPermissions(ownerOnly ? owner
                                        : owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// The message of the fault that `action` ends with; empty when it succeeds.
QString faultOf(const std::function<void()> &action)
{
    // Only Fault is caught; any other exception passes through and fails the test.
    try {
        action();
    } catch (const Fault &e) {
        return e.message();
    }
    return QString();
}

// A front for the test server that refuses its first connection as a PostgreSQL server that is
// starting up refuses one, and passes every later connection through to the server.
class StartingServerFront
{
public:
    // The front object is moved to its own thread so it can accept and relay connections while the
    // test thread is blocked inside the driver's connect. The blocking queued call returns only
    // after listen has run on that thread, so m_port is set when the constructor ends.
    explicit StartingServerFront(quint16 serverPort)
    {
        m_thread.start();
        m_front.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_front, [this, serverPort] { m_port = m_front.listen(serverPort); },
            Qt::BlockingQueuedConnection);
    }
    // The sockets and listener are deleted on the front's own thread, where they live, and only
    // then is that thread stopped and joined.
    ~StartingServerFront()
    {
        QMetaObject::invokeMethod(&m_front, [this] { m_front.stop(); },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }
    // Read from the test thread while the front's thread updates it, which is why the counter is
    // atomic.
    int refused() const { return m_front.refusedCount; }

private:
    class Front : public QObject
    {
    public:
        // Zero until the first connection arrives; that one is refused and every later one is
        // passed through.
        std::atomic<int> refusedCount{0};

        // Listens on a free loopback port and returns it, or 0 when listening fails; the
        // constructor's caller checks for 0.
        quint16 listen(quint16 serverPort)
        {
            m_serverPort = serverPort;
            m_listener = new QTcpServer(this);
            QObject::connect(m_listener, &QTcpServer::newConnection, this, [this] {
                // Drains every pending connection on each signal, since more than one can be
                // waiting when it fires.
                while (QTcpSocket *client = m_listener->nextPendingConnection()) {
                    // Parenting the socket to the front lets stop delete it together with the
                    // listener.
                    client->setParent(this);
                    if (refusedCount == 0) {
                        ++refusedCount;
                        refuse(client);
                    } else {
                        pass(client);
                    }
                }
            });
            return m_listener->listen(QHostAddress::LocalHost) ? m_listener->serverPort() : 0;
        }
        // Deletes every child: the listener and all client and server sockets.
        void stop() { qDeleteAll(children()); }

    private:
        // Declines encryption, and answers the start-up message with the server's refusal.
        static void refuse(QTcpSocket *client)
        {
            // Bytes arrive in pieces; the shared buffer keeps them across readyRead calls until a
            // whole packet is there.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(client, &QTcpSocket::readyRead, client, [client, received] {
                *received += client->readAll();
                // Each start-up packet begins with a 4-byte big-endian length that counts itself,
                // then a 4-byte code, so eight bytes are needed before either can be read.
                while (received->size() >= 8) {
                    const qint32 length = qFromBigEndian<qint32>(received->constData());
                    // A length below 8 is not a valid packet, and a packet not yet fully received
                    // waits for the next readyRead.
                    if (length < 8 || received->size() < length)
                        return;
                    const qint32 code = qFromBigEndian<qint32>(received->constData() + 4);
                    received->remove(0, length);
                    constexpr qint32 sslRequest = 80877103;
                    constexpr qint32 gssRequest = 80877104;
                    // An encryption request is a bare 8-byte packet; the single byte N declines
                    // it, and the client then sends its plain start-up message on the same socket,
                    // which the loop reads next.
                    if (length == 8 && (code == sslRequest || code == gssRequest)) {
                        client->write("N");
                        continue;
                    }
                    // The error response is a list of fields, each a type byte, its text and a
                    // zero byte; one more zero byte ends the list.
                    QByteArray fields;
                    for (const auto &[type, value] :
                         {std::pair{'S', "FATAL"}, std::pair{'V', "FATAL"},
                          std::pair{'C', "57P03"},
                          std::pair{'M', "the database system is starting up"}}) {
                        fields += type;
                        fields += value;
                        fields += '\0';
                    }
                    fields += '\0';
                    QByteArray size(4, '\0');
                    // The length counts the fields plus its own four bytes but not the leading 'E'
                    // type byte.
                    qToBigEndian<qint32>(qint32(fields.size() + 4), size.data());
                    client->write('E' + size + fields);
                    // The socket is closed after the reply, so any further attempt by the client
                    // arrives as a new connection and is passed through.
                    client->disconnectFromHost();
                    return;
                }
            });
        }
        // Relays bytes both ways between the client and a new socket to the real server, and
        // disconnects each side when the other one goes.
        void pass(QTcpSocket *client)
        {
            // Parented to the front so stop deletes it along with the client socket.
            auto *server = new QTcpSocket(this);
            server->connectToHost(QHostAddress::LocalHost, m_serverPort);
            QObject::connect(client, &QTcpSocket::readyRead, server,
                             [client, server] { server->write(client->readAll()); });
            QObject::connect(server, &QTcpSocket::readyRead, client,
                             [client, server] { client->write(server->readAll()); });
            QObject::connect(client, &QTcpSocket::disconnected, server,
                             &QTcpSocket::disconnectFromHost);
            QObject::connect(server, &QTcpSocket::disconnected, client,
                             &QTcpSocket::disconnectFromHost);
        }

        QTcpServer *m_listener = nullptr;
        // Port of the real server, set by listen before any connection can be passed.
        quint16 m_serverPort = 0;
    };

    QThread m_thread;
    Front m_front;
    quint16 m_port = 0;
};

// The exact texts the layer is expected to give the operator; the tests compare whole messages
// against them.
const QString busyMessage = QStringLiteral("The database is busy at another station; please "
                                           "try again.");
const QString lostMessage = QStringLiteral("The connection to the database server was lost; "
                                           "nothing was saved. Please try again.");

// The waits the system holds on a PostgreSQL connection's socket, through the client library
// that the Qt driver loaded: "<keepalive idle s> <interval s> <count> <user timeout ms>", or
// why they cannot be had.
QString socketWaits(Db &db)
{
    // The Qt driver hands out its native connection handle in a QVariant, and the type name tells
    // whether it is a PostgreSQL client connection.
    const QVariant handle = db.handle().driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return QStringLiteral("no PostgreSQL connection");
    // RTLD_NOLOAD finds the client library only if it is already loaded, so the lookup uses the
    // copy the driver uses instead of loading another.
    void *library = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return QStringLiteral("no client library loaded");
    const auto socketOf = reinterpret_cast<int (*)(const void *)>(dlsym(library, "PQsocket"));
    // The QVariant's data is a pointer to the connection, so it is read as a void pointer and
    // handed to PQsocket; -1 stands for no socket.
    const int socket = socketOf ? socketOf(*static_cast<void *const *>(handle.constData())) : -1;
    dlclose(library);
    QStringList values;
    // The values are appended in the order of the format above; the first option that cannot be
    // read ends the function with that option's number.
    for (const int option : {TCP_KEEPIDLE, TCP_KEEPINTVL, TCP_KEEPCNT, TCP_USER_TIMEOUT}) {
        unsigned int value = 0;
        socklen_t size = sizeof value;
        if (socket < 0 || getsockopt(socket, IPPROTO_TCP, option, &value, &size) != 0)
            return QStringLiteral("no socket option %1").arg(option);
        values.append(QString::number(value));
    }
    return values.join(QLatin1Char(' '));
}

// Stops a thread where it is, from the signal sent to it until release(): a station that
// reads no further while its server goes on sending.
class ThreadPause
{
public:
    // True once the thread stands still.
    static bool hold(std::thread &thread)
    {
        // The handler is installed once per process; SA_RESTART makes system calls the signal
        // interrupts resume instead of failing.
        static std::once_flag installed;
        std::call_once(installed, [] {
            struct sigaction action = {};
            action.sa_handler = onSignal;
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            sigaction(SIGUSR1, &action, nullptr);
        });
        // Both flags are reset before the signal so the state of an earlier hold cannot be
        // mistaken for this one.
        held = false;
        released = false;
        // pthread_kill delivers SIGUSR1 to that one thread, which then stays inside the handler.
        pthread_kill(thread.native_handle(), SIGUSR1);
        // Waits up to about ten seconds (2000 steps of 5 ms) for the handler to report that it is
        // running.
        for (int i = 0; i < 2000 && !held; ++i)
            QThread::msleep(5);
        return held;
    }
    static void release() { released = true; }

private:
    static void onSignal(int)
    {
        // held is set first so hold can see the thread has stopped; the loop then sleeps in 1 ms
        // steps until release.
        held = true;
        while (!released) {
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    }
    // Atomics because the handler reads and writes them on the paused thread while the test thread
    // does the same.
    static inline std::atomic<bool> held{false};
    static inline std::atomic<bool> released{true};
};

} // namespace

// Tests whose _data calls addEngineColumn and addEngineRows run once per engine row; the others
// list their own rows or use a default TestStation.
class TestDb : public QObject
{
    Q_OBJECT
private slots:
    void insertUpdateDelete_data() { addEngineColumn(); addEngineRows(); }
    void insertUpdateDelete();
    void snapshotSurvivesSecondQuery_data() { addEngineColumn(); addEngineRows(); }
    void snapshotSurvivesSecondQuery();
    void quotesAndDatesRoundTrip_data() { addEngineColumn(); addEngineRows(); }
    void quotesAndDatesRoundTrip();
    void demandIds_data() { addEngineColumn(); addEngineRows(); }
    void demandIds();
    void collisionIsReportedAndRolledBack_data() { addEngineColumn(); addEngineRows(); }
    void collisionIsReportedAndRolledBack();
    void crossedWritesAreACollision_data();
    void crossedWritesAreACollision();
    void failureRollsBackTransaction_data() { addEngineColumn(); addEngineRows(); }
    void failureRollsBackTransaction();
    void innerGuardIsASavepoint_data() { addEngineColumn(); addEngineRows(); }
    void innerGuardIsASavepoint();
    void upgradeKeepsRows_data() { addEngineColumn(); addEngineRows(); }
    void upgradeKeepsRows();
    void upgradeFromPreviousVersionKeepsRows_data() { addEngineColumn(); addEngineRows(); }
    void upgradeFromPreviousVersionKeepsRows();
    void upgradeDescribesRelabelledParts_data() { addEngineColumn(); addEngineRows(); }
    void upgradeDescribesRelabelledParts();
    void upgradeListsADemandOnce_data() { addEngineColumn(); addEngineRows(); }
    void upgradeListsADemandOnce();
    void newerSchemaRefused_data() { addEngineColumn(); addEngineRows(); }
    void newerSchemaRefused();
    void missingDatabaseFileIsFatal();
    void readingAMissingRowIsAnError();
    void databaseChoice_data();
    void databaseChoice();
    void passwordOrder_data();
    void passwordOrder();
    void viewsCarryTheirColumns_data() { addEngineColumn(); addEngineRows(); }
    void viewsCarryTheirColumns();
    void manyRowsInFewStatements_data() { addEngineColumn(); addEngineRows(); }
    void manyRowsInFewStatements();
    void manyReadRowsCollide_data() { addEngineColumn(); addEngineRows(); }
    void manyReadRowsCollide();
    void captionNamesDatabaseOnly();
    void foreignNamesRefused();
    void storedTimesReadAsWallClock_data();
    void storedTimesReadAsWallClock();
    void keyedTableUpdatedInFewStatements_data() { addEngineColumn(); addEngineRows(); }
    void keyedTableUpdatedInFewStatements();
    void closedConnectionServesTheNextOpening_data() { addEngineColumn(); addEngineRows(); }
    void closedConnectionServesTheNextOpening();
    void plansStaySimple_data() { addEngineColumn(); addEngineRows(); }
    void plansStaySimple();
    void waitsOnTheServerAreBounded_data();
    void waitsOnTheServerAreBounded();
    void lockWaitEndsAsBusy_data();
    void lockWaitEndsAsBusy();
    void refusedStatementKeepsTheConnection_data() { addEngineColumn(); addEngineRows(); }
    void refusedStatementKeepsTheConnection();
    void droppedConnectionIsMadeAgain_data();
    void droppedConnectionIsMadeAgain();
    void readFailingAfterItsFirstRowsFails_data() { addEngineColumn(); addEngineRows(); }
    void readFailingAfterItsFirstRowsFails();
    void readCutShortByTheServerFails_data();
    void readCutShortByTheServerFails();
    void failedConnectionNamesItsSettings_data();
    void failedConnectionNamesItsSettings();
    void serverAwayToldFromRefusal_data();
    void serverAwayToldFromRefusal();
    void networkFileSystemNames_data();
    void networkFileSystemNames();
    void databaseOnNetworkFileSystemRefused();
    void unwritableDatabaseRefused();
};

// insert returns the new row's id, ids rise with each insert, and update and remove return the
// number of rows they touched, 0 for an id no row has.
void TestDb::insertUpdateDelete()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    const qint64 a = db->insert("jig_header", {{"jigcode", "JX"}, {"colour", "RED"}});
    const qint64 b = db->insert("jig_header", {{"jigcode", "JY"}, {"colour", "BLUE"}});
    QVERIFY(a > 0);
    QVERIFY(b > a);
    // No row has id 0, so the query gives an empty set rather than a failure.
    QVERIFY(db->query("SELECT * FROM jig_header WHERE id=?", {0}).isEmpty());
    QCOMPARE(db->update("jig_header", a, {{"colour", "WHITE"}}), 1);
    // The column selected as colour is read back under the name COLOUR, so text() is expected to
    // match names regardless of case.
    QCOMPARE(db->query("SELECT colour FROM jig_header WHERE id=?", {a}).first().text("COLOUR"),
             QStringLiteral("WHITE"));
    QCOMPARE(db->update("jig_header", 987654, {{"colour", "X"}}), 0);
    QCOMPARE(db->remove("jig_header", b), 1);
    QCOMPARE(rowCount(*db, "jig_header"), 1);
}

// A Recordset keeps its rows after later queries and inserts on the same connection: first still
// holds three rows, ordered r0, r1, r2, after r9 is added.
void TestDb::snapshotSurvivesSecondQuery()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    for (int i = 0; i < 3; ++i)
        db->insert("fplossreasons", {{"reason", QStringLiteral("r%1").arg(i)}});
    const Recordset first = db->query("SELECT * FROM fplossreasons ORDER BY reason");
    const Recordset second = db->query("SELECT * FROM fplossreasons WHERE reason=?", {"r1"});
    db->insert("fplossreasons", {{"reason", "r9"}});
    QCOMPARE(first.size(), 3);
    QCOMPARE(first.at(2).text("reason"), QStringLiteral("r2"));
    QCOMPARE(second.size(), 1);
}

// Values are bound as parameters: text holding quotes, a semicolon and a DROP statement is stored
// and read back unchanged, and the plan table still exists afterwards.
void TestDb::quotesAndDatesRoundTrip()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    const QString cell = QStringLiteral("O'Brien's line; DROP TABLE plan; --");
    // A UTC moment to the second, read back equal through dateTime().
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::UTC);
    db->insert("settings", {{"line", cell}, {"interval", 120}, {"skipcheck", true},
                            {"dtmins", 10}, {"lockedtime", at}});
    const Recordset rs = db->query("SELECT * FROM settings WHERE line=?", {cell});
    QCOMPARE(rs.size(), 1);
    QCOMPARE(rs.first().text("line"), cell);
    QCOMPARE(rs.first().integer("interval"), 120);
    QVERIFY(rs.first().flag("skipcheck"));
    QCOMPARE(rs.first().dateTime("lockedtime"), at);
    QVERIFY(!db->query("SELECT id FROM plan").size());   // still there
    // Text comparison is exact on both engines.
    QVERIFY(db->query("SELECT * FROM settings WHERE line=?", {cell.toUpper()}).isEmpty());
    // Dates compare in order.
    QCOMPARE(db->query("SELECT id FROM settings WHERE lockedtime>?", {at.addSecs(-1)}).size(), 1);
    QCOMPARE(db->query("SELECT id FROM settings WHERE lockedtime>?", {at}).size(), 0);
}

// demand ids start at 1000 or above, and an insert that names id 999 or 0 itself is refused with a
// Fault.
void TestDb::demandIds()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    const qint64 id = db->insert("demand", {{"code", "A"}, {"car_id", 1}});
    QVERIFY2(id >= 1000, qPrintable(QString::number(id)));
    QVERIFY_THROWS_EXCEPTION(Fault, db->insert("demand", {{"id", 999}, {"code", "B"}}));
    QVERIFY_THROWS_EXCEPTION(Fault, db->insert("demand", {{"id", 0}, {"code", "B"}}));
}

// updateRead saves only if the row is still as it was read; two saves its copy first, so one's
// save of the older copy raises DbCollision.
void TestDb::collisionIsReportedAndRolledBack()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto one = ts.openDb();
    auto two = ts.openDb();
    const qint64 id = one->insert("plan", {{"status", 1}, {"line", "L"}});
    const Row seenByOne = one->query("SELECT * FROM plan WHERE id=?", {id}).first();
    const Row seenByTwo = two->query("SELECT * FROM plan WHERE id=?", {id}).first();
    two->updateRead("plan", seenByTwo, {{"plan_comment", "two"}});
    {
        // The collision inside this transaction rolls it back, so the other plan row inserted
        // before it is gone as well.
        Transaction tx(*one);
        one->insert("plan", {{"status", 1}, {"line", "other"}});
        QVERIFY_THROWS_EXCEPTION(DbCollision,
                                 one->updateRead("plan", seenByOne, {{"plan_comment", "one"}}));
    }
    const Row now = one->query("SELECT * FROM plan WHERE id=?", {id}).first();
    QCOMPARE(now.text("plan_comment"), QStringLiteral("two"));
    QCOMPARE(one->query("SELECT id FROM plan WHERE line=?", {"other"}).size(), 0);
}

// Only a database server lets two stations' transactions overlap.
void TestDb::crossedWritesAreACollision_data()
{
    // Only PostgreSQL is listed after the engine column is added.
    addEngineColumn();
    QTest::newRow(qPrintable(TestStation::engineName(TestStation::Engine::PostgreSQL)))
        << TestStation::Engine::PostgreSQL;
}

// Two stations each write a row, then the row the other wrote: the server ends one of the two
// transactions. That station is told of a collision, nothing saved; the other saves all.
void TestDb::crossedWritesAreACollision()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto one = ts.openDb();
    auto watcher = ts.openDb();
    // Two rows that the two stations write in opposite order.
    const qint64 first = one->insert("plan", {{"status", 1}, {"line", "L"}});
    const qint64 second = one->insert("plan", {{"status", 1}, {"line", "L"}});
    enum Outcome { Saved, Collision, OtherFault };
    // The second row of a station's transaction, and its commit.
    const auto write = [](Db &db, qint64 row, int status, Transaction &tx) {
        try {
            db.exec("UPDATE plan SET status=? WHERE id=?", {status, row});
            tx.commit();
            return Saved;
        } catch (const DbCollision &) {
            return Collision;
        } catch (const Fault &) {
            return OtherFault;
        }
    };

    // Held in a unique_ptr so this transaction can end, rolling back, before the thread is joined.
    auto mine = std::make_unique<Transaction>(*one);
    one->exec("UPDATE plan SET status=2 WHERE id=?", {first});
    std::atomic<int> theirs = -1;
    const DbConfig config = ts.config();
    // The other station opens its own Db on its own thread, takes second first, then goes for
    // first, which one already holds.
    std::thread station([&] {
        Db db(config, Db::Schema::AsItIs);
        Transaction tx(db);
        db.exec("UPDATE plan SET status=3 WHERE id=?", {second});
        theirs = write(db, first, 3, tx);
    });
    // On an early return the guard ends this station's transaction before joining, so the other
    // thread is not left waiting on first and join returns.
    auto join = qScopeGuard([&] {
        mine.reset();
        station.join();
    });
    // Goes on only after watcher, a third connection, reports a lock wait, so the other station is
    // already blocked on first before this one asks for second.
    QVERIFY(waitForLockWait(*watcher));
    // Each station now holds the row the other wants; the server ends one of the two transactions,
    // and the write says which.
    const int outcome = write(*one, second, 2, *mine);
    join.dismiss();
    mine.reset();
    station.join();
    // One Saved and one Collision, in either order; OtherFault or two equal outcomes fail the
    // check.
    QCOMPARE((QSet<int>{outcome, theirs.load()}), (QSet<int>{Saved, Collision}));
    // Both rows end with the winner's status: 2 when this station saved, 3 when the other did.
    const int winner = outcome == Saved ? 2 : 3;
    const Recordset rows = one->query("SELECT status FROM plan WHERE id IN (?, ?)",
                                      {first, second});
    QCOMPARE(rows.size(), 2);
    for (const Row &r : rows)
        QCOMPARE(r.integer("status"), winner);
}

// The bad query throws before commit, so the guard's destruction rolls back the insert; the
// connection then takes a new transaction that commits normally.
void TestDb::failureRollsBackTransaction()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    try {
        Transaction tx(*db);
        db->insert("comments", {{"comment", "first"}});
        db->query("SELECT no_such_column FROM comments");
        tx.commit();
        QFAIL("the bad statement must fail");
    } catch (const Fault &) {
    }
    QCOMPARE(rowCount(*db, "comments"), 0);
    {
        Transaction tx(*db);
        db->insert("comments", {{"comment", "kept"}});
        tx.commit();
    }
    QCOMPARE(rowCount(*db, "comments"), 1);
}

void TestDb::innerGuardIsASavepoint()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Lists the reasons in id order, so each check shows exactly which inserts survived.
    auto reasons = [&] {
        QStringList found;
        for (const Row &r : db->query("SELECT reason FROM fplossreasons ORDER BY id"))
            found.append(r.text("reason"));
        return found;
    };
    db->insert("fplossreasons", {{"reason", "earlier"}});
    // An inner part that fails undoes its own work; the outer part goes on and commits.
    {
        Transaction outer(*db);
        db->insert("fplossreasons", {{"reason", "before"}});
        try {
            Transaction inner(*db);
            db->insert("fplossreasons", {{"reason", "inner"}});
            db->query("SELECT no_such_column FROM fplossreasons");
            inner.commit();
            QFAIL("the bad statement must fail");
        } catch (const Fault &) {
        }
        db->insert("fplossreasons", {{"reason", "after"}});
        outer.commit();
    }
    QCOMPARE(reasons(), (QStringList{"earlier", "before", "after"}));
    // No transaction is left open once the outer guard has ended.
    QVERIFY(!db->inTransaction());

    // An inner guard ended without its commit undoes its work, deeper guards' included, and
    // nothing of its neighbours.
    {
        Transaction outer(*db);
        {
            Transaction inner(*db);
            db->insert("fplossreasons", {{"reason", "inner kept"}});
            inner.commit();
        }
        {
            Transaction inner(*db);
            db->insert("fplossreasons", {{"reason", "inner undone"}});
            Transaction deeper(*db);
            db->insert("fplossreasons", {{"reason", "deeper undone"}});
            deeper.commit();
        }
        outer.commit();
    }
    QCOMPARE(reasons(), (QStringList{"earlier", "before", "after", "inner kept"}));

    // An action that fails half way, its fault passing through every guard, leaves nothing.
    try {
        Transaction outer(*db);
        db->insert("fplossreasons", {{"reason", "half"}});
        Transaction inner(*db);
        db->insert("fplossreasons", {{"reason", "half inner"}});
        db->query("SELECT no_such_column FROM fplossreasons");
        QFAIL("the bad statement must fail");
    } catch (const Fault &) {
    }
    // Still four: earlier, before, after and inner kept.
    QCOMPARE(reasons().size(), 4);
    QVERIFY(!db->inTransaction());

    // An inner part committed belongs to the outer action: undone with it.
    {
        Transaction outer(*db);
        {
            Transaction inner(*db);
            db->insert("fplossreasons", {{"reason", "undone"}});
            inner.commit();
        }
    }
    // Still four: the committed inner part was undone with the outer one, which ended without
    // commit.
    QCOMPARE(reasons().size(), 4);
    // A second station sees nothing of an action before its commit, then all of it.
    auto other = ts.openDb();
    {
        Transaction outer(*db);
        {
            Transaction inner(*db);
            db->insert("fplossreasons", {{"reason", "late"}});
            inner.commit();
        }
        // Until the outer commit the other connection sees only the four rows committed before.
        QCOMPARE(other->query("SELECT id FROM fplossreasons").size(), 4);
        outer.commit();
    }
    QCOMPARE(other->query("SELECT id FROM fplossreasons").size(), 5);

    // A joined guard is part of the outer transaction: kept with its commit, and one that
    // ends without its commit undoes the whole transaction and refuses the rest.
    {
        Transaction outer(*db);
        {
            Transaction joined(*db, Transaction::Nested::Join);
            db->insert("fplossreasons", {{"reason", "joined kept"}});
            joined.commit();
        }
        outer.commit();
    }
    {
        Transaction outer(*db);
        db->insert("fplossreasons", {{"reason", "outer undone"}});
        {
            Transaction joined(*db, Transaction::Nested::Join);
            db->insert("fplossreasons", {{"reason", "joined undone"}});
        }
        // After the joined guard ends uncommitted, further statements and the outer commit both
        // throw.
        QVERIFY_THROWS_EXCEPTION(Fault, db->insert("fplossreasons", {{"reason", "refused"}}));
        QVERIFY_THROWS_EXCEPTION(Fault, outer.commit());
    }
    // Six rows: the four before, late and joined kept; outer undone and joined undone are gone.
    QCOMPARE(reasons().size(), 6);
    QCOMPARE(reasons().last(), QStringLiteral("joined kept"));
    QVERIFY(!db->inTransaction());
}

// Builds a version 1 database with one plan row, then upgrades to the current version twice; the
// row and its comment survive, and replaced_by reads as null for it.
void TestDb::upgradeKeepsRows()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    {
        Db old(ts.config(), Db::Schema::AsItIs);
        upgradeSchemaTo(old, 1);
        QCOMPARE(schemaVersion(old), 1);
        old.insert("plan", {{"status", 1}, {"line", "L"}, {"plan_comment", "kept"}});
    }
    Db db(ts.config(), Db::Schema::AsItIs);
    upgradeSchemaTo(db, currentSchemaVersion());
    upgradeSchemaTo(db, currentSchemaVersion());   // running it again changes nothing
    QCOMPARE(schemaVersion(db), currentSchemaVersion());
    const Recordset rs = db.query("SELECT plan_comment, replaced_by FROM plan");
    QCOMPARE(rs.size(), 1);
    QCOMPARE(rs.first().text("plan_comment"), QStringLiteral("kept"));
    QVERIFY(rs.first().isNull("replaced_by"));
}

// The step that brought the unloading cell's tables (version 4): the rows of the loading cell
// stay, and the new part views list them.
void TestDb::upgradeFromPreviousVersionKeepsRows()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    qint64 part = 0;
    {
        Db old(ts.config(), Db::Schema::AsItIs);
        upgradeSchemaTo(old, 3);
        const qint64 jig = old.insert("jig_header", {{"jigcode", "J1"}, {"colour", "Red"},
                                                     {"line", "L"}, {"route_sequence", 2}});
        // A loaded part with demand 999 and lastprocess 1; the views are expected to show these
        // values after the upgrade.
        part = old.insert("jig_detail", {{"jig_id", jig}, {"code", "P1"}, {"status", "Loaded"},
                                         {"demand_id", 999}, {"lastprocess", 1}});
        old.insert("jig_detail_parts", {{"jig_detail_id", part}, {"loaded", 8}, {"empty", 2}});
        old.insert("partsetup", {{"code", "P1"}, {"cell", "L"}, {"description", "Bumper"}});
    }
    Db db(ts.config(), Db::Schema::AsItIs);
    upgradeSchemaTo(db, currentSchemaVersion());
    upgradeSchemaTo(db, currentSchemaVersion());
    QCOMPARE(schemaVersion(db), currentSchemaVersion());

    const Recordset batch =
        db.query("SELECT * FROM jig_detailwithlinecolour_batch WHERE id=?", {part});
    QCOMPARE(batch.size(), 1);
    const Row &b = batch.first();
    QCOMPARE(b.text("code"), QStringLiteral("P1"));
    QCOMPARE(b.text("description"), QStringLiteral("Bumper"));
    QCOMPARE(b.text("colour"), QStringLiteral("Red"));
    QCOMPARE(b.integer("loaded"), 8);
    QCOMPARE(b.integer("route_sequence"), 2);
    QCOMPARE(b.integer("demand_id"), 999);
    QVERIFY(b.flag("lastprocess"));

    const Recordset single = db.query("SELECT * FROM jig_detailwithlinecolour WHERE id=?", {part});
    QCOMPARE(single.size(), 1);
    QCOMPARE(single.first().integer("route_sequence"), 2);
    QCOMPARE(single.first().text("partsetup_description"), QStringLiteral("Bumper"));

    // The tables that step added start empty.
    for (const char *table : {"qcmessages", "qc_audit", "partsmessages", "stock"})
        QVERIFY2(db.query(QStringLiteral("SELECT * FROM %1").arg(table)).isEmpty(), table);
}

// The step (version 7) that describes a part on a jig whose line has no set-up for its code
// (a relabelled part on its reprint jig) by the set-up of the other lines; a part on its own
// line keeps its line's description. Both part views say so.
void TestDb::upgradeDescribesRelabelledParts()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    qint64 onLine = 0;
    qint64 reprinted = 0;
    {
        Db old(ts.config(), Db::Schema::AsItIs);
        upgradeSchemaTo(old, 6);
        old.insert("partsetup",
                   {{"code", "GRL-01"}, {"cell", "LINE2"}, {"description", "Grille"}});
        old.insert("partsetup", {{"code", "GRL-01"}, {"cell", "LINE1"},
                                 {"description", "Radiator grille"}});
        const qint64 line = old.insert("jig_header", {{"jigcode", "JG"}, {"colour", "Black"},
                                                      {"line", "LINE1"}});
        onLine = old.insert("jig_detail", {{"jig_id", line}, {"code", "GRL-01"}});
        const qint64 reprint = old.insert("jig_header", {{"jigcode", "Reprint"},
                                                         {"colour", "Black"},
                                                         {"line", "Reprint"}});
        reprinted = old.insert("jig_detail", {{"jig_id", reprint}, {"code", "GRL-01"}});
        // Before the step the reprint jig's part has no description, since no set-up row has the
        // cell Reprint.
        QVERIFY(old.query("SELECT partsetup_description FROM jig_detailwithlinecolour2 "
                          "WHERE id=?", {reprinted}).first().isNull("partsetup_description"));
    }
    Db db(ts.config(), Db::Schema::AsItIs);
    upgradeSchemaTo(db, currentSchemaVersion());
    upgradeSchemaTo(db, currentSchemaVersion());
    for (const char *view : {"jig_detailwithlinecolour2", "jig_detailwithlinecolour"}) {
        const QString sql = QStringLiteral("SELECT partsetup_description AS d, line FROM %1 "
                                           "WHERE id=?").arg(view);
        // The part on LINE1 keeps its own line's set-up, Radiator grille, while the reprinted part
        // takes the other line's, Grille, and keeps the line Reprint.
        QCOMPARE(db.query(sql, {onLine}).first().text("d"), QStringLiteral("Radiator grille"));
        const Row row = db.query(sql, {reprinted}).first();
        QCOMPARE(row.text("d"), QStringLiteral("Grille"));
        QCOMPARE(row.text("line"), QStringLiteral("Reprint"));
    }
}

// The step (version 11) after which a part or a demand of a code that has two parts rows is
// one row of each view, with the family of the code's first parts row.
void TestDb::upgradeListsADemandOnce()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    // With two parts rows for BMP-F01, each of these queries gives two rows before the step and is
    // expected to give one after it.
    const QStringList sqls = {
        "SELECT generictype FROM demandbycarwithfg WHERE id=2001",
        "SELECT generictype FROM demandwithassyarea WHERE id=2001",
        "SELECT generictype FROM jig_detailwithlinecolour2 WHERE code='BMP-F01'",
        "SELECT generictype FROM jig_detailwithlinecolour WHERE code='BMP-F01'",
    };
    {
        Db old(ts.config(), Db::Schema::AsItIs);
        upgradeSchemaTo(old, 10);
        old.insert("parts", {{"code", "BMP-F01"}, {"generictype", "BUMPER"}});
        old.insert("parts", {{"code", "BMP-F01"}, {"generictype", "FRONT"}});
        old.insert("demand", {{"id", 2001}, {"car_id", 5001}, {"code", "BMP-F01"}});
        old.insert("jig_detail", {{"code", "BMP-F01"}, {"demand_id", 2001}});
        for (const QString &sql : sqls)
            QVERIFY2(old.query(sql).size() == 2, qPrintable(sql));
    }
    Db db(ts.config(), Db::Schema::AsItIs);
    upgradeSchemaTo(db, currentSchemaVersion());
    upgradeSchemaTo(db, currentSchemaVersion());
    for (const QString &sql : sqls) {
        const Recordset rows = db.query(sql);
        QVERIFY2(rows.size() == 1, qPrintable(sql));
        // The row left is that of the code's first parts row, the one inserted with BUMPER.
        QCOMPARE(rows.first().text("generictype"), QStringLiteral("BUMPER"));
    }
}

void TestDb::newerSchemaRefused()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    {
        Db db(ts.config(), Db::Schema::AsItIs);
        upgradeSchemaTo(db, currentSchemaVersion());
        // Records a schema version one higher than the program knows.
        db.exec("INSERT INTO schema_version (version) VALUES (?)", {currentSchemaVersion() + 1});
    }
    try {
        // Opening with the default schema mode checks the version and throws a Fault that does not
        // end the program by itself; opendb at a screen start turns the same refusal into a fatal
        // one.
        Db db(ts.config());
        QFAIL("a database of a newer program must be refused");
    } catch (const Fault &e) {
        QVERIFY(!e.endsProgram());
        QVERIFY2(e.message().contains("newer"), qPrintable(e.message()));
    }
    // At a screen start the refusal ends the run.
    QVERIFY(failsFatally([&] { opendb(ts.settings()); }));
}

void TestDb::missingDatabaseFileIsFatal()
{
    TestStation ts;
    // opendb on a missing SQLite file must throw a program-ending Fault naming the path, and must
    // not create the file.
    QVERIFY(QFile::remove(sqliteFile(ts)));
    try {
        opendb(ts.settings());
        QFAIL("a missing database file must stop the start");
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        QVERIFY2(e.message().contains(ts.dbFolder() + "/trelm_sf.db\" does not exist"),
                 qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(sqliteFile(ts)));
    // Opened directly, the same missing file gives a Fault that is not fatal.
    QVERIFY(!failsFatally([&] { Db(ts.config(), Db::Schema::AsItIs); }));
    QVERIFY_THROWS_EXCEPTION(Fault, Db(ts.config(), Db::Schema::AsItIs));

    // A plant's first database: an empty file, which the first start fills with the schema.
    QFile empty(sqliteFile(ts));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QCOMPARE(QFileInfo(sqliteFile(ts)).size(), 0);
    auto db = ts.openDb();
    QCOMPARE(schemaVersion(*db), currentSchemaVersion());
    QVERIFY(db->query("SELECT id FROM plan_details_sf").isEmpty());

    // The tools make it through createDatabaseFile, which leaves an existing one alone.
    db->insert("fplossreasons", {{"reason", "kept"}});
    // The connection is closed before createDatabaseFile runs; the row is still there on
    // reopening, so the existing file was not overwritten.
    db.reset();
    createDatabaseFile(ts.config());
    QCOMPARE(ts.openDb()->query("SELECT id FROM fplossreasons").size(), 1);
}

void TestDb::readingAMissingRowIsAnError()
{
    TestStation ts;
    auto db = ts.openDb();
    const Recordset none = db->query("SELECT * FROM plan WHERE id=?", {0});
    // first() and at() on a position with no row throw Fault: the empty set, and 1 and -1 in a
    // one-row set; the empty case's message names an empty result.
    QVERIFY_THROWS_EXCEPTION(Fault, none.first());
    db->insert("fplossreasons", {{"reason", "one"}});
    const Recordset one = db->query("SELECT * FROM fplossreasons");
    QCOMPARE(one.first().text("reason"), QStringLiteral("one"));
    QVERIFY_THROWS_EXCEPTION(Fault, one.at(1));
    QVERIFY_THROWS_EXCEPTION(Fault, one.at(-1));
    try {
        none.first();
    } catch (const Fault &e) {
        QVERIFY2(e.message().contains("empty result"), qPrintable(e.message()));
    }
}

void TestDb::databaseChoice_data()
{
    QTest::addColumn<QByteArray>("content");   // null: no "database.txt"
    QTest::addColumn<QString>("expected");     // the connection, or words of the fatal message
    // database.txt gives engine, host, port, name and user, comma-separated or one item a line.
    // Empty or missing items fall back to localhost, 5432 and trelm_sf with no user; the engine
    // name matches regardless of case.
    QTest::newRow("no file") << QByteArray() << "sqlite";
    QTest::newRow("every item") << QByteArray("postgresql,db1,5433,plant,station\r\n")
                                << "db1:5433/plant station";
    QTest::newRow("engine only") << QByteArray("postgresql\r\n") << "localhost:5432/trelm_sf ";
    QTest::newRow("empty items") << QByteArray("PostgreSQL,,,,\r\n")
                                 << "localhost:5432/trelm_sf ";
    QTest::newRow("one item a line") << QByteArray("postgresql\r\ndb1\r\n65535\r\n")
                                     << "db1:65535/trelm_sf ";
    // An engine other than postgresql, an empty file, or a port that is not a whole number from 1
    // to 65535 is fatal, and the message quotes the bad value.
    QTest::newRow("mistyped engine") << QByteArray("postgres,db1,5432\r\n")
                                     << "database engine \"postgres\"";
    QTest::newRow("other engine") << QByteArray("sqlite\r\n") << "database engine \"sqlite\"";
    QTest::newRow("empty file") << QByteArray("") << "is empty";
    QTest::newRow("blank line") << QByteArray("\r\n") << "is empty";
    QTest::newRow("port not a number") << QByteArray("postgresql,db1,54x2\r\n")
                                       << "the port \"54x2\"";
    QTest::newRow("port fraction") << QByteArray("postgresql,db1,5432.5\r\n")
                                   << "the port \"5432.5\"";
    QTest::newRow("port 0") << QByteArray("postgresql,db1,0\r\n") << "the port \"0\"";
    QTest::newRow("port too big") << QByteArray("postgresql,db1,65536\r\n")
                                  << "the port \"65536\"";
    QTest::newRow("port negative") << QByteArray("postgresql,db1,-5432\r\n")
                                   << "the port \"-5432\"";
}

void TestDb::databaseChoice()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TestStation ts;
    if (!content.isNull())
        ts.writeSetting("database.txt", content);
    const QString settings = ts.settings().mypath;
    try {
        // The database folder passed in is kept as given, whatever the file says.
        const DbConfig config = readDbConfig(settings, "C:\\db");
        // got is built in the form of the expected column: host:port/name user.
        const QString got = config.engine == DbConfig::Engine::SQLite
            ? QStringLiteral("sqlite")
            : QStringLiteral("%1:%2/%3 %4").arg(config.host).arg(config.port)
                  .arg(config.name, config.user);
        QCOMPARE(got, expected);
        QCOMPARE(config.folder, QStringLiteral("C:\\db"));
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        // The fatal message names database.txt in the form hostPath gives for the settings path.
        QVERIFY2(e.message().contains(hostPath(settings + "\\database.txt")),
                 qPrintable(e.message()));
    }
}

void TestDb::passwordOrder_data()
{
    // The connection of every row: database.txt "postgresql,dbhost,5433,plant,station".
    QTest::addColumn<QByteArray>("environment");   // PGPASSWORD; null: unset
    QTest::addColumn<QString>("passFile");         // the password file; null: none
    QTest::addColumn<bool>("inHome");              // ~/.pgpass rather than PGPASSFILE
    QTest::addColumn<bool>("ownerOnly");           // the file readable by its owner only
    QTest::addColumn<QString>("setting");          // "dbpassword.txt"; null: none
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("settingOpen");         // "dbpassword.txt" readable by others
    // The entry the connection needs in a password file: host:port:database:user:password.
    const QString entry = QStringLiteral("dbhost:5433:plant:station:filepw\n");
    // Order checked: PGPASSWORD when set and not empty, then the first matching password-file
    // entry, then dbpassword.txt, then the built-in default.
    QTest::newRow("environment first") << QByteArray("envpw") << entry << false << true
                                       << "setpw" << "envpw" << false;
    QTest::newRow("empty environment is unset") << QByteArray("") << entry << false << true
                                                << "setpw" << "filepw" << false;
    QTest::newRow("password file entry") << QByteArray() << entry << false << true << "setpw"
                                         << "filepw" << false;
    QTest::newRow("~/.pgpass") << QByteArray() << entry << true << true << "setpw" << "filepw"
                               << false;
    // An asterisk matches any value of that field.
    QTest::newRow("wildcards") << QByteArray() << "*:*:plant:*:wild\n" << false << true
                               << "setpw" << "wild" << false;
    QTest::newRow("first match wins")
        << QByteArray() << "dbhost:5433:other:station:no\n*:5433:*:*:first\n*:*:*:*:second\n"
        << false << true << "setpw" << "first" << false;
    QTest::newRow("escapes") << QByteArray() << "db\\host:5433:plant:station:pa\\:ss\\\\\r\n"
                             << false << true << "setpw" << "pa:ss\\" << false;
    // Nothing matches: another host, another port, a user differing only in case, or a line
    // starting with #, so dbpassword.txt is used.
    QTest::newRow("no matching entry")
        << QByteArray() << "otherhost:5433:plant:station:x\ndbhost:5432:plant:station:y\n"
                           "dbhost:5433:plant:Station:z\n#dbhost:5433:plant:station:c\n"
        << false << true << "setpw" << "setpw" << false;
    // A password file that others may read is ignored, so dbpassword.txt is used.
    QTest::newRow("file open to others") << QByteArray() << entry << false << false << "setpw"
                                         << "setpw" << false;
    QTest::newRow("setting") << QByteArray() << QString() << false << true << "setpw" << "setpw"
                             << false;
    // Skipped as the client skips a password file: others could read the password.
    QTest::newRow("setting open to others") << QByteArray() << QString() << false << true
                                            << "setpw" << "kud874962" << true;
    // With no source at all, the built-in default is the password.
    QTest::newRow("default") << QByteArray() << QString() << false << true << QString()
                             << "kud874962" << false;
    QTest::newRow("default after a foreign file")
        << QByteArray() << "elsewhere:5432:*:*:x\n" << false << true << QString() << "kud874962"
        << false;
}

void TestDb::passwordOrder()
{
    QFETCH(QByteArray, environment);
    QFETCH(QString, passFile);
    QFETCH(bool, inHome);
    QFETCH(bool, ownerOnly);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QFETCH(bool, settingOpen);
    TestStation ts;
    ts.writeSetting("database.txt", "postgresql,dbhost,5433,plant,station\r\n");
    if (!setting.isNull()) {
        QVERIFY(writePasswordFile(ts.settingsFolder() + "/dbpassword.txt",
                                  setting.toUtf8() + "\r\n", !settingOpen));
    }
    QTemporaryDir home;
    const QString file = home.filePath(inHome ? ".pgpass" : "passwords");
    if (!passFile.isNull())
        QVERIFY(writePasswordFile(file, passFile.toUtf8(), ownerOnly));
    // A null environment value leaves PGPASSWORD unset for the test.
    const ScopedEnv password("PGPASSWORD", environment);
    // In the inHome rows PGPASSFILE is left unset, so the client looks for .pgpass in HOME, which
    // points at the temporary folder.
    const ScopedEnv passFileName("PGPASSFILE", inHome ? QByteArray() : QFile::encodeName(file));
    const ScopedEnv homeFolder("HOME", QFile::encodeName(home.path()));
    const DbConfig config = readDbConfig(ts.settings().mypath, ts.dbFolder());
    QCOMPARE(config.password, expected);
    // The caption shown to users never contains the password.
    QVERIFY(!config.caption().contains(expected));
}

void TestDb::viewsCarryTheirColumns()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Seeds a jig set-up, a demand with car 77, a part and its set-up, then a jig for line L with
    // three positions.
    seed::addJigSetup(*db, "JX", "Door jig", "1p", "OP10 Doors", 4);
    seed::addDemand(*db, 1500, 77, "A", "RED", "R01", "SERVICE");
    seed::addPart(*db, "A", "a", "Door LH", "DOOR");
    seed::addPartSetup(*db, "A", "Door LH set-up", "JX", "L", "All", "Body", 2, 2, true);
    seed::Jig jig;
    jig.line = "L";
    jig.jigcode = "JX";
    jig.description = "Door jig";
    jig.colour = "RED";
    jig.fcastin = QDateTime(QDate(2024, 3, 14), QTime(10, 0), Qt::UTC);
    // The third value of each position is its part count: 1+1+3 gives sumparts 5, and the third
    // detail row shows parts 3.
    jig.positions = {{"A", 999, 1}, {"A", 1500, 1}, {"A", 0, 3}};
    const seed::JigIds ids = seed::addJig(*db, jig);

    const Recordset sf = db->query("SELECT * FROM plan_details_sf WHERE status=1 AND line=? "
                                   "ORDER BY fcastin", {"L"});
    QCOMPARE(sf.size(), 1);
    const Row &r = sf.first();
    QCOMPARE(r.integer("id"), ids.planId);
    QCOMPARE(r.integer("jig_id"), ids.jigId);
    QCOMPARE(r.text("opname"), QStringLiteral("OP10 Doors"));
    QCOMPARE(r.integer("car_id"), 77);
    QCOMPARE(r.text("d_demand_type"), QStringLiteral("SERVICE"));
    QCOMPARE(r.text("d_colour_code"), QStringLiteral("R01"));
    QCOMPARE(r.integer("sumparts"), 5);
    QCOMPARE(r.integer("parts_per_jig"), 4);
    QCOMPARE(r.number("jigsetup_runrate"), 90.0);
    QCOMPARE(r.text("jig_header_colour"), QStringLiteral("RED"));
    // Columns that must exist in the view whether or not they hold a value.
    for (const char *c : {"fcastout", "plan_comment", "comment", "jigcode", "description",
                          "batchtype"})
        QVERIFY2(r.has(c), c);

    const Recordset pd = db->query("SELECT * FROM plan_details WHERE id=?", {ids.planId});
    // Names in mixed case, such as ID and car_ID, check that has() does not depend on case.
    for (const char *c : {"ID", "grille_blade", "fixedstart", "prod_comment", "d_date",
                          "d_sequence", "route_sequence", "lastprocess", "islastprocess",
                          "car_ID", "sumparts", "opname"})
        QVERIFY2(pd.first().has(c), c);

    const Recordset parts = db->query("SELECT * FROM jig_detailwithlinecolour2 WHERE jig_id=? "
                                      "ORDER BY id", {ids.jigId});
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0).text("partsetup_description"), QStringLiteral("Door LH set-up"));
    QCOMPARE(parts.at(0).text("colour"), QStringLiteral("RED"));
    QCOMPARE(parts.at(0).integer("route_sequence"), 1);
    QCOMPARE(parts.at(2).integer("parts"), 3);
    QCOMPARE(parts.at(0).text("generictype"), QStringLiteral("DOOR"));
}

void TestDb::manyRowsInFewStatements()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    const QDateTime at(QDate(2024, 3, 14), QTime(10, 0), Qt::UTC);
    // More rows than one statement carries, with quotes, nulls and dates.
    QVector<QVariantList> rows;
    // Odd rows get a null parts and even rows i*10: row 248 holds 2480 and row 249 null.
    for (int i = 0; i < 250; ++i)
        rows.append({i, QStringLiteral("it's %1").arg(i), at.addSecs(i),
                     i % 2 ? QVariant() : QVariant(i * 10)});
    const QVector<qint64> ids =
        db->insertMany("demand_audit", {"jig_detail_id", "status", "timestamp", "parts"}, rows);
    const Recordset all = db->query("SELECT * FROM demand_audit ORDER BY id");
    QCOMPARE(all.size(), 250);
    QCOMPARE(ids.size(), 250);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(ids.at(i), all.at(i).integer("id"));   // in the order of the rows given
    QCOMPARE(all.at(249).text("status"), QStringLiteral("it's 249"));
    QCOMPARE(all.at(249).dateTime("timestamp"), at.addSecs(249));
    QVERIFY(all.at(249).isNull("parts"));
    QCOMPARE(all.at(248).integer("parts"), 2480);
    // jig_detail_id rising row by row shows the rows were stored in the order given.
    for (int i = 1; i < all.size(); ++i)
        QVERIFY(all.at(i).integer("jig_detail_id") > all.at(i - 1).integer("jig_detail_id"));

    QVector<QVariantList> changes;
    for (const Row &r : all)
        changes.append({r.integer("id"), QStringLiteral("done"), QVariant()});
    // updateMany keys each change by its id and applies it only where jig_detail_id is at least
    // 100: rows 100 to 249, 150 in all; the null sets parts to null.
    const qint64 changed = db->updateMany("demand_audit", {"status", "parts"}, changes,
                                          "demand_audit.jig_detail_id >= ?", {100});
    QCOMPARE(changed, 150);
    QCOMPARE(rowCount(*db, "demand_audit", "status=? AND parts IS NULL", {"done"}), 150);
}

void TestDb::manyReadRowsCollide()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto one = ts.openDb();
    auto two = ts.openDb();
    for (int i = 0; i < 3; ++i)
        one->insert("jig_detail", {{"jig_id", 1}, {"status", "Planned"}});
    const Recordset read = one->query("SELECT * FROM jig_detail ORDER BY id");
    const QVector<Row> rows(read.begin(), read.end());
    QVector<QVariantList> loaded(3, QVariantList{QStringLiteral("Loaded")});
    // Each changed row is expected to read back with rowver 1.
    one->updateReadMany("jig_detail", rows, {"status"}, loaded);
    QCOMPARE(rowCount(*one, "jig_detail", "status=? AND rowver=1", {"Loaded"}), 3);

    // A second station saved one of the rows after our read: nothing of ours is kept.
    const Recordset again = one->query("SELECT * FROM jig_detail ORDER BY id");
    // The second station changes the second row after one's read, so one's copy of it is out of
    // date.
    two->update("jig_detail", again.at(1).integer("id"), {{"status", "Empty"}, {"rowver", 7}});
    {
        Transaction tx(*one);
        QVERIFY_THROWS_EXCEPTION(
            DbCollision, one->updateReadMany("jig_detail", QVector<Row>(again.begin(), again.end()),
                                             {"status"}, QVector<QVariantList>(3, {"Unloaded"})));
    }
    // A collision on one row undoes the whole batch: no row reads Unloaded.
    QCOMPARE(rowCount(*one, "jig_detail", "status=?", {"Unloaded"}), 0);
}

void TestDb::captionNamesDatabaseOnly()
{
    DbConfig config;
    config.folder = QStringLiteral("C:\\db");
    // The SQLite caption is the file path built from the folder.
    QCOMPARE(config.caption(), QStringLiteral("Provider=SQLite;Data Source=C:\\db\\trelm_sf.db"));
    config.engine = DbConfig::Engine::PostgreSQL;
    config.host = QStringLiteral("dbserver");
    config.name = QStringLiteral("trelm_sf");
    config.user = QStringLiteral("station");
    config.password = QStringLiteral("kud874962");
    // The PostgreSQL caption names the server but never the password.
    QVERIFY(!config.caption().contains(config.password));
    QVERIFY(config.caption().contains(QStringLiteral("dbserver")));
}

void TestDb::foreignNamesRefused()
{
    TestStation ts;
    auto db = ts.openDb();
    // A table or column name holding SQL text is refused with a Fault instead of being run.
    QVERIFY_THROWS_EXCEPTION(Fault, db->insert("plan; DROP TABLE plan", {{"status", 1}}));
    QVERIFY_THROWS_EXCEPTION(Fault, db->insert("plan", {{"status=1 --", 1}}));
}

// A time stored as text reads as the wall-clock time it names, whatever its form.
void TestDb::storedTimesReadAsWallClock_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDateTime>("read");
    const QDateTime at = wallClock(QDate(2024, 3, 14), QTime(10, 5, 7));
    QTest::newRow("blank between") << QVariant("2024-03-14 10:05:07") << at;
    QTest::newRow("T between, fraction") << QVariant("2024-03-14T10:05:07.123") << at;
    QTest::newRow("padded") << QVariant("  2024-03-14 10:05:07 ") << at;
    QTest::newRow("date only") << QVariant("2024-03-14")
                               << wallClock(QDate(2024, 3, 14), QTime(0, 0));
    // A day that does not exist gives a null QDateTime, while an hour that does not exist still
    // gives the date at midnight.
    QTest::newRow("no such day") << QVariant("2024-02-30 10:05:07") << QDateTime();
    QTest::newRow("no such hour: the day") << QVariant("2024-03-14 25:05:07")
                                           << wallClock(QDate(2024, 3, 14), QTime(0, 0));
    QTest::newRow("not a time") << QVariant("10:05 on the 14th") << QDateTime();
}

void TestDb::storedTimesReadAsWallClock()
{
    QFETCH(QVariant, stored);
    QFETCH(QDateTime, read);
    // A Row built straight from one column name and one stored value, so the text is read with no
    // database behind it.
    const Row row(QSharedPointer<const QStringList>::create(QStringList{"t"}), {stored});
    QCOMPARE(row.dateTime("t"), read);
}

// A table keyed by a column of its own is written many rows a statement, each row only while
// the condition holds.
void TestDb::keyedTableUpdatedInFewStatements()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // keyed has its own key urn and no id column.
    db->exec("CREATE TABLE keyed (urn INTEGER PRIMARY KEY, line TEXT, status INTEGER, "
             "note TEXT)");
    QVector<QVariantList> rows;
    // Odd urns are line A and even ones line B; urn 3 alone has status 2.
    for (int urn = 1; urn <= 250; ++urn) {
        db->exec("INSERT INTO keyed (urn, line, status, note) VALUES (?,?,?,?)",
                 {urn, urn % 2 ? "A" : "B", urn == 3 ? 2 : 1, "old"});
        rows.append({urn, QStringLiteral("new %1").arg(urn)});
    }
    // Only odd urns with status 1 change: the 125 odd urns from 1 to 250, less urn 3, give 124.
    const qint64 changed = db->updateManyByKey("keyed", "urn", {"note"}, rows,
                                               "keyed.line = ? AND keyed.status = 1", {"A"});
    QCOMPARE(changed, 124);
    QCOMPARE(db->query("SELECT note FROM keyed WHERE urn=1").first().text("note"),
             QStringLiteral("new 1"));
    // Urn 2 and urn 250 are line B, and urn 3 has status 2, so all three keep old.
    for (const int untouched : {2, 3, 250})
        QCOMPARE(db->query("SELECT note FROM keyed WHERE urn=?", {untouched}).first()
                     .text("note"), QStringLiteral("old"));
}

// A PostgreSQL connection closed serves the next opening of the same database, with what an
// action left undone rolled back; one the server has ended since is replaced.
void TestDb::closedConnectionServesTheNextOpening()
{
    QFETCH(TestStation::Engine, engine);
    if (engine != TestStation::Engine::PostgreSQL)
        QSKIP("SQLite connections are opened afresh");
    // Any driver warning that a statement could not be freed fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
    TestStation ts(engine);
    const auto backend = [](Db &db) {
        return db.query("SELECT pg_backend_pid() AS pid").first().integer("pid");
    };
    qint64 first = 0;
    {
        auto db = ts.openDb();
        first = backend(*db);
    }
    qint64 second = 0;
    {
        auto db = ts.openDb();
        second = backend(*db);
        // The same server process shows the closed connection was kept and handed out again.
        QCOMPARE(second, first);
        // Left uncommitted when db goes out of scope; whoever opens next must not inherit it.
        Transaction open(*db);
        db->insert("fplossreasons", {{"reason", "never committed"}});
    }
    auto other = ts.openDb();
    // The uncommitted insert is gone and no transaction is open on the next opening.
    QCOMPARE(other->query("SELECT id FROM fplossreasons").size(), 0);
    QVERIFY(!other->inTransaction());
    {
        auto kept = ts.openDb();
        second = backend(*kept);
    }
    // Ends the kept connection's server process from the other connection; the next opening has to
    // notice and connect anew.
    other->query("SELECT pg_terminate_backend(?)", {second});
    auto fresh = ts.openDb();
    QVERIFY(backend(*fresh) != second);
}

// A station's connection, new or kept from before, neither compiles statements nor starts
// parallel workers for them.
void TestDb::plansStaySimple()
{
    QFETCH(TestStation::Engine, engine);
    if (engine != TestStation::Engine::PostgreSQL)
        QSKIP("SQLite has neither");
    TestStation ts(engine);
    const auto settings = [](Db &db) {
        const Row r = db.query("SELECT current_setting('jit') AS jit, "
                               "current_setting('max_parallel_workers_per_gather') AS workers")
                          .first();
        return r.text("jit") + QLatin1Char(' ') + r.text("workers");
    };
    {
        auto db = ts.openDb();
        // JIT is off and no parallel workers are allowed per gather, on a new connection and on a
        // kept one alike.
        QCOMPARE(settings(*db), QStringLiteral("off 0"));
    }
    auto kept = ts.openDb();
    QCOMPARE(settings(*kept), QStringLiteral("off 0"));
}

void TestDb::waitsOnTheServerAreBounded_data()
{
    addEngineColumn();
    QTest::newRow("postgresql") << TestStation::Engine::PostgreSQL;
}

// A station's connection waits for another station's rows as long as a SQLite station waits
// for the file, gives its own rows back when it stops inside a transaction, and is watched by
// TCP keepalives and a bound for unacknowledged data from both ends (the tests' server is
// reached over the loopback).
void TestDb::waitsOnTheServerAreBounded()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    // The configured lock wait is 30 seconds.
    QCOMPARE(ts.config().lockWaitMs, 30000);
    const auto settings = [](Db &db) {
        QStringList values;
        for (const char *name : {"lock_timeout", "idle_in_transaction_session_timeout",
                                 "tcp_keepalives_idle", "tcp_keepalives_interval",
                                 "tcp_keepalives_count", "tcp_user_timeout"}) {
            values.append(db.query("SELECT current_setting(?) AS v", {QString::fromLatin1(name)})
                              .first()
                              .text("v"));
        }
        return values.join(QLatin1Char(' '));
    };
    // As current_setting prints them: lock_timeout 30s, idle-in-transaction timeout 1min,
    // keepalive idle 30 s, interval 10 s, count 3, and a user timeout of 60000 ms.
    const QString bounds = QStringLiteral("30s 1min 30 10 3 60000");
    // The same keepalive and user-timeout values, read from the station's own socket.
    const QString stationSide = QStringLiteral("30 10 3 60000");
    {
        auto db = ts.openDb();
        QCOMPARE(settings(*db), bounds);
        QCOMPARE(socketWaits(*db), stationSide);
    }
    auto kept = ts.openDb();
    QCOMPARE(settings(*kept), bounds);
    QCOMPARE(socketWaits(*kept), stationSide);
}

void TestDb::lockWaitEndsAsBusy_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("wholeTable");
    QTest::newRow("sqlite") << TestStation::Engine::SQLite << false;
    QTest::newRow("postgresql") << TestStation::Engine::PostgreSQL << false;
    QTest::newRow("postgresql, a whole table") << TestStation::Engine::PostgreSQL << true;
}

// Another station holds rows (PostgreSQL) or the file (SQLite) inside its transaction and goes
// no further: a station's action waits as long as its lock wait, then is refused as busy with
// nothing written, and works again once the other has finished. Another session that holds a
// whole table (a schema upgrade, maintenance) holds up even the preparing of a statement on
// it, reads as well as writes: the same answer. (A SQLite station's reads and prepares never
// wait for a writer.)
void TestDb::lockWaitEndsAsBusy()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(bool, wholeTable);
    TestStation ts(engine);
    auto other = ts.openDb();
    const qint64 id = other->insert("plan", {{"status", 1}, {"line", "L"}});
    // A 200 ms lock wait keeps the test short; other keeps the default wait.
    DbConfig quick = ts.config();
    quick.lockWaitMs = 200;
    Db station(quick);
    // act inserts a comment before the update, so a busy refusal has to undo that insert too.
    const auto act = [&] {
        Transaction tx(station);
        station.insert("comments", {{"comment", "mine"}});
        station.exec("UPDATE plan SET status=3 WHERE id=?", {id});
        tx.commit();
    };
    const auto read = [&] { station.query("SELECT id FROM plan WHERE line=?", {"L"}); };
    {
        Transaction hold(*other);
        if (wholeTable) {
            // The lock is taken through a raw QSqlQuery on other's connection, inside hold's
            // transaction, and lasts until hold commits.
            QSqlQuery lock(other->handle());
            QVERIFY2(lock.exec("LOCK TABLE plan IN ACCESS EXCLUSIVE MODE"),
                     qPrintable(lock.lastError().text()));
            QCOMPARE(faultOf(read), busyMessage);
        } else {
            // Locks only the one row act later updates.
            other->exec("UPDATE plan SET status=2 WHERE id=?", {id});
        }
        QCOMPARE(faultOf(act), busyMessage);
        hold.commit();
    }
    // The refused action left no comment behind.
    QCOMPARE(rowCount(*other, "comments"), 0);
    // Once hold has committed, the same action and read succeed.
    QCOMPARE(faultOf(act), QString());
    QCOMPARE(faultOf(read), QString());
    QCOMPARE(rowCount(*other, "comments"), 1);
    QCOMPARE(rowCount(*other, "plan", "status=3"), 1);
}

// A statement the database refuses is reported in the database's words, and the connection
// it was refused on serves the next action.
void TestDb::refusedStatementKeepsTheConnection()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    const auto serverProcess = [&] {
        return db->isPostgres() ? db->query("SELECT pg_backend_pid() AS pid").first().integer("pid")
                                : 0;
    };
    // 0 on SQLite, which has no server process.
    const qint64 before = serverProcess();
    const QString refused = QStringLiteral("The database refused a statement: ");
    try {
        Transaction tx(*db);
        db->insert("comments", {{"comment", "refused"}});
        db->query("SELECT no_such_column FROM comments");
        QFAIL("the statement must be refused");
    } catch (const Fault &e) {
        QVERIFY2(e.message().startsWith(refused) && e.message().contains("no_such_column"),
                 qPrintable(e.message()));
    }
    {
        Transaction tx(*db);
        db->insert("comments", {{"comment", "next"}});
        tx.commit();
    }
    QCOMPARE(rowCount(*db, "comments"), 1);
    // The same server process after the refusal: the connection was not replaced.
    QCOMPARE(serverProcess(), before);
}

void TestDb::droppedConnectionIsMadeAgain_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("metBy");
    QTest::addColumn<QString>("message");
    // Builds one PostgreSQL row, naming what meets the drop and the message expected.
    const auto row = [&](const char *name, const char *metBy, const QString &message) {
        QTest::newRow(qPrintable(QStringLiteral("postgresql, met by ") + QLatin1String(name)))
            << TestStation::Engine::PostgreSQL << QString::fromLatin1(metBy) << message;
    };
    row("the next action's start", "begin", lostMessage);
    row("a statement inside an action", "statement", lostMessage);
    row("a statement prepared inside an action", "prepare", lostMessage);
    // The action already fails for its own reason, which the operator is told.
    row("the rollback of an action that failed", "rollback", QStringLiteral("own reason"));
    row("the rollback of an inner part, the outer part going on", "savepoint", lostMessage);
}

// The server ends the station's connection (an administrator, a restart), and whatever meets
// it first, a statement, a prepare or a rollback: the action fails with nothing written, the
// next works on a new connection.
void TestDb::droppedConnectionIsMadeAgain()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, metBy);
    QFETCH(QString, message);
    // The driver's warnings about the statements of the connection that is gone would read
    // as faults in a service's journal.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
    TestStation ts(engine);
    auto station = ts.openDb();
    auto admin = ts.openDb();
    const auto serverProcess = [&] {
        return station->query("SELECT pg_backend_pid() AS pid").first().integer("pid");
    };
    const qint64 first = serverProcess();
    // Terminates the station's server process, then waits up to about ten seconds for
    // pg_stat_activity to stop listing it, so the drop has happened before the station's next
    // step.
    const auto endConnection = [&] {
        admin->query("SELECT pg_terminate_backend(?)", {first});
        for (int i = 0; i < 2000; ++i) {
            if (admin->query("SELECT pid FROM pg_stat_activity WHERE pid=?", {first}).isEmpty())
                return true;
            QThread::msleep(5);
        }
        return false;
    };
    const auto comment = [&] { station->insert("comments", {{"comment", "met the drop"}}); };
    const auto act = [&] {
        Transaction tx(*station);
        comment();
        // statement: the drop comes between two inserts of one action.
        if (metBy == QLatin1String("statement")) {
            QVERIFY(endConnection());
            comment();
        } else if (metBy == QLatin1String("prepare")) {
            QVERIFY(endConnection());
            station->query("SELECT id FROM comments WHERE comment=?", {"met the drop"});
        } else if (metBy == QLatin1String("rollback")) {
            QVERIFY(endConnection());
            // The action's own Fault comes after the drop, so the rollback is what meets the lost
            // connection.
            throw Fault(QStringLiteral("own reason"));
        } else if (metBy == QLatin1String("savepoint")) {
            // The inner guard's rollback to its savepoint meets the drop; the outer action then
            // goes on to insert again.
            try {
                Transaction inner(*station);
                comment();
                QVERIFY(endConnection());
                throw Fault(QStringLiteral("own reason of the inner part"));
            } catch (const Fault &) {
            }
            comment();
        }
        tx.commit();
    };
    if (metBy == QLatin1String("begin"))
        QVERIFY(endConnection());
    const QString met = faultOf(act);
    // A failed QVERIFY inside act returns only from the lambda, so the test stops here instead of
    // going on.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(met, message);
    // Checked through admin, another connection: nothing of the failed action was committed.
    QCOMPARE(rowCount(*admin, "comments"), 0);

    // The next action: a read of a statement new to the station, then a write.
    const auto next = [&] {
        station->query("SELECT id FROM comments WHERE comment<>?", {"next"});
        Transaction tx(*station);
        station->insert("comments", {{"comment", "next"}});
        tx.commit();
    };
    QCOMPARE(faultOf(next), QString());
    QCOMPARE(rowCount(*admin, "comments"), 1);
    // The next action ran on a new server process.
    QVERIFY(serverProcess() != first);
}

// A read takes its rows one at a time: a statement that fails after its first rows fails the
// read, rather than giving the rows so far as the whole answer; the connection serves on.
void TestDb::readFailingAfterItsFirstRowsFails()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Row 500 of 1000 cannot be worked out: a division by zero on PostgreSQL, an integer too
    // large on SQLite (which divides by zero without a word).
    const QString sql = db->isPostgres()
        ? QStringLiteral("SELECT g, 1/(g-500) AS v FROM generate_series(1, 1000) g")
        : QStringLiteral("WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM n "
                         "WHERE g<1000) SELECT g, CASE WHEN g=500 THEN "
                         "abs(-9223372036854775807 - 1) ELSE g END AS v FROM n");
    // read stays -1 when the query throws; the failure message reports it together with the fault.
    qsizetype read = -1;
    const QString met = faultOf([&] { read = db->query(sql).size(); });
    QVERIFY2(met.startsWith(QStringLiteral("The database could not carry out the action: ")),
             qPrintable(QStringLiteral("%1 rows read; fault: %2").arg(read).arg(met)));
    // The connection still answers after the failed read.
    QCOMPARE(db->query("SELECT COUNT(*) AS n FROM comments").first().integer("n"), 0);
}

void TestDb::readCutShortByTheServerFails_data()
{
    addEngineColumn();
    QTest::newRow("postgresql") << TestStation::Engine::PostgreSQL;
}

// The server ends the station's session while it is sending a large read (a restart, a
// network drop): the read fails as a lost connection, never a shorter list, and the next read
// works on a new connection. The station stops reading after the first row, so that the
// server stands waiting to send the rest when it ends the session.
void TestDb::readCutShortByTheServerFails()
{
    QFETCH(TestStation::Engine, engine);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
    TestStation ts(engine);
    auto admin = ts.openDb();
    // The read's first row waits for this lock, so that the station stops before any row.
    constexpr int firstRowKey = 58001;
    // admin holds firstRowKey exclusively until the test lets go of it.
    admin->query("SELECT pg_advisory_lock(?)", {firstRowKey});
    constexpr int rows = 64000;   // 64 MB: far more than the connection holds in flight
    // Row 1's condition asks for a shared lock on firstRowKey, which waits while admin holds it
    // exclusively; the casts let both values be bound as parameters.
    const QString readSql = QStringLiteral(
        "SELECT g, repeat('x', 1000) AS filler FROM generate_series(1, CAST(? AS integer)) g "
        "WHERE g > 1 OR pg_advisory_lock_shared(CAST(? AS bigint))::text = ''");
    std::atomic<qint64> pid{0};
    qsizetype read = -1;
    QString met;
    QString next;
    // The station reads on its own thread so ThreadPause can freeze it while the test thread
    // watches through admin.
    std::thread station([&] {
        auto db = ts.openDb();
        pid = db->query("SELECT pg_backend_pid() AS pid").first().integer("pid");
        met = faultOf([&] { read = db->query(readSql, {rows, firstRowKey}).size(); });
        next = faultOf([&] { db->query("SELECT COUNT(*) AS n FROM comments"); });
    });
    // Unlocks, lets the paused thread go and joins it; it returns at once if the thread has been
    // joined already, so the guard and the normal path can both call it.
    const auto finish = [&] {
        if (!station.joinable())
            return;
        admin->query("SELECT pg_advisory_unlock_all()");
        ThreadPause::release();
        station.join();
    };
    const auto finishOnFailure = qScopeGuard(finish);
    // Whether the station's server process comes to wait for `event` (to be gone: none)
    // within ten seconds.
    const auto serverComesTo = [&](const char *event) {
        for (int i = 0; i < 2000; ++i) {
            const Recordset waits = admin->query(
                "SELECT wait_event FROM pg_stat_activity WHERE pid=?", {qint64(pid)});
            // pid 0 means the thread has not yet read its process id.
            if (pid != 0 && (event ? !waits.isEmpty() && waits.first().text("wait_event") == event
                                   : waits.isEmpty()))
                return true;
            QThread::msleep(5);
        }
        return false;
    };
    // advisory: the read waits on row 1, before any row is sent.
    QVERIFY2(serverComesTo("advisory"), "the station's read did not start");
    // The thread is frozen before any row arrives; then the unlock lets the server produce rows
    // that fill the connection.
    QVERIFY(ThreadPause::hold(station));
    admin->query("SELECT pg_advisory_unlock(?)", {firstRowKey});
    // ClientWrite: the server waits to send because the station reads nothing.
    QVERIFY2(serverComesTo("ClientWrite"), "the server did not wait to send the rest");
    admin->query("SELECT pg_terminate_backend(?)", {qint64(pid)});
    // The session is gone once pg_stat_activity no longer lists it.
    QVERIFY2(serverComesTo(nullptr), "the server did not end the station's session");
    finish();
    QVERIFY2(met == lostMessage, qPrintable(QStringLiteral("%1 of %2 rows read; fault: \"%3\"")
                                         .arg(read).arg(rows).arg(met)));
    QCOMPARE(next, QString());
}

void TestDb::failedConnectionNamesItsSettings_data()
{
    QTest::addColumn<QByteArray>("environment");   // PGPASSWORD; null: unset
    QTest::addColumn<bool>("passFile");            // an entry in the password file
    QTest::addColumn<bool>("openToOthers");        // the password file readable by others
    QTest::addColumn<bool>("setting");             // a "dbpassword.txt"
    QTest::addColumn<QString>("userItem");         // item 5 of "database.txt"
    QTest::addColumn<QStringList>("says");         // "<file>": the password file's path,
                                                   // "<setting>": dbpassword.txt's
    QTest::addColumn<bool>("settingOpen");         // dbpassword.txt readable by others
    const QString skipped = QStringLiteral("; the PostgreSQL password file \"<file>\" was "
                                           "skipped because others may read it: it needs mode "
                                           "0600");
    QTest::newRow("environment") << QByteArray("envpw") << true << false << true << "station"
                                 << QStringList{"taken from PGPASSWORD", "\"station\""}
                                 << false;
    QTest::newRow("password file")
        << QByteArray() << true << false << true << "station"
        << QStringList{"taken from the PostgreSQL password file"} << false;
    QTest::newRow("dbpassword.txt") << QByteArray() << false << false << true << "station"
                                    << QStringList{"taken from \""} << false;
    QTest::newRow("none: the original")
        << QByteArray() << false << false << false << "station"
        << QStringList{"the stations' original database password"} << false;
    // The client skips a password file others may read; the message says so, not that no
    // place gives a password.
    QTest::newRow("password file open to others, dbpassword.txt")
        << QByteArray() << true << true << true << "station"
        << QStringList{"dbpassword.txt\"" + skipped} << false;
    QTest::newRow("password file open to others, none")
        << QByteArray() << true << true << false << "station"
        << QStringList{"the stations' original database password, as neither PGPASSWORD nor \"",
                       skipped} << false;
    QTest::newRow("dbpassword.txt open to others")
        << QByteArray() << false << false << true << "station"
        << QStringList{"the stations' original database password, as neither PGPASSWORD nor "
                       "\"<setting>\" gives one; \"<setting>\" was skipped because others may "
                       "read it: it needs mode 0600 (chmod 0600 <setting>)"}
        << true;
    // An empty user item falls back to the operating-system user, whose name the message gives.
    QTest::newRow("no user item: the operating-system user")
        << QByteArray() << false << false << true << ""
        << QStringList{"(the operating-system user \"" + operatingSystemUser() + "\")"}
        << false;
}

// A server that is not there (nothing listens on port 1): the start-up message names the
// settings file, the user and where the password came from, so a wrong password and a missing
// one are told apart; never the password itself.
void TestDb::failedConnectionNamesItsSettings()
{
    QFETCH(QByteArray, environment);
    QFETCH(bool, passFile);
    QFETCH(bool, openToOthers);
    QFETCH(bool, setting);
    QFETCH(QString, userItem);
    QFETCH(QStringList, says);
    QFETCH(bool, settingOpen);
    TestStation ts;
    ts.writeSetting("database.txt", "postgresql,127.0.0.1,1,plant," + userItem.toUtf8() + "\r\n");
    const QString settingFile = ts.settingsFolder() + "/dbpassword.txt";
    if (setting)
        QVERIFY(writePasswordFile(settingFile, "setpw\r\n", !settingOpen));
    QTemporaryDir home;
    const QString file = home.filePath("passwords");
    const QByteArray entry = "127.0.0.1:1:plant:" + userItem.toUtf8() + ":filepw\n";
    // The password file is always written, empty unless the row wants an entry, so PGPASSFILE
    // always names a file that exists.
    QVERIFY(writePasswordFile(file, passFile ? entry : "", !openToOthers));
    const ScopedEnv password("PGPASSWORD", environment);
    const ScopedEnv passFileName("PGPASSFILE", QFile::encodeName(file));
    // PGUSER is cleared so the user comes only from database.txt or the operating system.
    const ScopedEnv clientUser("PGUSER", QByteArray());
    try {
        opendb(ts.settings());
        QFAIL("a server that is not there must stop the start");
    } catch (const Fault &e) {
        const QString message = e.message();
        QVERIFY(e.endsProgram());
        QVERIFY2(message.contains(ts.settingsFolder() + "/database.txt"), qPrintable(message));
        // The placeholders are replaced with this run's paths before each check.
        for (QString words : says) {
            words.replace(QStringLiteral("<file>"), file);
            words.replace(QStringLiteral("<setting>"), settingFile);
            QVERIFY2(message.contains(words), qPrintable(message));
        }
        // No password from any source may appear in the message.
        for (const char *secret : {"envpw", "filepw", "setpw", "kud874962"})
            QVERIFY2(!message.contains(secret), qPrintable(message));
    }
}

void TestDb::serverAwayToldFromRefusal_data()
{
    // Columns: the server case, a database name overriding the station's (empty keeps it), and the
    // outcome expected.
    QTest::addColumn<QString>("server");   // "none", "up", or "starting": up once it is asked
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("outcome");   // "away", "refused" or "opened"
    QTest::newRow("postgresql, nothing listens on the port")
        << "none" << "no_such_database" << "away";
    QTest::newRow("postgresql, the server has no such database")
        << "up" << "no_such_database" << "refused";
    QTest::newRow("postgresql, the server was starting up and is up when asked")
        << "starting" << "" << "opened";
    QTest::newRow("postgresql, the server is up by then but has no such database")
        << "starting" << "no_such_database" << "refused";
}

// A server that cannot be reached may come back by itself, and what needs it can wait for it;
// one that answers and refuses will not change by itself. A server that refused only while it
// was starting up is neither: by the time it is asked it is up.
void TestDb::serverAwayToldFromRefusal()
{
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, outcome);
    TestStation ts(TestStation::Engine::PostgreSQL);
    DbConfig config = ts.config();
    if (!database.isEmpty())
        config.name = database;
    std::optional<StartingServerFront> front;
    if (server == QLatin1String("none")) {
        // Port 1: nothing answers, the away case.
        config.port = 1;
    } else if (server == QLatin1String("starting")) {
        // The front listens on its own port and relays to the real server after refusing the first
        // connection.
        front.emplace(quint16(config.port));
        QVERIFY(front->port() != 0);
        config.port = front->port();
    }
    try {
        Db db(config);
        QCOMPARE(QStringLiteral("opened"), outcome);
        QCOMPARE(db.query(QStringLiteral("SELECT 1 AS one")).first().integer("one"), 1);
    } catch (const DbUnreachable &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The database ")), qPrintable(e.message()));
        // DbServerAway is the kind of DbUnreachable for a server that was not reached; any other
        // kind counts as refused.
        const bool away = dynamic_cast<const DbServerAway *>(&e) != nullptr;
        QCOMPARE(away ? QStringLiteral("away") : QStringLiteral("refused"), outcome);
    }
    // The connection kept for reuse goes before the front it passes through does.
    Db::closeKeptConnections();
    if (front)
        QCOMPARE(front->refused(), 1);
}

void TestDb::networkFileSystemNames_data()
{
    QTest::addColumn<qlonglong>("type");
    QTest::addColumn<QString>("name");
    // Each row gives a file-system type number and the network file system it names; local types
    // give an empty name.
    QTest::newRow("nfs") << 0x6969LL << "NFS";
    QTest::newRow("smb") << 0x517BLL << "SMB";
    QTest::newRow("cifs") << 0xFF534D42LL << "CIFS";
    // The CIFS number again as a sign-extended 32-bit value, which must still be recognised.
    QTest::newRow("cifs, sign-extended") << qlonglong(qint32(0xFF534D42u)) << "CIFS";
    QTest::newRow("smb2") << 0xFE534D42LL << "SMB2";
    QTest::newRow("ext4") << 0xEF53LL << "";
    QTest::newRow("tmpfs") << 0x01021994LL << "";
    QTest::newRow("9p: a Windows drive under WSL") << 0x01021997LL << "";
}

void TestDb::networkFileSystemNames()
{
    QFETCH(qlonglong, type);
    QFETCH(QString, name);
    QCOMPARE(networkFileSystemName(type), name);
}

void TestDb::databaseOnNetworkFileSystemRefused()
{
    TestStation ts;
    // The probe reports NFS for the database folder only.
    setFileSystemProbe([&](const QString &folder) {
        return QDir(folder) == QDir(ts.dbFolder()) ? QStringLiteral("NFS") : QString();
    });
    // Clears the probe however the test ends, so later tests see the real file systems.
    struct ProbeReset
    {
        ~ProbeReset() { setFileSystemProbe({}); }
    } reset;
    try {
        opendb(ts.settings());
        QFAIL("a database folder on a network file system must stop the start");
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        QVERIFY2(e.message().contains("\"" + ts.dbFolder() + "\"") && e.message().contains("NFS")
                     && e.message().contains("PostgreSQL"),
                 qPrintable(e.message()));
    }
    // Refused before SQLite touched it: the new database is still empty, with no log beside it.
    QCOMPARE(QFileInfo(sqliteFile(ts)).size(), 0);
    // No -wal file beside the database shows SQLite never opened it for writing.
    QVERIFY(!QFile::exists(sqliteFile(ts) + "-wal"));
    setFileSystemProbe({});
    // With the probe cleared, the same database opens and gets the current schema.
    QCOMPARE(schemaVersion(*ts.openDb()), currentSchemaVersion());
}

void TestDb::unwritableDatabaseRefused()
{
    // The check is skipped for the superuser, who may write any file.
    if (geteuid() == 0)
        QSKIP("the superuser may write any file");
    TestStation ts;
    // Read-only for owner and group; opendb must refuse with a fatal message naming the file and
    // write access.
    QVERIFY(QFile::setPermissions(sqliteFile(ts), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    try {
        opendb(ts.settings());
        QFAIL("a database file the station may not write must stop the start");
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        QVERIFY2(e.message().contains("\"" + sqliteFile(ts) + "\"")
                     && e.message().contains("write access"),
                 qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestDb)
#include "tst_db.moc"
