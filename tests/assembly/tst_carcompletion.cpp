#include "advisorygate.h"
#include "assemblyfloor.h"
#include "countedpositions.h"
#include "demandslots.h"
#include "relabelling.h"
#include "testfloor.h"
#include "teststation.h"

#include "assembly/assyrules.h"
#include "assembly/carcompletion.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"
#include "seed.h"
#include "status/statuschangerules.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr int car = 5001;
constexpr qint64 frontDemand = 2001;
constexpr qint64 rearDemand = 2002;
constexpr qint64 secondFrontDemand = 2005;
constexpr qint64 otherCarFrontDemand = 2101;

const QString red = QStringLiteral("RED");
const QString stock = AssemblyFloor::stockStatus;
const QStringList untouched = {"p1", "p2", "p3", "p4"};

// Bumper car 5001 (front, rear and second front bumper rows) and bumper car 5002, whose front
// bumper (painted for demand 2101) the tests put on 5001's second front bumper row.
struct CompletionFloor : AssemblyFloor
{
    explicit CompletionFloor(TestStation::Engine engine = TestStation::Engine::SQLite)
        : AssemblyFloor(engine), first(addBumperCar(car, frontDemand)),
          second(addBumperCar(5002, otherCarFrontDemand))
    {
    }

    BumperCar first;
    BumperCar second;
};

QString id(qint64 partId)
{
    return QString::number(partId);
}

// A history row as the tests compare it: demand, status, part, route ("" none).
QString historyLine(const Row &r)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.text("demand_id"), r.text("status"), r.text("jig_detail_id"),
             r.text("route_sequence"));
}

QStringList historyLines(TestFloor &floor)
{
    QStringList lines;
    for (const Row &r : floor.history())
        lines.append(historyLine(r));
    return lines;
}

// Loads car 5001 with its front bumper on row 0, the rear bumper row marked green and
// `onSecondFront` on the second front bumper row.
AssyRules loadedCar(CompletionFloor &floor, qint64 onSecondFront)
{
    AssyRules rules = floor.rules();
    if (rules.loadcar(id(car)).outcome != CarScan::Outcome::Loaded)
        qFatal("car 5001 did not load");
    rules.placepart(id(floor.first.frontPart));
    rules.toggleGreenMark(1);
    rules.placepart(id(onSecondFront));
    if (rules.panel().row(2).placedPart != onSecondFront)
        qFatal("the part did not go on the second front bumper row");
    return rules;
}

} // namespace

class TestCarCompletion : public QObject
{
    Q_OBJECT
private slots:
    void completingACar_data();
    void completingACar();
    void refusedCompletionsWriteNothing_data();
    void refusedCompletionsWriteNothing();
    void holderIsThePartFillingTheDemand_data();
    void holderIsThePartFillingTheDemand();
    void reworkBehindThePlacedPartStaysOff_data() { addEngineColumn(); addEngineRows(); }
    void reworkBehindThePlacedPartStaysOff();
    void partsPaintedForTheirRows_data() { addEngineColumn(); addEngineRows(); }
    void partsPaintedForTheirRows();
    void reworkPartTakesTheDemandFromItsRepaint_data();
    void reworkPartTakesTheDemandFromItsRepaint();
    void secondStationCompletingTheCarIsRefused_data() { addEngineColumn(); addEngineRows(); }
    void secondStationCompletingTheCarIsRefused();
    void crossedPartsSwapOnce_data() { addEngineColumn(); addEngineRows(); }
    void crossedPartsSwapOnce();
    void finalInspectionHandOver_data();
    void finalInspectionHandOver();
    void rowsThatStandForNoPartAreNotPlaced_data();
    void rowsThatStandForNoPartAreNotPlaced();
    void spareChangedDuringComplete_data();
    void spareChangedDuringComplete();
    void countedPositionsAreNoPartForACar_data() { addCountedRows(); }
    void countedPositionsAreNoPartForACar();
    void assembledCountedPositionFillsItsDemand_data() { addEngineColumn(); addEngineRows(); }
    void assembledCountedPositionFillsItsDemand();
};

void TestCarCompletion::completingACar_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<bool>("holder");   // a part holds the second front bumper's demand
    addEngineRowsNamed("another part holds the demand", [](QTestData &row) { row << true; });
    addEngineRowsNamed("no part holds the demand", [](QTestData &row) { row << false; });
}

void TestCarCompletion::completingACar()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(bool, holder);
    CompletionFloor floor(engine);
    const qint64 other = floor.second.frontPart;
    // A part of any status holding the demand at its last process gives it up.
    const qint64 holderPart =
        holder ? floor.addPaintedPart("BMP-F01", red, "Rework", secondFrontDemand) : 0;
    floor.db->exec("UPDATE demand SET lastprocess=3 WHERE id=?", {frontDemand});
    floor.db->exec("UPDATE demand SET lastprocess=NULL WHERE id=?", {rearDemand});
    floor.addQuestion("Check the fixing clips", "BMP-F01", red);
    floor.addQuestion("Check the clips of every colour", "BMP-F01", "All");
    floor.addQuestion("Check the sensor holes", "BMP-R01", "All");
    AssyRules rules = loadedCar(floor, other);

    QualityAnswers asker;
    const CompletePress done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::Completed);
    QVERIFY(!done.inspectid);
    // The placed parts' questions in the car's colour only; the green row has none asked.
    const QString heading = QStringLiteral("BMP-F01  BMP-F01 : Front bumper     RED  RED");
    QCOMPARE(asker.headings, (QStringList{heading, heading}));
    QCOMPARE(asker.questions, (QStringList{"Check the fixing clips", "Check the fixing clips"}));

    // Each demand's slot of its last process; a route without a slot changes none.
    QCOMPARE(slotsOf(*floor.db, frontDemand), (QStringList{"p1", "p2", "Assembled", "p4"}));
    QCOMPARE(slotsOf(*floor.db, rearDemand), untouched);
    QCOMPARE(slotsOf(*floor.db, secondFrontDemand),
             (QStringList{holder ? "Assembled" : "Reallocated", "p2", "p3", "p4"}));
    QCOMPARE(slotsOf(*floor.db, otherCarFrontDemand), untouched);

    // The placed part takes the row's demand; a part that gives one up keeps it as its former.
    QCOMPARE(floor.partLine(floor.first.frontPart), QStringLiteral("Assembled 2001  5001"));
    QCOMPARE(floor.partLine(other), QStringLiteral("Assembled 2005 2101 5001"));
    if (holder)
        QCOMPARE(floor.partLine(holderPart), QStringLiteral("Rework 2101 2005 "));

    QCOMPARE(historyLines(floor),
             (QStringList{"2001 Assembled " + id(floor.first.frontPart) + " 3",
                          "2002 Assembled 0 ", "2005 Assembled " + id(other) + " 1",
                          "2005 Reallocated " + id(other) + " 1"}));
    for (const Row &r : floor.history()) {
        QCOMPARE(r.text("location"), QStringLiteral("Assembly area"));
        QCOMPARE(r.text("line"), AssemblyFloor::cell);
        QCOMPARE(r.text("user_id"), AssemblyFloor::user);
        QCOMPARE(r.dateTime("timestamp"), testDayAt("10:00"));
        QVERIFY(r.isNull("parts"));
    }

    const Recordset qc = floor.db->query("SELECT * FROM qc_audit ORDER BY id");
    QCOMPARE(qc.size(), 2);
    const Row &q = qc.first();
    QCOMPARE(q.integer("demand_id"), frontDemand);
    QCOMPARE(q.text("location"), QStringLiteral("paintunload"));
    QCOMPARE(q.text("status"), QStringLiteral("QC check"));
    QCOMPARE(q.text("user_id"), AssemblyFloor::user);
    QCOMPARE(q.integer("jig_detail_id"), floor.first.frontPart);
    QCOMPARE(q.integer("route_sequence"), 0);
    QCOMPARE(q.text("line"), AssemblyFloor::cell);
    QCOMPARE(q.text("question"), QStringLiteral("Check the fixing clips"));
    QCOMPARE(q.integer("parts"), 1);
    QCOMPARE(q.text("description"), QStringLiteral("BMP-F01 : Front bumper     RED"));
    QCOMPARE(q.text("colour"), red);
    QCOMPARE(qc.at(1).integer("demand_id"), secondFrontDemand);

    const Recordset product = floor.db->query("SELECT * FROM finalproduct");
    QCOMPARE(product.size(), 1);
    QCOMPARE(product.first().integer("sequence"), car);
    QCOMPARE(product.first().text("product"), QStringLiteral("BUMPER"));
    QCOMPARE(product.first().text("status"), QStringLiteral("Assembled"));
    QCOMPARE(product.first().text("colour"), red);
    QCOMPARE(product.first().dateTime("timestamp"), testDayAt("10:00"));

    // The screen waits for the next car; a second press finds none.
    QVERIFY(!rules.loadedCar());
    QVERIFY(!rules.panel().hasRows());
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::MissingPart);
    QCOMPARE(floor.count("finalproduct"), 1);
}

void TestCarCompletion::holderIsThePartFillingTheDemand_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("older");    // status of the older row carrying the demand
    QTest::addColumn<QString>("later");    // of the later one; "" for none
    QTest::addColumn<bool>("laterGives");  // the later row gives the demand up
    QTest::addColumn<bool>("olderStays");  // the older row keeps its link
    const struct
    {
        const char *name, *older, *later;
        bool laterGives, olderStays;
    } cases[] = {
        {"a relabelled part and the part in stock", "Mis-label", "Mezzanine", true, true},
        // The placed part is older than the rework part: left on the demand, the rework part
        // would have no later row to fill it for it, and would fill it beside the placed one.
        {"a part sent to rework and its repaint", "Rework", "Planned", true, false},
        {"an empty position alone", "Empty", "", false, true},
    };
    for (const auto &c : cases) {
        addEngineRowsNamed(c.name, [&](QTestData &row) {
            row << QString::fromLatin1(c.older) << QString::fromLatin1(c.later)
                << c.laterGives << c.olderStays;
        });
    }
}

// The part that gives a demand up to the placed part is the one that fills it: a row that
// stands for no part any more keeps its link, so that the demand is not filled twice.
void TestCarCompletion::holderIsThePartFillingTheDemand()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, older);
    QFETCH(QString, later);
    QFETCH(bool, laterGives);
    QFETCH(bool, olderStays);
    CompletionFloor floor(engine);
    const qint64 olderPart = floor.addPaintedPart("BMP-F01", red, older, secondFrontDemand);
    const qint64 laterPart =
        later.isEmpty() ? 0 : floor.addPaintedPart("BMP-F01", red, later, secondFrontDemand);
    AssyRules rules = loadedCar(floor, floor.second.frontPart);
    QualityAnswers asker;
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);

    QCOMPARE(floor.part(floor.second.frontPart).integer("demand_id"), secondFrontDemand);
    QCOMPARE(floor.partLine(olderPart),
             older + (olderStays ? QStringLiteral(" 2005  ") : QStringLiteral(" 0 2005 ")));
    if (laterPart)
        QCOMPARE(floor.part(laterPart).integer("demand_id"),
                 laterGives ? otherCarFrontDemand : secondFrontDemand);
    QCOMPARE(slotsOf(*floor.db, secondFrontDemand).first(),
             laterGives ? QStringLiteral("Assembled") : QStringLiteral("Reallocated"));
}

// The placed part is the repaint of a part sent to rework, which left it the other car's
// demand; the part that gives up the row's demand takes that one. The rework part, later than
// that part, does not fill it beside it.
void TestCarCompletion::reworkBehindThePlacedPartStaysOff()
{
    QFETCH(TestStation::Engine, engine);
    CompletionFloor floor(engine);
    floor.db->exec("UPDATE jig_detail SET demand_id=999 WHERE id=?", {floor.second.frontPart});
    const qint64 holder = floor.addPaintedPart("BMP-F01", red, stock, secondFrontDemand);
    const qint64 rework = floor.addPaintedPart("BMP-F01", red, "Rework", otherCarFrontDemand);
    const qint64 repaint = floor.addPaintedPart("BMP-F01", red, stock, otherCarFrontDemand);
    AssyRules rules = loadedCar(floor, repaint);
    QualityAnswers asker;
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);

    QCOMPARE(floor.partLine(repaint), QStringLiteral("Assembled 2005 2101 5001"));
    QCOMPARE(floor.partLine(holder), stock + QStringLiteral(" 2101 2005 "));
    QCOMPARE(floor.partLine(rework), QStringLiteral("Rework 0 2101 "));
}

// Every part placed is the part that fills its row's demand: nothing moves, and every part is
// assembled on the car.
void TestCarCompletion::partsPaintedForTheirRows()
{
    QFETCH(TestStation::Engine, engine);
    CompletionFloor floor(engine);
    const qint64 forSecond = floor.addPaintedPart("BMP-F01", red, stock, secondFrontDemand);
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    QCOMPARE(rules.placepart(id(floor.first.frontPart)).row, 0);
    rules.toggleGreenMark(1);
    QCOMPARE(rules.placepart(id(forSecond)).row, 2);
    QualityAnswers asker;
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);

    QCOMPARE(floor.partLine(floor.first.frontPart), QStringLiteral("Assembled 2001  5001"));
    QCOMPARE(floor.partLine(forSecond), QStringLiteral("Assembled 2005  5001"));
    QCOMPARE(floor.partLine(floor.second.frontPart), stock + QStringLiteral(" 2101  "));
    for (const qint64 demand : {frontDemand, secondFrontDemand})
        QCOMPARE(slotsOf(*floor.db, demand), (QStringList{"Assembled", "p2", "p3", "p4"}));
    QCOMPARE(historyLines(floor),
             (QStringList{"2001 Assembled " + id(floor.first.frontPart) + " 1",
                          "2002 Assembled 0 1", "2005 Assembled " + id(forSecond) + " 1"}));
    QCOMPARE(floor.count("finalproduct"), 1);
}

void TestCarCompletion::reworkPartTakesTheDemandFromItsRepaint_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<bool>("ownRow");   // placed on its own demand's row, or on 5001's
    addEngineRowsNamed("on its own demand's row", [](QTestData &row) { row << true; });
    addEngineRowsNamed("on another car's row", [](QTestData &row) { row << false; });
}

// A part sent to rework whose repaint is planned is placed and assembled: it fills the demand
// it now stands on the car for, and the planned repaint gives its demand up, to be painted as
// a spare. No demand is filled twice.
void TestCarCompletion::reworkPartTakesTheDemandFromItsRepaint()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(bool, ownRow);
    CompletionFloor floor(engine);
    floor.db->exec("UPDATE jig_detail SET demand_id=999 WHERE id=?", {floor.second.frontPart});
    const qint64 carried = ownRow ? secondFrontDemand : otherCarFrontDemand;
    const qint64 holder =
        ownRow ? 0 : floor.addPaintedPart("BMP-F01", red, stock, secondFrontDemand);
    const qint64 rework = floor.addPaintedPart("BMP-F01", red, "Rework", carried);
    const qint64 repaint = floor.addPaintedPart("BMP-F01", red, "Planned", carried);
    AssyRules rules = loadedCar(floor, rework);
    QualityAnswers asker;
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);

    const QString former = ownRow ? QString() : QStringLiteral("2101");
    QCOMPARE(floor.partLine(rework), "Assembled 2005 " + former + " 5001");
    QCOMPARE(floor.partLine(repaint), QStringLiteral("Planned 999 %1 ").arg(carried));
    QCOMPARE(demandFiller(*floor.db, secondFrontDemand)->integer("id"), rework);
    if (holder) {
        // The part that filled the row's demand takes the one the rework part carried.
        QCOMPARE(floor.partLine(holder), stock + QStringLiteral(" 2101 2005 "));
        QCOMPARE(demandFiller(*floor.db, otherCarFrontDemand)->integer("id"), holder);
    }
    QCOMPARE(historyLines(floor).filter("Reallocated").size(), ownRow ? 0 : 1);
    QCOMPARE(slotsOf(*floor.db, secondFrontDemand).first(), QStringLiteral("Assembled"));
}

// Two stations complete the same car, each with parts of its own. The second one holds the
// car's demands after the first: on a database server it waits for the first to commit. It
// then finds the demands filled by the parts assembled on the car, and writes nothing.
void TestCarCompletion::secondStationCompletingTheCarIsRefused()
{
    QFETCH(TestStation::Engine, engine);
    CompletionFloor floor(engine);
    const qint64 front = floor.addPaintedPart("BMP-F01", red, stock);
    const qint64 secondFront = floor.addPaintedPart("BMP-F01", red, stock);
    // The other station's car as it scans it, and its Complete.
    const auto scanOther = [&](Db &db) {
        AssyRules other(db, floor.st.dbFolder(), AssemblyFloor::cell, floor.st.settings(),
                        floor.st.signedOn(), floor.st.session().badges);
        other.loadcar(id(car));
        other.placepart(id(front));
        other.toggleGreenMark(1);
        other.placepart(id(secondFront));
        return other;
    };
    std::atomic<int> outcome = -1;
    std::atomic<int> row = -1;
    const auto completeOther = [&](AssyRules &other) {
        QualityAnswers asker;
        const CompletePress done = other.complete(asker.ask());
        outcome = int(done.outcome);
        row = done.row;
    };
    AssyRules first = loadedCar(floor, floor.second.frontPart);
    QualityAnswers asker;
    if (engine == TestStation::Engine::PostgreSQL) {
        auto watcher = floor.st.openDb();
        auto hold = std::make_unique<Transaction>(*floor.db);
        QCOMPARE(first.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);
        const DbConfig config = floor.st.config();
        std::thread station([&] {
            Db db(config, Db::Schema::AsItIs);
            AssyRules other = scanOther(db);
            completeOther(other);
        });
        auto release = qScopeGuard([&] {
            hold.reset();
            station.join();
        });
        QVERIFY(waitForLockWait(*watcher));
        hold->commit();
        release.dismiss();
        hold.reset();
        station.join();
    } else {
        std::unique_ptr<Db> otherDb = floor.st.openDb();
        AssyRules other = scanOther(*otherDb);
        QCOMPARE(other.panel().row(2).placedPart, std::optional<qint64>(secondFront));
        QCOMPARE(first.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);
        completeOther(other);
    }
    QCOMPARE(outcome.load(), int(CompletePress::Outcome::DemandAssembled));
    QCOMPARE(row.load(), 0);
    QCOMPARE(floor.partLine(front), stock + QStringLiteral(" 999  "));
    QCOMPARE(floor.partLine(secondFront), stock + QStringLiteral(" 999  "));
    QCOMPARE(floor.partLine(floor.first.frontPart), QStringLiteral("Assembled 2001  5001"));
    QCOMPARE(floor.partLine(floor.second.frontPart), QStringLiteral("Assembled 2005 2101 5001"));
    QCOMPARE(floor.count("finalproduct"), 1);
    QCOMPARE(rowCount(*floor.db, "demand_audit", "status=?", {"Assembled"}), 3);
}

void TestCarCompletion::refusedCompletionsWriteNothing_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<CompletePress::Outcome>("outcome");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("message");
    const struct
    {
        const char *name;
        CompletePress::Outcome outcome;
        int row, dialogs;
        const char *message;
    } cases[] = {
        {"row without a part", CompletePress::Outcome::MissingPart, 1, 0,
         "Please scan a part for item 2."},
        {"question not confirmed", CompletePress::Outcome::NotPassed, 0, 1, ""},
        {"assembled before Complete", CompletePress::Outcome::AlreadyAssembled, 2, 0,
         "The part for item 3 is already assembled on a car and was taken off the item. "
         "Nothing was completed: please scan another part for it."},
        {"assembled during the questions", CompletePress::Outcome::AlreadyAssembled, 2, 2, ""},
        {"not at its last process", CompletePress::Outcome::PartNotFound, 2, 0,
         "The part for item 3 is not a painted part at its last process and was taken off "
         "the item. Nothing was completed: please scan another part for it."},
        {"scrapped after its scan", CompletePress::Outcome::PartChanged, 2, 0,
         "The part for item 3 was changed at another station after it was scanned and was "
         "taken off the item. Nothing was completed: please scan a part for it again."},
        {"scrapped during the questions", CompletePress::Outcome::PartChanged, 2, 2, ""},
        // A row put on the car by a scan before it came to stand for no part.
        {"no part on the row", CompletePress::Outcome::NoPart, 2, 0,
         "The part for item 3 was relabelled, reordered or went into the line empty and stands "
         "for no part; it was taken off the item. Nothing was completed: please scan another "
         "part for it."},
        {"demand assembled before Complete", CompletePress::Outcome::DemandAssembled, 2, 0,
         "item 3 of this car is already assembled"},
        {"demand assembled during the questions", CompletePress::Outcome::DemandAssembled, 2, 2,
         ""},
    };
    for (const auto &c : cases) {
        addEngineRowsNamed(c.name, [&](QTestData &row) {
            row << QString::fromLatin1(c.name) << c.outcome << c.row << c.dialogs
                << QString::fromLatin1(c.message);
        });
    }
}

void TestCarCompletion::refusedCompletionsWriteNothing()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, refusal);
    QFETCH(CompletePress::Outcome, outcome);
    QFETCH(int, row);
    QFETCH(int, dialogs);
    QFETCH(QString, message);
    CompletionFloor floor(engine);
    floor.addQuestion("Check the fixing clips", "BMP-F01", "All");
    const qint64 notLast =
        floor.addPaintedPart("BMP-F01", red, stock, NoDemand, false);
    const qint64 other = refusal == "not at its last process" ? notLast : floor.second.frontPart;
    AssyRules rules = loadedCar(floor, other);
    std::unique_ptr<Db> station = floor.st.openDb();
    const auto assembleElsewhere = [&] {
        station->exec("UPDATE jig_detail SET status='Assembled', finalcar_id=7777 WHERE id=?",
                      {other});
    };
    const auto scrapElsewhere = [&] {
        station->exec("UPDATE jig_detail SET status='Rejected', history_id=demand_id, "
                      "demand_id=0 WHERE id=?", {other});
    };
    // Another station assembles a part that fills the row's demand on the car.
    const qint64 filler = refusal.startsWith("demand assembled")
        ? floor.addPaintedPart("BMP-F01", red, stock, secondFrontDemand)
        : 0;
    const auto assembleFillerElsewhere = [&] {
        station->exec("UPDATE jig_detail SET status='Assembled', finalcar_id=? WHERE id=?",
                      {car, filler});
    };

    QualityAnswers asker;
    if (refusal == "row without a part")
        rules.toggleGreenMark(1);
    if (refusal == "question not confirmed")
        asker.answer = false;
    if (refusal == "assembled before Complete")
        assembleElsewhere();
    if (refusal == "assembled during the questions")
        asker.meanwhile = assembleElsewhere;
    if (refusal == "scrapped after its scan")
        scrapElsewhere();
    if (refusal == "scrapped during the questions")
        asker.meanwhile = scrapElsewhere;
    if (refusal == "demand assembled before Complete")
        assembleFillerElsewhere();
    if (refusal == "no part on the row") {
        station->exec("UPDATE jig_detail SET status='Mis-label' WHERE id=?", {other});
        rules.panel().place(2, ScannedPart{other, QStringLiteral("Mis-label"),
                                           otherCarFrontDemand, std::nullopt});
    }
    if (refusal == "demand assembled during the questions")
        asker.meanwhile = assembleFillerElsewhere;

    const CompletePress done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, outcome);
    QCOMPARE(done.row, row);
    QCOMPARE(asker.headings.size(), dialogs);
    if (!message.isEmpty())
        QCOMPARE(CarCompletion::message(done), message);

    for (const char *table : {"demand_audit", "qc_audit", "finalproduct"})
        QVERIFY2(floor.count(table) == 0, table);
    for (const qint64 demand : {frontDemand, rearDemand, secondFrontDemand, otherCarFrontDemand})
        QCOMPARE(slotsOf(*floor.db, demand), untouched);
    QCOMPARE(floor.partLine(floor.first.frontPart), stock + QStringLiteral(" 2001  "));
    // The car stays; a part that cannot be had leaves its row for another to be scanned.
    QCOMPARE(rules.loadedCar()->carId, car);
    QCOMPARE(rules.panel().row(0).placedPart, std::optional<qint64>(floor.first.frontPart));
    if (filler)
        QCOMPARE(floor.partLine(filler), QStringLiteral("Assembled 2005  5001"));
    const bool takenOff = outcome == CompletePress::Outcome::AlreadyAssembled
        || outcome == CompletePress::Outcome::PartNotFound
        || outcome == CompletePress::Outcome::NoPart
        || outcome == CompletePress::Outcome::PartChanged;
    QCOMPARE(rules.panel().row(2).isEmpty(), takenOff);
}

void TestCarCompletion::crossedPartsSwapOnce()
{
    QFETCH(TestStation::Engine, engine);
    CompletionFloor floor(engine);
    const qint64 forFront = floor.first.frontPart;
    const qint64 forSecond = floor.addPaintedPart("BMP-F01", red, stock, secondFrontDemand);
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    // Each part goes onto the other's row.
    QCOMPARE(rules.placepart(id(forSecond)).row, 0);
    rules.toggleGreenMark(1);
    QCOMPARE(rules.placepart(id(forFront)).row, 2);

    QualityAnswers asker;
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);
    QCOMPARE(floor.partLine(forSecond), QStringLiteral("Assembled 2001 2005 5001"));
    QCOMPARE(floor.partLine(forFront), QStringLiteral("Assembled 2005 2001 5001"));
    QCOMPARE(slotsOf(*floor.db, frontDemand), (QStringList{"Assembled", "p2", "p3", "p4"}));
    QCOMPARE(slotsOf(*floor.db, secondFrontDemand), (QStringList{"Assembled", "p2", "p3", "p4"}));
    // Row 0's swap put the second row's part on its demand already.
    QCOMPARE(historyLines(floor).filter("Reallocated"),
             QStringList{"2001 Reallocated " + id(forSecond) + " 1"});
}

void TestCarCompletion::finalInspectionHandOver_data()
{
    QTest::addColumn<QString>("mycell");
    QTest::addColumn<bool>("partOnFirstRow");
    QTest::addColumn<int>("inspectid");   // -1: final inspection is not opened
    QTest::newRow("assembly cell") << "ASSY1" << true << -1;
    QTest::newRow("QZI2") << "QZI2" << true << 0;   // 0: the front bumper's id
    QTest::newRow("qzi east, first row green") << "qzi east" << false << 0;
    QTest::newRow("QZ1") << "QZ1" << true << -1;
}

void TestCarCompletion::finalInspectionHandOver()
{
    QFETCH(QString, mycell);
    QFETCH(bool, partOnFirstRow);
    QFETCH(int, inspectid);
    CompletionFloor floor;
    AssyRules rules = floor.rules(mycell);
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    if (partOnFirstRow)
        rules.placepart(id(floor.first.frontPart));
    else
        rules.toggleGreenMark(0);
    rules.toggleGreenMark(1);
    rules.toggleGreenMark(2);

    QualityAnswers asker;
    const CompletePress done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::Completed);
    QCOMPARE(done.inspectid.has_value(), inspectid >= 0);
    if (done.inspectid)
        QCOMPARE(*done.inspectid, partOnFirstRow ? qint32(floor.first.frontPart) : 0);
    QCOMPARE(floor.count("finalproduct"), 1);
}

void TestCarCompletion::rowsThatStandForNoPartAreNotPlaced_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("status");
    addEngineRowsWith({"Mis-label", "Empty", "Reordered"});
}

// A row that stands for no part is never put on a car, by the assembly screen's scan or the
// aftermarket's; the part that fills the demand goes on as ever.
void TestCarCompletion::rowsThatStandForNoPartAreNotPlaced()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, status);
    CompletionFloor floor(engine);
    const qint64 row = floor.addPaintedPart("BMP-F01", red, status, frontDemand);
    const QString reason = status == QLatin1String("Mis-label")
        ? QStringLiteral("This part has already been relabelled.")
        : status == QLatin1String("Empty")
        ? QStringLiteral("This number stands for no part: its position went into the line empty.")
        : QStringLiteral("This number stands for no part: the part was reordered.");
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    const PartScan scan = rules.placepart(id(row));
    QCOMPARE(scan.outcome, PartScan::Outcome::NoPart);
    QCOMPARE(scan.refusal, reason + QStringLiteral(" It was not put on the car."));
    QVERIFY(!rules.panel().rowHolding(row));
    QCOMPARE(rules.placepart(id(floor.first.frontPart)).outcome, PartScan::Outcome::Placed);
    QCOMPARE(rules.panel().row(0).placedPart, std::optional<qint64>(floor.first.frontPart));

    const qint64 primed = floor.addPaintedPart("BMP-F01", "AM Primer", status);
    SubAssyRules aftermarket = floor.subRules(SubAssyKind::Aftermarket);
    QCOMPARE(aftermarket.placepart(id(primed)).outcome, PartScan::Outcome::NoPart);
    QCOMPARE(floor.partLine(row), status + QStringLiteral(" 2001  "));
    QCOMPARE(floor.count("demand_audit"), 0);
}

void TestCarCompletion::spareChangedDuringComplete_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("action");
    addEngineRowsWith({"Scrap", "Rework", "Re-label", "assembly scrap"});
    QTest::newRow("PostgreSQL assembly scrap, then Complete")
        << TestStation::Engine::PostgreSQL << "assembly scrap, then Complete";
}

// A spare (no demand) on a car's row, and another station scraps it, sends it to rework or
// relabels it at a stock cell, or scraps it through the picture button of another assembly
// screen, during the Complete. Nothing holds a spare for the Complete but its own row: of the
// two, the one that holds it first wins, and the other writes nothing. On SQLite the other
// station acts while the quality question is up; on a database server the Complete is stopped
// inside its transaction, after it read the placed parts again, and the other station acts
// then (or, the other way round, the picture button's scrap is stopped inside its own).
void TestCarCompletion::spareChangedDuringComplete()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, action);
    CompletionFloor floor(engine);
    seed::addColour(*floor.db, red, "R01", "NA");
    floor.addQuestion("Check the fixing clips", "BMP-F01", "All");
    const qint64 spare = floor.addPaintedPart("BMP-F01", red, stock);
    const qint64 parts = floor.count("jig_detail");
    Session &session = floor.st.session();

    std::atomic<int> completed = -1;
    std::atomic<bool> acted = false;
    const auto complete = [&](Db &db, const std::function<void()> &meanwhile) {
        AssyRules rules(db, floor.st.dbFolder(), AssemblyFloor::cell, session.settings,
                        session.signedOn, session.badges);
        rules.loadcar(id(car));
        rules.placepart(id(spare));
        rules.toggleGreenMark(1);
        rules.toggleGreenMark(2);
        QualityAnswers asker;
        asker.meanwhile = meanwhile;
        completed = int(rules.complete(asker.ask()).outcome);
    };
    const auto act = [&](Db &db) {
        if (action == QLatin1String("Scrap") || action == QLatin1String("Rework")) {
            StatusChangeRules cell(db, QStringLiteral("Stores"), session.settings,
                                   session.signedOn, session.badges);
            const StatusButton button =
                action == QLatin1String("Scrap") ? StatusButton::Scrap : StatusButton::Rework;
            acted = cell.press(button, id(spare), [](const QString &, const QStringList &) {
                return true;
            }).outcome == StatusPress::Outcome::Booked;
        } else if (action == QLatin1String("Re-label")) {
            acted = relabelPart(floor.st, db, QStringLiteral("Stores"), spare, "BMP-R01", red) != 0;
        } else {
            AssyRules other(db, floor.st.dbFolder(), AssemblyFloor::cell, session.settings,
                            session.signedOn, session.badges);
            other.loadcar(id(5002));
            other.placepart(id(spare));
            const ScrapResult defect{true, DefectPosition{0.25f, 0.5f}, QStringLiteral("Scratch")};
            acted = other.scrapOrRework(ScrapMode::Scrap, defect).outcome
                == ScrapOutcome::Outcome::Written;
        }
    };

    const bool scrapFirst = action.endsWith(QLatin1String("then Complete"));
    if (engine == TestStation::Engine::SQLite) {
        std::unique_ptr<Db> other = floor.st.openDb();
        complete(*floor.db, [&] { act(*other); });
    } else {
        AdvisoryGate gate(floor.st, scrapFirst ? "demand_audit" : "qc_audit");
        const auto completeHere = [&](Db &db) { complete(db, {}); };
        QVERIFY(scrapFirst ? runInterleaved(gate, floor.st.config(), act, completeHere)
                           : runInterleaved(gate, floor.st.config(), completeHere, act));
    }

    const bool completeWon = engine == TestStation::Engine::PostgreSQL && !scrapFirst;
    QCOMPARE(acted.load(), !completeWon);
    // A relabelled spare stands for no part any more.
    const CompletePress::Outcome refused = action == QLatin1String("Re-label")
        ? CompletePress::Outcome::NoPart
        : CompletePress::Outcome::PartChanged;
    QCOMPARE(completed.load(), int(completeWon ? CompletePress::Outcome::Completed : refused));
    if (completeWon) {
        QCOMPARE(floor.partLine(spare), QStringLiteral("Assembled 2001 999 5001"));
        QCOMPARE(floor.count("jig_detail"), parts);
        QCOMPARE(rowCount(*floor.db, "demand_audit", "jig_detail_id=? AND status<>?",
                          {spare, "Assembled"}),
                 1);   // "Reallocated" only
        return;
    }
    const QString status = action == QLatin1String("Rework") ? QStringLiteral("Rework")
        : action == QLatin1String("Re-label")                 ? QStringLiteral("Mis-label")
                                                              : QStringLiteral("Rejected");
    QCOMPARE(floor.part(spare).text("status"), status);
    QVERIFY(floor.part(spare).isNull("finalcar_id"));
    QCOMPARE(floor.count("finalproduct"), 0);
    QCOMPARE(floor.partLine(floor.first.frontPart), stock + QStringLiteral(" 2001  "));
}

// A counted position in the cell's stock status stands for the parts of its counts, whatever
// they are. The car's rows count no part of it in stock and show no part painted for the
// demand it carries; a scan of it is refused with its counts; and a Complete of a car that
// has it on a row (placed before counted positions were refused) is refused and writes
// nothing.
void TestCarCompletion::countedPositionsAreNoPartForACar()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, counted);
    const CountedCase &c = countedCases().at(counted);
    CompletionFloor floor(engine);
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    const PartRowPanel without = rules.panel();
    const qint64 grilles =
        addCountedPosition(*floor.db, c, "BMP-F01", red, secondFrontDemand, 1, stock);
    const QString partBefore = floor.partLine(grilles);

    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    for (int k = 0; k <= rules.panel().lastrow(); ++k) {
        QCOMPARE(rules.panel().row(k).stock, without.row(k).stock);
        QCOMPARE(rules.panel().row(k).plannedStatus, without.row(k).plannedStatus);
    }

    const PartScan scan = rules.placepart(id(grilles));
    QCOMPARE(scan.outcome, PartScan::Outcome::NoPart);
    QVERIFY2(scan.refusal.startsWith(countedOpening(grilles) + c.says), qPrintable(scan.refusal));
    // A position not loaded yet stands for no count so far.
    const QString parts = c.planStatus == 1 ? QString()
        : c.loaded                          ? QStringLiteral(" of 10 parts")
                                            : QStringLiteral(" of no parts");
    QVERIFY2(scan.refusal.endsWith(QStringLiteral(" A counted position%1 cannot be placed on "
                                                  "one car. It was not put on the car.")
                                       .arg(parts)),
             qPrintable(scan.refusal));
    QVERIFY(!rules.panel().rowHolding(grilles));

    rules.placepart(id(floor.first.frontPart));
    rules.toggleGreenMark(1);
    rules.panel().place(2, ScannedPart{grilles, stock, secondFrontDemand, std::nullopt});
    QualityAnswers asker;
    const CompletePress done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::CountedPosition);
    QCOMPARE(done.row, 2);
    QVERIFY(CarCompletion::message(done).startsWith(
        QStringLiteral("The part for item 3 is a counted position")));
    QVERIFY(!rules.panel().rowHolding(grilles));
    QCOMPARE(floor.partLine(grilles), partBefore);
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(floor.count("finalproduct"), 0);
    QCOMPARE(slotsOf(*floor.db, secondFrontDemand), untouched);
}

// A counted position that a car's completion assembled, before counted positions were refused
// there, still fills the demand it was put on: the car's row shows it assembled (not "no
// plan"), a spare scanned onto the row is not completed on that demand, the slot stays
// "Assembled", and the board's cars in demand do not take the car in again.
void TestCarCompletion::assembledCountedPositionFillsItsDemand()
{
    QFETCH(TestStation::Engine, engine);
    AssemblyFloor floor(engine);
    constexpr int oneBumperCar = 5003;
    constexpr qint64 demand = 2201;
    floor.addDemand(demand, oneBumperCar, "BMP-F01", red);
    const qint64 grilles =
        addCountedPosition(*floor.db, countedCases().at(1), "BMP-F01", red, demand, 1);
    floor.assemble(grilles, oneBumperCar, demand);
    setfinalslots(*floor.db, {demand}, PartWord::Assembled);
    const qint64 spare = floor.addPaintedPart("BMP-F01", red, stock);
    const QString positionBefore = floor.partLine(grilles);
    const QString spareBefore = floor.partLine(spare);
    const auto inDemand = [&] {
        return rowCount(*floor.db, "master_demandwithstatus_generic", "car_id=?",
                        {oneBumperCar});
    };
    QCOMPARE(inDemand(), 0);

    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(oneBumperCar)).outcome, CarScan::Outcome::Loaded);
    QCOMPARE(rules.panel().row(0).plannedStatus, PartWord::Assembled);
    QCOMPARE(rules.placepart(id(spare)).outcome, PartScan::Outcome::Placed);
    QualityAnswers asker;
    const CompletePress done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::DemandAssembled);
    QCOMPARE(done.row, 0);
    QCOMPARE(floor.partLine(grilles), positionBefore);
    QCOMPARE(floor.partLine(spare), spareBefore);
    QCOMPARE(slotsOf(*floor.db, demand), (QStringList{"Assembled", "p2", "p3", "p4"}));
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(floor.count("finalproduct"), 0);
    QCOMPARE(inDemand(), 0);
}

QTEST_MAIN(TestCarCompletion)
#include "tst_carcompletion.moc"
