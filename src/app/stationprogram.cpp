#include "stationprogram.h"

#include "stationscreens.h"

#include "startup/actions.h"
#include "startup/router.h"
#include "startup/session.h"
#include "startup/signin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// One line of standard input. At a terminal the typing is not echoed, so the password does
// not stay on the screen.
std::optional<QString> readPasswordLine()
{
#ifdef Q_OS_UNIX
    const bool terminal = isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        std::fputs("New password: ", stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
#endif
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
#ifdef Q_OS_UNIX
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
#endif
    if (!got && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line);
}

int setPassword(int argc, char **argv, int at)
{
    QCoreApplication app(argc, argv);
    const QString clock = at + 1 < argc ? QString::fromLocal8Bit(argv[at + 1]) : QString();
    QTextStream output(stdout);
    QTextStream errors(stderr);
    return setPasswordCommand(clock, readPasswordLine, output, errors);
}

bool anyScreenShown()
{
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows) {
        if (w->isVisible())
            return true;
    }
    return false;
}

} // namespace

int runStationProgram(int argc, char **argv)
{
    // The planning office sets a user's password from the command line; the password itself
    // comes from standard input, so it stays out of shell histories and process lists.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--set-password") == 0)
            return setPassword(argc, argv, i);
    }

    // The run's settings, operator and badge codes, handed to every screen the router opens;
    // made first, so that it outlasts every screen.
    Session session;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("floortracker"));
    ScreenRouter::useSession(&session);
    registerStationScreens();
    ScreenRouter::showSignIn();
    if (programStopped())
        return 1;
    // A sign-in load that went straight to a work screen ("Mezzanine") shows no sign-in;
    // one that could open nothing leaves the program with nothing to do.
    if (!anyScreenShown())
        return 1;
    return app.exec();
}
