#include "batchplannerprogram.h"

#include "batchplanner/tovranebatch.h"

#include <QApplication>

int runBatchPlannerProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("floortracker-batchplanner"));
    // A planner that could not start has shown why.
    TovraneBatch *planner = TovraneBatch::open();
    if (!planner)
        return 1;
    planner->showMaximized();
    return app.exec();
}
