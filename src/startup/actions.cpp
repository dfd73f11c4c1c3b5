#include "actions.h"

#include "confirmation.h"

#include "platform/db.h"
#include "platform/modal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace {

bool stopped = false;
bool programRules = false;

// Closes every screen, so that no half-loaded screen stays behind, and ends the run.
void endRun()
{
    stopped = true;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        w->hide();
    // Before the event loop runs the program's start returns by itself; ending a loop that is
    // not running would only leave the next one (a test's) ended at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(1);
}

// One more try of work that waits for the database server under its message: true when the
// work ran to its end, false when the server still cannot be reached. Other faults pass.
bool triedOnceMore(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const DbServerAway &) {
        return false;
    }
}

} // namespace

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

std::unique_ptr<QDialog> fatalErrorBox(const QString &message)
{
    auto box = std::make_unique<MessageBox>(QStringLiteral("Paint shop floor tracker"), message,
                                            QDialogButtonBox::Ok, MessageBox::Icon::Critical);
    box->setObjectName(QStringLiteral("fatalerror"));
    return box;
}

void fatalStop(const QString &message)
{
    if (stopped)
        return;
    stopped = true;
    writeStopMessage(message);
    execStopDialog(*fatalErrorBox(message));
    endRun();
}

void openWhenServerAnswers(const std::function<void()> &open, const StopBox &box)
{
    try {
        open();
    } catch (const DbServerAway &away) {
        const QString message = away.message() + QLatin1Char('\n')
            + QObject::tr("Waiting for the database server: the program starts by itself as "
                          "soon as the server answers. OK ends the program.");
        writeStopMessage(message);
        const bool opened = execModalRetrying(*box(message), [&open] {
            return triedOnceMore(open);
        });
        if (!opened) {
            endRun();
            throw;
        }
    }
}

void writeStopMessage(const QString &message)
{
    const QByteArray text = message.toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

bool TimerAction::run(const std::function<void()> &work)
{
    if (m_waiting)
        return false;
    std::optional<QString> away;
    const bool done = runAction([&] {
        try {
            work();
        } catch (const DbServerAway &e) {
            away = e.message();
        }
    });
    if (!away)
        return done;
    m_waiting = true;
    const auto over = qScopeGuard([this] { m_waiting = false; });
    bool succeeded = false;
    runAction([&] {
        succeeded = plainMessageWhile(*away, [&work] { return triedOnceMore(work); });
    });
    return succeeded;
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
