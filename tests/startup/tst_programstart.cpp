// The built programs started as a plant starts them, in a folder that cannot start them: the
// message goes to standard error as well as into the dialog, and once the dialog is closed
// the program ends with a status that says it failed. Nobody watches the screen here: the
// programs show it on Qt's VNC platform, and a key press sent as a VNC viewer sends it closes
// the dialog.

#include <QDir>
#include <QHostAddress>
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

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void faultGoesToStandardErrorAndEndsTheRun_data();
    void faultGoesToStandardErrorAndEndsTheRun();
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

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
