// The batch planner's screen: its start on the planner machine's files, the lists, the plan
// grid with its change markers, the counts panel, the menu of jigs to show and the screen of
// a week without a plan.

#include "planfolder.h"
#include "planseed.h"
#include "teststation.h"

#include "batchplanner/tovranebatch.h"
#include "platform/flexgrid.h"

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

const QString flameRed = QStringLiteral("Flame red");

// Line 2 in week 7: a batch of three door mirrors; then bumpers, one of whose jigs was a
// trolley jig one cycle earlier; a bumper on a jig that did not run then; and one whose jig
// was another cam jig. Beyond the first 40 positions, a batch of the next cycle.
struct PlannerFloor : TestPlanFolder
{
    PlannerFloor() : TestPlanFolder(TestStation::Engine::SQLite, QStringLiteral("2"))
    {
        writeDriveFile(QStringLiteral("paintline.txt"), "2,3\r\n");
        seed::addPlanSetup(*db, QStringLiteral("2"), 1.5, 11, 7);
        for (const char *reason : {"Jig damaged", "No parts in stock"})
            seed::addEmptyReason(*db, QLatin1String(reason));
        seed::addChangeReason(*db, QStringLiteral("Planning change"));
        seed::addProduct(*db, {"Door mirror", flameRed, true, "Mask holes", 6, 6});
        seed::addProduct(*db, {"Bumper", flameRed});
        seed::addJigType(*db, QStringLiteral("JM1"), QStringLiteral("trolley"));
        seed::addJigType(*db, QStringLiteral("JB1"), QStringLiteral("cam"));
        seed::addJigType(*db, QStringLiteral("JB2"), QStringLiteral("cam"));
        addBatch(90, 7001, 1, "JM1", 4, 2);   // the cycle before, loaded
        addBatch(94, 7001, 6, "JB1", 1, 2);
        addBatch(500, 7002, 1, "JM1", 3, 1, "Door mirror", 6, 6);
        addBatch(503, 7002, 4, "JB1", 2, 1);
        addBatch(505, 7002, 7, "JB2", 1, 1);
        addBatch(506, 7002, 6, "JB2", 1, 1);
        addBatch(700, 7003, 1, "JB1", 2, 1);
    }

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
        row.fcastin = testDayAt("14:03");
        seed::addPlanBatch(*db, row, jigs);
    }
};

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

} // namespace

class TestTovraneBatch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void opensOnTheWeeksPosition();
    void menuChoosesTheJigsToShow();
    void weekWithoutAPlanStaysOpen();
    void startFailures_data();
    void startFailures();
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
    QVERIFY(script.boxes().isEmpty() && script.messages().isEmpty());
    QCOMPARE(planner->objectName(), QStringLiteral("tovranebatch"));
    QCOMPARE(planner->windowTitle(), QStringLiteral("Kessivar - Loading System - Line 2"));
    QCOMPARE(entries(child<QComboBox>(planner, "emptyreasonlist")),
             (QStringList{"None", "Jig damaged", "No parts in stock"}));
    QCOMPARE(entries(child<QComboBox>(planner, "changeloadlist")),
             (QStringList{"None", "Planning change"}));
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
    QCOMPARE(grid->cols(), 9);
    QCOMPARE(grid->text(0, 7), QStringLiteral("F'cast in"));
    QCOMPARE(grid->colWidth(0), 3000);
    QCOMPARE(grid->rows(), 5);
    QCOMPARE(grid->text(1, 0), QStringLiteral("Door mirror"));
    QCOMPARE(grid->text(1, 1), QStringLiteral("3"));
    QCOMPARE(grid->text(1, 2), QStringLiteral("36"));
    QCOMPARE(grid->text(1, 6), QStringLiteral("Mask holes"));
    QCOMPARE(grid->text(1, 7), QStringLiteral("Tue-05 14:03"));
    QCOMPARE(grid->text(1, 8), QStringLiteral("500"));
    QVERIFY(!grid->cellBackColor(1, 6).isValid());
    QCOMPARE(grid->text(2, 6), QStringLiteral(" change trolley"));
    QCOMPARE(grid->cellBackColor(2, 6), QColor(255, 255, 0));
    QCOMPARE(grid->text(3, 6), QString());
    QCOMPARE(grid->text(4, 6), QStringLiteral(" change cam"));
    QCOMPARE(grid->cellBackColor(4, 6), QColor(255, 0, 0));

    // The panel of the door mirrors: two sides of six parts on three jigs.
    QCOMPARE(boxText(planner, "mynojigs"), QStringLiteral("3"));
    QCOMPARE(boxText(planner, "myvirgin_0"), QStringLiteral("18"));
    QCOMPARE(boxText(planner, "myvirgin_1"), QStringLiteral("18"));
    QCOMPARE(boxText(planner, "myrework_1"), QStringLiteral("0"));
    QCOMPARE(boxText(planner, "myplandescription"), QStringLiteral("Door mirror"));
    QCOMPARE(boxText(planner, "mycolour"), flameRed);
    QCOMPARE(boxText(planner, "myinstructions"), QStringLiteral("Mask holes"));
    for (const char *name : {"myvirgin_1", "myempty_1", "changenumber_2", "changenumber_7",
                             "Label1_0", "Label1_1"})
        QVERIFY2(child<QWidget>(planner, QLatin1String(name))->isVisible(), name);
    for (const char *name : {"myvirgin_2", "myrework_2", "changenumber_8", "changenumber_11",
                             "Label1_2"})
        QVERIFY2(child<QWidget>(planner, QLatin1String(name))->isHidden(), name);
    QVERIFY(!child<QLineEdit>(planner, "myvirgin_0")->isEnabled());
    QVERIFY(child<QLabel>(planner, "nodatamessage")->isHidden());

    auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 60000);
    auto *forty = planner->findChild<QAction *>(QStringLiteral("menu_jigs_40"));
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
    QCOMPARE(planner->rules().numjigstoshow(), 202);
    QCOMPARE(grid->rows(), 6);
    QCOMPARE(grid->text(5, 8), QStringLiteral("700"));
    QStringList checked;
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
    floor.db->exec(QStringLiteral("UPDATE paintplan SET status=2"));
    ModalScript script;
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
    QVERIFY(!planner->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    // Another choice of jigs to show has no plan to show either.
    planner->findChild<QAction *>(QStringLiteral("menu_jigs_60"))->trigger();
    QVERIFY(child<QLabel>(planner, "nodatamessage")->isVisible());
}

void TestTovraneBatch::startFailures_data()
{
    using Prepare = std::function<void(PlannerFloor &)>;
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
               f.writeDriveFile("paintdrive.txt", (f.folder() + "/gone").toLocal8Bit());
           })
        << QStringList{"gone", "does not exist"};
    QTest::newRow("no plan database")
        << Prepare([](PlannerFloor &f) {
               f.db.reset();
               QFile::remove(QDir(f.folder()).filePath("paintsystem.db"));
           })
        << QStringList{"paintsystem.db", "does not exist"};
    QTest::newRow("no setup row for the line")
        << Prepare([](PlannerFloor &f) { f.writeDriveFile("paintline.txt", "3\r\n"); })
        << QStringList{"setup row", "\"3\""};
    QTest::newRow("database file of an unknown engine")
        << Prepare([](PlannerFloor &f) {
               QFile file(QDir(f.folder()).filePath("database.txt"));
               file.open(QIODevice::WriteOnly);
               file.write("oracle\r\n");
           })
        << QStringList{"database.txt", "oracle"};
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
    QVERIFY(!TovraneBatch::open());
    QCOMPARE(script.boxes().size(), 1);
    const QString box = script.boxes().first();
    QVERIFY2(box.startsWith(QLatin1String("Kessivar: ")), qPrintable(box));
    for (const QString &word : words)
        QVERIFY2(box.contains(word), qPrintable(box));
    QVERIFY(visibleScreens().isEmpty());
}

QTEST_MAIN(TestTovraneBatch)
#include "tst_tovranebatch.moc"
