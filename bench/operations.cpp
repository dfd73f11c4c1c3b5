#include "operations.h"

#include "scale.h"
#include "seed.h"

#include "app/stationscreens.h"
#include "loading/addjigsrules.h"
#include "loading/comments.h"
#include "loading/emptiesrules.h"
#include "loading/loaddialogrules.h"
#include "loading/plangrid.h"
#include "loading/planqueue.h"
#include "loading/recalc.h"
#include "loading/replan.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "startup/actions.h"
#include "startup/router.h"
#include "startup/session.h"
#include "startup/statusaudit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <tuple>

namespace {

// Demand ids of the benchmark's own jigs, above the history's.
constexpr qint64 freshDemandBase = 50000000;
const QString user = QStringLiteral("Ann Lee - 1042");
const QString missedReason = QStringLiteral("Part damaged");
const QString timestampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

[[noreturn]] void fail(const QString &what)
{
    throw Fault(QStringLiteral("benchmark: ") + what);
}

Timing timing(const char *key, const QString &caption, double targetMs = 0)
{
    Timing t;
    t.key = QString::fromLatin1(key);
    t.caption = caption;
    t.targetMs = targetMs;
    return t;
}

// The hand-written floor of "Load": the fewest statements that make the same writes as the
// rules (plan row, slots, part rows, history rows, count rows, loss rows) for a whole jig,
// bound, in one transaction, with no reads.
class LoadFloor
{
public:
    explicit LoadFloor(Db &db) : m_db(db) {}

    // Position mode: every position loaded but `missed`, which goes in empty and detached.
    void loadPositions(qint64 planId, const QVector<qint64> &parts,
                       const QVector<qint64> &demands, int missed, const QString &line,
                       const QDateTime &now)
    {
        const bool pg = m_db.isPostgres();
        const QString integer = pg ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("?");
        const QString text = pg ? QStringLiteral("CAST(? AS TEXT)") : QStringLiteral("?");
        QStringList slotRows, partRows, historyRows;
        QVariantList slotValues, partValues, historyValues;
        for (int i = 0; i < parts.size(); ++i) {
            const QString status =
                i == missed ? QStringLiteral("Empty") : QStringLiteral("Loaded");
            slotRows.append(QStringLiteral("(%1,%2)").arg(integer, text));
            slotValues << demands.at(i) << status;
            partRows.append(QStringLiteral("(%1,%2,%1,%1)").arg(integer, text));
            partValues << parts.at(i) << status << (i == missed ? 0 : demands.at(i))
                       << (i == missed ? QVariant(demands.at(i)) : QVariant(QMetaType(QMetaType::Int)));
            historyRows.append(QStringLiteral("(?,?,?,?,?,?,?,?,?)"));
            historyValues << demands.at(i) << LoadDialogRules::location << status << user
                          << parts.at(i) << now.toString(timestampFormat) << 1 << line << 1;
        }
        Transaction tx(m_db);
        movePlan(planId, now);
        m_db.exec(QStringLiteral("WITH v(id, s) AS (VALUES %1) UPDATE demand SET jig1status=v.s, "
                                 "rowver=rowver+1 FROM v WHERE demand.id=v.id")
                      .arg(slotRows.join(QLatin1Char(','))), slotValues);
        m_db.exec(QStringLiteral("WITH v(id, s, d, h) AS (VALUES %1) UPDATE jig_detail SET "
                                 "status=v.s, demand_id=v.d, "
                                 "history_id=COALESCE(v.h, jig_detail.history_id), "
                                 "rowver=rowver+1 FROM v WHERE jig_detail.id=v.id")
                      .arg(partRows.join(QLatin1Char(','))), partValues);
        insertHistory(historyRows, historyValues);
        m_db.exec(QStringLiteral("INSERT INTO fitpointlosses (jig_detail_id, \"timestamp\", "
                                 "reason, qty, code, colour, cell, user_id, description) "
                                 "VALUES (?,?,?,?,?,?,?,?,?)"),
                  {parts.at(missed), now.toString(timestampFormat), missedReason, 1,
                   QStringLiteral("BMP"), QStringLiteral("RED"), line, user,
                   QStringLiteral("Bumper")});
        tx.commit();
    }

    // Quantity mode: each position loaded with its count.
    void loadCounts(qint64 planId, const QVector<qint64> &parts, const QVector<int> &counts,
                    int full, const QString &line, const QDateTime &now)
    {
        QStringList marks, countRows, historyRows;
        QVariantList ids, countValues, historyValues;
        for (int i = 0; i < parts.size(); ++i) {
            marks.append(QStringLiteral("?"));
            ids << parts.at(i);
            countRows.append(QStringLiteral("(?,?,?)"));
            countValues << parts.at(i) << counts.at(i) << full - counts.at(i);
            historyRows.append(QStringLiteral("(?,?,?,?,?,?,?,?,?)"));
            historyValues << 999 << LoadDialogRules::location << QStringLiteral("Loaded") << user
                          << parts.at(i) << now.toString(timestampFormat) << 1 << line
                          << counts.at(i);
        }
        Transaction tx(m_db);
        movePlan(planId, now);
        m_db.exec(QStringLiteral("UPDATE jig_detail SET status=?, rowver=rowver+1 WHERE id IN (%1)")
                      .arg(marks.join(QLatin1Char(','))),
                  QVariantList{QStringLiteral("Loaded")} + ids);
        m_db.exec(QStringLiteral("INSERT INTO jig_detail_parts (jig_detail_id, loaded, empty) "
                                 "VALUES %1").arg(countRows.join(QLatin1Char(','))), countValues);
        insertHistory(historyRows, historyValues);
        tx.commit();
    }

private:
    void movePlan(qint64 planId, const QDateTime &now)
    {
        const qint64 moved = m_db.exec(
            QStringLiteral("UPDATE plan SET status=?, fcastin=?, fcastout=?, rowver=rowver+1 "
                           "WHERE id=? AND status=?"),
            {2, now.toString(timestampFormat), now.addSecs(90 * 60).toString(timestampFormat),
             planId, 1});
        if (moved != 1)
            fail(QStringLiteral("floor: plan row not moved"));
    }

    void insertHistory(const QStringList &rows, const QVariantList &values)
    {
        m_db.exec(QStringLiteral("INSERT INTO demand_audit (demand_id, location, status, user_id, "
                                 "jig_detail_id, \"timestamp\", route_sequence, line, parts) "
                                 "VALUES %1").arg(rows.join(QLatin1Char(','))), values);
    }

    Db &m_db;
};

} // namespace

struct OperationBench::FreshJig
{
    seed::JigIds ids;
    QVector<qint64> demandIds;
    PlanPick pick;
};

OperationBench::OperationBench(Db &db, Setup setup)
    : m_db(db), m_setup(std::move(setup)), m_nextDemand(freshDemandBase)
{
}

void OperationBench::keep(Timing &t, int run, double ms) const
{
    if (run >= m_setup.warmup)
        t.ms.append(ms);
}

// A planned jig of the benchmark's line, after the queue: a 12-position "1p" jig whose
// positions each fill a demand row, or a 4-position quantity jig of 10 parts a position.
OperationBench::FreshJig OperationBench::planFreshJig(bool positionMode, int k)
{
    using namespace benchjigs;
    FreshJig fresh;
    seed::Jig jig;
    jig.line = m_setup.line;
    jig.jigcode = positionMode ? positions12 : quantity4;
    jig.description =
        positionMode ? QStringLiteral("Door handle jig") : QStringLiteral("Clip rack");
    jig.colour = QStringLiteral("RED");
    jig.batchtype = positionMode ? QStringLiteral("1p") : QStringLiteral("batch");
    jig.fcastin = m_setup.now.addSecs(86400 + 60 * (++m_freshJigs));
    for (int i = 0; i < (positionMode ? 12 : 4); ++i) {
        seed::Position p;
        p.lastprocess = true;
        if (positionMode) {
            p.code = code12;
            p.demandId = m_nextDemand++;
            seed::addDemand(m_db, p.demandId, 900000 + k, p.code, jig.colour,
                            QStringLiteral("R01"));
            fresh.demandIds.append(p.demandId);
        } else {
            p.code = codes4.at(i);
            p.parts = partsPerClip;
        }
        jig.positions.append(p);
    }
    fresh.ids = seed::addJig(m_db, jig);
    return fresh;
}

QVector<OperationBench::FreshJig> OperationBench::planFreshJigs(bool positionMode, int count)
{
    QVector<FreshJig> jigs;
    Transaction tx(m_db);
    for (int k = 0; k < count; ++k)
        jigs.append(planFreshJig(positionMode, k));
    tx.commit();
    // Each jig picked from its row of the plan grid, as the screen picks it.
    PlanQueue queue(m_db, m_setup.line, PlanGridStyle{});
    QHash<qint64, PlanPick> picks;
    for (int i = 0; i < queue.read().size(); ++i) {
        const PlanPick pick = *queue.pick(i);
        picks.insert(pick.planId, pick);
    }
    for (FreshJig &fresh : jigs) {
        if (!picks.contains(fresh.ids.planId))
            fail(QStringLiteral("the queue does not list plan row %1").arg(fresh.ids.planId));
        fresh.pick = picks.value(fresh.ids.planId);
    }
    return jigs;
}

// Tops the line's queue up to `wanted` planned jigs, as a busy line's queue stands.
void OperationBench::completeQueue(int wanted)
{
    const Recordset rs = m_db.query(
        QStringLiteral("SELECT COUNT(*) AS n FROM plan WHERE status=? AND line=?"),
        {1, m_setup.line});
    const int have = int(rs.first().integer(QStringLiteral("n")));
    if (have < wanted)
        planFreshJigs(true, wanted - have);
}

QVector<Timing> OperationBench::timeQueueRefresh()
{
    Timing fill = timing("refresh", QStringLiteral("queue refresh: getgrid fill (30 jigs)"), 10);
    Timing paint = timing("refresh_paint", QStringLiteral("queue refresh: fill and paint"), 10);
    PlanQueue queue(m_db, m_setup.line, PlanGridStyle{PlanList::Queue, 2});
    FlexGrid grid;
    grid.resize(1500, 800);
    grid.show();
    QCoreApplication::processEvents();
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer t;
        t.start();
        fillPlanGrid(grid, queue.read(), queue.style());
        const double filled = elapsedMs(t);
        grid.repaint();
        keep(fill, run, filled);
        keep(paint, run, elapsedMs(t));
        if (grid.rows() != 31)
            fail(QStringLiteral("the queue lists %1 jigs, not 30").arg(grid.rows() - 1));
    }
    return {fill, paint};
}

Timing OperationBench::timeRecalc()
{
    Timing t = timing("recalc30", QStringLiteral("recalctimes (30 queued jigs)"), 20);
    ExpectedTimes times = ExpectedTimes::forLine(m_db, m_setup.line);
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer timer;
        timer.start();
        const RecalcResult result = times.recalctimes();
        keep(t, run, elapsedMs(timer));
        if (result != RecalcResult::Done)
            fail(QStringLiteral("recalctimes did not run"));
    }
    return t;
}

QVector<Timing> OperationBench::timeLoad(bool positionMode)
{
    Timing open = positionMode
        ? timing("open12", QStringLiteral("load dialog open (12 positions)"))
        : timing("open4", QStringLiteral("load dialog open (4 positions)"));
    Timing load = positionMode
        ? timing("load12", QStringLiteral("Load, 12 positions, position mode"), 15)
        : timing("load4", QStringLiteral("Load, 4 positions, quantity mode"), 15);
    Timing floor = positionMode
        ? timing("floor12", QStringLiteral("  floor: same writes by hand (12)"))
        : timing("floor4", QStringLiteral("  floor: same writes by hand (4)"));
    const QVector<FreshJig> jigs = planFreshJigs(positionMode, 2 * total());
    const bool skipcheck = readLineSettings(m_db, m_setup.line).skipcheck;
    LoadFloor handWritten(m_db);
    constexpr int missed = 5;
    for (int run = 0; run < total(); ++run) {
        // The rules and the floor take turns, so that both meet the same state of the files.
        const FreshJig &real = jigs.at(2 * run);
        LoadDialogRules rules(m_db, m_setup.line, m_operator);
        QElapsedTimer timer;
        timer.start();
        rules.open(real.pick, skipcheck);
        keep(open, run, elapsedMs(timer));
        if (positionMode) {
            rules.toggle(missed);
            rules.answerMissed(missed, missedReason);
        } else {
            rules.lower(0);
            rules.raise(1);
        }
        timer.restart();
        const LoadDialogRules::LoadResult result = rules.load();
        keep(load, run, elapsedMs(timer));
        if (result.outcome != LoadDialogRules::LoadOutcome::Loaded
            || !result.missingParts.isEmpty())
            fail(QStringLiteral("Load did not load the jig"));

        const FreshJig &other = jigs.at(2 * run + 1);
        timer.restart();
        if (positionMode) {
            handWritten.loadPositions(other.ids.planId, other.ids.partIds, other.demandIds,
                                      missed, m_setup.line, Clock::now());
        } else {
            handWritten.loadCounts(other.ids.planId, other.ids.partIds,
                                   {benchjigs::partsPerClip - 1, benchjigs::partsPerClip + 1,
                                    benchjigs::partsPerClip, benchjigs::partsPerClip},
                                   benchjigs::partsPerClip, m_setup.line, Clock::now());
        }
        keep(floor, run, elapsedMs(timer));
    }
    return {open, load, floor};
}

Timing OperationBench::timeEmpties()
{
    Timing t = timing("empties", QStringLiteral("getempties (empties review query)"));
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer timer;
        timer.start();
        const QVector<EmptyJigLine> lines = getempties(m_db, m_setup.line, Clock::now());
        keep(t, run, elapsedMs(timer));
        if (lines.isEmpty())
            fail(QStringLiteral("the empties review lists nothing"));
    }
    return t;
}

Timing OperationBench::timeReplan()
{
    Timing t = timing("replan", QStringLiteral("replanjig (replacement of a 12-position jig)"));
    const int interval = readLineSettings(m_db, m_setup.line).interval;
    // "Add" in the empties review on the most recent history jigs, each replaced once (a jig
    // of any line serves: the re-plan copies it onto this line). The history's plan rows
    // carry their jig's id.
    const QString replacementParts = QStringLiteral(
        "SELECT COUNT(*) AS n FROM jig_detail WHERE jig_id = "
        "(SELECT replaced_by FROM plan WHERE id=?)");
    qint64 planId = m_setup.historyJigs;
    for (int run = 0; run < total(); ++run, --planId) {
        QElapsedTimer timer;
        timer.start();
        const ReplanResult::Outcome outcome =
            addReplacement(m_db, planId, m_setup.line, interval);
        keep(t, run, elapsedMs(timer));
        if (outcome != ReplanResult::Outcome::Planned
            || m_db.query(replacementParts, {planId}).first().integer(QStringLiteral("n")) != 12)
            fail(QStringLiteral("replanjig did not plan the jig %1").arg(planId));
    }
    return t;
}

Timing OperationBench::timeAddToPlan()
{
    Timing t = timing("addjig", QStringLiteral("Add to plan (one 12-position jig)"));
    AddJigsRules rules(m_db, m_setup.line, m_operator);
    AddJigsRequest request;
    request.after = PlanRowChoice{m_setup.now.addSecs(3600),
                                  QStringLiteral("JIG-BMPF"), QStringLiteral("Front bumper jig"),
                                  QStringLiteral("RED")};
    request.part.seljig = benchjigs::positions12;
    request.part.seldescription = QStringLiteral("Door handle jig");
    request.part.selexclusion = QStringLiteral("All");
    request.part.selroute = 1;
    request.part.selpainttype = QStringLiteral("Body");
    request.part.selbatchtype = QStringLiteral("1p");
    request.colour = QStringLiteral("RED");
    request.count = 1;
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer timer;
        timer.start();
        const QVector<qint64> planIds = rules.addToPlan(request);
        keep(t, run, elapsedMs(timer));
        if (planIds.size() != 1)
            fail(QStringLiteral("Add to plan wrote no jig"));
    }
    return t;
}

Timing OperationBench::timeStatusAudit()
{
    Timing t = timing("checkpstatus", QStringLiteral("checkPstatus (transition recorded)"));
    // Parts of the history that went in empty (every 97th from the first): moving one to the
    // mezzanine is recorded.
    qint64 part = ((m_setup.historyJigs * 12 - 1) / 97) * 97 + 1;
    for (int run = 0; run < total(); ++run, part -= 97) {
        QElapsedTimer timer;
        timer.start();
        const StatusAudit result =
            checkPstatusOn(m_db, m_setup.line, m_operator, QStringLiteral("Mezzanine"),
                           QString::number(part), QStringLiteral("1"));
        keep(t, run, elapsedMs(timer));
        if (result != StatusAudit::Recorded)
            fail(QStringLiteral("checkPstatus recorded nothing for part %1").arg(part));
    }
    return t;
}

Timing OperationBench::timeComment()
{
    Timing t = timing("comment", QStringLiteral("addcomment"));
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto refusal = addcomment(m_db, m_setup.line, m_operator,
                                        LoadDialogRules::location, qint64(run + 1),
                                        QStringLiteral("Scratch on the left edge"));
        keep(t, run, elapsedMs(timer));
        if (refusal)
            fail(*refusal);
    }
    return t;
}

QVector<Timing> OperationBench::timeSignIn()
{
    Timing inProcess = timing("signin", QStringLiteral("sign-in screen: load and show"), 500);
    Timing process =
        timing("signin_process", QStringLiteral("program start to sign-in screen"), 500);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_setup.stationRoot);
    registerStationScreens();
    for (int run = 0; run < total(); ++run) {
        Session session;
        ScreenRouter::useSession(&session);
        QElapsedTimer timer;
        timer.start();
        QWidget *screen = ScreenRouter::showSignIn();
        QCoreApplication::processEvents();
        keep(inProcess, run, elapsedMs(timer));
        if (!screen || programStopped())
            fail(QStringLiteral("the sign-in screen did not load"));
        delete screen;
        QCoreApplication::processEvents();
        ScreenRouter::useSession(nullptr);
    }
    for (int run = 0; run < total(); ++run) {
        QProcess child;
        child.setProgram(m_setup.program);
        child.setArguments({QStringLiteral("--signin-child")});
        child.setWorkingDirectory(m_setup.stationRoot);
        QElapsedTimer timer;
        timer.start();
        child.start();
        bool ready = false;
        while (!ready && child.waitForReadyRead(30000))
            ready = child.readAllStandardOutput().contains("ready");
        const double ms = elapsedMs(timer);
        child.waitForFinished(30000);
        if (!ready)
            fail(QStringLiteral("the program did not show its sign-in screen: ")
                 + QString::fromLocal8Bit(child.readAllStandardError()));
        keep(process, run, ms);
    }
    QDir::setCurrent(previous);
    return {inProcess, process};
}

QVector<Timing> OperationBench::runAll(const std::function<void(const QString &)> &progress)
{
    m_operator.myuser = user;
    Clock::pin(m_setup.now);
    completeQueue(30);

    // Each group: the name --only picks it by, what progress says, and its timing.
    using Group = std::tuple<const char *, const char *, std::function<QVector<Timing>()>>;
    const QVector<Group> groups = {
        {"refresh", "queue refresh", [&] { return timeQueueRefresh(); }},
        {"recalc", "recalctimes", [&] { return QVector{timeRecalc()}; }},
        {"load12", "Load, position mode", [&] { return timeLoad(true); }},
        {"load4", "Load, quantity mode", [&] { return timeLoad(false); }},
        {"empties", "empties", [&] { return QVector{timeEmpties()}; }},
        {"replan", "replanjig", [&] { return QVector{timeReplan()}; }},
        {"addjig", "Add to plan", [&] { return QVector{timeAddToPlan()}; }},
        {"checkpstatus", "checkPstatus", [&] { return QVector{timeStatusAudit()}; }},
        {"comment", "addcomment", [&] { return QVector{timeComment()}; }},
        {"signin", "sign-in", [&] { return timeSignIn(); }},
    };
    QVector<Timing> all;
    for (const auto &[name, caption, time] : groups) {
        if (!m_setup.only.isEmpty() && !m_setup.only.contains(QLatin1String(name)))
            continue;
        progress(QString::fromLatin1(caption));
        all += time();
    }
    Clock::release();
    return all;
}

int signInChild(int argc, char **argv)
{
    Session session;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("floortracker"));
    ScreenRouter::useSession(&session);
    registerStationScreens();
    QWidget *screen = ScreenRouter::showSignIn();
    QCoreApplication::processEvents();
    if (!screen || programStopped())
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return 0;
}
