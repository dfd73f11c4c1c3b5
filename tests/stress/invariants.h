#pragma once

#include "floor/demandfill.h"
#include "platform/db.h"
#include "stationlog.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// What must hold on a line after any number of stations worked on it at once, some of them
// killed half way: checked over the database and over the stations' logs.
//
// A part is "live" when it may still fill its demand: a row at its last process that stands
// for a part (the floor's rule, floor/demandfill.h: not "Empty", "Mis-label" or "Reordered"),
// except a part sent to rework ("Rework") once a later row, its repaint, fills the demand in
// its place. A demand id other than 0 (taken off its demand) and 999 (no demand) may be held
// by one live part at most, and that is the part the rule says fills it.
namespace stress {

struct InvariantReport
{
    QStringList violations;          // each names the rows or log lines concerned
    QStringList notes;               // what was tolerated, and why
    QMap<QString, qint64> figures;   // counts for the run's summary

    bool ok() const { return violations.isEmpty(); }
    void violation(const QString &rule, const QString &detail);
    void add(const QString &figure, qint64 n = 1) { figures[figure] += n; }
    QString summary() const;   // the figures and notes, one per line
};

struct CheckOptions
{
    QString cell;
    // The checker's own test: a fault put into the rows of the board the checker rebuilds
    // (the board station named), after its first rebuild.
    std::function<void(Db &, const QString &)> afterBoardRebuild;
    Db *plan = nullptr;   // the batch planners' plan database, when the run has planners
};

// The database rules: every plan row loaded at most once and completely; load history only
// for loaded jigs, one row per position; no demand held by two live parts; counted rows only
// for loaded counted positions; loss rows only for the empty positions of loaded jigs, each
// written by the Load of its jig; no jig, plan row or re-plan mark left half written.
void checkDatabase(Db &db, const CheckOptions &options, InvariantReport &report);

// The logs: the line lock never held by two stations at once, no completed recalculation
// inside another station's hold, no jig reported loaded by two stations, every loaded jig with
// the loss rows its Load reported, and every action a station reported done found in the
// database exactly as often as reported (an action that did not report back, because it
// failed or its station was killed, may have been written once at most).
void checkLogs(Db &db, const CheckOptions &options, const QVector<LogEvent> &events,
               InvariantReport &report);

// One recalculation of the line's expected times (a lock left by a killed station is waited
// out by moving the clock past its five minutes), then: the queue in the order it had, each
// time strictly after the one before and at least one interval later.
void checkQueueAfterRecalc(Db &db, const CheckOptions &options, InvariantReport &report);

// The road after the paint line: every unloaded jig unloaded once and whole; counts never
// negative and adding up; every relabel whole and once; every completion with a history row
// for each demand of its car's family, no part assembled on two cars at once, every assembled
// part on a completed car; every accept with its history row, no part left on a car rejected
// at inspection.
void checkRoad(Db &db, const CheckOptions &options, InvariantReport &report);
// Every history row comes from a kind of action, and each station's rows of a kind are as
// many as the actions it reported done wrote (more only by what its cut-off actions may have
// written).
void checkRoadLogs(Db &db, const CheckOptions &options, const QVector<LogEvent> &events,
                   InvariantReport &report);

// The demands and the cars: a part assembled on a car holds only a demand of that car; a car
// whose latest completion waits for inspection or was accepted has each of its demands filled
// by exactly one part assembled on it, the part its completion put there (unless a later
// action took that part off, or the row was completed without a part); the slot of the pass
// of the part that fills a demand says what that part is; a counted jig's stock rows match
// its unload counts; each car's accepts and rejects match its completion rows.
void checkCars(Db &db, InvariantReport &report);

// The expedite board never offers one unit twice: a rebuild of every family for each
// customer, run here on the line as the stations left it, gives its part lines as many units
// as it marks given, of the same codes and areas.
void checkBoard(Db &db, const CheckOptions &options, InvariantReport &report);

// The part that fills each demand, by the floor's one rule, as a statement whose rows are
// (demand_id, part_id).
BoundCondition fillersQuery();
// The batch planners' plan: every batch loaded whole or not at all, each loaded jig filled
// to the parts per jig its batch was loaded with and written by one Load.
void checkPlan(Db &plan, InvariantReport &report);
// The planners' actions against their plan: a loaded jig is never changed (it holds the
// product, colour and jigs its Load showed, and the counts its planner set), and no week is
// skipped (each move goes from the week the planner's screen showed to the week after it, and
// the line stands at the week the last move went to). Without a plan database only the moves
// are looked at.
void checkPlanLogs(Db *plan, const QVector<LogEvent> &events, InvariantReport &report);

// All of the above.
InvariantReport checkFloor(Db &db, const CheckOptions &options, const QVector<LogEvent> &events);

} // namespace stress
