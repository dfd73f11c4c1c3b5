#include "stationprogram.h"

#include "programstart.h"
#include "stationscreens.h"

#include "platform/schema.h"
#include "platform/settingsfiles.h"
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

// Standard input is a terminal: someone types there.
bool inputIsTerminal()
{
#ifdef Q_OS_UNIX
    return isatty(STDIN_FILENO) == 1;
#else
    return false;
#endif
}

// One line of standard input. At a terminal `prompt` asks for it and the typing is not
// echoed, so the password does not stay on the screen.
std::optional<QString> readPasswordLine(const QString &prompt)
{
#ifdef Q_OS_UNIX
    const bool terminal = inputIsTerminal();
    termios saved{};
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
#else
    Q_UNUSED(prompt);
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
    // Read from a pipe or a file, the password comes once; typed unseen, twice.
    return setPasswordCommand(clock, {readPasswordLine, inputIsTerminal()}, output, errors);
}

ProgramDescription stationDescription()
{
    ProgramDescription program;
    program.name = QStringLiteral("floortracker");
    program.cannotStart = stationCannotStart;
    program.versionDetail =
        QStringLiteral("(station database version %1)").arg(currentSchemaVersion());
    program.help = QStringLiteral(
        "Usage: floortracker [option]\n"
        "\n"
        "The paint shop's station program. Started in the station's working folder, as the\n"
        "operating-system user whose settings folder it reads, it shows the sign-in screen and\n"
        "then the work screen of the cell.\n"
        "\n"
        "Options:\n"
        "  --set-password <clock number>  set the password of the user with that clock\n"
        "                                 number: read from standard input (asked twice at a\n"
        "                                 terminal), small letters, digits and blanks only;\n"
        "                                 needs no display\n"
        "  --help                         show this text\n"
        "  --version                      show the program's version\n"
        "  -platform <platform>           Qt's display platform, as QT_QPA_PLATFORM gives it\n"
        "\n"
        "Settings files:\n"
        "  mypath.txt in the working folder: the base folder of the settings folders. The\n"
        "  settings folder is that base, \"/\" and the operating-system user name (USERNAME,\n"
        "  else USER); it holds veskdrive.txt, mycell.txt, myfunction.txt, myprinter.txt,\n"
        "  labeldrive.txt, label.txt, myassy.txt (an assembly cell), database.txt and\n"
        "  dbpassword.txt (PostgreSQL), selectorcodes.txt and printfolder.txt.");
    return program;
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
    const ProgramDescription program = stationDescription();
    if (const std::optional<int> answered = answerWithoutDisplay(program, argc, argv))
        return *answered;

    // The run's settings, operator and badge codes, handed to every screen the router opens;
    // made first, so that it outlasts every screen.
    Session session;
    const std::unique_ptr<QApplication> app = startApplication(program, argc, argv);
    useProgramStopRules();
    ScreenRouter::useSession(&session);
    registerStationScreens();
    ScreenRouter::showSignIn();
    if (programStopped())
        return 1;
    // A sign-in load that went straight to a work screen ("Mezzanine") shows no sign-in;
    // one that could open nothing leaves the program with nothing to do.
    if (!anyScreenShown())
        return 1;
    return app->exec();
}
