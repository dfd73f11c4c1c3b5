/*
 * Runs a private cupsd for one test scope. The constructor points CUPS_SERVER at a socket in a
 * temporary folder and resets the client library's server choice. start() then writes cupsd.conf,
 * cups-files.conf, printers.conf and one PPD per queue, launches cupsd in the foreground and waits
 * until its socket accepts connections; any failure becomes the text kept in m_error instead of
 * stopping the test. removeQueue talks IPP to that server, documents() reads the job files left in
 * the spool, and the destructor stops the process and keeps the folder when the test failed.
 */
#include "privatecups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTest>

#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Returns an empty string on success, else the path and Qt's error text. A short write counts as a
// failure too, so callers can collect the results and drop the empty ones.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return QString();
}

// A printer description that takes PDF as it comes ("-": no filter), on Letter or A4.
QByteArray ppdOf(const PrivateCups::Queue &queue)
{
    // The paper name goes into all four Default keywords as Latin-1; only Letter and A4 have
    // entries below for it to match.
    const QByteArray paper = queue.defaultPaper.toLatin1();
    return "*PPD-Adobe: \"4.3\"\n"
           "*FormatVersion: \"4.3\"\n"
           "*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"LABELS.PPD\"\n"
           "*Manufacturer: \"Test\"\n"
           "*Product: \"(Labels)\"\n"
           "*ModelName: \"Labels\"\n"
           "*ShortNickName: \"Labels\"\n"
           "*NickName: \"Labels\"\n"
           "*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n"
           "*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n"
           "*FileSystem: False\n"
           "*Throughput: \"1\"\n"
           "*cupsFilter: \"application/pdf 0 -\"\n"
           "*OpenUI *PageSize/Media Size: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: " + paper + "\n"
           "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: " + paper + "\n"
           "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
           "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: " + paper + "\n"
           "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n"
           "*ImageableArea A4/A4: \"18 36 577 806\"\n"
           "*DefaultPaperDimension: " + paper + "\n"
           "*PaperDimension Letter/US Letter: \"612 792\"\n"
           "*PaperDimension A4/A4: \"595 842\"\n";
}

// Writes one block per queue in list order. A queue flagged isDefault gets the DefaultPrinter tag
// instead of Printer, and each queue's device is /dev/null, so no output reaches a device.
QByteArray printersConf(const QList<PrivateCups::Queue> &queues)
{
    QByteArray conf;
    for (const PrivateCups::Queue &q : queues) {
        const QByteArray tag = q.isDefault ? "DefaultPrinter" : "Printer";
        conf += "<" + tag + " " + q.name.toUtf8() + ">\n"
                "Info " + q.name.toUtf8() + "\n"
                "DeviceURI file:///dev/null\n"
                "State Idle\n"
                "Accepting " + (q.accepting ? "Yes" : "No") + "\n"
                "Shared No\n"
                "</" + tag + ">\n";
    }
    return conf;
}

// The server's user and group: its own when not run as root; as root, the print system's.
QByteArray runAs()
{
    if (geteuid() == 0)
        return "User lp\nGroup lp\nSystemGroup root\n";
    const passwd *user = getpwuid(geteuid());
    const group *own = getgrgid(getegid());
    // A user or group the system cannot name leaves an empty name after its keyword.
    return QByteArray("User ") + (user ? user->pw_name : "") + "\nGroup "
        + (own ? own->gr_name : "") + "\n";
}

} // namespace

// m_dir is declared before m_server, so the temporary folder exists when the socket path is
// formed. The variable is set before start() runs.
PrivateCups::PrivateCups(const QList<Queue> &queues)
    : m_server("CUPS_SERVER", m_dir.filePath(QStringLiteral("cups.sock")).toLocal8Bit())
{
    cupsSetServer(nullptr);   // the library reads the variable again
    m_error = start(queues);
}

PrivateCups::~PrivateCups()
{
    // Asks cupsd to terminate and gives it 10 seconds before killing it; the last wait collects
    // the ended process either way.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
    // A failed test keeps the temporary folder, with cupsd's logs and spool, for inspection.
    m_dir.setAutoRemove(!QTest::currentTestFailed());
    cupsSetServer(nullptr);   // the system's server again, once the variable is back
}

QString PrivateCups::start(const QList<Queue> &queues)
{
    // Looks for cupsd only in /usr/sbin and /sbin. A missing daemon becomes the error text rather
    // than a crash.
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty())
        return QStringLiteral("cupsd is not installed (scripts/deps.sh installs cups-daemon)");
    if (!m_dir.isValid())
        return m_dir.errorString();
    const QDir root(m_dir.path());
    // The folders that cups-files.conf names must exist before cupsd starts.
    for (const char *folder : {"ppd", "state", "cache", "spool", "spool/tmp", "log"}) {
        if (!root.mkpath(QLatin1String(folder)))
            return QStringLiteral("cannot make %1").arg(root.filePath(QLatin1String(folder)));
    }
    const QByteArray at = root.path().toLocal8Bit();
    const QByteArray socket = root.filePath(QStringLiteral("cups.sock")).toLocal8Bit();
    QStringList problems;
    // cupsd listens only on the socket in the temporary folder, and the default policy lets every
    // request in without authentication. PreserveJobFiles keeps each job's document in the spool,
    // which documents() relies on.
    problems << writeFile(root.filePath(QStringLiteral("cupsd.conf")),
                          "Listen " + socket + "\n"
                          "Browsing Off\n"
                          "LogLevel warn\n"
                          "WebInterface No\n"
                          "PreserveJobFiles Yes\n"
                          "DefaultAuthType None\n"
                          "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
    problems << writeFile(root.filePath(QStringLiteral("cups-files.conf")),
                          runAs() + "ServerRoot " + at + "\n"
                          "ServerBin /usr/lib/cups\n"
                          "DataDir /usr/share/cups\n"
                          "StateDir " + at + "/state\n"
                          "CacheDir " + at + "/cache\n"
                          "RequestRoot " + at + "/spool\n"
                          "TempDir " + at + "/spool/tmp\n"
                          "ErrorLog " + at + "/log/error_log\n"
                          "AccessLog " + at + "/log/access_log\n"
                          "PageLog " + at + "/log/page_log\n"
                          "Printcap " + at + "/printcap\n"
                          "FileDevice Yes\n");
    problems << writeFile(root.filePath(QStringLiteral("printers.conf")), printersConf(queues));
    for (const Queue &q : queues)
        problems << writeFile(root.filePath(QStringLiteral("ppd/%1.ppd").arg(q.name)), ppdOf(q));
    // Successful writes return empty text, so removing those entries leaves just the problems.
    problems.removeAll(QString());
    if (!problems.isEmpty())
        return problems.join(QLatin1Char('\n'));

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess owns it and can stop it; -c and -s point it at
    // the two files written above.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                          root.filePath(QStringLiteral("cupsd.conf")), QStringLiteral("-s"),
                          root.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted())
        return QStringLiteral("cupsd did not start: %1").arg(m_cupsd.errorString());
    const QString path = QString::fromLocal8Bit(socket);
    // Polls for up to 20 seconds until a local-socket connection succeeds. An exited cupsd also
    // ends the wait, and the check after it tells the two cases apart by the process state,
    // reporting cupsd's merged output.
    const bool listening = QTest::qWaitFor(
        [&] {
            if (m_cupsd.state() == QProcess::NotRunning)
                return true;
            QLocalSocket probe;
            probe.connectToServer(path);
            return probe.waitForConnected(100);
        },
        20000);
    if (!listening || m_cupsd.state() == QProcess::NotRunning) {
        return QStringLiteral("cupsd is not listening on %1: %2")
            .arg(path, QString::fromLocal8Bit(m_cupsd.readAll()));
    }
    return QString();
}

QString PrivateCups::removeQueue(const QString &name)
{
    // cupsServer() is the socket CUPS_SERVER names while this object lives. The connection is
    // unencrypted and blocking, with a 10 second timeout.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
    if (!http)
        return QStringLiteral("no connection to the test's print server");
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name.toUtf8().constData());
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_DELETE_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    // The response itself is discarded; success is read from cupsLastError, where any status up to
    // successful-ok-conflicting-attributes counts as done.
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    httpClose(http);
    return cupsLastError() <= IPP_STATUS_OK_CONFLICTING
        ? QString()
        : QString::fromUtf8(cupsLastErrorString());
}

QList<QByteArray> PrivateCups::documents() const
{
    const QDir spool(QDir(m_dir.path()).filePath(QStringLiteral("spool")));
    QList<QByteArray> taken;
    // Job documents are the spool's files whose names start with "d", listed in name order.
    for (const QString &name : spool.entryList({QStringLiteral("d*")}, QDir::Files, QDir::Name)) {
        QFile file(spool.filePath(name));
        // A file that cannot be read still takes its place as an empty entry, so positions stay
        // aligned with the listed files.
        taken.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return taken;
}
