/*
 * Tests the aftermarket and bespoke sub-assembly dialogs that the assembly screen opens. Each test
 * builds a SubScreenFloor, queues a script on ModalScript and presses an assembly-screen button to
 * open the dialog modally. The script then drives the dialog's boxes and buttons. Queued expectOk
 * calls answer the message boxes in the order they are raised. Afterwards the test checks the
 * collected messages and the table counts, and a QPointer shows whether the dialog was only hidden
 * or was destroyed.
 */
#include "assemblyfloor.h"
#include "partrowcontrols.h"
#include "teststation.h"

#include "assembly/assemblyscreens.h"
#include "assembly/assy.h"
#include "assembly/subassyscreen.h"
#include "platform/screenunits.h"
#include "platform/station.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// Compared against the palette of a scanned part's label and of an "Assembled" jig status.
const QColor green(0, 255, 0);

// The aftermarket and bespoke cars on an assembly cell, with parts in primer for them.
struct SubScreenFloor : AssemblyFloor
{
    SubScreenFloor()
    {
        addAftermarketCar();
        bespoke = addBespokeCar();
        // The first two ids share a code, so the first row later shows 2 parts available; the
        // third id has another code.
        for (const char *code : {"BMP-F01", "BMP-F01", "BRK-F01"})
            amParts.append(addPaintedPart(code, "AM Primer", stockStatus));
    }

    BespokeCar bespoke;
    // Ids returned by addPaintedPart, in insertion order; the tests index them 0 to 2.
    QVector<qint64> amParts;
};

} // namespace

class TestSubAssyScreen : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test, so a dialog that "Complete" only hid cannot carry over into the next
    // test.
    void cleanup();

    void aftermarketStaysLoadedUntilCancel();
    void bespokeRowsScrollAndCancelAllocation();
};

void TestSubAssyScreen::cleanup()
{
    closeAllScreens();
}

void TestSubAssyScreen::aftermarketStaysLoadedUntilCancel()
{
    SubScreenFloor floor;
    ModalScript modals;
    AssyScreen *assy = floor.openAssyScreen();
    QPointer<QDialog> shown;

    // Runs once the dialog is shown modally, so every check inside happens while it is open.
    modals.expect([&](QDialog *d) {
        shown = d;
        QCOMPARE(d->objectName(), QStringLiteral("aftermarket"));
        QCOMPARE(d->windowTitle(), floor.st.config().caption());
        QCOMPARE(control<QLabel>(d, "Label4")->text(), QStringLiteral("AFTER MARKET SCAN"));
        QCOMPARE(control<QLabel>(d, "Label1")->text(), AssemblyFloor::user);
        QLineEdit *myid = box(d, "myid");
        QLineEdit *scanitem = box(d, "scanitem");
        QVERIFY(!scanitem->isEnabled());
        QVERIFY(!control<QLabel>(d, "Label10")->isVisible());

        // Out of range: refused, and the box keeps the number.
        enter(myid, QStringLiteral("020000"));
        // The leading zero is dropped: "020000" is read as 20000, which is refused while the box
        // stays enabled.
        QCOMPARE(myid->text(), QStringLiteral("20000"));
        QVERIFY(myid->isEnabled());
        enter(myid, QStringLiteral("15001"));
        QVERIFY(!myid->isEnabled());
        QVERIFY(scanitem->isEnabled());
        for (int k = 0; k < 3; ++k) {
            QVERIFY(rowLabel(d, k)->isVisible());
            QVERIFY(!rowBox(d, "selectedpart", k)->isEnabled());
            // Rows stack 960 apart from defaultFirstTop, e.g. row 2 sits at defaultFirstTop +
            // 1920.
            QVERIFY(rowAt(d, k, PartRowPanel::defaultFirstTop + 960 * k));
        }
        // Row 0 lies where it was drawn on the form.
        QCOMPARE(rowLabel(d, 0)->mapTo(d, QPoint(0, 0)).y(), twipsToPixels(d, 3360));
        QCOMPARE(rowBox(d, "availableparts", 0)->text(), QStringLiteral("2"));

        enter(scanitem, QString::number(floor.amParts.at(0)));
        QCOMPARE(rowBox(d, "selectedpart", 0)->text(), QString::number(floor.amParts.at(0)));
        QCOMPARE(control<QLabel>(d, "thispart")->palette().color(QPalette::WindowText), green);
        // An unknown number empties the box and raises the "not found" message.
        enter(scanitem, QStringLiteral("987654"));
        QCOMPARE(scanitem->text(), QString());
        enter(scanitem, QString::number(floor.amParts.at(1)));
        press(d, "Command1");   // the bracket row is empty
        // The refusal leaves the dialog open for the missing scan.
        QVERIFY(d->isVisible());
        enter(scanitem, QString::number(floor.amParts.at(2)));
        press(d, "Command1");
    });
    // One OK for each message box, consumed in the order the messages are raised.
    modals.expectOk();   // the car number out of range
    modals.expectOk();   // the part not found
    modals.expectOk();   // the empty row
    press(assy, "Command7_0");
    QCOMPARE(modals.messages(),
             (QStringList{"Not an aftermarket car_ID - can not continue",
                          "Item not found please scan again or type in the number",
                          "Please scan a part for item 3."}));
    QCOMPARE(floor.count("demand_audit"), 6);
    QCOMPARE(floor.count("finalproduct"), 0);

    // "Complete" hid the screen: the next showing finds it loaded and waiting for a car.
    QVERIFY(shown);
    // Comparing against the saved pointer proves the second showing reuses the hidden dialog
    // rather than a new one.
    modals.expect([&](QDialog *d) {
        QCOMPARE(d, shown.data());
        QVERIFY(box(d, "myid")->isEnabled());
        QCOMPARE(box(d, "myid")->text(), QString());
        QVERIFY(!rowLabel(d, 0)->isVisible());
        press(d, "Command2");
    });
    // F11 in the assembly screen's car box shows the aftermarket dialog again.
    QTest::keyClick(box(assy, "myid"), Qt::Key_F11);
    // Zero pending shows the script ran, so the dialog really was shown.
    QCOMPARE(modals.pending(), 0);
    // "Cancel" unloaded it.
    QVERIFY(!shown);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestSubAssyScreen::bespokeRowsScrollAndCancelAllocation()
{
    SubScreenFloor floor;
    // Two demands, 4005 and 4006, for car 25001 on a part the fixture's bespoke car did not have.
    for (qint64 demand = 4005; demand <= 4006; ++demand)
        floor.addDemand(demand, 25001, "MIR-L01", "Bespoke Primer");
    ModalScript modals;
    AssyScreen *assy = floor.openAssyScreen();
    QPointer<QDialog> shown;
    modals.expect([&](QDialog *d) {
        shown = d;
        QCOMPARE(d->objectName(), QStringLiteral("obespoke"));
        QCOMPARE(control<QLabel>(d, "Label4")->text(), QStringLiteral("ORV'BESPOKE"));
        enter(box(d, "myid"), QStringLiteral("25001"));
        // The bracket is left out: five rows, the first assembled already.
        QVERIFY(rowLabel(d, 4)->isVisible());
        QCOMPARE(rowBox(d, "selectedpart", 0)->text(),
                 QString::number(floor.bespoke.assembledFront));
        QCOMPARE(rowBox(d, "jigstatus", 0)->text(), QStringLiteral("Assembled"));
        QCOMPARE(rowBox(d, "jigstatus", 0)->palette().color(QPalette::Base), green);
        QVERIFY(!rowBox(d, "availableparts", 0)->isVisible());
        QVERIFY(rowBox(d, "availableparts", 1)->isVisible());

        // Command4 scrolls one row: row 0 goes to hiddenTop, row 1 takes 1360 and row 4 lands at
        // 1360 + 2880.
        press(d, "Command4");
        QVERIFY(rowAt(d, 0, PartRowPanel::hiddenTop));
        QVERIFY(rowAt(d, 1, 1360));
        QVERIFY(rowAt(d, 4, 1360 + 3 * 960));
        press(d, "Command3");
        press(d, "Command3");
        // After two Command3 presses row 0 is back at its first visible position.
        QVERIFY(rowAt(d, 0, 1360));

        // The first row's part goes back to stock; the row shows it so.
        press(d, "Command5");
        QCOMPARE(rowBox(d, "selectedpart", 0)->text(), QString());
        QCOMPARE(rowBox(d, "jigstatus", 0)->text(), AssemblyFloor::stockStatus);
        QVERIFY(rowBox(d, "availableparts", 0)->isVisible());

        enter(box(d, "scanitem"), QString::number(floor.bespoke.mirror));
        QCOMPARE(rowBox(d, "selectedpart", 2)->text(), QString::number(floor.bespoke.mirror));
        press(d, "Command1");
    });
    // Answers the "Cancel" box raised during the script.
    modals.expectOk();   // the question "Cancel"
    press(assy, "Command7_1");
    QCOMPARE(modals.messages(), QStringList{"Cancel"});
    // Cancelling the allocation returned the front part to stock, while the scanned mirror stayed
    // assembled.
    QCOMPARE(floor.part(floor.bespoke.assembledFront).text("status"),
             AssemblyFloor::stockStatus);
    QCOMPARE(floor.part(floor.bespoke.mirror).text("status"), QStringLiteral("Assembled"));
    QCOMPARE(floor.count("demand_audit"), 1);
    // Hidden, still loaded.
    QVERIFY(shown);
    QVERIFY(!shown->isVisible());
    QVERIFY(modals.unexpected().isEmpty());
}

// QTEST_MAIN provides main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestSubAssyScreen)
#include "tst_subassyscreen.moc"
