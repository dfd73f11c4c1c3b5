#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QApplication;

// How both programs start: before Qt's application object exists they answer --help and
// --version, and stop with a message of their own where there is no display to show their
// screens on, or where the display they are given cannot be reached (Qt itself would abort
// the program with words a plant cannot act on).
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

// What names the program's display, as the program was given it: "DISPLAY=:1" for each of
// QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY set, "-platform vnc" for each of Qt's own
// -platform and -display options among the arguments. Empty: the program has no display.
QStringList namedDisplay(const QStringList &arguments);

// The one-line message of a program started without a display, naming the two ways to give it
// one (Qt's VNC platform and a virtual X display).
QString noDisplayMessage(const ProgramDescription &program);

// The one-line message of a program whose display, `named` (namedDisplay()), cannot be
// reached: what to check.
QString unreachableDisplayMessage(const ProgramDescription &program, const QStringList &named);

// The program's version line.
QString versionText(const ProgramDescription &program);

// Answers the arguments that need no display: --help and --version on standard output (status
// 0); without a display, the message on standard error (status 1). Nothing when the program
// goes on to start.
std::optional<int> answerWithoutDisplay(const ProgramDescription &program, int argc,
                                        char **argv);

// Makes the program's application object, named as the program. Where Qt cannot open the
// display (no X server on DISPLAY yet, a server that refuses the program for want of its
// cookie, no Wayland socket), the program ends there with unreachableDisplayMessage() on
// standard error and status 1, so a service manager starts it again later.
std::unique_ptr<QApplication> startApplication(const ProgramDescription &program, int &argc,
                                               char **argv);
