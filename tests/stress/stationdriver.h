#pragma once

#include "floor/recalc.h"
#include "floor/replan.h"
#include "platform/db.h"
#include "platform/station.h"
#include "startup/badges.h"
#include "stationlog.h"
#include "writekill.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

// A station without a screen: it signs in as a user of its own and does what an operator at
// its cell does, through the same rules the screens call, with random choices and short
// pauses. Every action is logged when it begins and when it ends (see StationLogWriter).
//
// The kinds of station follow a part down the line:
// - "load": loads planned jigs in either mode (missed positions with reasons, lowered and
//   raised counts, out-of-sequence reasons, cancels), recalculates the expected times, holds
//   the line lock for a moment, adds jigs, replaces empty jigs, writes comments and runs the
//   transition audit on parts;
// - "unload": takes jigs off the line by position or by counts (quality questions, numbers,
//   rework back into the plan), corrects a jig's colour, comments, recalculates the unload
//   times;
// - "status": the status-change screen of a stock or rework cell: scanned parts booked in,
//   scrapped or sent to rework, relabelled, badges scanned;
// - "assy": the assembly screen: cars scanned, parts scanned onto their rows, green marks,
//   scrap or rework of a scanned part, the car completed;
// - "inspect": final inspection of completed cars, accepted or rejected part by part.
// Beside the line:
// - "planner": the batch planner on its own plan database (found through the planner
//   machine's "C:\paintdrive.txt"): batches loaded with counts and reasons, taken back,
//   given another part, the line moved to the next week, the times recalculated, the grid
//   read again, the minute timer ticking in between;
// - "board": the expedite board rebuilding its stock table and grids from what the line
//   writes: opened, customer switched, timer ticks (a touch now and then while it rebuilds).
namespace stress {

namespace StationKind {
inline const QString Load = QStringLiteral("load");
inline const QString Unload = QStringLiteral("unload");
inline const QString Status = QStringLiteral("status");
inline const QString Assy = QStringLiteral("assy");
inline const QString Inspect = QStringLiteral("inspect");
inline const QString Planner = QStringLiteral("planner");
inline const QString Board = QStringLiteral("board");
}

struct DriverOptions
{
    DbConfig db;
    QString kind = StationKind::Load;
    QString cell;
    int station = 1;
    int actions = 100;
    quint64 seed = 1;
    int pauseMinMs = 0;
    int pauseMaxMs = 5;
    QString logPath;
    QString stopFile;   // when set, the station ends cleanly before the next action once it exists
    bool killInWrite = false;   // the station kills itself inside one of its first writes
    QString folder;     // the station's own folder: its settings files and labels
    QString driveRoot;  // where the planner machine's "C:\" lies (FLOORTRACKER_DRIVE_ROOT)
};

// The kinds of action, as they appear in the log.
namespace ActionKind {
inline const QString Load = QStringLiteral("load");
inline const QString Recalc = QStringLiteral("recalc");
inline const QString Lock = QStringLiteral("lock");
inline const QString AddJigs = QStringLiteral("addjigs");
inline const QString Replan = QStringLiteral("replan");
inline const QString Comment = QStringLiteral("comment");
inline const QString Audit = QStringLiteral("audit");
inline const QString Unload = QStringLiteral("unload");
inline const QString Colour = QStringLiteral("colour");
inline const QString Book = QStringLiteral("book");
inline const QString Relabel = QStringLiteral("relabel");
inline const QString Badge = QStringLiteral("badge");
inline const QString Assemble = QStringLiteral("assemble");
inline const QString AssyScrap = QStringLiteral("assyscrap");
inline const QString Inspect = QStringLiteral("inspect");
inline const QString PlanLoad = QStringLiteral("planload");
inline const QString PlanBack = QStringLiteral("planback");
inline const QString PlanPart = QStringLiteral("planpart");
inline const QString PlanWeek = QStringLiteral("planweek");
inline const QString PlanRecalc = QStringLiteral("planrecalc");
inline const QString PlanRead = QStringLiteral("planread");
inline const QString BoardLoad = QStringLiteral("boardload");
inline const QString BoardSwitch = QStringLiteral("boardswitch");
inline const QString BoardTick = QStringLiteral("boardtick");
}

// Log events beyond "begin", "done" and "error".
namespace LogEventName {
inline const QString Ready = QStringLiteral("ready");
inline const QString Begin = QStringLiteral("begin");
inline const QString Done = QStringLiteral("done");
inline const QString Error = QStringLiteral("error");
inline const QString LockTaken = QStringLiteral("lock-taken");
inline const QString LockFreeing = QStringLiteral("lock-freeing");
inline const QString Exit = QStringLiteral("exit");
// A station told to die inside a write, about to: the action's index and kind.
inline const QString Kill = QStringLiteral("kill");
// The last field of an "error" whose action was refused as a collision with another
// station's write (nothing written, the operator looks again), the one failure expected.
inline const QString Collision = QStringLiteral("collision");
// What an action is about to write to, logged just before its write begins: a planner's
// batch at the head of its grid, or the week its screen shows.
inline const QString Aim = QStringLiteral("aim");
}

// Whether an action that reported `outcome` wrote to the database (a refusal, a scan that
// found nothing or a cancel writes nothing).
bool actionWrote(const QString &kind, const QString &outcome);
// The action a kind of station is there for (a loading station's "load"); empty when none is
// named.
QString mainAction(const QString &stationKind);

// The comment texts and scanned part ids a driver picks from: plain ones and the kind of
// thing a keyboard or a scanner also produces.
QStringList driverCommentTexts();
QStringList driverJunkScans();

// The outcomes as the log gives them.
QString outcomeName(RecalcResult r);
QString outcomeName(ReplanResult::Outcome o);

// The operator of station n, as his users row and his badge give him.
QString stationUser(int station);
QString stationClock(int station);

// The station's settings as its settings files would give them; `folder` holds them.
StationSettings driverSettings(const DriverOptions &options);

// What every kind of station shares: the run of actions with their log, the random choices
// and pauses, the operator signed on and the badge table.
class StationDriver
{
public:
    StationDriver(Db &db, const DriverOptions &options, StationLogWriter &log);
    virtual ~StationDriver() = default;
    // Runs the actions; a database failure of one action is logged and the next one follows,
    // as an operator goes on after the message.
    void run();

protected:
    struct Weighted
    {
        const QString *kind;
        int weight;
    };
    virtual QString nextAction() = 0;
    virtual QStringList runAction(const QString &kind) = 0;

    QString weightedPick(std::initializer_list<Weighted> weights);
    // Runs `call`, the call of the rules that writes the action's rows: the span in which a
    // station told to die inside a write may be killed.
    template <class Call>
    decltype(auto) writing(Call &&call)
    {
        struct Span
        {
            WriteKiller *killer;
            ~Span()
            {
                if (killer)
                    killer->leave();
            }
        } span{m_killer.get()};
        if (span.killer)
            span.killer->enter(m_action, m_actionKind);
        return call();
    }
    void pause();
    bool chance(int percent);
    int below(int n);
    // One of `ids` at random; 0 when there is none.
    qint64 anyOf(const QVector<qint64> &ids);
    // The ids the statement reads (column "id").
    QVector<qint64> ids(const QString &sql, const QVariantList &params = {});
    // A scanned part id as scanners and keyboards give it: plain, padded, with leading noughts,
    // or sometimes junk.
    QString scanText(qint64 id);
    // The quality-check dialog: every question confirmed, now and then one left open.
    bool answerQuestions(const QString &heading, const QStringList &questions);
    // A badge scan at a screen with badge sign-in: the station's own badge, or junk.
    QStringList scanBadge(const std::function<BadgeScan(const QString &)> &scan);

    Db &m_db;
    DriverOptions m_options;
    StationLogWriter &m_log;
    QRandomGenerator m_rng;
    StationSettings m_settings;
    // The operator signed on at this station for the whole run (a badge scan signs him on
    // again).
    Operator m_operator;
    BadgeCodes m_badges;

private:
    std::unique_ptr<WriteKiller> m_killer;
    int m_action = 0;
    QString m_actionKind;
};

// What a batch planner's Load reported done: the batch at the head of its grid as the planner
// saw it (its first plan position, jigs, the first column's parts, colour and product), the
// virgin and rework counts of each column he set, and whether the timer read the plan again
// between his counts and his press.
struct PlanLoadReport
{
    qint64 urn = 0;
    qint64 jigs = 0;
    qint64 parts = 0;
    std::array<qint64, 3> virgin{};
    std::array<qint64, 3> rework{};
    bool timerRead = false;
    QString colour;
    QString description;

    // The log fields after the outcome, and back.
    QStringList fields() const;
    static PlanLoadReport read(const QStringList &fields);
};

// The driver of the options' kind; throws std::runtime_error for an unknown kind.
std::unique_ptr<StationDriver> makeDriver(Db &db, const DriverOptions &options,
                                          StationLogWriter &log);
std::unique_ptr<StationDriver> makeLoadingDriver(Db &db, const DriverOptions &options,
                                                 StationLogWriter &log);
std::unique_ptr<StationDriver> makeUnloadingDriver(Db &db, const DriverOptions &options,
                                                   StationLogWriter &log);
std::unique_ptr<StationDriver> makeStatusDriver(Db &db, const DriverOptions &options,
                                                StationLogWriter &log);
std::unique_ptr<StationDriver> makeAssemblyDriver(Db &db, const DriverOptions &options,
                                                  StationLogWriter &log);
std::unique_ptr<StationDriver> makeInspectionDriver(Db &db, const DriverOptions &options,
                                                    StationLogWriter &log);
std::unique_ptr<StationDriver> makePlannerDriver(Db &db, const DriverOptions &options,
                                                 StationLogWriter &log);
std::unique_ptr<StationDriver> makeBoardDriver(Db &db, const DriverOptions &options,
                                               StationLogWriter &log);

// The driver program's main: arguments as `floortracker-station --help` lists them.
int stationMain(int argc, char **argv);

} // namespace stress
