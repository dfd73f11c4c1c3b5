// Prepares the demo station folder that the run command starts the program in.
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
    QString error;
    if (!seed::makeDemoStation(args.at(1), &error)) {
        QTextStream(stderr) << "The demo station could not be made: " << error << "\n";
        return 1;
    }
    QTextStream(stdout) << "Demo station ready in " << args.at(1) << "\n";
    return 0;
}
