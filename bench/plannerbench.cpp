// The batch planner: "Load" of the batch at the head of the plan, "Go back" of it, the grid
// read again from the menu, and the recalculation of the week's load times from the menu, each
// action that writes with its floor. The planner works on its own plan database, a week of
// plan for its line after years of loaded rows (and, in the plan "weeks-ahead", weeks of its
// line planned after it).

#include "operations.h"

#include "benchkit.h"
#include "floors.h"

#include "batchplanner/tovranebatch.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "startup/confirmation.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

using namespace benchkit;

namespace {

const QString planStep = QStringLiteral("Load times re-calculated");

// The planner machine's files lie under the drive root the planner is started with.
class DriveRoot
{
public:
    explicit DriveRoot(const QString &root)
        : m_previous(qgetenv("FLOORTRACKER_DRIVE_ROOT")),
          m_wasSet(qEnvironmentVariableIsSet("FLOORTRACKER_DRIVE_ROOT"))
    {
        qputenv("FLOORTRACKER_DRIVE_ROOT", root.toLocal8Bit());
    }
    ~DriveRoot()
    {
        if (m_wasSet)
            qputenv("FLOORTRACKER_DRIVE_ROOT", m_previous);
        else
            qunsetenv("FLOORTRACKER_DRIVE_ROOT");
    }

private:
    QByteArray m_previous;
    bool m_wasSet;
};

QAction *action(QWidget *screen, const char *name)
{
    auto *found = screen->findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        fail(QStringLiteral("the planner has no menu item %1").arg(QLatin1String(name)));
    return found;
}

} // namespace

QVector<Timing> OperationBench::timePlanner()
{
    Timing load = timing("plan_load", QStringLiteral("planner: Load (a batch of 5 jigs)"),
                         actionMs);
    Timing loadFloor =
        timing("plan_load_floor", QStringLiteral("  floor: same writes by hand, grid read"));
    Timing back =
        timing("plan_back", QStringLiteral("planner: Go back (a batch of 5 jigs)"), actionMs);
    Timing backFloor = timing("plan_back_floor",
                              QStringLiteral("  floor: question, same writes, grid read"));
    Timing read = timing("plan_read", QStringLiteral("planner: the grid read again (menu)"),
                         actionMs);
    Timing recalc = timing("plan_recalc", QStringLiteral("planner: Recalculate load times"),
                           actionMs);
    Timing recalcFloor =
        timing("plan_recalc_floor", QStringLiteral("  floor: same writes by hand, grid read"));
    const DriveRoot drive(m_setup.planDriveRoot);
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    if (!planner)
        fail(QStringLiteral("the batch planner did not start"));
    planner->showMaximized();
    if (auto *timer = planner->findChild<QTimer *>(QStringLiteral("Timer1")))
        timer->stop();
    BatchPlanRules &rules = planner->rules();
    auto *grid = named<FlexGrid>(planner, "jiggrid");
    QAction *showForty = action(planner, "menu_jigs_40");
    HandWritten handWritten(m_planDb, m_setup.planLine, user);
    QElapsedTimer timer;
    double painted = -1;
    // "Return to previous batch?": Go back is timed from its OK.
    m_answers.insert(QStringLiteral("confirmation"), [&](QDialog *d) {
        startClock(timer);
        press(d, "Command1_0");
    });
    m_answers.insert(QStringLiteral("msgbox"), [&](QDialog *d) {
        painted = paintedMs(timer, d);
        d->accept();
    });

    for (int run = 0; run < total(); ++run) {
        // "Load", then "Go back", which puts the batch back for the next run.
        const qint64 head = rules.batches().first().planUrn;
        const qint64 jigs = rules.panel().nojigs;
        const int rows = grid->rows();
        startClock(timer);
        press(planner, "Command1");
        keep(load, run, paintedMs(timer, planner));
        checkNoMessage();
        if (rules.batches().first().planUrn != head + jigs)
            fail(QStringLiteral("Load did not load the batch at %1").arg(head));
        press(planner, "Command4");
        press(planner, "Command5");
        keep(back, run, paintedMs(timer, planner));
        checkNoMessage();
        if (rules.batches().first().planUrn != head || grid->rows() != rows)
            fail(QStringLiteral("Go back did not return the batch at %1").arg(head));
        startClock(timer);
        showForty->trigger();
        keep(read, run, paintedMs(timer, planner));

        startClock(timer);
        handWritten.loadBatch(head, int(jigs), Clock::now());
        showForty->trigger();
        keep(loadFloor, run, paintedMs(timer, planner));
        // The floor of Go back asks its question too, and is timed from the OK as well.
        if (!askOkCancel(QStringLiteral("Return to previous batch?")))
            fail(QStringLiteral("the floor's question was not answered"));
        handWritten.returnBatch(head, int(jigs));
        showForty->trigger();
        keep(backFloor, run, paintedMs(timer, planner));
    }
    for (int run = 0; run < total(); ++run) {
        // The line's last load a minute later: every forecast moves.
        handWritten.delayLastLoad(60);
        painted = -1;
        startClock(timer);
        action(planner, "menu_recal_do")->trigger();
        keep(recalc, run, painted);
        checkNoMessage();
        if (painted < 0)
            fail(QStringLiteral("the recalculation said nothing"));

        handWritten.delayLastLoad(60);
        const QVector<HandWritten::PlanTimes> times = handWritten.weekTimesAfter(60);
        painted = -1;
        startClock(timer);
        handWritten.writeWeekTimes(times);
        showForty->trigger();
        messageBox(QStringLiteral("Paint Plan"), planStep);
        keep(recalcFloor, run, painted);
    }
    m_answers.clear();
    checkNoMessage();
    delete planner;
    return {load, loadFloor, back, backFloor, read, recalc, recalcFloor};
}
