#pragma once

#include "report.h"

#include "platform/db.h"
#include "startup/session.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

class QDialog;

// The operator actions of the loading cell and the expedite board, timed as the operator waits
// for them: from the touch on a button or a grid row (or the board's timer tick) of the
// station's own screens, signed on as an operator and shown off screen, to the screen that the
// touch leaves behind (a filled dialog, a refilled grid). The screens work on the connections
// the program opens for them. Every run of an action that writes works on rows of its own,
// made before the timing, and what it added to the line's queue is taken out after it, so that
// every run meets a queue of the same length.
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
        QString boardStationRoot;   // an expedite cell's folder on the same database
        QString program;         // this program, for the whole-process start
        QStringList only;        // the operation groups to time; empty: all of them
    };

    // `db`: the benchmark's own connection, for the rows it makes and checks.
    OperationBench(Db &db, Setup setup);
    ~OperationBench();

    // The timed operations in table order. `progress` hears the name of each one begun.
    QVector<Timing> runAll(const std::function<void(const QString &)> &progress);

private:
    struct FreshJig;
    FreshJig planFreshJig(bool positionMode, const QDateTime &fcastin);
    void completeQueue(int wanted);
    qint64 lastPlanId();
    void retirePlannedAfter(qint64 planId);

    QWidget *signInAt(const QString &root, Session &session, const QString &screenName);
    void signIn();
    void onModal(QDialog *dialog);
    void checkNoMessage();

    QVector<Timing> timeQueueRefresh();
    Timing timeRecalc();
    QVector<Timing> timeLoad(bool positionMode);
    Timing timeEmpties();
    Timing timeReplan();
    Timing timeAddToPlan();
    void timeAddToPlanIn(QDialog *addJigs, Timing &timing);
    Timing timeStatusAudit();
    Timing timeComment();
    QVector<Timing> timeBoard();
    QVector<Timing> timeSignIn();

    int total() const { return m_setup.runs + m_setup.warmup; }
    void keep(Timing &timing, int run, double ms) const;

    Db &m_db;
    Setup m_setup;
    Session m_session;     // the timed station's settings and signed-on operator
    Session m_boardSession;   // the expedite cell's
    qint64 m_nextDemand = 0;
    int m_freshJigs = 0;
    QPointer<QWidget> m_screen;                  // the loading screen, once signed on
    // How the modal dialogs that an action opens are answered, by their names; any other
    // is refused and its text kept as the failure of the run.
    QHash<QString, std::function<void(QDialog *)>> m_answers;
    QStringList m_messages;
};

// The child side of the whole-process start: builds the sign-in screen as the program does
// at its start in the current folder, says "ready" on standard output, and ends.
int signInChild(int argc, char **argv);
