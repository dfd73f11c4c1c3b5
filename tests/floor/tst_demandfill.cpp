/*
 * Tests which part row fills a demand, how other carriers are moved off a demand, and how holding
 * demands makes two stations wait for each other. Each test seeds demand rows and jig parts
 * through the seed helpers on a fresh TestFloor, then checks the result through the demand-fill
 * functions and plain part rows. The fill test requires three lookups to agree on the same floor:
 * the single lookup demandFiller, the batch lookup demandFillers and the SQL condition
 * DemandFill::fillsItsDemand. The first two tests run once per engine row; the hold test runs only
 * on PostgreSQL, with a station thread on its own connection and a watcher connection that sees it
 * wait.
 */
#include "testfloor.h"
#include "teststation.h"

#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "seed.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// A part row carrying a demand: its status ("" none) and whether it is its last process.
struct Carrier
{
    const char *status;
    bool lastprocess = true;
};

// The demand's carriers, in the order their rows were written, and which of them fills it
// (-1: none does).
struct FillCase
{
    const char *name;
    QVector<Carrier> carriers;
    // Index into carriers, not a row id; the test maps it to the id that addCarrier returned for
    // that carrier.
    int filler;
};

const QVector<FillCase> fillCases = {
    {"a part in stock", {{"Mezzanine"}}, 0},
    {"a part sent to rework and its planned repaint", {{"Rework"}, {"Planned"}}, 1},
    {"a repaint booked back in stock", {{"Rework"}, {"Mezzanine"}}, 1},
    {"an empty position after the part", {{"Mezzanine"}, {"Empty"}}, 0},
    {"a relabelled part after the part", {{"Unloaded"}, {"Mis-label"}}, 0},
    {"a reordered part alone", {{"Reordered"}}, -1},
    {"an earlier pass after the last one", {{"Assembled"}, {"Loaded", false}}, 0},
    {"an earlier pass alone", {{"Unloaded", false}}, -1},
    {"a part without a status after an assembled one", {{"Assembled"}, {""}}, 1},
};

// Case c gets demand 5001 + c, so the nine cases use 5001 to 5009 and the demand with no carriers
// gets 5010.
constexpr qint64 firstDemand = 5001;

// Seeds one jig per carrier with a single position at BMP-F01 tied to the demand, and returns that
// position's part id.
qint64 addCarrier(TestFloor &floor, qint64 demandId, const Carrier &c)
{
    seed::Jig j;
    j.line = QStringLiteral("LINE1");
    j.jigcode = QStringLiteral("JX");
    j.colour = QStringLiteral("RED");
    j.route = 1;
    j.fcastin = testDayAt("06:00");
    j.planStatus = 3;
    j.positions = {seed::Position{QStringLiteral("BMP-F01"), demandId, 1,
                                  QString::fromLatin1(c.status), c.lastprocess}};
    const qint64 id = seed::addJig(*floor.db, j).partIds.first();
    // An empty status is stored as NULL rather than as an empty string, so a case can have a part
    // with no status at all.
    if (!*c.status)
        floor.db->exec("UPDATE jig_detail SET status=NULL WHERE id=?", {id});
    return id;
}

// A part row as the tests compare it: status, demand, former demand.
QString linkLine(TestFloor &floor, qint64 partId)
{
    // A NULL column gives empty text, so a part with no former demand gives a line ending in a
    // space, as the expected strings show.
    const Row p = floor.part(partId);
    return QStringLiteral("%1 %2 %3")
        .arg(p.text("status"), p.text("demand_id"), p.text("history_id"));
}

} // namespace

class TestDemandFill : public QObject
{
    Q_OBJECT
private slots:
    // One data row per engine, so each check runs against every engine.
    void partFillingADemand_data() { addEngineColumn(); addEngineRows(); }
    void partFillingADemand();
    void otherCarriersLeaveTheDemand_data() { addEngineColumn(); addEngineRows(); }
    void otherCarriersLeaveTheDemand();
    void holdWaitsForAnotherStationsHold_data();
    void holdWaitsForAnotherStationsHold();
};

// Every case on one floor, a demand each: the demands read one at a time and all at once
// agree, and the condition finds the same parts in a statement of the caller's own.
void TestDemandFill::partFillingADemand()
{
    QFETCH(TestStation::Engine, engine);
    TestFloor floor(engine);
    QHash<qint64, qint64> expected;   // demand -> filling part
    QVector<qint64> demands;
    for (int c = 0; c < fillCases.size(); ++c) {
        const qint64 demand = firstDemand + c;
        seed::addDemand(*floor.db, demand, 7001, "BMP-F01", "RED", "R01");
        demands.append(demand);
        QVector<qint64> parts;
        for (const Carrier &carrier : fillCases.at(c).carriers)
            parts.append(addCarrier(floor, demand, carrier));
        if (fillCases.at(c).filler >= 0)
            expected.insert(demand, parts.at(fillCases.at(c).filler));
    }
    // Has no carriers, so it checks that a demand with no part at all gets no filler.
    const qint64 unfilled = firstDemand + fillCases.size();
    seed::addDemand(*floor.db, unfilled, 7001, "BMP-F01", "RED", "R01");
    // NoDemand and Detached are also passed to the batch lookup; the size check at the end shows
    // neither gets an entry.
    demands += {unfilled, NoDemand, Detached};

    const QHash<qint64, Row> all = demandFillers(*floor.db, demands);
    const BoundCondition fills = DemandFill::fillsItsDemand("j");
    // The caller's own statement supplies the alias j, and the condition's bound parameters are
    // passed along with it.
    const Recordset byCondition = floor.db->query(
        "SELECT d.id AS demand, j.id AS part FROM demand d "
        "JOIN jig_detail j ON j.demand_id=d.id AND " + fills.sql + " ORDER BY d.id",
        fills.params);
    QHash<qint64, qint64> joined;
    for (const Row &r : byCondition)
        joined.insert(r.integer("demand"), r.integer("part"));
    // Walks the nine cases plus the unfilled demand; NoDemand and Detached are covered only by the
    // size checks.
    for (int c = 0; c < fillCases.size() + 1; ++c) {
        const qint64 demand = demands.at(c);
        const char *name = c < fillCases.size() ? fillCases.at(c).name : "no part at all";
        const std::optional<Row> one = demandFiller(*floor.db, demand);
        QVERIFY2(one.has_value() == expected.contains(demand), name);
        QVERIFY2(all.contains(demand) == expected.contains(demand), name);
        // QHash::value gives 0 for a missing key, so this also passes when neither the join nor
        // the case has a filler.
        QVERIFY2(joined.value(demand) == expected.value(demand), name);
        if (one) {
            QVERIFY2(one->integer("id") == expected.value(demand), name);
            QVERIFY2(all.value(demand).integer("id") == expected.value(demand), name);
        }
    }
    // Equal sizes mean no demand without a filler appears, and the join found at most one part per
    // demand.
    QCOMPARE(all.size(), expected.size());
    QCOMPARE(byCondition.size(), expected.size());
}

void TestDemandFill::otherCarriersLeaveTheDemand()
{
    QFETCH(TestStation::Engine, engine);
    TestFloor floor(engine);
    constexpr qint64 demand = 5001;
    constexpr qint64 otherDemand = 5002;
    seed::addDemand(*floor.db, demand, 7001, "BMP-F01", "RED", "R01");
    seed::addDemand(*floor.db, otherDemand, 7001, "BMP-F01", "RED", "R01");
    const qint64 rework = addCarrier(floor, demand, {"Rework"});
    const qint64 assembled = addCarrier(floor, demand, {"Assembled"});
    const qint64 taking = addCarrier(floor, demand, {"Mezzanine"});
    const qint64 empty = addCarrier(floor, demand, {"Empty"});
    const qint64 earlierPass = addCarrier(floor, demand, {"Loaded", false});
    const qint64 repaint = addCarrier(floor, demand, {"Planned"});
    const qint64 elsewhere = addCarrier(floor, otherDemand, {"Rework"});

    // Only the rework and planned-repaint rows change, hence 2; both keep 5001 as their former
    // demand.
    QCOMPARE(leaveDemandTo(*floor.db, demand, taking), 2);
    QCOMPARE(linkLine(floor, rework), QStringLiteral("Rework 0 5001"));
    QCOMPARE(linkLine(floor, repaint), QStringLiteral("Planned 999 5001"));
    // An assembled part keeps its demand; rows that stand for no part are left as they are.
    QCOMPARE(linkLine(floor, assembled), QStringLiteral("Assembled 5001 "));
    QCOMPARE(linkLine(floor, taking), QStringLiteral("Mezzanine 5001 "));
    QCOMPARE(linkLine(floor, empty), QStringLiteral("Empty 5001 "));
    QCOMPARE(linkLine(floor, earlierPass), QStringLiteral("Loaded 5001 "));
    QCOMPARE(linkLine(floor, elsewhere), QStringLiteral("Rework 5002 "));
    QCOMPARE(demandFiller(*floor.db, demand)->integer("id"), taking);
    // With NoDemand, no row is changed.
    QCOMPARE(leaveDemandTo(*floor.db, NoDemand, taking), 0);
}

// Only a database server lets two stations' transactions overlap.
void TestDemandFill::holdWaitsForAnotherStationsHold_data()
{
    addEngineColumn();
    QTest::newRow(qPrintable(TestStation::engineName(TestStation::Engine::PostgreSQL)))
        << TestStation::Engine::PostgreSQL;
}

// The second station's hold waits for the first station's transaction, and then reads the
// part the first one gave the demand.
void TestDemandFill::holdWaitsForAnotherStationsHold()
{
    QFETCH(TestStation::Engine, engine);
    TestFloor floor(engine);
    constexpr qint64 demand = 5001;
    seed::addDemand(*floor.db, demand, 7001, "BMP-F01", "RED", "R01");
    // The part starts with no demand, so the station can only see it through the update made under
    // the first hold.
    const qint64 part = addCarrier(floor, NoDemand, {"Mezzanine"});
    auto watcher = floor.st.openDb();

    auto hold = std::make_unique<Transaction>(*floor.db);
    // Holds the demand on the main connection, inside a transaction that stays open until the
    // commit below.
    holdDemands(*floor.db, {NoDemand, demand, Detached});
    // Starts at -1 so that a station that never ran differs from one that found no filler (0).
    std::atomic<qint64> seen = -1;
    const DbConfig config = floor.st.config();
    std::thread station([&] {
        Db db(config, Db::Schema::AsItIs);
        Transaction tx(db);
        holdDemands(db, {demand});
        const std::optional<Row> filler = demandFiller(db, demand);
        seen = filler ? filler->integer("id") : 0;
        tx.commit();
    });
    // On an early failure, destroying the held transaction first ends what the station waits on,
    // so the join cannot hang.
    auto release = qScopeGuard([&] {
        hold.reset();
        station.join();
    });
    // The watcher connection confirms that the station is blocked in its hold before the part gets
    // its demand.
    QVERIFY(waitForLockWait(*watcher));
    floor.db->exec("UPDATE jig_detail SET demand_id=? WHERE id=?", {demand, part});
    hold->commit();
    release.dismiss();
    hold.reset();
    station.join();
    // The station read the part only after the commit, so its hold waited for the first one.
    QCOMPARE(seen.load(), part);
}

QTEST_MAIN(TestDemandFill)
#include "tst_demandfill.moc"
