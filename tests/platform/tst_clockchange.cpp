// The station runs in a zone with summer time: its clocks skip the hour from 01:00 on
// 29 March 2026 and repeat the hour from 01:00 on 25 October 2026. The times the program
// stores are the plant's wall-clock times, and read back as written on both engines.

#include "testfloor.h"
#include "teststation.h"

#include "floor/partstatus.h"
#include "floor/planqueue.h"
#include "floor/recalc.h"
#include "floor/replan.h"
#include "platform/clock.h"
#include "seed.h"

#include <QApplication>
#include <QTest>
#include <ctime>

using Engine = TestStation::Engine;

class TestClockChange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void storedTimeReadsBackAsWritten_data();
    void storedTimeReadsBackAsWritten();
    void expectedTimesStepThroughTheNight_data();
    void expectedTimesStepThroughTheNight();
    void reworkJoinsTheEndOfTheQueue_data();
    void reworkJoinsTheEndOfTheQueue();
};

namespace {

const QString cell = QStringLiteral("LINE1");
const QDate springForward(2026, 3, 29);
const QDate fallBack(2026, 10, 25);

QDateTime wall(const QDate &day, const QString &hhmmss)
{
    return wallClock(day, QTime::fromString(hhmmss, QStringLiteral("HH:mm:ss")));
}

// The value as the database holds it, in the form both engines write it.
QString storedText(Db &db, const QString &sql, const QVariantList &params)
{
    return db.query(sql, params).first().text(QStringLiteral("t"));
}

void addDayRows(const QString &name, const QDate &day)
{
    addEngineRowsNamed(qPrintable(name), [&](QTestData &row) { row << day; });
}

} // namespace

void TestClockChange::initTestCase()
{
    // Without the zone's data the process runs on UTC, and nothing here would be tested.
    if (QDateTime(springForward, QTime(1, 30)).isValid())
        QSKIP("The zone Europe/London is not installed (tzdata).");
}

void TestClockChange::storedTimeReadsBackAsWritten_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QDateTime>("moment");
    const QList<std::pair<const char *, QDateTime>> moments = {
        {"skipped hour starts", wall(springForward, "01:00:00")},
        {"in the skipped hour", wall(springForward, "01:30:00")},
        {"skipped hour ends", wall(springForward, "01:59:59")},
        {"after the skip", wall(springForward, "02:00:00")},
        {"repeated hour", wall(fallBack, "01:30:00")},
        {"a winter day", wall(QDate(2026, 1, 6), "01:30:00")},
    };
    for (const auto &[name, moment] : moments)
        addEngineRowsNamed(name, [&](QTestData &row) { row << moment; });
}

// A downtime row's start and end, written and read back through the access layer, also as
// a value the database computes (MAX) rather than a column.
void TestClockChange::storedTimeReadsBackAsWritten()
{
    QFETCH(Engine, engine);
    QFETCH(QDateTime, moment);
    TestFloor floor(engine);
    Db &db = *floor.db;
    const qint64 id = db.insert(QStringLiteral("downtime"),
                                {{QStringLiteral("timestart"), moment},
                                 {QStringLiteral("timeend"), moment.addSecs(20 * 60)},
                                 {QStringLiteral("dtdesc"), QStringLiteral("Other")},
                                 {QStringLiteral("cell"), cell}});

    const Row row = db.query(QStringLiteral("SELECT timestart, timeend, MAX(timestart) AS latest "
                                            "FROM downtime WHERE id=? GROUP BY id, timestart, "
                                            "timeend"),
                             {id}).first();
    QCOMPARE(row.dateTime(QStringLiteral("timestart")), moment);
    QCOMPARE(row.dateTime(QStringLiteral("latest")), moment);
    QCOMPARE(row.dateTime(QStringLiteral("timeend")), moment.addSecs(20 * 60));
    QCOMPARE(storedText(db, QStringLiteral("SELECT CAST(timestart AS TEXT) AS t FROM downtime "
                                           "WHERE id=?"), {id}),
             moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Found by the wall-clock time it names.
    QCOMPARE(db.query(QStringLiteral("SELECT id FROM downtime WHERE timestart=?"), {moment})
                 .size(), 1);
}

void TestClockChange::expectedTimesStepThroughTheNight_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QDate>("day");
    addDayRows(QStringLiteral("skipped hour"), springForward);
    addDayRows(QStringLiteral("repeated hour"), fallBack);
}

// The recalculation spaces the queue in wall-clock minutes across the change: no time is
// skipped or written twice, and the plan grid and the unloading list show every time.
void TestClockChange::expectedTimesStepThroughTheNight()
{
    QFETCH(Engine, engine);
    QFETCH(QDate, day);
    TestFloor floor(engine);
    Db &db = *floor.db;
    const int interval = 20 * 60;
    seed::addSettings(db, cell, interval, false, 10);
    const auto addJig = [&](const QDateTime &fcastin, int planStatus, double runrate) {
        seed::Jig jig{.line = cell, .jigcode = "JIG", .colour = "RED", .runrate = runrate};
        jig.fcastin = fcastin;
        jig.planStatus = planStatus;
        jig.positions = {{.code = "BUMPER"}};
        return seed::addJig(db, jig).planId;
    };
    // In the line since 00:30, due out at 01:30.
    addJig(wall(day, "00:30:00"), PlanStatus::Loaded, 60);
    for (int i = 0; i < 5; ++i)
        addJig(wall(day.addDays(-1), "20:00:00"), PlanStatus::Planned, 30);
    Clock::pin(wall(day, "00:35:00"));
    QCOMPARE(ExpectedTimes(db, cell, interval, {}).recalctimes(), RecalcResult::Done);

    PlanQueue queue(db, cell, PlanGridStyle{PlanList::Queue});
    QStringList shown;
    for (const PlanRow &row : queue.read())
        shown << row.fcastin.toString(QStringLiteral("HH:mm")) + QLatin1Char('-')
                     + row.fcastout.toString(QStringLiteral("HH:mm"));
    QCOMPARE(shown, QStringList({"00:50-01:20", "01:10-01:40", "01:30-02:00", "01:50-02:20",
                                 "02:10-02:40"}));
    QCOMPARE(queue.rows().at(2).fcastin, wall(day, "01:30:00"));
    QCOMPARE(storedText(db, QStringLiteral("SELECT CAST(MAX(fcastout) AS TEXT) AS t FROM plan "
                                           "WHERE status=?"), {PlanStatus::Planned}),
             wall(day, "02:40:00").toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    PlanQueue inLine(db, cell, PlanGridStyle{PlanList::InLine});
    QCOMPARE(inLine.read().size(), 1);
    QCOMPARE(inLine.rows().first().fcastout, wall(day, "01:30:00"));
}

void TestClockChange::reworkJoinsTheEndOfTheQueue_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QDate>("day");
    addDayRows(QStringLiteral("skipped hour"), springForward);
    addDayRows(QStringLiteral("repeated hour"), fallBack);
}

// The re-plan's place is an interval and a second after the queue's last expected time, here
// in the hour the clocks change; a time that read as none would put it first.
void TestClockChange::reworkJoinsTheEndOfTheQueue()
{
    QFETCH(Engine, engine);
    QFETCH(QDate, day);
    TestFloor floor(engine);
    Db &db = *floor.db;
    seed::addSettings(db, cell, 120, false, 10);
    const auto addJig = [&](const QDateTime &fcastin, int planStatus, const QString &status) {
        seed::Jig jig{.line = cell, .jigcode = "JIG", .colour = "RED", .runrate = 30};
        jig.fcastin = fcastin;
        jig.planStatus = planStatus;
        jig.positions = {{.code = "BUMPER", .demandId = 0, .status = status}};
        return seed::addJig(db, jig);
    };
    const qint64 first = addJig(wall(day, "00:50:00"), PlanStatus::Planned, "Planned").planId;
    const qint64 last = addJig(wall(day, "01:30:00"), PlanStatus::Planned, "Planned").planId;
    const seed::JigIds unloaded = addJig(wall(day, "00:10:00"), PlanStatus::Unloaded, "Rework");
    Clock::pin(wall(day, "00:45:00"));

    ReplanRequest request;
    request.positions = ReplanPositions::NotGood;
    request.planComment = QStringLiteral("Rework");
    request.cell = cell;
    request.interval = 120;
    request.replacesPlanId = unloaded.planId;
    request.partIds = unloaded.partIds;
    const ReplanResult result = replanjig(db, request);

    QCOMPARE(result.outcome, ReplanResult::Outcome::Planned);
    QCOMPARE(floor.plan(result.planId).dateTime(QStringLiteral("fcastin")),
             wall(day, "01:32:01"));
    QVector<qint64> order;
    for (const PlanRow &row : PlanQueue(db, cell, PlanGridStyle{PlanList::Queue}).read())
        order << row.planId;
    QCOMPARE(order, QVector<qint64>({first, last, result.planId}));
}

int main(int argc, char **argv)
{
    // Before Qt or the C library reads the zone.
    qputenv("TZ", "Europe/London");
    tzset();
    QApplication app(argc, argv);
    TestClockChange test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clockchange.moc"
