#include "programstart.h"

#include "startup/actions.h"

#include <QByteArray>
#include <cstdio>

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

} // namespace

bool hasDisplay(const QStringList &arguments)
{
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return true;
    // The option's value follows it.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (isQtOption(arguments.at(i), QLatin1String("platform"))
            || isQtOption(arguments.at(i), QLatin1String("display"))) {
            return true;
        }
    }
    return false;
}

QString displayHelp()
{
    return QStringLiteral(
        "Display: DISPLAY (X11), WAYLAND_DISPLAY or QT_QPA_PLATFORM; without one, Qt's VNC\n"
        "platform (QT_QPA_PLATFORM=vnc:size=1280x1024) or a virtual X display (Xvfb :1 and\n"
        "DISPLAY=:1).");
}

QString noDisplayMessage(const ProgramDescription &program)
{
    return program.cannotStart(
        QStringLiteral("there is no display to show it on (none of DISPLAY, WAYLAND_DISPLAY and "
                       "QT_QPA_PLATFORM is set). Give it one: Qt's VNC platform, "
                       "QT_QPA_PLATFORM=vnc:size=1280x1024 (a VNC viewer then connects to port "
                       "5900), or a virtual X display, Xvfb :1 -screen 0 1280x1024x24 & and "
                       "DISPLAY=:1."));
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
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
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
    if (!hasDisplay(arguments)) {
        writeStopMessage(noDisplayMessage(program));
        return 1;
    }
    return std::nullopt;
}
