#pragma once

#include "platform/db.h"
#include "startup/session.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QLineEdit;

// A station folder of its own for one test: "mypath.txt" in a temporary working folder, the
// settings folder for the current user with every settings file, a database folder and a
// label folder. The working folder is entered while the station lives. The folder is kept
// when the test fails, so the failure can be looked at. The station's session (settings with
// the settings folder, nobody signed on, no badge codes) is the one the router opens screens
// with while the station lives.
class QTestData;

class TestStation
{
public:
    enum class Engine { SQLite, PostgreSQL };

    explicit TestStation(Engine engine = Engine::SQLite, const QString &cell = QStringLiteral("LINE1"),
                         const QString &function = QStringLiteral("LOAD"));
    ~TestStation();

    QString root() const;
    QString settingsFolder() const;   // host path
    QString dbFolder() const;         // host path
    QString labelFolder() const;      // host path, without the final separator

    void writeSetting(const QString &file, const QByteArray &content);
    void removeSetting(const QString &file);

    // A new connection to the station's database (the schema is made on first use).
    std::unique_ptr<Db> openDb() const;
    DbConfig config() const;

    Engine engine() const { return m_engine; }
    static QString engineName(Engine engine);

    Session &session() { return m_session; }
    StationSettings &settings() { return m_session.settings; }
    Operator &signedOn() { return m_session.signedOn; }
    WorkContext context() { return WorkContext::of(m_session); }

private:
    Engine m_engine;
    Session m_session;
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_pgDatabase;
};

// Data rows for the two engines, for QtTest `_data` functions: adds the column "engine".
void addEngineColumn();
void addEngineRows(const char *prefix = "");
// Rows for each engine crossed with each of `values` (for a QString column after "engine").
void addEngineRowsWith(const QStringList &values);
// Rows "<engine> <name>" for each engine; `values` adds the row's values after the engine.
void addEngineRowsNamed(const char *name, const std::function<void(QTestData &)> &values);

// A moment of the tests' working day, Tuesday 05-Mar-2024, from "hh:mm" or "hh:mm:ss".
QDateTime testDayAt(const QString &hhmmss);
// The value of a free line lock.
QDateTime freeLineLock();

// Waits until a statement of another connection to the watcher's PostgreSQL database waits
// for a lock; false when none does within about ten seconds.
bool waitForLockWait(Db &watcher);

// A restart of the PostgreSQL server as the stations meet it: every session of the watcher's
// database but the watcher's own ends, as a restart ends them, and is gone once this is made
// (a session that stays fails the test). A server still away takes no new session either,
// until this goes.
class ServerRestart
{
public:
    enum class Server { Back, StillAway };
    ServerRestart(Db &watcher, Server server);
    ~ServerRestart();
    ServerRestart(const ServerRestart &) = delete;
    ServerRestart &operator=(const ServerRestart &) = delete;

    // Rows for a `_data` function: "postgresql, the server back" and "postgresql, the server
    // still away", in the column "serverBack" (a bool); server() turns it into the state.
    static void addRows();
    static Server server(bool serverBack) { return serverBack ? Server::Back : Server::StillAway; }

private:
    void allowSessions(bool allowed);
    Db &m_watcher;
    Server m_server;
};

// The names of the screens shown, sorted.
QStringList visibleScreens();

// A control of a screen by its name; the test stops when the screen has none.
template<class T>
T *control(QWidget *screen, const QString &name)
{
    T *found = screen->findChild<T *>(name);
    if (!found)
        qFatal("No control %s on %s", qPrintable(name), qPrintable(screen->objectName()));
    return found;
}

// Types `text` into the box afresh, as a scanner does, and presses Enter.
void enter(QLineEdit *box, const QString &text);

// Whether the box has the focus once its screen is active again: offscreen, no window manager
// activates a screen when a dialog over it closes.
bool inFocus(QWidget *screen, QWidget *box);

// Removes every screen a test left open, without their close (so no sign-in comes back
// between tests), and forgets a fatal stop.
void closeAllScreens();

// True when `call` throws a Fault that ends the program.
bool failsFatally(const std::function<void()> &call);

// True when the PostgreSQL test server is there (ctest starts it).
bool postgresAvailable();

// Answers the modal dialogs a test expects, in order: each handler gets the dialog and
// must close it (usually by clicking a button by name). A dialog nobody expected is
// rejected and noted, so a test never hangs on a modal.
class ModalScript
{
public:
    using Handler = std::function<void(QDialog *)>;
    ModalScript();
    ~ModalScript();
    void expect(Handler handler);
    // Shortcuts for the confirmation dialog: press OK / Cancel and note the message. OK also
    // answers a message box.
    void expectOk();
    void expectCancel();
    QStringList messages() const { return m_messages; }   // confirmation texts seen
    QStringList boxes() const { return m_boxes; }         // message boxes seen: "title: text"
    QStringList unexpected() const { return m_unexpected; }
    int pending() const { return static_cast<int>(m_handlers.size()); }

    // Clicks the child button `name` of a dialog.
    static void click(QWidget *parent, const QString &name);

private:
    void onModal(QDialog *dialog);
    QList<Handler> m_handlers;
    QStringList m_messages;
    QStringList m_boxes;
    QStringList m_unexpected;
};

// What a screen's timer says when it meets the server restarted while the screen stood idle
// (ServerRestart): the messages that `tick` shows once the restart is made, each answered with
// OK in `modals`.
QStringList timerMessagesAfterRestart(Db &watcher, bool serverBack, ModalScript &modals,
                                      const std::function<void()> &tick);

// What a screen's timer does when the server is away as it ticks and comes back while the
// timer's message stands (ServerRestart): `tick` meets the server away, and once its message is
// up the server comes back, nobody pressing OK. The messages shown, and whether the message
// closed by itself (else it is answered with OK after a while).
struct TimerWait
{
    QStringList messages;
    bool closedByItself = false;
};
TimerWait serverBackUnderTheMessage(Db &watcher, ModalScript &modals,
                                    const std::function<void()> &tick);
// The row of such a test's `_data` function: "postgresql, the server back under the message".
void addServerBackUnderTheMessageRow();
