#include "privatecups.h"
#include "scopedenv.h"

#include "platform/printers.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>

using std::chrono::milliseconds;

namespace {

// A print server that takes connections and never answers, for one scope.
class SilentServer
{
public:
    SilentServer()
        : m_socket(m_dir.filePath(QStringLiteral("cups.sock"))),
          m_server("CUPS_SERVER", m_socket.toLocal8Bit())
    {
        cupsSetServer(nullptr);   // read the variable again
    }
    ~SilentServer() { cupsSetServer(nullptr); }

    // Never served: the connections wait in its queue.
    bool listen() { return m_silent.listen(m_socket); }
    QString error() const { return m_silent.errorString(); }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    ScopedEnv m_server;
    QLocalServer m_silent;
};

} // namespace

// The system's print server as the station asks it: with no server, and with one that takes
// the connection and never answers, in its place; and a real one of the test's own.
class TestPrinters : public QObject
{
    Q_OBJECT
private slots:
    void serverMissingOrSilent_data();
    void serverMissingOrSilent();
    void silentServerWaitIsTheOneTold();
    void queueDefaultPaper_data();
    void queueDefaultPaper();
    void queueGoneOrClosed();
    void paperNames_data();
    void paperNames();
};

void TestPrinters::serverMissingOrSilent_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<PrintAnswer>("answer");
    QTest::newRow("no server") << false << PrintAnswer::ServerDown;
    QTest::newRow("server silent") << true << PrintAnswer::NoAnswer;
}

void TestPrinters::serverMissingOrSilent()
{
    QFETCH(bool, listening);
    QFETCH(PrintAnswer, answer);
    SilentServer server;
    if (listening)
        QVERIFY2(server.listen(), qPrintable(server.error()));

    const std::unique_ptr<PrintSystem> cups = cupsPrintSystem(milliseconds(1500));
    const PrinterList list = cups->printers();
    QCOMPARE(list.answer, answer);
    QVERIFY(list.names.isEmpty());
    const PrinterLookup found = cups->lookUp(QStringLiteral("Zebra"));
    QCOMPARE(found.answer, answer);
    QCOMPARE(found.name, QStringLiteral("Zebra"));
    QCOMPARE(cups->lookUp(QString()).answer, answer);
    const PrintOutcome sent = cups->submit(QStringLiteral("Zebra"), QStringLiteral("Label 1"),
                                           QByteArray("%PDF-1.4"));
    QCOMPARE(sent.answer, answer);
}

// The operator is told how long the station waited for a silent print server: the wait it
// names is the one it gives, the library's own first second included.
void TestPrinters::silentServerWaitIsTheOneTold()
{
    SilentServer server;
    QVERIFY2(server.listen(), qPrintable(server.error()));
    const std::unique_ptr<PrintSystem> cups = cupsPrintSystem(printServerWait);
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(cups->lookUp(QStringLiteral("Zebra")).answer, PrintAnswer::NoAnswer);
    const qint64 ms = waited.elapsed();
    QVERIFY2(ms >= printServerWait.count() && ms < 2 * printServerWait.count(),
             qPrintable(QString::number(ms)));
    QCOMPARE(printAnswerText(PrintAnswer::NoAnswer, QStringLiteral("Zebra"), QString()),
             QStringLiteral("the print server did not answer within 3.5 seconds"));
}

void TestPrinters::queueDefaultPaper_data()
{
    QTest::addColumn<QString>("paper");   // the queue's DefaultPageSize
    QTest::addColumn<QSizeF>("millimetres");
    QTest::newRow("A4") << "A4" << QSizeF(210, 297);
    QTest::newRow("Letter") << "Letter" << QSizeF(215.9, 279.4);
}

// A job is printed on the paper the queue defaults to: the label is laid out on it.
void TestPrinters::queueDefaultPaper()
{
    QFETCH(QString, paper);
    QFETCH(QSizeF, millimetres);
    const PrivateCups server({{QStringLiteral("Labels"), paper, true, true},
                              {QStringLiteral("Other"), QStringLiteral("Letter")}});
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const std::unique_ptr<PrintSystem> cups = cupsPrintSystem(printServerWait);
    for (const QString &name : {QString(), QStringLiteral("Labels")}) {
        const PrinterLookup found = cups->lookUp(name);
        QVERIFY2(found.answer == PrintAnswer::Done, qPrintable(found.reason));
        QCOMPARE(found.name, QStringLiteral("Labels"));
        const QSizeF size = found.page.pageSize().size(QPageSize::Millimeter);
        QVERIFY2(qAbs(size.width() - millimetres.width()) < 0.5
                     && qAbs(size.height() - millimetres.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(found.page.margins(), QMarginsF());
    }
}

// A queue that is not there, one removed since the station looked it up, and one that takes
// no jobs, on a real print server.
void TestPrinters::queueGoneOrClosed()
{
    PrivateCups server({{QStringLiteral("Labels"), QStringLiteral("A4"), true, true},
                        {QStringLiteral("Closed"), QStringLiteral("A4"), false}});
    QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
    const std::unique_ptr<PrintSystem> cups = cupsPrintSystem(printServerWait);
    const QByteArray pdf("%PDF-1.4\n%%EOF\n");
    const QString gone = QStringLiteral("the printer \"Missing\" is not installed at this station");

    QCOMPARE(cups->lookUp(QStringLiteral("Missing")).answer, PrintAnswer::Gone);
    const PrintOutcome missing = cups->submit(QStringLiteral("Missing"), QStringLiteral("L"), pdf);
    QCOMPARE(missing.answer, PrintAnswer::Gone);
    QCOMPARE(printAnswerText(missing.answer, QStringLiteral("Missing"), missing.reason), gone);

    QCOMPARE(cups->lookUp(QStringLiteral("Labels")).answer, PrintAnswer::Done);
    const QString removed = server.removeQueue(QStringLiteral("Labels"));
    QVERIFY2(removed.isEmpty(), qPrintable(removed));
    QCOMPARE(cups->submit(QStringLiteral("Labels"), QStringLiteral("L"), pdf).answer,
             PrintAnswer::Gone);

    const PrintOutcome closed = cups->submit(QStringLiteral("Closed"), QStringLiteral("L"), pdf);
    QCOMPARE(closed.answer, PrintAnswer::Refused);
    QVERIFY2(closed.reason.contains(QLatin1String("not accepting jobs")),
             qPrintable(closed.reason));
    QVERIFY(server.documents().isEmpty());
}

void TestPrinters::paperNames_data()
{
    QTest::addColumn<QByteArray>("media");
    QTest::addColumn<QSizeF>("millimetres");   // empty: no paper
    QTest::newRow("PWG name") << QByteArray("iso_a4_210x297mm") << QSizeF(210, 297);
    QTest::newRow("PPD name") << QByteArray("A4") << QSizeF(210, 297);
    QTest::newRow("older name") << QByteArray("na-letter") << QSizeF(215.9, 279.4);
    QTest::newRow("unknown") << QByteArray("no paper") << QSizeF();
    QTest::newRow("empty") << QByteArray() << QSizeF();
}

void TestPrinters::paperNames()
{
    QFETCH(QByteArray, media);
    QFETCH(QSizeF, millimetres);
    const std::optional<QPageSize> paper = paperNamed(media.constData());
    QCOMPARE(paper.has_value(), !millimetres.isEmpty());
    if (!paper)
        return;
    const QSizeF size = paper->size(QPageSize::Millimeter);
    QVERIFY2(qAbs(size.width() - millimetres.width()) < 0.1
                 && qAbs(size.height() - millimetres.height()) < 0.1,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

QTEST_GUILESS_MAIN(TestPrinters)
#include "tst_printers.moc"
