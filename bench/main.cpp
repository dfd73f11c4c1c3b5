// The benchmark of the cells' operator actions at plant scale: seeds a database of the chosen
// scale through the program's own schema code, times the actions on the stations' own screens
// to the next screen painted, and writes one table per engine and scale.

#include "operations.h"
#include "report.h"
#include "scale.h"
#include "planseed.h"
#include "seed.h"

#include "platform/clock.h"
#include "platform/settingsfiles.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

const QString line = QStringLiteral("LINE1");
// The line the batch planner plans, in its own database.
const QString planLine = QStringLiteral("1");
// The weeks of the planner's line planned ahead of its week in the plan "weeks-ahead".
constexpr int weeksAhead = 10;

// The parsed command line. parseOptions sets every field except `only`, which stays empty unless
// --only is given; an empty `only` is what lets main write the figure files and the table files.
struct Options
{
    Scale scale;
    QString plan = weekPlan;
    QStringList engines;
    // After parseOptions these are clamped: runs is at least 1 and warmup at least 0.
    int runs = 100;
    int warmup = 2;
    QString pgHost = QStringLiteral("127.0.0.1");
    // Zero means no port was given; parseOptions refuses a postgresql engine while this is zero or
    // less.
    int pgPort = 0;
    QString work;
    QString out;
    bool keep = false;
    QStringList only;
};

// Progress goes to stderr and is flushed at once, so each line shows as soon as a long seeding or
// timing step starts; the result tables go to stdout.
void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

// Runs one statement on the server's own database (creating and dropping the bench's).
void pgAdmin(const Options &o, const QString &sql)
{
    // seed::pgAdmin reports failure as error text and returns an empty string on success. Here the
    // text becomes a Fault, which main catches, reports and answers with exit code 1.
    const QString error = seed::pgAdmin(o.pgHost, o.pgPort, sql);
    if (!error.isEmpty())
        throw Fault(QStringLiteral("PostgreSQL server at %1:%2: %3")
                          .arg(o.pgHost).arg(o.pgPort).arg(error));
}

// A fresh, empty database of the engine, and the connection settings a station uses for it.
DbConfig freshDatabase(const Options &o, const QString &engine, const QString &folder)
{
    DbConfig config;
    // On PostgreSQL there is one database per scale, e.g. "floorbench_large". Dropping it WITH
    // (FORCE) ends any sessions an earlier kept or aborted run left on it, so the CREATE that
    // follows never meets an existing name.
    if (engine == QLatin1String("postgresql")) {
        config.engine = DbConfig::Engine::PostgreSQL;
        config.host = o.pgHost;
        config.port = o.pgPort;
        config.name = QStringLiteral("floorbench_") + o.scale.name;
        config.user = QStringLiteral("postgres");
        pgAdmin(o, QStringLiteral("DROP DATABASE IF EXISTS ") + config.name
                       + QStringLiteral(" WITH (FORCE)"));
        pgAdmin(o, QStringLiteral("CREATE DATABASE ") + config.name);
    } else {
        // On SQLite the folder is made first, then files from an earlier run are removed before a
        // new file is created, so seeding always starts from an empty database.
        QDir().mkpath(folder);
        config.folder = QDir(folder).absolutePath();
        seed::removeDatabaseFiles(config);
        createDatabaseFile(config);
    }
    return config;
}

// A station folder whose settings name the benchmark's database.
QString makeStation(const QString &root, const DbConfig &config, seed::StationFiles files)
{
    // The folder is wiped so no settings from a previous run survive. `files` is taken by value,
    // so each call can set its own folders without touching the caller's copy.
    QDir(root).removeRecursively();
    files.dbFolder = root + QStringLiteral("/db");
    files.labelFolder = root + QStringLiteral("/labels");
    // PostgreSQL settings carry the whole connection (engine, host, port, name, user). On SQLite
    // the station's own "db" subfolder, set just above, is replaced by the benchmark's database
    // folder, so the station opens the seeded file.
    if (config.engine == DbConfig::Engine::PostgreSQL) {
        files.database = {QStringLiteral("postgresql"), config.host,
                          QString::number(config.port), config.name, config.user};
    } else {
        files.dbFolder = config.folder;
    }
    // writeStationFiles returns error text, which is empty on success.
    if (const QString error = seed::writeStationFiles(root, files); !error.isEmpty())
        throw Fault(QStringLiteral("the station folder cannot be made: ") + error);
    return root;
}

// The batch planner's plan folder: its own SQLite "paintsystem.db", or on PostgreSQL the
// benchmark's database, named by the folder's "database.txt" (a plant may keep both schemas
// in one database). The planner machine's files point at the folder.
DbConfig makePlanFolder(const DbConfig &stations, const QString &folder,
                        const QString &driveRoot)
{
    // The plan folder is made empty on every run, like the station folders.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    DbConfig config = stations;
    // On PostgreSQL the returned config is the stations' own, and "database.txt" names that
    // database. On SQLite it is a separate "paintsystem" file inside the plan folder.
    if (stations.engine == DbConfig::Engine::PostgreSQL) {
        if (!writeItems(QDir(folder).filePath(QStringLiteral("database.txt")),
                        {{QStringLiteral("postgresql"), stations.host,
                          QString::number(stations.port), stations.name, stations.user}}))
            throw Fault(QStringLiteral("the plan folder cannot be made"));
    } else {
        config.folder = QDir(folder).absolutePath();
        config.databaseName = QStringLiteral("paintsystem");
        createDatabaseFile(config);
    }
    // The planner machine's files under `driveRoot` are written for `planLine` and point at
    // `folder`.
    if (const QString error = seed::writePlannerFiles(driveRoot, folder, planLine);
        !error.isEmpty())
        throw Fault(error);
    return config;
}

// Runs one engine: all its files go under "<work>/<scale>-<engine>", e.g.
// "bench-work/small-sqlite", with db, plan, drive and station subfolders. It seeds, times every
// operation, then removes it all unless --keep. It returns the timings plus a note describing the
// run.
EngineRun benchEngine(const Options &o, const QString &engine, const QString &program)
{
    const QString base = QDir(o.work).absoluteFilePath(o.scale.name + QLatin1Char('-') + engine);
    const QString dbFolder = base + QStringLiteral("/db");
    const DbConfig config = freshDatabase(o, engine, dbFolder);
    // Seeding and timing use one fixed instant, so every run, engine and scale sees the same
    // "now".
    const QDateTime now = wallClock(QDate(2024, 3, 14), QTime(10, 0));

    EngineRun run;
    run.engine = engine;
    run.scale = o.scale.name;
    run.plan = o.plan;
    // Only the weeks-ahead plan seeds the extra weeks (10); the week plan seeds none.
    const int ahead = o.plan == weeksAheadPlan ? weeksAhead : 0;
    double seedSeconds = 0;
    const QString planFolder = base + QStringLiteral("/plan");
    const QString driveRoot = base + QStringLiteral("/drive");
    // The plan folder is made before seeding, because on SQLite the planner's database file is
    // only created there.
    const DbConfig planConfig = makePlanFolder(config, planFolder, driveRoot);
    {
        // Seeding has connections of its own, with the page cache it needs to build the
        // indexes; nothing is timed on them.
        Db seeding(config);
        Db planSeeding(planConfig, Db::Schema::AsItIs);
        // The clock is pinned to `now` only while seeding and released before the timing block
        // opens its own connections.
        Clock::pin(now);
        say(QStringLiteral("[%1 %2] seeding %3 plan rows, %4 part rows, %5 history rows, "
                           "%3 batch plan rows, %6 weeks of batch plan ahead")
                .arg(engine, o.scale.name).arg(o.scale.planRows).arg(o.scale.partRows())
                .arg(o.scale.historyRows()).arg(ahead));
        QElapsedTimer timer;
        timer.start();
        seedScale(seeding, o.scale, line, now);
        seedPlanScale(planSeeding, o.scale, planLine, now, ahead);
        // The server writes the seeded rows out now rather than during the timing, and the
        // SQLite log is folded into the file: the timed actions do not share the disk with
        // the write-back of millions of rows.
        if (config.engine == DbConfig::Engine::PostgreSQL) {
            pgAdmin(o, QStringLiteral("CHECKPOINT"));
        } else {
            for (Db *seeded : {&seeding, &planSeeding})
                seeded->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // Seed time includes the checkpoint, since flushing is part of getting the rows onto disk.
        seedSeconds = double(timer.elapsed()) / 1000.0;
        Clock::release();
        say(QStringLiteral("[%1 %2] seeded in %3 s").arg(engine, o.scale.name)
                .arg(seedSeconds, 0, 'f', 1));
    }
    {
        // The benchmark's own rows go through connections as the program opens them; the
        // screens open theirs from the station folders.
        Db db(config);
        // The seeding connections have closed at the end of the block above; these connections,
        // opened as the program opens them, are the ones the bench writes its own rows through.
        Db planDb(planConfig, Db::Schema::AsItIs);
        OperationBench::Setup setup;
        setup.line = line;
        setup.now = now;
        setup.runs = o.runs;
        setup.warmup = o.warmup;
        // The bench is told how many jigs of history were seeded, which is the scale's plan row
        // count.
        setup.historyJigs = o.scale.planRows;
        setup.stationRoot =
            makeStation(base + QStringLiteral("/station"), config, seed::StationFiles());
        // Named stations are siblings of "station" under `base`. The lambda captures `base` and
        // `config` by reference; both outlive `bench`, which lives only in this block.
        setup.station = [&](const QString &name, const seed::StationFiles &files) {
            return makeStation(base + QLatin1Char('/') + name, config, files);
        };
        setup.planFolder = planFolder;
        setup.planDriveRoot = driveRoot;
        setup.planLine = planLine;
        setup.program = program;
        setup.only = o.only;
        OperationBench bench(db, planDb, setup);
        // runAll calls back with each operation's name before timing it, which produces the
        // progress lines.
        run.timings = bench.runAll([&](const QString &what) {
            say(QStringLiteral("[%1 %2] timing %3").arg(engine, o.scale.name, what));
        });
        run.note = QStringLiteral("%1 plan rows, %2 part rows, %3 history rows (seeded in %4 s); "
                                  "%5 timed runs each after %6 warm-up; %7 cores")
                       .arg(o.scale.planRows).arg(o.scale.partRows()).arg(o.scale.historyRows())
                       .arg(seedSeconds, 0, 'f', 1).arg(o.runs).arg(o.warmup)
                       .arg(QThread::idealThreadCount());
        if (ahead > 0)
            run.note += QStringLiteral("; the planner's line planned %1 weeks ahead, 1,600 jigs "
                                       "a week").arg(ahead);
    }
    // Connections kept open across screens are closed before the database and folders are removed,
    // so the removal does not run under open handles.
    Db::closeKeptConnections();
    if (!o.keep) {
        if (engine == QLatin1String("postgresql"))
            pgAdmin(o, QStringLiteral("DROP DATABASE IF EXISTS ") + config.name
                           + QStringLiteral(" WITH (FORCE)"));
        // The whole base folder goes on both engines: on PostgreSQL it still holds the plan, drive
        // and station folders.
        QDir(base).removeRecursively();
    }
    return run;
}

// On any bad value this prints one message and returns nullopt, and main exits with 2. --help is
// handled inside parser.process.
std::optional<Options> parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the cells' operator actions on a database of plant size."));
    parser.addHelpOption();
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("small (1k plan rows), medium (100k) or "
                                                  "large (1M)."),
                                   QStringLiteral("name"), QStringLiteral("small"));
    const QCommandLineOption large(QStringLiteral("large"),
                                   QStringLiteral("Same as --scale large."));
    const QCommandLineOption engine(QStringLiteral("engine"),
                                    QStringLiteral("sqlite, postgresql or both."),
                                    QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Timed runs per operation."),
                                  QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption warmup(QStringLiteral("warmup"),
                                    QStringLiteral("Untimed runs before them."),
                                    QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption pgHost(QStringLiteral("pg-host"), QStringLiteral("PostgreSQL host."),
                                    QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption pgPort(QStringLiteral("pg-port"),
                                    QStringLiteral("PostgreSQL port (a throw-away server)."),
                                    QStringLiteral("port"));
    const QCommandLineOption work(QStringLiteral("work"),
                                  QStringLiteral("Folder for the databases and station."),
                                  QStringLiteral("dir"), QStringLiteral("bench-work"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the results."),
                                 QStringLiteral("dir"), QStringLiteral("bench-results"));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Keep the seeded databases afterwards."));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Time only these operations, for a profiler "
                                                 "(comma list of refresh, recalc, load12, load4, "
                                                 "empties, replan, addjig, checkpstatus, comment, "
                                                 "unload, status, assembly, board, planner, "
                                                 "signin)."),
                                  QStringLiteral("names"));
    const QCommandLineOption plan(QStringLiteral("plan"),
                                  QStringLiteral("The batch planner's plan: week (a week of "
                                                 "plan after the history) or weeks-ahead (the "
                                                 "same with ten more weeks of its line planned "
                                                 "after it)."),
                                  QStringLiteral("name"), weekPlan);
    parser.addOptions(
        {scale, large, engine, runs, warmup, pgHost, pgPort, work, out, keep, only, plan});
    parser.process(app);

    Options o;
    // --large wins over whatever --scale says.
    const auto chosen = scaleByName(parser.isSet(large) ? QStringLiteral("large")
                                                         : parser.value(scale));
    if (!chosen) {
        say(QStringLiteral("Unknown scale \"%1\": use small, medium or large.")
                .arg(parser.value(scale)));
        return std::nullopt;
    }
    o.scale = *chosen;
    o.plan = parser.value(plan);
    if (o.plan != weekPlan && o.plan != weeksAheadPlan) {
        say(QStringLiteral("Unknown plan \"%1\": use week or weeks-ahead.").arg(o.plan));
        return std::nullopt;
    }
    const QString e = parser.value(engine);
    if (e == QLatin1String("both"))
        o.engines = {QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    else if (e == QLatin1String("sqlite") || e == QLatin1String("postgresql"))
        o.engines = {e};
    else {
        say(QStringLiteral("Unknown engine \"%1\": use sqlite, postgresql or both.").arg(e));
        return std::nullopt;
    }
    // toInt gives 0 for text that is not a number, so "--runs x" becomes 1 run and "--warmup x"
    // becomes 0 warm-ups.
    o.runs = qMax(1, parser.value(runs).toInt());
    o.warmup = qMax(0, parser.value(warmup).toInt());
    o.pgHost = parser.value(pgHost);
    // Without --pg-port the value is empty and converts to 0, which the check below rejects for
    // postgresql.
    o.pgPort = parser.value(pgPort).toInt();
    if (o.engines.contains(QStringLiteral("postgresql")) && o.pgPort <= 0) {
        say(QStringLiteral("PostgreSQL needs --pg-port of a running throw-away server "
                           "(scripts/bench.sh starts one)."));
        return std::nullopt;
    }
    o.work = parser.value(work);
    o.out = parser.value(out);
    o.keep = parser.isSet(keep);
    // Empty parts are dropped, so "load12,,unload" names two operations.
    if (parser.isSet(only))
        o.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    // The benchmark passes its own executable path as `program`. Arguments with --signin-child go
    // straight to signInChild, before QApplication exists and before the parser could reject the
    // unknown option.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--signin-child") == 0)
            return signInChild(argc, argv);
    }
    // The screens are built and painted off screen; the benchmark never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(app);
    // Exit code 2 is for bad options; 1 is for a failed run or an unwritable table.
    if (!options)
        return 2;
    const Options &o = *options;
    QDir().mkpath(o.out);

    QVector<EngineRun> runs;
    try {
        for (const QString &engine : o.engines) {
            runs.append(benchEngine(o, engine, QCoreApplication::applicationFilePath()));
            // Each engine's figures are written right after its run, so if a later engine throws,
            // the earlier engine's .tsv is already on disk.
            if (o.only.isEmpty())   // a profiling run leaves the figures of full runs alone
                writeFigures(QDir(o.out).filePath(resultName(engine, o.scale.name, o.plan)
                                                  + QStringLiteral(".tsv")),
                             runs.last());
        }
    } catch (const Fault &e) {
        say(QStringLiteral("Benchmark failed: ") + e.message());
        return 1;
    } catch (const std::exception &e) {
        say(QStringLiteral("Benchmark failed: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }

    // The ratios use the figures of this run, or those a run before left in the folder.
    const auto figures = [&](const QString &engine, const QString &scale, const QString &plan) {
        return readFigures(QDir(o.out).filePath(resultName(engine, scale, plan)
                                                + QStringLiteral(".tsv")));
    };
    for (const EngineRun &run : std::as_const(runs)) {
        // Three comparisons are passed: SQLite at the same scale and plan, the same engine at
        // medium scale, and the same engine and scale on the week plan. For example, postgresql
        // large weeks-ahead is compared with sqlite-large-weeks-ahead,
        // postgresql-medium-weeks-ahead and postgresql-large-week.
        const QString table =
            renderTable(run, figures(QStringLiteral("sqlite"), run.scale, run.plan),
                        figures(run.engine, QStringLiteral("medium"), run.plan),
                        figures(run.engine, run.scale, weekPlan));
        std::printf("\n%s", qPrintable(table));
        // A profiling run prints its table but writes no file, so full runs' tables stay as they
        // were.
        if (!o.only.isEmpty())
            continue;
        const QString path = QDir(o.out).filePath(resultName(run.engine, run.scale, run.plan)
                                                  + QStringLiteral(".txt"));
        QFile file(path);
        // Truncate replaces any table an earlier run of the same engine, scale and plan wrote
        // here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            say(QStringLiteral("Cannot write ") + path);
            return 1;
        }
        file.write(table.toUtf8());
        std::printf("(written to %s)\n", qPrintable(QDir(path).absolutePath()));
    }
    std::fflush(stdout);
    return 0;
}
