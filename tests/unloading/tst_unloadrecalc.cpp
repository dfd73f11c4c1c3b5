#include "testfloor.h"

#include "platform/clock.h"
#include "seed.h"
#include "unloading/unloadrecalc.h"
#include "unloading/unloadscreenrules.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <thread>

using Engine = TestStation::Engine;

class TestUnloadRecalc : public QObject
{
    Q_OBJECT
private slots:
    void workedFigures_data();
    void workedFigures();
    void lineLock_data();
    void lineLock();
    void onlyTheLinesJigsInTheLine_data() { addEngineColumn(); addEngineRows(); }
    void onlyTheLinesJigsInTheLine();
    void noSettingsRowTouchesNothing_data() { addEngineColumn(); addEngineRows(); }
    void noSettingsRowTouchesNothing();
    void jigUnloadedMeanwhileKeepsItsTime_data();
    void jigUnloadedMeanwhileKeepsItsTime();
};

namespace {

const QString cell = QStringLiteral("LINE1");

const auto at = testDayAt;
const auto freeLock = freeLineLock;

// One line: its settings row and plan rows with the expected unload times a case needs.
struct Line : TestFloor
{
    explicit Line(Engine engine, int interval = 120, bool withSettings = true)
        : TestFloor(engine), interval(interval)
    {
        if (withSettings)
            seed::addSettings(*db, cell, interval, false, 10);
    }

    // A jig loaded at 09:00 whose plan row has `status` and the unload time `fcastout`
    // (invalid: none).
    qint64 jig(int status, const QDateTime &fcastout, const QString &line = cell)
    {
        seed::Jig j{.line = line, .jigcode = "JIG", .colour = "RED"};
        j.fcastin = at("09:00");
        j.planStatus = status;
        j.positions = {{.code = "BUMPER"}};
        const qint64 id = seed::addJig(*db, j).planId;
        const QVariant none(QMetaType(QMetaType::QDateTime));
        db->exec("UPDATE plan SET fcastout=? WHERE id=?",
                 {fcastout.isValid() ? QVariant(fcastout) : none, id});
        return id;
    }
    qint64 inLine(const QString &fcastout) { return jig(2, at(fcastout)); }
    void unloaded(const QString &fcastout) { jig(3, at(fcastout)); }

    QDateTime out(qint64 id) { return plan(id).dateTime("fcastout"); }
    RecalcResult recalc() { return UnloadTimes(*db, cell, interval).recalctimes(); }

    int interval;
};

} // namespace

void TestUnloadRecalc::workedFigures_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("unloads");    // unload times of the line's unloaded jigs
    QTest::addColumn<QDateTime>("first");        // the new time of the first jig in the line
    // It is 10:03. The three jigs in the line get their times an interval apart, the earliest
    // expected unload first.
    addEngineRowsNamed("last unload a minute ago", [](QTestData &r) {
        r << 120 << QStringList{"10:02", "09:40"} << at("10:04");
    });
    addEngineRowsNamed("last unload ten minutes ago", [](QTestData &r) {
        r << 120 << QStringList{"09:53"} << at("10:03");
    });
    addEngineRowsNamed("last unload exactly two intervals ago", [](QTestData &r) {
        r << 120 << QStringList{"09:59"} << at("10:01");
    });
    addEngineRowsNamed("last unload just over two intervals ago", [](QTestData &r) {
        r << 120 << QStringList{"09:58:59"} << at("10:03");
    });
    addEngineRowsNamed("latest unload time ahead of now", [](QTestData &r) {
        r << 120 << QStringList{"10:10", "10:02"} << at("10:12");
    });
    addEngineRowsNamed("nothing unloaded yet", [](QTestData &r) {
        r << 120 << QStringList{} << at("10:03");
    });
    addEngineRowsNamed("interval 0", [](QTestData &r) {
        r << 0 << QStringList{"10:02"} << at("10:03");
    });
}

void TestUnloadRecalc::workedFigures()
{
    QFETCH(Engine, engine);
    QFETCH(int, interval);
    QFETCH(QStringList, unloads);
    QFETCH(QDateTime, first);
    Line line(engine, interval);
    for (const QString &t : unloads)
        line.unloaded(t);
    // An unloaded jig without a time is no reference.
    line.jig(3, QDateTime());
    const qint64 c = line.inLine("11:00");
    const qint64 a = line.inLine("10:30");
    const qint64 untimed = line.jig(2, QDateTime());
    const qint64 b = line.inLine("10:45");
    Clock::pin(at("10:03"));

    QCOMPARE(line.recalc(), RecalcResult::Done);

    // A jig without an expected unload time comes first.
    const QVector<qint64> order = {untimed, a, b, c};
    for (int k = 0; k < order.size(); ++k) {
        QVERIFY2(line.out(order.at(k)) == first.addSecs(qint64(k) * interval),
                 qPrintable(QStringLiteral("jig %1 unloads at %2").arg(k + 1)
                                .arg(line.out(order.at(k)).toString(Qt::ISODate))));
        QCOMPARE(line.plan(order.at(k)).dateTime("fcastin"), at("09:00"));
    }
    QCOMPARE(line.lockedtime(), freeLock());
}

void TestUnloadRecalc::lineLock_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QDateTime>("lockedtime");   // invalid: empty
    QTest::addColumn<bool>("free");
    // It is 10:03; the lock is held for five minutes after it was taken.
    addEngineRowsNamed("free", [](QTestData &r) { r << freeLock() << true; });
    addEngineRowsNamed("empty", [](QTestData &r) { r << QDateTime() << true; });
    addEngineRowsNamed("left six minutes ago", [](QTestData &r) {
        r << at("09:57") << true;
    });
    addEngineRowsNamed("taken three minutes ago by another station", [](QTestData &r) {
        r << at("10:00") << false;
    });
}

void TestUnloadRecalc::lineLock()
{
    QFETCH(Engine, engine);
    QFETCH(QDateTime, lockedtime);
    QFETCH(bool, free);
    Line line(engine);
    line.setLockedtime(lockedtime);
    line.unloaded("10:02");
    const qint64 jig = line.inLine("11:00");
    Clock::pin(at("10:03"));

    QCOMPARE(line.recalc(), free ? RecalcResult::Done : RecalcResult::HeldElsewhere);
    QCOMPARE(line.out(jig), free ? at("10:04") : at("11:00"));
    // A lock another station holds stays with it; a lock taken here is freed.
    QCOMPARE(line.lockedtime(), free ? freeLock() : lockedtime);
}

void TestUnloadRecalc::onlyTheLinesJigsInTheLine()
{
    QFETCH(Engine, engine);
    Line line(engine);
    line.unloaded("10:02");
    const qint64 planned = line.jig(1, at("11:30"));
    const qint64 unloaded = line.jig(3, at("09:30"));
    const qint64 otherLine = line.jig(2, at("10:10"), "LINE2");
    const qint64 inLine = line.inLine("11:00");
    Clock::pin(at("10:03"));

    QCOMPARE(line.recalc(), RecalcResult::Done);
    QCOMPARE(line.out(inLine), at("10:04"));
    QCOMPARE(line.out(planned), at("11:30"));
    QCOMPARE(line.out(unloaded), at("09:30"));
    QCOMPARE(line.out(otherLine), at("10:10"));

    // A line with no jig in it: the lock is taken and freed, nothing else changes.
    line.db->exec("UPDATE plan SET status=3 WHERE id=?", {inLine});
    line.setLockedtime(at("09:00"));
    QCOMPARE(line.recalc(), RecalcResult::Done);
    QCOMPARE(line.out(inLine), at("10:04"));
    QCOMPARE(line.lockedtime(), freeLock());
}

void TestUnloadRecalc::noSettingsRowTouchesNothing()
{
    QFETCH(Engine, engine);
    Line line(engine, 120, false);
    seed::addSettings(*line.db, "LINE2", 120, false, 10, at("09:00"));
    line.unloaded("10:02");
    const qint64 jig = line.inLine("11:00");
    Clock::pin(at("10:03"));

    UnloadScreenRules rules(*line.db, cell, 2);
    QCOMPARE(rules.recalctimes(), RecalcResult::NoSettings);   // before the settings are read
    QVERIFY(!rules.readSettings());
    QCOMPARE(rules.settings().interval, 0);
    QCOMPARE(rules.recalctimes(), RecalcResult::NoSettings);
    QCOMPARE(rules.recalcMessage(RecalcResult::NoSettings),
             QStringLiteral("Cell LINE1 not found"));
    QCOMPARE(line.out(jig), at("11:00"));
    const Recordset settings = line.db->query("SELECT line, lockedtime FROM settings");
    QCOMPARE(settings.size(), 1);
    QCOMPARE(settings.first().dateTime("lockedtime"), at("09:00"));
}

void TestUnloadRecalc::jigUnloadedMeanwhileKeepsItsTime_data()
{
    // A SQLite database lets one station write at a time, so there the two never meet half
    // way: only a database server has the case.
    QTest::addColumn<Engine>("engine");
    QTest::newRow("postgresql") << Engine::PostgreSQL;
}

void TestUnloadRecalc::jigUnloadedMeanwhileKeepsItsTime()
{
    // Another station unloads a jig of the line while the recalculation is writing: the
    // write waits for that station's row and then leaves the jig, now out of the line, with
    // the time its Unload wrote.
    QFETCH(Engine, engine);
    Line line(engine);
    line.unloaded("10:02");
    const qint64 first = line.inLine("10:30");
    const qint64 leaving = line.inLine("10:40");
    Clock::pin(at("10:03"));

    auto unloader = line.st.openDb();
    auto unload = std::make_unique<Transaction>(*unloader);
    unloader->exec("UPDATE plan SET status=3, fcastout=? WHERE id=?", {at("10:03"), leaving});
    std::atomic<int> result = -1;
    const DbConfig config = line.st.config();
    std::thread recalc([&] {
        Db db(config, Db::Schema::AsItIs);
        result = int(UnloadTimes(db, cell, 120).recalctimes());
    });
    auto release = qScopeGuard([&] {
        unload.reset();
        recalc.join();
    });
    auto watcher = line.st.openDb();
    QVERIFY(waitForLockWait(*watcher));
    unload->commit();
    release.dismiss();
    unload.reset();
    recalc.join();

    QCOMPARE(result.load(), int(RecalcResult::Done));
    QCOMPARE(line.out(first), at("10:04"));
    QCOMPARE(line.out(leaving), at("10:03"));
    QCOMPARE(line.plan(leaving).integer("status"), 3);
}

QTEST_MAIN(TestUnloadRecalc)
#include "tst_unloadrecalc.moc"
