#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What both programs do before Qt's application object exists: answer --help and --version,
// and stop with a message of their own where there is no display to show their screens on
// (Qt itself would abort the program with words a plant cannot act on).
struct ProgramDescription
{
    QString name;          // "floortracker"
    // Its start-up message of a problem: "The station cannot start: " and the problem.
    std::function<QString(const QString &problem)> cannotStart;
    QString help;          // the text of --help, followed by displayHelp()
    QString versionDetail; // said after the version number; may be empty
};

// The last paragraph of both programs' --help: the displays they can show their screens on.
QString displayHelp();

// Whether the program has a display: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set, or Qt's
// own -platform or -display option among the arguments.
bool hasDisplay(const QStringList &arguments);

// The one-line message of a program started without a display, naming the two ways to give it
// one (Qt's VNC platform and a virtual X display).
QString noDisplayMessage(const ProgramDescription &program);

// The program's version line.
QString versionText(const ProgramDescription &program);

// Answers the arguments that need no display: --help and --version on standard output (status
// 0); without a display, the message on standard error (status 1). Nothing when the program
// goes on to start.
std::optional<int> answerWithoutDisplay(const ProgramDescription &program, int argc,
                                        char **argv);
