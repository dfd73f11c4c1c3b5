/*
 * Drives the final-inspection screen through its widgets against an SQLite test floor that holds
 * one completed car. Each test builds an InspectionFloor, opens the screen through the router and
 * finds controls by object name. It then clicks and scans, and checks captions, colours, row
 * positions, enablement and the rows written to the database. ModalScript answers each dialog the
 * screen opens and keeps its messages. cleanup closes every screen between tests, so each test
 * starts with none open.
 */
#include "assemblyfloor.h"
#include "teststation.h"

#include "app/stationscreens.h"
#include "assembly/assemblyscreens.h"
#include "assembly/assy.h"
#include "assembly/greenspot.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "startup/router.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// Part-box backgrounds the tests expect for each mark: red for "Reject", green for "OK" and yellow
// for "Rework".
const QColor rejectRed(200, 0, 0);
const QColor recoverGreen(0, 200, 0);
const QColor reworkYellow(200, 200, 0);

// A floor in SQLite mode, with badge scanning switched on by the flag. It adds one completed car
// and registers the station screens before any test opens a screen through the router.
struct InspectionFloor : AssemblyFloor
{
    explicit InspectionFloor(bool badgeScan = false)
        : AssemblyFloor(TestStation::Engine::SQLite, badgeScan), car(addCompletedCar())
    {
        registerStationScreens();
    }

    // The final-inspection screen as its cell's work screen, shown and active.
    GreenspotScreen *openScreen()
    {
        // qobject_cast yields null if the router opens nothing or a different widget. qFatal then
        // stops the run instead of letting a test dereference null.
        auto *screen =
            qobject_cast<GreenspotScreen *>(ScreenRouter::openScreen(QStringLiteral("greenspot")));
        if (!screen)
            qFatal("The final-inspection screen did not open");
        // Activation is awaited so that later focus checks can pass. A failure only warns, so a
        // test that depends on focus fails at its own check.
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen))
            qWarning("The final-inspection screen did not become active");
        return screen;
    }

    // Initialized after the AssemblyFloor base, so the floor exists when addCompletedCar runs. It
    // holds the car's part ids, its demands and its completion row.
    CompletedCar car;
};

// Typed lookups by object name; box and button only fix the widget type passed to control.
QLineEdit *box(QWidget *s, const QString &name)
{
    return control<QLineEdit>(s, name);
}

QPushButton *button(QWidget *s, const QString &name)
{
    return control<QPushButton>(s, name);
}

// Part-row controls carry the row index as a suffix, counted from 0 in the order the car's parts
// are listed.
QLineEdit *partBox(QWidget *s, int k)
{
    return box(s, QStringLiteral("selectedpart_%1").arg(k));
}

QPushButton *toggle(QWidget *s, int k)
{
    return button(s, QStringLiteral("Command3_%1").arg(k));
}

// The Base palette role is the background a line edit paints behind its text, which the screen
// recolours for each mark.
QColor background(QLineEdit *box)
{
    return box->palette().color(QPalette::Base);
}

// Whether row k's four controls stand at `twips` from the panel's top.
bool rowAt(QWidget *s, int k, int twips)
{
    // Positions are given in twips and converted for this widget. Row 1 of a fresh car, for
    // example, is expected at 1360 + 960 = 2320 twips.
    const int y = twipsToPixels(s, twips);
    return control<QLabel>(s, QStringLiteral("Label5_%1").arg(k))->y() == y
        && toggle(s, k)->y() == y && partBox(s, k)->y() == y
        && button(s, QStringLiteral("Command7_%1").arg(k))->y() == y;
}

// A row counts as shown only when all four of its controls are visible, not just the part box.
bool rowShown(QWidget *s, int k)
{
    return control<QLabel>(s, QStringLiteral("Label5_%1").arg(k))->isVisible()
        && toggle(s, k)->isVisible() && partBox(s, k)->isVisible()
        && button(s, QStringLiteral("Command7_%1").arg(k))->isVisible();
}

// Answers the scrap analysis: a touch on the picture, then the first defect.
void pickFirstDefect(QDialog *d)
{
    QCOMPARE(d->objectName(), QStringLiteral("scrapanaly"));
    QLabel *picture = d->findChild<QLabel *>(QStringLiteral("Picture1"));
    // The press goes 10 pixels inside the picture's contents. Its global position is mapped from
    // the same point so both coordinates agree.
    const QPoint at = picture->contentsRect().topLeft() + QPoint(10, 10);
    QMouseEvent touch(QEvent::MouseButtonPress, QPointF(at), picture->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press synchronously, before the defect grid is touched.
    QApplication::sendEvent(picture, &touch);
    // Touching cell (0, 0) picks the grid's first defect, which completes the dialog's answer.
    d->findChild<FlexGrid *>(QStringLiteral("defectgrid"))->touch(0, 0);
}

} // namespace

class TestGreenspot : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function.
    void cleanup();

    void workScreenOfItsCellEndsWithIt();
    void carThroughTheBoxes();
    void nothingActsBeforeACar();
    void pictureButtonRecordsADefect();
    void shownByTheAssemblyScreen();
    void badgeMode();
};

void TestGreenspot::cleanup()
{
    closeAllScreens();
}

// Checks the screen as its own cell's work screen, with no car loaded, then closes it.
void TestGreenspot::workScreenOfItsCellEndsWithIt()
{
    InspectionFloor floor;
    ModalScript modals;
    QPointer<GreenspotScreen> s = floor.openScreen();
    QCOMPARE(s->objectName(), QStringLiteral("greenspot"));
    QCOMPARE(s->windowTitle(), floor.st.config().caption());
    QCOMPARE(control<QLabel>(s, "Label4")->text(), QStringLiteral("ASSY1 Assembly area"));
    QCOMPARE(control<QLabel>(s, "Label1")->text(), AssemblyFloor::user);
    QVERIFY(box(s, "scanitem")->isEnabled());
    QVERIFY(!box(s, "myid")->isEnabled());
    QVERIFY(!button(s, "Command1")->isEnabled());
    QVERIFY(!box(s, "myscanid")->isVisible());
    QVERIFY(!control<QLabel>(s, "Label10")->isVisible());
    QTRY_VERIFY(inFocus(s, box(s, "scanitem")));

    // "Close" leaves no screen, shown or hidden: the program ends with it.
    button(s, "Command6")->click();
    // A widget released with deleteLater is destroyed only when deferred deletes are processed.
    // Without this step the QPointer would still point at the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!s);
    QCOMPARE(visibleScreens(), QStringList{});
    // Hidden top-level widgets are checked as well, because a screen that was only hidden would
    // not appear in visibleScreens.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(w->objectName() != QLatin1String("greenspot"), "a hidden screen stays");
    QVERIFY(modals.unexpected().isEmpty());
}

void TestGreenspot::carThroughTheBoxes()
{
    InspectionFloor floor;
    ModalScript modals;
    GreenspotScreen *s = floor.openScreen();
    QLineEdit *scanitem = box(s, "scanitem");
    QLineEdit *myid = box(s, "myid");
    const auto &c = floor.car;

    // The scan carries a leading "0", which the screen strips before showing it. Car 5001 is found
    // from its rear part.
    enter(scanitem, QStringLiteral("0") + QString::number(c.rearPart));
    QCOMPARE(scanitem->text(), QString::number(c.rearPart));
    QCOMPARE(myid->text(), QStringLiteral("5001"));
    QVERIFY(!myid->isEnabled());
    QCOMPARE(control<QLabel>(s, "Label6")->text(), QStringLiteral("Status = Assembled"));
    // Rows follow the order front, rear, spare and sit 960 twips apart: at 1360, 2320 and 3280.
    const qint64 parts[] = {c.frontPart, c.rearPart, c.sparePart};
    for (int k = 0; k < 3; ++k) {
        QVERIFY(rowShown(s, k));
        QVERIFY(rowAt(s, k, 1360 + 960 * k));
        QCOMPARE(partBox(s, k)->text(), QString::number(parts[k]));
        QCOMPARE(background(partBox(s, k)), rejectRed);
        QVERIFY(!partBox(s, k)->isEnabled());
        QCOMPARE(toggle(s, k)->text(), QStringLiteral("Reject"));
    }
    QCOMPARE(control<QLabel>(s, "Label5_1")->text(),
             QStringLiteral("BMP-R01 : Rear bumper     RED"));
    QVERIFY(!button(s, "Command1")->isEnabled());

    // The toggle: green "OK", yellow "Rework", and it enables "Reject".
    toggle(s, 0)->click();
    QCOMPARE(toggle(s, 0)->text(), QStringLiteral("OK"));
    QCOMPARE(background(partBox(s, 0)), recoverGreen);
    QVERIFY(button(s, "Command1")->isEnabled());
    // Two clicks from "Reject" pass through "OK" and stop at "Rework".
    toggle(s, 1)->click();
    toggle(s, 1)->click();
    QCOMPARE(toggle(s, 1)->text(), QStringLiteral("Rework"));
    QCOMPARE(background(partBox(s, 1)), reworkYellow);

    // "Command8" moves every row up by one step, pushing row 0 to the hidden top. "Command9" is
    // clicked twice, yet row 0 stays at the first top and goes no further.
    button(s, "Command8")->click();
    QVERIFY(rowAt(s, 0, PartRowPanel::hiddenTop));
    QVERIFY(rowAt(s, 1, 1360));
    button(s, "Command9")->click();
    button(s, "Command9")->click();
    QVERIFY(rowAt(s, 0, 1360));

    // Another station accepts the car meanwhile: the reject is refused, the car stays.
    auto other = floor.st.openDb();
    // A second connection marks the completion as stock, so this station's reject finds the car
    // already accepted. expectOk answers the message box that follows.
    other->exec("UPDATE finalproduct SET status='Stock' WHERE id=?", {c.completion});
    modals.expectOk();
    button(s, "Command1")->click();
    QCOMPARE(modals.messages(), QStringList{GreenspotRules::acceptedMessage});
    QVERIFY(rowShown(s, 0));
    QCOMPARE(myid->text(), QStringLiteral("5001"));
    // The status is restored, so the next reject books the parts by their marks: OK to
    // "Mezzanine", Rework to "Rework", Reject to "Rejected".
    other->exec("UPDATE finalproduct SET status='Assembled' WHERE id=?", {c.completion});

    button(s, "Command1")->click();
    for (int k = 0; k < 3; ++k)
        QVERIFY(!rowShown(s, k));
    QCOMPARE(scanitem->text(), QString());
    QCOMPARE(myid->text(), QString());
    QCOMPARE(floor.part(c.frontPart).text("status"), QStringLiteral("Mezzanine"));
    QCOMPARE(floor.part(c.rearPart).text("status"), QStringLiteral("Rework"));
    QCOMPARE(floor.part(c.sparePart).text("status"), QStringLiteral("Rejected"));

    // Refused scans are told: an unknown part keeps the car box, a rejected car empties it.
    modals.expectOk();
    // The front part now belongs to a rejected car. The screen refuses the scan and empties both
    // boxes.
    enter(scanitem, QString::number(c.frontPart));
    QCOMPARE(modals.messages().last(), GreenspotRules::rejectedMessage);
    QCOMPARE(scanitem->text(), QString());
    QCOMPARE(myid->text(), QString());
    QVERIFY(modals.unexpected().isEmpty());
}

void TestGreenspot::nothingActsBeforeACar()
{
    InspectionFloor floor;
    ModalScript modals;
    GreenspotScreen *s = floor.openScreen();
    // The buttons are clicked with no car loaded; none may open a message or write a row.
    for (const char *name : {"Command4", "Command5", "Command1", "Command7_0", "Command3_0"})
        button(s, QString::fromLatin1(name))->click();
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(modals.messages(), QStringList{});
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(floor.count("defectsfound"), 0);
    QCOMPARE(floor.db->query("SELECT status FROM finalproduct").first().text("status"),
             QStringLiteral("Assembled"));

    // After Cancel the car is gone as well.
    enter(box(s, "scanitem"), QString::number(floor.car.frontPart));
    // "Command2" cancels, so the later accept click has no car to act on.
    button(s, "Command2")->click();
    QVERIFY(!rowShown(s, 0));
    QCOMPARE(box(s, "myid")->text(), QString());
    button(s, "Command4")->click();
    QCOMPARE(floor.count("demand_audit"), 0);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestGreenspot::pictureButtonRecordsADefect()
{
    InspectionFloor floor;
    ModalScript modals;
    GreenspotScreen *s = floor.openScreen();
    enter(box(s, "scanitem"), QString::number(floor.car.frontPart));
    toggle(s, 1)->click();
    // pickFirstDefect is queued to answer the scrap-analysis dialog. pending() of 0 shows that the
    // dialog was opened and answered.
    modals.expect(pickFirstDefect);
    button(s, "Command7_1")->click();
    QCOMPARE(modals.pending(), 0);
    const Recordset defects =
        floor.db->query("SELECT jig_detail_id, condition, defect FROM defectsfound");
    QCOMPARE(defects.size(), 1);
    // The defect is recorded against row 1's part, the rear bumper, with the "Scrap" condition.
    QCOMPARE(defects.first().integer("jig_detail_id"), floor.car.rearPart);
    QCOMPARE(defects.first().text("condition"), QStringLiteral("Scrap"));
    // The part and its mark stay as they were.
    QCOMPARE(floor.part(floor.car.rearPart).text("status"), QStringLiteral("Assembled"));
    QCOMPARE(toggle(s, 1)->text(), QStringLiteral("OK"));
    QCOMPARE(floor.count("demand_audit"), 0);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestGreenspot::shownByTheAssemblyScreen()
{
    InspectionFloor floor;
    ModalScript modals;
    QPointer<QWidget> opened = ScreenRouter::openScreen(QStringLiteral("assy"));
    auto *assy = qobject_cast<AssyScreen *>(opened.data());
    QVERIFY(assy);

    // "Reject Screen": no car; its close returns to the assembly screen.
    bool seen = false;
    // Opened from the assembly screen, the inspection runs as a dialog. The lambda checks it while
    // it is open, then closes it with "Command6".
    modals.expect([&](QDialog *d) {
        seen = d->objectName() == QLatin1String("greenspot");
        seen = seen && box(d, "myid")->text().isEmpty() && !rowShown(d, 0);
        button(d, "Command6")->click();
    });
    button(assy, "Command5")->click();
    QVERIFY(seen);
    QCOMPARE(visibleScreens(), QStringList{"assy"});

    // A part handed over is shown before the screen is; accepted there, the car is stock.
    seen = false;
    // With a car handed over, the lambda accepts with "Command4" and then closes. "Reject" must
    // still be disabled, because no mark has changed.
    modals.expect([&](QDialog *d) {
        seen = box(d, "myid")->text() == QLatin1String("5001") && rowShown(d, 2)
            && !button(d, "Command1")->isEnabled();
        button(d, "Command4")->click();
        button(d, "Command6")->click();
    });
    // The spare part's id is handed over as a 32-bit value.
    assy->showSubScreen(QStringLiteral("greenspot"), qint32(floor.car.sparePart));
    QVERIFY(seen);
    QCOMPARE(floor.db->query("SELECT status FROM finalproduct").first().text("status"),
             QStringLiteral("Stock"));
    // The accept's history row names the front part, not the spare part that was handed over.
    QCOMPARE(floor.history().first().integer("jig_detail_id"), floor.car.frontPart);
    // The closed dialog is deleted only once deferred deletes run, so the check for remaining
    // screens follows this step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(visibleScreens(), QStringList{"assy"});
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(w->objectName() != QLatin1String("greenspot"), "the inspection stays");
    QVERIFY(assy->isVisible());
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(',')));
}

void TestGreenspot::badgeMode()
{
    // In badge mode the part box stays disabled until a badge is scanned.
    InspectionFloor floor(true);
    floor.addBadgeUser();
    ModalScript modals;
    GreenspotScreen *s = floor.openScreen();
    QLineEdit *scanitem = box(s, "scanitem");
    QLineEdit *myscanid = box(s, "myscanid");
    QVERIFY(!scanitem->isEnabled());
    QVERIFY(myscanid->isVisible());
    QVERIFY(control<QLabel>(s, "Label10")->isVisible());
    QTRY_VERIFY(inFocus(s, myscanid));

    modals.expectOk();
    // Badge "8" is unknown and leaves the part box disabled; badge "7" signs in the floor's badge
    // user.
    enter(myscanid, QStringLiteral("8"));
    QCOMPARE(modals.messages(), QStringList{QStringLiteral(
        "User ID not found - rescan ID or log off and assign your ID again")});
    QVERIFY(!scanitem->isEnabled());
    enter(myscanid, QStringLiteral("7"));
    QCOMPARE(control<QLabel>(s, "Label1")->text(), AssemblyFloor::badgeUser);
    QVERIFY(scanitem->isEnabled());
    QTRY_VERIFY(inFocus(s, scanitem));

    // Once signed in, the screen comes back to the part box after a message: the next part
    // scanned must not land in the badge box, where a part id up to 200 would sign somebody
    // else in.
    modals.expectOk();
    enter(scanitem, QStringLiteral("98765"));
    QCOMPARE(modals.messages().last(),
             QStringLiteral("Item 98765 not found please scan again or type in the number"));
    QTRY_VERIFY(inFocus(s, scanitem));

    // A decision waits for the next badge; the history row names the badge's user.
    enter(scanitem, QString::number(floor.car.frontPart));
    // The accept consumes the signed-in badge: the part box is disabled again and focus goes back
    // to the badge box.
    button(s, "Command4")->click();
    QCOMPARE(floor.history().first().text("user_id"), AssemblyFloor::badgeUser);
    QVERIFY(!scanitem->isEnabled());
    QTRY_VERIFY(inFocus(s, myscanid));

    // A part handed over by the assembly screen is shown at once, badge or none.
    const AssemblyFloor::CompletedCar other = floor.addCompletedCar(5002, 2101);
    // Built directly with a part id, without the router, to show that a handed part is loaded even
    // though no badge has been scanned.
    GreenspotScreen handed(floor.st.context(), qint32(other.rearPart));
    QCOMPARE(box(&handed, "myid")->text(), QStringLiteral("5002"));
    QVERIFY(box(&handed, "scanitem")->isEnabled());
    QVERIFY(modals.unexpected().isEmpty());
}

QTEST_MAIN(TestGreenspot)
#include "tst_greenspot.moc"
