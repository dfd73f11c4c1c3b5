#include "scopedenv.h"

#include "platform/printers.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>

// The system's print server as the station asks it, with no server, and with one that takes
// the connection and never answers, in its place.
class TestPrinters : public QObject
{
    Q_OBJECT
private slots:
    void serverMissingOrSilent_data();
    void serverMissingOrSilent();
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
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("cups.sock"));
    // Never served: the connections wait in its queue.
    QLocalServer silent;
    if (listening)
        QVERIFY2(silent.listen(socket), qPrintable(silent.errorString()));
    ScopedEnv server("CUPS_SERVER", socket.toLocal8Bit());
    cupsSetServer(nullptr);   // read the variable again

    const std::unique_ptr<PrintSystem> cups = cupsPrintSystem(1);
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
    cupsSetServer(nullptr);
}

QTEST_GUILESS_MAIN(TestPrinters)
#include "tst_printers.moc"
