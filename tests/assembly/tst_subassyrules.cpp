/*
 * Tests SubAssyRules, the rules behind the aftermarket and bespoke sub-assembly screens, on a
 * floor seeded with one car of each kind. Each test builds a SubFloor and gets rules from
 * floor.subRules(kind). It then drives them in screen order: loadcar with typed text, placepart
 * with scanned part ids, then complete with answers from QualityAnswers or cancelAllocation with a
 * confirm callback. Checks cover the returned outcomes, the PartRowPanel rows, and the database
 * through partLine, slotsOf, history and table counts. Most tests repeat once per engine row that
 * addEngineRows supplies.
 */
#include "assemblyfloor.h"
#include "demandslots.h"
#include "testfloor.h"
#include "teststation.h"

#include "assembly/subassyrules.h"
#include "floor/partstatus.h"

#include <QtTest>

namespace {

// 15001 lies in the range the aftermarket screen accepts (19999 gives NoParts, 20000 is refused).
// 25001 lies in the bespoke range, where 20000 and 30000 are accepted and 19999 and 30001 are
// refused.
constexpr int amCar = 15001;
constexpr int bespokeCar = 25001;

const QString amPrimer = QStringLiteral("AM Primer");
const QString bespokePrimer = QStringLiteral("Bespoke Primer");
// Status of unallocated parts: partLine of such a part starts with it, and rows report it as the
// planned status.
const QString stock = AssemblyFloor::stockStatus;
// Slot values of a demand nothing has written to; comparing slotsOf against this proves a step
// left the demand alone.
const QStringList untouched = {"p1", "p2", "p3", "p4"};

// The aftermarket car 15001 and the bespoke car 25001 on an assembly cell.
struct SubFloor : AssemblyFloor
{
    // The engine defaults to SQLite so carNumbersOfEachScreen, which has no engine column, can
    // build a floor. The bespoke car's assembled front bumper and its mirror are kept so tests can
    // scan or inspect them by id.
    explicit SubFloor(TestStation::Engine engine = TestStation::Engine::SQLite)
        : AssemblyFloor(engine)
    {
        addAftermarketCar();
        const BespokeCar bespoke = addBespokeCar();
        assembledFront = bespoke.assembledFront;
        mirror = bespoke.mirror;
    }

    qint64 assembledFront = 0;
    qint64 mirror = 0;
};

// placepart takes the scanned text, so part ids are passed as decimal strings.
QString id(qint64 partId)
{
    return QString::number(partId);
}

// Reads the status column of one demand row; tests expect an empty string wherever nothing has set
// that status.
QString demandStatus(TestFloor &floor, qint64 demand)
{
    return floor.db->query("SELECT status FROM demand WHERE id=?", {demand}).first().text("status");
}

} // namespace

class TestSubAssyRules : public QObject
{
    Q_OBJECT
private slots:
    void carNumbersOfEachScreen_data();
    void carNumbersOfEachScreen();
    void aftermarketCar_data() { addEngineColumn(); addEngineRows(); }
    void aftermarketCar();
    void bespokeCarInASecondPass_data() { addEngineColumn(); addEngineRows(); }
    void bespokeCarInASecondPass();
    void cancelAllocation_data() { addEngineColumn(); addEngineRows(); }
    void cancelAllocation();
    void cancelAllocationRefusals_data();
    void cancelAllocationRefusals();
};

// Each row gives the typed text, the expected outcome and the car text the scan reports. For
// example, "015001" loads as "15001", "25001x" loads as "25001", and "abc" reports "0" with
// NoParts. "30000.5" is refused on the bespoke screen, while "20000.5" only finds no parts.
void TestSubAssyRules::carNumbersOfEachScreen_data()
{
    QTest::addColumn<SubAssyKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<CarScan::Outcome>("outcome");
    QTest::addColumn<QString>("carText");
    const auto am = SubAssyKind::Aftermarket;
    const auto ov = SubAssyKind::Bespoke;
    const auto refused = CarScan::Outcome::OutOfRange;
    const auto none = CarScan::Outcome::NoParts;
    const auto loaded = CarScan::Outcome::Loaded;
    QTest::newRow("am 015001") << am << "015001" << loaded << "15001";
    QTest::newRow("am 19999") << am << "19999" << none << "19999";
    QTest::newRow("am 20000") << am << "20000" << refused << "20000";
    QTest::newRow("am no digits") << am << "abc" << none << "0";
    QTest::newRow("am negative") << am << "-5" << none << "-5";
    QTest::newRow("am bespoke car") << am << "25001" << refused << "25001";
    QTest::newRow("ov 25001x") << ov << "25001x" << loaded << "25001";
    QTest::newRow("ov 20000") << ov << "20000" << none << "20000";
    QTest::newRow("ov 30000") << ov << "30000" << none << "30000";
    QTest::newRow("ov 19999") << ov << "19999" << refused << "19999";
    QTest::newRow("ov 30001") << ov << "30001" << refused << "30001";
    QTest::newRow("ov 30000.5") << ov << "30000.5" << refused << "30000.5";
    QTest::newRow("ov 20000.5: no whole car") << ov << "20000.5" << none << "20000.5";
    QTest::newRow("ov aftermarket car") << ov << "15001" << refused << "15001";
}

// Only a Loaded outcome may leave a car loaded; every other outcome must leave loadedCar empty.
void TestSubAssyRules::carNumbersOfEachScreen()
{
    QFETCH(SubAssyKind, kind);
    QFETCH(QString, text);
    QFETCH(CarScan::Outcome, outcome);
    QFETCH(QString, carText);
    SubFloor floor;
    SubAssyRules rules = floor.subRules(kind);
    const CarScan scan = rules.loadcar(text);
    QCOMPARE(scan.outcome, outcome);
    QCOMPARE(scan.carText, carText);
    QCOMPARE(rules.loadedCar().has_value(), outcome == CarScan::Outcome::Loaded);
}

// Covers the aftermarket flow: placing parts on rows, a refused completion, a full completion, and
// a refused second pass over the same car.
void TestSubAssyRules::aftermarketCar()
{
    QFETCH(TestStation::Engine, engine);
    SubFloor floor(engine);
    // Stock on row 0 is 2: first and second are both in a primer and in stock. Third is in Rework
    // and painted is RED, so neither counts.
    const qint64 first = floor.addPaintedPart("BMP-F01", amPrimer, stock);
    const qint64 second = floor.addPaintedPart("BMP-F01", "Grey Primer", stock);
    const qint64 third = floor.addPaintedPart("BMP-F01", amPrimer, "Rework");
    const qint64 painted = floor.addPaintedPart("BMP-F01", "RED", stock);
    const qint64 bracket = floor.addPaintedPart("BRK-F01", bespokePrimer, stock);
    floor.addQuestion("Check the fixing clips", "BMP-F01", amPrimer);
    SubAssyRules rules = floor.subRules(SubAssyKind::Aftermarket);

    QCOMPARE(rules.loadcar(QString::number(amCar)).outcome, CarScan::Outcome::Loaded);
    const PartRowPanel &panel = rules.panel();
    // Every demand of the car, the bracket too; stock counts only parts in a primer.
    QCOMPARE(panel.lastrow(), 2);
    QCOMPARE(panel.row(2).caption(), QStringLiteral("BRK-F01 : Bumper bracket     AM Primer"));
    QCOMPARE(panel.row(0).stock, std::optional<qint64>(2));
    QCOMPARE(panel.row(2).stock, std::optional<qint64>(1));
    QCOMPARE(panel.row(0).plannedStatus, QStringLiteral("no plan"));

    // Scans run in this order and each result depends on the ones before. The second scan of first
    // finds it already placed. Third replaces row 0's part only because both bumper rows are full
    // by then.
    const struct
    {
        qint64 part;
        PartScan::Outcome outcome;
        int row;
    } scans[] = {
        {painted, PartScan::Outcome::NoRow, -1},   // not in a primer
        {first, PartScan::Outcome::Placed, 0},
        {second, PartScan::Outcome::Placed, 1},
        {first, PartScan::Outcome::AlreadyPlaced, 0},
        // Every front bumper row holds a part: the first row's is replaced.
        {third, PartScan::Outcome::Placed, 0},
    };
    for (const auto &s : scans) {
        const PartScan scan = rules.placepart(id(s.part));
        QCOMPARE(scan.outcome, s.outcome);
        QCOMPARE(scan.row, s.row);
    }
    QCOMPARE(panel.row(0).placedPart, std::optional<qint64>(third));
    QCOMPARE(panel.row(1).placedPart, std::optional<qint64>(second));

    // Every row needs a part.
    QualityAnswers asker;
    // Row 2 is still empty, so completion stops before any question is asked or any audit row is
    // written. The message numbers items from 1, so row 2 is item 3.
    CompletePress done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::MissingPart);
    QCOMPARE(CarCompletion::message(done), QStringLiteral("Please scan a part for item 3."));
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(asker.headings.size(), 0);

    QCOMPARE(rules.placepart(id(bracket)).row, 2);
    // After the bracket fills row 2, completion asks two questions, one per front bumper under the
    // added BMP-F01 question; the bracket gets none.
    done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::Completed);
    QVERIFY(!done.inspectid);
    QCOMPARE(asker.headings.size(), 2);
    // Parts painted for no demand take the rows' demands, which no other part held.
    for (const qint64 demand : {3001, 3002, 3003})
        QCOMPARE(slotsOf(*floor.db, demand), (QStringList{"Reallocated", "p2", "p3", "p4"}));
    // Third replaced first on row 0, so third takes demand 3001 and first stays in stock with no
    // demand or car.
    QCOMPARE(floor.partLine(third), QStringLiteral("Assembled 3001 999 15001"));
    QCOMPARE(floor.partLine(second), QStringLiteral("Assembled 3002 999 15001"));
    QCOMPARE(floor.partLine(bracket), QStringLiteral("Assembled 3003 999 15001"));
    QCOMPARE(floor.partLine(first), stock + QStringLiteral(" 999  "));
    QCOMPARE(floor.count("demand_audit"), 6);
    QCOMPARE(floor.count("qc_audit"), 2);
    QCOMPARE(floor.count("finalproduct"), 0);
    // A completed car is unloaded, so the next scan must load it again.
    QVERIFY(!rules.loadedCar());

    // Scanned again, the car shows its assembled parts as any other status: no row is done
    // already on this screen (only the bespoke screen fills such rows), and each counts stock.
    QCOMPARE(rules.loadcar(QString::number(amCar)).outcome, CarScan::Outcome::Loaded);
    // Reloaded rows start empty, and their planned parts now show as Assembled.
    for (const PartRow &row : panel.rows()) {
        QVERIFY(row.isEmpty());
        QVERIFY(!row.assembledBefore);
        QCOMPARE(row.plannedStatus, QStringLiteral("Assembled"));
        QVERIFY(!row.plannedOk);
        QVERIFY(row.stock);
    }
    // Parts placed on those rows would take the demands from the assembled parts: the car is
    // refused, and nothing written.
    QCOMPARE(rules.placepart(id(first)).row, 0);
    QCOMPARE(rules.placepart(id(floor.addPaintedPart("BMP-F01", amPrimer, stock))).row, 1);
    QCOMPARE(rules.placepart(id(floor.addPaintedPart("BRK-F01", amPrimer, stock))).row, 2);
    // Completion is refused on row 0's demand, so the message names item 1. No question is asked,
    // no audit row is added, and the placed parts stay on the panel.
    done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::DemandAssembled);
    QCOMPARE(CarCompletion::message(done),
             QStringLiteral("item 1 of this car is already assembled"));
    QCOMPARE(asker.headings.size(), 2);
    QCOMPARE(floor.count("demand_audit"), 6);
    QCOMPARE(floor.partLine(third), QStringLiteral("Assembled 3001 999 15001"));
    QCOMPARE(floor.partLine(first), stock + QStringLiteral(" 999  "));
    QCOMPARE(panel.row(0).placedPart, std::optional<qint64>(first));
}

// Covers the bespoke flow: rows whose demand is already filled by an assembled part count as done,
// and completion writes only the part placed in this pass.
void TestSubAssyRules::bespokeCarInASecondPass()
{
    QFETCH(TestStation::Engine, engine);
    SubFloor floor(engine);
    const qint64 spare = floor.addPaintedPart("BMP-F01", bespokePrimer, stock);
    floor.addQuestion("Check the fixing clips", "BMP-F01", "All");
    floor.addQuestion("Check the mirror glass", "MIR-L01", "All");
    // Captured so the check after completion proves the already assembled front bumper row was not
    // rewritten.
    const qint64 rowver = floor.part(floor.assembledFront).integer("rowver");
    // The rear bumper went to rework and its repaint is assembled on the car: the repaint
    // fills the demand, so the row is done as well.
    floor.addPaintedPart("BMP-R01", bespokePrimer, "Rework", 4002);
    // A second BMP-R01 part on demand 4002, marked Assembled and tied to the bespoke car, so row 1
    // shows it as assembled before.
    const qint64 repaint = floor.addPaintedPart("BMP-R01", bespokePrimer, "Assembled", 4002);
    floor.db->update("jig_detail", repaint, {{"finalcar_id", bespokeCar}});
    const qint64 spareRear = floor.addPaintedPart("BMP-R01", bespokePrimer, stock);
    SubAssyRules rules = floor.subRules(SubAssyKind::Bespoke);

    QCOMPARE(rules.loadcar(QString::number(bespokeCar)).outcome, CarScan::Outcome::Loaded);
    const PartRowPanel &panel = rules.panel();
    // The bracket is not assembled here; the front bumper shows the part assembled already.
    QCOMPARE(panel.lastrow(), 2);
    QCOMPARE(panel.row(0).placedPart, std::optional<qint64>(floor.assembledFront));
    QVERIFY(panel.row(0).assembledBefore);
    QCOMPARE(panel.row(0).plannedStatus, QStringLiteral("Assembled"));
    QVERIFY(panel.row(0).plannedOk);
    QVERIFY(!panel.row(0).stock);
    QCOMPARE(panel.row(1).placedPart, std::optional<qint64>(repaint));
    QVERIFY(panel.row(1).assembledBefore);
    QCOMPARE(panel.row(2).plannedStatus, stock);
    QCOMPARE(panel.row(2).stock, std::optional<qint64>(1));

    // A done row takes no further part.
    QCOMPARE(rules.placepart(id(spare)).outcome, PartScan::Outcome::NoRow);
    QCOMPARE(rules.placepart(id(spareRear)).outcome, PartScan::Outcome::NoRow);
    // The mirror lands on row 2, the only row not yet done.
    QCOMPARE(rules.placepart(id(floor.mirror)).row, 2);

    QualityAnswers asker;
    const CompletePress done = rules.complete(asker.ask());
    QCOMPARE(done.outcome, CompletePress::Outcome::Completed);
    // Only the part placed now is questioned and written; the empty row is passed over.
    QCOMPARE(asker.headings,
             QStringList{"MIR-L01  MIR-L01 : Mirror cap LH     Bespoke Primer  Bespoke Primer"});
    // Demands 4001 and 4002 belonged to done rows, so their slots stay untouched; only the
    // mirror's demand 4004 is written.
    QCOMPARE(slotsOf(*floor.db, 4001), untouched);
    QCOMPARE(slotsOf(*floor.db, 4002), untouched);
    QCOMPARE(slotsOf(*floor.db, 4004), (QStringList{"Assembled", "p2", "p3", "p4"}));
    const Recordset history = floor.history();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().integer("jig_detail_id"), floor.mirror);
    QCOMPARE(history.first().text("status"), QStringLiteral("Assembled"));
    // An unchanged rowver shows the front bumper's part row was not updated.
    QCOMPARE(floor.part(floor.assembledFront).integer("rowver"), rowver);
    QCOMPARE(floor.partLine(floor.mirror), QStringLiteral("Assembled 4004  25001"));
    QCOMPARE(floor.count("finalproduct"), 0);

    // Nothing on a bespoke car to complete: nothing written.
    QCOMPARE(rules.loadcar(QString::number(bespokeCar)).outcome, CarScan::Outcome::Loaded);
    QVERIFY(rules.panel().row(2).assembledBefore);
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);
    QCOMPARE(floor.count("demand_audit"), 1);
    QCOMPARE(rules.complete(asker.ask()).outcome, CompletePress::Outcome::Completed);
}

// Covers cancelAllocation's main path, in this order: no car loaded, a declined confirm, a change
// from another station while the confirm is open, a successful cancel, and a repeat on the now
// empty row.
void TestSubAssyRules::cancelAllocation()
{
    QFETCH(TestStation::Engine, engine);
    SubFloor floor(engine);
    const qint64 part = floor.assembledFront;
    // A second connection plays another station writing to the same database.
    std::unique_ptr<Db> station = floor.st.openDb();
    SubAssyRules rules = floor.subRules(SubAssyKind::Bespoke);
    // Builds a confirm callback that always returns the given answer.
    const auto confirmWith = [](bool answer) { return [answer] { return answer; }; };
    QCOMPARE(rules.cancelAllocation(confirmWith(true)), CancelAllocation::NoPart);
    QCOMPARE(rules.loadcar(QString::number(bespokeCar)).outcome, CarScan::Outcome::Loaded);

    QCOMPARE(rules.cancelAllocation(confirmWith(false)), CancelAllocation::Declined);
    QCOMPARE(floor.partLine(part), QStringLiteral("Assembled 4001  25001"));

    // Another station moves the part while the question is up.
    QCOMPARE(rules.cancelAllocation([&] {
        station->exec("UPDATE jig_detail SET status='Rework' WHERE id=?", {part});
        return true;
    }),
             CancelAllocation::ChangedElsewhere);
    QCOMPARE(demandStatus(floor, 4001), QString());
    // Restores the part so the next cancel starts from an assembled part.
    floor.db->exec("UPDATE jig_detail SET status='Assembled' WHERE id=?", {part});

    // The cancel sends the part to Mezzanine on demand 4001 with car 0 and marks the demand
    // Allocated. It leaves the slots unchanged and adds no demand audit row.
    QCOMPARE(rules.cancelAllocation(confirmWith(true)), CancelAllocation::Cancelled);
    QCOMPARE(floor.partLine(part), QStringLiteral("Mezzanine 4001  0"));
    QCOMPARE(demandStatus(floor, 4001), QStringLiteral("Allocated"));
    QCOMPARE(slotsOf(*floor.db, 4001), untouched);
    QCOMPARE(floor.count("demand_audit"), 0);
    // The row as it now stands: the part planned for it is in stock.
    const PartRow &row = rules.panel().row(0);
    QVERIFY(row.isEmpty());
    QVERIFY(!row.assembledBefore);
    QCOMPARE(row.plannedStatus, stock);
    QVERIFY(row.plannedOk);
    QCOMPARE(row.stock, std::optional<qint64>(1));
    // Row 0 now holds no part, so a second cancel finds nothing to cancel.
    QCOMPARE(rules.cancelAllocation(confirmWith(true)), CancelAllocation::NoPart);
}

// Each case gives a part that cancelAllocation must refuse, with the outcome and the message text
// for that refusal.
void TestSubAssyRules::cancelAllocationRefusals_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("status");   // of the part scanned onto the first row
    QTest::addColumn<qint64>("demand");
    QTest::addColumn<int>("car");          // the car it is assembled on; 0 none
    QTest::addColumn<CancelAllocation>("outcome");
    QTest::addColumn<QString>("message");
    const struct
    {
        const char *name, *status;
        qint64 demand;
        int car;
        CancelAllocation outcome;
        const char *message;
    } cases[] = {
        {"part in stock", "Mezzanine", 4101, 0, CancelAllocation::NotAssembled,
         "Part not marked as assembled"},
        {"assembled, no demand row", "Assembled", NoDemand, 0, CancelAllocation::NoDemand,
         "Part not allocated to demand"},
        {"assembled for an aftermarket car", "Assembled", 3001, 0, CancelAllocation::NotBespoke,
         "Part not allocated to Orvenna Bespoke demand"},
        {"assembled on another bespoke car", "Assembled", 4102, 25003,
         CancelAllocation::NotOnThisCar,
         "This part is assembled on another car, not on the car shown. Nothing was changed."},
    };
    // Each case is repeated for every engine; the lambda appends the remaining columns in the
    // order they were added.
    for (const auto &c : cases) {
        addEngineRowsNamed(c.name, [&](QTestData &row) {
            row << QString::fromLatin1(c.status) << c.demand << c.car << c.outcome
                << QString::fromLatin1(c.message);
        });
    }
}

void TestSubAssyRules::cancelAllocationRefusals()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, status);
    QFETCH(qint64, demand);
    QFETCH(int, car);
    QFETCH(CancelAllocation, outcome);
    QFETCH(QString, message);
    SubFloor floor(engine);
    // Demand 4101 belongs to car 25002, which is loaded below, and demand 4102 belongs to car
    // 25003.
    floor.addDemand(4101, 25002, "BMP-F01", bespokePrimer);
    floor.addDemand(4102, 25003, "BMP-F01", bespokePrimer);
    const qint64 part = floor.addPaintedPart("BMP-F01", bespokePrimer, status, demand);
    // Car 0 leaves the part on no car; 25003 ties it to the other bespoke car.
    floor.db->update("jig_detail", part, {{"finalcar_id", car}});
    SubAssyRules rules = floor.subRules(SubAssyKind::Bespoke);
    QCOMPARE(rules.loadcar("25002").outcome, CarScan::Outcome::Loaded);
    QCOMPARE(rules.placepart(id(part)).row, 0);
    // Snapshot of the part before the cancel, used to prove the refusal changes nothing.
    const QString before = floor.partLine(part);
    bool asked = false;
    // The callback records whether it ran. Every refusal must come before the confirm question, so
    // asked stays false.
    QCOMPARE(rules.cancelAllocation([&] { return asked = true; }), outcome);
    QCOMPARE(SubAssyRules::message(outcome), message);
    QVERIFY(!asked);
    QCOMPARE(floor.partLine(part), before);
    // Neither the aftermarket demand nor the other car's demand has its status written.
    QCOMPARE(demandStatus(floor, 3001), QString());
    QCOMPARE(demandStatus(floor, 4102), QString());
}

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSubAssyRules)
#include "tst_subassyrules.moc"
