// The batch planner's load and its plan grid and counts panel, on fixtures of the plan
// database.

#include "planfolder.h"
#include "planseed.h"
#include "teststation.h"

#include "batchplanner/batchplanrules.h"
#include "batchplanner/planplace.h"
#include "platform/dbsettings.h"
#include "platform/settingsfiles.h"

#include <QtTest>

using Engine = TestStation::Engine;
using Counts = std::array<qint64, CountsPanel::columns>;
// Registers both types with Qt's meta-type system so QTest::addColumn and QFETCH can carry them as
// test data; each Counts holds one qint64 per panel column.
Q_DECLARE_METATYPE(Counts)
Q_DECLARE_METATYPE(JigChange)

namespace {

// The grid test expects this test day's 14:03 to be shown as "Tue-05 14:03".
QDateTime at(const QString &hhmm)
{
    return testDayAt(hhmm);
}

// A plan row of line 1 in week 7.
seed::PlanRow planRow(qint64 urn, qint64 cycle, int status = 1)
{
    // Cycles are numbered as week times 1000 plus a cycle, so 7001 to 7999 belong to week 7 (6010
    // is an earlier week, 8000 the next). Status 1 is the planned state; the tests set 2 for rows
    // already loaded.
    seed::PlanRow row;
    row.planUrn = urn;
    row.cycle = cycle;
    row.jignumber = 1;
    row.jigtype = QStringLiteral("JB1");
    row.description = QStringLiteral("Front bumper");
    row.colour = QStringLiteral("Flame red");
    row.ofnumber = 1;
    row.partsperjig = 2;
    row.status = status;
    return row;
}

// Every batch row sits in cycle 7002, in week 7. Colour and the three parts-per-jig values are
// QVariant so a case can pass null, and the second and third parts-per-jig default to null.
seed::PlanRow batchRow(qint64 urn, const QString &description, const QVariant &colour,
                       const QVariant &ppj, const QVariant &ppj2 = {}, const QVariant &ppj3 = {})
{
    seed::PlanRow row = planRow(urn, 7002);
    row.description = description;
    row.colour = colour;
    row.partsperjig = ppj;
    row.partsperjig2 = ppj2;
    row.partsperjig3 = ppj3;
    return row;
}

// Gives line "1" its setup. Each test then seeds plan rows into the same database and builds its
// rules from it.
struct PlanFloor : TestPlanFolder
{
    explicit PlanFloor(Engine engine = Engine::SQLite) : TestPlanFolder(engine)
    {
        seed::addPlanSetup(*db, QStringLiteral("1"), 1.5, 9, 7);
    }

    // Writes the plan table directly. The tests pass 2 to mark a row as loaded, so the planner
    // will not position on it.
    void setStatus(qint64 urn, int status)
    {
        db->exec(QStringLiteral("UPDATE paintplan SET status=? WHERE plan_urn=?"), {status, urn});
    }
};

// Keeps the batches' order, so a comparison checks both which batches are listed and their
// sequence.
QVector<qint64> urnsOf(const QVector<BatchRow> &batches)
{
    QVector<qint64> urns;
    for (const BatchRow &b : batches)
        urns.append(b.planUrn);
    return urns;
}

} // namespace

// Each slot ending in _data fills the table of rows for the slot of the same name, and Qt Test
// runs that slot once per row.
class TestBatchPlanRules : public QObject
{
    Q_OBJECT

private slots:
    void planDatabaseIsNotTheStations();
    void startReadsTheLineAndItsSetup_data();
    void startReadsTheLineAndItsSetup();
    void startPositionsOnTheWeek_data();
    void startPositionsOnTheWeek();
    void startListsTheReasonsAndProducts();
    void gridCoversThePlanPositions_data();
    void gridCoversThePlanPositions();
    void panelOfTheFirstBatch_data();
    void panelOfTheFirstBatch();
    void rowsWithEmptyFields();
    void jigChangeAgainstThePreviousCycle_data();
    void jigChangeAgainstThePreviousCycle();
};

// The plan folder's files name the plan database, never the stations' one by default.
void TestBatchPlanRules::planDatabaseIsNotTheStations()
{
    // A default plan folder's SQLite file is named paintsystem.db.
    TestPlanFolder plan;
    const QString folder = plan.folder();
    QCOMPARE(QFileInfo(hostPath(plan.db->config().sqliteName())).fileName(),
             QStringLiteral("paintsystem.db"));
    // A database.txt with CRLF line ending names the engine, then the host. The database name is
    // not in the file and comes from the third argument of readDbConfig.
    QFile file(QDir(folder).filePath(QStringLiteral("database.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("postgresql,dbhost\r\n");
    file.close();
    const DbConfig config = readDbConfig(folder, folder, QStringLiteral("paintsystem"));
    QCOMPARE(config.engine, DbConfig::Engine::PostgreSQL);
    QCOMPARE(config.host, QStringLiteral("dbhost"));
    QCOMPARE(config.name, QStringLiteral("paintsystem"));
}

void TestBatchPlanRules::startReadsTheLineAndItsSetup_data()
{
    QTest::addColumn<QByteArray>("lineFile");
    QTest::addColumn<double>("jigsinpaint");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("minutesinpaint");
    QTest::newRow("line file 2,3") << QByteArray("2,3\r\n") << 9.0 << "2" << 14;
    QTest::newRow("no line file") << QByteArray() << 11.0 << "1" << 16;
    QTest::newRow("empty line file") << QByteArray("") << 11.0 << "1" << 16;
    // As a Windows editor may save it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "2\r\n") << 9.0 << "2" << 14;
    // Lines that are empty or hold only blanks are passed over before the line number is read.
    QTest::newRow("blank first line") << QByteArray("\r\n \r\n2\r\n") << 9.0 << "2" << 14;
    QTest::newRow("blank lines only") << QByteArray("\r\n\r\n") << 11.0 << "1" << 16;
}

void TestBatchPlanRules::startReadsTheLineAndItsSetup()
{
    QFETCH(QByteArray, lineFile);
    QFETCH(double, jigsinpaint);
    QFETCH(QString, line);
    QFETCH(int, minutesinpaint);
    TestPlanFolder plan;
    // The "no line file" and "empty line file" rows differ only in a null versus an empty byte
    // array.
    plan.writeDriveFile(QStringLiteral("paintline.txt"), lineFile);
    // Both lines have their own setup and plan; the line read must pick its own.
    seed::addPlanSetup(*plan.db, line, 1.5, jigsinpaint, 7);
    // The other line gets the setup 1, 1, so picking the wrong line would show a different
    // minutesinpaint.
    seed::addPlanSetup(*plan.db, line == "1" ? "2" : "1", 1, 1, 7);
    for (const QString &l : {QStringLiteral("1"), QStringLiteral("2")}) {
        // The read line's row gets urn 20 and the other line's row gets 10, both in cycle 7001. A
        // current urn of 20 therefore proves that the planner reads the plan of the right line.
        seed::PlanRow row = planRow(l == line ? 20 : 10, 7001);
        row.line = l;
        seed::addPlanRow(*plan.db, row);
    }

    const PlanPlace place = readPlanPlace();
    QCOMPARE(place.myline, line);
    // Comparing the paths as QDir objects ignores differences in path form between the two sides.
    QCOMPARE(QDir(hostPath(place.folder)), QDir(plan.folder()));
    BatchPlanRules rules(*plan.db, place.myline);
    // start() runs before minutesinpaint, positioned and currenturn are read.
    const PlannerStart start = rules.start();
    QCOMPARE(rules.minutesinpaint(), minutesinpaint);
    QVERIFY(rules.positioned());
    QCOMPARE(rules.currenturn(), 20);
}

void TestBatchPlanRules::startPositionsOnTheWeek_data()
{
    addEngineColumn();
    QTest::addColumn<QVector<qint64>>("loaded");
    QTest::addColumn<qint64>("position");   // 0: no planned row in the week
    // Each case names the urns marked loaded and the urn the planner should stand on.
    addEngineRowsNamed("first planned row", [](QTestData &row) {
        // Rows 200 to 202 (cycle 7001) are loaded, so the first planned row of week 7 is 203
        // (cycle 7002).
        row << QVector<qint64>{200, 201, 202} << qint64(203);
    });
    addEngineRowsNamed("last cycle of the week", [](QTestData &row) {
        // With 200 to 204 loaded, the next planned row in week 7 is 300 in cycle 7999; 400 in
        // cycle 8000 belongs to week 8.
        row << QVector<qint64>{200, 201, 202, 203, 204} << qint64(300);
    });
    addEngineRowsNamed("week all loaded", [](QTestData &row) {
        row << QVector<qint64>{200, 201, 202, 203, 204, 300} << qint64(0);
    });
}

void TestBatchPlanRules::startPositionsOnTheWeek()
{
    QFETCH(Engine, engine);
    QFETCH(QVector<qint64>, loaded);
    QFETCH(qint64, position);
    PlanFloor floor(engine);
    // Planned rows around week 7 that are not its position: an earlier week, another line,
    // the next week.
    seed::addPlanRow(*floor.db, planRow(100, 6010));
    seed::PlanRow otherLine = planRow(150, 7001);
    otherLine.line = QStringLiteral("2");
    seed::addPlanRow(*floor.db, otherLine);
    for (qint64 urn = 200; urn <= 204; ++urn)
        seed::addPlanRow(*floor.db, planRow(urn, urn < 203 ? 7001 : 7002));
    seed::addPlanRow(*floor.db, planRow(300, 7999));
    seed::addPlanRow(*floor.db, planRow(400, 8000));
    for (const qint64 urn : loaded)
        floor.setStatus(urn, 2);

    BatchPlanRules rules(*floor.db, QStringLiteral("1"));
    const PlannerStart start = rules.start();
    QCOMPARE(start.week, 7);
    QCOMPARE(rules.positioned(), position != 0);
    if (position != 0) {
        QVERIFY(!start.noData);
        QCOMPARE(rules.currenturn(), position);
        return;
    }
    QCOMPARE(start.noData.value_or(QString()),
             QStringLiteral("No data for week 7. Check with IT department or planning"));
    // Without a position, loading the next jigs lists nothing.
    rules.getnextjigs();
    QVERIFY(rules.batches().isEmpty());
}

void TestBatchPlanRules::startListsTheReasonsAndProducts()
{
    PlanFloor floor;
    seed::addPlanRow(*floor.db, planRow(1, 7001));
    // The reasons are seeded unsorted. The expected list has "None" first, then the reasons in
    // case-insensitive order: "colour change" comes before "Part shortage", which comes before
    // "Planning change".
    for (const char *reason : {"Planning change", "colour change", "Part shortage"})
        seed::addChangeReason(*floor.db, QLatin1String(reason));
    for (const char *colour : {"Flame red", "Polar white"})
        seed::addProduct(*floor.db, {"Rear bumper", colour});
    // Rear bumper is seeded in two colours but is listed once, so parts are distinct descriptions,
    // sorted, after "Choose a part".
    seed::addProduct(*floor.db, {"Front bumper", "Flame red"});

    BatchPlanRules rules(*floor.db, QStringLiteral("1"));
    const PlannerStart start = rules.start();
    // No empty reasons are seeded, so only the "None" entry remains.
    QCOMPARE(start.emptyreasons, QStringList{"None"});
    QCOMPARE(start.changereasons,
             (QStringList{"None", "colour change", "Part shortage", "Planning change"}));
    QCOMPARE(start.parts, (QStringList{"Choose a part", "Front bumper", "Rear bumper"}));
}

void TestBatchPlanRules::gridCoversThePlanPositions_data()
{
    addEngineColumn();
    QTest::addColumn<int>("jigsToShow");
    QTest::addColumn<QVector<qint64>>("urns");
    addEngineRowsNamed("40 positions", [](QTestData &row) {
        // A batch of n jigs takes urns urn to urn+n-1. Forty positions from 500 reach 539: batch
        // 537 starts inside that range, while batch 542 starts beyond it.
        row << 40 << QVector<qint64>{500, 503, 505, 537};
    });
    addEngineRowsNamed("20 positions", [](QTestData &row) {
        // Twenty positions reach 519. Batch 505 runs to 536 but is still listed, because its first
        // row lies in the range; batch 537 does not.
        row << 20 << QVector<qint64>{500, 503, 505};
    });
}

void TestBatchPlanRules::gridCoversThePlanPositions()
{
    QFETCH(Engine, engine);
    QFETCH(int, jigsToShow);
    QFETCH(QVector<qint64>, urns);
    PlanFloor floor(engine);
    // The product's "Mask holes" instruction is joined after the plan row's special instruction in
    // the instructions cell, and in the panel.
    seed::addProduct(*floor.db, {"Door mirror", "Flame red", true, "Mask holes", 6, 6});
    seed::PlanRow mirrors = batchRow(500, "Door mirror", "Flame red", 6, 6);
    mirrors.specialinstruction = QStringLiteral("KEEP CLEAR");
    mirrors.fcastin = at("14:03");
    // Three jigs with 6 and 6 parts per jig give the expected 36 parts.
    seed::addPlanBatch(*floor.db, mirrors, 3);
    seed::addPlanBatch(*floor.db, batchRow(503, "Empty", QVariant(), 2), 2);
    seed::addPlanBatch(*floor.db, batchRow(505, "Rear bumper", "Polar white", 2), 32);
    // Its first row lies in the grid's range, its last rows beyond it.
    seed::addPlanBatch(*floor.db, batchRow(537, "Front bumper", "Polar white", 2, 1, 1), 5);
    seed::addPlanBatch(*floor.db, batchRow(542, "Front bumper", "Polar white", 2), 2);

    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.currenturn(), 500);
    // The number of jigs to show is set before getnextjigs, which reads it.
    rules.setNumjigstoshow(jigsToShow);
    rules.getnextjigs();
    const QVector<BatchRow> &b = rules.batches();
    QCOMPARE(urnsOf(b), urns);
    QCOMPARE(b[0].ofnumber, 3);
    QCOMPARE(b[0].parts, 36);
    QCOMPARE(b[0].instructionsCell(), QStringLiteral("KEEP CLEAR Mask holes"));
    QCOMPARE(b[0].fcastinText(), QStringLiteral("Tue-05 14:03"));
    QCOMPARE(b[0].cycle, 7002);
    QCOMPARE(b[0].jignumber, 1);
    QCOMPARE(b[1].parts, 0);   // empty jigs, no colour
    QCOMPARE(b[1].instructionsCell(), QString());
    QCOMPARE(b[2].ofnumber, 32);
    // 32 jigs at 2 parts per jig give 64 parts.
    QCOMPARE(b[2].parts, 64);
    if (b.size() > 3)
        QCOMPARE(b[3].parts, 20);

    const CountsPanel &panel = rules.panel();
    // The panel describes the first listed batch, here the 3 door mirror jigs.
    QCOMPARE(panel.nojigs, 3);
    QCOMPARE(panel.plandescription, QStringLiteral("Door mirror"));
    QCOMPARE(panel.colour, QStringLiteral("Flame red"));
    QCOMPARE(panel.instructions, QStringLiteral("KEEP CLEAR Mask holes"));
}

void TestBatchPlanRules::panelOfTheFirstBatch_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QVariant>("colour");
    QTest::addColumn<QVariant>("ppj2");
    QTest::addColumn<QVariant>("ppj3");
    QTest::addColumn<qint64>("parts");
    QTest::addColumn<Counts>("virgin");
    QTest::addColumn<Counts>("batchparts");
    QTest::addColumn<bool>("column1");
    QTest::addColumn<bool>("column2");
    // Four jigs with 6 parts per jig in the first column.
    QTest::newRow("two sides") << "Door mirror" << QVariant("Flame red") << QVariant(6)
                               << QVariant() << qint64(48) << Counts{24, 24, 0}
                               << Counts{24, 24, 0} << true << false;
    // A third column of 2 parts per jig adds 4×2=8 parts, for 56 in total, and shows both extra
    // columns.
    QTest::newRow("three columns") << "Trim" << QVariant("Flame red") << QVariant(6)
                                   << QVariant(2) << qint64(56) << Counts{24, 24, 8}
                                   << Counts{24, 24, 8} << true << true;
    // Zero parts per jig in the second and third columns leaves 24 parts and hides both extra
    // columns.
    QTest::newRow("second column 0") << "Bumper" << QVariant("Flame red") << QVariant(0)
                                     << QVariant(0) << qint64(24) << Counts{24, 0, 0}
                                     << Counts{24, 0, 0} << false << false;
    // A colour of blanks counts as no colour. The batch then has 0 parts and no virgin counts,
    // while batchparts still holds the first column's 24 and both extra columns are hidden.
    QTest::newRow("blank colour") << "Door mirror" << QVariant("  ") << QVariant(6)
                                  << QVariant(6) << qint64(0) << Counts{0, 0, 0}
                                  << Counts{24, 0, 0} << false << false;
    // An "Empty" batch has 4×(6+3)=36 parts. Its virgin count leaves out the first column, while
    // batchparts keeps all of it.
    QTest::newRow("empty jigs") << "Empty" << QVariant("Flame red") << QVariant(3)
                                << QVariant() << qint64(36) << Counts{0, 12, 0}
                                << Counts{24, 12, 0} << false << false;
}

void TestBatchPlanRules::panelOfTheFirstBatch()
{
    QFETCH(QString, description);
    QFETCH(QVariant, colour);
    QFETCH(QVariant, ppj2);
    QFETCH(QVariant, ppj3);
    QFETCH(qint64, parts);
    QFETCH(Counts, virgin);
    QFETCH(Counts, batchparts);
    QFETCH(bool, column1);
    QFETCH(bool, column2);
    PlanFloor floor;
    // The first batch of 4 jigs takes urns 10 to 13, so the next batch starts at 14.
    seed::addPlanBatch(*floor.db, batchRow(10, description, colour, 6, ppj2, ppj3), 4);
    seed::addPlanBatch(*floor.db, batchRow(14, "Rear bumper", "Polar white", 2, 2, 2), 2);

    BatchPlanRules rules = floor.positioned();
    rules.getnextjigs();
    QCOMPARE(rules.batches().size(), 2);
    QCOMPARE(rules.batches().first().parts, parts);
    const CountsPanel &panel = rules.panel();
    QCOMPARE(panel.nojigs, 4);
    QCOMPARE(panel.virgin, virgin);
    QCOMPARE(panel.batchparts, batchparts);
    QCOMPARE(panel.rework, (Counts{0, 0, 0}));
    QCOMPARE(panel.empty, (Counts{0, 0, 0}));
    QCOMPARE(panel.column1Shown, column1);
    QCOMPARE(panel.column2Shown, column2);
}

void TestBatchPlanRules::rowsWithEmptyFields()
{
    PlanFloor floor;
    seed::PlanRow bare;
    bare.planUrn = 10;
    bare.ofnumber = 2;
    // The bare row is seeded with ofnumber 2 and no other fields besides its urn and cycle.
    bare.cycle = 7002;   // the week's position needs a cycle; the second row has none
    seed::addPlanRow(*floor.db, bare);
    bare.planUrn = 11;
    bare.cycle = QVariant();
    // Row 11 is the second jig of batch 10, so it is not listed on its own.
    seed::addPlanRow(*floor.db, bare);
    seed::addPlanBatch(*floor.db, batchRow(12, "Rear bumper", "Polar white", 2), 1);
    // A batch of no jigs, or of fewer, ends the listing.
    seed::PlanRow stop = batchRow(13, "Rear bumper", "Polar white", 2);
    stop.ofnumber = -1;
    // An ofnumber of -1 ends the listing, so batch 14 after it is not listed.
    seed::addPlanRow(*floor.db, stop);
    seed::addPlanBatch(*floor.db, batchRow(14, "Rear bumper", "Polar white", 2), 1);

    BatchPlanRules rules = floor.positioned();
    rules.getnextjigs();
    QCOMPARE(urnsOf(rules.batches()), (QVector<qint64>{10, 12}));
    const BatchRow &b = rules.batches().first();
    // Null text fields are read as empty strings and null numbers as 0, so a bare row gives blank
    // cells and zero counts.
    QCOMPARE(b.description, QString());
    QCOMPARE(b.colour, QString());
    QCOMPARE(b.parts, 0);
    QCOMPARE(b.jignumber, 0);
    QCOMPARE(b.fcastinText(), QString());
    QCOMPARE(b.instructionsCell(), QString());
    QCOMPARE(rules.panel().batchparts, (Counts{0, 0, 0}));
    QCOMPARE(rules.panel().virgin, (Counts{0, 0, 0}));

    // A first row without jigs shows no batch, and the panel none.
    floor.db->exec(QStringLiteral("UPDATE paintplan SET ofnumber=NULL WHERE plan_urn=10"));
    // Loading again reads the changed plan, not the earlier batches.
    rules.getnextjigs();
    QVERIFY(rules.batches().isEmpty());
    QVERIFY(!rules.panel().showsBatch());
    QCOMPARE(rules.panel().nojigs, 0);
}

void TestBatchPlanRules::jigChangeAgainstThePreviousCycle_data()
{
    QTest::addColumn<qint64>("cycle");
    // Each list entry gives the type of one jig, from jig 1 onwards, in the previous cycle.
    QTest::addColumn<QStringList>("before");   // jigs 1 to 3 one cycle earlier
    QTest::addColumn<JigChange>("change");
    QTest::newRow("first cycle of the week")
        << qint64(7001) << QStringList{"TRL", "TRL", "TRL"} << JigChange::None;
    QTest::newRow("same types, blanks aside")
        << qint64(7002) << QStringList{" CAM1 ", "CAM1", "CAM1 "} << JigChange::None;
    QTest::newRow("cam to cam")
        << qint64(7002) << QStringList{"CAM1", "CAM1", "CAM2"} << JigChange::Cam;
    QTest::newRow("trolley to cam")
        << qint64(7002) << QStringList{"CAM1", "TRL", "CAM1"} << JigChange::Trolley;
    QTest::newRow("the last change found counts")
        << qint64(7002) << QStringList{"TRL", "CAM1", "CAM2"} << JigChange::Cam;
    QTest::newRow("type without a jigs row")
        << qint64(7002) << QStringList{"CAM1", "ODD", "CAM1"} << JigChange::Trolley;
    QTest::newRow("jigs missing one cycle back")
        << qint64(7002) << QStringList{"CAM1"} << JigChange::None;
}

void TestBatchPlanRules::jigChangeAgainstThePreviousCycle()
{
    QFETCH(qint64, cycle);
    QFETCH(QStringList, before);
    QFETCH(JigChange, change);
    PlanFloor floor;
    seed::addJigType(*floor.db, "CAM1", "cam");
    seed::addJigType(*floor.db, "CAM2", "cam");
    seed::addJigType(*floor.db, "TRL", "trolley");
    // One cycle earlier the same jigs ran with the types given; they are loaded.
    for (int jig = 0; jig < before.size(); ++jig) {
        // Status 2 marks these earlier rows as loaded.
        seed::PlanRow row = planRow(100 + jig, cycle - 1, 2);
        row.jignumber = jig + 1;
        row.jigtype = before.at(jig);
        seed::addPlanRow(*floor.db, row);
    }
    // Another line's jigs one cycle earlier are no concern of this line.
    seed::PlanRow other = planRow(90, cycle - 1);
    other.line = QStringLiteral("2");
    other.jignumber = 2;
    other.jigtype = QStringLiteral("TRL");
    seed::addPlanRow(*floor.db, other);
    seed::PlanRow batch = batchRow(200, "Front bumper", "Flame red", 2);
    batch.cycle = cycle;
    batch.jigtype = QStringLiteral("CAM1");
    batch.specialinstruction = QStringLiteral("KEEP CLEAR");
    // The batch is three CAM1 jigs with no product instruction, so the cell holds only the special
    // instruction or the change.
    seed::addPlanBatch(*floor.db, batch, 3);

    BatchPlanRules rules = floor.positioned();
    rules.getnextjigs();
    QCOMPARE(rules.batches().size(), 1);
    const BatchRow &row = rules.batches().first();
    QCOMPARE(row.change, change);
    // When a change is found, the cell shows the change text with a leading blank instead of the
    // special instruction. With no change, it holds the special instruction followed by a blank.
    const QString cell = change == JigChange::Cam       ? QStringLiteral(" change cam")
                         : change == JigChange::Trolley ? QStringLiteral(" change trolley")
                                                        : QStringLiteral("KEEP CLEAR ");
    QCOMPARE(row.instructionsCell(), cell);
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestBatchPlanRules)
#include "tst_batchplanrules.moc"
