// The batch planner's screen: its start on the planner machine's files, the lists, the plan
// grid with its change markers, the counts panel, the menu of jigs to show and the screen of
// a week without a plan.

#include "planfolder.h"
#include "planseed.h"
#include "teststation.h"

#include "batchplanner/tovranebatch.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "startup/confirmation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The colour of every seeded batch and of both products.
const QString flameRed = QStringLiteral("Flame red");

// Line 2 in week 7: a batch of three door mirrors; then bumpers, one of whose jigs was a
// trolley jig one cycle earlier; a bumper on a jig that did not run then; and one whose jig
// was another cam jig. Beyond the first 40 positions, a batch of the next cycle.
struct PlannerFloor : TestPlanFolder
{
    // SQLite unless a test asks for PostgreSQL or takes the engine from its data.
    explicit PlannerFloor(TestStation::Engine engine = TestStation::Engine::SQLite)
        : TestPlanFolder(engine, QStringLiteral("2"))
    {
        writeDriveFile(QStringLiteral("paintline.txt"), "2,3\r\n");
        // Week 7, one jig every 1.5 minutes and 11 jigs in the line. The recalculations below move
        // 14:03 on by 1.5 minutes to 14:04:30, shown as 14:04.
        seed::addPlanSetup(*db, QStringLiteral("2"), 1.5, 11, 7);
        // The empty-jig reasons are listed after None, in this order.
        for (const char *reason : {"Jig damaged", "No parts in stock"})
            seed::addEmptyReason(*db, QLatin1String(reason));
        seed::addChangeReason(*db, QStringLiteral("Planning change"));
        // Instructions Mask holes and six parts on each of two sides; for three jigs the panel
        // shows 18 and 18 and the grid shows 36 parts.
        seed::addProduct(*db, {"Door mirror", flameRed, true, "Mask holes", 6, 6});
        seed::addProduct(*db, {"Bumper", flameRed});
        // Trolley and cam are the words the grid's change markers show.
        seed::addJigType(*db, QStringLiteral("JM1"), QStringLiteral("trolley"));
        seed::addJigType(*db, QStringLiteral("JB1"), QStringLiteral("cam"));
        seed::addJigType(*db, QStringLiteral("JB2"), QStringLiteral("cam"));
        // Cycle 7001 was loaded with JM1 on jigs 1 to 4 and JB1 on jig 6. Against it, batch 500 on
        // jig 1 keeps its jig type and shows its instructions. Batch 503 starts on jig 4, the last
        // of 90's trolley jigs, and is marked yellow. Batch 505 on jig 7 had no jig there and is
        // marked with nothing. Batch 506 on jig 6 takes over a cam jig and is marked red.
        addBatch(90, 7001, 1, "JM1", 4, 2);   // the cycle before, loaded
        addBatch(94, 7001, 6, "JB1", 1, 2);
        // Status 1 is waiting and 2 is loaded; the three door mirrors wait at the head of the
        // grid.
        addBatch(500, 7002, 1, "JM1", 3, 1, "Door mirror", 6, 6);
        addBatch(503, 7002, 4, "JB1", 2, 1);
        addBatch(505, 7002, 7, "JB2", 1, 1);
        addBatch(506, 7002, 6, "JB2", 1, 1);
        addBatch(700, 7003, 1, "JB1", 2, 1);
    }

    // Undoes any Clock::pin of the test, so a pinned time does not reach the next test.
    ~PlannerFloor() { Clock::release(); }

    // Seeds the given number of jig rows with plan URNs counting up from urn, all with the same
    // fields.
    void addBatch(qint64 urn, qint64 cycle, int firstJig, const char *jigtype, int jigs,
                  int status, const char *description = "Bumper", int ppj = 2,
                  const QVariant &ppj2 = {})
    {
        seed::PlanRow row;
        row.planUrn = urn;
        row.line = QStringLiteral("2");
        row.cycle = cycle;
        row.jignumber = firstJig;
        row.jigtype = QLatin1String(jigtype);
        row.description = QLatin1String(description);
        row.colour = flameRed;
        row.partsperjig = ppj;
        row.partsperjig2 = ppj2;
        row.status = status;
        // Every row shares this forecast, so the grid's F'cast in column reads 14:03 until a
        // recalculation.
        row.fcastin = testDayAt("14:03");
        seed::addPlanBatch(*db, row, jigs);
    }
};

// The texts of all entries in list order, the prompt entry included.
QStringList entries(QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

template<class T>
T *child(QWidget *w, const QString &name)
{
    return control<T>(w, name);
}

QString boxText(QWidget *w, const QString &name)
{
    return child<QLineEdit>(w, name)->text();
}

void click(QWidget *w, const QString &name)
{
    child<QAbstractButton>(w, name)->click();
}

// setCurrentIndex alone does not emit activated, which Qt keeps for a user's choice, so the helper
// emits it as a click would.
void choose(QComboBox *list, const QString &entry)
{
    const int index = list->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The planner's screen, open and shown, with the controls of the head batch's reasons.
struct PlannerScreen
{
    // Opened on construction. The QPointer turns null if the screen is deleted, and it stays null
    // when open fails.
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QComboBox *emptyReasons = nullptr;
    QComboBox *changeReasons = nullptr;
    QCheckBox *changeload = nullptr;

    PlannerScreen()
    {
        // When open fails the control pointers stay null, so tests check planner before using
        // them.
        if (!planner)
            return;
        planner->show();
        emptyReasons = child<QComboBox>(planner, "emptyreasonlist");
        changeReasons = child<QComboBox>(planner, "changeloadlist");
        changeload = child<QCheckBox>(planner, "changeload");
    }
};

// Answers a message box with the button given.
ModalScript::Handler answer(QDialogButtonBox::StandardButton button)
{
    // Runs for the next modal the script meets; anything other than a message box is warned about
    // and rejected so that it closes.
    return [button](QDialog *dialog) {
        auto *box = qobject_cast<MessageBox *>(dialog);
        if (!box) {
            qWarning() << "Expected a message box, got" << dialog->objectName();
            dialog->reject();
            return;
        }
        box->button(button)->click();
    };
}

qint64 planStatus(Db &db, qint64 urn)
{
    // Reads the row again on each call, so it shows what the screen has written.
    return db.query(QStringLiteral("SELECT status FROM paintplan WHERE plan_urn=?"), {urn})
        .first()
        .integer(QStringLiteral("status"));
}

} // namespace

class TestTovraneBatch : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after every test function, so a screen left open does not reach the next
    // test.
    void cleanup();
    void opensOnTheWeeksPosition();
    void menuChoosesTheJigsToShow();
    void weekWithoutAPlanStaysOpen();
    void startFailures_data();
    void startFailures();
    void loadAndGoBack();
    void panelOfNoBatch();
    void recalculationByMenuAndTimer();
    void timerKeepsThePlannersChoices();
    // ServerRestart::addRows supplies the serverBack column the test fetches.
    void timerMeetsARestartedServer_data() { ServerRestart::addRows(); }
    void timerMeetsARestartedServer();
    void timerWaitsForTheServer_data() { addServerBackUnderTheMessageRow(); }
    void timerWaitsForTheServer();
    void recalculationRefused_data();
    void recalculationRefused();
    void anotherPlannerLoadedTheHead_data();
    void anotherPlannerLoadedTheHead();
    void anotherPlannerMovedTheWeek_data();
    void anotherPlannerMovedTheWeek();
    void moveToTheNextWeek_data();
    void moveToTheNextWeek();
    void changeThePart();
};

void TestTovraneBatch::cleanup()
{
    closeAllScreens();
}

void TestTovraneBatch::opensOnTheWeeksPosition()
{
    PlannerFloor floor;
    ModalScript script;
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    planner->show();
    // A planned week opens without any box or message.
    QVERIFY(script.boxes().isEmpty() && script.messages().isEmpty());
    QCOMPARE(planner->objectName(), QStringLiteral("tovranebatch"));
    QCOMPARE(planner->windowTitle(), QStringLiteral("Kessivar - Loading System - Line 2"));
    QCOMPARE(entries(child<QComboBox>(planner, "emptyreasonlist")),
             (QStringList{"None", "Jig damaged", "No parts in stock"}));
    QCOMPARE(entries(child<QComboBox>(planner, "changeloadlist")),
             (QStringList{"None", "Planning change"}));
    // Products are listed in name order after the prompt, not in the order they were seeded.
    QCOMPARE(entries(child<QComboBox>(planner, "partlist")),
             (QStringList{"Choose a part", "Bumper", "Door mirror"}));
    QVERIFY(child<QComboBox>(planner, "emptyreasonlist")->isHidden());
    QVERIFY(child<QComboBox>(planner, "changeloadlist")->isHidden());
    QVERIFY(!child<QCheckBox>(planner, "changeload")->isChecked());
    QVERIFY(child<QWidget>(planner, "confirmframe")->isHidden());
    QVERIFY(child<QWidget>(planner, "Newpartframe")->isHidden());
    QVERIFY(child<QWidget>(planner, "changepart")->isHidden());

    // The grid: a row per batch, the change markers in place of the instructions.
    auto *grid = child<FlexGrid>(planner, "jiggrid");
    // Nine columns: the product in 0, jigs in 1, parts in 2, colour in 3, the forecast in 7 and
    // the plan URN in 8.
    QCOMPARE(grid->cols(), 9);
    QCOMPARE(grid->text(0, 7), QStringLiteral("F'cast in"));
    QCOMPARE(grid->colWidth(0), 3000);
    // A header row and the four batches 500, 503, 505 and 506; 700 lies beyond the 40 positions
    // shown.
    QCOMPARE(grid->rows(), 5);
    QCOMPARE(grid->text(1, 0), QStringLiteral("Door mirror"));
    QCOMPARE(grid->text(1, 1), QStringLiteral("3"));
    // Three jigs with six parts on each of two sides: 3 × (6 + 6) = 36.
    QCOMPARE(grid->text(1, 2), QStringLiteral("36"));
    QCOMPARE(grid->text(1, 6), QStringLiteral("Mask holes"));
    QCOMPARE(grid->text(1, 7), QStringLiteral("Tue-05 14:03"));
    QCOMPARE(grid->text(1, 8), QStringLiteral("500"));
    // The head batch keeps its jig type, so its instructions show without a colour.
    QVERIFY(!grid->cellBackColor(1, 6).isValid());
    QCOMPARE(grid->text(2, 6), QStringLiteral(" change trolley"));
    QCOMPARE(grid->cellBackColor(2, 6), QColor(255, 255, 0));
    QCOMPARE(grid->text(3, 6), QString());
    QCOMPARE(grid->text(4, 6), QStringLiteral(" change cam"));
    QCOMPARE(grid->cellBackColor(4, 6), QColor(255, 0, 0));

    // The panel of the door mirrors: two sides of six parts on three jigs.
    QCOMPARE(boxText(planner, "mynojigs"), QStringLiteral("3"));
    // 3 jigs × 6 parts per side = 18.
    QCOMPARE(boxText(planner, "myvirgin_0"), QStringLiteral("18"));
    QCOMPARE(boxText(planner, "myvirgin_1"), QStringLiteral("18"));
    QCOMPARE(boxText(planner, "myrework_1"), QStringLiteral("0"));
    QCOMPARE(boxText(planner, "myplandescription"), QStringLiteral("Door mirror"));
    QCOMPARE(boxText(planner, "mycolour"), flameRed);
    QCOMPARE(boxText(planner, "myinstructions"), QStringLiteral("Mask holes"));
    // The door mirror has counts for sides 0 and 1 only, so side 2's controls are hidden.
    for (const char *name : {"myvirgin_1", "myempty_1", "changenumber_2", "changenumber_7",
                             "Label1_0", "Label1_1"})
        QVERIFY2(child<QWidget>(planner, QLatin1String(name))->isVisible(), name);
    for (const char *name : {"myvirgin_2", "myrework_2", "changenumber_8", "changenumber_11",
                             "Label1_2"})
        QVERIFY2(child<QWidget>(planner, QLatin1String(name))->isHidden(), name);
    // The virgin counts cannot be typed in; only the count buttons change them.
    QVERIFY(!child<QLineEdit>(planner, "myvirgin_0")->isEnabled());
    QVERIFY(child<QLabel>(planner, "nodatamessage")->isHidden());

    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    // The minute timer runs while the screen stands on a plan.
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 60000);
    auto *forty = planner->findChild<QAction *>(QStringLiteral("menu_jigs_40"));
    // Forty positions is the starting choice of the jigs menu.
    QVERIFY(forty && forty->isChecked());
}

void TestTovraneBatch::menuChoosesTheJigsToShow()
{
    PlannerFloor floor;
    ModalScript script;
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    auto *grid = child<FlexGrid>(planner, "jiggrid");
    QCOMPARE(grid->rows(), 5);   // the batch at 700 lies beyond the first 40 positions

    planner->findChild<QAction *>(QStringLiteral("menu_jigs_202"))->trigger();
    // The menu item sets the rules' count and refills the grid with it.
    QCOMPARE(planner->rules().numjigstoshow(), 202);
    QCOMPARE(grid->rows(), 6);
    QCOMPARE(grid->text(5, 8), QStringLiteral("700"));
    QStringList checked;
    // The jigs items act as one choice: only the item triggered stays checked.
    for (QAction *item : planner->findChildren<QAction *>()) {
        if (item->objectName().startsWith(QLatin1String("menu_jigs_")) && item->isChecked())
            checked.append(item->objectName());
    }
    QCOMPARE(checked, QStringList{"menu_jigs_202"});
    // A refill starts the reason controls again.
    QVERIFY(child<QComboBox>(planner, "emptyreasonlist")->isHidden());
    QCOMPARE(child<QComboBox>(planner, "emptyreasonlist")->currentText(), QStringLiteral("None"));
}

void TestTovraneBatch::weekWithoutAPlanStaysOpen()
{
    PlannerFloor floor;
    // With every row loaded, week 7 has nothing waiting, and the screen opens on its no-data state
    // instead of closing.
    floor.db->exec(QStringLiteral("UPDATE paintplan SET status=2"));
    ModalScript script;
    // Answers the no-data box shown at open.
    script.expectOk();
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    planner->show();
    const QString message =
        QStringLiteral("No data for week 7. Check with IT department or planning");
    QCOMPARE(script.boxes(), QStringList{QStringLiteral("Kessivar: ") + message});
    QVERIFY(script.messages().isEmpty());
    QVERIFY(script.unexpected().isEmpty());
    QVERIFY(planner->isVisible());
    QCOMPARE(child<QLabel>(planner, "nodatamessage")->text(), message);
    QVERIFY(child<QLabel>(planner, "nodatamessage")->isVisible());
    QVERIFY(child<QWidget>(planner, "jiggrid")->isHidden());
    QVERIFY(!planner->rules().positioned());
    // Without a plan the timer stays off.
    QVERIFY(!planner->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    // Another choice of jigs to show has no plan to show either.
    planner->findChild<QAction *>(QStringLiteral("menu_jigs_60"))->trigger();
    QVERIFY(child<QLabel>(planner, "nodatamessage")->isVisible());

    // Load says why it loads nothing; Go back returns the line's last batch, 700 of week 7.
    script.expectOk();
    click(planner, "Command1");
    script.expectOk();
    click(planner, "Command5");
    // Load's message is the no-data text; Go back asks before it acts.
    QCOMPARE(script.messages(), (QStringList{message, "Return to previous batch?"}));
    QVERIFY(script.unexpected().isEmpty());
    QVERIFY(child<QWidget>(planner, "jiggrid")->isVisible());
    QVERIFY(child<QLabel>(planner, "nodatamessage")->isHidden());
    QCOMPARE(child<FlexGrid>(planner, "jiggrid")->text(1, 8), QStringLiteral("700"));
    // Going back sets the last batch, rows 700 and 701, waiting again.
    QCOMPARE(planStatus(*floor.db, 701), 1);
    // Standing on a plan again restarts the timer.
    QVERIFY(planner->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
}

void TestTovraneBatch::startFailures_data()
{
    using Prepare = std::function<void(PlannerFloor &)>;
    // Each row prepares the fixture in its own way before open is called.
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QStringList>("words");   // what the message names
    QTest::newRow("no plan folder file")
        << Prepare([](PlannerFloor &f) { f.writeDriveFile("paintdrive.txt", QByteArray()); })
        << QStringList{"C:\\paintdrive.txt", "was not found"};
    QTest::newRow("blank plan folder file")
        << Prepare([](PlannerFloor &f) { f.writeDriveFile("paintdrive.txt", " ,x\r\n"); })
        << QStringList{"C:\\paintdrive.txt", "is empty"};
    QTest::newRow("plan folder missing")
        << Prepare([](PlannerFloor &f) {
               // Points the plan folder at a path that does not exist.
               f.writeDriveFile("paintdrive.txt", (f.folder() + "/gone").toLocal8Bit());
           })
        << QStringList{"gone", "does not exist"};
    QTest::newRow("no plan database")
        << Prepare([](PlannerFloor &f) {
               // The fixture's connection is dropped before the database file is removed.
               f.db.reset();
               QFile::remove(QDir(f.folder()).filePath("paintsystem.db"));
           })
        << QStringList{"paintsystem.db", "does not exist"};
    QTest::newRow("no setup row for the line")
        << Prepare([](PlannerFloor &f) { f.writeDriveFile("paintline.txt", "3\r\n"); })
        << QStringList{"setup row", "\"3\""};
    QTest::newRow("database file of an unknown engine")
        << Prepare([](PlannerFloor &f) {
               // The database file names an engine the planner does not know.
               QFile file(QDir(f.folder()).filePath("database.txt"));
               file.open(QIODevice::WriteOnly);
               file.write("oracle\r\n");
           })
        << QStringList{"The batch planner cannot start", "database.txt", "oracle"};
    QTest::newRow("database file with a port that is no number")
        << Prepare([](PlannerFloor &f) {
               QFile file(QDir(f.folder()).filePath("database.txt"));
               file.open(QIODevice::WriteOnly);
               // A PostgreSQL entry whose port field is not a number.
               file.write("postgresql,localhost,abc\r\n");
           })
        << QStringList{"The batch planner cannot start", "database.txt", "\"abc\""};
}

void TestTovraneBatch::startFailures()
{
    using Prepare = std::function<void(PlannerFloor &)>;
    QFETCH(Prepare, prepare);
    QFETCH(QStringList, words);
    PlannerFloor floor;
    // A line without its setup row must not fall back to another line's.
    seed::addPlanSetup(*floor.db, QStringLiteral("1"), 1, 1, 7);
    prepare(floor);
    ModalScript script;
    script.expectOk();
    // Open returns null after exactly one box, and no screen is left visible.
    QVERIFY(!TovraneBatch::open());
    QCOMPARE(script.boxes().size(), 1);
    const QString box = script.boxes().first();
    QVERIFY2(box.startsWith(QLatin1String("Kessivar: ")), qPrintable(box));
    for (const QString &word : words)
        QVERIFY2(box.contains(word), qPrintable(box));
    QVERIFY(visibleScreens().isEmpty());
}

void TestTovraneBatch::loadAndGoBack()
{
    PlannerFloor floor;
    Clock::pin(testDayAt("10:00"));
    ModalScript script;
    PlannerScreen screen;
    QVERIFY(screen.planner);
    // References into the screen's fields, so these names always point at its controls.
    auto &[planner, emptyReasons, changeReasons, changeload] = screen;
    auto *grid = child<FlexGrid>(planner, "jiggrid");

    // One part of side 0 is counted as empty: empty becomes 1, virgin 18 − 1 = 17, and the empty
    // reasons appear.
    click(planner, "changenumber_5");
    QCOMPARE(boxText(planner, "myempty_0"), QStringLiteral("1"));
    QCOMPARE(boxText(planner, "myvirgin_0"), QStringLiteral("17"));
    QVERIFY(emptyReasons->isVisible());
    script.expectOk();
    // Load is refused while the empty reason is None.
    click(planner, "Command1");
    emptyReasons->setCurrentText(QStringLiteral("Jig damaged"));
    // Ticking changed load asks for a reason too, so this Load is refused as well.
    changeload->click();
    QVERIFY(changeReasons->isVisible());
    script.expectOk();
    click(planner, "Command1");
    QCOMPARE(script.messages(), (QStringList{"Please select an empty jigs reason",
                                             "Please select a CHANGE load reason"}));
    // Neither refusal wrote anything.
    QCOMPARE(planStatus(*floor.db, 500), 1);

    changeReasons->setCurrentText(QStringLiteral("Planning change"));
    // With both reasons chosen, Load writes without a further message and shows the confirmation.
    click(planner, "Command1");
    QCOMPARE(script.messages().size(), 2);
    QVERIFY(child<QWidget>(planner, "confirmframe")->isVisible());
    QCOMPARE(child<QLabel>(planner, "confirmtext")->text(),
             QStringLiteral("3 jigs of Door mirror Flame red loaded"));
    // All three jigs, 500 to 502, are loaded.
    QCOMPARE(planStatus(*floor.db, 502), 2);
    QCOMPARE(grid->text(1, 8), QStringLiteral("503"));
    // The next batch starts with the reasons as at the start.
    QVERIFY(emptyReasons->isHidden());
    QCOMPARE(emptyReasons->currentText(), QStringLiteral("None"));
    QVERIFY(!changeload->isChecked());
    QVERIFY(changeReasons->isHidden());
    // Closes the confirmation.
    click(planner, "Command4");
    QVERIFY(child<QWidget>(planner, "confirmframe")->isHidden());

    // Cancelling Go back leaves 503 at the head and 500 loaded.
    script.expectCancel();
    click(planner, "Command5");
    QCOMPARE(grid->text(1, 8), QStringLiteral("503"));
    QCOMPARE(planStatus(*floor.db, 500), 2);
    script.expectOk();
    // Once confirmed, Go back returns the door mirrors to the head and counts them afresh, virgin
    // 18.
    click(planner, "Command5");
    QCOMPARE(script.messages().mid(2),
             (QStringList{"Return to previous batch?", "Return to previous batch?"}));
    QCOMPARE(grid->text(1, 8), QStringLiteral("500"));
    QCOMPARE(planStatus(*floor.db, 500), 1);
    QCOMPARE(boxText(planner, "myvirgin_0"), QStringLiteral("18"));
    QVERIFY(script.unexpected().isEmpty());
}

// The week's last batch, 700, is loaded, and Load is pressed again: the screen stands on no
// batch, and its panel shows none; its count buttons change nothing.
void TestTovraneBatch::panelOfNoBatch()
{
    PlannerFloor floor;
    // Every batch before 700 is loaded, so 700 stands at the head.
    floor.db->exec(QStringLiteral("UPDATE paintplan SET status=2 WHERE plan_urn<700"));
    Clock::pin(testDayAt("10:00"));
    ModalScript script;
    PlannerScreen screen;
    QVERIFY(screen.planner);
    TovraneBatch *planner = screen.planner;
    QCOMPARE(boxText(planner, "myplandescription"), QStringLiteral("Bumper"));
    // Two jigs of two parts each: 4.
    QCOMPARE(boxText(planner, "myvirgin_0"), QStringLiteral("4"));
    // The panel's controls that still show something of a batch.
    const auto batchShown = [planner] {
        QStringList shown;
        for (const char *name : {"mynojigs", "myvirgin_0", "myrework_0", "myempty_0",
                                 "myplandescription", "mycolour", "myinstructions"}) {
            if (!boxText(planner, QLatin1String(name)).isEmpty())
                shown.append(QLatin1String(name));
        }
        for (const char *name : {"myvirgin_1", "myvirgin_2", "changenumber_2", "Label1_0"}) {
            if (child<QWidget>(planner, QLatin1String(name))->isVisible())
                shown.append(QLatin1String(name));
        }
        return shown.join(QLatin1Char(' '));
    };

    // Loads 700, the week's last batch, so the grid keeps only its header.
    click(planner, "Command1");
    QCOMPARE(child<QLabel>(planner, "confirmtext")->text(),
             QStringLiteral("2 jigs of Bumper Flame red loaded"));
    QCOMPARE(child<FlexGrid>(planner, "jiggrid")->rows(), 1);
    QVERIFY2(batchShown().isEmpty(), qPrintable(batchShown()));
    // With no batch, the count buttons change nothing and bring up no reasons.
    click(planner, "changenumber_5");
    click(planner, "changenumber_0");
    QVERIFY2(batchShown().isEmpty(), qPrintable(batchShown()));
    QVERIFY(screen.emptyReasons->isHidden());

    script.expectOk();
    // A second Load says the plan ends and shows the no-data label; 701 stays at status 2.
    click(planner, "Command1");
    QCOMPARE(script.messages(), QStringList{BatchPlanRules::planEnds});
    QVERIFY(child<QLabel>(planner, "nodatamessage")->isVisible());
    QVERIFY2(batchShown().isEmpty(), qPrintable(batchShown()));
    QCOMPARE(planStatus(*floor.db, 701), 2);
    QVERIFY(script.unexpected().isEmpty());
}

void TestTovraneBatch::recalculationByMenuAndTimer()
{
    PlannerFloor floor;
    Clock::pin(testDayAt("15:20"));
    ModalScript script;
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    auto *grid = child<FlexGrid>(planner, "jiggrid");
    // The last loaded jig of the line went in at 14:03: the next 1.5 minutes later.
    script.expectOk();
    // The menu's recalculation says so in a box and leaves the caption as it was.
    planner->findChild<QAction *>(QStringLiteral("menu_recal_do"))->trigger();
    QCOMPARE(script.boxes(), QStringList{"Paint Plan: Load times re-calculated"});
    // 14:03 plus 90 seconds is 14:04:30, shown to the minute.
    QCOMPARE(grid->text(1, 7), QStringLiteral("Tue-05 14:04"));
    QCOMPARE(planner->windowTitle(), QStringLiteral("Kessivar - Loading System - Line 2"));

    // Every tenth tick of the minute timer recalculates and says when in the caption.
    floor.db->exec(QStringLiteral("UPDATE paintplan SET fcastin=? WHERE status=1"),
                   {testDayAt("09:00")});
    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    // A 1 ms interval runs the ten ticks at once; QTRY_COMPARE waits for the caption.
    timer->setInterval(1);
    QTRY_COMPARE(planner->windowTitle(),
                 QStringLiteral("Kessivar - Loading system - in times recalculated at 15:20"));
    QCOMPARE(grid->text(1, 7), QStringLiteral("Tue-05 14:04"));
    // The timer's recalculation adds no box.
    QCOMPARE(script.boxes().size(), 1);
}

// The ten-minute recalculation reads the grid again under the planner's hands: the counts,
// the reasons and the changed-load choice he set for the head batch stay.
void TestTovraneBatch::timerKeepsThePlannersChoices()
{
    PlannerFloor floor;
    Clock::pin(testDayAt("15:20"));
    ModalScript script;
    PlannerScreen screen;
    QVERIFY(screen.planner);
    auto &[planner, emptyReasons, changeReasons, changeload] = screen;
    // One part empty and one rework: virgin 18 − 1 − 1 = 16.
    click(planner, "changenumber_5");
    click(planner, "changenumber_4");
    emptyReasons->setCurrentText(QStringLiteral("Jig damaged"));
    changeload->click();
    changeReasons->setCurrentText(QStringLiteral("Planning change"));

    // Ten ticks of the minute timer, at once.
    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->setInterval(1);
    QTRY_COMPARE(planner->windowTitle(),
                 QStringLiteral("Kessivar - Loading system - in times recalculated at 15:20"));
    // Stopped so that no later tick changes the screen while it is checked.
    timer->stop();
    QCOMPARE(child<FlexGrid>(planner, "jiggrid")->text(1, 7), QStringLiteral("Tue-05 14:04"));
    QCOMPARE(boxText(planner, "myempty_0"), QStringLiteral("1"));
    QCOMPARE(boxText(planner, "myrework_0"), QStringLiteral("1"));
    QCOMPARE(boxText(planner, "myvirgin_0"), QStringLiteral("16"));
    QVERIFY(emptyReasons->isVisible());
    QCOMPARE(emptyReasons->currentText(), QStringLiteral("Jig damaged"));
    QVERIFY(changeload->isChecked());
    QVERIFY(changeReasons->isVisible());
    // The load writes the kept counts and reasons; 502, the batch's last row, is read back.
    click(planner, "Command1");
    const Row row = floor.plan(502);
    QCOMPARE(row.integer("reworkin"), 1);
    QCOMPARE(row.integer("emptyin"), 1);
    QCOMPARE(row.text("reasonforemptys"), QStringLiteral("Jig damaged"));
    QCOMPARE(row.text("loadchangereason"), QStringLiteral("Planning change"));

    // A new head batch starts afresh.
    QVERIFY(emptyReasons->isHidden());
    QVERIFY(!changeload->isChecked());
    QCOMPARE(boxText(planner, "myempty_0"), QStringLiteral("0"));
    QVERIFY(script.messages().isEmpty());
}

// The server restarts while the planner stands idle. The timer's recalculation meets the
// connection the restart ended and goes on, on a new one, without a word; while the server
// is still away, the screen says so in a timer's words, and the grid and the times stay.
void TestTovraneBatch::timerMeetsARestartedServer()
{
    QFETCH(bool, serverBack);
    // Only PostgreSQL has a server to restart.
    PlannerFloor floor(TestStation::Engine::PostgreSQL);
    Clock::pin(testDayAt("15:20"));
    ModalScript script;
    PlannerScreen screen;
    QVERIFY(screen.planner);
    TovraneBatch *planner = screen.planner;
    auto *grid = child<FlexGrid>(planner, "jiggrid");
    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    floor.db->exec(QStringLiteral("UPDATE paintplan SET fcastin=? WHERE status=1"),
                   {testDayAt("09:00")});

    // Ten timeouts invoked straight on the timer; the tenth recalculates.
    const auto tenTicks = [timer] {
        for (int i = 0; i < 10; ++i)
            QMetaObject::invokeMethod(timer, "timeout");
    };
    // The helper returns the messages shown: none when the server is back, one when it is still
    // away.
    QCOMPARE(timerMessagesAfterRestart(*floor.db, serverBack, script, tenTicks),
             serverBack ? QStringList()
                        : QStringList{"The load times could not be recalculated: the database "
                                      "server cannot be reached."});
    QVERIFY(script.unexpected().isEmpty());
    // The last loaded jig went in at 14:03: the next one is due 1.5 minutes later.
    QCOMPARE(grid->text(1, 7), serverBack ? QStringLiteral("Tue-05 14:04")
                                          : QStringLiteral("Tue-05 14:03"));
    // The caption names the recalculation only when it ran.
    QCOMPARE(planner->windowTitle(),
             serverBack ? QStringLiteral("Kessivar - Loading system - in times recalculated at "
                                         "15:20")
                        : QStringLiteral("Kessivar - Loading System - Line 2"));
}

// The server is away when the timer recalculates and comes back while its message stands:
// the message closes by itself, the times are recalculated and the caption says so, with
// nobody to press OK.
void TestTovraneBatch::timerWaitsForTheServer()
{
    PlannerFloor floor(TestStation::Engine::PostgreSQL);
    Clock::pin(testDayAt("15:20"));
    ModalScript script;
    PlannerScreen screen;
    QVERIFY(screen.planner);
    TovraneBatch *planner = screen.planner;
    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    floor.db->exec(QStringLiteral("UPDATE paintplan SET fcastin=? WHERE status=1"),
                   {testDayAt("09:00")});

    // Drives the ten ticks while the server is away and brings it back while the message is still
    // open.
    const TimerWait wait = serverBackUnderTheMessage(*floor.db, script, [timer] {
        for (int i = 0; i < 10; ++i)
            QMetaObject::invokeMethod(timer, "timeout");
    });
    QCOMPARE(wait.messages, QStringList{"The load times could not be recalculated: the database "
                                        "server cannot be reached."});
    // The message closed without an answer.
    QVERIFY(wait.closedByItself);
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(child<FlexGrid>(planner, "jiggrid")->text(1, 7), QStringLiteral("Tue-05 14:04"));
    QCOMPARE(planner->windowTitle(),
             QStringLiteral("Kessivar - Loading system - in times recalculated at 15:20"));
}

void TestTovraneBatch::recalculationRefused_data()
{
    addEngineColumn();
    addEngineRows();
}

// A recalculation the database refuses says why, and not that the times were recalculated.
void TestTovraneBatch::recalculationRefused()
{
    QFETCH(TestStation::Engine, engine);
    PlannerFloor floor(engine);
    // In each engine, a trigger aborts every update of paintplan with the text plan refused, so
    // the recalculation's write fails.
    if (engine == TestStation::Engine::PostgreSQL) {
        floor.db->exec("CREATE FUNCTION paintplan_refused() RETURNS trigger AS $$ BEGIN "
                       "RAISE EXCEPTION 'plan refused'; END $$ LANGUAGE plpgsql");
        floor.db->exec("CREATE TRIGGER paintplan_refused BEFORE UPDATE ON paintplan "
                       "FOR EACH ROW EXECUTE FUNCTION paintplan_refused()");
    } else {
        floor.db->exec("CREATE TRIGGER paintplan_refused BEFORE UPDATE ON paintplan BEGIN "
                       "SELECT RAISE(ABORT, 'plan refused'); END");
    }
    ModalScript script;
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    script.expectOk();
    planner->findChild<QAction *>(QStringLiteral("menu_recal_do"))->trigger();
    // No box claims the times were recalculated; the one message carries the database's text.
    QVERIFY(script.boxes().isEmpty());
    QCOMPARE(script.messages().size(), 1);
    QVERIFY2(script.messages().first().contains("plan refused"),
             qPrintable(script.messages().first()));
    QVERIFY(script.unexpected().isEmpty());
    // The forecast keeps 14:03.
    QCOMPARE(child<FlexGrid>(planner, "jiggrid")->text(1, 7), QStringLiteral("Tue-05 14:03"));

    // The timer's recalculation refused says why and leaves the caption as it was.
    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    script.expectOk();
    timer->setInterval(1);
    // Waits for the timer's refusal, the second message.
    QTRY_COMPARE(script.messages().size(), 2);
    timer->stop();
    QVERIFY2(script.messages().last().contains("plan refused"),
             qPrintable(script.messages().last()));
    QCOMPARE(planner->windowTitle(), QStringLiteral("Kessivar - Loading System - Line 2"));
    QVERIFY(script.unexpected().isEmpty());
}

void TestTovraneBatch::anotherPlannerLoadedTheHead_data()
{
    addEngineColumn();
    addEngineRows();
}

// Another planner loads the batch this screen shows at its head: its Load says so and the next
// batch waiting comes up; its next Load loads that one.
void TestTovraneBatch::anotherPlannerLoadedTheHead()
{
    QFETCH(TestStation::Engine, engine);
    PlannerFloor floor(engine);
    ModalScript script;
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    planner->show();
    auto *grid = child<FlexGrid>(planner, "jiggrid");
    {
        const auto otherDb = floor.openDb();
        BatchPlanRules other(*otherDb, QStringLiteral("2"));
        other.start();
        other.getnextjigs();
        QCOMPARE(other.load({false, QStringLiteral("None"), QStringLiteral("None")}).outcome,
                 PlanAction::Outcome::Done);
    }
    script.expectOk();
    // This Load is refused with the other-planner message, writes nothing and reads the grid
    // again.
    click(planner, "Command1");
    QCOMPARE(script.messages(), QStringList{BatchPlanRules::changedByAnotherPlanner});
    QVERIFY(child<QWidget>(planner, "confirmframe")->isHidden());
    QCOMPARE(grid->text(1, 8), QStringLiteral("503"));
    QCOMPARE(boxText(planner, "myplandescription"), QStringLiteral("Bumper"));
    // Loads 503-504, so 505 comes to the head.
    click(planner, "Command1");
    QCOMPARE(child<QLabel>(planner, "confirmtext")->text(),
             QStringLiteral("2 jigs of Bumper Flame red loaded"));
    QCOMPARE(grid->text(1, 8), QStringLiteral("505"));
    QVERIFY(script.unexpected().isEmpty());
}

void TestTovraneBatch::anotherPlannerMovedTheWeek_data()
{
    QTest::addColumn<bool>("planned");   // week 7 has a plan when the screen opens
    QTest::newRow("from a planned week") << true;
    QTest::newRow("from a week without a plan") << false;
}

// Both screens show week 7; the other planner moves to week 8 first. This screen's move is
// refused, it shows week 8 and its timer runs.
void TestTovraneBatch::anotherPlannerMovedTheWeek()
{
    QFETCH(bool, planned);
    PlannerFloor floor;
    // With every row loaded, week 7 opens on its no-data state with the timer off.
    if (!planned)
        floor.db->exec(QStringLiteral("UPDATE paintplan SET status=2"));
    // Week 8's plan, cycle 8002, which this screen shows after the refused move.
    floor.addBatch(800, 8002, 1, "JB1", 2, 1);
    ModalScript script;
    if (!planned)
        script.expectOk();
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    planner->show();
    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    QCOMPARE(timer->isActive(), planned);
    // The boxes shown so far, so the move's boxes can be compared on their own.
    const int atOpen = int(script.boxes().size());
    {
        const auto otherDb = floor.openDb();
        BatchPlanRules other(*otherDb, QStringLiteral("2"));
        other.start();
        QVERIFY(other.moveToWeek(8).moved);
    }
    // One OK for the confirmation and one for the refusal.
    script.expectOk();
    script.expectOk();
    planner->findChild<QAction *>(QStringLiteral("menu_movenextweek"))->trigger();
    QCOMPARE(script.boxes().mid(atOpen),
             (QStringList{"Kessivar: Are you sure you want to move to next week ?",
                          "Kessivar: Another planner has already moved the plan to week 8. "
                          "Nothing was changed."}));
    QVERIFY(script.unexpected().isEmpty());
    // The week is 8, as the other planner set it; this move added no week.
    QCOMPARE(floor.db->query("SELECT currentweek FROM setup WHERE paintline='2'").first()
                 .integer("currentweek"), 8);
    QVERIFY(child<QWidget>(planner, "jiggrid")->isVisible());
    QCOMPARE(child<FlexGrid>(planner, "jiggrid")->text(1, 8), QStringLiteral("800"));
    // On week 8's plan the timer runs, whether it ran before or not.
    QVERIFY(timer->isActive());
}

void TestTovraneBatch::moveToTheNextWeek_data()
{
    using Answers = QList<QDialogButtonBox::StandardButton>;
    // Columns: the week set before open, the answers in the order given, the week expected
    // afterwards and the boxes the move shows.
    QTest::addColumn<qint64>("week");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<qint64>("newWeek");
    QTest::addColumn<QStringList>("boxes");
    const QString sure = QStringLiteral("Kessivar: Are you sure you want to move to next week ?");
    const QString week51 = QStringLiteral("Kessivar: Currently in Week 51 - Move to week 1? "
                                          "(press cancel if you are loading week 52)");
    const auto noData = [](int week) {
        return QStringLiteral("Kessivar: No data for week %1. Check with IT department or "
                              "planning").arg(week);
    };
    const auto ok = QDialogButtonBox::Ok;
    const auto cancel = QDialogButtonBox::Cancel;
    // Cancel at the first question changes nothing.
    QTest::newRow("not sure") << qint64(7) << Answers{cancel} << qint64(7) << QStringList{sure};
    // From week 51, OK at the second question moves to week 1; week 1 has no plan in this row, so
    // its no-data box follows.
    QTest::newRow("51 to 1") << qint64(51) << Answers{ok, ok, ok, ok} << qint64(1)
                             << QStringList{sure, week51, "Kessivar: Moved to week 1", noData(1)};
    // Cancel at the week 51 question moves to week 52 instead.
    QTest::newRow("51 to 52") << qint64(51) << Answers{ok, cancel, cancel, ok} << qint64(52)
                              << QStringList{sure, week51, "Kessivar: Moved to week 52",
                                             noData(52)};
    // weekAfter(52) is 1, and batch 800 gives week 1 a plan, so no no-data box follows.
    QTest::newRow("52 to a planned week 1")
        << qint64(52) << Answers{ok, ok} << qint64(1)
        << QStringList{sure, "Kessivar: Moved to week 1"};
}

void TestTovraneBatch::moveToTheNextWeek()
{
    using Answers = QList<QDialogButtonBox::StandardButton>;
    QFETCH(qint64, week);
    QFETCH(Answers, answers);
    QFETCH(qint64, newWeek);
    QFETCH(QStringList, boxes);
    PlannerFloor floor;
    floor.db->exec(QStringLiteral("UPDATE setup SET currentweek=?"), {week});
    const bool plannedWeek1 = week == 52;
    // Cycle 1002 lies in week 1.
    if (plannedWeek1)
        floor.addBatch(800, 1002, 1, "JB1", 2, 1);
    ModalScript script;
    // A week the fixture has no plan for opens with its message.
    if (week != 7)
        script.expectOk();
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    planner->show();
    const int atOpen = int(script.boxes().size());
    // Answers are queued in the order the boxes come.
    for (const QDialogButtonBox::StandardButton button : answers)
        script.expect(answer(button));
    planner->findChild<QAction *>(QStringLiteral("menu_movenextweek"))->trigger();
    QCOMPARE(script.boxes().mid(atOpen), boxes);
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(floor.db->query("SELECT currentweek FROM setup WHERE paintline='2'").first()
                 .integer("currentweek"), newWeek);
    if (plannedWeek1) {
        QVERIFY(child<QWidget>(planner, "jiggrid")->isVisible());
        QCOMPARE(child<FlexGrid>(planner, "jiggrid")->text(1, 8), QStringLiteral("800"));
        QVERIFY(planner->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    } else if (newWeek != week) {
        QVERIFY(planner->isVisible());
        QVERIFY(child<QLabel>(planner, "nodatamessage")->isVisible());
        QVERIFY(child<QWidget>(planner, "jiggrid")->isHidden());
    }
}

void TestTovraneBatch::changeThePart()
{
    PlannerFloor floor;
    // Silver is not offered, so the colour list leaves it out.
    seed::addProduct(*floor.db, {"Door mirror", "Silver", false, {}, 6, {}, "JM1", "J6"});
    // Every product seeded so far gets jig type JM1; Chrome trim, added after, keeps none.
    floor.db->exec(QStringLiteral("UPDATE products SET jigtype='JM1'"));
    seed::addProduct(*floor.db, {"Chrome trim", flameRed, true, {}, 3, 3, {}, "J3"});
    ModalScript script;
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY(planner);
    planner->show();
    auto *frame = child<QWidget>(planner, "Newpartframe");
    auto *parts = child<QComboBox>(planner, "partlist");
    auto *colours = child<QComboBox>(planner, "colourlist");

    // The hidden "Change part" button, pressed all the same.
    script.expectCancel();
    // The change asks first; Cancel keeps the frame hidden.
    click(planner, "changepart");
    QVERIFY(frame->isHidden());
    script.expectOk();
    click(planner, "changepart");
    QVERIFY(frame->isVisible());
    QCOMPARE(parts->currentText(), QStringLiteral("Choose a part"));
    // The colours appear only once a part is chosen.
    QVERIFY(colours->isHidden());

    // Answers the box that choosing Chrome trim brings up, as it has no jig type.
    script.expectOk();
    choose(parts, QStringLiteral("Chrome trim"));
    QCOMPARE(child<QLineEdit>(planner, "selectedjig")->text(), QStringLiteral("None"));
    QVERIFY(colours->isVisible());
    script.expectOk();
    // Save with the colour prompt still chosen is refused with a message and changes nothing.
    click(planner, "Command2");   // no colour chosen yet
    choose(parts, QStringLiteral("Door mirror"));
    QCOMPARE(child<QLineEdit>(planner, "selectedjig")->text(), QStringLiteral("JM1"));
    // Only Flame red is offered; Silver is left out.
    QCOMPARE(entries(colours), (QStringList{"Choose a colour", "Flame red"}));
    // The colour is typed, not chosen from the list.
    colours->setEditText(QStringLiteral("Silver"));
    script.expectOk();
    // Once confirmed, the head row takes Door mirror in Silver.
    click(planner, "Command2");
    QCOMPARE(script.boxes(), QStringList{"Kessivar: No jig setup for this part"});
    QCOMPARE(script.messages(),
             (QStringList{"Are you sure you want to modify the part on this position?",
                          "Are you sure you want to modify the part on this position?",
                          "Please choose a part and colour",
                          "Are you sure you want to modify the part on this position?"}));
    QVERIFY(frame->isHidden());
    auto *grid = child<FlexGrid>(planner, "jiggrid");
    QCOMPARE(grid->text(1, 0), QStringLiteral("Door mirror"));
    QCOMPARE(grid->text(1, 3), QStringLiteral("Silver"));
    QCOMPARE(boxText(planner, "mycolour"), QStringLiteral("Silver"));
    // The product's JM1 is written to the head row.
    QCOMPARE(floor.db->query("SELECT jigtype FROM paintplan WHERE plan_urn=500").first()
                 .text("jigtype"), QStringLiteral("JM1"));

    script.expectOk();
    click(planner, "changepart");
    // Command3 closes the frame without a change.
    click(planner, "Command3");
    QVERIFY(frame->isHidden());
    QVERIFY(script.unexpected().isEmpty());
}

QTEST_MAIN(TestTovraneBatch)
#include "tst_tovranebatch.moc"
