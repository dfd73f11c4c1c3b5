#include "actions.h"

#include "confirmation.h"

#include "platform/db.h"
#include "platform/modal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
bool stopped = false;
bool programRules = false;
}

bool StopDialogRules::showsDialog(const QString &platform)
{
    return platform.compare(QLatin1String("offscreen"), Qt::CaseInsensitive) != 0;
}

int StopDialogRules::waitMs()
{
    bool number = false;
    const int test = qEnvironmentVariableIntValue(testWaitVariable, &number);
    return number && test > 0 ? test : closesAfterMs;
}

void useProgramStopRules()
{
    programRules = true;
}

void execStopDialog(QDialog &dialog)
{
    if (programRules && !StopDialogRules::showsDialog(QGuiApplication::platformName()))
        return;
    QTimer::singleShot(StopDialogRules::waitMs(), &dialog, &QDialog::reject);
    execModal(dialog);
}

bool programStopped()
{
    return stopped;
}

void resetProgramStopped()
{
    stopped = false;
}

void fatalStop(const QString &message)
{
    if (stopped)
        return;
    stopped = true;
    writeStopMessage(message);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Paint shop floor tracker"), message,
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("fatalerror"));
    execStopDialog(box);
    // Close every screen so no half-loaded screen stays behind, then end the run.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        w->hide();
    // Before the event loop runs the program's start returns by itself; ending a loop that is
    // not running would only leave the next one (a test's) ended at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(1);
}

void writeStopMessage(const QString &message)
{
    const QByteArray text = message.toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

bool runAction(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const Fault &e) {
        if (e.endsProgram())
            fatalStop(e.message());
        else
            plainMessage(e.message());
    }
    return false;
}
