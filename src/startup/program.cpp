/*
 * Starts the Qt application, registers the screens and shows sign-in; ends with 1 when showSignIn
 * returns no screen.
 */
#include "program.h"

#include "actions.h"
#include "router.h"

#include <QApplication>

int runProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("floortracker"));
    registerScreens();
    if (!ScreenRouter::showSignIn())
        return 1;
    return app.exec();
}
