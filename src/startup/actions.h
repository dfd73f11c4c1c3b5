#pragma once

#include <QString>
#include <functional>

// The boundary of every operator action. A database failure inside the action rolls it back
// (the Transaction guards do that as the error passes) and is shown to the operator in words
// he understands; the screen stays usable. A fault in the station's configuration ends the
// program with one clear message. Returns true when the action ran to its end.
bool runAction(const std::function<void()> &action);

// Shows a start-up fault and ends the program. The message goes to standard error as well.
void fatalStop(const QString &message);

// Writes a message that ends the program to standard error, in the words its dialog shows:
// a program started as a service, or on a screen nobody watches, still says why it stopped.
void writeStopMessage(const QString &message);

// True once a fatal fault has ended the program (tests look at it).
bool programStopped();
void resetProgramStopped();
