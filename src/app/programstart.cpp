#include "programstart.h"

#include "startup/actions.h"

#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

bool isSet(const char *variable)
{
    return !qEnvironmentVariableIsEmpty(variable);
}

// Qt takes its options with one dash or two.
bool isQtOption(const QString &argument, QLatin1String name)
{
    QString option = argument;
    if (option.startsWith(QLatin1String("--")))
        option.remove(0, 1);
    return option == QLatin1Char('-') + name;
}

void writeOut(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// A message Qt gave while the application object was being made, kept with its context.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The making of the application object: the program's line for a display that cannot be
// opened, and Qt's other messages of that time, held back until it is known whether the
// display opened (Qt's own lines on a failed one would only repeat the display's name).
struct ApplicationStart
{
    std::mutex lock;
    bool underWay = false;
    QtMessageHandler previous = nullptr;
    QString unreachable;
    std::vector<HeldMessage> held;
};

ApplicationStart &applicationStart()
{
    static ApplicationStart start;
    return start;
}

void whileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    ApplicationStart &start = applicationStart();
    std::unique_lock<std::mutex> guard(start.lock);
    if (!start.underWay) {
        // Another thread's message, come as the start ended.
        guard.unlock();
        start.previous(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        // Qt would go on to abort the program, blaming its installation; the display is what
        // failed, and a failed start ends with status 1.
        writeStopMessage(start.unreachable);
        std::_Exit(1);
    }
    start.held.push_back({type, context.file, context.line, context.function, context.category,
                          text});
}

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// A virtual X display of the program's user, as its help and its no-display message give it:
// the display's cookie in a file only that user may read, Xvfb taking no one without it and
// listening on no network port, and the program started with the display and the file.
QStringList virtualDisplaySteps()
{
    return {QStringLiteral("xauth -f $HOME/.xvfb-1.auth add :1 . $(mcookie)"),
            QStringLiteral("Xvfb :1 -auth $HOME/.xvfb-1.auth -nolisten tcp "
                           "-screen 0 1280x1024x24 &"),
            QStringLiteral("DISPLAY=:1 XAUTHORITY=$HOME/.xvfb-1.auth")};
}

const char *orNull(const QByteArray &text)
{
    return text.isNull() ? nullptr : text.constData();
}

} // namespace

QStringList namedDisplay(const QStringList &arguments)
{
    QStringList named;
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (isSet(variable)) {
            named.append(QLatin1String(variable) + QLatin1Char('=')
                         + qEnvironmentVariable(variable));
        }
    }
    // The option's value follows it.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (isQtOption(arguments.at(i), QLatin1String("platform"))
            || isQtOption(arguments.at(i), QLatin1String("display"))) {
            named.append(arguments.at(i) + QLatin1Char(' ') + arguments.at(i + 1));
        }
    }
    return named;
}

QString displayHelp()
{
    QString help = QStringLiteral(
        "Display: DISPLAY (X11), WAYLAND_DISPLAY or QT_QPA_PLATFORM; without one, Qt's VNC\n"
        "platform (QT_QPA_PLATFORM=vnc:size=1280x1024) or a virtual X display that only this\n"
        "user may use, its cookie made once:");
    for (const QString &step : virtualDisplaySteps())
        help += QStringLiteral("\n  ") + step;
    return help;
}

QString noDisplayMessage(const ProgramDescription &program)
{
    const QStringList steps = virtualDisplaySteps();
    return program.cannotStart(
        QStringLiteral("there is no display to show it on (none of DISPLAY, WAYLAND_DISPLAY and "
                       "QT_QPA_PLATFORM is set). Give it one: Qt's VNC platform, "
                       "QT_QPA_PLATFORM=vnc:size=1280x1024 (a VNC viewer then connects to port "
                       "5900), or a virtual X display that only this user may use: %1 (once), "
                       "then %2, then %3.")
            .arg(steps.at(0), steps.at(1), steps.at(2)));
}

QString unreachableDisplayMessage(const ProgramDescription &program, const QStringList &named)
{
    return program.cannotStart(
        QStringLiteral("the display it was given (%1) could not be opened. Check that the "
                       "display runs (a virtual X display: Xvfb started before the program), "
                       "that this user may use it (XAUTHORITY naming the file of the display's "
                       "-auth option) and that QT_QPA_PLATFORM names one of Qt's platforms.")
            .arg(named.join(QStringLiteral(", "))));
}

QString versionText(const ProgramDescription &program)
{
    QString text =
        QStringLiteral("%1 %2").arg(program.name, QStringLiteral(FLOORTRACKER_VERSION));
    if (!program.versionDetail.isEmpty())
        text += QLatin1Char(' ') + program.versionDetail;
    return text;
}

std::optional<int> answerWithoutDisplay(const ProgramDescription &program, int argc,
                                        char **argv)
{
    const QStringList arguments = argumentList(argc, argv);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--help")) {
            writeOut(program.help + QStringLiteral("\n\n") + displayHelp());
            return 0;
        }
        if (arguments.at(i) == QLatin1String("--version")) {
            writeOut(versionText(program));
            return 0;
        }
    }
    if (namedDisplay(arguments).isEmpty()) {
        writeStopMessage(noDisplayMessage(program));
        return 1;
    }
    return std::nullopt;
}

std::unique_ptr<QApplication> startApplication(const ProgramDescription &program, int &argc,
                                               char **argv)
{
    ApplicationStart &start = applicationStart();
    start.unreachable =
        unreachableDisplayMessage(program, namedDisplay(argumentList(argc, argv)));
    start.underWay = true;
    start.previous = qInstallMessageHandler(whileStarting);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(start.previous);
    std::vector<HeldMessage> held;
    {
        const std::lock_guard<std::mutex> guard(start.lock);
        start.underWay = false;
        held.swap(start.held);
    }
    // The display opened: Qt's messages of the start are said after all.
    for (const HeldMessage &m : held) {
        const QMessageLogContext context(orNull(m.file), m.line, orNull(m.function),
                                         orNull(m.category));
        start.previous(m.type, context, m.text);
    }
    app->setApplicationName(program.name);
    return app;
}
