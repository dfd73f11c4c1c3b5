/*
 * Runs one headless station process for the stress runs. stationMain turns the command line into
 * DriverOptions, opens the log and the database, has makeDriver build the driver for the station
 * kind, prints "ready" and calls run. StationDriver::run carries out a fixed number of actions,
 * each chosen by nextAction and performed by runAction, logging Begin and then Done or Error, with
 * a random pause after each. Every random choice goes through below, which draws from one
 * generator seeded with --seed. The free helpers supply awkward inputs, outcome names and the
 * tables that say which outcomes count as writes.
 */
#include "stationdriver.h"

#include "stressfloor.h"

#include "platform/fault.h"
#include "platform/settingsfiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>
#include <cstdio>
#include <stdexcept>

namespace stress {

// Awkward comment inputs: quotes, SQL-like text, printf-style markers, non-ASCII text, whitespace
// only, a null QString and a 300-character string.
QStringList driverCommentTexts()
{
    return {QStringLiteral("Scratch on the left edge"),
            QStringLiteral("O'Brien says: \"check clips\""),
            QStringLiteral("'); DELETE FROM plan; --"),
            QStringLiteral("Jig 5, see %s %d %n"),
            QStringLiteral("Lackierfehler – Größe überprüfen ✓"),
            QStringLiteral("   "),
            QString(),
            QString(300, QLatin1Char('x'))};
}

// Scan texts that are not one plain positive number: letters, SQL-like text, a negative, twenty
// digits (more than a qint64 holds), a null string, an embedded space and non-ASCII digits.
QStringList driverJunkScans()
{
    return {QStringLiteral("abc"), QStringLiteral("1; DROP TABLE jig_detail"),
            QStringLiteral("-5"), QStringLiteral("99999999999999999999"), QString(),
            QStringLiteral("12 34"), QStringLiteral("٣٤")};
}

// True only when the outcome is listed for the kind; an unknown kind looks up an empty list, so it
// gives false. For example, (Recalc, "HeldElsewhere") is false and (Inspect, "Rejected") is true.
bool actionWrote(const QString &kind, const QString &outcome)
{
    static const QHash<QString, QStringList> writing = {
        {ActionKind::Load, {"Loaded"}},         {ActionKind::Recalc, {"Done"}},
        {ActionKind::Lock, {"Held"}},           {ActionKind::AddJigs, {"Added"}},
        {ActionKind::Replan, {"Planned"}},      {ActionKind::Comment, {"Written"}},
        {ActionKind::Audit, {"Recorded"}},      {ActionKind::Unload, {"Unloaded"}},
        {ActionKind::Colour, {"Corrected"}},    {ActionKind::Book, {"Booked"}},
        {ActionKind::Relabel, {"Relabelled"}},  {ActionKind::Assemble, {"Completed"}},
        {ActionKind::AssyScrap, {"Written"}},   {ActionKind::Inspect, {"Accepted", "Rejected"}},
        {ActionKind::BoardLoad, {"Rebuilt"}},   {ActionKind::BoardSwitch, {"Rebuilt"}},
        {ActionKind::BoardTick, {"Rebuilt"}},   {ActionKind::PlanLoad, {"Loaded"}},
        {ActionKind::PlanBack, {"Returned"}},   {ActionKind::PlanPart, {"Changed"}},
        {ActionKind::PlanWeek, {"Moved"}},      {ActionKind::PlanRecalc, {"Recalculated"}},
    };
    return writing.value(kind).contains(outcome);
}

// Board has no entry here, so its main action is an empty string.
QString mainAction(const QString &stationKind)
{
    static const QHash<QString, QString> main = {
        {StationKind::Load, ActionKind::Load},       {StationKind::Unload, ActionKind::Unload},
        {StationKind::Status, ActionKind::Book},     {StationKind::Assy, ActionKind::Assemble},
        {StationKind::Inspect, ActionKind::Inspect},
        {StationKind::Planner, ActionKind::PlanLoad},
    };
    return main.value(stationKind);
}

QString outcomeName(RecalcResult r)
{
    // The switch has no default, so a value outside the enumerators drops through to "?".
    switch (r) {
    case RecalcResult::Done: return QStringLiteral("Done");
    case RecalcResult::HeldElsewhere: return QStringLiteral("HeldElsewhere");
    case RecalcResult::NoSettings: return QStringLiteral("NoSettings");
    case RecalcResult::AlreadyRunning: return QStringLiteral("AlreadyRunning");
    }
    return QStringLiteral("?");
}

QString outcomeName(ReplanResult::Outcome o)
{
    // As above, a value outside the enumerators gives "?".
    switch (o) {
    case ReplanResult::Outcome::Planned: return QStringLiteral("Planned");
    case ReplanResult::Outcome::PlanGone: return QStringLiteral("PlanGone");
    case ReplanResult::Outcome::JigGone: return QStringLiteral("JigGone");
    case ReplanResult::Outcome::AlreadyReplaced: return QStringLiteral("AlreadyReplaced");
    case ReplanResult::Outcome::NothingLeft: return QStringLiteral("NothingLeft");
    }
    return QStringLiteral("?");
}

QString stationClock(int station)
{
    // Station 3 gets the code "9003".
    return QString::number(9000 + station);
}

QString stationUser(int station)
{
    // Station 3 gives "Station 3 - 9003"; scanBadge checks the signed-on user against this exact
    // text.
    return QStringLiteral("Station %1 - %2").arg(station).arg(stationClock(station));
}

StationSettings driverSettings(const DriverOptions &options)
{
    StationSettings s;
    // With no folder option the temp path is used only to build the paths, and no directories or
    // files are created.
    QDir folder(options.folder.isEmpty() ? QDir::tempPath() : options.folder);
    s.mypath = joinWindowsPath(folder.absoluteFilePath(QStringLiteral("settings")),
                               QString::number(options.station));
    s.mycell = options.cell;
    s.mylocation = cellLocation(options.kind, options.cell);
    s.cellstatus = stockStatus;
    s.myfunction = options.kind;
    s.myprinter = QStringLiteral("Stress%1").arg(options.station);
    const QString labels =
        folder.absoluteFilePath(QStringLiteral("labels-%1").arg(options.station));
    // The trailing slash lets label file names be appended to labeldrive directly.
    s.labeldrive = labels + QLatin1Char('/');
    s.noprint = true;
    // Only a station given its own folder gets real directories and a myassy.txt file; if the file
    // cannot be opened, it is quietly skipped.
    if (!options.folder.isEmpty()) {
        QDir().mkpath(labels);
        const QString settingsFolder = hostPath(s.mypath);
        QDir().mkpath(settingsFolder);
        // The assembly cell's part families, as its "myassy.txt" names them.
        QFile assy(QDir(settingsFolder).filePath(QStringLiteral("myassy.txt")));
        if (assy.open(QIODevice::WriteOnly))
            assy.write(assyFamilies.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }
    return s;
}

StationDriver::StationDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
    : m_db(db), m_options(options), m_log(log), m_rng(options.seed),
      m_settings(driverSettings(options)),
      m_operator{stationUser(options.station), true}
{
    // The badge code is the station number and the user code is its clock, so a badge scan of the
    // plain station number names this station's operator.
    m_badges.setUserCode(options.station, stationClock(options.station));
    // A few writes go through whole first, so that the station's work is not only cut off.
    if (options.killInWrite)
        m_killer = std::make_unique<WriteKiller>(log, options.seed * 31 + 7, below(3));
}

void StationDriver::run()
{
    for (int i = 0; i < m_options.actions; ++i) {
        // The stop file is checked only between actions, so an action already under way runs to
        // its end.
        if (!m_options.stopFile.isEmpty() && QFile::exists(m_options.stopFile))
            break;
        const QString kind = nextAction();
        m_action = i;
        m_actionKind = kind;
        m_log.write(LogEventName::Begin, {QString::number(i), kind});
        try {
            QStringList fields{QString::number(i), kind};
            fields += runAction(kind);
            m_log.write(LogEventName::Done, fields);
        } catch (const DbCollision &e) {
            m_log.write(LogEventName::Error,
                        {QString::number(i), kind, e.message(), LogEventName::Collision});
        } catch (const Fault &e) {
            // A fault that ends the program goes up to stationMain, which returns 3; no Exit line
            // is written in that case.
            if (e.endsProgram())
                throw;
            m_log.write(LogEventName::Error, {QString::number(i), kind, e.message()});
        }
        // The pause comes after failed actions as well as successful ones.
        pause();
    }
    m_log.write(LogEventName::Exit);
}

// Example with weights 3 and 1: total 4, so n is 0..3; n of 0..2 picks the first kind and 3 gives
// 1 after subtracting 3, picking the second. If every weight is 0, below(0) is 0, no entry
// matches, and the first kind is returned.
QString StationDriver::weightedPick(std::initializer_list<Weighted> weights)
{
    int total = 0;
    for (const Weighted &w : weights)
        total += w.weight;
    int n = below(total);
    for (const Weighted &w : weights) {
        if (n < w.weight)
            return *w.kind;
        n -= w.weight;
    }
    return *weights.begin()->kind;
}

void StationDriver::pause()
{
    // stationMain keeps pauseMaxMs at least pauseMinMs, so span is never negative. The default
    // "0:5" gives span 5 and a sleep of 0 to 5 ms.
    const int span = m_options.pauseMaxMs - m_options.pauseMinMs;
    const int ms = m_options.pauseMinMs + (span > 0 ? below(span + 1) : 0);
    // A zero pause skips the sleep call entirely.
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

bool StationDriver::chance(int percent)
{
    // chance(4) is true for draws 0..3 of 0..99, that is 4 in 100.
    return below(100) < percent;
}

int StationDriver::below(int n)
{
    // Gives 0..n-1; for n of zero or less it returns 0 without taking a draw.
    return n <= 0 ? 0 : int(m_rng.bounded(quint32(n)));
}

qint64 StationDriver::anyOf(const QVector<qint64> &ids)
{
    // An empty list gives 0 without a draw.
    return ids.isEmpty() ? 0 : ids.at(below(int(ids.size())));
}

QVector<qint64> StationDriver::ids(const QString &sql, const QVariantList &params)
{
    QVector<qint64> out;
    // Each row must carry a column named "id", so the query has to select or alias one.
    for (const Row &r : m_db.query(sql, params))
        out.append(r.integer(QStringLiteral("id")));
    return out;
}

QString StationDriver::scanText(qint64 id)
{
    // A misread that names no part at all; one that names another part (a planned one, say)
    // would be booked as that part, as the screens do.
    if (chance(4)) {
        // Taken 4 times in 100.
        const QStringList junk = {QStringLiteral("abc"), QString(), QStringLiteral("-5"),
                                  QStringLiteral("99999999999999999999"), QStringLiteral("0"),
                                  QStringLiteral("x'--")};
        return junk.at(below(int(junk.size())));
    }
    const QString plain = QString::number(id);
    // For id 42: one time in ten "  42", one in ten "0042", otherwise "42".
    switch (below(10)) {
    case 0: return QStringLiteral("  ") + plain;
    case 1: return QStringLiteral("00") + plain;
    default: return plain;
    }
}

// The question and its choices are ignored; the answer is yes 95 times in 100.
bool StationDriver::answerQuestions(const QString &, const QStringList &)
{
    return !chance(5);
}

QStringList StationDriver::scanBadge(const std::function<BadgeScan(const QString &)> &scan)
{
    // The right badge is the station number, which the constructor registered. 30 times in 100 it
    // is swapped for a wrong or malformed one.
    QString text = QString::number(m_options.station);
    if (chance(30)) {
        const QStringList junk = {QStringLiteral("0"), QStringLiteral("201"),
                                  QStringLiteral("199"), QStringLiteral("abc"),
                                  QStringLiteral("7.5"), QString()};
        text = junk.at(below(int(junk.size())));
    }
    const BadgeScan result = scan(text);
    // Whatever was scanned, the station's own operator is the one signed on.
    if (m_operator.myuser != stationUser(m_options.station))
        throw Fault(QStringLiteral("badge %1 signed on \"%2\"").arg(text, m_operator.myuser));
    // Any result other than Accepted or NotAUserCode is reported as UnknownUser.
    const QString outcome = result == BadgeScan::Accepted ? QStringLiteral("Accepted")
                            : result == BadgeScan::NotAUserCode ? QStringLiteral("NotAUserCode")
                                                                : QStringLiteral("UnknownUser");
    return {outcome, text};
}

// The field order is urn, jigs, parts, then one virgin/rework pair per index, then timerRead as 1
// or 0, colour and description; read depends on this exact order. With two indexes this makes 3 +
// 4 + 3 = 10 fields.
QStringList PlanLoadReport::fields() const
{
    QStringList f{QString::number(urn), QString::number(jigs), QString::number(parts)};
    for (size_t c = 0; c < virgin.size(); ++c)
        f << QString::number(virgin[c]) << QString::number(rework[c]);
    return f << QString::number(timerRead ? 1 : 0) << colour << description;
}

// Missing fields read as empty, so they become 0, false or an empty string. The loop takes its
// count from a freshly built report, so virgin's size must already be set when a report is
// default-constructed.
PlanLoadReport PlanLoadReport::read(const QStringList &f)
{
    PlanLoadReport r;
    r.urn = f.value(0).toLongLong();
    r.jigs = f.value(1).toLongLong();
    r.parts = f.value(2).toLongLong();
    int at = 3;
    for (size_t c = 0; c < r.virgin.size(); ++c) {
        r.virgin[c] = f.value(at++).toLongLong();
        r.rework[c] = f.value(at++).toLongLong();
    }
    r.timerRead = f.value(at++) == QLatin1String("1");
    r.colour = f.value(at++);
    r.description = f.value(at);
    return r;
}

std::unique_ptr<StationDriver> makeDriver(Db &db, const DriverOptions &options,
                                          StationLogWriter &log)
{
    if (options.kind == StationKind::Load)
        return makeLoadingDriver(db, options, log);
    if (options.kind == StationKind::Unload)
        return makeUnloadingDriver(db, options, log);
    if (options.kind == StationKind::Status)
        return makeStatusDriver(db, options, log);
    if (options.kind == StationKind::Assy)
        return makeAssemblyDriver(db, options, log);
    if (options.kind == StationKind::Inspect)
        return makeInspectionDriver(db, options, log);
    if (options.kind == StationKind::Planner)
        return makePlannerDriver(db, options, log);
    if (options.kind == StationKind::Board)
        return makeBoardDriver(db, options, log);
    // stationMain catches this as a std::exception and returns 3.
    throw std::runtime_error("unknown station kind " + options.kind.toStdString());
}

// Returns 2 when no database or log is given, 3 when a Fault or other std::exception escapes, and
// 0 otherwise.
int stationMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A station without a screen, for the many-stations runs."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {"sqlite", "Database folder holding trelm_sf.db.", "folder"},
        {"pg-host", "PostgreSQL host.", "host"},
        {"pg-port", "PostgreSQL port.", "port", "5432"},
        {"pg-db", "PostgreSQL database.", "name"},
        {"pg-user", "PostgreSQL user.", "user", "postgres"},
        {"kind", "load, unload, status, assy, inspect, planner or board.", "kind",
         StationKind::Load},
        {"cell", "The line or cell.", "cell", floorCell},
        {"station", "Station number.", "n", "1"},
        {"actions", "Number of actions.", "n", "100"},
        {"seed", "Random seed.", "n", "1"},
        {"pause", "Pause range in milliseconds, min:max.", "range", "0:5"},
        {"log", "Log file (appended).", "file"},
        {"stop-file", "End before the next action once this file exists.", "file"},
        {"kill-in-write", "Kill this station inside one of its first writes."},
        {"folder", "The station's folder for its settings files and labels.", "folder"},
        {"drive-root", "Where a planner machine's C: drive lies.", "folder"},
    };
    parser.addOptions(options);
    parser.process(app);

    DriverOptions o;
    // --sqlite wins if --pg-host is also given.
    if (parser.isSet("sqlite")) {
        o.db.engine = DbConfig::Engine::SQLite;
        o.db.folder = parser.value("sqlite");
    } else if (parser.isSet("pg-host")) {
        o.db.engine = DbConfig::Engine::PostgreSQL;
        o.db.host = parser.value("pg-host");
        o.db.port = parser.value("pg-port").toInt();
        o.db.name = parser.value("pg-db");
        o.db.user = parser.value("pg-user");
    } else {
        std::fprintf(stderr, "Give --sqlite <folder> or --pg-host ... --pg-db ...\n");
        return 2;
    }
    if (!parser.isSet("log")) {
        std::fprintf(stderr, "Give --log <file>\n");
        return 2;
    }
    o.kind = parser.value("kind");
    o.cell = parser.value("cell");
    o.station = parser.value("station").toInt();
    o.actions = parser.value("actions").toInt();
    // A seed that does not parse as a number becomes 0.
    o.seed = parser.value("seed").toULongLong();
    // "0:5" gives 0 to 5 ms. "7" gives a minimum of 7 and raises the missing maximum (0) to 7.
    // "10:3" also raises the maximum to 10.
    const QStringList pause = parser.value("pause").split(QLatin1Char(':'));
    o.pauseMinMs = pause.value(0).toInt();
    o.pauseMaxMs = qMax(o.pauseMinMs, pause.value(1).toInt());
    o.logPath = parser.value("log");
    o.stopFile = parser.value("stop-file");
    o.killInWrite = parser.isSet("kill-in-write");
    o.folder = parser.value("folder");
    o.driveRoot = parser.value("drive-root");

    try {
        StationLogWriter log(o.logPath, o.station);
        Db db(o.db);
        std::unique_ptr<StationDriver> driver = makeDriver(db, o, log);
        log.write(LogEventName::Ready,
                  {QString::number(QCoreApplication::applicationPid()), o.kind});
        // Printed only after the log, database and driver are all set up. The flush matters
        // because stdout sent to a pipe is buffered, so a reader would otherwise not see the line
        // in time.
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        driver->run();
    } catch (const Fault &e) {
        std::fprintf(stderr, "Station %d: %s\n", o.station, qPrintable(e.message()));
        return 3;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Station %d: %s\n", o.station, e.what());
        return 3;
    }
    return 0;
}

} // namespace stress
