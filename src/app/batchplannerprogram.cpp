/*
 * Starts the batch planner. Before any Qt application exists, the program's description is used to
 * answer --help and --version and to stop when no display is named. After that the application is
 * made, the stop rules are set and the planner's screen is opened maximized; the event loop runs
 * only if that screen opened.
 */
#include "batchplannerprogram.h"

#include "programstart.h"

#include "batchplanner/planplace.h"
#include "batchplanner/tovranebatch.h"
#include "platform/settingsfiles.h"
#include "startup/actions.h"

#include <QApplication>

namespace {

ProgramDescription plannerDescription()
{
    ProgramDescription program;
    program.name = QStringLiteral("floortracker-batchplanner");
    program.cannotStart = plannerCannotStart;
    // The arg call fills %1 to %5 with each settings file's name, its path on this host, and the
    // default line.
    program.help = QStringLiteral(
        "Usage: floortracker-batchplanner [option]\n"
        "\n"
        "The paint shop's batch planner: the loading of the batch-painted jigs of one line,\n"
        "on the weekly paint plan of a plan database of its own.\n"
        "\n"
        "Options:\n"
        "  --help                show this text\n"
        "  --version             show the program's version\n"
        "  -platform <platform>  Qt's display platform, as QT_QPA_PLATFORM gives it\n"
        "\n"
        "Settings files:\n"
        "  %1 (opened as %2): the plan folder\n"
        "  %3 (opened as %4): the line; line %5 without it\n"
        "  database.txt and dbpassword.txt in the plan folder (PostgreSQL); without them the\n"
        "  plan database is paintsystem.db there (SQLite)")
        .arg(PlanPlace::paintdriveFile, hostPath(PlanPlace::paintdriveFile),
             PlanPlace::paintlineFile, hostPath(PlanPlace::paintlineFile),
             PlanPlace::defaultLine);
    return program;
}

} // namespace

int runBatchPlannerProgram(int argc, char **argv)
{
    const ProgramDescription program = plannerDescription();
    // --help, --version or a missing display end the program here with the returned status.
    if (const std::optional<int> answered = answerWithoutDisplay(program, argc, argv))
        return *answered;
    // A display that cannot be opened ends the program inside this call with status 1.
    const std::unique_ptr<QApplication> app = startApplication(program, argc, argv);
    useProgramStopRules();
    // A planner that could not start has shown why.
    TovraneBatch *planner = TovraneBatch::open();
    if (!planner)
        return 1;
    planner->showMaximized();
    return app->exec();
}
