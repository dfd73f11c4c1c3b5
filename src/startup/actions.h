#pragma once

#include <QString>
#include <functional>
#include <memory>

class QDialog;

// The boundary of every operator action. A database failure inside the action rolls it back
// (the Transaction guards do that as the error passes) and is shown to the operator in words
// he understands; the screen stays usable. A fault in the station's configuration ends the
// program with one clear message. Returns true when the action ran to its end.
bool runAction(const std::function<void()> &action);

// The work of a screen's timer (runTimerWork), run as an operator action is (runAction), save
// for a database server that cannot be reached (DbServerAway): nobody may be there to press
// "OK", so the work does not wait for him. Its message stands while the work is tried again
// under it every few seconds, and closes by itself once the work succeeds; "OK" closes it as
// any message. While the message stands, the timer's work is not started again.
class TimerAction
{
public:
    // Runs `work`: true when it ran to its end, at once or under its message.
    bool run(const std::function<void()> &work);

private:
    bool m_waiting = false;
};

// Shows a start-up fault and ends the program. The message goes to standard error as well.
void fatalStop(const QString &message);

// The dialog of a start-up fault, with `message`: fatalStop's ("fatalerror"), or the one of a
// program that shows its faults its own way.
using StopBox = std::function<std::unique_ptr<QDialog>(const QString &message)>;
std::unique_ptr<QDialog> fatalErrorBox(const QString &message);

// The opening of a program's database as it starts. When the database server cannot be reached
// (DbServerAway), the program waits for it: the start-up message in `box`, on standard error as
// well, says so, the opening is tried again under it every few seconds, and once it succeeds
// the message closes and the start goes on. A plant's stations start after a power cut with
// nobody there. The message waits on every display, the offscreen one too: it needs no answer.
// "OK" ends the program, and the fault is thrown on (its message shown already); a fault
// other than the server's absence, at once or at a later try, is thrown as it is, to end the
// program as every other start-up fault does.
void openWhenServerAnswers(const std::function<void()> &open, const StopBox &box);

// How the dialog of a fault that ends the program is shown (fatalStop, the batch planner's
// start). A program started as a service, or on a display nobody watches, must end so that its
// service manager sees it fail: the dialog closes itself after a bounded time, and on the
// offscreen platform, where nobody can answer it, a program shows none at all. The library's
// tests drive the dialog on the offscreen platform; the programs tell it so through
// useProgramStopRules().
class StopDialogRules
{
public:
    // How long the dialog waits for someone to read it before the program ends anyway.
    static constexpr int closesAfterMs = 5 * 60 * 1000;
    // The tests' way to shorten that wait, never a plant's setting: the milliseconds in
    // FLOORTRACKER_TEST_STOP_DIALOG_MS, when it holds a number above 0.
    static constexpr const char *testWaitVariable = "FLOORTRACKER_TEST_STOP_DIALOG_MS";

    // Whether a program shows the dialog on `platform` (Qt's platform name): not on
    // "offscreen", which shows nothing.
    static bool showsDialog(const QString &platform);
    // The wait of the dialog: closesAfterMs, or the tests' one.
    static int waitMs();
};

// Called by each program as it starts: from then on its stop dialogs follow StopDialogRules
// for a program.
void useProgramStopRules();

// Shows the dialog of a fault that ends the program by those rules; the message it shows has
// gone to standard error already (writeStopMessage).
void execStopDialog(QDialog &dialog);

// Writes a message that ends the program to standard error, in the words its dialog shows:
// a program started as a service, or on a screen nobody watches, still says why it stopped.
void writeStopMessage(const QString &message);

// True once a fatal fault has ended the program (tests look at it).
bool programStopped();
void resetProgramStopped();
