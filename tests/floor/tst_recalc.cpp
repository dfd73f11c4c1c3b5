/*
 * Checks how a line's queued jigs get their expected load and finish times recalculated. The cases
 * cover the settings and cleaning reads, the line lock, the reference time, cleaning gaps between
 * colours, unavailable windows, queue order, and what other connections see while the rewrite
 * runs. Each case builds a Line on a fresh test database, seeds settings, jigs and windows, pins
 * Clock to a time of the test day, runs ExpectedTimes::recalctimes and reads fcastin and fcastout
 * back from plan. Most cases run once per database engine. The concurrency cases pause one
 * connection mid-write, with a write hook on SQLite and row locks or an advisory gate on
 * PostgreSQL.
 */
#include "advisorygate.h"
#include "sqlitehooks.h"
#include "testfloor.h"
#include "teststation.h"

#include "loading/loadscreen.h"
#include "floor/recalc.h"
#include "floor/replan.h"
#include "platform/clock.h"
#include "seed.h"

#include <QScopeGuard>
#include <QThread>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using Engine = TestStation::Engine;

// Each name_data slot fills the rows its test reads with QFETCH; the ones made of addEngineColumn
// and addEngineRows vary only the database engine.
class TestRecalc : public QObject
{
    Q_OBJECT
private slots:
    void lineSettingsAndCleaningTable_data() { addEngineColumn(); addEngineRows(); }
    void lineSettingsAndCleaningTable();
    void workedExample_data();
    void workedExample();
    void lockTable_data();
    void lockTable();
    void lockFreedOnlyByItsHolder_data() { addEngineColumn(); addEngineRows(); }
    void lockFreedOnlyByItsHolder();
    void referenceTime_data();
    void referenceTime();
    void colourChange_data();
    void colourChange();
    void unavailableWindows_data();
    void unavailableWindows();
    void queueOrderAndScope_data() { addEngineColumn(); addEngineRows(); }
    void queueOrderAndScope();
    void noSettingsRowWritesNothing_data() { addEngineColumn(); addEngineRows(); }
    void noSettingsRowWritesNothing();
    void jigWithoutDetailsKeepsItsTimes_data();
    void jigWithoutDetailsKeepsItsTimes();
    // No data slot, so this runs once, and the case builds its Line on SQLite only.
    void noRecalculationInsideAnother();
    void readerSeesAllOldOrAllNewTimes_data() { addEngineColumn(); addEngineRows(); }
    void readerSeesAllOldOrAllNewTimes();
    void replanFollowsTheRecalculation_data();
    void replanFollowsTheRecalculation();
};

namespace {

const QString cell = QStringLiteral("LINE1");

const auto at = testDayAt;
const auto freeLock = freeLineLock;

// One line of the shop: its settings row and the plan rows, windows and colours a case needs.
struct Line : TestFloor
{
    // The settings row gives the line a 120-second interval, skipcheck false and dtmins 10, as
    // lineSettingsAndCleaningTable reads back; withSettings false leaves the line with no row at
    // all.
    explicit Line(Engine engine, bool withSettings = true) : TestFloor(engine)
    {
        if (withSettings)
            seed::addSettings(*db, cell, interval, false, 10);
    }

    // Adds a jig with one BUMPER position and returns its plan id; status 1 is the queue the
    // recalculation re-times, and runrate is the minutes from fcastin to fcastout (10:17 plus 90
    // gives 11:47 in the worked example).
    qint64 jig(const QString &colour, const QDateTime &fcastin, int planStatus = 1,
               const QString &line = cell, double runrate = 90)
    {
        seed::Jig j{.line = line, .jigcode = "JIG", .colour = colour, .runrate = runrate};
        j.fcastin = fcastin;
        j.planStatus = planStatus;
        j.positions = {{.code = "BUMPER"}};
        return seed::addJig(*db, j).planId;
    }
    // A loaded jig is a status 2 row; the latest such fcastin on this line is what the
    // recalculation spaces the queue from.
    void loaded(const QDateTime &fcastin, const QString &line = cell)
    {
        jig("RED", fcastin, 2, line);
    }
    // Clears the header's colour so the plan row has no colour; such a jig takes no cleaning gap,
    // and neither does the jig after it.
    void colourMissing(qint64 planId)
    {
        db->exec("UPDATE jig_header SET colour=NULL WHERE id=(SELECT jig_id FROM plan WHERE id=?)",
                 {planId});
    }
    // Clears the header's runrate; the recalculation then still times the load but writes fcastout
    // as null.
    void runrateMissing(qint64 planId)
    {
        db->exec("UPDATE jig_header SET runrate=NULL WHERE id=(SELECT jig_id FROM plan WHERE id=?)",
                 {planId});
    }
    void window(const QDateTime &start, const QDateTime &end, const QString &line = cell)
    {
        db->insert("unavailabletime", {{"starttime", start}, {"endtime", end}, {"line", line}});
    }
    QDateTime in(qint64 id) { return plan(id).dateTime("fcastin"); }
    QDateTime out(qint64 id) { return plan(id).dateTime("fcastout"); }
    // Reads the cleaning table afresh on each call, so colours seeded after the Line was built are
    // taken into account.
    RecalcResult recalc()
    {
        ExpectedTimes times(*db, cell, interval, readCleaningTable(*db));
        return times.recalctimes();
    }

    // Seconds between two consecutive loads; the reference rule also measures the age of the last
    // load in these units.
    int interval = 120;
};

// The queue's times as another station reads them.
QStringList queueTimes(Db &db)
{
    // One "id fcastin fcastout" string per queued jig of the line, ordered by id, so two snapshots
    // compare row by row.
    QStringList times;
    for (const Row &r : db.query("SELECT id, fcastin, fcastout FROM plan WHERE status=1 "
                                 "AND line=? ORDER BY id", {cell}))
        times.append(QStringLiteral("%1 %2 %3").arg(r.integer("id"))
                         .arg(r.dateTime("fcastin").toString(Qt::ISODate),
                              r.dateTime("fcastout").toString(Qt::ISODate)));
    return times;
}

// SQLite's form of runInterleaved: `first` stops at its first write to `table` until
// `second`, on a connection of its own, waits for the database (or is done); then both finish.
// False when `first` never wrote the table or `second` neither waited nor finished.
bool interleavedOnSqlite(const DbConfig &config, const QString &table,
                         const std::function<void(Db &)> &first,
                         const std::function<void(Db &)> &second)
{
    // go releases the paused first thread, stopped says it reached a write to the table, and
    // secondWaited is set through LockWaits when second blocks on the database.
    std::atomic<bool> go = false;
    std::atomic<bool> stopped = false;
    std::atomic<bool> firstDone = false;
    std::atomic<bool> secondWaited = false;
    std::atomic<bool> secondDone = false;
    std::thread one([&] {
        Db db(config, Db::Schema::AsItIs);
        // The hook runs on each row this connection writes; only writes to table pause, and once
        // go is set they pass straight through.
        const RowWrites writes(db, [&](const QString &written) {
            if (written != table)
                return;
            stopped = true;
            while (!go)
                QThread::msleep(1);
        });
        first(db);
        firstDone = true;
    });
    std::thread two;
    // Runs on every return, the early false included, releasing first and joining both threads;
    // declared after them, it runs before their destructors, which would end the program on a
    // still joinable thread.
    auto finish = qScopeGuard([&] {
        go = true;
        one.join();
        if (two.joinable())
            two.join();
    });
    // Waits with qWaitFor's default timeout; if first finished, or never got there, without
    // writing the table, there is nothing to interleave.
    if (!QTest::qWaitFor([&] { return stopped || firstDone; }) || !stopped)
        return false;
    two = std::thread([&] {
        Db db(config, Db::Schema::AsItIs);
        const LockWaits waits(db, secondWaited);
        second(db);
        secondDone = true;
    });
    // Gives second ten seconds to block on the paused writer or, without blocking, to complete.
    return QTest::qWaitFor([&] { return secondWaited || secondDone; }, 10000);
}

} // namespace

void TestRecalc::lineSettingsAndCleaningTable()
{
    QFETCH(Engine, engine);
    Line line(engine);
    const LineSettings s = readLineSettings(*line.db, cell);
    QVERIFY(s.found);
    QCOMPARE(s.interval, 120);
    QCOMPARE(s.dtmins, 10);
    QCOMPARE(s.skipcheck, false);
    // A line without a row reports found false and a zero interval rather than failing.
    const LineSettings none = readLineSettings(*line.db, "LINE9");
    QVERIFY(!none.found);
    QCOMPARE(none.interval, 0);

    seed::addColour(*line.db, "RED", "R1", "P", 15);
    seed::addColour(*line.db, "GREEN", "G1", "P", 0);
    seed::addColour(*line.db, "BLACK", "K1", "P", -5);
    seed::addColour(*line.db, "BLUE", "B1", "P", 7.5);
    // Only colours with positive minutes enter the table, in the order seeded: GREEN 0 and BLACK
    // -5 are left out, BLUE keeps its 7.5.
    const CleaningTable table = readCleaningTable(*line.db);
    QCOMPARE(table.size(), 2);
    QCOMPARE(table.at(0).colour, QStringLiteral("RED"));
    QCOMPARE(table.at(0).minutes, 15.0);
    QCOMPARE(table.at(1).colour, QStringLiteral("BLUE"));
    QCOMPARE(table.at(1).minutes, 7.5);
}

void TestRecalc::workedExample_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QDateTime>("lastLoad");
    QTest::addColumn<QDateTime>("firstIn");
    QTest::addColumn<QDateTime>("firstOut");
    // Last load 3 minutes ago: spaced from it. 13 minutes ago (more than two intervals):
    // spaced from now minus one interval.
    addEngineRowsNamed("recent load", [](QTestData &r) {
        // Last load 10:00 is the reference: 10:00 + 2 min interval + 15 min RED cleaning = 10:17,
        // out 10:17 + 90 = 11:47.
        r << at("10:00") << at("10:17") << at("11:47");
    });
    addEngineRowsNamed("old load", [](QTestData &r) {
        // 09:50 is too old, so the reference is 10:03 - 2 min = 10:01; + 2 = 10:03, + 15 = 10:18,
        // out 11:48.
        r << at("09:50") << at("10:18") << at("11:48");
    });
}

void TestRecalc::workedExample()
{
    QFETCH(Engine, engine);
    QFETCH(QDateTime, lastLoad);
    QFETCH(QDateTime, firstIn);
    QFETCH(QDateTime, firstOut);
    Line line(engine);
    seed::addColour(*line.db, "RED", "R1", "P", 15);
    seed::addColour(*line.db, "BLUE", "B1", "P", 0);
    // The first jig keeps 10:17 or 10:18 inside this window, so the window is judged on the spaced
    // time, 10:02 or 10:03, before the cleaning minutes are added.
    line.window(at("10:05"), at("10:30"));
    line.loaded(lastLoad);
    const qint64 j1 = line.jig("RED", at("08:00"), 1, cell, 90);
    const qint64 j2 = line.jig("RED", at("08:01"), 1, cell, 60);
    const qint64 j3 = line.jig("BLUE", at("08:02"));
    line.runrateMissing(j3);
    Clock::pin(at("10:03"));

    QCOMPARE(line.recalc(), RecalcResult::Done);

    QCOMPARE(line.in(j1), firstIn);
    QCOMPARE(line.out(j1), firstOut);
    // j2 is spaced to 10:19 or 10:20, inside the window, so it moves to the window's end; runrate
    // 60 gives 11:30.
    QCOMPARE(line.in(j2), at("10:30"));
    QCOMPARE(line.out(j2), at("11:30"));
    // BLUE has no cleaning minutes: 10:30 + 2 = 10:32; its missing runrate leaves fcastout null.
    QCOMPARE(line.in(j3), at("10:32"));
    QVERIFY(line.plan(j3).isNull("fcastout"));
    // A finished recalculation leaves the lock free again.
    QCOMPARE(line.lockedtime(), freeLock());
}

void TestRecalc::lockTable_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QDateTime>("lockedtime");   // invalid: empty
    QTest::addColumn<bool>("free");
    // It is 10:03:00.
    addEngineRowsNamed("empty", [](QTestData &r) { r << QDateTime() << true; });
    addEngineRowsNamed("1980", [](QTestData &r) { r << freeLock() << true; });
    addEngineRowsNamed("just over five minutes old", [](QTestData &r) {
        r << at("09:57:59") << true;
    });
    addEngineRowsNamed("exactly five minutes old", [](QTestData &r) {
        r << at("09:58:00") << false;
    });
    addEngineRowsNamed("taken three minutes ago", [](QTestData &r) {
        r << at("10:00:00") << false;
    });
    addEngineRowsNamed("ahead of this station's clock", [](QTestData &r) {
        r << at("10:10:00") << false;
    });
}

void TestRecalc::lockTable()
{
    QFETCH(Engine, engine);
    QFETCH(QDateTime, lockedtime);
    QFETCH(bool, free);
    Line line(engine);
    line.setLockedtime(lockedtime);
    line.loaded(at("10:00"));
    const qint64 queued = line.jig("WHITE", at("08:00"));
    Clock::pin(at("10:03"));

    {
        // Taking a free lock stamps it with now, 10:03, and unlockline writes the free value back;
        // a held lock is neither taken nor changed.
        LineLock lock(*line.db, cell);
        QCOMPARE(lock.lockline(), free);
        QCOMPARE(lock.held(), free);
        QCOMPARE(line.lockedtime(), free ? at("10:03") : lockedtime);
        lock.unlockline();
        QCOMPARE(line.lockedtime(), free ? freeLock() : lockedtime);
    }

    // Restores the value the block's unlockline may have freed, so the recalculation meets the
    // lock as the row describes.
    line.setLockedtime(lockedtime);
    QCOMPARE(line.recalc(), free ? RecalcResult::Done : RecalcResult::HeldElsewhere);
    // Free: 10:00 load + 2 min = 10:02 (WHITE has no cleaning row), out + 90 min = 11:32; held:
    // nothing is rewritten, so the seeded 08:00 and 09:30 stay.
    QCOMPARE(line.in(queued), free ? at("10:02") : at("08:00"));
    QCOMPARE(line.out(queued), free ? at("11:32") : at("09:30"));
    // A held lock stays with the station that holds it.
    QCOMPARE(line.lockedtime(), free ? freeLock() : lockedtime);
}

void TestRecalc::lockFreedOnlyByItsHolder()
{
    QFETCH(Engine, engine);
    Line line(engine);
    // A second connection to the same database stands for another station.
    auto otherDb = line.st.openDb();
    Clock::pin(at("10:00"));
    LineLock mine(*line.db, cell);
    LineLock other(*otherDb, cell);
    QVERIFY(mine.lockline());
    QVERIFY(!other.lockline());

    // This station stalls; once its lock has aged the other station takes it.
    Clock::pin(at("10:05:01"));
    // At 10:05:01 the lock is five minutes and one second old, past the limit, so the other
    // station takes it and stamps 10:05:01.
    QVERIFY(other.lockline());
    // This station no longer holds the lock, so its unlock leaves the other station's stamp in
    // place.
    mine.unlockline();
    QCOMPARE(line.lockedtime(), at("10:05:01"));
    other.unlockline();
    QCOMPARE(line.lockedtime(), freeLock());
}

void TestRecalc::referenceTime_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QStringList>("loads");     // loaded jigs of the line
    QTest::addColumn<QDateTime>("firstIn");
    // It is 10:03:00, interval 120 seconds: "now minus one interval" is 10:01:00.
    addEngineRowsNamed("no loaded jig", [](QTestData &r) {
        // With no loaded jig the reference is now minus one interval, 10:01, so the first jig
        // comes at 10:03.
        r << QStringList() << at("10:03");
    });
    addEngineRowsNamed("exactly two intervals ago", [](QTestData &r) {
        // A load exactly two intervals old still counts: 09:59 + 2 min = 10:01.
        r << QStringList{"09:59:00"} << at("10:01");
    });
    addEngineRowsNamed("just over two intervals ago", [](QTestData &r) {
        // One second older and the fallback applies: 10:01 + 2 min = 10:03.
        r << QStringList{"09:58:59"} << at("10:03");
    });
    addEngineRowsNamed("latest of several", [](QTestData &r) {
        r << QStringList{"10:00:00", "09:55:00"} << at("10:02");
    });
    addEngineRowsNamed("ahead of now", [](QTestData &r) {
        // A load ahead of the clock is still used: 10:10 + 2 min = 10:12.
        r << QStringList{"10:10:00"} << at("10:12");
    });
}

void TestRecalc::referenceTime()
{
    QFETCH(Engine, engine);
    QFETCH(QStringList, loads);
    QFETCH(QDateTime, firstIn);
    Line line(engine);
    for (const QString &t : loads)
        line.loaded(at(t));
    // Neither another line's load nor an unloaded jig is the line's last load.
    line.loaded(at("10:02:30"), "LINE2");
    line.jig("RED", at("10:02:30"), 3);
    const qint64 first = line.jig("WHITE", at("08:00"));
    Clock::pin(at("10:03"));

    QCOMPARE(line.recalc(), RecalcResult::Done);
    QCOMPARE(line.in(first), firstIn);
}

void TestRecalc::colourChange_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QStringList>("colours");         // "-": the colour is missing
    QTest::addColumn<QList<int>>("secondsAfterLast");  // expected load times
    // Cleaning: RED 15 minutes (a later RED row of 5 is never reached), BLUE 10; GREEN 0 and
    // BLACK -5 take no part. The last jig loaded was RED at 10:00; interval 120 seconds.
    addEngineRowsNamed("first jig cleaned, same colour after it not", [](QTestData &r) {
        // 1020 s = 2 min interval + 15 min RED cleaning: the first jig is cleaned though the last
        // load was RED too; the second RED gets only the interval.
        r << QStringList{"RED", "RED"} << QList<int>{1020, 1140};
    });
    addEngineRowsNamed("Red after RED", [](QTestData &r) {
        // Colours match without regard to case, so Red after RED takes no cleaning.
        r << QStringList{"RED", "Red"} << QList<int>{1020, 1140};
    });
    addEngineRowsNamed("change and change back", [](QTestData &r) {
        // BLUE: 1020 + 120 + 600 = 1740; back to RED: 1740 + 120 + 900 = 2760.
        r << QStringList{"RED", "BLUE", "RED"} << QList<int>{1020, 1740, 2760};
    });
    addEngineRowsNamed("missing colour and the jig after it", [](QTestData &r) {
        // The colourless jig and the RED after it get only the interval (120, 240); BLUE after RED
        // is cleaned: 240 + 120 + 600 = 960.
        r << QStringList{"-", "RED", "BLUE", "-", "RED"} << QList<int>{120, 240, 960, 1080, 1200};
    });
    addEngineRowsNamed("no cleaning minutes", [](QTestData &r) {
        // GREEN and BLACK are not in the cleaning table, so each jig gets only the interval.
        r << QStringList{"GREEN", "BLACK", "GREEN"} << QList<int>{120, 240, 360};
    });
}

void TestRecalc::colourChange()
{
    QFETCH(Engine, engine);
    QFETCH(QStringList, colours);
    QFETCH(QList<int>, secondsAfterLast);
    Line line(engine);
    seed::addColour(*line.db, "RED", "R1", "P", 15);
    seed::addColour(*line.db, "BLUE", "B1", "P", 10);
    seed::addColour(*line.db, "GREEN", "G1", "P", 0);
    seed::addColour(*line.db, "BLACK", "K1", "P", -5);
    seed::addColour(*line.db, "RED", "R2", "P", 5);
    line.loaded(at("10:00"));
    QVector<qint64> queue;
    for (int i = 0; i < colours.size(); ++i) {
        // One second apart, so the queue's order by time is the order of the colours list.
        queue.append(line.jig(colours.at(i), at("08:00").addSecs(i)));
        if (colours.at(i) == QLatin1String("-"))
            line.colourMissing(queue.last());
    }
    Clock::pin(at("10:01"));

    QCOMPARE(line.recalc(), RecalcResult::Done);
    for (int i = 0; i < queue.size(); ++i) {
        QVERIFY2(line.in(queue.at(i)) == at("10:00").addSecs(secondsAfterLast.at(i)),
                 qPrintable(QStringLiteral("jig %1 (%2) loads at %3").arg(i + 1)
                                .arg(colours.at(i), line.in(queue.at(i)).toString())));
    }
}

void TestRecalc::unavailableWindows_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QStringList>("windows");   // "line start end", in the order entered
    QTest::addColumn<QDateTime>("firstIn");
    // The first jig comes at 10:02:00 unless a window moves it.
    addEngineRowsNamed("time on a window's start", [](QTestData &r) {
        // A time on a window's start is inside it and moves to the end, 10:10.
        r << QStringList{"LINE1 10:02 10:10"} << at("10:10");
    });
    addEngineRowsNamed("time on a window's end", [](QTestData &r) {
        // A time on a window's end is outside it and stays at 10:02.
        r << QStringList{"LINE1 10:00 10:02"} << at("10:02");
    });
    addEngineRowsNamed("window ending on the time, another around it", [](QTestData &r) {
        // Only the second window holds 10:02, so the jig moves to its end, 10:06.
        r << QStringList{"LINE1 10:00 10:02", "LINE1 10:01 10:06"} << at("10:06");
    });
    addEngineRowsNamed("back-to-back windows", [](QTestData &r) {
        // The jig moves once: 10:05 starts the second window, yet the jig stays there.
        r << QStringList{"LINE1 10:01 10:05", "LINE1 10:05 10:09"} << at("10:05");
    });
    addEngineRowsNamed("window begun before the last load", [](QTestData &r) {
        // A window still open at 10:02 moves the jig, however early it began.
        r << QStringList{"LINE1 09:00 10:03"} << at("10:03");
    });
    addEngineRowsNamed("overlapping windows, earliest start", [](QTestData &r) {
        // Of the windows holding 10:02, the one with the earliest start decides: 10:05, not 10:20,
        // though 10:05 still lies in the other.
        r << QStringList{"LINE1 10:01 10:20", "LINE1 10:00 10:05"} << at("10:05");
    });
    addEngineRowsNamed("another line's window", [](QTestData &r) {
        // Windows of other lines are ignored.
        r << QStringList{"LINE2 10:00 10:10"} << at("10:02");
    });
}

void TestRecalc::unavailableWindows()
{
    QFETCH(Engine, engine);
    QFETCH(QStringList, windows);
    QFETCH(QDateTime, firstIn);
    Line line(engine);
    for (const QString &w : windows) {
        // Each entry is "line start end", times on the test day.
        const QStringList parts = w.split(' ');
        line.window(at(parts.at(1)), at(parts.at(2)), parts.at(0));
    }
    line.loaded(at("10:00"));
    const qint64 first = line.jig("WHITE", at("08:00"));
    Clock::pin(at("10:01"));

    QCOMPARE(line.recalc(), RecalcResult::Done);
    QCOMPARE(line.in(first), firstIn);
}

void TestRecalc::queueOrderAndScope()
{
    QFETCH(Engine, engine);
    Line line(engine);
    line.loaded(at("10:00"));
    const qint64 a = line.jig("WHITE", at("09:00"));
    const qint64 b = line.jig("WHITE", at("08:00"));
    const qint64 c = line.jig("WHITE", at("09:00"));
    const qint64 d = line.jig("WHITE", at("09:30"));
    // d loses its time, which puts it at the head of the queue.
    line.db->exec("UPDATE plan SET fcastin=NULL WHERE id=?", {d});
    // Neither the other line's jig nor the status 2 jig is re-timed; 09:59 is older than the 10:00
    // load, so the reference stays 10:00.
    const qint64 elsewhere = line.jig("WHITE", at("07:00"), 1, "LINE2");
    const qint64 inLine = line.jig("WHITE", at("09:59"), 2);
    Clock::pin(at("10:01"));

    QCOMPARE(line.recalc(), RecalcResult::Done);
    // Jigs without a time first, then by time, then in the order they were planned.
    QCOMPARE(line.in(d), at("10:02"));
    // Two-minute steps from 10:02; a and c share 09:00 and keep the order they were planned; c's
    // out is 10:08 + 90 = 11:38.
    QCOMPARE(line.in(b), at("10:04"));
    QCOMPARE(line.in(a), at("10:06"));
    QCOMPARE(line.in(c), at("10:08"));
    QCOMPARE(line.out(c), at("11:38"));
    QCOMPARE(line.in(elsewhere), at("07:00"));
    QCOMPARE(line.in(inLine), at("09:59"));
}

void TestRecalc::noSettingsRowWritesNothing()
{
    QFETCH(Engine, engine);
    Line line(engine, false);
    line.loaded(at("10:00"));
    const qint64 queued = line.jig("WHITE", at("08:00"));
    Clock::pin(at("10:01"));

    // Without a row the call returns NoSettings, leaves the jig at 08:00 and does not create a
    // settings row.
    QCOMPARE(line.recalc(), RecalcResult::NoSettings);
    QCOMPARE(line.in(queued), at("08:00"));
    QCOMPARE(line.db->query("SELECT id FROM settings").size(), 0);
}

void TestRecalc::jigWithoutDetailsKeepsItsTimes_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<bool>("detailsWithoutTheJig");
    // The details query of a database that lists only jigs whose header is there, and this
    // program's own, which lists the jig with its header's values empty.
    addEngineRowsNamed("no details row", [](QTestData &r) { r << true; });
    addEngineRowsNamed("details without a header", [](QTestData &r) { r << false; });
}

void TestRecalc::jigWithoutDetailsKeepsItsTimes()
{
    QFETCH(Engine, engine);
    QFETCH(bool, detailsWithoutTheJig);
    Line line(engine);
    if (detailsWithoutTheJig) {
        // An inner-join view gives j2, whose header is deleted below, no details row at all; the
        // other row keeps the program's own view, where j2 appears with empty header values.
        line.db->exec("DROP VIEW plan_details_sf");
        line.db->exec("CREATE VIEW plan_details_sf AS SELECT p.id AS id, p.status AS status, "
                      "p.line AS line, p.fcastin AS fcastin, h.colour AS jig_header_colour, "
                      "h.runrate AS jigsetup_runrate FROM plan p "
                      "JOIN jig_header h ON h.id = p.jig_id");
    }
    seed::addColour(*line.db, "RED", "R1", "P", 15);
    line.loaded(at("10:00"));
    const qint64 j1 = line.jig("RED", at("08:00"));
    const qint64 j2 = line.jig("BLUE", at("08:01"));
    const qint64 j3 = line.jig("RED", at("08:02"));
    line.db->exec("DELETE FROM jig_header WHERE id=(SELECT jig_id FROM plan WHERE id=?)", {j2});
    Clock::pin(at("10:01"));

    QCOMPARE(line.recalc(), RecalcResult::Done);
    QCOMPARE(line.in(j1), at("10:17"));
    // j2 is passed over and keeps 08:01 and 09:31; j3 follows j1 at 10:17 + 2 min with no
    // cleaning, RED after RED.
    QCOMPARE(line.in(j2), at("08:01"));
    QCOMPARE(line.out(j2), at("09:31"));
    // The jig after it follows the last jig that was timed, colour and all.
    QCOMPARE(line.in(j3), at("10:19"));
}

void TestRecalc::noRecalculationInsideAnother()
{
    Line line(Engine::SQLite);
    const qint64 j1 = line.jig("RED", at("08:00"));
    const qint64 j2 = line.jig("RED", at("08:01"));
    Clock::pin(at("10:03"));
    const Operator nobody;
    LoadScreenRules screen(*line.db, cell, nobody, at("10:00"), 2);
    QVERIFY(screen.readSettings());

    // The screen asks again (the timer, "Recalc times") while its recalculation is writing.
    QVector<RecalcResult> inside;
    {
        // Fires on each plan row written, once per re-timed jig, and asks the screen to
        // recalculate while its own recalculation is still running.
        RowWrites writes(*line.db, [&](const QString &table) {
            if (table == QLatin1String("plan"))
                inside.append(screen.recalctimes());
        });
        // The hook needs the SQLite library behind the Qt driver; without it the case is skipped.
        if (!writes.installed())
            QSKIP("The SQLite library of the Qt driver is not reachable here.");
        QCOMPARE(screen.recalctimes(), RecalcResult::Done);
    }
    // Two jigs, two writes, two nested calls, each refused with AlreadyRunning, for which the
    // screen shows no message.
    QCOMPARE(inside, QVector<RecalcResult>(2, RecalcResult::AlreadyRunning));
    QCOMPARE(screen.recalcMessage(RecalcResult::AlreadyRunning), QString());
    // The times of one recalculation, the lock free, and the next one runs.
    QCOMPARE(line.in(j1), at("10:03"));
    QCOMPARE(line.in(j2), at("10:05"));
    QCOMPARE(line.lockedtime(), freeLock());
    // The running state and the lock are both cleared on return, so the next call runs.
    QCOMPARE(screen.recalctimes(), RecalcResult::Done);
}

void TestRecalc::readerSeesAllOldOrAllNewTimes()
{
    QFETCH(Engine, engine);
    Line line(engine);
    // More jigs than one statement writes, so a rewrite outside one transaction would show.
    QVector<qint64> queue;
    // 120 jigs a minute apart from 06:00; no colours are seeded, so the cleaning table is empty.
    for (int i = 0; i < 120; ++i)
        queue.append(line.jig(i % 2 ? "RED" : "BLUE", at("06:00").addSecs(60 * i)));
    Clock::pin(at("10:03"));
    auto reader = line.st.openDb();
    // Taken on a connection of its own before the rewrite starts.
    const QStringList before = queueTimes(*reader);
    QList<QStringList> during;   // what the reader saw while the rewrite was under way

    if (engine == Engine::SQLite) {
        // Read at every jig the rewrite writes.
        RowWrites writes(*line.db, [&](const QString &table) {
            // Reads on the reader connection after each plan row the rewrite writes, before it
            // commits.
            if (table == QLatin1String("plan"))
                during.append(queueTimes(*reader));
        });
        if (!writes.installed())
            QSKIP("The SQLite library of the Qt driver is not reachable here.");
        QCOMPARE(line.recalc(), RecalcResult::Done);
    } else {
        // Another station holds the last jig of the queue: the rewrite waits there, half way.
        auto holder = line.st.openDb();
        auto hold = std::make_unique<Transaction>(*holder);
        // Holds the last jig's row in an open transaction, so the rewrite blocks there with the
        // earlier rows already written.
        holder->query("SELECT id FROM plan WHERE id=? FOR UPDATE", {queue.last()});
        std::atomic<int> result = -1;
        const DbConfig config = line.st.config();
        const int interval = line.interval;
        // Runs on a connection and thread of its own with an empty cleaning table; it stays
        // blocked until the hold is released.
        std::thread recalc([&] {
            Db db(config, Db::Schema::AsItIs);
            result = int(ExpectedTimes(db, cell, interval, {}).recalctimes());
        });
        // If a check below returns early, the hold is dropped before the join; joining first would
        // wait forever on the blocked thread.
        auto release = qScopeGuard([&] {
            hold.reset();
            recalc.join();
        });
        // Waits until the database reports a lock wait, meaning the rewrite has reached the held
        // row.
        QVERIFY(waitForLockWait(*reader));
        during.append(queueTimes(*reader));
        // The same release in the same order, done here so the result can be checked.
        release.dismiss();
        hold.reset();
        recalc.join();
        QCOMPARE(result.load(), int(RecalcResult::Done));
    }

    QVERIFY(!during.isEmpty());
    // Every mid-rewrite snapshot must match the one taken before.
    for (const QStringList &seen : std::as_const(during))
        QCOMPARE(seen, before);
    const QStringList after = queueTimes(*reader);
    QCOMPARE(after.size(), before.size());
    // Afterwards every row has changed; with no loaded jig and now 10:03, the first jig starts at
    // 10:03.
    for (qsizetype i = 0; i < after.size(); ++i)
        QVERIFY2(after.at(i) != before.at(i), qPrintable(after.at(i)));
    QCOMPARE(line.in(queue.first()), at("10:03"));
}

void TestRecalc::replanFollowsTheRecalculation_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("rework");
    addEngineRowsNamed("empties replacement", [](QTestData &row) { row << false; });
    addEngineRowsNamed("rework", [](QTestData &row) { row << true; });
}

// The loading cell's recalculation is inside its transaction, the queue re-timed but not yet
// committed, when a jig is put back into the plan: the jig comes after the queue as the
// recalculation leaves it (09:45 and 09:47), not after the old times (09:10 and 09:12).
void TestRecalc::replanFollowsTheRecalculation()
{
    QFETCH(Engine, engine);
    QFETCH(bool, rework);
    Line line(engine);
    const qint64 first = line.jig("RED", at("09:10"));
    const qint64 last = line.jig("RED", at("09:12"));
    // The status 3 BLUE jig with an Empty position is the one the re-plan replaces.
    seed::Jig old{.line = cell, .jigcode = "JIG", .colour = "BLUE", .runrate = 30};
    old.fcastin = at("08:00");
    old.planStatus = 3;
    old.positions = {{.code = "BUMPER", .demandId = 0, .status = "Empty"}};
    const seed::JigIds oldJig = seed::addJig(*line.db, old);
    // With no loaded jig the recalculation moves the queue to 09:45 and 09:47.
    Clock::pin(at("09:45"));

    ReplanRequest request;
    // Rework re-plans the NotGood positions only; replacing empties re-plans all of them.
    request.positions = rework ? ReplanPositions::NotGood : ReplanPositions::All;
    request.partIds = oldJig.partIds;
    request.planComment = rework ? QStringLiteral("Rework") : QStringLiteral("Replace empties");
    request.cell = cell;
    request.interval = line.interval;
    request.replacesPlanId = oldJig.planId;

    const DbConfig config = line.st.config();
    std::atomic<int> recalculated = -1;
    ReplanResult result;
    const auto recalc = [&](Db &db) {
        recalculated = int(ExpectedTimes(db, cell, line.interval, {}).recalctimes());
    };
    const auto replan = [&](Db &db) { result = replanjig(db, request); };
    // The recalculation stops once it has re-timed a jig; the re-plan then waits for it, or
    // (the fault) goes on without it.
    if (engine == Engine::PostgreSQL) {
        // The gate stops the recalculation at its first plan UPDATE that changes fcastin, with its
        // transaction still open.
        AdvisoryGate gate(line.st, "plan", "UPDATE", "NEW.fcastin IS DISTINCT FROM OLD.fcastin");
        QVERIFY(runInterleaved(gate, config, recalc, replan));
    } else {
        // On SQLite the recalculation stops at its first write to plan.
        QVERIFY(interleavedOnSqlite(config, "plan", recalc, replan));
    }

    QCOMPARE(recalculated.load(), int(RecalcResult::Done));
    QCOMPARE(result.outcome, ReplanResult::Outcome::Planned);
    QCOMPARE(line.in(first), at("09:45"));
    QCOMPARE(line.in(last), at("09:47"));
    // The new plan comes after 09:47, the last jig's recalculated time, not after its old 09:12.
    QCOMPARE(line.in(result.planId), at("09:49:01"));
}

QTEST_MAIN(TestRecalc)
#include "tst_recalc.moc"
