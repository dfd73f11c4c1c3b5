// Many stations on one line and one database: station driver processes of every kind
// (loading, unloading, stock and rework cells, assembly, final inspection) work at once, so
// that parts go the whole road from the plan to an inspected car, while beside the line two
// batch planners work on one plan database and an expedite board rebuilds from what the line
// writes; in the crash runs one of them, of each kind in turn, is killed with SIGKILL at
// random moments and started again. Then the invariant checker looks at the databases and the
// stations' logs.
#include "planfolder.h"
#include "testfloor.h"
#include "teststation.h"

#include "invariants.h"
#include "stationdriver.h"
#include "stationlog.h"
#include "stressfloor.h"

#include "platform/clock.h"
#include "platform/station.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <memory>

namespace {

// Reads a positive integer from the environment. qEnvironmentVariableIntValue gives 0 when the
// variable is unset or is not a number, so unset, zero, negative and unparsable values all fall
// back. For example, FLOORTRACKER_STRESS_STATIONS=0 still gives 6 stations.
int setting(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// Run sizes are read from the environment when a RunSize is built, so each test function that
// declares one picks up the current settings.
struct RunSize
{
    // Line stations in the concurrency run. The crash run uses one fewer, at least one, and keeps
    // the freed number for the station it kills.
    int stations = setting("FLOORTRACKER_STRESS_STATIONS", 6);
    // Actions per station in the concurrency run. Multiplied by the station count, it also scales
    // how much the Floor seeds.
    int actions = setting("FLOORTRACKER_STRESS_ACTIONS", 200);
    // Number of times the crash run starts the victim station and has it killed.
    int kills = setting("FLOORTRACKER_STRESS_KILLS", 10);
    // Passed unchanged to each station as --pause. A variable that is set but empty yields an
    // empty string here, not the default.
    QString pause = qEnvironmentVariable("FLOORTRACKER_STRESS_PAUSE", QStringLiteral("0:4"));
};

// Appends a run's figures to the file scripts/stress.sh collects them in.
void recordFigures(const QString &title, const stress::InvariantReport &report)
{
    // The figures always go to the test output. The file is written only when
    // FLOORTRACKER_STRESS_FIGURES names one.
    const QString text = title + QLatin1Char('\n') + report.summary() + QLatin1Char('\n');
    qInfo().noquote() << text;
    const QString path = qEnvironmentVariable("FLOORTRACKER_STRESS_FIGURES");
    if (path.isEmpty())
        return;
    QFile f(path);
    // Append mode lets successive runs and engine rows pile up in one file, and the extra newline
    // leaves a blank line between runs. If the file cannot be opened, the figures appear only in
    // the output.
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(text.toUtf8() + '\n');
}

// A line and its plan seeded for a run, and the station processes working on them.
class Floor : public TestFloor
{
public:
    // Order matters. The logs directory exists before any station is started with a --log path
    // inside it. Both databases are seeded in proportion to the total actions, so a run of 6
    // stations x 200 actions seeds for 1200. A Floor built with 0 actions gets the smallest
    // seeding the stress helpers give.
    explicit Floor(TestStation::Engine engine, int totalActions)
        : TestFloor(engine), plan(engine, stress::planLine)
    {
        // Station logs live under the station root, beside the per-station folders that driverArgs
        // names.
        logs = QDir(st.root()).filePath(QStringLiteral("logs"));
        QDir().mkpath(logs);
        // The seeded counts are kept so that the tests can add them to the report.
        figures = stress::seedFloor(*db, stress::plannedJigsFor(totalActions), Clock::now(),
                                    stress::stockCarsFor(totalActions));
        // The planners' plan database is seeded apart from the line database, with its own batch
        // count.
        stress::seedPlan(*plan.db, stress::planBatchesFor(totalActions), Clock::now());
    }

    // The rest of the plant keeps a few cars with work for each assembled family and a few
    // waiting for inspection, from now until the report.
    void feed() { feeder = std::make_unique<stress::FloorFeeder>(st.config(), 6, 4); }

    // Stops the feeding; what it added goes into the report.
    struct Fed
    {
        // Read from the feeder just before it is dropped. These stay zero when feed() was never
        // called.
        int painted = 0;
        int completed = 0;
        // Empty unless the feeder reported a failure. addTo turns a non-empty value into a
        // violation.
        QString failure;
        // Both counts always go into the report as figures. Only a failure text makes the report
        // fail.
        void addTo(stress::InvariantReport &report) const
        {
            report.add(QStringLiteral("cars painted into stock during the run"), painted);
            report.add(QStringLiteral("cars completed elsewhere during the run"), completed);
            if (!failure.isEmpty())
                report.violation(QStringLiteral("the floor is fed"), failure);
        }
    };
    // The counters are copied before the feeder is reset, because they cannot be read after that.
    // A second call, or a call without feed(), returns all zeros and an empty failure.
    Fed stopFeeding()
    {
        Fed fed;
        if (feeder) {
            fed = {feeder->carsPainted(), feeder->carsCompleted(), feeder->failure()};
            feeder.reset();
        }
        return fed;
    }

    // The plan pointer is borrowed from this Floor's TestPlanFolder, so the options are valid only
    // while the Floor lives.
    stress::CheckOptions checkOptions() const
    {
        stress::CheckOptions o;
        o.cell = stress::floorCell;
        o.plan = plan.db.get();
        return o;
    }

    // Station `station`, working at `place`.
    QStringList driverArgs(const stress::StationPlace &place, int station, int actions,
                           quint64 seed, const QString &pause,
                           const QString &stopFile = QString()) const
    {
        // The station processes reach the same database as this test through the connection
        // settings of the test station's config.
        const DbConfig c = st.config();
        QStringList args;
        // PostgreSQL stations get host, port, database and user flags. Every other engine is
        // handed the SQLite folder.
        if (c.engine == DbConfig::Engine::PostgreSQL)
            args << "--pg-host" << c.host << "--pg-port" << QString::number(c.port)
                 << "--pg-db" << c.name << "--pg-user" << c.user;
        else
            args << "--sqlite" << c.folder;
        // Each station number gets its own working folder, station-N, and its own log,
        // station-N.log. The seed makes a station's choices repeatable. Every station gets the
        // plan folder's drive root, so planners and stations share one planning machine.
        args << "--kind" << place.kind << "--cell" << place.cell
             << "--folder" << QDir(st.root()).filePath(QStringLiteral("station-%1").arg(station))
             << "--station" << QString::number(station)
             << "--actions" << QString::number(actions) << "--seed" << QString::number(seed)
             << "--pause" << pause << "--log" << logFile(station)
             << "--drive-root" << plan.driveRoot();
        // Only stations meant to run until told to stop get a stop file. Without one, a station
        // ends after its --actions count.
        if (!stopFile.isEmpty())
            args << "--stop-file" << stopFile;
        return args;
    }

    // Starts the station driver binary found next to this test executable. The call does not wait
    // for the process to start. A failure to start shows later in the waits in finished() or
    // crash(). Separate channels keep stderr readable on its own for the failure messages.
    std::unique_ptr<QProcess> start(const QStringList &args) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral("floortracker-station")), args);
        // The caller owns the process. Destroying a QProcess that is still running kills it.
        return p;
    }

    // Builds the path only. Station numbers start at 1 and match the --station argument.
    QString logFile(int station) const
    {
        return QDir(logs).filePath(QStringLiteral("station-%1.log").arg(station));
    }

    // Log events are concatenated station by station, 1 to `stations`, and not merged by time. The
    // checker gets them in that order.
    QVector<stress::LogEvent> events(int stations) const
    {
        QVector<stress::LogEvent> all;
        for (int s = 1; s <= stations; ++s)
            all += stress::readStationLog(logFile(s));
        return all;
    }

    // The batch planners' machine: its plan database and its "C:\paintdrive.txt".
    TestPlanFolder plan;
    QString logs;
    stress::FloorFigures figures;
    std::unique_ptr<stress::FloorFeeder> feeder;
};

// Gives the engine's display name for the figure titles.
QString engineTitle(TestStation::Engine engine)
{
    return TestStation::engineName(engine);
}

// Waits for a station to end; its exit code and what it said on failure.
QString finished(QProcess &p, int station, int timeoutMs)
{
    // On timeout, the station is killed and reaped before the message is returned, so no process
    // outlives the test.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("station %1 did not finish in time").arg(station);
    }
    // A crash, which includes being killed, or a non-zero exit code counts as failure, and the
    // station's stderr is quoted. An empty return means a clean exit, and every caller tests it
    // with isEmpty().
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("station %1 ended with %2: %3").arg(station).arg(p.exitCode())
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return {};
}

} // namespace

// QtTest runs each private slot as a test. Each *_data slot fills the table that its test fetches
// row by row.
class StressFloor : public QObject
{
    Q_OBJECT
private slots:
    void concurrency_data();
    void concurrency();
    void crash_data();
    void crash();

    // The checker itself: quiet on a line worked by a station, and each rule speaks up when
    // its fault is put into the database or the logs.
    void checkerQuietOnSoundLine();
    void checkerFindsDatabaseFaults_data();
    void checkerFindsDatabaseFaults();
    void checkerFindsLogFaults_data();
    void checkerFindsLogFaults();
    void checkerFindsFailedActions();
};

// Supplies the engine column and its rows, so concurrency runs once per engine row.
void StressFloor::concurrency_data()
{
    addEngineColumn();
    addEngineRows();
}

// Seeds a line, starts the feeder, starts every station at once, waits for all of them, stops the
// feeder, and then checks the database against the combined station logs.
void StressFloor::concurrency()
{
    QFETCH(TestStation::Engine, engine);
    const RunSize size;
    // Seeding is scaled by the line stations only. The stations beside the line are added below
    // and are not counted here.
    Floor floor(engine, size.stations * size.actions);
    // Started before feeding so that the "seconds" figure covers the whole run.
    QElapsedTimer clock;
    clock.start();
    floor.feed();

    // Station numbers follow this order. Place i-1 becomes station i, with seed 1000+i, so a given
    // station count always gives the same kinds and seeds.
    const QVector<stress::StationPlace> places =
        stress::stationLineUp(size.stations) + stress::besideTheLine();
    const int count = int(places.size());
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int s = 1; s <= count; ++s)
        stations.push_back(floor.start(floor.driverArgs(places.at(s - 1), s, size.actions,
                                                        1000 + s, size.pause)));
    // Stations are waited on one after another, each for up to 2*3600*1000 = 7,200,000 ms. A late
    // station therefore gets extra time from the waits before it.
    QStringList failures;
    for (int s = 1; s <= count; ++s) {
        const QString why = finished(*stations[size_t(s - 1)], s, 2 * 3600 * 1000);
        if (!why.isEmpty())
            failures.append(why);
    }
    // The feeder is stopped only after every station has ended and before the check, so the
    // checker reads a database that the feeder no longer adds to.
    const Floor::Fed fed = floor.stopFeeding();
    // A station that failed ends the test here, before the invariants are checked.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

    // The events come from stations 1..count, the same numbers the stations were started with.
    stress::InvariantReport report =
        stress::checkFloor(*floor.db, floor.checkOptions(), floor.events(count));
    fed.addTo(report);
    report.add(QStringLiteral("stations"), count);
    report.add(QStringLiteral("planned jigs seeded"), floor.figures.plannedJigs);
    report.add(QStringLiteral("cars seeded in stock"), floor.figures.carsInStock);
    report.add(QStringLiteral("cars seeded completed"), floor.figures.carsCompleted);
    // Whole seconds, truncated. A run of 1999 ms reports 1.
    report.add(QStringLiteral("seconds"), clock.elapsed() / 1000);
    recordFigures(QStringLiteral("concurrency on %1: %2 stations x %3 actions")
                      .arg(engineTitle(engine)).arg(count).arg(size.actions),
                  report);
    // The figures are recorded before this check, so a failing run still leaves its figures in the
    // output and the file.
    QVERIFY2(report.ok(), qPrintable(report.violations.join(QLatin1Char('\n'))));
}

void StressFloor::crash_data()
{
    addEngineColumn();
    addEngineRows();
}

// Runs every other station on a stop file, while one extra station number is started again and
// again and killed. Four of every five kills are the station's own kill inside a write, and the
// fifth is a SIGKILL at a random moment. A last clean run follows, then the stop, then the same
// check as the concurrency run.
void StressFloor::crash()
{
    QFETCH(TestStation::Engine, engine);
    const RunSize size;
    // The stations beside the line work with the others.
    const QVector<stress::StationPlace> places =
        stress::stationLineUp(qMax(1, size.stations - 1)) + stress::besideTheLine();
    const int others = int(places.size());
    // Every restart of the killed station uses this one number, so all of them share one folder
    // and one log path, and the checker reads that log with the others.
    const int victim = others + 1;
    // Seeding is scaled for the work of the others plus 20 per kill. With 10 kills, that adds 200
    // to others x actions.
    Floor floor(engine, others * size.actions + size.kills * 20);
    // The stop file's existence tells the other stations to stop. It is created only after the
    // last victim run.
    const QString stopFile = QDir(floor.st.root()).filePath(QStringLiteral("stop"));
    // The seed depends only on the kill count and on whether the engine is SQLite, so the same
    // settings give the same random sleeps.
    QRandomGenerator rng(quint32(size.kills) * 7919u
                         + quint32(engine == TestStation::Engine::SQLite));
    QElapsedTimer clock;
    clock.start();
    floor.feed();

    // The other stations work until told to stop; the victim is killed again and again.
    std::vector<std::unique_ptr<QProcess>> stations;
    // An action count of 1,000,000 keeps these stations working until the stop file appears. Seeds
    // 2000+s keep them apart from the concurrency run's seeds.
    for (int s = 1; s <= others; ++s)
        stations.push_back(floor.start(floor.driverArgs(places.at(s - 1), s, 1000000, 2000 + s,
                                                        size.pause, stopFile)));
    QStringList failures;
    int kills = 0;
    int aimedKills = 0;
    // The victim comes back as a station of each kind in turn, so that every kind of action
    // is cut off now and then. Four kills in five are aimed inside a write: the station kills
    // itself in one of its first writes. The fifth comes from outside at a random moment,
    // of each kind in turn too.
    const QVector<stress::StationPlace> kinds =
        stress::stationLineUp(6) + stress::besideTheLine();
    for (int k = 0; k < size.kills; ++k) {
        // k = 4, 9, 14, ... are the outside kills. With 10 kills, 8 are aimed and 2 come from
        // outside.
        const bool aimed = k % 5 != 4;
        // Kinds cycle through a 6-station line-up plus the stations beside the line, with k modulo
        // their count. Each restart gets its own seed, 5000+k. The victim gets no stop file, so
        // only a kill ends it.
        QStringList args = floor.driverArgs(kinds.at(k % kinds.size()), victim, 1000000,
                                            5000 + k, size.pause);
        if (aimed)
            args << QStringLiteral("--kill-in-write");
        auto p = floor.start(args);
        // The first output on stdout, within 60 s, is taken as proof that the station started. If
        // none comes, the loop stops and `kills` holds only the kills done so far.
        if (!p->waitForReadyRead(60000)) {
            failures.append(QStringLiteral("the killed station did not start again (%1): %2")
                                .arg(k).arg(QString::fromUtf8(p->readAllStandardError())));
            p->kill();
            p->waitForFinished();
            break;
        }
        if (aimed) {
            ++aimedKills;
            // A station that met no write for that long is killed from outside.
            if (!p->waitForFinished(20000)) {
                p->kill();
                p->waitForFinished();
            }
        } else {
            // bounded(300u) yields 0..299, so the station lives 5 to 304 ms after its first output
            // before the kill.
            QThread::msleep(5 + rng.bounded(300u));
            p->kill();   // SIGKILL
            p->waitForFinished();
        }
        // Counts both aimed and outside kills, and never a start that failed.
        ++kills;
    }
    // Started once more after the last kill: it finds the line as the kills left it.
    auto last = floor.start(floor.driverArgs(kinds.first(), victim, 30, 9999, size.pause));
    const QString lastWhy = finished(*last, victim, 600000);
    if (!lastWhy.isEmpty())
        failures.append(lastWhy);
    // An empty file is enough, because the stations look only for its existence. The test fails if
    // it cannot be created.
    QFile stop(stopFile);
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    // The others get the same per-station 2-hour wait as in the concurrency run.
    for (int s = 1; s <= others; ++s) {
        const QString why = finished(*stations[size_t(s - 1)], s, 2 * 3600 * 1000);
        if (!why.isEmpty())
            failures.append(why);
    }
    const Floor::Fed fed = floor.stopFeeding();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

    stress::InvariantReport report =
        stress::checkFloor(*floor.db, floor.checkOptions(), floor.events(victim));
    fed.addTo(report);
    // The station count reported includes the victim number once, however many times it was
    // started.
    report.add(QStringLiteral("stations"), victim);
    report.add(QStringLiteral("kills"), kills);
    report.add(QStringLiteral("kills aimed inside a write"), aimedKills);
    report.add(QStringLiteral("planned jigs seeded"), floor.figures.plannedJigs);
    report.add(QStringLiteral("seconds"), clock.elapsed() / 1000);
    recordFigures(QStringLiteral("crash on %1: %2 kills of one of %3 stations")
                      .arg(engineTitle(engine)).arg(kills).arg(victim),
                  report);
    QVERIFY2(report.ok(), qPrintable(report.violations.join(QLatin1Char('\n'))));
}

namespace {

// A small line worked by one station for a while: loads of both modes, misses, adds,
// replacements, comments and audits are all in it; and its plan, worked by a planner.
struct WorkedLine
{
    // One station of each kind after the other, so that each finds the work of the ones
    // before it: loads, unloads, bookings into stock, rework and relabels, assembly; the
    // batch planners' loads, returns, part changes and week moves; the board's rebuilds.
    // `fault` is put into the database before they start.
    explicit WorkedLine(const std::function<void(Db &)> &fault = {})
        : floor(TestStation::Engine::SQLite, 80)
    {
        // The fault is applied to the freshly seeded database before any station runs, so every
        // station works with it. checkerFindsFailedActions uses this to install a trigger.
        if (fault)
            fault(*floor.db);
        using stress::StationKind::Load, stress::StationKind::Unload,
            stress::StationKind::Status, stress::StationKind::Assy, stress::StationKind::Inspect,
            stress::StationKind::Planner, stress::StationKind::Board;
        // Nine stations run in array order as stations 1..9. So station 2 is the unload station, 3
        // the stock status cell, 5 assembly and 9 the board. The second number is each station's
        // action count.
        const std::pair<stress::StationPlace, int> stationActions[] = {
            {{Load, stress::floorCell}, 80}, {{Unload, stress::floorCell}, 12},
            {{Status, stress::stockCell}, 40}, {{Status, stress::reworkCell}, 60},
            {{Assy, stress::assyCell}, 40}, {{Inspect, stress::inspectCell}, 12},
            {{Planner, stress::planLine}, 40}, {{Planner, stress::planLine}, 20},
            {{Board, stress::boardCell}, 4}};
        int station = 0;
        for (const auto &[place, actions] : stationActions) {
            ++station;
            // Seeds are 77+station, so 78..86, and the pause "0:0" is passed to every station.
            // Each station runs to its end, within 120 s, before the next starts.
            auto p = floor.start(floor.driverArgs(place, station, actions, 77 + station,
                                                  QStringLiteral("0:0")));
            // Failure messages are appended with no separator. An empty `why` means all nine
            // stations exited cleanly.
            why += finished(*p, station, 120000);
        }
        // Events are read only after all nine stations have ended.
        events = floor.events(station);
    }
    // Returns the "id" column of the first row, or 0 when the query returns nothing, so every
    // query given here must alias its result as id.
    qint64 id(const QString &sql, const QVariantList &params = {})
    {
        const Recordset rs = floor.db->query(sql, params);
        return rs.isEmpty() ? 0 : rs.first().integer(QStringLiteral("id"));
    }
    // Returns the lowest-id part with the given status whose jig's plan row has status 2 and whose
    // header is of batch type '1p', skipping demand ids 0 and 999. Returns 0 when there is none.
    qint64 loadedPart(const QString &status = QStringLiteral("Loaded"))
    {
        return id(QStringLiteral("SELECT jd.id AS id FROM jig_detail jd JOIN plan p "
                                 "ON p.jig_id = jd.jig_id JOIN jig_header h ON h.id = jd.jig_id "
                                 "WHERE p.status = 2 AND jd.status = ? AND h.batchtype = '1p' "
                                 "AND jd.demand_id NOT IN (0, 999) ORDER BY jd.id"), {status});
    }
    // Returns the lowest-id part of any jig whose plan row has status 1, or 0 when there is none.
    qint64 plannedPart()
    {
        return id(QStringLiteral("SELECT jd.id AS id FROM jig_detail jd JOIN plan p "
                                 "ON p.jig_id = jd.jig_id WHERE p.status = 1 ORDER BY jd.id"));
    }
    // The first jig of a batch that a planner reported loaded and that is loaded still, with
    // a jig holding new parts; 0 when there is none.
    qint64 plannerLoadedBatch()
    {
        // Scans the log in the order events() produced, station by station. The first qualifying
        // batch wins.
        for (const stress::LogEvent &e : std::as_const(events)) {
            if (e.event != stress::LogEventName::Done
                || e.fields.value(1) != stress::ActionKind::PlanLoad
                || e.fields.value(2) != QLatin1String("Loaded"))
                continue;
            // Field 3 is the batch's first plan_urn and field 4 its jig count. For example, urn 40
            // with 4 jigs covers plan_urn 40..43.
            const qint64 urn = e.fields.value(3).toLongLong();
            const Recordset rs = floor.plan.db->query(QStringLiteral(
                "SELECT MIN(status) AS status, MAX(virginin) AS virgin FROM paintplan "
                "WHERE plan_urn>=? AND plan_urn<?"), {urn, urn + e.fields.value(4).toLongLong()});
            // MIN(status) = 2 requires no jig of the range below status 2, and MAX(virginin) > 0
            // requires at least one jig with new parts.
            if (rs.first().integer("status") == 2 && rs.first().integer("virgin") > 0)
                return urn;
        }
        return 0;
    }
    // The worked line and its plan, kept alive so that the tests can put faults into them and
    // check them afterwards.
    Floor floor;
    // Concatenated failure messages of the nine station runs. Empty when every run ended cleanly.
    QString why;
    // The nine stations' log events, read once in the constructor.
    QVector<stress::LogEvent> events;
};

// Builds a synthetic log event for the checker tests. The same `mono` value fills both of the
// first two fields of the event.
stress::LogEvent logEvent(qint64 mono, int station, const QString &event,
                          const QStringList &fields = {})
{
    return {mono, mono, station, event, fields};
}

} // namespace

// Works a fault-free line and requires an empty violation list. The figure checks below make sure
// the rules were not quiet only for lack of data.
void StressFloor::checkerQuietOnSoundLine()
{
    WorkedLine line;
    QVERIFY2(line.why.isEmpty(), qPrintable(line.why));
    const stress::InvariantReport report =
        stress::checkFloor(*line.floor.db, line.floor.checkOptions(), line.events);
    QVERIFY2(report.ok(), qPrintable(report.violations.join(QLatin1Char('\n'))));
    // The station did real work for the rules to look at.
    QVERIFY(report.figures.value(QStringLiteral("load: Loaded")) > 0);
    QVERIFY(report.figures.value(QStringLiteral("jigs added (database)")) > 0);
    QVERIFY(report.figures.value(QStringLiteral("plan batches compared with their Load")) > 0);
    QVERIFY(report.figures.value(QStringLiteral("boardload: Rebuilt")) > 0);
}

// Each value names one fault that the database tests put in. checkerFindsDatabaseFaults handles
// some of them directly and sends the rest to putPlanFault or putRoadFault.
enum class DbFault {
    SecondLoadHistory, HistoryOfPlannedJig, PlanMovedTwice, PositionLeftPlanned, DemandTwice,
    ReworkBesideHolder, ReworkAndItsRepaint, CountedRowOfPlannedPart, HeaderWithoutPlan,
    UnfinishedReplacement, LossRowWithoutLoad, LossRowOfAnotherUser, LockNeverFreed,
    UnloadedTwice, UnloadHalfWritten, UnloadHistoryOfLoadedJig, NegativeCount,
    CountsNotAddingUp, RelabelHalfWritten, RelabelledTwice, CompletionHalfWritten, AssembledOnTwoCars,
    AssembledOnNoCar, AcceptHalfWritten, RejectHalfWritten, HistoryOfNoAction,
    HistoryOfSilentStation, BatchHalfLoaded, LoadedJigChanged, PlannedBatchChanged,
    LoadedCountsMoved, WeekMovedUnasked, OtherCarsDemand, CompletedDemandLeft,
    SlotOfAnotherStatus, StockRowMiscounted, StockRowOfNoCount, AcceptOfAnotherCar,
    RejectOfAnotherCar, BoardUnitTwice, RelabelledPartLiveAgain, ScrapWrittenOver,
    PutBackUnmarked, UnloadOverMovedPart
};

void StressFloor::checkerFindsDatabaseFaults_data()
{
    // Each row pairs a fault with a phrase that must, or must not, appear somewhere in the joined
    // violation texts. The match is a plain substring test.
    QTest::addColumn<DbFault>("fault");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("reported");   // false: a sound change the rule must pass
    QTest::newRow("second load history row") << DbFault::SecondLoadHistory
                                             << "exactly one load history row" << true;
    QTest::newRow("history of a planned jig")
        << DbFault::HistoryOfPlannedJig << "no load history for a jig never loaded" << true;
    QTest::newRow("plan row moved twice") << DbFault::PlanMovedTwice << "loaded at most once"
                                          << true;
    QTest::newRow("position left planned") << DbFault::PositionLeftPlanned
                                           << "no position left unloaded" << true;
    QTest::newRow("demand held twice") << DbFault::DemandTwice << "two live parts" << true;
    // A part sent to rework keeps its demand, and its repaint, planned as a later part row,
    // fills it in its place: the rework part no longer counts then. Without a later holder it
    // still does.
    QTest::newRow("rework part beside an earlier holder") << DbFault::ReworkBesideHolder
                                                           << "two live parts" << true;
    // The same rule as the row before it, with the opposite expectation. A later planned row
    // holding the rework part's demand must keep the rule quiet.
    QTest::newRow("rework part and its repaint") << DbFault::ReworkAndItsRepaint
                                                 << "two live parts" << false;
    QTest::newRow("counted row of a planned part") << DbFault::CountedRowOfPlannedPart
                                                   << "counted-parts row belongs" << true;
    QTest::newRow("jig without plan row") << DbFault::HeaderWithoutPlan << "half written" << true;
    QTest::newRow("rework put back unmarked")
        << DbFault::PutBackUnmarked << "goes back into the plan once" << true;
    QTest::newRow("unload over a part moved in the line")
        << DbFault::UnloadOverMovedPart << "leaves a part another cell moved" << true;
    QTest::newRow("unfinished replacement") << DbFault::UnfinishedReplacement
                                            << "mark was left unfinished" << true;
    QTest::newRow("loss row without load") << DbFault::LossRowWithoutLoad
                                           << "a loss row belongs" << true;
    QTest::newRow("loss row of another user") << DbFault::LossRowOfAnotherUser
                                              << "written by the Load of its jig" << true;
    QTest::newRow("lock never free") << DbFault::LockNeverFreed
                                     << "the last recalculation runs" << true;
    QTest::newRow("jig unloaded twice") << DbFault::UnloadedTwice << "unloaded once" << true;
    QTest::newRow("unload half written") << DbFault::UnloadHalfWritten
                                         << "unloaded whole" << true;
    QTest::newRow("unload history of a jig in the line")
        << DbFault::UnloadHistoryOfLoadedJig << "unload history belongs" << true;
    QTest::newRow("negative count") << DbFault::NegativeCount << "never negative" << true;
    QTest::newRow("counts not adding up") << DbFault::CountsNotAddingUp << "add up" << true;
    QTest::newRow("relabel half written") << DbFault::RelabelHalfWritten
                                          << "no relabel left half written" << true;
    QTest::newRow("part relabelled twice") << DbFault::RelabelledTwice
                                           << "relabelled again" << true;
    QTest::newRow("relabelled part booked again") << DbFault::RelabelledPartLiveAgain
                                                  << "a relabelled part stays relabelled" << true;
    QTest::newRow("scrapped part assembled over its scrap")
        << DbFault::ScrapWrittenOver << "a scrap told done is not written over" << true;
    QTest::newRow("completion half written") << DbFault::CompletionHalfWritten
                                             << "no completion left half written" << true;
    QTest::newRow("part assembled on two cars") << DbFault::AssembledOnTwoCars
                                                << "assembled on two cars" << true;
    QTest::newRow("assembled part on no car") << DbFault::AssembledOnNoCar
                                              << "on a completed car" << true;
    QTest::newRow("accept half written") << DbFault::AcceptHalfWritten
                                         << "no decision left half written" << true;
    QTest::newRow("reject half written") << DbFault::RejectHalfWritten
                                         << "no decision left half written" << true;
    QTest::newRow("history row of no action") << DbFault::HistoryOfNoAction
                                              << "belongs to an action" << true;
    QTest::newRow("history row of a station that did no such thing")
        << DbFault::HistoryOfSilentStation << "who reported none" << true;
    QTest::newRow("batch half loaded") << DbFault::BatchHalfLoaded
                                       << "loaded whole or not at all" << true;
    QTest::newRow("loaded jig given another part") << DbFault::LoadedJigChanged
                                                   << "a loaded jig is never changed" << true;
    // The head of a batch still waiting may be given another part.
    QTest::newRow("planned jig given another part") << DbFault::PlannedBatchChanged
                                                    << "a loaded jig is never changed" << false;
    QTest::newRow("loaded counts moved") << DbFault::LoadedCountsMoved
                                         << "the counts its planner set" << true;
    QTest::newRow("week moved without a move") << DbFault::WeekMovedUnasked
                                               << "no week is skipped" << true;
    QTest::newRow("assembled part given another car's demand")
        << DbFault::OtherCarsDemand << "holds only a demand of that car" << true;
    QTest::newRow("completed car's part taken off its demand")
        << DbFault::CompletedDemandLeft << "filled by exactly one part assembled on it" << true;
    QTest::newRow("slot of a part in stock says another status")
        << DbFault::SlotOfAnotherStatus << "slots agree with the part" << true;
    QTest::newRow("stock row of a counted position miscounted")
        << DbFault::StockRowMiscounted << "stock rows match its unload counts" << true;
    QTest::newRow("stock row of no counted unload")
        << DbFault::StockRowOfNoCount << "stock rows match its unload counts" << true;
    // The totals stay as they were: only a check per car sees these.
    QTest::newRow("accept booked on another car")
        << DbFault::AcceptOfAnotherCar << "accepts and rejects match" << true;
    QTest::newRow("reject booked on another car")
        << DbFault::RejectOfAnotherCar << "accepts and rejects match" << true;
    // A unit the board gave to a car's part not marked given: the board would offer it again.
    QTest::newRow("board unit given but left free")
        << DbFault::BoardUnitTwice << "never offers one unit twice" << true;
}

namespace {

// Puts a fault of the road after the paint line into a worked line; false when the line has
// no row to put it into.
bool putRoadFault(Db &db, DbFault fault)
{
    // The same lookup as WorkedLine::id: the first row's "id", or 0 when there is none.
    const auto one = [&db](const char *sql, const QVariantList &params = {}) {
        const Recordset rs = db.query(QString::fromLatin1(sql), params);
        return rs.isEmpty() ? 0 : rs.first().integer(QStringLiteral("id"));
    };
    // An unloaded jig of one part a position, a part of it, a seeded completed car's part.
    const qint64 unloadedPlan = one("SELECT p.id AS id FROM plan p JOIN jig_header h "
                                    "ON h.id = p.jig_id WHERE p.status = 3 AND p.line = 'LINE1' "
                                    "AND h.batchtype = '1p' ORDER BY p.id");
    // When unloadedPlan is 0, the lookup matches no row and gives 0 as well.
    const qint64 unloadedPart = one("SELECT jd.id AS id FROM jig_detail jd JOIN plan p "
                                    "ON p.jig_id = jd.jig_id WHERE p.id = ?", {unloadedPlan});
    // A part on a car that waits for final inspection.
    const qint64 assembled = one("SELECT jd.id AS id FROM jig_detail jd JOIN finalproduct f "
                                 "ON f.sequence = jd.finalcar_id WHERE jd.status = 'Assembled' "
                                 "AND f.status = 'Assembled' ORDER BY jd.id");
    // The finalproduct id of that part's car, or 0 when no assembled part was found.
    const qint64 completion = one("SELECT f.id AS id FROM finalproduct f JOIN jig_detail jd "
                                  "ON jd.finalcar_id = f.sequence WHERE jd.id = ? "
                                  "AND f.status = 'Assembled'", {assembled});
    // Handled before the guard below because it needs only the unloaded part. The && keeps the
    // fcastout query from running when no unloaded part exists, and the insert's non-zero result
    // is the success.
    if (fault == DbFault::UnloadOverMovedPart) {
        // A relabel of the part at the rework cell, written before its Unload.
        return unloadedPart > 0
            && db.insert("demand_audit",
                         {{"id", -1}, {"jig_detail_id", unloadedPart},
                          {"location", stress::reworkCell}, {"status", "Mis-label"},
                          {"line", stress::reworkCell},
                          {"timestamp", db.query("SELECT fcastout FROM plan WHERE id=?",
                                                 {unloadedPlan}).first().dateTime("fcastout")
                                            .addSecs(-1)}}) != 0;
    }
    // The first counted row whose p_ok is set. Only the two count faults use it.
    const qint64 countRow = one("SELECT id FROM jig_detail_parts WHERE p_ok IS NOT NULL "
                                "ORDER BY id");
    // Every remaining fault needs both an unloaded part and an assembled car still waiting, so a
    // line without them reports false.
    if (unloadedPart == 0 || completion == 0)
        return false;
    switch (fault) {
    case DbFault::UnloadedTwice:
        // The row version is bumped with no second unload history row, so the plan row looks as
        // though it was written twice.
        db.exec("UPDATE plan SET rowver = rowver + 1 WHERE id = ?", {unloadedPlan});
        return true;
    case DbFault::UnloadHalfWritten:
        // Succeeds only if the part had at least one paintunload history row to delete.
        return db.exec("DELETE FROM demand_audit WHERE jig_detail_id = ? "
                       "AND location = 'paintunload'", {unloadedPart}) > 0;
    case DbFault::UnloadHistoryOfLoadedJig:
        // The user_id names station 2, the unload station of WorkedLine. The part comes from a jig
        // whose plan row is still at status 2.
        db.insert("demand_audit", {{"demand_id", 999}, {"location", "paintunload"},
                                   {"status", "Unloaded"}, {"user_id", "Station 2 - 9002"},
                                   {"jig_detail_id", one("SELECT jd.id AS id FROM jig_detail jd "
                                                         "JOIN plan p ON p.jig_id = jd.jig_id "
                                                         "WHERE p.status = 2")},
                                   {"line", "LINE1"}});
        return true;
    case DbFault::NegativeCount:
    case DbFault::CountsNotAddingUp:
        // A line with no counted row cannot take either count fault.
        if (countRow == 0)
            return false;
        // NegativeCount sets p_ng to -1 and raises p_empty by one. CountsNotAddingUp raises only
        // p_ok, so the row's counts no longer agree with one another.
        db.exec(fault == DbFault::NegativeCount
                    ? "UPDATE jig_detail_parts SET p_ng = -1, p_empty = p_empty + 1 WHERE id = ?"
                    : "UPDATE jig_detail_parts SET p_ok = p_ok + 1 WHERE id = ?", {countRow});
        return true;
    case DbFault::RelabelHalfWritten:
        // Removes the earliest row whose location ends in " reprint", leaving the rest of that
        // relabel in place. Succeeds only if exactly one row went.
        return db.exec("DELETE FROM demand_audit WHERE id = (SELECT MIN(id) FROM demand_audit "
                       "WHERE location LIKE '% reprint')") == 1;
    case DbFault::RelabelledTwice: {
        // The newest Mis-label row is copied field by field. The copy leaves out the id and
        // timestamp, so it reads as a second relabel of the same part.
        const Recordset old = db.query("SELECT * FROM demand_audit WHERE status = 'Mis-label' "
                                       "ORDER BY id DESC LIMIT 1");
        if (old.isEmpty())
            return false;
        db.insert("demand_audit", {{"demand_id", old.first().value("demand_id")},
                                   {"location", old.first().text("location")},
                                   {"status", "Mis-label"},
                                   {"user_id", old.first().text("user_id")},
                                   {"jig_detail_id", old.first().integer("jig_detail_id")},
                                   {"line", old.first().text("line")}});
        return true;
    }
    case DbFault::RelabelledPartLiveAgain:
        // Targets the relabelled part with the highest jig_detail id, not the latest audit row,
        // and puts it back to 'Mezzanine'.
        return db.exec("UPDATE jig_detail SET status = 'Mezzanine' WHERE id = (SELECT "
                       "MAX(jig_detail_id) FROM demand_audit WHERE status = 'Mis-label')") == 1;
    case DbFault::ScrapWrittenOver: {
        // A completion that read the part before its scrap takes it for a car after it.
        const qint64 scrapped = one("SELECT a.jig_detail_id AS id FROM demand_audit a "
                                    "WHERE a.status = 'Rejected' AND NOT EXISTS (SELECT 1 "
                                    "FROM demand_audit b WHERE b.jig_detail_id = "
                                    "a.jig_detail_id AND b.id > a.id) ORDER BY a.id DESC");
        // The user_id names station 5, the assembly station of WorkedLine.
        db.insert("demand_audit", {{"demand_id", 999}, {"location", "Assembly area"},
                                   {"status", "Assembled"}, {"user_id", "Station 5 - 9005"},
                                   {"jig_detail_id", scrapped}, {"line", "ASSY1"}});
        // The result reports whether a scrapped part was found at all.
        return scrapped > 0;
    }
    case DbFault::CompletionHalfWritten:
        // Removing the single Assembled history row leaves the part and its car marked Assembled
        // with no history behind them.
        return db.exec("DELETE FROM demand_audit WHERE jig_detail_id = ? "
                       "AND status = 'Assembled'", {assembled}) == 1;
    case DbFault::AssembledOnTwoCars: {
        // A second completion takes the part while it is still on its car.
        const qint64 other = one("SELECT d.id AS id FROM demand d JOIN jig_detail jd "
                                 "ON jd.demand_id = d.id WHERE jd.status = 'Mezzanine' "
                                 "AND d.car_id <> (SELECT finalcar_id FROM jig_detail "
                                 "WHERE id = ?) ORDER BY d.id", {assembled});
        db.insert("demand_audit", {{"demand_id", other}, {"location", "Assembly area"},
                                   {"status", "Assembled"}, {"user_id", "Station 5 - 9005"},
                                   {"jig_detail_id", assembled}, {"line", "ASSY1"}});
        // The result is false when no other car's demand was found.
        return other > 0;
    }
    case DbFault::AssembledOnNoCar:
        // Changes the part's finalcar_id, so the join to its completed car no longer finds a car
        // for it.
        db.exec("UPDATE jig_detail SET finalcar_id = 99999 WHERE id = ?", {assembled});
        return true;
    case DbFault::AcceptHalfWritten:
        // The car's status moves to Stock with no history rows for the acceptance.
        db.exec("UPDATE finalproduct SET status = 'Stock' WHERE id = ?", {completion});
        return true;
    case DbFault::RejectHalfWritten:
        // The car's status moves to Rejected QC with no history rows for the rejection.
        db.exec("UPDATE finalproduct SET status = 'Rejected QC' WHERE id = ?", {completion});
        return true;
    case DbFault::HistoryOfNoAction:
        // A history row whose status is 'Teleported', which no station action is expected to
        // write.
        db.insert("demand_audit", {{"demand_id", 999}, {"location", "Mezzanine"},
                                   {"status", "Teleported"}, {"user_id", "Station 3 - 9003"},
                                   {"jig_detail_id", unloadedPart}, {"line", "Mezzanine"}});
        return true;
    case DbFault::OtherCarsDemand: {
        // The lowest-id demand of any other car is put on the assembled part.
        const qint64 other = one("SELECT MIN(d.id) AS id FROM demand d WHERE d.car_id <> "
                                 "(SELECT finalcar_id FROM jig_detail WHERE id = ?)", {assembled});
        return db.exec("UPDATE jig_detail SET demand_id = ? WHERE id = ?", {other, assembled})
               == 1;
    }
    case DbFault::CompletedDemandLeft:
        // The assembled part gives up its car's demand, so that demand is left with no assembled
        // part filling it.
        return db.exec("UPDATE jig_detail SET demand_id = 999 WHERE id = ?", {assembled}) == 1;
    case DbFault::SlotOfAnotherStatus:
        // Targets the demand of a '1p' part in Mezzanine that is that demand's latest holder, and
        // writes 'Loaded' into the demand's jig1status slot.
        return db.exec("UPDATE demand SET jig1status = 'Loaded' WHERE id = (SELECT MIN(jd.demand_id) "
                       "FROM jig_detail jd JOIN jig_header h ON h.id = jd.jig_id "
                       "WHERE jd.status = 'Mezzanine' AND h.batchtype = '1p' "
                       "AND jd.demand_id NOT IN (0, 999) AND NOT EXISTS (SELECT 1 "
                       "FROM jig_detail c WHERE c.demand_id = jd.demand_id AND c.id > jd.id))")
               == 1;
    case DbFault::StockRowMiscounted:
        // Raises the first stock row's parts by one, away from the unload counts it came from.
        return db.exec("UPDATE stock SET parts = parts + 1 WHERE id = (SELECT MIN(id) FROM stock)")
               == 1;
    case DbFault::StockRowOfNoCount:
        // A stock row for a part of the unloaded jig, with no counted unload behind it.
        db.insert("stock", {{"code", "A1"}, {"colour", "RED"}, {"source", "LINE1"},
                            {"jig_detail_id", unloadedPart}, {"status", "Unloaded"},
                            {"parts", 1}});
        return true;
    case DbFault::AcceptOfAnotherCar:
    case DbFault::RejectOfAnotherCar: {
        // One car's decision moves to another car: as many completions decided as before.
        const char *word = fault == DbFault::AcceptOfAnotherCar ? "Stock" : "Rejected QC";
        const qint64 decided = one("SELECT MAX(id) AS id FROM finalproduct WHERE status = ?",
                                   {word});
        if (decided == 0)
            return false;
        db.exec("UPDATE finalproduct SET status = 'Assembled' WHERE id = ?", {decided});
        db.exec("UPDATE finalproduct SET status = ? WHERE id = ?", {word, completion});
        return true;
    }
    case DbFault::HistoryOfSilentStation:
        // The user_id names station 9, the board station of WorkedLine, on a Mezzanine OK row of a
        // kind that station does not write.
        db.insert("demand_audit", {{"demand_id", 999}, {"location", "Mezzanine"},
                                   {"status", "OK"}, {"user_id", "Station 9 - 9009"},
                                   {"jig_detail_id", unloadedPart}, {"line", "Mezzanine"}});
        return true;
    // Faults not handled here report false, and the caller's QVERIFY2 then fails.
    default:
        return false;
    }
}

// Puts a fault into the worked line's plan; false when the plan has no row to put it into.
bool putPlanFault(WorkedLine &line, DbFault fault)
{
    // Plan faults go into the planners' database, not into the line database.
    Db &plan = *line.floor.plan.db;
    // Computed for every plan fault, though only the loaded-jig and counts faults use it.
    const qint64 loaded = line.plannerLoadedBatch();
    switch (fault) {
    case DbFault::BatchHalfLoaded: {
        // The last jig of a loaded batch of several.
        const Recordset rs = plan.query(QStringLiteral(
            "SELECT MAX(plan_urn) AS urn FROM paintplan WHERE status=2 AND ofnumber>1"));
        return plan.exec(QStringLiteral("UPDATE paintplan SET status=1 WHERE plan_urn=?"),
                         {rs.first().integer("urn")}) == 1;
    }
    case DbFault::LoadedJigChanged:
    case DbFault::PlannedBatchChanged: {
        // LoadedJigChanged edits the batch a planner reported loaded. PlannedBatchChanged edits
        // the highest still-planned jig with ofnumber 1, which the checker must let pass.
        const qint64 urn = fault == DbFault::LoadedJigChanged
            ? loaded
            : plan.query(QStringLiteral("SELECT MAX(plan_urn) AS urn FROM paintplan "
                                        "WHERE status=1 AND ofnumber=1"))
                  .first().integer("urn");
        return urn > 0
            && plan.exec(QStringLiteral("UPDATE paintplan SET description='Tailgate', "
                                        "colour='Polar white' WHERE plan_urn=?"), {urn}) == 1;
    }
    case DbFault::LoadedCountsMoved:
        // A part of the batch written as rework that its planner set as new.
        return loaded > 0
            && plan.exec(QStringLiteral(
                   "UPDATE paintplan SET virginin=virginin-1, reworkin=reworkin+1 "
                   "WHERE plan_urn=(SELECT MIN(plan_urn) FROM paintplan WHERE plan_urn>=? "
                   "AND status=2 AND virginin>0)"), {loaded}) == 1;
    case DbFault::WeekMovedUnasked:
        // Advances the current week with no logged move.
        return plan.exec(QStringLiteral("UPDATE setup SET currentweek=currentweek+1")) == 1;
    default:
        return false;
    }
}

} // namespace

// Works a sound line, puts one fault into it, and runs the database, log and queue checks on one
// report. The test passes when the row's phrase appears exactly when the row says it is reported.
void StressFloor::checkerFindsDatabaseFaults()
{
    QFETCH(DbFault, fault);
    QFETCH(QString, rule);
    QFETCH(bool, reported);
    WorkedLine line;
    QVERIFY2(line.why.isEmpty(), qPrintable(line.why));
    Db &db = *line.floor.db;
    const qint64 loaded = line.loadedPart();
    const qint64 planned = line.plannedPart();
    // Several faults below are built on these two parts, so the worked line must have produced
    // both.
    QVERIFY(loaded > 0 && planned > 0);
    switch (fault) {
    case DbFault::SecondLoadHistory:
    case DbFault::HistoryOfPlannedJig:
        // An extra Loaded history row, either on a part already loaded or on one still planned.
        db.insert("demand_audit", {{"demand_id", 999}, {"location", "tovrane"},
                                   {"status", "Loaded"},
                                   {"jig_detail_id",
                                    fault == DbFault::SecondLoadHistory ? loaded : planned}});
        break;
    case DbFault::PlanMovedTwice:
        // The loaded part's plan row gets a bumped version with no second load behind it.
        db.exec("UPDATE plan SET rowver = rowver + 1 WHERE jig_id = "
                "(SELECT jig_id FROM jig_detail WHERE id = ?)", {loaded});
        break;
    case DbFault::PositionLeftPlanned:
        // The loaded part is marked Planned although its jig is on the line.
        db.exec("UPDATE jig_detail SET status = 'Planned' WHERE id = ?", {loaded});
        break;
    case DbFault::DemandTwice:
        // The planned part takes the loaded part's demand, so both hold it at once.
        db.exec("UPDATE jig_detail SET demand_id = (SELECT demand_id FROM jig_detail "
                "WHERE id = ?) WHERE id = ?", {loaded, planned});
        break;
    case DbFault::ReworkBesideHolder:
    case DbFault::ReworkAndItsRepaint: {
        const qint64 demand = db.query("SELECT demand_id FROM jig_detail WHERE id=?", {loaded})
                                  .first().integer("demand_id");
        const qint64 plannedJig = db.query("SELECT jig_id FROM jig_detail WHERE id=?", {planned})
                                      .first().integer("jig_id");
        const bool repaint = fault == DbFault::ReworkAndItsRepaint;
        // For the repaint case, the loaded part's jig is marked unloaded and the part goes to
        // rework. The new row then joins as a Planned later holder of the same demand. Without
        // this, the new row is a second Rework holder.
        if (repaint) {
            // Its jig came off the line, the part for rework; the repaint joins a planned jig.
            db.exec("UPDATE plan SET status = 3 WHERE jig_id = "
                    "(SELECT jig_id FROM jig_detail WHERE id = ?)", {loaded});
            db.exec("UPDATE jig_detail SET status = 'Rework' WHERE id = ?", {loaded});
        }
        db.insert("jig_detail", {{"jig_id", plannedJig}, {"code", "REPAINT"},
                                 {"status", repaint ? "Planned" : "Rework"},
                                 {"demand_id", demand}, {"lastprocess", 1}});
        break;
    }
    case DbFault::CountedRowOfPlannedPart:
        // A counted-parts row for a part that was never loaded.
        db.insert("jig_detail_parts", {{"jig_detail_id", planned}, {"loaded", 1}, {"empty", 0}});
        break;
    case DbFault::HeaderWithoutPlan:
        // A jig header written with no plan row of its own.
        db.insert("jig_header", {{"jigcode", "JIG-A"}, {"status", "Planned"},
                                 {"line", stress::floorCell}});
        break;
    case DbFault::UnfinishedReplacement:
        // The loaded jig's plan row gets replaced_by = 0.
        db.exec("UPDATE plan SET replaced_by = 0 WHERE jig_id = "
                "(SELECT jig_id FROM jig_detail WHERE id = ?)", {loaded});
        break;
    case DbFault::PutBackUnmarked:
        // The jig's rework planned again with no mark on the plan row it comes from.
        db.insert("plan", {{"jig_id", db.query("SELECT jig_id FROM jig_detail WHERE id=?",
                                               {planned}).first().integer("jig_id")},
                           {"status", 1}, {"plan_comment", "Rework"},
                           {"line", stress::floorCell}});
        break;
    case DbFault::LossRowWithoutLoad:
        // A loss row for a part whose jig was never loaded.
        db.insert("fitpointlosses", {{"jig_detail_id", planned}, {"reason", "Other"},
                                     {"qty", 1}});
        break;
    case DbFault::LossRowOfAnotherUser:
        // Fails the test if the worked line wrote no loss row to change.
        QVERIFY(db.exec("UPDATE fitpointlosses SET user_id = 'Someone Else' WHERE id = "
                        "(SELECT MIN(id) FROM fitpointlosses)") == 1);
        break;
    case DbFault::LockNeverFreed:
        // The recalculation lock is dated a day ahead, so it is never seen as free.
        db.exec("UPDATE settings SET lockedtime = ?", {Clock::now().addDays(1)});
        break;
    case DbFault::BatchHalfLoaded:
    case DbFault::LoadedJigChanged:
    case DbFault::PlannedBatchChanged:
    case DbFault::LoadedCountsMoved:
    case DbFault::WeekMovedUnasked:
        QVERIFY2(putPlanFault(line, fault), "the worked plan has nothing to put the fault into");
        break;
    case DbFault::BoardUnitTwice:
        // The fault goes in through options.afterBoardRebuild below, once the checker has rebuilt
        // the board.
        break;   // put in after the checker's board rebuild
    default:
        QVERIFY2(putRoadFault(db, fault), "the worked line has nothing to put the fault into");
        break;
    }
    stress::CheckOptions options = line.floor.checkOptions();
    bool freed = false;
    if (fault == DbFault::BoardUnitTwice) {
        // After the checker's rebuild, the lowest-id unit that this board marked utilised is
        // cleared. `freed` records whether exactly one row changed, so the test can tell a real
        // fault from a board that gave nothing.
        options.afterBoardRebuild = [&freed](Db &db, const QString &board) {
            freed = db.exec("UPDATE expstock SET utilised = 0 WHERE station = ? AND id = "
                            "(SELECT MIN(id) FROM expstock WHERE station = ? AND utilised <> 0)",
                            {board, board}) == 1;
        };
    }
    stress::InvariantReport report;
    stress::checkDatabase(db, options, report);
    stress::checkLogs(db, options, line.events, report);
    stress::checkQueueAfterRecalc(db, options, report);
    QVERIFY2(fault != DbFault::BoardUnitTwice || freed, "the board gave no unit on the line");
    const QString all = report.violations.join(QLatin1Char('\n'));
    // A row marked false must leave its phrase out of every violation, and a row marked true must
    // produce it.
    QVERIFY2(all.contains(rule) == reported,
             qPrintable(QStringLiteral("\"%1\" %2 in:\n%3")
                            .arg(rule, reported ? "not reported" : "reported", all)));
}

void StressFloor::checkerFindsLogFaults_data()
{
    using E = QVector<stress::LogEvent>;
    QTest::addColumn<E>("events");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("reported");   // false: a sound log the rule must pass
    // The event names come from the shared constants, so these logs use the same words the station
    // driver writes.
    const QString taken = stress::LogEventName::LockTaken;
    const QString freeing = stress::LogEventName::LockFreeing;
    const QString begin = stress::LogEventName::Begin;
    const QString done = stress::LogEventName::Done;
    const QString ready = stress::LogEventName::Ready;
    // Station 2 takes the lock at 150 while station 1 has held it since 100 and frees it only at
    // 200.
    QTest::newRow("two holds at once")
        << E{logEvent(100, 1, taken), logEvent(150, 2, taken), logEvent(200, 1, freeing),
             logEvent(250, 2, freeing)}
        << "never held by two stations" << true;
    // A station killed while it held the lock still holds it in the database.
    QTest::newRow("hold of a killed station")
        << E{logEvent(100, 1, taken), logEvent(120, 1, ready), logEvent(150, 2, taken),
             logEvent(160, 2, freeing)}
        << "never freed" << true;
    // Station 2 begins and ends a recalculation between 200 and 300, inside station 1's hold from
    // 100 to 500.
    QTest::newRow("recalculation inside a hold")
        << E{logEvent(100, 1, taken), logEvent(200, 2, begin, {"0", "recalc"}),
             logEvent(300, 2, done, {"0", "recalc", "Done"}), logEvent(500, 1, freeing)}
        << "no recalculation runs" << true;
    // Both stations report the same Done fields for jig 1 as Loaded.
    QTest::newRow("one jig loaded by two stations")
        << E{logEvent(100, 1, begin, {"0", "load"}),
             logEvent(110, 1, done, {"0", "load", "Loaded", "1", "position", "0", "1"}),
             logEvent(120, 2, begin, {"0", "load"}),
             logEvent(130, 2, done, {"0", "load", "Loaded", "1", "position", "0", "1"})}
        << "reported loaded by two stations" << true;
    // The Load reports a loss row in its fields, and the database was seeded with 0 actions, so no
    // such row exists.
    QTest::newRow("loss row reported but not written")
        << E{logEvent(100, 1, begin, {"0", "load"}),
             logEvent(110, 1, done, {"0", "load", "Loaded", "1", "position", "1", "1", "1"})}
        << "the loss rows its Load reported" << true;
    // Jig 7 goes back to the plan twice: once by a replan and once by an Unload that also reports
    // Planned.
    QTest::newRow("one jig put back into the plan twice")
        << E{logEvent(100, 1, begin, {"0", "replan"}),
             logEvent(110, 1, done, {"0", "replan", "Planned", "7"}),
             logEvent(120, 2, begin, {"0", "unload"}),
             logEvent(130, 2, done, {"0", "unload", "Unloaded", "7", "position", "Planned", "9"})}
        << "goes back into the plan once" << true;
    QTest::newRow("comment reported but not written")
        << E{logEvent(100, 1, begin, {"0", "comment"}),
             logEvent(110, 1, done, {"0", "comment", "Written", "5"})}
        << "written as often as it was done" << true;
    QTest::newRow("booking reported but not written")
        << E{logEvent(100, 3, begin, {"0", "book"}),
             logEvent(110, 3, done, {"0", "book", "Booked", "OK", "5"})}
        << "written as often as it was done" << true;
    const QString error = stress::LogEventName::Error;
    // A Ready event tells the checker that station 2 is an unload station. The following rows
    // reuse it.
    const stress::LogEvent unloadStation = logEvent(10, 2, ready, {"4711", "unload"});
    // The only unload refuses, so the unload kind wrote nothing.
    QTest::newRow("a kind of station that wrote nothing")
        << E{unloadStation, logEvent(100, 2, begin, {"0", "unload"}),
             logEvent(110, 2, done, {"0", "unload", "Refused", "5", "position"})}
        << "every kind of station writes" << true;
    // An error with a database message fails the run even though the retry succeeds.
    QTest::newRow("an action failed with a database message")
        << E{unloadStation, logEvent(100, 2, begin, {"0", "unload"}),
             logEvent(110, 2, error, {"0", "unload", "The database could not carry out the "
                                                     "action: no such column"}),
             logEvent(120, 2, begin, {"1", "unload"}),
             logEvent(130, 2, done, {"1", "unload", "Unloaded", "5", "position"})}
        << "fails only by a collision" << true;
    // The same run as the row before it, but the error carries the Collision marker, which the
    // rule must accept.
    QTest::newRow("an action refused as a collision")
        << E{unloadStation, logEvent(100, 2, begin, {"0", "unload"}),
             logEvent(110, 2, error, {"0", "unload", "Another station changed this record",
                                      stress::LogEventName::Collision}),
             logEvent(120, 2, begin, {"1", "unload"}),
             logEvent(130, 2, done, {"1", "unload", "Unloaded", "5", "position"})}
        << "fails only by a collision" << false;
    // The planner's screen showed week 48 and the line went on to the week it stands at, 50:
    // week 49 was never loaded.
    QTest::newRow("week skipped")
        << E{logEvent(100, 7, begin, {"0", "planweek"}),
             logEvent(105, 7, stress::LogEventName::Aim, {"48"}),
             logEvent(110, 7, done, {"0", "planweek", "Moved", "48", "50", "Plan"})}
        << "no week is skipped" << true;
}

// Checks only the logs, against a line seeded for 0 actions, so each row's events alone decide the
// result.
void StressFloor::checkerFindsLogFaults()
{
    QFETCH(QVector<stress::LogEvent>, events);
    QFETCH(QString, rule);
    QFETCH(bool, reported);
    Floor floor(TestStation::Engine::SQLite, 0);
    stress::InvariantReport report;
    stress::checkLogs(*floor.db, floor.checkOptions(), events, report);
    const QString all = report.violations.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(rule) == reported,
             qPrintable(QStringLiteral("\"%1\" %2 in:\n%3")
                            .arg(rule, reported ? "not reported" : "reported", all)));
}

// Every Unload fails on a database message (a trigger refuses the unload's history rows):
// nothing is left half written, but the run fails all the same.
void StressFloor::checkerFindsFailedActions()
{
    // The trigger is written in SQLite syntax, and WorkedLine always runs on SQLite. It is
    // installed before any station starts, so every paintunload history insert aborts.
    WorkedLine line([](Db &db) {
        db.exec(QStringLiteral(
            "CREATE TRIGGER unload_refused BEFORE INSERT ON demand_audit "
            "WHEN NEW.location = 'paintunload' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // The stations must still exit cleanly. The failed actions show only in their logs and in the
    // checker's report.
    QVERIFY2(line.why.isEmpty(), qPrintable(line.why));
    const stress::InvariantReport report =
        stress::checkFloor(*line.floor.db, line.floor.checkOptions(), line.events);
    const QString all = report.violations.join(QLatin1Char('\n'));
    // Both rules must be reported: one for an unload kind that wrote nothing, and one for failures
    // that are not collisions.
    for (const QString &rule : {QStringLiteral("the unload stations' unload actions wrote "
                                               "nothing"),
                                QStringLiteral("fails only by a collision")})
        QVERIFY2(all.contains(rule), qPrintable(QStringLiteral("\"%1\" not reported in:\n%2")
                                                    .arg(rule, all)));
}

// Gives a QCoreApplication without a GUI, which start() needs for applicationDirPath().
QTEST_GUILESS_MAIN(StressFloor)
#include "stress_floor.moc"
