// The batch planner's forecast times around the hours the line stands, and its move to the
// next plan week, on fixtures of the plan database.

#include "planfolder.h"
#include "planseed.h"
#include "teststation.h"

#include "batchplanner/batchplanrules.h"

#include <QtTest>

using Engine = TestStation::Engine;

namespace {

const QString line1 = QStringLiteral("1");

QDateTime at(const QString &hhmmss)
{
    return testDayAt(hhmmss);
}

// Line 1 in week 7: one jig every 1.5 minutes, 11 jigs in the paint line (16.5 minutes).
struct ForecastFloor : TestPlanFolder
{
    explicit ForecastFloor(Engine engine = Engine::SQLite) : TestPlanFolder(engine)
    {
        seed::addPlanSetup(*db, line1, 1.5, 11, 7);
    }

    void addRow(qint64 urn, qint64 cycle, int status, const QDateTime &fcastin,
                const QString &line = line1, bool fixstart = false)
    {
        seed::PlanRow row;
        row.planUrn = urn;
        row.line = line;
        row.cycle = cycle;
        row.description = QStringLiteral("Bumper");
        row.colour = QStringLiteral("Flame red");
        row.ofnumber = 1;
        row.partsperjig = 2;
        row.status = status;
        row.fcastin = fcastin;
        row.fcastout = fcastin;
        row.fixstart = fixstart;
        seed::addPlanRow(*db, row);
    }

    QDateTime fcastin(qint64 urn) const { return plan(urn).dateTime(QStringLiteral("fcastin")); }
    QDateTime fcastout(qint64 urn) const { return plan(urn).dateTime(QStringLiteral("fcastout")); }
    qint64 currentweek() const
    {
        return db->query(QStringLiteral("SELECT currentweek FROM setup WHERE paintline='1'"))
            .first()
            .integer(QStringLiteral("currentweek"));
    }
};

} // namespace

class TestForecast : public QObject
{
    Q_OBJECT

private slots:
    void recalculationAroundStandingHours_data();
    void recalculationAroundStandingHours();
    void onlyTenPeriodsCount();
    void batchRunningIntoTheNextWeek_data();
    void batchRunningIntoTheNextWeek();
    void nothingToCountFrom_data();
    void nothingToCountFrom();
    void weekAfter();
    void moveToTheNextWeek_data();
    void moveToTheNextWeek();
    void weekMovedElsewhere_data();
    void weekMovedElsewhere();
};

void TestForecast::recalculationAroundStandingHours_data()
{
    addEngineColumn();
    addEngineRows();
}

// The last loaded jig went in at 10:58:30. The line stands 10:00-12:00, 11:30-13:00 and
// 13:03-13:04:30.
void TestForecast::recalculationAroundStandingHours()
{
    QFETCH(Engine, engine);
    ForecastFloor floor(engine);
    const QDateTime stale = at("08:00");
    floor.addRow(99, 7001, 2, at("12:30"));   // loaded earlier in the plan, later in time
    floor.addRow(100, 7001, 2, at("10:58:30"));
    for (qint64 urn = 101; urn <= 107; ++urn)
        floor.addRow(urn, 7002, 1, stale, line1, urn == 106);
    // Planned jigs that are not the week's of this line.
    floor.addRow(150, 70005, 1, stale);
    floor.addRow(160, 7002, 1, stale, QStringLiteral("2"));
    floor.addRow(170, 8001, 1, stale);
    seed::addUnavailableHours(*floor.db, line1, at("10:00"), 2);
    seed::addUnavailableHours(*floor.db, line1, at("11:30"), 1.5);
    seed::addUnavailableHours(*floor.db, line1, at("13:03"), 0.025);
    // Another line's hours, and hours that began more than a day before the last load.
    seed::addUnavailableHours(*floor.db, QStringLiteral("2"), at("13:00"), 1);
    seed::addUnavailableHours(*floor.db, line1, at("10:00").addDays(-1), 30);

    BatchPlanRules rules = floor.positioned();
    QVERIFY(rules.recalcintimes());
    const QVector<std::pair<qint64, QString>> expected = {
        {101, "12:00"},      // 11:00 lies in the first period: to its end
        {102, "13:00"},      // 12:01:30 lies in the second
        {103, "13:01:30"},
        {104, "13:03"},      // the start of a period is not inside it
        {105, "13:04:30"},   // nor its end
    };
    for (const auto &[urn, time] : expected) {
        QCOMPARE(floor.fcastin(urn), at(time));
        QCOMPARE(floor.fcastout(urn), at(time).addSecs(990));
    }
    // A fixed start stops the recalculation there.
    for (const qint64 urn : {106, 107, 150, 160, 170})
        QCOMPARE(floor.fcastin(urn), stale);
    QCOMPARE(rules.batches().first().fcastin, at("12:00"));
}

void TestForecast::onlyTenPeriodsCount()
{
    ForecastFloor floor;
    floor.addRow(100, 7001, 2, at("10:58:30"));
    floor.addRow(101, 7002, 1, at("08:00"));
    for (int n = 0; n < 10; ++n)
        seed::addUnavailableHours(*floor.db, line1, at("01:00").addSecs(n * 600), 0.1);
    seed::addUnavailableHours(*floor.db, line1, at("10:59"), 1);
    BatchPlanRules rules = floor.positioned();
    QVERIFY(rules.recalcintimes());
    QCOMPARE(floor.fcastin(101), at("11:00"));
}

void TestForecast::batchRunningIntoTheNextWeek_data()
{
    addEngineColumn();
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<bool>("moved");   // the line moved to week `to` before the recalculation
    for (const auto &[from, to] : {std::pair<qint64, qint64>{7, 8}, {52, 1}}) {
        for (const bool moved : {false, true}) {
            const QString name = QStringLiteral("%1 to %2, %3")
                                     .arg(from)
                                     .arg(to)
                                     .arg(moved ? QStringLiteral("after the move")
                                                : QStringLiteral("in its week"));
            addEngineRowsNamed(qPrintable(name),
                               [&](QTestData &row) { row << from << to << moved; });
        }
    }
}

// Week `from` ends with 498-499 loaded, the last at 10:00; the head batch 500-503 runs from
// its last cycle into the first of week `to`; 504-505 and then 506 (the week after) follow.
// Last year's week `to` left 100 waiting. In week `from` the head batch is timed whole and
// the next week's batches are not; after the move the new week's screen stands on the same
// head batch, so it comes first, then 504-505, each jig 1.5 minutes after the one before.
void TestForecast::batchRunningIntoTheNextWeek()
{
    QFETCH(Engine, engine);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(bool, moved);
    ForecastFloor floor(engine);
    floor.db->exec(QStringLiteral("UPDATE setup SET currentweek=?"), {from});
    const QDateTime stale = at("08:00");
    floor.addRow(100, to * 1000 + 1, 1, stale);
    floor.addRow(498, from * 1000 + 79, 2, at("09:58:30"));
    floor.addRow(499, from * 1000 + 79, 2, at("10:00"));
    const qint64 cycles[] = {from * 1000 + 80, from * 1000 + 80, to * 1000 + 1, to * 1000 + 1,
                             to * 1000 + 2,    to * 1000 + 2,    to * 1000 + 1001};
    for (qint64 urn = 500; urn <= 506; ++urn)
        floor.addRow(urn, cycles[urn - 500], 1, stale);
    floor.db->exec(QStringLiteral("UPDATE paintplan SET ofnumber=CASE WHEN plan_urn<504 THEN 4 "
                                  "ELSE 2 END WHERE plan_urn>=500 AND plan_urn<506"));
    BatchPlanRules rules = floor.positioned();
    if (moved)
        QVERIFY(rules.moveToWeek(to).moved);
    QCOMPARE(rules.currenturn(), 500);

    QVERIFY(rules.recalcintimes());
    const qint64 timedUpTo = moved ? 505 : 503;
    for (qint64 urn = 500; urn <= 506; ++urn) {
        const QDateTime expected =
            urn <= timedUpTo ? at("10:00").addSecs((urn - 499) * 90) : stale;
        QVERIFY2(floor.fcastin(urn) == expected, qPrintable(QString::number(urn)));
        QCOMPARE(floor.fcastout(urn), urn <= timedUpTo ? expected.addSecs(990) : stale);
    }
    QCOMPARE(floor.fcastin(100), stale);
    QCOMPARE(rules.batches().first().fcastin, at("10:01:30"));
}

void TestForecast::nothingToCountFrom_data()
{
    QTest::addColumn<bool>("withBatch");
    QTest::addColumn<bool>("withLoadedJig");
    QTest::newRow("no batch in the grid") << false << true;
    QTest::newRow("no loaded jig on the line") << true << false;
}

void TestForecast::nothingToCountFrom()
{
    QFETCH(bool, withBatch);
    QFETCH(bool, withLoadedJig);
    ForecastFloor floor;
    floor.addRow(100, 7001, 2, at("10:58:30"), withLoadedJig ? line1 : QStringLiteral("2"));
    floor.addRow(101, 7002, 1, at("08:00"));
    if (!withBatch)
        floor.db->exec(QStringLiteral("UPDATE paintplan SET ofnumber=0 WHERE plan_urn=101"));
    BatchPlanRules rules = floor.positioned();
    QVERIFY(!rules.recalcintimes());
    QCOMPARE(floor.fcastin(101), at("08:00"));
}

void TestForecast::weekAfter()
{
    QCOMPARE(BatchPlanRules::weekAfter(52), 1);
    QCOMPARE(BatchPlanRules::weekAfter(7), 8);
    QCOMPARE(BatchPlanRules::weekAfter(53), 54);
    QVERIFY(BatchPlanRules::asksForWeek52(51));
    QVERIFY(!BatchPlanRules::asksForWeek52(52));
}

void TestForecast::moveToTheNextWeek_data()
{
    addEngineColumn();
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<qint64>("position");   // 0: the week has no plan
    addEngineRowsNamed("52 to 1", [](QTestData &row) {
        row << qint64(52) << qint64(1) << qint64(20);
    });
    addEngineRowsNamed("to a week without a plan", [](QTestData &row) {
        row << qint64(7) << qint64(8) << qint64(0);
    });
}

void TestForecast::moveToTheNextWeek()
{
    QFETCH(Engine, engine);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(qint64, position);
    ForecastFloor floor(engine);
    floor.db->exec(QStringLiteral("UPDATE setup SET currentweek=?"), {from});
    floor.addRow(500, from * 1000 + 9, 1, at("08:00"));   // left over from the old week
    floor.addRow(10, 1002, 2, at("08:00"));
    floor.addRow(20, 1002, 1, at("08:00"));
    floor.addRow(21, 1003, 1, at("08:00"));
    BatchPlanRules rules = floor.positioned();
    QCOMPARE(rules.currenturn(), 500);

    const WeekMove move = rules.moveToWeek(to);
    QVERIFY(move.moved);
    QCOMPARE(floor.currentweek(), to);
    QCOMPARE(rules.week(), to);
    QCOMPARE(rules.positioned(), position != 0);
    if (position == 0) {
        QCOMPARE(move.noData.value_or(QString()),
                 QStringLiteral("No data for week 8. Check with IT department or planning"));
        QVERIFY(rules.batches().isEmpty());
    } else {
        QVERIFY(!move.noData);
        QCOMPARE(rules.currenturn(), position);
        QCOMPARE(rules.batches().first().planUrn, position);
    }
    QCOMPARE(floor.db->query("SELECT status FROM paintplan WHERE plan_urn=500").first()
                 .integer("status"), 1);
}

void TestForecast::weekMovedElsewhere_data()
{
    addEngineColumn();
    addEngineRows();
}

// Both planners show week 7 and the other moves to week 8 first: this planner's move does not
// skip week 8, and his screen shows it.
void TestForecast::weekMovedElsewhere()
{
    QFETCH(Engine, engine);
    ForecastFloor floor(engine);
    floor.addRow(20, 7002, 1, at("08:00"));
    floor.addRow(30, 8002, 1, at("08:00"));
    BatchPlanRules rules = floor.positioned();
    {
        const auto otherDb = floor.openDb();
        BatchPlanRules other(*otherDb, line1);
        other.start();
        QVERIFY(other.moveToWeek(8).moved);
    }
    const WeekMove move = rules.moveToWeek(BatchPlanRules::weekAfter(rules.week()));
    QVERIFY(!move.moved);
    QCOMPARE(move.message, QStringLiteral("Another planner has already moved the plan to week 8. "
                                          "Nothing was changed."));
    QVERIFY(!move.noData);
    QCOMPARE(floor.currentweek(), 8);
    QCOMPARE(rules.week(), 8);
    QCOMPARE(rules.currenturn(), 30);
    QCOMPARE(rules.batches().first().planUrn, 30);
}

QTEST_MAIN(TestForecast)
#include "tst_forecast.moc"
