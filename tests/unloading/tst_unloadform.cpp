/*
 * Drives the unload screen through its widgets: a Floor seeds a LINE1 unloading cell with
 * settings, colours, a signed-on operator and a pinned clock. Each test seeds jigs, opens an
 * UnloadScreen, touches FlexGrid cells and clicks buttons found by object name. ModalScript
 * answers the modal dialogs in the order they are queued and records their messages and boxes.
 * Each test checks the widgets, then the plan, part and comment rows, and most end by requiring
 * that no unexpected modal appeared. cleanup closes every screen after each test, so screens left
 * open do not leak into the next one.
 */
#include "demandslots.h"
#include "imitatedprinting.h"
#include "testfloor.h"

#include "app/stationscreens.h"
#include "floor/plangrid.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "seed.h"
#include "unloading/unloaddialog.h"
#include "unloading/unloadscreen.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Engine = TestStation::Engine;

namespace {

const QString cell = QStringLiteral("LINE1");
// The cell's own location. The partsmessages row in unloadThroughTheForm uses it, which is what
// makes its message appear on the next-step frame.
const QString location = QStringLiteral("Paint line unload");
// Green is expected behind an OK result and red behind NG. Grey is expected behind Empty and
// behind a part kept at another status.
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);
const QColor grey(150, 150, 150);

// The unload dialog's columns the tests look at.
enum Col { Code = 0, Description = 1, Colour = 2, Result = 3, PartId = 5, LabelFlag = 7,
           Assembly = 10, OkCount = 9, OkMore = 10, OkLess = 8, CheckCell = 20 };

// An unloading cell of LINE1 with its settings row, the colours of the correction and a
// signed-on operator.
struct Floor : TestFloor
{
    explicit Floor(Engine engine) : TestFloor(engine, cell, QStringLiteral("UNLOAD"))
    {
        st.signedOn() = Operator{QStringLiteral("Ann Lee - 1042"), true};
        st.settings().gridmode = 2;
        st.settings().mylocation = location;
        // Labels are written into the station's label folder; unloadThroughTheForm looks there for
        // TestPrinter_<part id>.txt, the name taken from `myprinter`.
        st.settings().labeldrive = st.labelFolder() + QLatin1Char('/');
        st.settings().myprinter = QStringLiteral("TestPrinter");
        seed::addSettings(*db, cell, 120, false, 10);
        seed::addJigSetup(*db, "J100", "A jig", "1p", "Paint A", 4);
        seed::addColour(*db, "Black", "K1", "NA");
        seed::addColour(*db, "Flame Red", "R1", "NA");
        // Hunter's Green has an empty code, which colourCorrection expects to show as an empty
        // cell.
        seed::addColour(*db, "Hunter's Green", "", "NA");
        // The clock is pinned to 09:45 of the test day, after every jig's forecast time.
        Clock::pin(testDayAt("09:45"));
    }

    seed::JigIds addJig(const QString &batchtype, const QVector<seed::Position> &positions,
                        const QString &comment = QString())
    {
        seed::Jig jig;
        jig.line = cell;
        jig.jigcode = QStringLiteral("J100");
        jig.description = QStringLiteral("Bumper jig");
        jig.colour = QStringLiteral("Flame Red");
        jig.batchtype = batchtype;
        jig.route = 2;
        // Each jig's forecast time is 09:00 plus one second per plan row already present, so jigs
        // added later get later times.
        jig.fcastin = testDayAt("09:00").addSecs(rowCount(*db, "plan"));
        jig.planStatus = 2;
        jig.positions = positions;
        // The unloading cell shows the jig's own comment, never the plan row's.
        jig.comment = comment;
        // A plan comment is seeded so the tests can check it never reaches the cell.
        jig.planComment = QStringLiteral("Replace empties");
        return seed::addJig(*db, jig);
    }

    // Part setups give B100 and B200 the descriptions shown in the jig grid.
    void describe()
    {
        seed::addPartSetup(*db, "B100", "Front bumper", "J100", cell, "All", "Body", 2, 1, true);
        seed::addPartSetup(*db, "B200", "Rear bumper", "J100", cell, "All", "Body", 2, 1, true);
    }

    // The screen is created without a parent. A test may delete it itself, and otherwise cleanup
    // closes it.
    UnloadScreen *open()
    {
        auto *s = new UnloadScreen(st.context());
        s->show();
        return s;
    }
};

FlexGrid *grid(QWidget *s, const char *name) { return control<FlexGrid>(s, name); }
QWidget *frame(QWidget *s, const char *name) { return control<QWidget>(s, name); }
void click(QWidget *s, const char *button) { control<QPushButton>(s, button)->click(); }

// Types `digits` on the on-screen keyboard and presses its "OK".
ModalScript::Handler typeOnKeyboard(const QString &digits)
{
    return [digits](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("keyb"));
        for (const QChar digit : digits) {
            const int key = digit == QLatin1Char('0') ? 35 : 26 + digit.digitValue() - 1;
            ModalScript::click(d, QStringLiteral("Command1_%1").arg(key));
        }
        ModalScript::click(d, QStringLiteral("Command1_41"));
    };
}

} // namespace

class TestUnloadForm : public QObject
{
    Q_OBJECT
private slots:
    // The screens are registered once, before any test opens one.
    void initTestCase() { registerStationScreens(); }
    void cleanup() { closeAllScreens(); }
    void openingFromTheList_data() { addEngineColumn(); addEngineRows(); }
    void openingFromTheList();
    void countedJigThroughTheGrid();
    void countedJigLabelsWaitOnceForASilentServer();
    void everyOpeningStartsOnTheFirstPage();
    void addCommentClearsTheBox();
    void colourCorrection_data() { addEngineColumn(); addEngineRows(); }
    void colourCorrection();
    void keptPartShowsItsStatus_data();
    void keptPartShowsItsStatus();
    void unloadThroughTheForm_data() { addEngineColumn(); addEngineRows(); }
    void unloadThroughTheForm();
};

void TestUnloadForm::openingFromTheList()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    ModalScript modals;
    // An empty list: a touch on its header opens nothing.
    UnloadScreen *empty = f.open();
    // Row 0 is the list's header, and touching it opens nothing.
    QVERIFY(grid(empty, "loadgrid")->touch(0, PlanCol::Description));
    QVERIFY(!frame(empty, "loadframe")->isVisible());
    delete empty;

    f.describe();
    const seed::JigIds ids = f.addJig("1p", {{"B100", 999, 1, "Loaded", true},
                                             {"B200", 999, 1, "Empty"}},
                                      QStringLiteral("Mind the clips"));
    UnloadScreen *s = f.open();
    FlexGrid *list = grid(s, "loadgrid");
    // Even with a jig present, touching the header leaves the dialog hidden.
    QVERIFY(list->touch(0, PlanCol::Description));
    QVERIFY(!frame(s, "loadframe")->isVisible());

    // The list shows the jig's own comment, not "Replace empties".
    QCOMPARE(list->text(1, PlanCol::Comment), QStringLiteral("Mind the clips"));
    QVERIFY(list->touch(1, PlanCol::Description));
    QVERIFY(frame(s, "loadframe")->isVisible());
    QCOMPARE(control<QLineEdit>(s, "Text1")->text(), QStringLiteral("Mind the clips"));
    FlexGrid *jig = grid(s, "jiggrid");
    // One header row and two part rows. Only the first four columns have headings; the zero widths
    // hide the data columns and column 7, the label flag, is 500 wide.
    QCOMPARE(jig->cols(), 11);
    QCOMPARE(jig->rows(), 3);
    const QStringList headers = {"Jig Code", "Description", "Colour", "Status"};
    const QList<int> widths = {3000, 6000, 4000, 1500, 0, 0, 0, 500, 0, 0, 0};
    for (int c = 0; c < 11; ++c) {
        QCOMPARE(jig->text(0, c), headers.value(c));
        QCOMPARE(jig->colWidth(c), widths.at(c));
    }
    QCOMPARE(jig->text(1, Code), QStringLiteral("B100"));
    QCOMPARE(jig->text(1, Description), QStringLiteral("Front bumper"));
    QCOMPARE(jig->text(1, Result), QStringLiteral("OK"));
    QCOMPARE(jig->cellBackColor(1, Result), green);
    QCOMPARE(jig->text(1, PartId).toLongLong(), ids.partIds.first());
    QCOMPARE(jig->text(1, LabelFlag), QStringLiteral("Y"));
    QCOMPARE(jig->text(1, Assembly), QStringLiteral("Y"));
    QCOMPARE(jig->text(2, Result), QStringLiteral("Empty"));
    QCOMPARE(jig->cellBackColor(2, Result), grey);
    QCOMPARE(jig->rowHeight(1), 800);

    // The result cycle on the result cell only.
    QVERIFY(jig->touch(1, Description));
    QCOMPARE(jig->text(1, Result), QStringLiteral("OK"));
    QVERIFY(jig->touch(1, Result));
    QCOMPARE(jig->text(1, Result), QStringLiteral("NG"));
    QCOMPARE(jig->cellBackColor(1, Result), red);
    // Row 2 starts as Empty, so its first touch gives OK.
    QVERIFY(jig->touch(2, Result));
    QCOMPARE(jig->text(2, Result), QStringLiteral("OK"));

    // "Cancel" hides the dialog; the next opening shows the jig as it is kept.
    click(s, "Command5");
    QVERIFY(!frame(s, "loadframe")->isVisible());
    // Touching a different column of the same list row opens the jig too.
    QVERIFY(list->touch(1, PlanCol::Jig));
    QCOMPARE(jig->text(1, Result), QStringLiteral("OK"));
    QCOMPARE(jig->text(2, Result), QStringLiteral("Empty"));
    QVERIFY(modals.unexpected().isEmpty());
}

void TestUnloadForm::countedJigThroughTheGrid()
{
    Floor f(Engine::SQLite);
    f.describe();
    const seed::JigIds ids = f.addJig("batch", {{"B100", 999, 10, "Loaded", true}});
    f.db->insert("jig_detail_parts",
                 {{"jig_detail_id", ids.partIds.first()}, {"loaded", 10}, {"empty", 0}});
    ModalScript modals;
    UnloadScreen *s = f.open();
    QVERIFY(grid(s, "loadgrid")->touch(1, PlanCol::Description));
    FlexGrid *jig = grid(s, "jiggrid");
    // A counted jig shows 22 columns, with the loaded count in column 3 under the "Loaded"
    // heading.
    QCOMPARE(jig->cols(), 22);
    QCOMPARE(jig->text(0, 3), QStringLiteral("Loaded"));
    QCOMPARE(jig->text(1, 3), QStringLiteral("10"));
    QCOMPARE(jig->colWidth(OkCount), 0);

    // The one-row view of the row's counts.
    QVERIFY(jig->touch(1, 3));
    QCOMPARE(jig->colWidth(Code), 0);
    QCOMPARE(jig->colWidth(OkCount), 1000);
    // OkMore raises OK from its starting value of 10 to 11.
    QVERIFY(jig->touch(1, OkMore));
    QCOMPARE(jig->text(1, OkCount), QStringLiteral("11"));
    modals.expectOk();
    // A total of 11 against 10 loaded gives a message and leaves the one-row view open.
    QVERIFY(jig->touch(1, CheckCell));
    QTRY_COMPARE(modals.messages(),
                 QStringList{"More parts unloaded than loaded! -  10 were loaded you have "
                             "entered  11"});
    QCOMPARE(jig->colWidth(OkCount), 1000);
    // Two OkLess touches take OK to 9. The check then asks the "mark the rest as empty" question,
    // and the queued OK answers it yes.
    QVERIFY(jig->touch(1, OkLess));
    QVERIFY(jig->touch(1, OkLess));
    modals.expectOk();
    QVERIFY(jig->touch(1, CheckCell));
    QTRY_COMPARE(modals.messages().size(), 2);
    // Passed: the list view again, the row showing its OK count.
    QCOMPARE(jig->colWidth(OkCount), 0);
    QCOMPARE(jig->colWidth(Code), 3000);
    // After the pass, column 3 shows the OK count of 9 instead of the loaded 10.
    QCOMPARE(jig->text(1, 3), QStringLiteral("9"));
    QVERIFY(modals.unexpected().isEmpty());
}

// The labels of one Unload are one action's: a print server that does not answer is waited
// for at the first label only; every label is told and goes to a PDF file.
void TestUnloadForm::countedJigLabelsWaitOnceForASilentServer()
{
    Floor f(Engine::SQLite);
    f.describe();
    // With PDF printing off, labels go to the print server first.
    f.st.settings().printsToPdf = false;
    readLabelLayout(f.st.settings());
    const seed::JigIds ids = f.addJig("batch", {{"B100", 999, 10, "Loaded", true},
                                                {"B200", 999, 10, "Loaded", true}});
    for (const qint64 id : ids.partIds)
        f.db->insert("jig_detail_parts", {{"jig_detail_id", id}, {"loaded", 10}, {"empty", 0}});
    ImitatedPrinting printing;
    // One printer, Zebra, is listed and is the default, but its jobs never get an answer.
    printing->printers = QStringList{QStringLiteral("Zebra")};
    printing->defaultPrinter = QStringLiteral("Zebra");
    printing->jobs = PrintAnswer::NoAnswer;
    ModalScript modals;
    UnloadScreen *s = f.open();
    QVERIFY(grid(s, "loadgrid")->touch(1, PlanCol::Description));
    // One OK is queued for each of the two label messages.
    modals.expectOk();
    modals.expectOk();
    // Command4 is the dialog's Unload.
    click(s, "Command4");
    // Status 3 is what the tests expect after an unload; the plan row is seeded with 2.
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
    const QString printed = QDir::toNativeSeparators(QDir(f.st.root()).filePath("printed"));
    QStringList told;
    for (const qint64 id : ids.partIds) {
        told.append(QStringLiteral("The label for part %1 was not printed: the print server did "
                                   "not answer within 3.5 seconds. It was written as a PDF file "
                                   "into \"%2\".")
                        .arg(id)
                        .arg(printed));
    }
    QCOMPARE(modals.messages(), told);
    // Only the first label is submitted to the server; the second goes straight to a PDF without
    // waiting again.
    QCOMPARE(printing->submits, 1);
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(' ')));
}

void TestUnloadForm::everyOpeningStartsOnTheFirstPage()
{
    Floor f(Engine::SQLite);
    QVector<seed::Position> parts;
    for (int k = 0; k < 30; ++k)
        parts.append({QStringLiteral("P%1").arg(k)});
    // Thirty part rows, so page down moves 1 to 14 to 27.
    f.addJig("1p", parts);
    UnloadScreen *s = f.open();
    FlexGrid *list = grid(s, "loadgrid");
    FlexGrid *jig = grid(s, "jiggrid");
    QVERIFY(list->touch(1, PlanCol::Description));
    QCOMPARE(jig->topRow(), 1);
    // Command6 pages down, and two clicks take the rules' top row to 27.
    click(s, "Command6");
    click(s, "Command6");
    QCOMPARE(s->dialog().rules().topRow(), 27);
    QVERIFY(jig->topRow() > 1);
    // Command5 cancels. Reopening the same jig starts on row 1, and one page down gives 14.
    click(s, "Command5");
    QVERIFY(list->touch(1, PlanCol::Description));
    QCOMPARE(jig->topRow(), 1);
    click(s, "Command6");
    QCOMPARE(s->dialog().rules().topRow(), 14);
}

void TestUnloadForm::addCommentClearsTheBox()
{
    Floor f(Engine::SQLite);
    const seed::JigIds ids = f.addJig("1p", {{"B100"}, {"B200"}});
    ModalScript modals;
    UnloadScreen *s = f.open();
    QVERIFY(grid(s, "loadgrid")->touch(1, PlanCol::Description));
    auto *box = control<QLineEdit>(s, "mycomment");
    box->setText(QStringLiteral("Scratched"));

    // No row touched since the opening.
    modals.expectOk();
    click(s, "Command8");
    QCOMPARE(modals.messages(), QStringList{"Please select a row"});
    QCOMPARE(box->text(), QStringLiteral("Scratched"));
    QCOMPARE(f.count("comments"), 0);

    // Touching row 2 of the jig grid marks the second part as touched, without using the result
    // cell.
    QVERIFY(grid(s, "jiggrid")->touch(2, Code));
    // Command8 adds the comment. On success it is stored for partIds.at(1) and the box is cleared.
    click(s, "Command8");
    const Recordset rows = f.db->query("SELECT * FROM comments");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().integer("jigdetail_id"), ids.partIds.at(1));
    QCOMPARE(rows.first().text("location"), QStringLiteral("paint unload"));
    QCOMPARE(rows.first().text("comment"), QStringLiteral("Scratched"));
    QCOMPARE(box->text(), QString());
    QVERIFY(modals.unexpected().isEmpty());
}

void TestUnloadForm::colourCorrection()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    // Demand 1500 is set up with slots, and the first part is linked to it.
    addDemandWithSlots(*f.db, 1500);
    const seed::JigIds ids = f.addJig("1p", {{"B100", 1500}, {"B200", 999}});
    ModalScript modals;
    UnloadScreen *s = f.open();
    // The colour list is there from the screen's load: an empty code shows an empty cell.
    FlexGrid *colours = grid(s, "coloursgrid");
    // A header row plus the three seeded colours. The list is filled when the screen loads, before
    // any jig is opened.
    QCOMPARE(colours->rows(), 4);
    QCOMPARE(colours->text(3, 0), QStringLiteral("Hunter's Green"));
    QCOMPARE(colours->text(3, 1), QString());
    QCOMPARE(colours->text(1, 1), QStringLiteral("K1"));

    QVERIFY(grid(s, "loadgrid")->touch(1, PlanCol::Description));
    // Command11 opens the colour frame.
    click(s, "Command11");
    QVERIFY(frame(s, "colourframe")->isVisible());
    // Nothing chosen yet.
    modals.expectOk();
    // Command12_2 confirms the colour. With nothing chosen it shows this box and keeps the frame
    // open.
    click(s, "Command12_2");
    QCOMPARE(modals.boxes(), QStringList{"Unload: Please seelct a colour"});
    QVERIFY(frame(s, "colourframe")->isVisible());
    // "Cancel" closes the frame only.
    click(s, "Command12_3");
    QVERIFY(!frame(s, "colourframe")->isVisible());
    QVERIFY(frame(s, "loadframe")->isVisible());

    click(s, "Command11");
    // Row 1 of the colour list is Black.
    QVERIFY(colours->touch(1, 0));
    click(s, "Command12_2");
    QVERIFY(!frame(s, "loadframe")->isVisible());
    QCOMPARE(f.db->query("SELECT colour FROM jig_header WHERE id=?", {ids.jigId}).first()
                 .text("colour"),
             QStringLiteral("Black"));
    // After the correction, the part that was linked to demand 1500 is linked to 999 and keeps
    // 1500 as its history_id. Slot 1 of demand 1500 then reads "Unallocated".
    QCOMPARE(f.part(ids.partIds.at(0)).integer("demand_id"), 999);
    QCOMPARE(f.part(ids.partIds.at(0)).integer("history_id"), 1500);
    QCOMPARE(slotsOf(*f.db, 1500).at(1), QStringLiteral("Unallocated"));
    // The list is read again: the jig stays in it with its new colour.
    QCOMPARE(grid(s, "loadgrid")->text(1, PlanCol::Colour), QStringLiteral("Black"));
    QVERIFY(modals.unexpected().isEmpty());
}

void TestUnloadForm::keptPartShowsItsStatus_data()
{
    QTest::addColumn<QString>("batchtype");
    QTest::addColumn<QString>("other");   // what the other part's status cell shows
    // The other part's status cell shows OK in position mode and its loaded count of 4 when
    // counted.
    QTest::newRow("one part a position") << "1p" << "OK";
    QTest::newRow("counted") << "batch" << "4";
}

// A part another cell moved while the jig was in the line shows its own status, whole, on
// grey, and a touch gives it no result or counts. "Unload" leaves it as it is.
void TestUnloadForm::keptPartShowsItsStatus()
{
    QFETCH(QString, batchtype);
    QFETCH(QString, other);
    Floor f(Engine::SQLite);
    f.describe();
    // The first part is seeded as "Mezzanine" instead of Loaded; both get count rows with 4
    // loaded.
    const seed::JigIds ids = f.addJig(batchtype, {{"B100", 999, 4, "Mezzanine"},
                                                  {"B200", 999, 4, "Loaded"}});
    for (const qint64 id : ids.partIds)
        f.db->insert("jig_detail_parts", {{"jig_detail_id", id}, {"loaded", 4}, {"empty", 0}});
    ModalScript modals;
    UnloadScreen *s = f.open();
    QVERIFY(grid(s, "loadgrid")->touch(1, PlanCol::Description));
    FlexGrid *jig = grid(s, "jiggrid");
    QCOMPARE(jig->text(1, Result), QStringLiteral("Mezzanine"));
    QCOMPARE(jig->cellBackColor(1, Result), grey);
    // The status text fits whole in its cell.
    QVERIFY(jig->cellFits(1, Result));
    // The touch neither cycles a result nor opens the one-row view.
    jig->touch(1, Result);
    QCOMPARE(jig->text(1, Result), QStringLiteral("Mezzanine"));
    QCOMPARE(jig->colWidth(Code), 3000);   // still the list view
    QCOMPARE(jig->text(2, Result), other);
    QCOMPARE(jig->cellBackColor(2, Result), green);

    click(s, "Command4");
    QTRY_VERIFY(!frame(s, "loadframe")->isVisible());
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
    // After the unload the kept part keeps its status and gets no demand_audit row, while the
    // loaded part becomes Unloaded.
    QCOMPARE(f.part(ids.partIds.at(0)).text("status"), QStringLiteral("Mezzanine"));
    QCOMPARE(f.part(ids.partIds.at(1)).text("status"), QStringLiteral("Unloaded"));
    QCOMPARE(rowCount(*f.db, "demand_audit", "jig_detail_id=?", {ids.partIds.at(0)}), 0);
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(' ')));
}

void TestUnloadForm::unloadThroughTheForm()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    f.describe();
    // The trolley check makes Unload require both the jig number and the trolley number.
    f.db->exec("UPDATE settings SET trolleycheck=1 WHERE line=?", {cell});
    // A parts message for B100 on route 2 at this cell's location. It shows on the next-step frame
    // as "To assembly 1".
    f.db->insert("partsmessages", {{"message", "To assembly"}, {"location", location},
                                   {"route", 2}, {"code", "B100"}, {"exclusion", "All"}});
    const seed::JigIds ids = f.addJig("1p", {{"B100", 999, 1, "Loaded", true},
                                             {"B200", 999, 1, "Loaded", true}});
    // A second jig that is not unloaded and so stays in the list afterwards.
    const seed::JigIds other = f.addJig("1p", {{"B100"}});
    ModalScript modals;
    UnloadScreen *s = f.open();
    QVERIFY(grid(s, "loadgrid")->touch(1, PlanCol::Description));
    FlexGrid *jig = grid(s, "jiggrid");
    // One touch on row 2's result turns it from OK to NG.
    QVERIFY(jig->touch(2, Result));   // the rear bumper NG

    // Under the trolley check both numbers are wanted.
    modals.expectOk();
    click(s, "Command4");
    QCOMPARE(modals.boxes(), QStringList{"Unload: Check Jig and trolley number please"});
    QCOMPARE(f.plan(ids.planId).integer("status"), 2);

    // Typing "012" on the keyboard leaves "12" in the jig number box.
    modals.expect(typeOnKeyboard("012"));
    QTest::mouseClick(control<QLineEdit>(s, "myjignum"), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(s, "myjignum")->text(), QStringLiteral("12"));
    modals.expect(typeOnKeyboard("7"));
    QTest::mouseClick(control<QLineEdit>(s, "mytrolleynum"), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(s, "mytrolleynum")->text(), QStringLiteral("7"));

    // The NG part's analysis is closed without a pick; the rework stays out of the plan.
    QString analysed;
    // The NG part opens the "scrapanaly" dialog, which is rejected. The queued Cancel then answers
    // no to adding the rework back to the plan.
    modals.expect([&analysed](QDialog *d) {
        analysed = d->objectName();
        d->reject();
    });
    modals.expectCancel();
    click(s, "Command4");
    QCOMPARE(analysed, QStringLiteral("scrapanaly"));
    QCOMPARE(modals.messages(), QStringList{"Add the rework back to the plan?"});
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
    QCOMPARE(f.part(ids.partIds.at(0)).text("status"), QStringLiteral("Unloaded"));
    // The NG part is stored as Rejected and takes jig number 12 from the box.
    QCOMPARE(f.part(ids.partIds.at(1)).text("status"), QStringLiteral("Rejected"));
    QCOMPARE(f.part(ids.partIds.at(1)).integer("jignum"), 12);
    // A label file for the first part, named after the printer and the part id, is written into
    // the label folder.
    QVERIFY(QFile::exists(QDir(f.st.labelFolder())
                              .filePath(QStringLiteral("TestPrinter_%1.txt")
                                            .arg(ids.partIds.first()))));

    // The next step stays in front of the dialog until its "OK"; then the list is read
    // again, without the jig.
    QWidget *next = frame(s, "nextframe");
    QVERIFY(next->isVisible());
    QCOMPARE(control<QLabel>(s, "nextlabel_0")->text(), QStringLiteral("To assembly 1"));
    // Command9 is the next-step frame's OK. After it, the list is read again and holds only the
    // header and the other jig.
    click(s, "Command9");
    QVERIFY(!next->isVisible());
    QVERIFY(!frame(s, "loadframe")->isVisible());
    QCOMPARE(grid(s, "loadgrid")->rows(), 2);
    QCOMPARE(grid(s, "loadgrid")->text(1, PlanCol::Id).toLongLong(), other.planId);
    // Every queued modal handler was used.
    QCOMPARE(modals.pending(), 0);
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(' ')));
}

// QTEST_MAIN supplies main, and the moc include is needed because Q_OBJECT is declared in this
// .cpp.
QTEST_MAIN(TestUnloadForm)
#include "tst_unloadform.moc"
