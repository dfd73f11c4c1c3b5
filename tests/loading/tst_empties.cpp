/*
 * Tests the review of recently emptied jigs on one line and the re-plan that replaces such a jig
 * with a fresh planned copy, on both database engines wherever a test has engine rows. seedEmpties
 * writes plan rows for one line over several days, including rows the list must leave out. The
 * tests read them back through getempties, addReplacement and replanjig, then check the rows
 * written. replaceAtTwoStations runs a second station on its own connection and thread while the
 * first holds its transaction open, so the tests can show that a jig is replaced once and a demand
 * taken back once. The last three tests drive EmptiesFrame through its grid and buttons, with
 * Clock pinned to wednesdayNow.
 */
#include "sqlitehooks.h"
#include "testfloor.h"
#include "teststation.h"

#include "loading/empties.h"
#include "floor/partstatus.h"
#include "floor/replan.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "seed.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <thread>

namespace {

// Every seeded jig goes on this line unless a row names another, and the list and the replacements
// are asked for this line.
const QString line1 = QStringLiteral("LINE1");

// Wednesday 6 March 2024, mid-afternoon: the review reaches back to Monday 00:00:00.
const QDate monday(2024, 3, 4);
// Builds a UTC moment counted in days from Monday, so at(-1, 22, 0) is Sunday 22:00 and at(2, 15,
// 0) is Wednesday 15:00. The optional seconds let a row sit one second past a limit.
QDateTime at(int dayAfterMonday, int h, int m, int s = 0)
{
    return QDateTime(monday.addDays(dayAfterMonday), QTime(h, m, s), Qt::UTC);
}
// The moment most tests review from. getempties takes it as an argument, and the frame tests pin
// Clock to it.
const QDateTime wednesdayNow = at(2, 15, 0);

// One jig position: its part code, its status text and the demand it is linked to, which defaults
// to NoDemand.
seed::Position pos(const QString &code, const QString &status, qint64 demand = NoDemand)
{
    seed::Position p;
    p.code = code;
    p.status = status;
    p.demandId = demand;
    return p;
}

// Seeds a jig header with its positions and a plan row through seed::addJig and returns their ids.
// The colour is always SILVER and the description is the jig code plus " jig". Line and batch type
// default to line1 and "1p", which is the batch type the list keeps.
seed::JigIds jig(Db &db, const QString &jigcode, const QDateTime &fcastin, int planStatus,
                 const QVector<seed::Position> &positions, const QString &line = line1,
                 const QString &batchtype = QStringLiteral("1p"))
{
    seed::Jig j;
    j.line = line;
    j.jigcode = jigcode;
    j.description = jigcode + QStringLiteral(" jig");
    j.colour = QStringLiteral("SILVER");
    j.batchtype = batchtype;
    j.fcastin = fcastin;
    j.planStatus = planStatus;
    j.positions = positions;
    return seed::addJig(db, j);
}

// Plan ids of the three rows that listsRecentEmptyJigs expects back. The other seeded rows must
// stay out of the list.
struct Fixture
{
    qint64 wedUnloaded = 0;   // status 3, Wed 08:00, both positions empty
    qint64 tueTwoKinds = 0;   // status 2, Tue 10:00, two part descriptions, first one loaded
    qint64 monEarly = 0;      // status 3, Mon 00:00:01
};

// Plan rows of one line over four days, and the rows that must stay out of the list.
Fixture seedEmpties(Db &db)
{
    seed::addPart(db, "FB1", "fb1", "Front bumper");
    seed::addPart(db, "RB1", "rb1", "Rear bumper");
    seed::addPart(db, "FB2", "fb2", "Front bumper");
    seed::addJigSetup(db, "JFB", "Front bumper jig", "1p", "OP-FRONT", 4);
    seed::addJigSetup(db, "JMX", "Mixed jig", "1p", "OP-MIXED", 4);

    Fixture f;
    const QString e = QStringLiteral("Empty");
    const QString l = QStringLiteral("Loaded");
    // Both positions of this jig are empty, yet the list shows it on one line, because it has one
    // line per plan row.
    f.wedUnloaded = jig(db, "JFB", at(2, 8, 0), 3, {pos("FB1", e, 0), pos("FB1", e, 0)}).planId;
    // Judged per part description: the loaded RB1 is a rear bumper, so the two empty front bumpers
    // still qualify, and the list names FB2, the first of them.
    f.tueTwoKinds = jig(db, "JMX", at(1, 10, 0), 2,
                        {pos("RB1", l, 1001), pos("FB2", e, 0), pos("FB1", e, 0)}).planId;
    f.monEarly = jig(db, "JFB", at(0, 0, 0, 1), 3, {pos("FB1", e, 0)}).planId;

    // Rows the list must leave out. This one sits exactly on Monday 00:00:00 and is excluded, so
    // the limit is strict; monEarly, one second later, is kept.
    jig(db, "JFB", at(0, 0, 0), 3, {pos("FB1", e, 0)});                 // at the limit itself
    jig(db, "JFB", at(-1, 22, 0), 3, {pos("FB1", e, 0)});               // Sunday evening
    jig(db, "JFB", at(2, 16, 0), 1, {pos("FB1", e, 0)});                // still planned
    // A loaded front bumper next to an empty one of the same description keeps the whole jig out.
    jig(db, "JFB", at(1, 12, 0), 2, {pos("FB1", l, 1002), pos("FB1", e, 0)});  // first loaded
    // Same status and time window as a listed row, but on LINE2; only the line asked for counts.
    jig(db, "JFB", at(2, 9, 0), 2, {pos("FB1", e, 0)}, QStringLiteral("LINE2"));
    // Batch types "batch" and, on the next row, "1P" keep a row out, so only the exact "1p" is
    // listed.
    jig(db, "JFB", at(2, 9, 30), 2, {pos("FB1", e, 0)}, line1, QStringLiteral("batch"));
    jig(db, "JFB", at(2, 9, 45), 2, {pos("FB1", e, 0)}, line1, QStringLiteral("1P"));
    return f;
}

// A re-plan request that replaces `old` on line1. It carries the old plan id so that row can be
// marked as replaced. No interval is set here.
ReplanRequest replacementOf(const seed::JigIds &old)
{
    ReplanRequest request;
    request.jigId = old.jigId;
    request.planComment = QStringLiteral("Replace empties");
    request.cell = line1;
    request.replacesPlanId = old.planId;
    return request;
}

// Whether a connection other than `watcher` waits for a lock on the server's database.
bool serverLockWaited(Db &watcher)
{
    // Lists every session of the current database that is waiting on a lock. The watcher only runs
    // this query and is not itself waiting, so a non-empty result means some other session is
    // blocked; in these tests that is the second station.
    return !watcher.query(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE "
                                         "datname=current_database() AND wait_event_type='Lock'"))
                .isEmpty();
}

// This station (`db`) is half way through replacing `mine` when a second station, on its own
// connection, asks to replace `theirs`; once the second waits for this one's lock (or is
// done without it), this one commits. Returns the second's outcome.
ReplanResult::Outcome replaceAtTwoStations(Db &db, const DbConfig &config,
                                           const ReplanRequest &mine,
                                           const ReplanRequest &theirs)
{
    // A separate connection, used only to look for lock waits, so its queries are not part of the
    // first station's transaction.
    Db watcher(config);
    // The first station's replan stays uncommitted until tx.commit() below, so its writes and
    // locks are in place while the second station runs.
    Transaction tx(db);
    // qFatal ends the whole run, because the scenario means nothing if the first replacement
    // fails.
    if (replanjig(db, mine).outcome != ReplanResult::Outcome::Planned)
        qFatal("the first station could not replace its jig");
    // Read only after join(). The default is overwritten when replanjig returns; if replanjig
    // throws a Fault, otherError is set instead.
    ReplanResult::Outcome otherOutcome = ReplanResult::Outcome::PlanGone;
    QString otherError;
    // These flags are atomic because the main thread polls them while the other thread writes
    // them.
    std::atomic<bool> begun = false;
    std::atomic<bool> sqliteWaited = false;
    std::atomic<bool> sqliteWatched = false;
    std::atomic<bool> ended = false;
    std::thread otherStation([&] {
        try {
            Db second(config);
            const LockWaits waits(second, sqliteWaited);
            // When sqliteWatched is false, waiting() below counts the second station as waiting as
            // soon as `begun` is set.
            sqliteWatched = waits.installed();
            // Set before replanjig, so the main thread knows the second connection exists before
            // it starts watching.
            begun = true;
            otherOutcome = replanjig(second, theirs).outcome;
        } catch (const Fault &e) {
            otherError = e.message();
        }
        // Set after success and after a Fault alike, so the wait below also ends if the second
        // station finishes without ever waiting.
        ended = true;
    });
    // Where SQLite's waits cannot be watched, the second station has at least begun.
    const auto waiting = [&] {
        // On PostgreSQL the server's activity view shows the lock wait directly.
        if (watcher.isPostgres())
            return serverLockWaited(watcher);
        return sqliteWaited || !sqliteWatched;
    };
    // Commits only once the second station is blocked on the first station's lock, or has finished
    // without it. Committing earlier would let the second station run after the first and miss the
    // overlap under test. Gives up after 30 seconds.
    if (!QTest::qWaitFor([&] { return ended || (begun && waiting()); }, 30000))
        qFatal("the second station never came to the jig");
    tx.commit();
    // join() must come before otherOutcome and otherError are read, because the thread writes
    // them.
    otherStation.join();
    if (!otherError.isEmpty())
        qFatal("the second station failed: %s", qPrintable(otherError));
    return otherOutcome;
}

} // namespace

// Each test seeds its own TestStation. Tests whose _data calls addEngineColumn and addEngineRows
// run once per database engine; the frame tests construct TestStation without naming an engine.
class TestEmpties : public QObject
{
    Q_OBJECT
private slots:
    void listsRecentEmptyJigs_data() { addEngineColumn(); addEngineRows(); }
    void listsRecentEmptyJigs();
    void replanCopiesHeaderPositionsAndLinks_data() { addEngineColumn(); addEngineRows(); }
    void replanCopiesHeaderPositionsAndLinks();
    void replanTimes_data();
    void replanTimes();
    void reworkCopiesPositionsNotGood_data() { addEngineColumn(); addEngineRows(); }
    void reworkCopiesPositionsNotGood();
    void jigIsReplacedOnce_data() { addEngineColumn(); addEngineRows(); }
    void jigIsReplacedOnce();
    void concurrentReplaceWritesOneJig_data() { addEngineColumn(); addEngineRows(); }
    void concurrentReplaceWritesOneJig();
    void concurrentReplansTakeADemandBackOnce_data() { addEngineColumn(); addEngineRows(); }
    void concurrentReplansTakeADemandBackOnce();
    void goneRowsPlanNothing_data() { addEngineColumn(); addEngineRows(); }
    void goneRowsPlanNothing();

    void frameFillsTheGrid();
    void frameAdd();
    void framePagesByEleven();
};

// Checks the rows getempties returns for line1 at wednesdayNow, in order and field by field, then
// asks again from a later moment and for an unknown line.
void TestEmpties::listsRecentEmptyJigs()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    const Fixture f = seedEmpties(*db);

    const auto lines = getempties(*db, line1, wednesdayNow);
    struct Expected
    {
        qint64 planId;
        QString opname, description, partcode;
        QDateTime fcastin;
    };
    // The expected order is by load time, newest first: Wednesday 08:00, Tuesday 10:00, then
    // Monday 00:00:01.
    const QVector<Expected> expected = {
        {f.wedUnloaded, "OP-FRONT", "Front bumper", "FB1", at(2, 8, 0)},
        // Judged per description: the rear bumper went in loaded, the front bumpers empty.
        {f.tueTwoKinds, "OP-MIXED", "Front bumper", "FB2", at(1, 10, 0)},
        {f.monEarly, "OP-FRONT", "Front bumper", "FB1", at(0, 0, 0, 1)},
    };
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("line %1").arg(i);
        // planId is compared with QVERIFY2 so that a mismatch names the list line it happened on.
        QVERIFY2(lines[i].planId == expected[i].planId, qPrintable(where));
        QCOMPARE(lines[i].firstopname, expected[i].opname);
        QCOMPARE(lines[i].description, expected[i].description);
        QCOMPARE(lines[i].partcode, expected[i].partcode);
        QCOMPARE(lines[i].colour, QStringLiteral("SILVER"));
        QCOMPARE(lines[i].fcastin, expected[i].fcastin);
    }

    // On Thursday Monday's jig has dropped out of the list.
    QCOMPARE(getempties(*db, line1, at(3, 0, 30)).size(), 2);
    // An unknown line gives an empty list rather than an error.
    QVERIFY(getempties(*db, QStringLiteral("LINE3"), wednesdayNow).isEmpty());
}

// Replaces one jig and checks what the copy inherits: the header fields except the comment, each
// position's parts and lastprocess, and a demand link worked out position by position.
void TestEmpties::replanCopiesHeaderPositionsAndLinks()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Pinned so the new plan's times are computed from Wednesday 15:00.
    Clock::pin(wednesdayNow);
    const QString e = QStringLiteral("Empty");
    // A part elsewhere already fills demand 1005 again.
    jig(*db, "JOTHER", at(2, 6, 0), 2, {pos("FB1", "Loaded", 1005)});
    // Demand 1009 is not added, so position 6's former demand does not exist.
    for (const qint64 demand : {1001, 1002, 1005})
        seed::addDemand(*db, demand, int(demand), "FB1", "SILVER", "S1");
    const seed::JigIds old = jig(*db, "JFB", at(2, 9, 0), 2,
                                 {pos("FB1", e, Detached),      // left demand 1001
                                  pos("FB1", "Loaded", 1002),   // still on its demand
                                  pos("FB1", "Loaded", NoDemand),
                                  pos("FB1", e, Detached),      // was without demand
                                  pos("FB1", e, Detached),      // no history
                                  pos("FB1", e, Detached),      // left 1005, taken since
                                  pos("FB1", e, Detached)});    // left 1009, since deleted
    // history_id holds the former demand of each detached position, and that decides whether the
    // copy is linked back.
    db->update("jig_detail", old.partIds[0], {{"history_id", 1001}});
    db->update("jig_detail", old.partIds[3], {{"history_id", NoDemand}});
    db->update("jig_detail", old.partIds[5], {{"history_id", 1005}});
    db->update("jig_detail", old.partIds[6], {{"history_id", 1009}});
    // Position 1 carries 3 parts and lastprocess 1, so the copy can be seen to keep both.
    db->update("jig_detail", old.partIds[1], {{"lastprocess", 1}, {"parts", 3}});
    // Header fields set after seeding. The copy must keep route_sequence and runrate but must not
    // keep the comment.
    db->update("jig_header", old.jigId, {{"comment", "bent hook"}, {"route_sequence", 2},
                                          {"runrate", 75.5}});

    QCOMPARE(addReplacement(*db, old.planId, line1, 120), ReplanResult::Outcome::Planned);

    const Row oldPlan = db->query("SELECT * FROM plan WHERE id=?", {old.planId}).first();
    // The old plan row's replaced_by holds the new jig header's id, which is why that id is looked
    // up in jig_header below.
    const qint64 newJig = oldPlan.integer("replaced_by");
    QVERIFY(newJig > old.jigId);
    const Row h = db->query("SELECT * FROM jig_header WHERE id=?", {newJig}).first();
    QCOMPARE(h.text("jigcode"), QStringLiteral("JFB"));
    QCOMPARE(h.text("status"), QStringLiteral("Planned"));
    QCOMPARE(h.text("description"), QStringLiteral("JFB jig"));
    QCOMPARE(h.text("colour"), QStringLiteral("SILVER"));
    QCOMPARE(h.text("line"), line1);
    QCOMPARE(h.integer("route_sequence"), 2);
    QCOMPARE(h.number("runrate"), 75.5);
    QCOMPARE(h.text("batchtype"), QStringLiteral("1p"));
    QVERIFY(h.text("comment").isEmpty());

    const Recordset parts =
        db->query("SELECT * FROM jig_detail WHERE jig_id=? ORDER BY id", {newJig});
    // Worked per position. 0 left 1001, which is free, so the copy takes it back. 1 is still on
    // 1002 and 2 had no demand, so both get NoDemand. 3 had NoDemand and 4 has no history, so both
    // stay Detached. 5 left 1005, which JOTHER now fills, and 6 left 1009, which does not exist,
    // so both get NoDemand.
    const QVector<qint64> links = {1001,     NoDemand, NoDemand, Detached,
                                   Detached, NoDemand, NoDemand};
    QCOMPARE(parts.size(), links.size());
    for (int i = 0; i < parts.size(); ++i) {
        const Row &p = parts.at(i);
        QVERIFY2(p.integer("demand_id") == links[i],
                 qPrintable(QStringLiteral("position %1 got %2").arg(i)
                                .arg(p.integer("demand_id"))));
        QCOMPARE(p.text("status"), QStringLiteral("Planned"));
        QCOMPARE(p.text("code"), QStringLiteral("FB1"));
        // A copy starts with no history of its own.
        QVERIFY(p.isNull("history_id"));
        QCOMPARE(p.integer("parts"), i == 1 ? 3 : 1);
        QCOMPARE(p.flag("lastprocess"), i == 1);
    }

    const Row plan = db->query("SELECT * FROM plan WHERE jig_id=?", {newJig}).first();
    QCOMPARE(plan.integer("status"), 1);
    QCOMPARE(plan.text("plan_comment"), QStringLiteral("Replace empties"));
    QCOMPARE(plan.text("line"), line1);
    QVERIFY(plan.isNull("replaced_by"));
    // No history row is written for a copied position; the old jig stays as it was.
    QCOMPARE(rowCount(*db, "demand_audit"), 0);
    // The old position keeps its link to 1002 even though the copy does not take it.
    QCOMPARE(db->query("SELECT demand_id FROM jig_detail WHERE id=?", {old.partIds[1]})
                 .first().integer("demand_id"), 1002);
}

void TestEmpties::replanTimes_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("lastPlanned");
    QTest::addColumn<bool>("oldPlanRow");
    QTest::addColumn<QDateTime>("fcastin");
    QTest::addColumn<QDateTime>("fcastout");
    const QList<TestStation::Engine> engines = {TestStation::Engine::SQLite,
                                                TestStation::Engine::PostgreSQL};
    // For each engine: with a planned jig at 14:00:00, the new plan starts 121 seconds later at
    // 14:02:01 and runs 90 minutes, like the old plan row, to 15:32:01. With nothing queued it
    // starts at the pinned 15:00 plus 120 seconds. Without the old plan row it runs 100 minutes,
    // from 14:02:01 to 15:42:01.
    for (const auto engine : engines) {
        const QString name = TestStation::engineName(engine);
        // The last planned jig at 14:00:00, the old jig in the line 09:00 to 10:30.
        QTest::newRow(qPrintable(name + ": after the last planned jig"))
            << engine << true << true << at(2, 14, 2, 1) << at(2, 15, 32, 1);
        QTest::newRow(qPrintable(name + ": empty queue starts now"))
            << engine << false << true << at(2, 15, 2) << at(2, 16, 32);
        QTest::newRow(qPrintable(name + ": no old plan row runs 100 minutes"))
            << engine << true << false << at(2, 14, 2, 1) << at(2, 15, 42, 1);
    }
}

// Seeds a queue around the old jig, removes the old plan row for one data row, replans, and reads
// back the new plan's times.
void TestEmpties::replanTimes()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(bool, lastPlanned);
    QFETCH(bool, oldPlanRow);
    QFETCH(QDateTime, fcastin);
    QFETCH(QDateTime, fcastout);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Now is Wednesday 15:00, after both queued jigs at 13:00 and 14:00.
    Clock::pin(at(2, 15, 0));
    if (lastPlanned) {
        // Status 1 rows on line1. The later one, at 14:00, is the one the new plan follows.
        jig(*db, "JQ", at(2, 13, 0), 1, {pos("FB1", "Planned")});
        jig(*db, "JQ", at(2, 14, 0), 1, {pos("FB1", "Planned")});
    }
    // Planned jigs of other lines and runs already loaded do not count.
    jig(*db, "JQ", at(2, 20, 0), 1, {pos("FB1", "Planned")}, QStringLiteral("LINE2"));
    jig(*db, "JQ", at(2, 19, 0), 2, {pos("FB1", "Loaded")});
    seed::Jig j;
    j.line = line1;
    j.jigcode = QStringLiteral("JFB");
    // runrate 90 on the old header. The new run is 90 minutes when the old plan row exists and 100
    // minutes when it does not.
    j.runrate = 90;
    j.fcastin = at(2, 9, 0);
    j.planStatus = 3;
    j.positions = {pos("FB1", "Empty", 0)};
    const seed::JigIds old = seed::addJig(*db, j);
    // Removing the plan row leaves the header and its position, so replanjig has to work from the
    // jig alone.
    if (!oldPlanRow)
        db->remove("plan", old.planId);

    ReplanRequest request;
    request.jigId = old.jigId;
    request.planComment = QStringLiteral("Replace empties");
    request.cell = line1;
    // No replacesPlanId is set, so this request marks no plan row as replaced.
    request.interval = 120;
    const ReplanResult r = replanjig(*db, request);
    QVERIFY(r.outcome == ReplanResult::Outcome::Planned);
    const Row plan = db->query("SELECT * FROM plan WHERE id=?", {r.planId}).first();
    // The plan id, the jig id and the plan row returned all agree.
    QCOMPARE(plan.integer("jig_id"), r.jigId);
    QCOMPARE(plan.dateTime("fcastin"), fcastin);
    QCOMPARE(plan.dateTime("fcastout"), fcastout);
}

// Re-plans only the positions that are not good. Rework and Empty positions are copied, Unloaded
// and P-Assy are not, and a rework part keeps its demand or takes it back.
void TestEmpties::reworkCopiesPositionsNotGood()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    Clock::pin(wednesdayNow);
    // Demands 1002 and 1005 exist so the rework positions can link to them; 1001, 1003 and 1004
    // are not added.
    seed::addDemand(*db, 1002, 2, "RB1", "SILVER", "S1");
    seed::addDemand(*db, 1005, 2, "RB2", "SILVER", "S1");
    // A part sent to rework keeps its demand, which its repaint then fills.
    const seed::JigIds old = jig(*db, "JFB", at(2, 9, 0), 3,
                                 {pos("FB1", "Unloaded", 1001), pos("RB1", "Rework", 0),
                                  pos("FB2", "Unloaded", 1003), pos("FB3", "P-Assy", 1004),
                                  pos("RB2", "Rework", 1005), pos("FB2", "Empty", 0)});
    // RB1 went to rework detached from 1002, and its history_id lets the copy take 1002 back.
    db->update("jig_detail", old.partIds[1], {{"history_id", 1002}});

    ReplanRequest request;
    request.jigId = old.jigId;
    // NotGood picks positions by status from the partIds given, which here are all six.
    request.positions = ReplanPositions::NotGood;
    request.partIds = old.partIds;
    request.planComment = QStringLiteral("Rework");
    request.cell = line1;
    request.interval = 60;
    const ReplanResult r = replanjig(*db, request);
    QVERIFY(r.outcome == ReplanResult::Outcome::Planned);
    QCOMPARE(r.partIds.size(), 3);
    const Recordset parts =
        db->query("SELECT code, demand_id FROM jig_detail WHERE jig_id=? ORDER BY id", {r.jigId});
    QStringList copies;
    for (const Row &part : parts)
        copies.append(
            QStringLiteral("%1 %2").arg(part.text("code")).arg(part.integer("demand_id")));
    // Copies come in position order: RB1 back on 1002, RB2 still on 1005, and the empty FB2 with
    // 0.
    QCOMPARE(copies, (QStringList{"RB1 1002", "RB2 1005", "FB2 0"}));
    const Row plan = db->query("SELECT * FROM plan WHERE id=?", {r.planId}).first();
    QCOMPARE(plan.text("plan_comment"), QStringLiteral("Rework"));
    // Without a plan row to replace, the old one is left unmarked.
    QVERIFY(db->query("SELECT replaced_by FROM plan WHERE id=?", {old.planId})
                .first().isNull("replaced_by"));
}

// After one replacement, every further attempt, from either station or through replanjig directly,
// is refused with AlreadyReplaced and writes no row.
void TestEmpties::jigIsReplacedOnce()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    auto other = ts.openDb();   // a second station
    Clock::pin(wednesdayNow);
    const Fixture f = seedEmpties(*db);
    QCOMPARE(addReplacement(*db, f.tueTwoKinds, line1, 120), ReplanResult::Outcome::Planned);
    // Row counts after the one replacement; the refused attempts must leave them unchanged.
    const qint64 headers = rowCount(*db, "jig_header");
    const qint64 parts = rowCount(*db, "jig_detail");
    const qint64 plans = rowCount(*db, "plan");

    QCOMPARE(addReplacement(*db, f.tueTwoKinds, line1, 120),
             ReplanResult::Outcome::AlreadyReplaced);
    QCOMPARE(addReplacement(*other, f.tueTwoKinds, line1, 120),
             ReplanResult::Outcome::AlreadyReplaced);
    // The re-plan asked for the marked row directly refuses it as well.
    seed::JigIds replaced;
    // replacementOf needs the old jig id as well as the plan id, so the jig id is read from the
    // plan row.
    replaced.planId = f.tueTwoKinds;
    replaced.jigId = db->query("SELECT jig_id FROM plan WHERE id=?", {f.tueTwoKinds})
                         .first().integer("jig_id");
    QVERIFY(replanjig(*other, replacementOf(replaced)).outcome
            == ReplanResult::Outcome::AlreadyReplaced);

    QCOMPARE(rowCount(*db, "jig_header"), headers);
    QCOMPARE(rowCount(*db, "jig_detail"), parts);
    QCOMPARE(rowCount(*db, "plan"), plans);
    // The text the frame shows when a replacement is refused this way.
    QCOMPARE(emptiesAddMessage(ReplanResult::Outcome::AlreadyReplaced),
             QStringLiteral("This jig has already been replaced"));
    // Another jig of the list can still be replaced.
    QCOMPARE(addReplacement(*other, f.wedUnloaded, line1, 120), ReplanResult::Outcome::Planned);
}

// Both stations ask to replace the same plan row at once. The second, blocked behind the first
// station's lock, must find it already replaced.
void TestEmpties::concurrentReplaceWritesOneJig()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    Clock::pin(wednesdayNow);
    const seed::JigIds old = jig(*db, "JFB", at(2, 9, 0), 2, {pos("FB1", "Empty", 0)});
    const ReplanRequest request = replacementOf(old);
    QVERIFY(replaceAtTwoStations(*db, ts.config(), request, request)
            == ReplanResult::Outcome::AlreadyReplaced);
    // One old and one new plan row, and one old and one new header, so the second station wrote
    // nothing.
    QCOMPARE(rowCount(*db, "plan"), 2);
    QCOMPARE(rowCount(*db, "jig_header"), 2);
}

// Two jigs whose positions both left demand 1001 are replaced at once, and only one copy gets 1001
// back.
void TestEmpties::concurrentReplansTakeADemandBackOnce()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    Clock::pin(wednesdayNow);
    seed::addDemand(*db, 1001, 1, "FB1", "SILVER", "S1");
    // Two empty jigs whose positions both left demand 1001 (a replacement that went in empty
    // again), replaced at two stations at once.
    QVector<seed::JigIds> olds;
    for (const int hour : {8, 9}) {
        olds.append(jig(*db, "JFB", at(2, hour, 0), 2, {pos("FB1", "Empty", Detached)}));
        // history_id 1001 on both jigs: the link each copy could take back.
        db->update("jig_detail", olds.last().partIds[0], {{"history_id", 1001}});
    }
    QVERIFY(replaceAtTwoStations(*db, ts.config(), replacementOf(olds[0]),
                                 replacementOf(olds[1]))
            == ReplanResult::Outcome::Planned);
    // status=1 selects the two new plan rows, because the old ones are status 2. The rows are
    // ordered by detail id, and the test expects the first station's copy first.
    const Recordset copies = db->query(
        "SELECT d.demand_id AS demand_id FROM jig_detail d JOIN plan p ON p.jig_id = d.jig_id "
        "WHERE p.status=1 ORDER BY d.id");
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies.at(0).integer("demand_id"), 1001);
    QCOMPARE(copies.at(1).integer("demand_id"), NoDemand);
}

// A plan id that does not exist gives PlanGone, and a plan row whose jig header was removed gives
// JigGone. Neither writes a row or marks the plan.
void TestEmpties::goneRowsPlanNothing()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    Clock::pin(wednesdayNow);
    const seed::JigIds old = jig(*db, "JFB", at(2, 9, 0), 2, {pos("FB1", "Empty", 0)});
    // old.planId + 100 is not a seeded plan row.
    QCOMPARE(addReplacement(*db, old.planId + 100, line1, 120),
             ReplanResult::Outcome::PlanGone);
    db->remove("jig_header", old.jigId);
    QCOMPARE(addReplacement(*db, old.planId, line1, 120), ReplanResult::Outcome::JigGone);
    // Still only the old plan row and its one position; the detail row outlives its removed
    // header.
    QCOMPARE(rowCount(*db, "plan"), 1);
    QCOMPARE(rowCount(*db, "jig_detail"), 1);
    QVERIFY(db->query("SELECT replaced_by FROM plan WHERE id=?", {old.planId})
                .first().isNull("replaced_by"));
    QVERIFY(!emptiesAddMessage(ReplanResult::Outcome::PlanGone).isEmpty());
    QVERIFY(!emptiesAddMessage(ReplanResult::Outcome::JigGone).isEmpty());
}

namespace {

// Hosts an EmptiesFrame in a 1400 by 800 widget with an interval provider that returns 120, and
// finds the frame's grid by object name.
struct FrameHost
{
    QWidget screen;
    EmptiesFrame *frame;
    FlexGrid *grid;
    FrameHost(Db &db)
    {
        screen.resize(1400, 800);
        frame = new EmptiesFrame(&screen, db, line1, [] { return 120; });
        grid = frame->findChild<FlexGrid *>(QStringLiteral("emptiesgrid"));
        // The host is shown so the frame's own visibility can be tested, since the frame starts
        // hidden.
        screen.show();
    }
    void click(const char *name)
    {
        // The named button must exist in the frame.
        frame->findChild<QPushButton *>(QString::fromLatin1(name))->click();
    }
};

} // namespace

// Checks the grid's shape, headers, widths, cell text and font fitting after showReview, and that
// closing the frame leaves the grid filled.
void TestEmpties::frameFillsTheGrid()
{
    TestStation ts;
    auto db = ts.openDb();
    Clock::pin(wednesdayNow);
    const Fixture f = seedEmpties(*db);
    // A long colour name is fitted into its cell.
    db->exec("UPDATE jig_header SET colour=? WHERE id=(SELECT jig_id FROM plan WHERE id=?)",
             {"METALLIC GREY PEARL", f.wedUnloaded});
    FrameHost host(*db);
    QVERIFY(host.grid);
    QCOMPARE(host.frame->objectName(), QStringLiteral("emptiesframe"));
    QVERIFY(!host.frame->isVisible());

    host.frame->showReview();
    QVERIFY(host.frame->isVisible());
    FlexGrid &g = *host.grid;
    // A header row plus the three listed jigs. Column 0 is fixed and shows the plan id.
    QCOMPARE(g.rows(), 4);
    QCOMPARE(g.cols(), 6);
    QCOMPARE(g.fixedRows(), 1);
    QCOMPARE(g.fixedCols(), 1);
    // The grid's font is 18. The cells checked below are shrunk from it for long text, while
    // SILVER in row 2 keeps 18.
    QCOMPARE(g.gridFontSize(), 18.0);
    QCOMPARE(g.row(), 0);
    const QStringList headers = {"ID", "Jig", "Part", "Colour", "Part Code", "Load time"};
    const QList<int> widths = {1500, 4000, 4500, 3000, 2500, 3500};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(g.text(0, c), headers[c]);
        QCOMPARE(g.colWidth(c), widths[c]);
    }
    QCOMPARE(g.text(1, 0), QString::number(f.wedUnloaded));
    QCOMPARE(g.text(1, 1), QStringLiteral("OP-FRONT"));
    QCOMPARE(g.text(1, 2), QStringLiteral("Front bumper"));
    QCOMPARE(g.cellFontSize(1, 2), 17.0);   // 12 characters
    QCOMPARE(g.text(1, 3), QStringLiteral("METALLIC GREY PEARL"));
    QCOMPARE(g.cellFontSize(1, 3), 11.0);   // 19 characters
    QCOMPARE(g.cellFontSize(2, 3), 18.0);
    QCOMPARE(g.text(1, 4), QStringLiteral("FB1"));
    // The load time shows the short day name, the day of the month and the time; row 3 is Monday's
    // jig at 00:00:01, shown without seconds.
    QCOMPARE(g.text(1, 5), QStringLiteral("Wed 06 08:00"));
    QCOMPARE(g.text(3, 5), QStringLiteral("Mon 04 00:00"));
    QCOMPARE(g.rowHeight(1), 800);
    // Columns 3 to 5 are raised and columns 0 to 2 are flat.
    for (int c = 0; c < 6; ++c)
        QCOMPARE(g.cellRaised(1, c), c >= 3);

    // Command21 hides the frame, and the grid keeps its rows.
    host.click("Command21");
    QVERIFY(!host.frame->isVisible());
    QCOMPARE(g.rows(), 4);
}

// Drives the add button, Command18: a refusal with no row chosen, one replacement, then the two
// refusals for a replaced plan row and for a removed jig.
void TestEmpties::frameAdd()
{
    TestStation ts;
    auto db = ts.openDb();
    Clock::pin(wednesdayNow);
    const Fixture f = seedEmpties(*db);
    FrameHost host(*db);
    host.frame->showReview();
    const qint64 plans = rowCount(*db, "plan");

    // Each expectOk comes before one message the next click is expected to show, and messages()
    // collects the texts of those messages in order.
    ModalScript script;
    script.expectOk();
    host.click("Command18");
    QCOMPARE(script.messages(), QStringList{"Please select a row"});
    QCOMPARE(rowCount(*db, "plan"), plans);

    // Touching column 2 selects grid row 2, which is tueTwoKinds.
    QVERIFY(host.grid->touch(2, 2));
    QCOMPARE(host.grid->row(), 2);
    host.click("Command18");
    QCOMPARE(rowCount(*db, "plan"), plans + 1);
    const Row planned = db->query("SELECT * FROM plan WHERE status=1 AND plan_comment=?",
                                  {"Replace empties"}).first();
    QCOMPARE(planned.dateTime("fcastin"), at(2, 16, 2, 1));   // after the 16:00 planned jig
    QCOMPARE(host.grid->row(), 0);   // refilled: nothing chosen
    // Still four rows: the replaced plan row stays in the list, and the new plan has status 1,
    // which the list leaves out.
    QCOMPARE(host.grid->rows(), 4);

    // The same line again: that plan row has been replaced.
    QCOMPARE(host.grid->text(2, 0), QString::number(f.tueTwoKinds));
    QVERIFY(host.grid->touch(2, 1));
    script.expectOk();
    host.click("Command18");
    // monEarly's jig header is removed under the grid, so its row is still shown but its
    // replacement finds no jig.
    db->remove("jig_header", db->query("SELECT jig_id FROM plan WHERE id=?", {f.monEarly})
                                 .first().integer("jig_id"));
    QVERIFY(host.grid->touch(3, 1));
    script.expectOk();
    host.click("Command18");
    QCOMPARE(script.messages(),
             (QStringList{"Please select a row", "This jig has already been replaced",
                          emptiesAddMessage(ReplanResult::Outcome::JigGone)}));
    QVERIFY(script.unexpected().isEmpty());
    // Only the first replacement was written.
    QCOMPARE(rowCount(*db, "plan"), plans + 1);
}

// Forty listed jigs page by eleven rows, down with Command20 and up with Command19, stopping at
// both ends.
void TestEmpties::framePagesByEleven()
{
    TestStation ts;
    auto db = ts.openDb();
    Clock::pin(wednesdayNow);
    seed::addPart(*db, "FB1", "fb1", "Front bumper");
    for (int i = 0; i < 40; ++i)
        jig(*db, "JFB", at(1, 0, i), 3, {pos("FB1", "Empty", 0)});
    FrameHost host(*db);
    host.frame->showReview();
    FlexGrid &g = *host.grid;
    // One header row plus forty jigs. topRow 1 is the first jig below the fixed header.
    QCOMPARE(g.rows(), 41);
    QCOMPARE(g.topRow(), 1);
    // Down twice goes 1, 12, 23; up twice returns to 1; a third press up stays at 1.
    const QList<std::pair<const char *, int>> steps = {
        {"Command20", 12}, {"Command20", 23}, {"Command19", 12}, {"Command19", 1},
        {"Command19", 1}};
    for (const auto &[button, top] : steps) {
        host.click(button);
        QCOMPARE(g.topRow(), top);
    }
    // Five more pages down run into the end, and where the grid stops is read rather than assumed.
    for (int i = 0; i < 5; ++i)
        host.click("Command20");
    const int bottom = g.topRow();
    QVERIFY(bottom > 23);
    host.click("Command20");
    QCOMPARE(g.topRow(), bottom);
    // Up from the end goes back a page from the last row, not from where the grid stopped.
    host.click("Command19");
    // The last row is 40, so a page up from it is 40 - 11 = 29, unless the grid stopped above
    // that.
    QCOMPARE(g.topRow(), qMin(29, bottom));
    // A refill puts the list back on its first page.
    host.frame->showReview();
    QCOMPARE(g.topRow(), 1);
}

QTEST_MAIN(TestEmpties)
#include "tst_empties.moc"
