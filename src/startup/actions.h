#pragma once

#include <QString>
#include <functional>

// The boundary of every operator action. A database failure inside the action rolls it back
// (the Transaction guards do that as the error passes) and is shown to the operator in words
// he understands; the screen stays usable. A fault in the station's configuration ends the
// program with one clear message. Returns true when the action ran to its end.
bool runAction(const std::function<void()> &action);

// Shows a start-up fault and ends the program.
void fatalStop(const QString &message);

// True once a fatal fault has ended the program (tests look at it).
bool programStopped();
void resetProgramStopped();
