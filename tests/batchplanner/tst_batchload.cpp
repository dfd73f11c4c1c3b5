// The batch planner's loading step: the count buttons, "Load" with the spread of the counts
// over the batch's jigs, and "Go back", on fixtures of the plan database.

#include "advisorygate.h"
#include "planfolder.h"
#include "planseed.h"
#include "sqlitehooks.h"
#include "teststation.h"

#include "batchplanner/batchplanrules.h"
#include "platform/clock.h"

#include <QtTest>
#include <atomic>
#include <thread>

using Engine = TestStation::Engine;
using Counts = std::array<qint64, CountsPanel::columns>;
Q_DECLARE_METATYPE(Counts)

namespace {

const QString line1 = QStringLiteral("1");
const QString flameRed = QStringLiteral("Flame red");

// Line 1 in week 7, jigsinpaint 9 x 1.5 minutes (13.5: 14 minutes in paint). The batch at 500
// is three door mirror jigs of 4 parts on the left and 2 on the right; the next batch, two
// bumper jigs, starts at 503.
struct LoadFloor : TestPlanFolder
{
    explicit LoadFloor(Engine engine = Engine::SQLite) : TestPlanFolder(engine)
    {
        Clock::pin(testDayAt("10:00"));
        seed::addPlanSetup(*db, line1, 1.5, 9, 7);
        addBatch(500, 3, "Door mirror", flameRed, 4, 2);
        addBatch(503, 2, "Bumper", flameRed, 2);
        // What an earlier load of the third column left stays.
        db->exec(QStringLiteral("UPDATE paintplan SET virginin3=9, reworkin3=9, emptyin3=9"));
    }

    void addBatch(qint64 urn, int jigs, const QString &description, const QVariant &colour,
                  const QVariant &ppj, const QVariant &ppj2 = {}, const QString &line = line1)
    {
        seed::PlanRow row;
        row.planUrn = urn;
        row.line = line;
        row.cycle = 7002;
        row.description = description;
        row.colour = colour;
        row.partsperjig = ppj;
        row.partsperjig2 = ppj2;
        seed::addPlanBatch(*db, row, jigs);
    }

    // A batch of bumper jigs of the week, loaded at `at`.
    void addLoadedBatch(qint64 urn, int jigs, const QString &at)
    {
        addBatch(urn, jigs, "Bumper", flameRed, 2);
        db->exec(QStringLiteral("UPDATE paintplan SET status=2, fcastin=? WHERE plan_urn>=? AND "
                                "plan_urn<?"),
                 {testDayAt(at), urn, urn + jigs});
    }

    // A batch of bumper jigs in `cycle`, waiting (status 1) or loaded (2).
    void addBumpers(qint64 urn, int jigs, qint64 cycle, qint64 status = 1)
    {
        addBatch(urn, jigs, "Bumper", flameRed, 2);
        db->exec(QStringLiteral("UPDATE paintplan SET cycle=?, status=? WHERE plan_urn>=? AND "
                                "plan_urn<?"),
                 {cycle, status, urn, urn + jigs});
    }

    // A batch of bumper jigs whose first `inFirst` jigs are in `cycle` and the rest in
    // `nextCycle`, waiting.
    void addBumpersAcross(qint64 urn, int jigs, int inFirst, qint64 cycle, qint64 nextCycle)
    {
        addBumpers(urn, jigs, cycle);
        db->exec(QStringLiteral("UPDATE paintplan SET cycle=? WHERE plan_urn>=? AND plan_urn<?"),
                 {nextCycle, urn + inFirst, urn + jigs});
    }

    // A plan of the case's own, for line 1 in `week`.
    void emptyPlan(qint64 week)
    {
        db->exec(QStringLiteral("DELETE FROM paintplan"));
        db->exec(QStringLiteral("UPDATE setup SET currentweek=?"), {week});
    }

    qint64 status(qint64 urn) const { return plan(urn).integer(QStringLiteral("status")); }

    // The week of the cases of two planners: 490 loaded at 09:58, then 500 (3 jigs), 503 (2)
    // and 505 (2) waiting.
    void addBatchesAround()
    {
        addLoadedBatch(490, 1, "09:58");
        addBatch(505, 2, "Bumper", flameRed, 2);
    }

    qint64 loadedRows() const
    {
        return db->query(QStringLiteral("SELECT COUNT(*) AS n FROM paintplan WHERE status=2"))
            .first()
            .integer(QStringLiteral("n"));
    }
};

void press(BatchPlanRules &rules, const QVector<int> &buttons)
{
    for (const int index : buttons)
        rules.changenumber(index);
}

// A jig's counts of one column: virgin, rework, empty.
Counts jigCounts(const Row &row, const QString &suffix)
{
    return {row.integer(QStringLiteral("virginin") + suffix),
            row.integer(QStringLiteral("reworkin") + suffix),
            row.integer(QStringLiteral("emptyin") + suffix)};
}

const LoadChoice plainLoad{false, QStringLiteral("None"), QStringLiteral("None")};

// A gate's condition: a planner's transaction stops at the first jig it loads or returns.
const QString statusWritten = QStringLiteral("NEW.status IS DISTINCT FROM OLD.status");

using Prepare = std::function<void(LoadFloor &, BatchPlanRules &)>;

// A planner of line 1 on the connection `db`, as his screen's load leaves him.
BatchPlanRules plannerOn(Db &db)
{
    BatchPlanRules rules(db, line1);
    rules.start();
    rules.getnextjigs();
    return rules;
}

// Rows "<engine> <from> to <to>" for each engine and pair of weeks, in the columns "from" and
// "to" after "engine".
void addWeekRows(std::initializer_list<std::pair<qint64, qint64>> weeks)
{
    addEngineColumn();
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    for (const std::pair<qint64, qint64> &week : weeks) {
        addEngineRowsNamed(qPrintable(QStringLiteral("%1 to %2").arg(week.first).arg(week.second)),
                           [&](QTestData &row) { row << week.first << week.second; });
    }
}

// A second planner at the same line, on its own connection, as its screen's load leaves it.
struct OtherPlanner
{
    explicit OtherPlanner(const TestPlanFolder &floor) : db(floor.openDb()), rules(plannerOn(*db))
    {
    }
    std::unique_ptr<Db> db;
    BatchPlanRules rules;
};

// Whether a connection other than `watcher` waits for a lock on the server's database.
bool serverLockWaited(Db &watcher)
{
    return !watcher.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE "
                                         "datname=current_database() AND wait_event_type='Lock'"))
                .isEmpty();
}

} // namespace

// A write of the other planner, through the rules its screen calls.
using OtherWrite = std::function<void(LoadFloor &, OtherPlanner &)>;

const OtherWrite noWrite = [](LoadFloor &, OtherPlanner &) {};

// The other planner gives the head row of its grid another part, a wing mirror of six a jig.
void changeToWingMirror(LoadFloor &f, OtherPlanner &other)
{
    seed::addProduct(*f.db, {"Wing mirror", flameRed, true, {}, 6, {}, "JW6"});
    QCOMPARE(other.rules.changePart(QStringLiteral("Wing mirror"), flameRed).outcome,
             PlanAction::Outcome::Done);
}

Q_DECLARE_METATYPE(LoadChoice)
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(OtherWrite)

class TestBatchLoad : public QObject
{
    Q_OBJECT

private slots:
    void countButtons_data();
    void countButtons();
    void loadSpreadsTheCounts_data();
    void loadSpreadsTheCounts();
    void loadIsRefused_data();
    void loadIsRefused();
    void loadConfirms_data();
    void loadConfirms();
    void anotherPlannerLoadedFirst_data();
    void anotherPlannerLoadedFirst();
    void anotherPlannerActedFirst_data();
    void anotherPlannerActedFirst();
    void loadWaitsForAnotherPlannersLoad_data();
    void loadWaitsForAnotherPlannersLoad();
    void timedRefreshKeepsTheCounts_data();
    void timedRefreshKeepsTheCounts();
    void countsStayForTheSameBatch_data();
    void countsStayForTheSameBatch();
    void goBack_data();
    void goBack();
    void goBackAfterAnotherPlanner_data();
    void goBackAfterAnotherPlanner();
    void loadAfterAnotherPlannersGoBack_data();
    void loadAfterAnotherPlannersGoBack();
    void loadAfterTheWeekBefore_data();
    void loadAfterTheWeekBefore();
    void loadAndGoBackAtOnce_data();
    void loadAndGoBackAtOnce();
    void recalculationWaitsForALoad_data();
    void recalculationWaitsForALoad();
    void nothingToActOnWithoutABatch();
    void loadAtTheWeekBoundary_data();
    void loadAtTheWeekBoundary();
    void batchRunningIntoTheNextWeek_data();
    void batchRunningIntoTheNextWeek();
    void jigChangeWhileLoadingIntoTheNextWeek_data();
    void jigChangeWhileLoadingIntoTheNextWeek();
    void withoutAPosition_data();
    void withoutAPosition();
    void loadOnNoBatchAfterAnotherPlanner_data();
    void loadOnNoBatchAfterAnotherPlanner();
    void panelOfNoBatch_data();
    void panelOfNoBatch();
    void actionOnAStaleWeek_data();
    void actionOnAStaleWeek();
    void goBackAcrossTheWeekBoundary_data();
    void goBackAcrossTheWeekBoundary();
    void batchAcrossTheWeekBoundary_data();
    void batchAcrossTheWeekBoundary();
    void lastYearsRowsOfTheWeek_data();
    void lastYearsRowsOfTheWeek();
    void gapsInThePlan_data();
    void gapsInThePlan();
    void endOfThePlan_data();
    void endOfThePlan();
    void recalculationWaitsForAGoBack_data();
    void recalculationWaitsForAGoBack();
};

void TestBatchLoad::countButtons_data()
{
    QTest::addColumn<QVector<int>>("presses");
    QTest::addColumn<Counts>("rework");
    QTest::addColumn<Counts>("empty");
    QTest::addColumn<Counts>("virgin");
    QTest::addColumn<bool>("lastChanged");
    // Totals 12, 6 and 3: three jigs of 4, 2 and 1 parts.
    QTest::newRow("rework up") << QVector<int>{4} << Counts{1, 0, 0} << Counts{0, 0, 0}
                               << Counts{11, 6, 3} << true;
    QTest::newRow("second column's empty up")
        << QVector<int>{7} << Counts{0, 0, 0} << Counts{0, 1, 0} << Counts{12, 5, 3} << true;
    QTest::newRow("third column's buttons")
        << QVector<int>{9, 8, 8, 10} << Counts{0, 0, 1} << Counts{0, 0, 1} << Counts{12, 6, 1}
        << true;
    QTest::newRow("< on 0 goes round") << QVector<int>{5, 5, 0} << Counts{9, 0, 0}
                                       << Counts{2, 0, 0} << Counts{1, 6, 3} << true;
    QTest::newRow("> on a full column") << QVector<int>{0, 5, 4} << Counts{11, 0, 0}
                                        << Counts{1, 0, 0} << Counts{0, 6, 3} << false;
    QTest::newRow("< on 0 without room") << QVector<int>{8, 8, 8, 11} << Counts{0, 0, 0}
                                         << Counts{0, 0, 3} << Counts{12, 6, 0} << false;
    QTest::newRow("down again") << QVector<int>{4, 4, 0} << Counts{1, 0, 0} << Counts{0, 0, 0}
                                << Counts{11, 6, 3} << true;
}

void TestBatchLoad::countButtons()
{
    QFETCH(QVector<int>, presses);
    QFETCH(Counts, rework);
    QFETCH(Counts, empty);
    QFETCH(Counts, virgin);
    QFETCH(bool, lastChanged);
    LoadFloor floor;
    floor.db->exec(QStringLiteral("UPDATE paintplan SET partsperjig3=1 WHERE plan_urn=500"));
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.panel().virgin, (Counts{12, 6, 3}));
    press(rules, presses.mid(0, presses.size() - 1));
    QCOMPARE(rules.changenumber(presses.last()), lastChanged);
    QCOMPARE(rules.panel().rework, rework);
    QCOMPARE(rules.panel().empty, empty);
    QCOMPARE(rules.panel().virgin, virgin);
    QCOMPARE(rules.hasEmpties(), empty != (Counts{0, 0, 0}));
}

void TestBatchLoad::loadSpreadsTheCounts_data()
{
    addEngineColumn();
    addEngineRows();
}

// Left: 7 virgin, 3 rework, 2 empty over three jigs of 4; right: 4 virgin, 1 rework and 1
// empty over three jigs of 2.
void TestBatchLoad::loadSpreadsTheCounts()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    BatchPlanRules rules = floor.positioned();
    press(rules, {4, 4, 4, 5, 5, 6, 7});
    QCOMPARE(rules.panel().virgin, (Counts{7, 4, 0}));

    const PlanAction loaded = rules.load(
        {true, QStringLiteral("Planning change"), QStringLiteral("Jig damaged")});
    QCOMPARE(loaded.outcome, PlanAction::Outcome::Done);
    QCOMPARE(loaded.confirmtext, QStringLiteral("3 jigs of Door mirror Flame red loaded"));
    const QVector<Counts> left = {{4, 0, 0}, {3, 1, 0}, {0, 2, 2}};
    const QVector<Counts> right = {{2, 0, 0}, {2, 0, 0}, {0, 1, 1}};
    for (int jig = 0; jig < 3; ++jig) {
        const Row row = floor.plan(500 + jig);
        QCOMPARE(row.integer("status"), 2);
        QCOMPARE(jigCounts(row, QString()), left.at(jig));
        QCOMPARE(jigCounts(row, "2"), right.at(jig));
        QCOMPARE(jigCounts(row, "3"), (Counts{9, 9, 9}));   // the jig has no third column
        QCOMPARE(row.dateTime("fcastin"), testDayAt("10:00"));
        QCOMPARE(row.dateTime("fcastout"), testDayAt("10:14"));
        QVERIFY(row.flag("loadchanged"));
        QCOMPARE(row.text("loadchangereason"), QStringLiteral("Planning change"));
        QCOMPARE(row.text("reasonforemptys"), QStringLiteral("Jig damaged"));
    }
    QCOMPARE(floor.plan(503).integer("status"), 1);
    QCOMPARE(rules.currenturn(), 503);
    QCOMPARE(rules.batches().first().planUrn, 503);
    QCOMPARE(rules.panel().virgin, (Counts{4, 0, 0}));
    QCOMPARE(rules.panel().empty, (Counts{0, 0, 0}));
}

void TestBatchLoad::loadIsRefused_data()
{
    addEngineColumn();
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<LoadChoice>("choice");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("head");   // the head of the grid afterwards
    const LoadChoice changedWithoutReason{true, QStringLiteral("None"), QStringLiteral("None")};
    const auto row = [](const char *name, const Prepare &prepare, const LoadChoice &choice,
                        const QString &message, qint64 head) {
        addEngineRowsNamed(name, [=](QTestData &data) {
            data << prepare << choice << message << head;
        });
    };
    row("empties without a reason", [](LoadFloor &, BatchPlanRules &r) { r.changenumber(5); },
        changedWithoutReason, "Please select an empty jigs reason", 500);
    row("changed load without a reason", [](LoadFloor &, BatchPlanRules &) {},
        changedWithoutReason, "Please select a CHANGE load reason", 500);
    // The plan's negative parts per jig would be spread as negative counts.
    row("negative parts per jig",
        [](LoadFloor &f, BatchPlanRules &r) {
            f.db->exec(QStringLiteral("UPDATE paintplan SET partsperjig3=-1 WHERE plan_urn=500"));
            r.getnextjigs();
        },
        plainLoad,
        "The plan gives Door mirror a negative number of parts. Nothing was loaded - contact "
        "planning",
        500);
    // Refusals of a plan no longer as the panel read it: the plan is read again.
    row("batch gone from the plan",
        [](LoadFloor &f, BatchPlanRules &) {
            f.db->exec(QStringLiteral("DELETE FROM paintplan WHERE plan_urn<503"));
        },
        plainLoad, "Plan URN not found - contact planning", 503);
    row("a jig of the batch loaded since the read",
        [](LoadFloor &f, BatchPlanRules &) {
            f.db->exec(QStringLiteral("UPDATE paintplan SET status=2 WHERE plan_urn=501"));
        },
        plainLoad, BatchPlanRules::changedByAnotherPlanner, 500);
    row("a jig of the batch loaded before the read",
        [](LoadFloor &f, BatchPlanRules &r) {
            f.db->exec(QStringLiteral("UPDATE paintplan SET status=2 WHERE plan_urn=501"));
            r.getnextjigs();
        },
        plainLoad,
        "Only 2 of the 3 jigs of this batch are waiting in the plan. Nothing was loaded - "
        "contact planning",
        500);
    // The head's first row gives five jigs, but the last two are the next batch's.
    row("the head's jigs are not one batch",
        [](LoadFloor &f, BatchPlanRules &r) {
            f.db->exec(QStringLiteral("UPDATE paintplan SET ofnumber=5 WHERE plan_urn=500"));
            r.getnextjigs();
        },
        plainLoad,
        "The plan's jigs from position 500 on are not one batch of 5 jigs. Nothing was loaded "
        "- contact planning",
        500);
    row("a jig of the batch on another line",
        [](LoadFloor &f, BatchPlanRules &r) {
            f.db->exec(QStringLiteral("UPDATE paintplan SET paintline='2' WHERE plan_urn=502"));
            r.getnextjigs();
        },
        plainLoad,
        "Only 2 of the 3 jigs of this batch are waiting in the plan. Nothing was loaded - "
        "contact planning",
        500);
}

void TestBatchLoad::loadIsRefused()
{
    QFETCH(Engine, engine);
    QFETCH(Prepare, prepare);
    QFETCH(LoadChoice, choice);
    QFETCH(QString, message);
    QFETCH(qint64, head);
    LoadFloor floor(engine);
    BatchPlanRules rules = floor.positioned();
    prepare(floor, rules);
    const qint64 loadedBefore = floor.loadedRows();
    const PlanAction loaded = rules.load(choice);
    QCOMPARE(loaded.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(loaded.message, message);
    QCOMPARE(floor.loadedRows(), loadedBefore);
    QCOMPARE(floor.db->query("SELECT COUNT(*) AS n FROM paintplan WHERE reasonforemptys "
                             "IS NOT NULL").first().integer("n"), 0);
    QCOMPARE(rules.currenturn(), head);
    QCOMPARE(rules.batches().first().planUrn, head);
}

void TestBatchLoad::loadConfirms_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QVariant>("colour");
    QTest::addColumn<int>("jigs");
    QTest::addColumn<QString>("confirmtext");
    QTest::addColumn<Counts>("firstJig");
    QTest::newRow("one jig") << "Door mirror" << QVariant(flameRed) << 1
                             << "1 jig of Door mirror Flame red loaded" << Counts{4, 0, 0};
    // The panel of empty jigs reads 0 virgin parts: each jig is loaded empty, and no reason
    // is asked for.
    QTest::newRow("empty jigs") << "Empty" << QVariant() << 3 << "3 empty jigs loaded"
                                << Counts{0, 0, 4};
    QTest::newRow("one empty jig, blank colour") << "Empty" << QVariant("  ") << 1
                                                 << "1 empty jig loaded" << Counts{0, 0, 4};
}

void TestBatchLoad::loadConfirms()
{
    QFETCH(QString, description);
    QFETCH(QVariant, colour);
    QFETCH(int, jigs);
    QFETCH(QString, confirmtext);
    QFETCH(Counts, firstJig);
    LoadFloor floor;
    floor.addBatch(400, jigs, description, colour, 4);
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.currenturn(), 400);
    const PlanAction loaded = rules.load(plainLoad);
    QCOMPARE(loaded.confirmtext, confirmtext);
    const Row row = floor.plan(400);
    QCOMPARE(jigCounts(row, QString()), firstJig);
    QVERIFY(!row.flag("loadchanged"));
    QCOMPARE(row.text("loadchangereason"), QStringLiteral("NA"));
    QCOMPARE(row.text("reasonforemptys"), QStringLiteral("None"));
    // The line's next batch, past the positions the plan leaves out.
    QCOMPARE(rules.currenturn(), 500);
}

void TestBatchLoad::anotherPlannerLoadedFirst_data()
{
    addEngineColumn();
    addEngineRows();
}

// The other planner loads the batch this planner's grid still shows at its head: this one's
// Load is refused and the next batch waiting comes up.
void TestBatchLoad::anotherPlannerLoadedFirst()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    BatchPlanRules mine = floor.positioned();
    OtherPlanner other(floor);
    QCOMPARE(other.rules.load(plainLoad).outcome, PlanAction::Outcome::Done);

    mine.changenumber(4);
    const PlanAction late =
        mine.load({true, QStringLiteral("Part shortage"), QStringLiteral("None")});
    QCOMPARE(late.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(late.message, BatchPlanRules::changedByAnotherPlanner);
    QVERIFY(late.readAgain);
    QCOMPARE(floor.plan(500).text("loadchangereason"), QStringLiteral("NA"));
    QCOMPARE(floor.plan(500).integer("reworkin"), 0);
    QCOMPARE(mine.currenturn(), 503);
    QCOMPARE(mine.panel().plandescription, QStringLiteral("Bumper"));
    QCOMPARE(mine.panel().rework, (Counts{0, 0, 0}));
    QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(floor.plan(503).integer("status"), 2);
}

void TestBatchLoad::anotherPlannerActedFirst_data()
{
    addEngineColumn();
    QTest::addColumn<Prepare>("otherWrites");   // the other planner's write, on its connection
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("headDescription");   // the head of the grid after the Load
    QTest::addColumn<Counts>("headVirgin");
    // The head row now holds six wing mirrors a jig; the batch's other jigs still four.
    addEngineRowsNamed("changed the head's part", [](QTestData &row) {
        row << Prepare([](LoadFloor &f, BatchPlanRules &) {
            seed::addProduct(*f.db, {"Wing mirror", flameRed, true, {}, 6, {}, "JW6"});
            OtherPlanner other(f);
            other.rules.changePart(QStringLiteral("Wing mirror"), flameRed);
        }) << true << QStringLiteral("Wing mirror") << Counts{18, 0, 0};
    });
    // The other planner loaded the batch and then went back: the jigs are planned again, as
    // they were read.
    addEngineRowsNamed("loaded and went back", [](QTestData &row) {
        row << Prepare([](LoadFloor &f, BatchPlanRules &) {
            OtherPlanner other(f);
            other.rules.load(plainLoad);
            other.rules.goBack();
        }) << false << QStringLiteral("Bumper") << Counts{4, 0, 0};
    });
}

// Between this planner's read and his Load another planner writes the batch. A batch no longer
// as the panel read it is not loaded; the panel is read again.
void TestBatchLoad::anotherPlannerActedFirst()
{
    QFETCH(Engine, engine);
    QFETCH(Prepare, otherWrites);
    QFETCH(bool, refused);
    QFETCH(QString, headDescription);
    QFETCH(Counts, headVirgin);
    LoadFloor floor(engine);
    BatchPlanRules mine = floor.positioned();
    mine.changenumber(4);
    otherWrites(floor, mine);
    const PlanAction loaded = mine.load(plainLoad);
    QCOMPARE(loaded.outcome, refused ? PlanAction::Outcome::Refused : PlanAction::Outcome::Done);
    QCOMPARE(loaded.message, refused ? BatchPlanRules::changedByAnotherPlanner : QString());
    QCOMPARE(floor.loadedRows(), refused ? 0 : 3);
    QCOMPARE(floor.plan(502).integer("reworkin"), refused ? 0 : 1);
    QCOMPARE(mine.currenturn(), refused ? 500 : 503);
    QCOMPARE(mine.panel().plandescription, headDescription);
    QCOMPARE(mine.panel().virgin, headVirgin);
    QCOMPARE(mine.panel().rework, (Counts{0, 0, 0}));
}

void TestBatchLoad::loadWaitsForAnotherPlannersLoad_data()
{
    addEngineColumn();
    addEngineRows();
}

// Two planners press Load on the same batch at the same moment. The second waits for the
// first planner's Load to end; then it finds the batch loaded and writes nothing.
void TestBatchLoad::loadWaitsForAnotherPlannersLoad()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    BatchPlanRules first = floor.positioned();
    press(first, {4, 4});
    const DbConfig config = floor.db->config();
    const auto watcher = floor.openDb();

    std::atomic<bool> read = false;
    std::atomic<bool> go = false;
    std::atomic<bool> begun = false;
    std::atomic<bool> sqliteWaited = false;
    std::atomic<bool> sqliteWatched = false;
    std::atomic<bool> ended = false;
    PlanAction secondLoad;
    qint64 secondHead = 0;
    QString secondError;
    std::thread secondPlanner([&] {
        try {
            Db db(config, Db::Schema::AsItIs);
            BatchPlanRules second(db, line1);
            second.start();
            second.getnextjigs();
            read = true;
            while (!go)
                std::this_thread::yield();
            const LockWaits waits(db, sqliteWaited);
            sqliteWatched = waits.installed();
            begun = true;
            secondLoad = second.load({true, QStringLiteral("Part shortage"),
                                      QStringLiteral("None")});
            secondHead = second.currenturn();
        } catch (const Fault &e) {
            secondError = e.message();
        }
        ended = true;
    });
    auto join = qScopeGuard([&] {
        go = true;
        secondPlanner.join();
    });
    QVERIFY(QTest::qWaitFor([&] { return bool(read); }, 30000));
    {
        // The first planner's Load, held open until the second waits for it.
        Transaction held(*floor.db);
        QCOMPARE(first.load(plainLoad).outcome, PlanAction::Outcome::Done);
        go = true;
        const auto waiting = [&] {
            if (watcher->isPostgres())
                return serverLockWaited(*watcher);
            return sqliteWaited || !sqliteWatched;
        };
        QVERIFY(QTest::qWaitFor([&] { return ended || (begun && waiting()); }, 30000));
        QVERIFY(!ended);
        held.commit();
    }
    join.dismiss();
    secondPlanner.join();
    QVERIFY2(secondError.isEmpty(), qPrintable(secondError));
    QCOMPARE(secondLoad.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(secondLoad.message, BatchPlanRules::changedByAnotherPlanner);
    QCOMPARE(secondHead, 503);
    // The first planner's counts stay.
    const QVector<Counts> left = {{4, 0, 0}, {4, 0, 0}, {2, 2, 0}};
    for (int jig = 0; jig < 3; ++jig) {
        const Row row = floor.plan(500 + jig);
        QCOMPARE(jigCounts(row, QString()), left.at(jig));
        QCOMPARE(row.text("loadchangereason"), QStringLiteral("NA"));
    }
}

void TestBatchLoad::timedRefreshKeepsTheCounts_data()
{
    addEngineColumn();
    addEngineRows();
}

// The planner's counts survive a refresh of the grid (the timed recalculation) while the same
// batch heads it; a head batch changed by another planner starts afresh.
void TestBatchLoad::timedRefreshKeepsTheCounts()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    floor.addLoadedBatch(400, 1, "09:58");
    BatchPlanRules rules = floor.positioned();
    QVERIFY(rules.headIsNew());
    press(rules, {4, 4, 5, 7});
    QVERIFY(rules.recalcintimes());
    QVERIFY(!rules.headIsNew());
    QCOMPARE(rules.panel().rework, (Counts{2, 0, 0}));
    QCOMPARE(rules.panel().empty, (Counts{1, 1, 0}));
    QCOMPARE(rules.panel().virgin, (Counts{9, 5, 0}));
    QCOMPARE(rules.load({false, QStringLiteral("None"), QStringLiteral("Jig damaged")}).outcome,
             PlanAction::Outcome::Done);
    QCOMPARE(jigCounts(floor.plan(502), QString()), (Counts{1, 2, 1}));
    QCOMPARE(rules.goBack().outcome, PlanAction::Outcome::Done);

    press(rules, {4});
    floor.db->exec(QStringLiteral("UPDATE paintplan SET partsperjig=5 WHERE plan_urn=500"));
    rules.getnextjigs();
    QVERIFY(rules.headIsNew());
    QCOMPARE(rules.panel().rework, (Counts{0, 0, 0}));
    QCOMPARE(rules.panel().virgin, (Counts{15, 6, 0}));
}

void TestBatchLoad::countsStayForTheSameBatch_data()
{
    addEngineColumn();
    QTest::addColumn<OtherWrite>("before");    // before this planner's timer reads the plan
    QTest::addColumn<OtherWrite>("between");   // after he set his counts, before the next read
    QTest::addColumn<bool>("kept");
    // The other planner had loaded the batch when this one's timer read it, and goes back.
    addEngineRowsNamed("loaded, then went back", [](QTestData &row) {
        row << OtherWrite([](LoadFloor &, OtherPlanner &other) {
            QCOMPARE(other.rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
        }) << OtherWrite([](LoadFloor &, OtherPlanner &other) {
            QCOMPARE(other.rules.goBack().outcome, PlanAction::Outcome::Done);
        }) << true;
    });
    // The same part saved again: the empty second parts per jig is written as 0.
    addEngineRowsNamed("saved the same part again", [](QTestData &row) {
        row << noWrite << OtherWrite([](LoadFloor &, OtherPlanner &other) {
            QCOMPARE(other.rules.changePart(QStringLiteral("Bumper"), flameRed).outcome,
                     PlanAction::Outcome::Done);
        }) << true;
    });
    addEngineRowsNamed("saved another part", [](QTestData &row) {
        row << noWrite << OtherWrite(changeToWingMirror) << false;
    });
}

// This planner sets the counts of the batch at his head; the other planner writes the batch;
// the timer reads the plan again. While the head is the same batch his counts stay, and his
// Load writes them.
void TestBatchLoad::countsStayForTheSameBatch()
{
    QFETCH(Engine, engine);
    QFETCH(OtherWrite, before);
    QFETCH(OtherWrite, between);
    QFETCH(bool, kept);
    LoadFloor floor(engine);
    floor.addBatch(498, 2, "Bumper", flameRed, 2);
    floor.db->exec(QStringLiteral("UPDATE paintplan SET jigtype='JB2' WHERE plan_urn<500"));
    seed::addProduct(*floor.db, {"Bumper", flameRed, true, {}, 2, {}, "JB2"});
    BatchPlanRules mine = floor.positioned();
    OtherPlanner other(floor);
    before(floor, other);
    mine.getnextjigs();
    press(mine, {4, 5});
    between(floor, other);
    mine.getnextjigs();

    QCOMPARE(mine.headIsNew(), !kept);
    QCOMPARE(mine.panel().rework, (Counts{kept ? 1 : 0, 0, 0}));
    QCOMPARE(mine.panel().empty, (Counts{kept ? 1 : 0, 0, 0}));
    if (!kept) {
        QCOMPARE(mine.panel().virgin, (Counts{12, 0, 0}));
        return;
    }
    QCOMPARE(mine.load({false, QStringLiteral("None"), QStringLiteral("Jig damaged")}).outcome,
             PlanAction::Outcome::Done);
    QCOMPARE(jigCounts(floor.plan(498), QString()), (Counts{2, 0, 0}));
    QCOMPARE(jigCounts(floor.plan(499), QString()), (Counts{0, 1, 1}));
    QCOMPARE(floor.plan(499).text("reasonforemptys"), QStringLiteral("Jig damaged"));
}

void TestBatchLoad::goBack_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestBatchLoad::goBack()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    // A loaded jig of another line just before the batch is not this line's batch before.
    floor.addBatch(499, 1, "Bumper", flameRed, 2, {}, QStringLiteral("2"));
    floor.db->exec(QStringLiteral("UPDATE paintplan SET status=2 WHERE plan_urn=499"));
    BatchPlanRules rules = floor.positioned();
    const PlanAction first = rules.goBack();
    QCOMPARE(first.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(first.message,
             QStringLiteral("There is no loaded batch before this one to go back to."));
    QCOMPARE(floor.plan(499).integer("status"), 2);

    press(rules, {4, 5});
    QCOMPARE(rules.load({false, QStringLiteral("None"), QStringLiteral("Jig damaged")}).outcome,
             PlanAction::Outcome::Done);
    QCOMPARE(rules.currenturn(), 503);
    QCOMPARE(rules.goBack().outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.currenturn(), 500);
    QCOMPARE(rules.batches().first().planUrn, 500);
    for (qint64 urn = 500; urn < 503; ++urn) {
        const Row row = floor.plan(urn);
        QCOMPARE(row.integer("status"), 1);
        for (const QString &suffix : {QString(), QStringLiteral("2"), QStringLiteral("3")})
            QCOMPARE(jigCounts(row, suffix), (Counts{0, 0, 0}));
        // What the load noted stays.
        QCOMPARE(row.text("reasonforemptys"), QStringLiteral("Jig damaged"));
        QCOMPARE(row.dateTime("fcastin"), testDayAt("10:00"));
    }
    QCOMPARE(floor.plan(499).integer("status"), 2);

    // A batch before whose jigs are not all loaded on this line is left as it is.
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    floor.db->exec(QStringLiteral("UPDATE paintplan SET paintline='2' WHERE plan_urn=501"));
    const PlanAction partly = rules.goBack();
    QCOMPARE(partly.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(partly.message, QStringLiteral("Only 2 of the 3 jigs of the batch before are "
                                            "loaded. Nothing was changed - contact planning"));
    QCOMPARE(floor.plan(500).integer("status"), 2);
    QCOMPARE(rules.currenturn(), 503);
}

void TestBatchLoad::goBackAfterAnotherPlanner_data()
{
    addEngineColumn();
    QTest::addColumn<OtherWrite>("otherWrites");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("head");     // the head of the grid as read again
    QTest::addColumn<int>("loaded");      // the jigs loaded after the refusal
    QTest::addColumn<int>("jigsNext");    // the jigs of the head, which the next Load loads
    QTest::addColumn<bool>("timerRead");  // this planner's timer read the plan after the write
    const OtherWrite loadTheHead = [](LoadFloor &, OtherPlanner &other) {
        QCOMPARE(other.rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    };
    // The other planner returned 500 already: it is not returned a second time.
    addEngineRowsNamed("went back first", [](QTestData &row) {
        row << OtherWrite([](LoadFloor &, OtherPlanner &other) {
            QCOMPARE(other.rules.goBack().outcome, PlanAction::Outcome::Done);
        }) << BatchPlanRules::changedByAnotherPlanner << qint64(500) << 0 << 3 << false;
    });
    // Returning 500 behind the loaded 503 would plan it a second time after 503.
    addEngineRowsNamed("loaded the head", [&](QTestData &row) {
        row << loadTheHead << BatchPlanRules::changedByAnotherPlanner << qint64(505) << 5 << 2
            << false;
    });
    // The timer's read keeps the grid on 503, loaded now, with two loaded batches before it.
    addEngineRowsNamed("loaded the head, then the timer read the plan", [&](QTestData &row) {
        row << loadTheHead << BatchPlanRules::changedByAnotherPlanner << qint64(505) << 5 << 2
            << true;
    });
    addEngineRowsNamed("changed the head's part", [](QTestData &row) {
        row << OtherWrite(changeToWingMirror) << BatchPlanRules::changedByAnotherPlanner
            << qint64(503) << 3 << 2 << false;
    });
}

// Both planners stand after the loaded batch 500, the head 503 waiting; the other one writes
// first. Go back returns 500 only while 503 is as this planner's grid read it and waiting;
// else nothing is written and the plan is read again.
void TestBatchLoad::goBackAfterAnotherPlanner()
{
    QFETCH(Engine, engine);
    QFETCH(OtherWrite, otherWrites);
    QFETCH(QString, message);
    QFETCH(qint64, head);
    QFETCH(int, loaded);
    QFETCH(int, jigsNext);
    QFETCH(bool, timerRead);
    LoadFloor floor(engine);
    floor.addBatch(505, 2, "Bumper", flameRed, 2);
    BatchPlanRules mine = floor.positioned();
    QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
    OtherPlanner other(floor);
    QCOMPARE(other.rules.currenturn(), 503);
    otherWrites(floor, other);
    if (timerRead)
        QVERIFY(mine.recalcintimes());

    const PlanAction back = mine.goBack();
    QCOMPARE(back.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(back.message, message);
    QVERIFY(back.readAgain);
    QCOMPARE(mine.currenturn(), head);
    QCOMPARE(mine.batches().first().planUrn, head);
    QCOMPARE(floor.loadedRows(), loaded);
    if (loaded > 0)
        QCOMPARE(jigCounts(floor.plan(500), QString()), (Counts{4, 0, 0}));
    // The next Load loads the head as read again, and no batch a second time.
    QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(floor.loadedRows(), loaded + jigsNext);
    QCOMPARE(mine.currenturn(), head + jigsNext);
}

void TestBatchLoad::loadAfterAnotherPlannersGoBack_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("timerRead");   // this planner's timer read the plan after the Go back
    addEngineRowsNamed("between the read and the press", [](QTestData &row) { row << false; });
    addEngineRowsNamed("after the timer read the plan", [](QTestData &row) { row << true; });
}

// This planner loads 500; the other one, whose grid shows 503 at its head, goes back: 500 waits
// again. This planner's grid still shows 503, and a Load of it would send 503 into the line
// before 500: it is refused, and the plan read again shows 500 at the head.
void TestBatchLoad::loadAfterAnotherPlannersGoBack()
{
    QFETCH(Engine, engine);
    QFETCH(bool, timerRead);
    LoadFloor floor(engine);
    floor.addBatchesAround();
    BatchPlanRules mine = floor.positioned();
    QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
    OtherPlanner other(floor);
    QCOMPARE(other.rules.currenturn(), 503);
    QCOMPARE(other.rules.goBack().outcome, PlanAction::Outcome::Done);
    if (timerRead)
        QVERIFY(mine.recalcintimes());
    QCOMPARE(mine.batches().first().planUrn, 503);

    const PlanAction late = mine.load(plainLoad);
    QCOMPARE(late.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(late.message, BatchPlanRules::changedByAnotherPlanner);
    QVERIFY(late.readAgain);
    QCOMPARE(floor.loadedRows(), 1);
    QCOMPARE(mine.currenturn(), 500);
    QCOMPARE(mine.batches().first().planUrn, 500);
    // The batches go into the line in plan order.
    QCOMPARE(mine.load(plainLoad).confirmtext,
             QStringLiteral("3 jigs of Door mirror Flame red loaded"));
    QCOMPARE(mine.load(plainLoad).confirmtext, QStringLiteral("2 jigs of Bumper Flame red loaded"));
    QCOMPARE(floor.loadedRows(), 6);
}

void TestBatchLoad::loadAfterTheWeekBefore_data()
{
    QTest::addColumn<qint64>("status");   // of the jigs of week 6 before the head
    QTest::newRow("left waiting by the move to week 7") << qint64(1);
    QTest::newRow("loaded") << qint64(2);
}

// The first batch of week 7 follows a batch of week 6: loaded, or left waiting when the line
// moved on to week 7. Either way the week's first batch is loaded.
void TestBatchLoad::loadAfterTheWeekBefore()
{
    QFETCH(qint64, status);
    LoadFloor floor;
    floor.addLoadedBatch(490, 1, "09:58");
    floor.addBatch(498, 2, "Bumper", flameRed, 2);
    floor.db->exec(QStringLiteral("UPDATE paintplan SET cycle=6040, status=? WHERE plan_urn>=498 "
                                  "AND plan_urn<500"),
                   {status});
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.currenturn(), 500);
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(floor.plan(502).integer("status"), 2);
    QCOMPARE(floor.plan(499).integer("status"), status);
}

void TestBatchLoad::loadAndGoBackAtOnce_data()
{
    QTest::addColumn<bool>("goBackFirst");
    QTest::newRow("postgresql Go back stopped, then Load") << true;
    QTest::newRow("postgresql Load stopped, then Go back") << false;
}

// 490 and 500 are loaded; two planners' grids show 503 at the head. One presses Go back, the
// other Load, and the first of them stops inside its transaction, at its first jig written,
// while the second presses. The first one writes; the second waits for it, finds the plan
// changed and writes nothing: 503 never goes into the line while 500 waits before it.
void TestBatchLoad::loadAndGoBackAtOnce()
{
    QFETCH(bool, goBackFirst);
    LoadFloor floor(Engine::PostgreSQL);
    floor.addBatchesAround();
    QCOMPARE(floor.positioned().load(plainLoad).outcome, PlanAction::Outcome::Done);
    PlanAction loaded;
    PlanAction returned;
    const auto load = [&](Db &db) { loaded = plannerOn(db).load(plainLoad); };
    const auto goBack = [&](Db &db) { returned = plannerOn(db).goBack(); };
    {
        AdvisoryGate gate(floor.st, "paintplan", "UPDATE", statusWritten);
        QVERIFY(goBackFirst ? runInterleaved(gate, floor.db->config(), goBack, load)
                            : runInterleaved(gate, floor.db->config(), load, goBack));
    }
    QCOMPARE(returned.outcome,
             goBackFirst ? PlanAction::Outcome::Done : PlanAction::Outcome::Refused);
    QCOMPARE(loaded.outcome,
             goBackFirst ? PlanAction::Outcome::Refused : PlanAction::Outcome::Done);
    QCOMPARE((goBackFirst ? loaded : returned).message, BatchPlanRules::changedByAnotherPlanner);
    // 490 alone, or 490, 500 and 503.
    QCOMPARE(floor.loadedRows(), goBackFirst ? 1 : 6);
    QCOMPARE(floor.plan(503).integer("status"), goBackFirst ? 1 : 2);
}

void TestBatchLoad::recalculationWaitsForALoad_data()
{
    addEngineColumn();
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

// A planner's Load of 500 stops inside its transaction while another planner's timer
// recalculates: the recalculation waits for the Load and times the week from it, one jig step
// (1.5 minutes) after another.
void TestBatchLoad::recalculationWaitsForALoad()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    floor.addBatchesAround();
    PlanAction loaded;
    bool recalculated = false;
    const auto load = [&](Db &db) { loaded = plannerOn(db).load(plainLoad); };
    const auto recalc = [&](Db &db) { recalculated = plannerOn(db).recalcintimes(); };
    {
        AdvisoryGate gate(floor.st, "paintplan", "UPDATE", statusWritten);
        QVERIFY(runInterleaved(gate, floor.db->config(), load, recalc));
    }
    QCOMPARE(loaded.outcome, PlanAction::Outcome::Done);
    QVERIFY(recalculated);
    QCOMPARE(floor.plan(502).dateTime("fcastin"), testDayAt("10:00"));
    QCOMPARE(floor.plan(503).dateTime("fcastin"), testDayAt("10:01:30"));
    QCOMPARE(floor.plan(506).dateTime("fcastin"), testDayAt("10:06"));
}

// A plan row of no jigs ends the grid: Load and Go back say why they do nothing.
void TestBatchLoad::nothingToActOnWithoutABatch()
{
    LoadFloor floor;
    floor.db->exec(QStringLiteral("UPDATE paintplan SET ofnumber=0 WHERE plan_urn=500"));
    BatchPlanRules rules = floor.positioned();
    QVERIFY(rules.batches().isEmpty());
    const PlanAction loaded = rules.load(plainLoad);
    QCOMPARE(loaded.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(loaded.message, BatchPlanRules::planEnds);
    const PlanAction returned = rules.goBack();
    QCOMPARE(returned.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(returned.message, BatchPlanRules::noBatchBefore);
    QCOMPARE(floor.loadedRows(), 0);
}

void TestBatchLoad::loadAtTheWeekBoundary_data()
{
    addWeekRows({{52, 1}, {51, 1}, {7, 8}});
}

// The line's week ends with 600 loaded and 602 left waiting; the move goes to the next week,
// whose first batch 604 follows the one left waiting. The new week loads, the old week's batch
// stays waiting, across the year's end as at any week's.
void TestBatchLoad::loadAtTheWeekBoundary()
{
    QFETCH(Engine, engine);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    LoadFloor floor(engine);
    floor.emptyPlan(from);
    floor.addBumpers(600, 2, from * 1000 + 30, 2);
    floor.addBumpers(602, 2, from * 1000 + 31);
    floor.addBumpers(604, 2, to * 1000 + 1);
    floor.addBumpers(606, 2, to * 1000 + 2);
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.currenturn(), 602);
    QVERIFY(rules.moveToWeek(to).moved);
    QCOMPARE(rules.currenturn(), 604);

    const PlanAction first = rules.load(plainLoad);
    QVERIFY2(first.outcome == PlanAction::Outcome::Done, qPrintable(first.message));
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    for (const qint64 urn : {604, 605, 606, 607})
        QCOMPARE(floor.status(urn), 2);
    QCOMPARE(floor.status(602), 1);
    QCOMPARE(floor.status(603), 1);
}

void TestBatchLoad::batchRunningIntoTheNextWeek_data()
{
    addEngineColumn();
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<bool>("moved");   // the line moved to week `to` before the batch's Load
    struct Weeks
    {
        const char *name;
        qint64 from;
        qint64 to;
    };
    for (const Weeks &w : {Weeks{"7 to 8", 7, 8}, Weeks{"52 to 1", 52, 1}}) {
        for (const bool moved : {false, true}) {
            const QString name = QLatin1String(w.name)
                + (moved ? QStringLiteral(", loaded after the move")
                         : QStringLiteral(", loaded in its week"));
            addEngineRowsNamed(qPrintable(name),
                               [&](QTestData &row) { row << w.from << w.to << moved; });
        }
    }
}

// Week `from` ends with 600 loaded, 601 waiting and batch 602, whose four jigs run from the
// week's last cycle into the first of week `to`; 606 follows in week `to`. The batch belongs
// to week `from`, where it begins. Loaded in that week, Go back returns it. After the move to
// week `to`, the screen stands on it first and Load loads it, 601 left waiting as the move
// left it; Go back then keeps it loaded, saying why, and the screen goes on in week `to`.
void TestBatchLoad::batchRunningIntoTheNextWeek()
{
    QFETCH(Engine, engine);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(bool, moved);
    LoadFloor floor(engine);
    floor.emptyPlan(from);
    floor.addBumpers(600, 1, from * 1000 + 78, 2);
    floor.addBumpers(601, 1, from * 1000 + 79);
    floor.addBumpersAcross(602, 4, 2, from * 1000 + 80, to * 1000 + 1);
    floor.addBumpers(606, 2, to * 1000 + 2);
    BatchPlanRules rules = floor.positioned();
    if (moved) {
        QVERIFY(rules.moveToWeek(to).moved);
    } else {
        QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    }
    QCOMPARE(rules.currenturn(), 602);

    const PlanAction loaded = rules.load(plainLoad);
    QVERIFY2(loaded.outcome == PlanAction::Outcome::Done, qPrintable(loaded.message));
    QCOMPARE(loaded.confirmtext, QStringLiteral("4 jigs of Bumper Flame red loaded"));
    QCOMPARE(floor.status(605), 2);
    QCOMPARE(floor.status(601), moved ? 1 : 2);
    QCOMPARE(rules.currenturn(), 606);

    const PlanAction back = rules.goBack();
    if (!moved) {
        QVERIFY2(back.outcome == PlanAction::Outcome::Done, qPrintable(back.message));
        QCOMPARE(rules.currenturn(), 602);
        for (qint64 urn = 602; urn < 606; ++urn)
            QCOMPARE(floor.status(urn), 1);
        QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
        return;
    }
    QCOMPARE(back.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(back.message, BatchPlanRules::otherWeek(to, from));
    QVERIFY(back.readAgain);
    QCOMPARE(floor.status(602), 2);
    QCOMPARE(rules.currenturn(), 606);
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(floor.status(607), 2);
}

void TestBatchLoad::jigChangeWhileLoadingIntoTheNextWeek_data()
{
    addWeekRows({{8, 9}, {52, 1}});
}

// The line stays in week `from` while its planner loads on from the grid: 600 of week
// `from`, then 602 in the first cycle of week `to` on a JB1 jig. 603, the same jig a cycle
// later on a JT9 jig, keeps its " change trolley" against 602, loaded or not.
void TestBatchLoad::jigChangeWhileLoadingIntoTheNextWeek()
{
    QFETCH(Engine, engine);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    LoadFloor floor(engine);
    floor.emptyPlan(from);
    floor.addBumpers(600, 2, from * 1000 + 50);
    floor.addBumpers(602, 1, to * 1000 + 1);
    floor.addBumpers(603, 1, to * 1000 + 2);
    floor.db->exec(QStringLiteral("UPDATE paintplan SET jignumber=1, jigtype=CASE WHEN "
                                  "plan_urn=603 THEN 'JT9' ELSE 'JB1' END WHERE plan_urn>=602"));
    BatchPlanRules rules = floor.positioned();
    for (const qint64 head : {600, 602, 603}) {
        QCOMPARE(rules.batches().first().planUrn, head);
        QCOMPARE(rules.batches().last().instructionsCell(), QStringLiteral(" change trolley"));
        if (head != 603)
            QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    }
    QCOMPARE(rules.week(), from);
}

void TestBatchLoad::withoutAPosition_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("moved");   // to week 8, which has no plan
    addEngineRowsNamed("the week's rows all loaded", [](QTestData &row) { row << false; });
    addEngineRowsNamed("moved to a week without a plan", [](QTestData &row) { row << true; });
}

// The screen stands on no position: week 7's batches 500 and 503 are loaded and a Load past
// the plan's end read the plan again, or the line moved on to week 8, which has no plan. Load
// says why it loads nothing. Go back returns 503 as it could a moment before, or says why it
// keeps it loaded.
void TestBatchLoad::withoutAPosition()
{
    QFETCH(Engine, engine);
    QFETCH(bool, moved);
    LoadFloor floor(engine);
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    if (moved)
        QVERIFY(rules.moveToWeek(8).noData);
    else
        QCOMPARE(rules.load(plainLoad).message, BatchPlanRules::planEnds);
    QVERIFY(!rules.positioned());

    const PlanAction loaded = rules.load(plainLoad);
    QCOMPARE(loaded.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(loaded.message, BatchPlanRules::noDataMessage(moved ? 8 : 7));
    QVERIFY(!rules.positioned());

    // Another planner's screen, opened on the same plan, stands on no position either.
    OtherPlanner other(floor);
    QVERIFY(!other.rules.positioned());
    const PlanAction back = rules.goBack();
    if (moved) {
        QCOMPARE(back.outcome, PlanAction::Outcome::Refused);
        QCOMPARE(back.message, BatchPlanRules::otherWeek(8, 7));
        QCOMPARE(floor.status(503), 2);
        QVERIFY(!rules.positioned());
        return;
    }
    QVERIFY2(back.outcome == PlanAction::Outcome::Done, qPrintable(back.message));
    QVERIFY(rules.positioned());
    QCOMPARE(rules.currenturn(), 503);
    QCOMPARE(rules.batches().first().planUrn, 503);
    QCOMPARE(floor.status(503), 1);
    QCOMPARE(floor.status(504), 1);
    // The other planner meant the batch 503 was: he returns no second batch.
    const PlanAction late = other.rules.goBack();
    QCOMPARE(late.message, BatchPlanRules::changedByAnotherPlanner);
    QVERIFY(late.readAgain);
    QCOMPARE(floor.status(502), 2);
    QCOMPARE(other.rules.currenturn(), 503);
}

void TestBatchLoad::loadOnNoBatchAfterAnotherPlanner_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("weekMoved");
    addEngineRowsNamed("no position, the week moved", [](QTestData &row) { row << true; });
    addEngineRowsNamed("the plan's end, the last batch returned",
                       [](QTestData &row) { row << false; });
}

// This planner's screen stands on no batch, and another planner changes the line under it:
// week 7's rows are all loaded ("No data for week 7") and the other moves the line to week 8,
// whose batch 505 waits; or this planner loaded 500 and 503, the plan's last batch, and the
// other returns 503. Load says what the other planner changed, writes nothing, and the screen
// stands where the plan read again puts it, its panel on that batch.
void TestBatchLoad::loadOnNoBatchAfterAnotherPlanner()
{
    QFETCH(Engine, engine);
    QFETCH(bool, weekMoved);
    LoadFloor floor(engine);
    if (weekMoved) {
        floor.addBumpers(505, 2, 8001);
        floor.db->exec(QStringLiteral("UPDATE paintplan SET status=2 WHERE cycle=7002"));
    }
    BatchPlanRules mine = floor.positioned();
    if (!weekMoved) {
        QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
        QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
        QVERIFY(mine.batches().isEmpty());
    }
    QCOMPARE(mine.positioned(), !weekMoved);
    {
        OtherPlanner other(floor);
        if (weekMoved)
            QVERIFY(other.rules.moveToWeek(8).moved);
        else
            QCOMPARE(other.rules.goBack().outcome, PlanAction::Outcome::Done);
    }
    const qint64 loaded = floor.loadedRows();

    const PlanAction late = mine.load(plainLoad);
    QCOMPARE(late.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(late.message, weekMoved ? BatchPlanRules::lineWeekMoved(8)
                                     : BatchPlanRules::changedByAnotherPlanner);
    QVERIFY(late.readAgain);
    QCOMPARE(floor.loadedRows(), loaded);
    QVERIFY(mine.positioned());
    QCOMPARE(mine.week(), weekMoved ? 8 : 7);
    QCOMPARE(mine.currenturn(), weekMoved ? 505 : 503);
    QCOMPARE(mine.panel().nojigs, 2);
    QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
}

void TestBatchLoad::panelOfNoBatch_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("intoNextWeek");
    addEngineRowsNamed("the week's last batch loaded", [](QTestData &row) { row << false; });
    addEngineRowsNamed("loaded on into week 8, Go back refused",
                       [](QTestData &row) { row << true; });
}

// The screen comes to stand on no batch: the planner loads 503, the last batch of the plan,
// then presses Load again; or he loads on from week 7's screen into week 8 (505) and Go back
// keeps 505 loaded, the screen reading week 7 again, whose rows are all loaded. The panel
// shows no batch, its count buttons change nothing, and Load writes nothing.
void TestBatchLoad::panelOfNoBatch()
{
    QFETCH(Engine, engine);
    QFETCH(bool, intoNextWeek);
    LoadFloor floor(engine);
    if (intoNextWeek) {
        floor.addBumpers(505, 2, 8001);
        floor.addBumpers(507, 2, 8002);
    }
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    if (intoNextWeek) {
        QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
        QCOMPARE(rules.panel().nojigs, 2);
        const PlanAction back = rules.goBack();
        QCOMPARE(back.message, BatchPlanRules::otherWeek(7, 8));
        QVERIFY(!rules.positioned());
    } else {
        QVERIFY(!rules.panel().showsBatch());
        QCOMPARE(rules.load(plainLoad).message, BatchPlanRules::planEnds);
    }
    const qint64 loaded = floor.loadedRows();

    const CountsPanel &panel = rules.panel();
    QVERIFY(!panel.showsBatch());
    QCOMPARE(panel.nojigs, 0);
    QCOMPARE(panel.plandescription, QString());
    QCOMPARE(panel.colour, QString());
    QCOMPARE(panel.batchparts, (Counts{0, 0, 0}));
    QCOMPARE(panel.virgin, (Counts{0, 0, 0}));
    QVERIFY(!panel.column1Shown && !panel.column2Shown);
    for (int button = 0; button < 12; ++button)
        QVERIFY2(!rules.changenumber(button), qPrintable(QString::number(button)));
    QCOMPARE(panel.rework, (Counts{0, 0, 0}));
    QCOMPARE(panel.empty, (Counts{0, 0, 0}));
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Refused);
    QVERIFY(!rules.panel().showsBatch());
    QCOMPARE(floor.loadedRows(), loaded);
}

void TestBatchLoad::actionOnAStaleWeek_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("goBack");
    addEngineRowsNamed("Load", [](QTestData &row) { row << false; });
    addEngineRowsNamed("Go back", [](QTestData &row) { row << true; });
}

// This planner loads 600 of week 7 and stands on 602. The other one moves the line to week 8
// and loads 604 and 606. This planner's Load of 602 would send it into the line after them,
// and his Go back return 600 from before them: either is refused, and his screen reads the
// plan again in week 8.
void TestBatchLoad::actionOnAStaleWeek()
{
    QFETCH(Engine, engine);
    QFETCH(bool, goBack);
    LoadFloor floor(engine);
    floor.emptyPlan(7);
    floor.addBumpers(600, 2, 7030);
    floor.addBumpers(602, 2, 7031);
    floor.addBumpers(604, 2, 8001);
    floor.addBumpers(606, 2, 8002);
    floor.addBumpers(608, 2, 8003);
    BatchPlanRules mine = floor.positioned();
    QCOMPARE(mine.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(mine.currenturn(), 602);
    {
        OtherPlanner other(floor);
        QVERIFY(other.rules.moveToWeek(8).moved);
        QCOMPARE(other.rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
        QCOMPARE(other.rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    }

    const PlanAction late = goBack ? mine.goBack() : mine.load(plainLoad);
    QCOMPARE(late.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(late.message,
             QStringLiteral("Another planner has moved the line to week 8 in the meantime. "
                            "Nothing was saved: the plan has been read again."));
    QVERIFY(late.readAgain);
    QCOMPARE(floor.status(600), 2);
    QCOMPARE(floor.status(602), 1);
    QCOMPARE(floor.status(606), 2);
    QCOMPARE(floor.loadedRows(), 6);
    QCOMPARE(mine.week(), 8);
    QCOMPARE(mine.currenturn(), 608);
}

void TestBatchLoad::goBackAcrossTheWeekBoundary_data()
{
    addEngineColumn();
    addEngineRows();
}

// The planner loads 600 and 602 of week 7 and moves to week 8. Go back would return 602 to a
// week no screen shows any more: refused, saying why. Within week 8 Go back works as before.
void TestBatchLoad::goBackAcrossTheWeekBoundary()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    floor.emptyPlan(7);
    floor.addBumpers(600, 2, 7030);
    floor.addBumpers(602, 2, 7031);
    floor.addBumpers(604, 2, 8001);
    floor.addBumpers(606, 2, 8002);
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QVERIFY(rules.moveToWeek(8).moved);
    QCOMPARE(rules.currenturn(), 604);

    const PlanAction back = rules.goBack();
    QCOMPARE(back.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(back.message,
             QStringLiteral("The line is in week 8 and the batch before belongs to week 7, "
                            "where it begins: only a batch of the line's week can go back into "
                            "the plan. Nothing was changed."));
    QCOMPARE(floor.status(603), 2);
    QCOMPARE(rules.currenturn(), 604);
    QCOMPARE(floor.positioned().currenturn(), 604);

    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.goBack().outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.currenturn(), 604);
    QCOMPARE(floor.status(604), 1);
    QCOMPARE(floor.positioned().currenturn(), 604);
}

void TestBatchLoad::batchAcrossTheWeekBoundary_data()
{
    addEngineColumn();
    addEngineRows();
}

// Batch 601 has two jigs in week 7 and two in week 8; the planner moves to week 8 before it is
// loaded. The screen stands on its first jig, and Load writes its four jigs and no others.
void TestBatchLoad::batchAcrossTheWeekBoundary()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    floor.emptyPlan(7);
    floor.addBumpers(600, 1, 7030, 2);
    floor.addBumpers(601, 4, 7031);
    floor.db->exec(QStringLiteral("UPDATE paintplan SET cycle=8001 WHERE plan_urn>=603"));
    floor.addBumpers(605, 2, 8001);
    BatchPlanRules rules = floor.positioned();
    QVERIFY(rules.moveToWeek(8).moved);
    QCOMPARE(rules.currenturn(), 601);
    QCOMPARE(rules.panel().nojigs, 4);

    const PlanAction loaded = rules.load(plainLoad);
    QCOMPARE(loaded.confirmtext, QStringLiteral("4 jigs of Bumper Flame red loaded"));
    for (qint64 urn = 601; urn < 605; ++urn)
        QCOMPARE(floor.status(urn), 2);
    QCOMPARE(floor.status(605), 1);
    QCOMPARE(floor.status(606), 1);
    QCOMPARE(rules.currenturn(), 605);
}

void TestBatchLoad::lastYearsRowsOfTheWeek_data()
{
    addWeekRows({{52, 1}, {7, 8}});
}

// The plan still holds last year's week `to`: jig 1 loaded on a trolley jig in its first cycle
// and a batch left waiting at 101. This year's week `to` begins at 600 after 500, loaded at
// 09:58. The screen, the recalculation and the change marker take this year's rows.
void TestBatchLoad::lastYearsRowsOfTheWeek()
{
    QFETCH(Engine, engine);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    LoadFloor floor(engine);
    floor.emptyPlan(from);
    floor.addBumpers(100, 1, to * 1000 + 1, 2);
    floor.addBumpers(101, 1, to * 1000 + 2);
    floor.addBumpers(500, 1, from * 1000 + 30, 2);
    floor.addBumpers(600, 1, to * 1000 + 1);
    floor.addBumpers(601, 1, to * 1000 + 2);
    floor.db->exec(QStringLiteral("UPDATE paintplan SET jigtype=CASE WHEN plan_urn=100 THEN "
                                  "'JT1' ELSE 'JB1' END"));
    floor.db->exec(QStringLiteral("UPDATE paintplan SET fcastin=? WHERE plan_urn=500"),
                   {testDayAt("09:58")});
    BatchPlanRules rules = floor.positioned();
    QVERIFY(rules.moveToWeek(to).moved);
    QCOMPARE(rules.currenturn(), 600);
    QCOMPARE(rules.batches().size(), 2);
    QCOMPARE(rules.batches().at(1).change, JigChange::None);

    QVERIFY(rules.recalcintimes());
    QCOMPARE(floor.plan(600).dateTime("fcastin"), testDayAt("09:59:30"));
    QCOMPARE(floor.plan(601).dateTime("fcastin"), testDayAt("10:01"));
    QVERIFY(floor.plan(101).isNull("fcastin"));

    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    const PlanAction next = rules.load(plainLoad);
    QVERIFY2(next.outcome == PlanAction::Outcome::Done, qPrintable(next.message));
    QCOMPARE(floor.status(601), 2);
    QCOMPARE(floor.status(101), 1);
}

void TestBatchLoad::gapsInThePlan_data()
{
    addEngineColumn();
    QTest::addColumn<qint64>("next");   // the first jig of the batch after 500
    QTest::addColumn<int>("otherLine");   // rows of line 2 in the gap
    addEngineRowsNamed("one missing position", [](QTestData &row) { row << qint64(504) << 0; });
    addEngineRowsNamed("60 missing positions", [](QTestData &row) { row << qint64(563) << 0; });
    addEngineRowsNamed("over 202 missing positions",
                       [](QTestData &row) { row << qint64(800) << 0; });
    addEngineRowsNamed("60 rows of another line",
                       [](QTestData &row) { row << qint64(563) << 60; });
}

// After batch 500 the line's plan goes on at `next`. Load goes on to that batch, and Go back
// over the gap returns the batch before it.
void TestBatchLoad::gapsInThePlan()
{
    QFETCH(Engine, engine);
    QFETCH(qint64, next);
    QFETCH(int, otherLine);
    LoadFloor floor(engine);
    floor.db->exec(QStringLiteral("DELETE FROM paintplan WHERE plan_urn>=503"));
    if (otherLine > 0)
        floor.addBatch(503, otherLine, "Bumper", flameRed, 2, {}, QStringLiteral("2"));
    floor.addBatch(next, 2, "Bumper", flameRed, 2);
    BatchPlanRules rules = floor.positioned();

    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.currenturn(), next);
    QCOMPARE(rules.batches().first().planUrn, next);
    QCOMPARE(rules.panel().plandescription, QStringLiteral("Bumper"));
    QCOMPARE(rules.load(plainLoad).confirmtext,
             QStringLiteral("2 jigs of Bumper Flame red loaded"));
    QCOMPARE(floor.status(next + 1), 2);

    QCOMPARE(rules.goBack().outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.currenturn(), next);
    const PlanAction overTheGap = rules.goBack();
    QVERIFY2(overTheGap.outcome == PlanAction::Outcome::Done, qPrintable(overTheGap.message));
    QCOMPARE(rules.currenturn(), 500);
    QCOMPARE(rules.batches().first().planUrn, 500);
    QCOMPARE(floor.loadedRows(), 0);
    if (otherLine > 0)
        QCOMPARE(floor.status(503), 1);
}

void TestBatchLoad::endOfThePlan_data()
{
    addEngineColumn();
    addEngineRows();
}

// The line's plan ends after 503. Go back still returns the last batch, and a Load past the end
// says so.
void TestBatchLoad::endOfThePlan()
{
    QFETCH(Engine, engine);
    LoadFloor floor(engine);
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    QVERIFY(rules.batches().isEmpty());

    QCOMPARE(rules.goBack().outcome, PlanAction::Outcome::Done);
    QCOMPARE(rules.currenturn(), 503);
    QCOMPARE(floor.status(503), 1);
    QCOMPARE(rules.load(plainLoad).outcome, PlanAction::Outcome::Done);
    const PlanAction past = rules.load(plainLoad);
    QCOMPARE(past.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(past.message, BatchPlanRules::planEnds);
    QVERIFY(past.readAgain);
    QCOMPARE(floor.loadedRows(), 5);
}

void TestBatchLoad::recalculationWaitsForAGoBack_data()
{
    QTest::addColumn<int>("unused");
    QTest::newRow("postgresql") << 0;
}

// 490 went in at 09:58 and 500 at 10:00; a planner's Go back of 500 stops inside its
// transaction while another planner's timer recalculates. The recalculation waits for it and
// times 500 again, from 490, before the batches after it.
void TestBatchLoad::recalculationWaitsForAGoBack()
{
    LoadFloor floor(Engine::PostgreSQL);
    floor.addBatchesAround();
    QCOMPARE(floor.positioned().load(plainLoad).outcome, PlanAction::Outcome::Done);
    PlanAction returned;
    bool recalculated = false;
    const auto goBack = [&](Db &db) { returned = plannerOn(db).goBack(); };
    const auto recalc = [&](Db &db) { recalculated = plannerOn(db).recalcintimes(); };
    {
        AdvisoryGate gate(floor.st, "paintplan", "UPDATE", statusWritten);
        QVERIFY(runInterleaved(gate, floor.db->config(), goBack, recalc));
    }
    QCOMPARE(returned.outcome, PlanAction::Outcome::Done);
    QVERIFY(recalculated);
    QCOMPARE(floor.plan(500).dateTime("fcastin"), testDayAt("09:59:30"));
    QCOMPARE(floor.plan(502).dateTime("fcastin"), testDayAt("10:02:30"));
    QCOMPARE(floor.plan(503).dateTime("fcastin"), testDayAt("10:04"));
}

QTEST_MAIN(TestBatchLoad)
#include "tst_batchload.moc"
