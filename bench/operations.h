#pragma once

#include "report.h"

#include "platform/db.h"
#include "platform/station.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// The operator actions of the loading cell, timed through the rules code the screens call.
// Every run of an action that writes works on rows of its own, made before the timing.
class OperationBench
{
public:
    struct Setup
    {
        QString line;            // the live line of the seeded database
        QDateTime now;           // the pinned clock
        int runs = 20;           // timed runs per operation
        int warmup = 2;          // untimed runs before them
        qint64 historyJigs = 0;  // plan rows of the history (ids 1..historyJigs)
        QString stationRoot;     // a station folder whose database is the seeded one
        QString program;         // this program, for the whole-process start
        QStringList only;        // the operation groups to time; empty: all of them
    };

    OperationBench(Db &db, Setup setup);

    // The timed operations in table order. `progress` hears the name of each one begun.
    QVector<Timing> runAll(const std::function<void(const QString &)> &progress);

private:
    struct FreshJig;
    FreshJig planFreshJig(bool positionMode, int k);
    QVector<FreshJig> planFreshJigs(bool positionMode, int count);

    void completeQueue(int wanted);
    QVector<Timing> timeQueueRefresh();
    Timing timeRecalc();
    QVector<Timing> timeLoad(bool positionMode);
    Timing timeEmpties();
    Timing timeReplan();
    Timing timeAddToPlan();
    Timing timeStatusAudit();
    Timing timeComment();
    QVector<Timing> timeSignIn();

    int total() const { return m_setup.runs + m_setup.warmup; }
    void keep(Timing &timing, int run, double ms) const;

    Db &m_db;
    Setup m_setup;
    Operator m_operator;   // the operator signed on at the timed station
    qint64 m_nextDemand = 0;
    int m_freshJigs = 0;
};

// The child side of the whole-process start: builds the sign-in screen as the program does
// at its start in the current folder, says "ready" on standard output, and ends.
int signInChild(int argc, char **argv);
