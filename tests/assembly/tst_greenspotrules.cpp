#include "advisorygate.h"
#include "assemblyfloor.h"
#include "countedpositions.h"
#include "demandslots.h"
#include "testfloor.h"
#include "teststation.h"

#include "assembly/assyrules.h"
#include "assembly/greenspotrules.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

using Engine = TestStation::Engine;
using Scan = InspectionScan::Outcome;
using Decision = InspectionDecision::Outcome;
using CompletedCar = AssemblyFloor::CompletedCar;

constexpr int car = 5001;

QString id(qint64 partId)
{
    return QString::number(partId);
}

QString completionStatus(TestFloor &floor, qint64 completion)
{
    return floor.db->query("SELECT status FROM finalproduct WHERE id=?", {completion})
        .first().text("status");
}

// The parts of the car as rows show them: their part ids, in row order.
QVector<qint64> shownParts(const GreenspotRules &rules)
{
    QVector<qint64> ids;
    for (const PartRow &row : rules.panel().rows())
        ids.append(row.placedPart.value_or(0));
    return ids;
}

// What a decision may have written: history, part rows, demand slots, completions.
struct Snapshot
{
    qint64 history;
    QStringList parts;
    QStringList demandSlots;
    QStringList completions;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(AssemblyFloor &floor)
{
    Snapshot s{floor.count("demand_audit"), {}, {}, {}};
    for (const Row &r : floor.db->query("SELECT * FROM jig_detail ORDER BY id")) {
        s.parts.append(QStringLiteral("%1 %2 %3 %4 %5").arg(r.text("id"), r.text("status"),
                                                           r.text("demand_id"),
                                                           r.text("history_id"),
                                                           r.text("finalcar_id")));
    }
    for (const Row &r : floor.db->query("SELECT id FROM demand ORDER BY id"))
        s.demandSlots.append(slotsOf(*floor.db, r.integer("id")).join(QLatin1Char(',')));
    for (const Row &r : floor.db->query("SELECT id, status FROM finalproduct ORDER BY id"))
        s.completions.append(r.text("id") + QLatin1Char(' ') + r.text("status"));
    return s;
}

} // namespace

class TestGreenspotRules : public QObject
{
    Q_OBJECT
private slots:
    void carFoundByAnyOfItsParts_data() { addEngineColumn(); addEngineRows(); }
    void carFoundByAnyOfItsParts();
    void refusedScans_data();
    void refusedScans();
    void marksAndNothingBeforeACar();
    void accept_data() { addEngineColumn(); addEngineRows(); }
    void accept();
    void decisionsFromTwoStations_data();
    void decisionsFromTwoStations();
    void acceptWaitsForAnotherStationsAccept_data();
    void acceptWaitsForAnotherStationsAccept();
    void rejectByMarks_data() { addEngineColumn(); addEngineRows(); }
    void rejectByMarks();
    void rejectedCarInspectedAgain_data() { addEngineColumn(); addEngineRows(); }
    void rejectedCarInspectedAgain();
    void rejectAfterPartsMoved_data();
    void rejectAfterPartsMoved();
    void decisionOnACarChangedSinceListed_data();
    void decisionOnACarChangedSinceListed();
    void acceptWaitsForAScrapOfItsPart_data();
    void acceptWaitsForAScrapOfItsPart();
    void carCarryingACountedPositionIsRefused_data() { addCountedRows(CountedRows::Loaded); }
    void carCarryingACountedPositionIsRefused();
};

void TestGreenspotRules::carFoundByAnyOfItsParts()
{
    QFETCH(Engine, engine);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    GreenspotRules rules = floor.inspection();

    const InspectionScan scan = rules.loadit(QStringLiteral(" 0") + id(c.rearPart));
    QCOMPARE(scan.outcome, Scan::Shown);
    QCOMPARE(scan.scanText, id(c.rearPart));
    QVERIFY(rules.car());
    QCOMPARE(rules.car()->carId, car);
    QCOMPARE(rules.car()->cartype, QStringLiteral("BUMPER"));
    QCOMPARE(rules.car()->completionId, c.completion);
    QCOMPARE(rules.car()->completionStatus, QStringLiteral("Assembled"));
    QVERIFY(!rules.rejectEnabled());

    // Every bumper part assembled into the car, whichever demand it serves; not the mirror
    // cap of the other family, nor the part painted for the car and never assembled.
    QCOMPARE(shownParts(rules), (QVector<qint64>{c.frontPart, c.rearPart, c.sparePart}));
    const PartRowPanel &panel = rules.panel();
    QCOMPARE(panel.row(0).caption(), QStringLiteral("BMP-F01 : Front bumper     RED"));
    QCOMPARE(panel.row(1).caption(), QStringLiteral("BMP-R01 : Rear bumper     RED"));
    for (const PartRow &row : panel.rows())
        QCOMPARE(row.mark, InspectionMark::Reject);
    QCOMPARE(panel.rowbase(), PartRowPanel::defaultFirstTop);

    // The mirror cap finds the same car in its own family, which was never completed.
    QCOMPARE(rules.loadit(id(c.mirrorPart)).outcome, Scan::NotCompleted);
    QVERIFY(!rules.car());
}

void TestGreenspotRules::refusedScans_data()
{
    QTest::addColumn<QString>("scan");   // "front", "painted" (never assembled) or a text
    QTest::addColumn<QStringList>("completions");   // statuses of the car's rows, oldest first
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    const QString notFound = QStringLiteral(" not found please scan again or type in the number");
    QTest::newRow("unknown id") << "98765" << QStringList{"Assembled"} << int(Scan::PartNotFound)
                                << QStringLiteral("Item 98765") + notFound;
    QTest::newRow("no digits") << "abc" << QStringList{"Assembled"} << int(Scan::PartNotFound)
                               << QStringLiteral("Item 0") + notFound;
    QTest::newRow("never assembled") << "painted" << QStringList{"Assembled"}
                                     << int(Scan::NotCompleted) << "Item not found";
    QTest::newRow("never completed") << "front" << QStringList{} << int(Scan::NotCompleted)
                                     << "Item not found";
    QTest::newRow("accepted") << "front" << QStringList{"Assembled", "Stock"}
                              << int(Scan::AlreadyAccepted) << "Item status already QC accepted";
    QTest::newRow("rejected") << "front" << QStringList{"Stock", "Rejected QC"}
                              << int(Scan::AlreadyRejected)
                              << "Item already rejected please put through assembly screen";
    QTest::newRow("rejected and completed again")
        << "front" << QStringList{"Rejected QC", "Assembled"} << int(Scan::Shown) << "";
}

void TestGreenspotRules::refusedScans()
{
    QFETCH(QString, scan);
    QFETCH(QStringList, completions);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    AssemblyFloor floor;
    const CompletedCar c = floor.addCompletedCar();
    floor.db->exec("DELETE FROM finalproduct");
    for (int n = 0; n < completions.size(); ++n)
        floor.addCompletion(car, "BUMPER", completions.at(n), testDayAt("08:00").addSecs(60 * n));
    floor.addBumperCar(5002, 2101);
    const CompletedCar other = floor.addCompletedCar(5003, 2201);
    GreenspotRules rules = floor.inspection();
    QCOMPARE(rules.loadit(id(other.frontPart)).outcome, Scan::Shown);
    rules.toggleMark(0);

    const QString text = scan == QLatin1String("front") ? id(c.frontPart)
        : scan == QLatin1String("painted")
        ? id(floor.addPaintedPart("BMP-F01", "RED", AssemblyFloor::stockStatus))
        : scan;
    const InspectionScan result = rules.loadit(text);
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(GreenspotRules::message(result.outcome, result.scanText), message);
    // Every scan disables "Reject"; a part not found leaves the car shown, a refused car
    // is shown no more.
    QVERIFY(!rules.rejectEnabled());
    if (result.outcome == Scan::PartNotFound)
        QCOMPARE(rules.car()->carId, 5003);
    else if (result.outcome == Scan::Shown)
        QCOMPARE(rules.car()->carId, car);
    else
        QVERIFY(!rules.car());
}

void TestGreenspotRules::marksAndNothingBeforeACar()
{
    AssemblyFloor floor;
    const CompletedCar c = floor.addCompletedCar();
    GreenspotRules rules = floor.inspection();
    const Snapshot before = snapshot(floor);
    const auto nothingActs = [&] {
        rules.toggleMark(0);
        rules.recoverNone();
        QVERIFY(!rules.rejectEnabled());
        QCOMPARE(rules.accept().outcome, Decision::NoCar);
        QCOMPARE(rules.reject().outcome, Decision::NoCar);
        QVERIFY(!rules.defectRequest(0));
        QVERIFY(snapshot(floor) == before);
    };
    nothingActs();

    // The toggle cycles red, green, yellow, red and enables "Reject", as "Recover None" does.
    QCOMPARE(rules.loadit(id(c.frontPart)).outcome, Scan::Shown);
    QCOMPARE(rules.reject().outcome, Decision::NoCar);
    const InspectionMark cycle[] = {InspectionMark::Recover, InspectionMark::Rework,
                                    InspectionMark::Reject};
    const char *captions[] = {"OK", "Rework", "Reject"};
    for (int n = 0; n < 3; ++n) {
        rules.toggleMark(1);
        QCOMPARE(rules.panel().row(1).mark, cycle[n]);
        QCOMPARE(markCaption(rules.panel().row(1).mark), QString::fromLatin1(captions[n]));
        QVERIFY(rules.rejectEnabled());
    }
    QCOMPARE(rules.panel().row(0).mark, InspectionMark::Reject);
    rules.toggleMark(3);   // no such row
    QCOMPARE(rules.loadit(id(c.frontPart)).outcome, Scan::Shown);
    QVERIFY(!rules.rejectEnabled());
    rules.recoverNone();
    QVERIFY(rules.rejectEnabled());
    const std::optional<ScrapRequest> request = rules.defectRequest(2);
    QVERIFY(request);
    QCOMPARE(request->mypartid, qint32(c.sparePart));
    QCOMPARE(request->scrapmode, QStringLiteral("Scrap"));
    QVERIFY(!rules.defectRequest(3));

    // After Cancel no car is shown, whatever "Reject" says.
    rules.cancel();
    QCOMPARE(rules.accept().outcome, Decision::NoCar);
    QCOMPARE(rules.reject().outcome, Decision::NoCar);
    QVERIFY(!rules.defectRequest(0));
    QVERIFY(snapshot(floor) == before);
}

void TestGreenspotRules::accept()
{
    QFETCH(Engine, engine);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    // An older completion of the car that inspection never saw stays as it is.
    const qint64 older = floor.addCompletion(car, "BUMPER", "Assembled", testDayAt("07:00"));
    GreenspotRules rules = floor.inspection();
    QCOMPARE(rules.loadit(id(c.rearPart)).outcome, Scan::Shown);
    rules.toggleMark(0);   // marks do not count for an accept
    Snapshot before = snapshot(floor);
    floor.st.signedOn().myuser = QStringLiteral("Bob Grant - 1077");

    QCOMPARE(rules.accept().outcome, Decision::Done);
    QVERIFY(!rules.car());
    QCOMPARE(completionStatus(floor, c.completion), QStringLiteral("Stock"));
    QCOMPARE(completionStatus(floor, older), QStringLiteral("Assembled"));
    const Recordset history = floor.history();
    QCOMPARE(history.size(), 1);
    const Row &row = history.first();
    QCOMPARE(row.integer("demand_id"), 1);
    QCOMPARE(row.text("location"), QStringLiteral("Assembly area"));
    QCOMPARE(row.text("status"), QStringLiteral("QC Accepted"));
    QCOMPARE(row.text("user_id"), QStringLiteral("Bob Grant - 1077"));
    QCOMPARE(row.integer("jig_detail_id"), c.frontPart);
    QCOMPARE(row.integer("route_sequence"), 2);
    QCOMPARE(row.text("line"), AssemblyFloor::cell);
    QCOMPARE(row.text("colour"), QStringLiteral("RED"));
    QVERIFY(row.isNull("parts"));
    QCOMPARE(row.dateTime("timestamp"), testDayAt("10:00"));

    // Parts and demand slots stay as they were.
    const Snapshot after = snapshot(floor);
    QCOMPARE(after.parts, before.parts);
    QCOMPARE(after.demandSlots, before.demandSlots);
    QCOMPARE(rules.loadit(id(c.frontPart)).outcome, Scan::AlreadyAccepted);
}

void TestGreenspotRules::decisionsFromTwoStations_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("first");   // what the other station does after the scan
    QTest::addColumn<bool>("secondAccepts");
    QTest::addColumn<int>("second");
    const struct
    {
        const char *name, *first;
        bool secondAccepts;
        Decision second;
    } cases[] = {
        {"accept twice", "accept", true, Decision::AlreadyAccepted},
        {"accept after a reject", "reject", true, Decision::AlreadyRejected},
        {"reject after an accept", "accept", false, Decision::AlreadyAccepted},
        {"reject twice", "reject", false, Decision::NotFound},
        // The car completed again: the completion the scan showed is no longer its latest.
        {"accept after a new completion", "complete", true, Decision::ChangedElsewhere},
        {"reject after a new completion", "complete", false, Decision::ChangedElsewhere},
    };
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        for (const auto &c : cases) {
            QTest::newRow(qPrintable(TestStation::engineName(engine) + QLatin1Char(' ')
                                     + QLatin1String(c.name)))
                << engine << QString::fromLatin1(c.first) << c.secondAccepts << int(c.second);
        }
    }
}

// Two stations show the same car; after the first station's decision, or a new completion
// of the car, the second decision finds the car moved on and writes nothing.
void TestGreenspotRules::decisionsFromTwoStations()
{
    QFETCH(Engine, engine);
    QFETCH(QString, first);
    QFETCH(bool, secondAccepts);
    QFETCH(int, second);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    auto otherDb = floor.st.openDb();
    GreenspotRules station = floor.inspection();
    GreenspotRules other = floor.inspection(*otherDb);
    QCOMPARE(station.loadit(id(c.frontPart)).outcome, Scan::Shown);
    QCOMPARE(other.loadit(id(c.rearPart)).outcome, Scan::Shown);
    station.recoverNone();
    other.recoverNone();

    if (first == QLatin1String("complete"))
        floor.addCompletion(car, "BUMPER", "Assembled", testDayAt("09:30"));
    else
        QCOMPARE((first == QLatin1String("accept") ? station.accept() : station.reject()).outcome,
                 Decision::Done);
    const Snapshot decided = snapshot(floor);
    const InspectionDecision result = secondAccepts ? other.accept() : other.reject();
    QCOMPARE(int(result.outcome), second);
    QVERIFY(snapshot(floor) == decided);
    // The refused station still shows the car, and says why.
    QVERIFY(other.car());
    QVERIFY(!GreenspotRules::message(result.outcome).isEmpty());
}

// Only a database server lets two stations' accepts overlap.
void TestGreenspotRules::acceptWaitsForAnotherStationsAccept_data()
{
    addEngineColumn();
    QTest::newRow(qPrintable(TestStation::engineName(Engine::PostgreSQL))) << Engine::PostgreSQL;
}

// On a database server the second accept reads the car before the first commits, and then
// waits for it: it still books nothing.
void TestGreenspotRules::acceptWaitsForAnotherStationsAccept()
{
    QFETCH(Engine, engine);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    auto watcher = floor.st.openDb();
    auto holderDb = floor.st.openDb();
    GreenspotRules holder = floor.inspection(*holderDb);
    QCOMPARE(holder.loadit(id(c.frontPart)).outcome, Scan::Shown);

    auto hold = std::make_unique<Transaction>(*holderDb);
    holderDb->exec("UPDATE finalproduct SET status='Stock' WHERE id=?", {c.completion});
    std::atomic<int> shown = -1;
    std::atomic<int> decided = -1;
    const DbConfig config = floor.st.config();
    std::thread station([&] {
        Db db(config, Db::Schema::AsItIs);
        GreenspotRules rules = floor.inspection(db);
        shown = int(rules.loadit(id(c.rearPart)).outcome);
        decided = int(rules.accept().outcome);
    });
    auto release = qScopeGuard([&] {
        hold.reset();
        station.join();
    });
    QVERIFY(waitForLockWait(*watcher));
    holderDb->exec("INSERT INTO demand_audit (demand_id, status) VALUES (1, 'QC Accepted')");
    hold->commit();
    release.dismiss();
    hold.reset();
    station.join();
    QCOMPARE(shown.load(), int(Scan::Shown));
    QCOMPARE(decided.load(), int(Decision::AlreadyAccepted));
    QCOMPARE(floor.count("demand_audit"), 1);
    QCOMPARE(completionStatus(floor, c.completion), QStringLiteral("Stock"));
}

void TestGreenspotRules::rejectByMarks()
{
    QFETCH(Engine, engine);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    floor.db->exec("UPDATE jig_detail SET history_id=77 WHERE id=?", {c.frontPart});
    GreenspotRules rules = floor.inspection();
    QCOMPARE(rules.loadit(id(c.sparePart)).outcome, Scan::Shown);
    rules.toggleMark(0);   // the front bumper back to stock
    rules.toggleMark(1);
    rules.toggleMark(1);   // the rear bumper to rework; the spare stays rejected

    QCOMPARE(rules.reject().outcome, Decision::Done);
    QVERIFY(!rules.car());
    const struct
    {
        qint64 part;
        const char *status;
        qint64 formerDemand;
        const char *history;
    } expected[] = {
        {c.frontPart, "Mezzanine", c.frontDemand, "Recovered"},
        {c.rearPart, "Rework", c.rearDemand, "Rework"},
        {c.sparePart, "Rejected", 999, "Rejected"},
    };
    const Recordset history = floor.history();
    QCOMPARE(history.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const Row part = floor.part(expected[k].part);
        QCOMPARE(part.text("status"), QString::fromLatin1(expected[k].status));
        QCOMPARE(part.integer("demand_id"), 999);
        // The part keeps the car it was taken off, and its former link stays as it was.
        QCOMPARE(part.integer("finalcar_id"), car);
        const Row &row = history.at(k);
        QCOMPARE(row.integer("demand_id"), expected[k].formerDemand);
        QCOMPARE(row.text("status"), QString::fromLatin1(expected[k].history));
        QCOMPARE(row.integer("jig_detail_id"), expected[k].part);
        QCOMPARE(row.text("location"), QStringLiteral("Assembly area"));
        QCOMPARE(row.text("line"), AssemblyFloor::cell);
        QCOMPARE(row.text("user_id"), AssemblyFloor::user);
        QCOMPARE(row.integer("route_sequence"), 2);
        QVERIFY(row.isNull("parts"));
    }
    QCOMPARE(floor.part(c.frontPart).integer("history_id"), 77);
    QVERIFY(floor.part(c.rearPart).isNull("history_id"));

    // Each demand of the car's family ends "Rejected" in the slot of its last process (none
    // at step 5); the other family's demand and part stay as they were.
    QCOMPARE(slotsOf(*floor.db, c.frontDemand), (QStringList{"Rejected", "p2", "p3", "p4"}));
    QCOMPARE(slotsOf(*floor.db, c.rearDemand), (QStringList{"p1", "p2", "Rejected", "p4"}));
    QCOMPARE(slotsOf(*floor.db, c.bracketDemand), (QStringList{"p1", "p2", "p3", "p4"}));
    QCOMPARE(slotsOf(*floor.db, c.secondFrontDemand),
             (QStringList{"Rejected", "p2", "p3", "p4"}));
    QCOMPARE(slotsOf(*floor.db, c.mirrorDemand), (QStringList{"p1", "p2", "p3", "p4"}));
    QCOMPARE(floor.part(c.mirrorPart).text("status"), QStringLiteral("Assembled"));
    QCOMPARE(completionStatus(floor, c.completion), QStringLiteral("Rejected QC"));
    QCOMPARE(rules.loadit(id(c.frontPart)).outcome, Scan::AlreadyRejected);
}

// A rejected car completed again lists only the parts assembled into it now, and a reject
// takes the latest of its completions not yet rejected.
void TestGreenspotRules::rejectedCarInspectedAgain()
{
    QFETCH(Engine, engine);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    GreenspotRules rules = floor.inspection();
    QCOMPARE(rules.loadit(id(c.frontPart)).outcome, Scan::Shown);
    rules.toggleMark(0);
    QCOMPARE(rules.reject().outcome, Decision::Done);

    // The recovered front bumper goes back on, a new rear bumper replaces the rejected one;
    // the car is completed twice without an inspection between. The two rows' ids run
    // against their times: the latest is the one of the later time, whatever its id.
    const qint64 newRear = floor.addPaintedPart("BMP-R01", "RED", AssemblyFloor::stockStatus);
    floor.assemble(c.frontPart, car, c.frontDemand);
    floor.assemble(newRear, car, c.rearDemand);
    const qint64 latest = floor.addCompletion(car, "BUMPER", "Assembled", testDayAt("11:05"));
    const qint64 earlier = floor.addCompletion(car, "BUMPER", "Assembled", testDayAt("11:00"));
    QVERIFY(earlier > latest);

    // Found by a part that the reject took off the car.
    QCOMPARE(rules.loadit(id(c.sparePart)).outcome, Scan::Shown);
    QCOMPARE(rules.car()->completionId, latest);
    QCOMPARE(shownParts(rules), (QVector<qint64>{c.frontPart, newRear}));
    const qint64 historyBefore = floor.count("demand_audit");
    rules.recoverNone();
    QCOMPARE(rules.reject().outcome, Decision::Done);
    QCOMPARE(floor.count("demand_audit"), historyBefore + 2);
    QCOMPARE(completionStatus(floor, latest), QStringLiteral("Rejected QC"));
    QCOMPARE(completionStatus(floor, earlier), QStringLiteral("Assembled"));
    QCOMPARE(completionStatus(floor, c.completion), QStringLiteral("Rejected QC"));
    // The parts the first reject took off were not booked again.
    QCOMPARE(floor.part(c.rearPart).text("status"), QStringLiteral("Rejected"));
    QCOMPARE(floor.part(c.sparePart).text("status"), QStringLiteral("Rejected"));
    QCOMPARE(floor.part(newRear).text("status"), QStringLiteral("Rejected"));
}

void TestGreenspotRules::rejectAfterPartsMoved_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("outcome");
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const QString name = TestStation::engineName(engine) + QLatin1Char(' ');
        QTest::newRow(qPrintable(name + "part moved"))
            << engine << "UPDATE jig_detail SET status='Mezzanine' WHERE id=?"
            << int(Decision::CarChanged);
        QTest::newRow(qPrintable(name + "part on another demand"))
            << engine << "UPDATE jig_detail SET demand_id=2005 WHERE id=?"
            << int(Decision::CarChanged);
        QTest::newRow(qPrintable(name + "part gone"))
            << engine << "DELETE FROM jig_detail WHERE id=?" << int(Decision::Done);
    }
}

void TestGreenspotRules::rejectAfterPartsMoved()
{
    QFETCH(Engine, engine);
    QFETCH(QString, move);
    QFETCH(int, outcome);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    GreenspotRules rules = floor.inspection();
    QCOMPARE(rules.loadit(id(c.frontPart)).outcome, Scan::Shown);
    rules.recoverNone();
    auto otherDb = floor.st.openDb();
    otherDb->exec(move, {c.rearPart});
    const Snapshot before = snapshot(floor);

    QCOMPARE(int(rules.reject().outcome), outcome);
    if (outcome == int(Decision::CarChanged)) {
        QVERIFY(snapshot(floor) == before);
        QVERIFY(rules.car());
        return;
    }
    // A part that is no longer there is passed over; the others are booked.
    QCOMPARE(floor.count("demand_audit"), 2);
    QCOMPARE(floor.part(c.frontPart).text("status"), QStringLiteral("Rejected"));
    QCOMPARE(completionStatus(floor, c.completion), QStringLiteral("Rejected QC"));
}

void TestGreenspotRules::decisionOnACarChangedSinceListed_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<QString>("change");
    for (const char *change : {"part added", "part scrapped"}) {
        for (const bool accepts : {true, false}) {
            const QString name = QStringLiteral("%1, %2").arg(accepts ? "accept" : "reject",
                                                             QString::fromLatin1(change));
            addEngineRowsNamed(qPrintable(name), [&](QTestData &row) {
                row << accepts << QString::fromLatin1(change);
            });
        }
    }
}

// The car's parts change at other stations after the inspection listed them: another part is
// assembled into it, or one of its parts is scanned at another car's assembly screen and
// scrapped there. Neither decision is made on a car other than the one listed: nothing is
// written, and the car is read again, as it is now.
void TestGreenspotRules::decisionOnACarChangedSinceListed()
{
    QFETCH(Engine, engine);
    QFETCH(bool, accepts);
    QFETCH(QString, change);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    floor.addBumperCar(5002, 2101);
    GreenspotRules rules = floor.inspection();
    QCOMPARE(rules.loadit(id(c.frontPart)).outcome, Scan::Shown);
    rules.recoverNone();

    auto otherDb = floor.st.openDb();
    QVector<qint64> now{c.frontPart, c.rearPart, c.sparePart};
    if (change == QLatin1String("part added")) {
        const qint64 added =
            floor.addPaintedPart("BMP-F01", "RED", AssemblyFloor::stockStatus,
                                 c.secondFrontDemand);
        floor.assemble(added, car, c.secondFrontDemand);
        now.append(added);
    } else {
        AssyRules other(*otherDb, floor.st.dbFolder(), AssemblyFloor::cell, floor.st.settings(),
                        floor.st.signedOn(), floor.st.session().badges);
        QCOMPARE(other.loadcar(id(5002)).outcome, CarScan::Outcome::Loaded);
        QCOMPARE(other.placepart(id(c.frontPart)).outcome, PartScan::Outcome::Placed);
        const ScrapResult defect{true, DefectPosition{0.25f, 0.5f}, QStringLiteral("Scratch")};
        QCOMPARE(other.scrapOrRework(ScrapMode::Scrap, defect).outcome,
                 ScrapOutcome::Outcome::Written);
        now.removeFirst();
    }
    const Snapshot changed = snapshot(floor);

    const InspectionDecision result = accepts ? rules.accept() : rules.reject();
    QCOMPARE(result.outcome, Decision::CarChanged);
    QCOMPARE(GreenspotRules::message(result.outcome), GreenspotRules::carChangedMessage);
    QVERIFY(snapshot(floor) == changed);
    QVERIFY(rules.car());
    QCOMPARE(shownParts(rules), now);
    QVERIFY(!rules.rejectEnabled());

    // The car as it is now is decided on.
    rules.recoverNone();
    QCOMPARE((accepts ? rules.accept() : rules.reject()).outcome, Decision::Done);
}

void TestGreenspotRules::acceptWaitsForAScrapOfItsPart_data()
{
    addEngineColumn();
    QTest::newRow(qPrintable(TestStation::engineName(Engine::PostgreSQL))) << Engine::PostgreSQL;
}

// On a database server the scrap of one of the car's parts at another assembly screen is
// inside its transaction, its part written, when the inspector accepts the car: the accept
// holds the car's demands, so it waits for the scrap, then finds the part gone and writes
// nothing.
void TestGreenspotRules::acceptWaitsForAScrapOfItsPart()
{
    QFETCH(Engine, engine);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    floor.addBumperCar(5002, 2101);
    std::atomic<int> scrapped = -1;
    std::atomic<int> shown = -1;
    std::atomic<int> decided = -1;
    const auto scrap = [&](Db &db) {
        AssyRules other(db, floor.st.dbFolder(), AssemblyFloor::cell, floor.st.settings(),
                        floor.st.signedOn(), floor.st.session().badges);
        other.loadcar(id(5002));
        other.placepart(id(c.frontPart));
        const ScrapResult defect{true, DefectPosition{0.25f, 0.5f}, QStringLiteral("Scratch")};
        scrapped = int(other.scrapOrRework(ScrapMode::Scrap, defect).outcome);
    };
    const auto accept = [&](Db &db) {
        GreenspotRules rules = floor.inspection(db);
        shown = int(rules.loadit(id(c.rearPart)).outcome);
        decided = int(rules.accept().outcome);
    };
    {
        AdvisoryGate gate(floor.st, "demand_audit");
        QVERIFY(runInterleaved(gate, floor.st.config(), scrap, accept));
    }
    QCOMPARE(scrapped.load(), int(ScrapOutcome::Outcome::Written));
    QCOMPARE(shown.load(), int(Scan::Shown));
    QCOMPARE(decided.load(), int(Decision::CarChanged));
    QCOMPARE(completionStatus(floor, c.completion), QStringLiteral("Assembled"));
    QCOMPARE(rowCount(*floor.db, "demand_audit", "status=?", {"QC Accepted"}), 0);
}

// A car completed with a counted position on it (before counted positions were refused at
// assembly), whatever its counts: a scan of any of its parts is refused with the position's
// jig and counts, no car is shown, and so no decision books the position as one part.
void TestGreenspotRules::carCarryingACountedPositionIsRefused()
{
    QFETCH(Engine, engine);
    QFETCH(int, counted);
    const CountedCase &k = countedCases().at(counted);
    AssemblyFloor floor(engine);
    const CompletedCar c = floor.addCompletedCar();
    const qint64 grilles = addCountedPosition(*floor.db, k, "BMP-F01", "RED");
    floor.assemble(grilles, car, c.secondFrontDemand);
    const Snapshot before = snapshot(floor);

    GreenspotRules rules = floor.inspection();
    for (const qint64 part : {c.frontPart, grilles}) {
        const InspectionScan scan = rules.loadit(id(part));
        QCOMPARE(scan.outcome, Scan::CarriesCounted);
        const QString message = GreenspotRules::message(scan);
        QVERIFY2(message.startsWith(QStringLiteral("Car 5001 carries a counted position. ")
                                    + countedOpening(grilles) + k.says),
                 qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral(" Nothing was booked.")), qPrintable(message));
        QVERIFY(!rules.car());
        QVERIFY(!rules.panel().hasRows());
    }
    rules.recoverNone();
    QCOMPARE(rules.accept().outcome, Decision::NoCar);
    QCOMPARE(rules.reject().outcome, Decision::NoCar);
    QVERIFY(snapshot(floor) == before);
}

QTEST_MAIN(TestGreenspotRules)
#include "tst_greenspotrules.moc"
