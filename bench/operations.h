#pragma once

#include "report.h"

#include "platform/db.h"
#include "seed.h"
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

// The operator actions of the cells, timed as the operator waits for them: from the touch on
// a button or a grid row (or the board's timer tick) of the station's own screens, signed on
// as an operator and shown off screen, to the screen that the touch leaves in front (a filled
// dialog, a refilled grid, the next dialog) painted. The screens work on the connections the
// program opens for them. Every run of an action that writes works on rows of its own, made
// before the timing, and what it added to a list is taken out after it, so that every run
// meets lists of the same length.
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
        QString stationRoot;     // the line's loading cell, on the seeded database
        // Makes the station folder `name` with these settings files on the seeded database,
        // and returns its root.
        std::function<QString(const QString &name, const seed::StationFiles &files)> station;
        // The batch planner's plan folder and drive root, its plan database seeded.
        QString planFolder;
        QString planDriveRoot;
        QString planLine;
        QString program;         // this program, for the whole-process start
        QStringList only;        // the operation groups to time; empty: all of them
    };

    // `db`: the benchmark's own connection, for the rows it makes and checks. `planDb`: its
    // connection to the planner's database.
    OperationBench(Db &db, Db &planDb, Setup setup);
    ~OperationBench();

    // The timed operations in table order. `progress` hears the name of each one begun.
    QVector<Timing> runAll(const std::function<void(const QString &)> &progress);

private:
    struct FreshJig
    {
        seed::JigIds ids;
        QVector<qint64> demandIds;
    };
    // A jig of the line planned at `fcastin` with status `planStatus`: in the queue (its
    // parts "Planned") or in the paint line (its parts "Loaded", counted jigs with their
    // count rows).
    FreshJig planFreshJig(bool positionMode, const QDateTime &fcastin, int planStatus = 1);
    void completeQueue(int wanted);
    void completeLine(int wanted);
    qint64 lastPlanId();
    void retirePlannedAfter(qint64 planId);
    QVector<qint64> partsOf(qint64 jigId);

    QWidget *signInAt(const QString &root, Session &session, const QString &screenName);
    // Signs on at a cell of `function` of its own, made once.
    QWidget *signInCell(const QString &name, const seed::StationFiles &files, Session &session,
                        const QString &screenName);
    void signIn();
    void backToLoading();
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

    // The unloading cell (unloadbench.cpp).
    QVector<Timing> timeUnloading();
    QVector<Timing> timeUnload(QWidget *screen, bool positionMode);
    QVector<Timing> timeReworkReplan(QWidget *screen);
    QVector<Timing> timeColourCorrection(QWidget *screen);
    void openOnUnloadList(QWidget *screen, qint64 planId);

    // The status-change and relabel screens (statusbench.cpp).
    QVector<Timing> timeStatusChange();
    QVector<Timing> timeStatusButton(QWidget *screen, int button);
    QVector<Timing> timeRelabel(QWidget *screen);
    QVector<qint64> unloadedParts(int count);

    // The batch planner (plannerbench.cpp).
    QVector<Timing> timePlanner();

    // The assembly and final-inspection cells (assemblybench.cpp).
    struct Car
    {
        qint64 id = 0;
        QVector<qint64> demands;
        QVector<qint64> parts;
        qint64 completion = 0;
    };
    seed::Jig setJig(const QString &colour, const QDateTime &fcastin) const;
    Car carInStock();
    QVector<Timing> timeAssembly();
    QVector<Car> timeCompletion(QVector<Timing> &all);
    void timeInspection(QVector<Car> cars, QVector<Timing> &all);

    int total() const { return m_setup.runs + m_setup.warmup; }
    void keep(Timing &timing, int run, double ms) const;

    Db &m_db;
    Db &m_planDb;
    Setup m_setup;
    Session m_session;     // the timed station's settings and signed-on operator
    Session m_otherSession;   // another cell's, while its screen is timed
    qint64 m_nextDemand = 0;
    int m_freshJigs = 0;
    int m_cars = 0;
    QPointer<QWidget> m_screen;                  // the loading screen, once signed on
    // How the modal dialogs that an action opens are answered, by their names; any other
    // is refused and its text kept as the failure of the run.
    QHash<QString, std::function<void(QDialog *)>> m_answers;
    QStringList m_messages;
};

// The child side of the whole-process start: builds the sign-in screen as the program does
// at its start in the current folder, says "ready" on standard output, and ends.
int signInChild(int argc, char **argv);
