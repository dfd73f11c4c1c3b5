#pragma once

#include "loading/loadscreenrules.h"
#include "platform/db.h"
#include "platform/station.h"
#include "stationlog.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// A station without a screen: it signs in as a user of its own and does what an operator at a
// loading cell does, through the same rules the screens call, with random choices and short
// pauses: loads planned jigs in either mode (missed positions with reasons, lowered and raised
// counts, out-of-sequence reasons, cancels), recalculates the expected times, holds the line
// lock for a moment, adds jigs, replaces empty jigs, writes comments and runs the transition
// audit on parts. Every action is logged when it begins and when it ends (see StationLogWriter).
namespace stress {

struct DriverOptions
{
    DbConfig db;
    QString cell;
    int station = 1;
    int actions = 100;
    quint64 seed = 1;
    int pauseMinMs = 0;
    int pauseMaxMs = 5;
    QString logPath;
    QString stopFile;   // when set, the station ends cleanly before the next action once it exists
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
}

// The comment texts and scanned part ids a driver picks from: plain ones and the kind of
// thing a keyboard or a scanner also produces.
QStringList driverCommentTexts();
QStringList driverJunkScans();

class StationDriver
{
public:
    StationDriver(Db &db, const DriverOptions &options, StationLogWriter &log);
    // Runs the actions; a database failure of one action is logged and the next one follows,
    // as an operator goes on after the message.
    void run();

private:
    QString nextAction();
    QStringList runAction(const QString &kind);
    QStringList load();
    QStringList recalc();
    QStringList holdLock();
    QStringList addJigs();
    QStringList replan();
    QStringList comment();
    QStringList audit();

    void pause();
    bool chance(int percent);
    int below(int n);
    QString randomReason();
    // The rows of a grid as far as an operator pages through them.
    static int pagedRows(qsizetype rows);
    qint64 randomPartId();

    Db &m_db;
    DriverOptions m_options;
    StationLogWriter &m_log;
    QRandomGenerator m_rng;
    // The operator signed on at this station for the whole run.
    const Operator m_operator;
    // What the loading screen reads at its load: the settings, the reasons, the recalculation.
    LoadScreenRules m_screen;
};

// The driver program's main: arguments as `floortracker-station --help` lists them.
int stationMain(int argc, char **argv);

} // namespace stress
