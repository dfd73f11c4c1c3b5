/*
 * Builds a throw-away station for each test, along with the helpers around it. TestStation seeds
 * the station files in a temporary folder, creates a PostgreSQL database when asked, makes the
 * station's folder current and installs its session in the screen router. Its destructor undoes
 * those steps, keeps the folder when the test failed and drops the database only when the test
 * passed. The data-row helpers run each case on both engines, ServerRestart ends or shuts out the
 * database's other sessions like a server restart, and ModalScript answers dialogs from a queue of
 * handlers through the modal hook.
 */
#include "teststation.h"

#include "scopedenv.h"
#include "seed.h"

#include "platform/clock.h"
#include "platform/dbsettings.h"
#include "platform/modal.h"
#include "platform/settingsfiles.h"
#include "startup/actions.h"
#include "startup/confirmation.h"
#include "startup/router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <optional>

namespace {

// The host defaults to 127.0.0.1. The port has no default, so an unset or non-numeric
// FLOORTRACKER_PG_PORT gives 0, which postgresAvailable reads as no server.
QString pgHost() { return qEnvironmentVariable("FLOORTRACKER_PG_HOST", QStringLiteral("127.0.0.1")); }
int pgPort() { return qEnvironmentVariableIntValue("FLOORTRACKER_PG_PORT"); }

// A failed administrator statement is logged as a warning and returned as false, without stopping
// the test.
bool adminExec(const QString &sql)
{
    const QString error = seed::pgAdmin(pgHost(), pgPort(), sql);
    if (!error.isEmpty())
        qWarning() << "PostgreSQL test server:" << error;
    return error.isEmpty();
}

} // namespace

// True only when call throws a Fault that ends the program. A Fault that does not end it, or a
// normal return, gives false; other exceptions pass through.
bool failsFatally(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Fault &e) {
        return e.endsProgram();
    }
    return false;
}

bool postgresAvailable()
{
    return pgPort() > 0;
}

QString TestStation::engineName(Engine engine)
{
    return engine == Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

TestStation::TestStation(Engine engine, const QString &cell, const QString &function)
    : m_engine(engine)
{
    Clock::release();
    m_previousDir = QDir::currentPath();
    QDir root(m_dir.path());
    seed::StationFiles files;
    files.cell = cell;
    files.location = QStringLiteral("Paint line load");
    files.function = function;
    files.printer = QStringLiteral("TestPrinter");
    files.dbFolder = dbFolder();
    files.labelFolder = labelFolder();
    if (engine == Engine::PostgreSQL) {
        // The name is "t", the process id and a random number below 10^9, for example t4321_57, so
        // stations of parallel runs get databases of their own.
        m_pgDatabase = QStringLiteral("t%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate() % 1000000000u);
        // Without a port set, or with CREATE DATABASE failing, the whole test program stops.
        if (!postgresAvailable() || !adminExec(QStringLiteral("CREATE DATABASE ") + m_pgDatabase))
            qFatal("The PostgreSQL test server is not running (run the tests through ctest).");
        files.database = {QStringLiteral("postgresql"), pgHost(), QString::number(pgPort()),
                          m_pgDatabase, QStringLiteral("postgres")};
    }
    if (const QString error = seed::writeStationFiles(m_dir.path(), files); !error.isEmpty())
        qFatal("The test station cannot be made: %s", qPrintable(error));
    root.mkpath(QStringLiteral("db/bmp"));
    // The plant's database file; an empty one gets the schema at the first connection.
    DbConfig sqlite;
    sqlite.folder = dbFolder();
    // Opening for writing creates the file with zero bytes; the temporary QFile closes it at once.
    QFile(sqlite.sqliteFile()).open(QIODevice::WriteOnly);
    // From here on, relative paths resolve in the station's folder; the previous folder was saved
    // first so the destructor can return to it.
    QDir::setCurrent(m_dir.path());
    // After the station files: a run without a user name has been given one there.
    m_session.settings.mypath =
        joinWindowsPath(root.filePath(QStringLiteral("cells")), stationUserName());
    m_session.settings.printsToPdf = true;   // as its printer file says: it has no printer
    ScreenRouter::useSession(&m_session);
}

TestStation::~TestStation()
{
    // Takes back the constructor's global settings before the folder can be removed: router
    // session, current folder, modal hook and clock.
    ScreenRouter::useSession(nullptr);
    QDir::setCurrent(m_previousDir);
    setModalHook({});
    Clock::release();
    const bool failed = QTest::currentTestFailed();
    m_dir.setAutoRemove(!failed);
    if (failed)
        qWarning() << "Test station kept in" << m_dir.path();
    // The station's connections are closed, those kept for later openings too.
    Db::closeKeptConnections();
    // A failed test keeps its PostgreSQL database along with the folder. WITH (FORCE) ends
    // sessions still connected so the drop does not wait on them.
    if (!m_pgDatabase.isEmpty() && !failed)
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase + QStringLiteral(" WITH (FORCE)"));
}

QString TestStation::root() const { return m_dir.path(); }
QString TestStation::settingsFolder() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("cells/") + stationUserName());
}
QString TestStation::dbFolder() const { return QDir(m_dir.path()).filePath(QStringLiteral("db")); }
QString TestStation::labelFolder() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("labels"));
}

void TestStation::writeSetting(const QString &file, const QByteArray &content)
{
    // Overwrites the file in the station's settings folder; errors in opening or writing are not
    // reported.
    QFile f(QDir(settingsFolder()).filePath(file));
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

void TestStation::removeSetting(const QString &file)
{
    QFile::remove(QDir(settingsFolder()).filePath(file));
}

DbConfig TestStation::config() const
{
    // Reads the configuration from the cells folder joined with the user name, plus the db folder,
    // so openDb connects to what the seeded files name.
    return readDbConfig(joinWindowsPath(QDir(m_dir.path()).filePath(QStringLiteral("cells")),
                                        stationUserName()),
                        dbFolder());
}

std::unique_ptr<Db> TestStation::openDb() const
{
    return std::make_unique<Db>(config());
}

void addEngineColumn()
{
    QTest::addColumn<TestStation::Engine>("engine");
}

// Two rows named by prefix plus engine: the prefix "a " gives "a sqlite" and "a postgresql".
void addEngineRows(const char *prefix)
{
    QTest::newRow(qPrintable(QString::fromLatin1(prefix) + QStringLiteral("sqlite")))
        << TestStation::Engine::SQLite;
    QTest::newRow(qPrintable(QString::fromLatin1(prefix) + QStringLiteral("postgresql")))
        << TestStation::Engine::PostgreSQL;
}

// One row per engine for each value, engine first: the values {"x"} give "sqlite x" and
// "postgresql x", each carrying the engine and the value.
void addEngineRowsWith(const QStringList &values)
{
    for (const QString &value : values) {
        for (const auto engine : {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
            QTest::newRow(qPrintable(TestStation::engineName(engine) + QLatin1Char(' ') + value))
                << engine << value;
        }
    }
}

// Each row receives the engine before whatever values appends, so the test's engine column must
// come first.
void addEngineRowsNamed(const char *name, const std::function<void(QTestData &)> &values)
{
    for (const auto engine : {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
        QTestData &row =
            QTest::addRow("%s %s", qPrintable(TestStation::engineName(engine)), name);
        row << engine;
        values(row);
    }
}

QDateTime testDayAt(const QString &hhmmss)
{
    // More than five characters means seconds are given: "07:30" is read as HH:mm and "07:30:15"
    // as HH:mm:ss, always on the same fixed day in UTC.
    const QString f = hhmmss.size() > 5 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    return QDateTime(QDate(2024, 3, 5), QTime::fromString(hhmmss, f), Qt::UTC);
}

QDateTime freeLineLock()
{
    return QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC);
}

// Polls up to 2000 times at 5 ms, about 10 seconds, for another session of this database waiting
// on a lock. The watcher's own backend is excluded.
bool waitForLockWait(Db &watcher)
{
    for (int i = 0; i < 2000; ++i) {
        if (!watcher.query("SELECT pid FROM pg_stat_activity WHERE datname=current_database()"
                           " AND wait_event_type='Lock' AND pid<>pg_backend_pid()")
                 .isEmpty())
            return true;
        QThread::msleep(5);
    }
    return false;
}

// With StillAway the database first stops taking new sessions, so the ended sessions cannot
// reconnect until the destructor lets them in again.
ServerRestart::ServerRestart(Db &watcher, Server server) : m_watcher(watcher), m_server(server)
{
    if (m_server == Server::StillAway)
        allowSessions(false);
    const QString others = QStringLiteral(
        "FROM pg_stat_activity WHERE datname=current_database() AND pid<>pg_backend_pid()");
    // Ends every other session of the current database; the watcher's own session stays.
    m_watcher.query(QStringLiteral("SELECT pg_terminate_backend(pid) AS ended ") + others);
    // Waits about 10 seconds for the ended sessions to leave pg_stat_activity; QFAIL then fails
    // the test.
    for (int i = 0; i < 2000; ++i) {
        if (m_watcher.query(QStringLiteral("SELECT pid ") + others).isEmpty())
            return;
        QThread::msleep(5);
    }
    QFAIL("The other sessions of the database did not end.");
}

void ServerRestart::addRows()
{
    QTest::addColumn<bool>("serverBack");
    QTest::newRow("postgresql, the server back") << true;
    QTest::newRow("postgresql, the server still away") << false;
}

ServerRestart::~ServerRestart()
{
    if (m_server == Server::StillAway)
        allowSessions(true);
}

void ServerRestart::allowSessions(bool allowed)
{
    // The database's name is the test station's own, of letters, digits and "_". A session
    // cannot shut out the sessions of its own database: the server's administrator does.
    const QString name =
        m_watcher.query(QStringLiteral("SELECT current_database() AS name")).first().text(
            QStringLiteral("name"));
    if (!adminExec(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2")
                       .arg(name, allowed ? QStringLiteral("true") : QStringLiteral("false"))))
        QFAIL("The database's sessions cannot be let in or shut out.");
}

void enter(QLineEdit *box, const QString &text)
{
    // Focus and clear come first so the typed text replaces the box's content; Return then
    // triggers the screen's enter handling.
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

bool inFocus(QWidget *screen, QWidget *box)
{
    // Focus only counts in the active window, so the screen is activated first; the result is
    // false when it does not become active.
    if (!screen->isActiveWindow()) {
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen))
            return false;
    }
    return box->hasFocus();
}

QStringList visibleScreens()
{
    QStringList names;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Only visible windows without a parent count, and the names are sorted, so comparisons do
        // not depend on window order.
        if (w->isVisible() && !w->parentWidget())
            names.append(w->objectName());
    }
    names.sort();
    return names;
}

ModalScript::ModalScript()
{
    // Every modal dialog shown while the script lives goes to onModal; the destructor clears the
    // hook so it never calls a destroyed object.
    setModalHook([this](QDialog *dialog) { onModal(dialog); });
}

ModalScript::~ModalScript()
{
    setModalHook({});
}

void ModalScript::expect(Handler handler)
{
    m_handlers.append(std::move(handler));
}

void ModalScript::click(QWidget *parent, const QString &name)
{
    // A missing button is only logged, not turned into a test failure.
    auto *button = parent->findChild<QAbstractButton *>(name);
    if (!button) {
        qWarning() << "No button" << name << "on" << parent->objectName();
        return;
    }
    button->click();
}

QStringList timerMessagesAfterRestart(Db &watcher, bool serverBack, ModalScript &modals,
                                      const std::function<void()> &tick)
{
    // The restart lasts until this function returns, so tick() runs after the other sessions have
    // been ended.
    const ServerRestart restart(watcher, ServerRestart::server(serverBack));
    // Only messages recorded after this point are returned.
    const qsizetype before = modals.messages().size();
    // A server still away is said once.
    if (!serverBack)
        modals.expectOk();
    tick();
    return modals.messages().mid(before);
}

TimerWait serverBackUnderTheMessage(Db &watcher, ModalScript &modals,
                                    const std::function<void()> &tick)
{
    // The retry variable holds "100" only while this function runs.
    const ScopedEnv retry(RetryRules::testRetryVariable, "100");
    // Held in an optional so the dialog's handler can end the restart, letting sessions in again,
    // while the message is still shown.
    std::optional<ServerRestart> away;
    away.emplace(watcher, ServerRestart::Server::StillAway);
    TimerWait seen;
    const qsizetype before = modals.messages().size();
    modals.expect([&](QDialog *d) {
        away.reset();
        // Waits up to 20 seconds for the dialog to close by itself; otherwise its first button is
        // clicked so tick() can return.
        seen.closedByItself = QTest::qWaitFor([d] { return !d->isVisible(); }, 20000);
        if (!seen.closedByItself)
            ModalScript::click(d, QStringLiteral("Command1_0"));
    });
    tick();
    seen.messages = modals.messages().mid(before);
    return seen;
}

void addServerBackUnderTheMessageRow()
{
    addEngineColumn();
    QTest::newRow("postgresql, the server back under the message")
        << TestStation::Engine::PostgreSQL;
}

void ModalScript::expectOk()
{
    expect([](QDialog *d) {
        // A message box has its one "OK"; the confirmation dialog names its buttons.
        if (auto *box = qobject_cast<MessageBox *>(d))
            box->button(QDialogButtonBox::Ok)->click();
        else
            click(d, QStringLiteral("Command1_0"));
    });
}

void ModalScript::expectCancel()
{
    // Command1_1 is the confirmation dialog's second button.
    expect([](QDialog *d) { click(d, QStringLiteral("Command1_1")); });
}

void ModalScript::onModal(QDialog *dialog)
{
    // Confirmation texts go to m_messages and message boxes to m_boxes as "title: text", before
    // any handler runs and for unexpected dialogs too.
    if (dialog->objectName() == QLatin1String("confirmation")) {
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("Label1")))
            m_messages.append(label->text());
    }
    if (auto *box = qobject_cast<MessageBox *>(dialog))
        m_boxes.append(box->windowTitle() + QStringLiteral(": ") + box->text());
    // With no handler queued, the dialog is noted by name and ended: a confirmation by its first
    // button, and any dialog still visible by reject(), so the test never blocks on it.
    if (m_handlers.isEmpty()) {
        m_unexpected.append(dialog->objectName());
        if (dialog->objectName() == QLatin1String("confirmation"))
            click(dialog, QStringLiteral("Command1_0"));
        if (dialog->isVisible())
            dialog->reject();
        return;
    }
    // Handlers are used in the order expect() queued them, one per dialog.
    Handler handler = m_handlers.takeFirst();
    handler(dialog);
}

void closeAllScreens()
{
    // A QPointer turns null when its screen was already deleted along with an earlier one, and
    // deleting null does nothing.
    QList<QPointer<QWidget>> screens;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w->parentWidget())
            screens.append(w);
    }
    for (const QPointer<QWidget> &w : screens)
        delete w.data();
    // Runs pending deferred deletions now, so the screens are fully gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (programStopped()) {
        // A fatal stop may have asked the application to quit; an application loop that
        // starts and ends clears the request, so later dialogs are not ended at once.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    // The stopped flag is cleared for the next test whether or not the program had stopped.
    resetProgramStopped();
}
