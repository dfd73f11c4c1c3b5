// The built programs started as a plant starts them, in a folder that cannot start them: the
// message goes to standard error as well as into the dialog, and once the dialog is closed
// the program ends with a status that says it failed. Nobody watches the screen here: the
// programs show it on Qt's VNC platform, and a key press sent as a VNC viewer sends it closes
// the dialog. Started as a service starts them, with nobody to close the dialog or with no
// display at all, they end by themselves. Given a display that cannot be reached, they say so
// in one line of their own and end as a failed start. Started while their database server is
// down, they wait for it and start by themselves once it is back.

#include "planseed.h"
#include "seed.h"

#include "batchplanner/planplace.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLibraryInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A port nothing listens on just now.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The keyboard of a VNC viewer: the protocol's handshake without security, then key presses.
class VncKeyboard
{
public:
    // Connects to the program's VNC server; false when it does not answer as one (yet: the
    // server begins to listen only once the program's event loop runs).
    bool connectTo(quint16 port)
    {
        m_socket.abort();
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            return false;
        // The server's protocol version, then ours; the security type (1: none); the
        // client's init (a shared session) and the server's init, its screen.
        if (read(12).size() != 12)
            return false;
        m_socket.write("RFB 003.003\n");
        if (read(4) != QByteArray::fromHex("00000001"))
            return false;
        m_socket.write(QByteArray(1, '\1'));
        return read(24).size() == 24;
    }

    // A key pressed and let go; `keysym` is the X key symbol.
    void press(quint32 keysym)
    {
        for (const char down : {'\1', '\0'}) {
            QByteArray event(8, '\0');
            event[0] = 4;   // KeyEvent
            event[1] = down;
            qToBigEndian(keysym, event.data() + 4);
            m_socket.write(event);
        }
        m_socket.flush();
    }

private:
    QByteArray read(int size)
    {
        QByteArray got;
        while (got.size() < size
               && (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(5000))) {
            got += m_socket.read(size - got.size());
        }
        return got;
    }

    QTcpSocket m_socket;
};

constexpr quint32 escapeKey = 0xff1b;

const QString stationProgram = QStringLiteral(FLOORTRACKER_STATION_PROGRAM);
const QString plannerProgram = QStringLiteral(FLOORTRACKER_PLANNER_PROGRAM);

// A PostgreSQL server of the test's own (scripts/pgtest.sh) on the loopback, which the test
// stops and starts again with its data, as a plant's server goes down and comes back.
class OwnServer
{
public:
    OwnServer()
    {
        m_state.setAutoRemove(true);
        started = script({QStringLiteral("start")}) && script({QStringLiteral("port")});
        port = m_output.trimmed().toInt();
    }
    ~OwnServer() { script({QStringLiteral("stop")}); }

    // "pause" (down, its data kept) or "resume" (up again on its port).
    bool script(const QStringList &command)
    {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral(FLOORTRACKER_PGTEST_SCRIPT),
                  QStringList{command.first(), m_state.path()} + command.mid(1));
        const bool ok = run.waitForFinished(120000) && run.exitStatus() == QProcess::NormalExit
            && run.exitCode() == 0;
        m_output = QString::fromLocal8Bit(run.readAll());
        if (!ok)
            qWarning() << "pgtest.sh" << command << "failed:" << m_output;
        return ok;
    }

    // A database of the server's, the settings items that name it, and its statements.
    QStringList databaseItems(const QString &name) const
    {
        return {QStringLiteral("postgresql"), QStringLiteral("127.0.0.1"), QString::number(port),
                name, QStringLiteral("postgres")};
    }
    QString createDatabase(const QString &name) const
    {
        return seed::pgAdmin(QStringLiteral("127.0.0.1"), port,
                             QStringLiteral("CREATE DATABASE ") + name);
    }
    DbConfig config(const QString &name) const
    {
        DbConfig config;
        config.engine = DbConfig::Engine::PostgreSQL;
        config.host = QStringLiteral("127.0.0.1");
        config.port = port;
        config.name = name;
        config.user = QStringLiteral("postgres");
        return config;
    }

    bool started = false;
    int port = 0;

private:
    QTemporaryDir m_state;
    QString m_output;
};

// One run of a program in a folder of its own, its output gathered.
class ProgramRun
{
public:
    ProgramRun()
    {
        m_dir.setAutoRemove(false);
        folder = QDir(m_dir.path()).canonicalPath();
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FLOORTRACKER_DRIVE_ROOT"),
                           folder + QStringLiteral("/drive"));
    }
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        if (!QTest::currentTestFailed())
            QDir(folder).removeRecursively();
    }

    // Writes `content` into the file at `path`, below the run's folder.
    bool write(const QString &path, const QByteArray &content) const
    {
        const QString file = folder + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
    }

    // Leaves the program no display: no display variable and no platform.
    void withoutDisplay()
    {
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
    }

    bool start(const QString &program, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
        return process.waitForStarted();
    }

    // Standard error so far.
    QString errors()
    {
        m_errors += QString::fromLocal8Bit(process.readAllStandardError());
        return m_errors;
    }
    QString output()
    {
        m_output += QString::fromLocal8Bit(process.readAllStandardOutput());
        return m_output;
    }
    // Waits up to `ms` for the program's end.
    bool ended(int ms)
    {
        return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
    }

    QString folder;
    QProcessEnvironment environment;
    QProcess process;

private:
    QTemporaryDir m_dir;
    QString m_errors;
    QString m_output;
};

// How the program's start-up messages begin.
QString cannotStart(const QString &program)
{
    return program == stationProgram ? QStringLiteral("The station cannot start: ")
                                     : QStringLiteral("The batch planner cannot start: ");
}

// The message of a program started in an empty folder; "<folder>": the folder.
QString emptyFolderMessage(const QString &program)
{
    if (program == stationProgram) {
        return QStringLiteral("The station cannot start: the settings file \"mypath.txt\" was "
                              "not found in the working folder \"<folder>\", where the station "
                              "looks for it.");
    }
    return QStringLiteral("The batch planner cannot start: the file \"C:\\paintdrive.txt\" "
                          "(<folder>/drive/c/paintdrive.txt), which names the plan folder, was "
                          "not found.");
}

// An X display number with no server on this computer: no socket and no lock file of one.
QString displayWithoutServer()
{
    for (int number = 9; number < 100; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
            return QStringLiteral(":%1").arg(number);
        }
    }
    return {};
}

// Whether Qt has the display platform whose plugin file names hold `name`.
bool hasPlatformPlugin(const QString &name)
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                         + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("*%1*").arg(name)}, QDir::Files).isEmpty();
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void faultGoesToStandardErrorAndEndsTheRun_data();
    void faultGoesToStandardErrorAndEndsTheRun();
    void faultEndsTheRunWithNobodyToCloseIt_data();
    void faultEndsTheRunWithNobodyToCloseIt();
    void missingPicturesFolderOfAPostgresqlStation();
    void noDisplay_data();
    void noDisplay();
    void unreachableDisplay_data();
    void unreachableDisplay();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void waitsForTheDatabaseServer_data();
    void waitsForTheDatabaseServer();
};

void TestProgramStart::faultGoesToStandardErrorAndEndsTheRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("message");   // "<folder>": the working folder
    QTest::newRow("station without mypath.txt")
        << QStringLiteral(FLOORTRACKER_STATION_PROGRAM)
        << QStringLiteral("The station cannot start: the settings file \"mypath.txt\" was not "
                          "found in the working folder \"<folder>\", where the station looks "
                          "for it.");
    QTest::newRow("planner without C:\\paintdrive.txt")
        << QStringLiteral(FLOORTRACKER_PLANNER_PROGRAM)
        << QStringLiteral("The batch planner cannot start: the file \"C:\\paintdrive.txt\" "
                          "(<folder>/drive/c/paintdrive.txt), which names the plan folder, "
                          "was not found.");
}

void TestProgramStart::faultGoesToStandardErrorAndEndsTheRun()
{
    QFETCH(QString, program);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto keep = qScopeGuard([&] { dir.setAutoRemove(!QTest::currentTestFailed()); });
    const QString folder = QDir(dir.path()).canonicalPath();
    message.replace(QStringLiteral("<folder>"), folder);

    const quint16 port = freePort();
    QVERIFY(port != 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("vnc:size=1024x768:port=%1").arg(port));
    env.insert(QStringLiteral("FLOORTRACKER_DRIVE_ROOT"), folder + QStringLiteral("/drive"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(folder);
    run.setStandardInputFile(QProcess::nullDevice());
    run.start(program, {});
    QVERIFY2(run.waitForStarted(), qPrintable(run.errorString()));

    QString errors;
    const auto standardError = [&] {
        errors += QString::fromLocal8Bit(run.readAllStandardError());
        return errors;
    };
    // The message is on standard error while the dialog still waits.
    QTRY_VERIFY2_WITH_TIMEOUT(standardError().contains(message + QLatin1Char('\n')),
                              qPrintable(errors), 30000);
    QCOMPARE(run.state(), QProcess::Running);

    VncKeyboard keyboard;
    QTRY_VERIFY_WITH_TIMEOUT(keyboard.connectTo(port), 30000);
    // Escape closes the message box once it is up; until the program ends, it is pressed again.
    QTRY_VERIFY_WITH_TIMEOUT((keyboard.press(escapeKey), run.state() == QProcess::NotRunning),
                             30000);
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    QCOMPARE(standardError().count(message), 1);
}

void TestProgramStart::faultEndsTheRunWithNobodyToCloseIt_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("platform");   // QT_QPA_PLATFORM; empty: the argument below
    QTest::addColumn<QStringList>("arguments");
    for (const QString &program : {stationProgram, plannerProgram}) {
        const QString name = QFileInfo(program).fileName();
        // Nobody can ever answer a dialog there: the message is all.
        QTest::addRow("%s, offscreen", qPrintable(name))
            << program << QStringLiteral("offscreen") << QStringList();
        QTest::addRow("%s, offscreen by Qt's option", qPrintable(name))
            << program << QString() << QStringList{"-platform", "offscreen"};
        // A display nobody watches: the dialog closes itself after a while (shortened here).
        QTest::addRow("%s, VNC", qPrintable(name))
            << program << QStringLiteral("vnc:size=1024x768:port=%1") << QStringList();
    }
}

void TestProgramStart::faultEndsTheRunWithNobodyToCloseIt()
{
    QFETCH(QString, program);
    QFETCH(QString, platform);
    QFETCH(QStringList, arguments);
    ProgramRun run;
    const QString message =
        emptyFolderMessage(program).replace(QStringLiteral("<folder>"), run.folder);
    run.withoutDisplay();
    if (!platform.isEmpty()) {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                               platform.contains(QLatin1String("%1")) ? platform.arg(port)
                                                                      : platform);
    }
    run.environment.insert(QStringLiteral("FLOORTRACKER_TEST_STOP_DIALOG_MS"),
                           QStringLiteral("1500"));
    QVERIFY2(run.start(program, arguments), qPrintable(run.process.errorString()));
    QVERIFY2(run.ended(60000), qPrintable(run.errors()));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 1);
    QCOMPARE(run.errors().count(message + QLatin1Char('\n')), 1);
}

// The part pictures of a station on PostgreSQL lie in the folder veskdrive.txt names; one that
// is not there is told at the start, as a missing settings file is.
void TestProgramStart::missingPicturesFolderOfAPostgresqlStation()
{
    ProgramRun run;
    const QByteArray cells = run.folder.toLocal8Bit() + "/cells";
    QVERIFY(run.write(QStringLiteral("mypath.txt"), cells + "\r\n"));
    const QString settings = QStringLiteral("cells/tester/");
    QVERIFY(run.write(settings + "veskdrive.txt", run.folder.toLocal8Bit() + "/pictures\r\n"));
    // Nothing listens on port 1: the start must stop before it tries.
    QVERIFY(run.write(settings + "database.txt", "postgresql,127.0.0.1,1,trelm_sf,tester\r\n"));
    QVERIFY(run.write(settings + "myfunction.txt", "LOAD\r\n"));
    QVERIFY(run.write(settings + "myprinter.txt", "Label1,PDF\r\n"));
    run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.environment.insert(QStringLiteral("USER"), QStringLiteral("tester"));
    run.environment.remove(QStringLiteral("USERNAME"));
    QVERIFY2(run.start(stationProgram), qPrintable(run.process.errorString()));
    QVERIFY2(run.ended(60000), qPrintable(run.errors()));
    QCOMPARE(run.process.exitCode(), 1);
    const QString message = QStringLiteral(
        "The station cannot start: the settings file \"%1/cells/tester/veskdrive.txt\" names "
        "the folder \"%1/pictures\", which does not exist (the part pictures are kept in its "
        "\"bmp\" folder).\n").arg(run.folder);
    QVERIFY2(run.errors().count(message) == 1, qPrintable(run.errors()));
}

void TestProgramStart::noDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("begins");
    for (const QString &program : {stationProgram, plannerProgram}) {
        QTest::newRow(qPrintable(QFileInfo(program).fileName()))
            << program << cannotStart(program);
    }
}

// Qt would abort the program, with words about reinstalling it; the program says what it
// lacks and how to give it, in one line, and ends as a failed start.
void TestProgramStart::noDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, begins);
    ProgramRun run;
    run.withoutDisplay();
    QVERIFY2(run.start(program), qPrintable(run.process.errorString()));
    QVERIFY2(run.ended(30000), qPrintable(run.errors()));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 1);
    const QString errors = run.errors();
    QCOMPARE(errors.count(QLatin1Char('\n')), 1);
    QVERIFY2(errors.startsWith(begins + QStringLiteral("there is no display")),
             qPrintable(errors));
    // The virtual X display is one that only the program's user may use.
    for (const char *way : {"QT_QPA_PLATFORM=vnc:size=1280x1024",
                            "xauth -f $HOME/.xvfb-1.auth add :1 . $(mcookie)",
                            "Xvfb :1 -auth $HOME/.xvfb-1.auth -nolisten tcp ",
                            "DISPLAY=:1 XAUTHORITY=$HOME/.xvfb-1.auth"})
        QVERIFY2(errors.contains(QLatin1String(way)), qPrintable(errors));
}

void TestProgramStart::unreachableDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("variable");   // the display variable, naming no server
    QTest::addColumn<QString>("display");
    const QString xDisplay = displayWithoutServer();
    for (const QString &program : {stationProgram, plannerProgram}) {
        const QString name = QFileInfo(program).fileName();
        QTest::addRow("%s, X11", qPrintable(name))
            << program << cannotStart(program) << "xcb" << "DISPLAY" << xDisplay;
        QTest::addRow("%s, Wayland", qPrintable(name))
            << program << cannotStart(program) << "wayland" << "WAYLAND_DISPLAY" << "wayland-9";
    }
}

// A display named but not there (its server not started yet, or gone): Qt would abort the
// program, with words about reinstalling it.
void TestProgramStart::unreachableDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, begins);
    QFETCH(QString, platform);
    QFETCH(QString, variable);
    QFETCH(QString, display);
    if (!hasPlatformPlugin(platform))
        QSKIP("Qt has no such display platform here");
    QVERIFY2(!display.isEmpty(), "every X display number has a server");
    ProgramRun run;
    run.withoutDisplay();
    run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    run.environment.insert(variable, display);
    // No Wayland socket there.
    run.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.folder);
    QVERIFY2(run.start(program), qPrintable(run.process.errorString()));
    QVERIFY2(run.ended(30000), qPrintable(run.errors()));
    const QString errors = run.errors();
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.process.exitCode() == 1, qPrintable(errors));
    QCOMPARE(errors.count(QLatin1Char('\n')), 1);
    const QString named = QStringLiteral("QT_QPA_PLATFORM=%1, %2=%3").arg(platform, variable,
                                                                        display);
    QVERIFY2(errors.startsWith(begins + QStringLiteral("the display it was given (") + named
                               + QStringLiteral(") could not be opened.")),
             qPrintable(errors));
    QVERIFY2(errors.contains(QLatin1String("XAUTHORITY")), qPrintable(errors));
}

void TestProgramStart::answersWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("says");   // "<folder>": the run's folder
    QTest::newRow("station --help")
        << stationProgram << "--help"
        << QStringList{"Usage: floortracker ", "--set-password <clock number>", "--version",
                       "mypath.txt in the working folder", "veskdrive.txt", "database.txt",
                       "dbpassword.txt", "QT_QPA_PLATFORM=vnc"};
    QTest::newRow("planner --help")
        << plannerProgram << "--help"
        << QStringList{"Usage: floortracker-batchplanner ", "--version",
                       "C:\\paintdrive.txt (opened as <folder>/drive/c/paintdrive.txt)",
                       "C:\\paintline.txt (opened as <folder>/drive/c/paintline.txt)",
                       "database.txt", "QT_QPA_PLATFORM=vnc"};
    QTest::newRow("station --version")
        << stationProgram << "--version" << QStringList{"floortracker 1.0 "};
    QTest::newRow("planner --version")
        << plannerProgram << "--version" << QStringList{"floortracker-batchplanner 1.0\n"};
}

void TestProgramStart::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QStringList, says);
    ProgramRun run;
    run.withoutDisplay();
    QVERIFY2(run.start(program, {argument}), qPrintable(run.process.errorString()));
    QVERIFY2(run.ended(30000), qPrintable(run.errors()));
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(run.errors(), QString());
    const QString output = run.output();
    for (QString words : says) {
        words.replace(QStringLiteral("<folder>"), run.folder);
        QVERIFY2(output.contains(words), qPrintable(output));
    }
}

void TestProgramStart::waitsForTheDatabaseServer_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("platform");   // QT_QPA_PLATFORM; "%1": a free port
    QTest::addColumn<bool>("pressOk");       // someone presses OK while the program waits
    for (const QString &program : {stationProgram, plannerProgram}) {
        const QString name = QFileInfo(program).fileName();
        // A display nobody watches, and none at all: the program starts once the server does.
        QTest::addRow("%s, VNC, its postgresql server back", qPrintable(name))
            << program << QStringLiteral("vnc:size=1024x768:port=%1") << false;
        QTest::addRow("%s, offscreen, its postgresql server back", qPrintable(name))
            << program << QStringLiteral("offscreen") << false;
    }
    QTest::newRow("floortracker, VNC, its postgresql server away, OK pressed")
        << stationProgram << QStringLiteral("vnc:size=1024x768:port=%1") << true;
}

// The program starts while its database server is down, on a display that nobody answers a
// dialog on: its start-up message says that it waits for the server, and once the server is
// back the program opens its screen by itself (the station's sign-in has read its users, the
// planner its plan). OK still ends the program.
void TestProgramStart::waitsForTheDatabaseServer()
{
    QFETCH(QString, program);
    QFETCH(QString, platform);
    QFETCH(bool, pressOk);
    OwnServer server;
    QVERIFY(server.started);
    // The test's connections go before its server does.
    const auto closeConnections = qScopeGuard([] { Db::closeKeptConnections(); });
    ProgramRun run;
    const bool station = program == stationProgram;
    const QString database = station ? QStringLiteral("trelm_sf") : QStringLiteral("paintsystem");
    QCOMPARE(server.createDatabase(database), QString());
    // The plant's data, as the server keeps it while it is down.
    if (station) {
        Db db(server.config(database));
        seed::seedDemoDatabase(db, QStringLiteral("LINE1"), Clock::now());
        seed::StationFiles files;
        files.dbFolder = run.folder + QStringLiteral("/db");
        files.labelFolder = run.folder + QStringLiteral("/labels");
        files.database = server.databaseItems(database);
        QCOMPARE(seed::writeStationFiles(run.folder, files), QString());
        run.environment.insert(QStringLiteral("USER"), stationUserName());
        run.environment.remove(QStringLiteral("USERNAME"));
    } else {
        const QString plan = run.folder + QStringLiteral("/plan");
        QVERIFY(run.write(QStringLiteral("plan/database.txt"),
                          server.databaseItems(database).join(QLatin1Char(',')).toUtf8()
                              + "\r\n"));
        seed::seedDemoPlan(*openPlanDb(plan), QStringLiteral("1"), Clock::now());
        QCOMPARE(seed::writePlannerFiles(run.folder + QStringLiteral("/drive"), plan,
                                         QStringLiteral("1")),
                 QString());
    }
    Db(server.config(database), Db::Schema::AsItIs)
        .query(QStringLiteral("SELECT pg_stat_reset() AS done"));
    Db::closeKeptConnections();
    QVERIFY(server.script({QStringLiteral("pause")}));

    const quint16 port = freePort();
    QVERIFY(port != 0);
    run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           platform.contains(QLatin1String("%1")) ? platform.arg(port) : platform);
    run.environment.insert(QStringLiteral("FLOORTRACKER_TEST_RETRY_MS"), QStringLiteral("500"));
    QVERIFY2(run.start(program), qPrintable(run.process.errorString()));
    const QString waiting = QStringLiteral("Waiting for the database server: the program starts "
                                           "by itself as soon as the server answers. OK ends the "
                                           "program.\n");
    QTRY_VERIFY2_WITH_TIMEOUT(run.errors().contains(waiting), qPrintable(run.errors()), 30000);
    const QString message = run.errors();
    QVERIFY2(message.contains(QStringLiteral("cannot be opened: ")), qPrintable(message));
    QCOMPARE(run.process.state(), QProcess::Running);

    if (pressOk) {
        VncKeyboard keyboard;
        QTRY_VERIFY_WITH_TIMEOUT(keyboard.connectTo(port), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (keyboard.press(escapeKey), run.process.state() == QProcess::NotRunning), 30000);
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 1);
        QCOMPARE(run.errors().count(waiting), 1);
        return;
    }

    QVERIFY(server.script({QStringLiteral("resume")}));
    // The table that the screen's load reads last: the station's sign-in its users, the
    // planner its plan. Nothing else reads it at the start, and the seeding's reads were
    // forgotten before the server went down.
    Db watcher(server.config(database), Db::Schema::AsItIs);
    const QString table = station ? QStringLiteral("users") : QStringLiteral("paintplan");
    const auto screenShown = [&] {
        return watcher
                   .query(QStringLiteral("SELECT seq_scan + COALESCE(idx_scan, 0) AS reads "
                                         "FROM pg_stat_user_tables WHERE relname=?"),
                          {table})
                   .first()
                   .integer(QStringLiteral("reads"))
            > 0;
    };
    // Within half a minute of the server's return, as a plant needs.
    QTRY_VERIFY2_WITH_TIMEOUT(screenShown(), qPrintable(run.errors()), 30000);
    QCOMPARE(run.process.state(), QProcess::Running);
    QCOMPARE(run.errors().count(waiting), 1);
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
