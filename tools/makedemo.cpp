// Prepares the demo station folder that the run command starts the program in: the whole
// station the first time, and a settings folder of their own for each user who runs it; and
// the batch planner's plan folder beside it.
#include "planseed.h"
#include "seed.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // The part pictures are drawn, which needs a GUI application even without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: floortracker-demo <station folder>\n";
        return 2;
    }
    const QString root = args.at(1);
    QString error;
    bool made = true;
    const seed::DemoStationState state = seed::demoStationState(root);
    switch (state) {
    case seed::DemoStationState::Missing:
        made = seed::makeDemoStation(root, &error);
        break;
    case seed::DemoStationState::WithoutThisUser:
        made = seed::addDemoStationUser(root, &error);
        break;
    case seed::DemoStationState::Ready:
        break;
    }
    // Also for a demo station made before it had a plan folder.
    const bool planMissing = made && !seed::demoPlanReady(root);
    if (planMissing)
        made = seed::makeDemoPlan(root, &error);
    if (!made) {
        QTextStream(stderr) << "The demo station could not be made: " << error << "\n";
        return 1;
    }
    if (state == seed::DemoStationState::Ready && !planMissing)
        return 0;
    QTextStream(stdout) << "Demo station ready in " << root << "\n";
    return 0;
}
