#pragma once

#include <QString>
#include <functional>

class QDialog;

// The boundary of every operator action. A database failure inside the action rolls it back
// (the Transaction guards do that as the error passes) and is shown to the operator in words
// he understands; the screen stays usable. A fault in the station's configuration ends the
// program with one clear message. Returns true when the action ran to its end.
bool runAction(const std::function<void()> &action);

// Shows a start-up fault and ends the program. The message goes to standard error as well.
void fatalStop(const QString &message);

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
