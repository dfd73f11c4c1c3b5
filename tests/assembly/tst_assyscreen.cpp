/*
 * Drives the assembly screen through its widgets. Each slot builds a ScreenFloor, an AssemblyFloor
 * with a bumper car seeded, and opens an AssyScreen. It then types into the screen's boxes and
 * presses its buttons by object name. It checks labels, box colours, row positions, focus and the
 * floor's rows. A ModalScript answers the message boxes and dialogs the screen opens, in the order
 * the slot queued them with expect…; it also records the messages shown, and unexpected() lists
 * any modal nothing was queued for.
 */
#include "assemblyfloor.h"
#include "partrowcontrols.h"
#include "teststation.h"

#include "app/stationscreens.h"
#include "assembly/assemblyscreens.h"
#include "assembly/assy.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "startup/router.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// The exact colours compared with a status box's fill and with the last-found part label's text;
// any other shade fails the comparison.
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);

struct ScreenFloor : AssemblyFloor
{
    // badgeScan true starts the station in badge mode. There the operator scans a badge into
    // myscanid before the car box is enabled.
    explicit ScreenFloor(bool badgeScan = false)
        : AssemblyFloor(TestStation::Engine::SQLite, badgeScan), car(addBumperCar())
    {
    }

    BumperCar car;
};

// A box's fill is read from its palette's Base role.
QColor background(QLineEdit *box)
{
    return box->palette().color(QPalette::Base);
}

// Answers the scrap analysis: a touch on the picture, then the first defect.
void pickFirstDefect(QDialog *d)
{
    // Sends a left-button press 10 pixels in from the top-left of Picture1's contents, with both
    // its local and global positions. It then touches the first cell of defectgrid, so the dialog
    // returns that defect.
    QLabel *picture = d->findChild<QLabel *>(QStringLiteral("Picture1"));
    const QPoint at = picture->contentsRect().topLeft() + QPoint(10, 10);
    QMouseEvent touch(QEvent::MouseButtonPress, QPointF(at), picture->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &touch);
    d->findChild<FlexGrid *>(QStringLiteral("defectgrid"))->touch(0, 0);
}

} // namespace

class TestAssyScreen : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void screenStartAndFamilySelector();
    void carAndPartsThroughTheBoxes();
    void longCarPagesAndAShorterCarHidesTheRest();
    void greenMarkBelongsToItsCar();
    void pictureButton();
    void completeThroughTheScreen();
    void finalInspectionCellInspectsTheCar();
    void subScreensOpenModally();
    void badgeModeAndCancel();
    void logOutReturnsToSignIn();
};

// Qt calls this after every slot, even a failed one. It closes the screens the slot left open, so
// they cannot take the next slot's events or modals.
void TestAssyScreen::cleanup()
{
    closeAllScreens();
}

void TestAssyScreen::screenStartAndFamilySelector()
{
    ScreenFloor floor;
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    QCOMPARE(s->objectName(), QStringLiteral("assy"));
    QCOMPARE(s->windowTitle(), floor.st.config().caption());
    QCOMPARE(control<QLabel>(s, "Label4")->text(), AssemblyFloor::cell);
    QCOMPARE(control<QLabel>(s, "Label1")->text(), AssemblyFloor::user);
    QLineEdit *myid = box(s, "myid");
    QLineEdit *tassy = box(s, "tassy");
    QVERIFY(myid->isEnabled());
    // Without badge mode the car box is enabled at once. The part box stays disabled until a car
    // loads, and the badge box and its Label10 stay hidden.
    QVERIFY(!box(s, "scanitem")->isEnabled());
    QVERIFY(!box(s, "myscanid")->isVisible());
    QVERIFY(!control<QLabel>(s, "Label10")->isVisible());
    // QTRY_VERIFY retries while events are processed, since focus may reach the box only after the
    // screen is shown.
    QTRY_VERIFY(inFocus(s, myid));
    QVERIFY(!rowLabel(s, 0)->isVisible());

    const struct
    {
        const char *button;
        const char *family;
    } presses[] = {{"Command3", "BUMPER"}, {"Command4", "MIRROR"}, {"Command4", "MIRROR"},
                   {"Command3", "BUMPER"}};
    // Before each press the car box is filled and disabled, so each check proves that a family
    // press clears the box and enables it again. Command3 steps back and Command4 forward, and
    // each stops at the end of the list.
    for (const auto &p : presses) {
        myid->setText(QStringLiteral("123"));
        myid->setEnabled(false);
        press(s, QString::fromLatin1(p.button));
        QCOMPARE(tassy->text(), QString::fromLatin1(p.family));
        QCOMPARE(myid->text(), QString());
        QVERIFY(myid->isEnabled());
    }
    QVERIFY(modals.unexpected().isEmpty());
}

void TestAssyScreen::carAndPartsThroughTheBoxes()
{
    ScreenFloor floor;
    const qint64 spare = floor.addPaintedPart("BMP-F01", "RED", AssemblyFloor::stockStatus);
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    QLineEdit *myid = box(s, "myid");
    QLineEdit *scanitem = box(s, "scanitem");
    auto *thispart = control<QLabel>(s, "thispart");

    // "05001" loads car 5001 and the box shows the cleaned number. A load locks the car box,
    // enables the part box and moves focus to it.
    enter(myid, QStringLiteral("05001"));
    QCOMPARE(myid->text(), QStringLiteral("5001"));
    QVERIFY(!myid->isEnabled());
    QVERIFY(scanitem->isEnabled());
    QTRY_VERIFY(inFocus(s, scanitem));
    QCOMPARE(rowLabel(s, 0)->text(), QStringLiteral("BMP-F01 : Front bumper     RED"));
    // Row 0's status shows the stock status on green and row 1's shows "mezzanine" on red. Row 2
    // has no plan, and its status and stock boxes are disabled.
    QCOMPARE(rowBox(s, "jigstatus", 0)->text(), AssemblyFloor::stockStatus);
    QCOMPARE(background(rowBox(s, "jigstatus", 0)), green);
    QCOMPARE(rowBox(s, "jigstatus", 1)->text(), QStringLiteral("mezzanine"));
    QCOMPARE(background(rowBox(s, "jigstatus", 1)), red);
    QCOMPARE(rowBox(s, "jigstatus", 2)->text(), QStringLiteral("no plan"));
    QCOMPARE(rowBox(s, "availableparts", 0)->text(), QStringLiteral("3"));
    QCOMPARE(rowBox(s, "availableparts", 1)->text(), QStringLiteral("0"));
    for (int k = 0; k < 3; ++k) {
        QVERIFY(rowLabel(s, k)->isVisible());
        QVERIFY(rowBox(s, "selectedpart", k)->isVisible());
        // The rows sit at 1360 + 960 × k, the same layout the rules' panel gives.
        QVERIFY(rowAt(s, k, 1360 + 960 * k));
    }
    QVERIFY(!rowBox(s, "jigstatus", 2)->isEnabled());
    QVERIFY(!rowBox(s, "availableparts", 2)->isEnabled());

    // A part of the row's code and colour goes on the first empty row; the same part again
    // is told, and goes nowhere.
    enter(scanitem, QString::number(floor.car.frontPart));
    QCOMPARE(rowBox(s, "selectedpart", 0)->text(), QString::number(floor.car.frontPart));
    QCOMPARE(thispart->text(), QStringLiteral("BMP-F01 : Front bumper RED"));
    QCOMPARE(thispart->palette().color(QPalette::WindowText), green);
    QCOMPARE(scanitem->text(), QString());
    // The answer is queued before the repeat scan, which raises alreadyPlacedMessage. The part
    // goes on no second row and the box clears.
    modals.expectOk();
    enter(scanitem, QString::number(floor.car.frontPart));
    QCOMPARE(modals.messages(), QStringList{AssyRules::alreadyPlacedMessage});
    QCOMPARE(rowBox(s, "selectedpart", 2)->text(), QString());
    QCOMPARE(scanitem->text(), QString());

    // An unknown number is told and kept for correction; a part no row needs turns red.
    modals.expectOk();
    enter(scanitem, QStringLiteral("98765"));
    QCOMPARE(modals.messages().last(), AssyRules::notFoundMessage);
    QCOMPARE(scanitem->text(), QStringLiteral("98765"));
    const qint64 blue = floor.addPaintedPart("BMP-F01", "BLUE", AssemblyFloor::stockStatus);
    // A part of another colour fits no row: thispart shows it in red and the part box clears.
    enter(scanitem, QString::number(blue));
    QCOMPARE(thispart->palette().color(QPalette::WindowText), red);
    QCOMPARE(thispart->text(), QStringLiteral("BMP-F01 : Front bumper BLUE"));
    QCOMPARE(scanitem->text(), QString());
    // The spare BMP-F01 RED fills row 2, the second-front row and the last empty row of that code
    // and colour.
    enter(scanitem, QString::number(spare));
    QCOMPARE(rowBox(s, "selectedpart", 2)->text(), QString::number(spare));

    // Typing into a row's part box changes nothing.
    QTest::keyClicks(rowBox(s, "selectedpart", 1), QStringLiteral("42"));
    QCOMPARE(rowBox(s, "selectedpart", 1)->text(), QString());
    // Every queued answer was used.
    QCOMPARE(modals.pending(), 0);
    QVERIFY(modals.unexpected().isEmpty());

    // A car already accepted at inspection is refused; the panel stays as it was.
    floor.addCompletion(5002, "BUMPER", "Stock", testDayAt("08:00"));
    // Pressing MIRROR then BUMPER clears and re-enables the car box while car 5001 stays loaded,
    // as the last check shows.
    press(s, "Command4");
    press(s, "Command3");
    modals.expectOk();
    enter(myid, QStringLiteral("5002"));
    QCOMPARE(modals.messages().last(), AssyRules::acceptedMessage);
    QCOMPARE(myid->text(), QString());
    QVERIFY(rowLabel(s, 2)->isVisible());
    QCOMPARE(s->rules().loadedCar()->carId, 5001);
}

void TestAssyScreen::longCarPagesAndAShorterCarHidesTheRest()
{
    ScreenFloor floor;
    for (int n = 0; n < 13; ++n)
        floor.addDemand(3000 + n, 6001, "BMP-F01", "RED");
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    enter(box(s, "myid"), QStringLiteral("6001"));
    QVERIFY(rowLabel(s, 12)->isVisible());
    QVERIFY(rowAt(s, 12, 1360 + 12 * 960));

    // Command8 scrolls the rows down one row and Command9 back up, matching panel.down and
    // panel.up in the rules tests.
    press(s, "Command8");
    press(s, "Command8");
    QVERIFY(rowAt(s, 0, PartRowPanel::hiddenTop));
    QVERIFY(rowAt(s, 1, PartRowPanel::hiddenTop));
    QVERIFY(rowAt(s, 2, 1360));
    QVERIFY(rowAt(s, 12, 1360 + 10 * 960));
    // Three ups after two downs: the extra one stops at the start, and row 0 is back at 1360.
    press(s, "Command9");
    press(s, "Command9");
    press(s, "Command9");
    QVERIFY(rowAt(s, 0, 1360));

    // The next car has three rows: the ten further rows of the long car go out of sight.
    press(s, "Command2");
    enter(box(s, "myid"), QStringLiteral("5001"));
    for (int k = 0; k <= 12; ++k) {
        QCOMPARE(rowLabel(s, k)->isVisible(), k < 3);
        QCOMPARE(rowBox(s, "selectedpart", k)->isVisible(), k < 3);
        QCOMPARE(rowBox(s, "jigstatus", k)->isVisible(), k < 3);
    }
    QVERIFY(modals.unexpected().isEmpty());
}

void TestAssyScreen::greenMarkBelongsToItsCar()
{
    ScreenFloor floor;
    floor.addBumperCar(5002, 2101);
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    enter(box(s, "myid"), QStringLiteral("5001"));
    QLineEdit *first = rowBox(s, "selectedpart", 0);
    // A left click marks the row green and a right click clears it. The row is marked again just
    // before the new car is loaded.
    QCOMPARE(background(first), QColor(Qt::white));
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(background(first), green);
    QVERIFY(s->rules().panel().row(0).greenMark);
    QTest::mouseClick(first, Qt::RightButton);
    QCOMPARE(background(first), QColor(Qt::white));
    QTest::mouseClick(first, Qt::LeftButton);

    // A new car starts with no row accepted.
    press(s, "Command2");
    enter(box(s, "myid"), QStringLiteral("5002"));
    QCOMPARE(background(first), QColor(Qt::white));
    QVERIFY(!s->rules().panel().row(0).greenMark);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestAssyScreen::pictureButton()
{
    ScreenFloor floor;
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    QLineEdit *scanitem = box(s, "scanitem");

    // Before any part scan the button does nothing.
    press(s, "Command10");
    QCOMPARE(modals.messages(), QStringList{});

    enter(box(s, "myid"), QStringLiteral("5001"));
    const qint64 blue = floor.addPaintedPart("BMP-F01", "BLUE", AssemblyFloor::stockStatus);
    // A part scanned onto no row of the car makes the button answer notOnCarMessage.
    enter(scanitem, QString::number(blue));
    modals.expectOk();
    press(s, "Command10");
    QCOMPARE(modals.messages(), QStringList{AssyRules::notOnCarMessage});

    // "Cancel" sends the part to rework; the scrap analysis closed without a defect books
    // nothing.
    enter(scanitem, QString::number(floor.car.frontPart));
    // The press asks scrapQuestion first, and then the scrapanaly dialog is closed without a
    // defect. Nothing is booked, and the part stays on row 0.
    modals.expectCancel();
    modals.expect([](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("scrapanaly"));
        d->close();
    });
    press(s, "Command10");
    QCOMPARE(modals.messages().last(), AssyRules::scrapQuestion);
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(rowBox(s, "selectedpart", 0)->text(), QString::number(floor.car.frontPart));

    // The same press again, this time with a defect picked. The part becomes Rework, one history
    // row is written and row 0 empties.
    modals.expectCancel();
    modals.expect(pickFirstDefect);
    press(s, "Command10");
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(floor.part(floor.car.frontPart).text("status"), QStringLiteral("Rework"));
    QCOMPARE(floor.count("demand_audit"), 1);
    // The defect is written once, with the booking.
    const Recordset defects = floor.db->query("SELECT condition FROM defectsfound");
    QCOMPARE(defects.size(), 1);
    QCOMPARE(defects.first().text("condition"), QStringLiteral("Rework"));
    QCOMPARE(rowBox(s, "selectedpart", 0)->text(), QString());
    // The part box and the last part found stay as they were.
    QCOMPARE(control<QLabel>(s, "thispart")->text(),
             QStringLiteral("BMP-F01 : Front bumper RED"));
    QVERIFY(modals.unexpected().isEmpty());
}

void TestAssyScreen::completeThroughTheScreen()
{
    ScreenFloor floor;
    // A quality question for BMP-F01, so completing the car opens the qc dialog.
    floor.addQuestion("Check the fixing clips", "BMP-F01", "All");
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    QLineEdit *myid = box(s, "myid");
    QLineEdit *scanitem = box(s, "scanitem");
    enter(myid, QStringLiteral("5001"));
    enter(scanitem, QString::number(floor.car.frontPart));
    // Row 2 is marked green without a part, while row 1 has neither a part nor a mark.
    QTest::mouseClick(rowBox(s, "selectedpart", 2), Qt::LeftButton);

    // The rear bumper row has neither a part nor the green mark.
    modals.expectOk();
    press(s, "Command1");
    // Rows are told from 1, so row index 1, the rear bumper, is "item 2". The car stays shown.
    QCOMPARE(modals.messages(), QStringList{QStringLiteral("Please scan a part for item 2.")});
    QVERIFY(rowLabel(s, 0)->isVisible());

    // The quality dialog closed by its close box: not passed, nothing written.
    QTest::mouseClick(rowBox(s, "selectedpart", 1), Qt::LeftButton);
    modals.expect([](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("qc"));
        d->close();
    });
    press(s, "Command1");
    QCOMPARE(floor.count("demand_audit"), 0);
    QVERIFY(rowLabel(s, 0)->isVisible());

    // Clicking Command1_0 and then Command2 in the qc dialog lets the completion go through: one
    // finalproduct row, one qc_audit row, and the front part Assembled.
    modals.expect([](QDialog *d) {
        ModalScript::click(d, QStringLiteral("Command1_0"));
        ModalScript::click(d, QStringLiteral("Command2"));
    });
    press(s, "Command1");
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(floor.count("finalproduct"), 1);
    QCOMPARE(floor.count("qc_audit"), 1);
    QCOMPARE(floor.part(floor.car.frontPart).text("status"), QStringLiteral("Assembled"));
    // The screen waits for the next car.
    QVERIFY(!rowLabel(s, 0)->isVisible());
    QVERIFY(myid->isEnabled());
    QCOMPARE(myid->text(), QString());
    QVERIFY(!scanitem->isEnabled());
    QVERIFY(!s->rules().loadedCar());
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(',')));
}

void TestAssyScreen::finalInspectionCellInspectsTheCar()
{
    ScreenFloor floor;
    // With this cell file, completing the car opens the greenspot dialog on the car instead of
    // leaving it.
    floor.st.writeSetting("mycell.txt", "QZI1\r\nAssembly area\r\nMezzanine\r\n");
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    enter(box(s, "myid"), QStringLiteral("5001"));
    enter(box(s, "scanitem"), QString::number(floor.car.frontPart));
    QTest::mouseClick(rowBox(s, "selectedpart", 1), Qt::LeftButton);
    QTest::mouseClick(rowBox(s, "selectedpart", 2), Qt::LeftButton);
    // The completed car is shown at once by the part of its first row.
    QString inspected;
    modals.expect([&](QDialog *d) {
        inspected = d->objectName() + QLatin1Char(' ') + box(d, "myid")->text();
        // The dialog is answered with Command6. Afterwards the assy screen is still visible.
        press(d, "Command6");
    });
    press(s, "Command1");
    QCOMPARE(inspected, QStringLiteral("greenspot 5001"));
    QCOMPARE(floor.count("finalproduct"), 1);
    QVERIFY(s->isVisible());
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(',')));
}

void TestAssyScreen::subScreensOpenModally()
{
    ScreenFloor floor;
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    QLineEdit *myid = box(s, "myid");
    QStringList opened;
    const auto cancelIt = [&](QDialog *d) {
        opened.append(d->objectName());
        QVERIFY(d->isModal());
        ModalScript::click(d, QStringLiteral("Command2"));
    };
    // Four sub-screens are queued, each checked to be modal and then cancelled with its Command2.
    for (int n = 0; n < 4; ++n)
        modals.expect(cancelIt);
    myid->setFocus();
    // F11 and Command7_0 open aftermarket; Shift+F12 and Command7_1 open obespoke.
    QTest::keyClick(myid, Qt::Key_F11);
    QTest::keyClick(myid, Qt::Key_F12, Qt::ShiftModifier);
    press(s, "Command7_0");
    press(s, "Command7_1");
    QCOMPARE(opened, (QStringList{"aftermarket", "obespoke", "aftermarket", "obespoke"}));
    // "Cancel" unloads a sub-screen.
    QVERIFY(!s->findChild<QDialog *>(QStringLiteral("aftermarket")));
    QVERIFY(!s->findChild<QDialog *>(QStringLiteral("obespoke")));
    QVERIFY(s->isVisible());
    QVERIFY(modals.unexpected().isEmpty());
}

void TestAssyScreen::badgeModeAndCancel()
{
    ScreenFloor floor(true);
    floor.addBadgeUser();
    ModalScript modals;
    AssyScreen *s = floor.openAssyScreen();
    QLineEdit *myid = box(s, "myid");
    QLineEdit *myscanid = box(s, "myscanid");
    // In badge mode the car box starts locked, and the badge box and Label10 are shown with focus
    // on the badge box.
    QVERIFY(!myid->isEnabled());
    QVERIFY(myscanid->isVisible());
    QVERIFY(control<QLabel>(s, "Label10")->isVisible());
    QTRY_VERIFY(inFocus(s, myscanid));

    modals.expectOk();
    // 300 matches no badge user: the message is shown and the car box stays locked.
    enter(myscanid, QStringLiteral("300"));
    QCOMPARE(modals.messages(), QStringList{QStringLiteral("Please scan a valid user ID")});
    QVERIFY(!myid->isEnabled());

    // Badge 7 signs on AssemblyFloor::badgeUser and opens the car box.
    enter(myscanid, QStringLiteral("7"));
    QCOMPARE(control<QLabel>(s, "Label1")->text(), AssemblyFloor::badgeUser);
    QVERIFY(myid->isEnabled());
    enter(myid, QStringLiteral("5001"));
    QVERIFY(!myid->isEnabled());

    // A badge in the middle of a car opens the car box again; the car stays loaded.
    enter(myscanid, QStringLiteral("7"));
    QVERIFY(myid->isEnabled());
    QVERIFY(rowLabel(s, 0)->isVisible());
    QCOMPARE(s->rules().loadedCar()->carId, 5001);

    // Command2 unloads the car and hides its rows. It locks both scan boxes and sends focus back
    // to the badge box.
    press(s, "Command2");
    QVERIFY(!rowLabel(s, 0)->isVisible());
    QVERIFY(!s->rules().loadedCar());
    QVERIFY(!myid->isEnabled());
    QVERIFY(!box(s, "scanitem")->isEnabled());
    QTRY_VERIFY(inFocus(s, myscanid));
    QVERIFY(modals.unexpected().isEmpty());
}

void TestAssyScreen::logOutReturnsToSignIn()
{
    ScreenFloor floor;
    // Registering the station screens lets ScreenRouter open them by name.
    registerStationScreens();
    ModalScript modals;
    QPointer<QWidget> s = ScreenRouter::openScreen(QStringLiteral("assy"));
    QVERIFY(s);
    QVERIFY(qobject_cast<AssyScreen *>(s.data()));
    // Command6 logs out. The QPointer turns null once the screen is deleted, which happens later
    // in the event loop, so QTRY waits until only passscreen is visible.
    press(s, "Command6");
    QTRY_VERIFY(!s);
    QTRY_COMPARE(visibleScreens(), QStringList{"passscreen"});
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.messages().join(',')));
}

QTEST_MAIN(TestAssyScreen)
#include "tst_assyscreen.moc"
