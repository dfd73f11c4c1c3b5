#include "stationdriver.h"

#include "stressfloor.h"

#include "loading/addjigsrules.h"
#include "floor/comments.h"
#include "loading/emptiesrules.h"
#include "loading/loaddialogrules.h"
#include "floor/partstatus.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "startup/statusaudit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace stress {

namespace {

// The plan grid's jigs as far as an operator pages through them.
constexpr int pagedJigs = 40;
// Positions of jigs on the line, for comments and scans.
const QString partsSql = QStringLiteral(
    "SELECT jd.id AS id FROM jig_detail jd JOIN plan p ON p.jig_id = jd.jig_id "
    "WHERE p.line=? AND p.status=? ORDER BY p.fcastin DESC, jd.id LIMIT 60");

struct Weighted
{
    const QString *kind;
    int weight;
};

// How often each action comes up: loading is the cell's main work.
const Weighted weights[] = {
    {&ActionKind::Load, 34}, {&ActionKind::Recalc, 5},  {&ActionKind::Lock, 6},
    {&ActionKind::AddJigs, 9}, {&ActionKind::Replan, 9}, {&ActionKind::Comment, 19},
    {&ActionKind::Audit, 18},
};

QString outcomeName(LoadDialogRules::LoadOutcome o)
{
    switch (o) {
    case LoadDialogRules::LoadOutcome::Loaded: return QStringLiteral("Loaded");
    case LoadDialogRules::LoadOutcome::NothingToLoad: return QStringLiteral("NothingToLoad");
    case LoadDialogRules::LoadOutcome::AlreadyLoaded: return QStringLiteral("AlreadyLoaded");
    }
    return QStringLiteral("?");
}

QString outcomeName(RecalcResult r)
{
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
    switch (o) {
    case ReplanResult::Outcome::Planned: return QStringLiteral("Planned");
    case ReplanResult::Outcome::PlanGone: return QStringLiteral("PlanGone");
    case ReplanResult::Outcome::JigGone: return QStringLiteral("JigGone");
    case ReplanResult::Outcome::AlreadyReplaced: return QStringLiteral("AlreadyReplaced");
    }
    return QStringLiteral("?");
}

QString outcomeName(StatusAudit a)
{
    switch (a) {
    case StatusAudit::NotAudited: return QStringLiteral("NotAudited");
    case StatusAudit::NotAPart: return QStringLiteral("NotAPart");
    case StatusAudit::NoSuchPart: return QStringLiteral("NoSuchPart");
    case StatusAudit::Allowed: return QStringLiteral("Allowed");
    case StatusAudit::Recorded: return QStringLiteral("Recorded");
    case StatusAudit::Failed: return QStringLiteral("Failed");
    }
    return QStringLiteral("?");
}

} // namespace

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

QStringList driverJunkScans()
{
    return {QStringLiteral("abc"), QStringLiteral("1; DROP TABLE jig_detail"),
            QStringLiteral("-5"), QStringLiteral("99999999999999999999"), QString(),
            QStringLiteral("12 34"), QStringLiteral("٣٤")};
}

StationDriver::StationDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
    : m_db(db), m_options(options), m_log(log), m_rng(options.seed),
      m_operator{QStringLiteral("Station %1 - %2")
                     .arg(options.station)
                     .arg(9000 + options.station)},
      m_screen(db, options.cell, m_operator, Clock::now(), StationSettings().gridmode)
{
    m_screen.readSettings();
}

void StationDriver::run()
{
    for (int i = 0; i < m_options.actions; ++i) {
        if (!m_options.stopFile.isEmpty() && QFile::exists(m_options.stopFile))
            break;
        const QString kind = nextAction();
        m_log.write(LogEventName::Begin, {QString::number(i), kind});
        try {
            QStringList fields{QString::number(i), kind};
            fields += runAction(kind);
            m_log.write(LogEventName::Done, fields);
        } catch (const Fault &e) {
            if (e.endsProgram())
                throw;
            m_log.write(LogEventName::Error, {QString::number(i), kind, e.message()});
        }
        pause();
    }
    m_log.write(LogEventName::Exit);
}

QString StationDriver::nextAction()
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
    return ActionKind::Comment;
}

QStringList StationDriver::runAction(const QString &kind)
{
    if (kind == ActionKind::Load)
        return load();
    if (kind == ActionKind::Recalc)
        return recalc();
    if (kind == ActionKind::Lock)
        return holdLock();
    if (kind == ActionKind::AddJigs)
        return addJigs();
    if (kind == ActionKind::Replan)
        return replan();
    if (kind == ActionKind::Comment)
        return comment();
    return audit();
}

QStringList StationDriver::load()
{
    const int listed = pagedRows(m_screen.readQueue().size());
    if (listed == 0)
        return {QStringLiteral("EmptyQueue")};
    // The next jig due most of the time, else one further down the grid.
    const PlanPick pick = *m_screen.pick(chance(50) ? 0 : below(listed));
    const QString planId = QString::number(pick.planId);

    LoadDialogRules rules(m_db, m_options.cell, m_operator);
    rules.open(pick, m_screen.settings().skipcheck);
    pause();
    if (rules.asksOutOfSequence()) {
        if (chance(15)) {
            rules.cancel();
            return {QStringLiteral("Cancelled"), planId};
        }
        rules.answerOutOfSequence(randomReason());
    }
    const int n = int(rules.positions().size());
    if (!rules.quantityMode()) {
        for (int i = 0; i < n; ++i) {
            if (!chance(20))
                continue;
            if (rules.toggle(i)) {
                pause();
                if (chance(85))
                    rules.answerMissed(i, randomReason());
                else
                    rules.cancelMissed(i);
            }
            // Touched by mistake: back to green, which drops the reason given.
            if (rules.positions().at(i).red && chance(10))
                rules.toggle(i);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (chance(30)) {
                const int times = below(rules.positions().at(i).count + 2);
                for (int k = 0; k < times; ++k)
                    rules.lower(i);
            } else if (chance(15)) {
                rules.raise(i);
            }
        }
    }
    pause();
    if (chance(8)) {
        rules.cancel();
        return {QStringLiteral("Cancelled"), planId};
    }
    int red = 0;
    int losses = 0;   // the missed positions with a reason: a loss row each, with the Load
    for (const JigPosition &p : rules.positions()) {
        red += (rules.quantityMode() ? p.count == 0 : p.red) ? 1 : 0;
        losses += p.red && !p.lossReason.isEmpty() ? 1 : 0;
    }
    // After a failed Load the operator reads the message and closes the dialog with "Cancel",
    // which writes nothing.
    const LoadDialogRules::LoadResult result = rules.load();
    return {outcomeName(result.outcome), planId,
            rules.quantityMode() ? QStringLiteral("quantity") : QStringLiteral("position"),
            QString::number(red), QString::number(pick.row), QString::number(losses)};
}

QStringList StationDriver::recalc()
{
    return {outcomeName(m_screen.recalctimes())};
}

QStringList StationDriver::holdLock()
{
    LineLock lock(m_db, m_options.cell);
    if (!lock.lockline())
        return {QStringLiteral("Refused")};
    // Logged after the lock is taken and before it is freed: the logged span lies inside the
    // span in which this station really holds it.
    m_log.write(LogEventName::LockTaken);
    pause();
    m_log.write(LogEventName::LockFreeing);
    lock.unlockline();
    return {QStringLiteral("Held")};
}

QStringList StationDriver::addJigs()
{
    AddJigsRules rules(m_db, m_options.cell, m_operator);
    const int listed = pagedRows(rules.readPositions().size());
    if (listed == 0)
        return {QStringLiteral("EmptyQueue")};
    const int after = below(listed);
    const QVector<PartLine> &parts = rules.readParts();
    if (parts.isEmpty())
        return {QStringLiteral("NoParts")};
    rules.pickPart(below(int(parts.size())));
    // The part's colours; when it has none, "Show all colours".
    if (rules.readColours({}).isEmpty())
        rules.addAllColours();
    if (!rules.colours().isEmpty())
        rules.pickColour(below(int(rules.colours().size())));
    const QString count = QString::number(1 + below(3));
    pause();
    const AddJigsRequest request = rules.request(count, after);
    const QString refusal = AddJigsRules::refusal(request);
    if (!refusal.isEmpty())
        return {QStringLiteral("Refused"), refusal};
    const QVector<qint64> ids = rules.addToPlan(request);
    QStringList fields{QStringLiteral("Added"), QString::number(ids.size())};
    for (qint64 id : ids)
        fields.append(QString::number(id));
    return fields;
}

QStringList StationDriver::replan()
{
    EmptiesRules rules(m_db, m_options.cell);
    const int listed = int(rules.refill(Clock::now()).size());
    if (listed == 0)
        return {QStringLiteral("NoEmpties")};
    // The newest ones are at the top of the review, where operators look first.
    const EmptyJigLine line = *rules.pick(chance(50) ? 0 : below(listed));
    pause();
    const int interval = m_screen.settings().interval;
    return {outcomeName(rules.add(line, interval)), QString::number(line.planId)};
}

QStringList StationDriver::comment()
{
    const qint64 partId = randomPartId();
    const QStringList texts = driverCommentTexts();
    const QString text = texts.at(below(int(texts.size())));
    const std::optional<qint64> chosen =
        partId > 0 ? std::optional<qint64>(partId) : std::nullopt;
    const auto refusal =
        addcomment(m_db, m_options.cell, m_operator, LoadDialogRules::location, chosen, text);
    if (refusal)
        return {QStringLiteral("Refused"), *refusal};
    return {QStringLiteral("Written"), QString::number(partId)};
}

QStringList StationDriver::audit()
{
    QString scan;
    if (chance(80)) {
        scan = QString::number(randomPartId());
    } else {
        const QStringList junk = driverJunkScans();
        scan = junk.at(below(int(junk.size())));
    }
    const QString route = chance(90) ? QStringLiteral("1") : QStringLiteral("x'--");
    return {outcomeName(checkPstatusOn(m_db, m_options.cell, m_operator, floorAuditStatus, scan,
                                       route)),
            scan};
}

void StationDriver::pause()
{
    const int span = m_options.pauseMaxMs - m_options.pauseMinMs;
    const int ms = m_options.pauseMinMs + (span > 0 ? below(span + 1) : 0);
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

bool StationDriver::chance(int percent)
{
    return below(100) < percent;
}

int StationDriver::below(int n)
{
    return n <= 0 ? 0 : int(m_rng.bounded(quint32(n)));
}

QString StationDriver::randomReason()
{
    const QStringList &reasons = m_screen.lossReasons();
    return reasons.at(below(int(reasons.size())));
}

int StationDriver::pagedRows(qsizetype rows)
{
    return int(std::min<qsizetype>(rows, pagedJigs));
}

qint64 StationDriver::randomPartId()
{
    const Recordset rs = m_db.query(
        partsSql, {m_options.cell, chance(50) ? PlanStatus::Planned : PlanStatus::Loaded});
    if (rs.isEmpty())
        return 0;
    return rs.at(below(int(rs.size()))).integer(QStringLiteral("id"));
}

int stationMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A loading station without a screen, for the many-stations runs."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {"sqlite", "Database folder holding trelm_sf.db.", "folder"},
        {"pg-host", "PostgreSQL host.", "host"},
        {"pg-port", "PostgreSQL port.", "port", "5432"},
        {"pg-db", "PostgreSQL database.", "name"},
        {"pg-user", "PostgreSQL user.", "user", "postgres"},
        {"cell", "The line.", "cell", floorCell},
        {"station", "Station number.", "n", "1"},
        {"actions", "Number of actions.", "n", "100"},
        {"seed", "Random seed.", "n", "1"},
        {"pause", "Pause range in milliseconds, min:max.", "range", "0:5"},
        {"log", "Log file (appended).", "file"},
        {"stop-file", "End before the next action once this file exists.", "file"},
    };
    parser.addOptions(options);
    parser.process(app);

    DriverOptions o;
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
    o.cell = parser.value("cell");
    o.station = parser.value("station").toInt();
    o.actions = parser.value("actions").toInt();
    o.seed = parser.value("seed").toULongLong();
    const QStringList pause = parser.value("pause").split(QLatin1Char(':'));
    o.pauseMinMs = pause.value(0).toInt();
    o.pauseMaxMs = qMax(o.pauseMinMs, pause.value(1).toInt());
    o.logPath = parser.value("log");
    o.stopFile = parser.value("stop-file");

    try {
        StationLogWriter log(o.logPath, o.station);
        Db db(o.db);
        StationDriver driver(db, o, log);
        log.write(LogEventName::Ready, {QString::number(QCoreApplication::applicationPid())});
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        driver.run();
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
