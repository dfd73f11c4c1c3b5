#pragma once

class QLineEdit;

// The badge box myscanid of the work screens in badge-scan mode: it is emptied whenever the
// focus enters it, so that every scan starts afresh; coming back to the window where it had
// the focus is no new entry.
void emptyOnEntry(QLineEdit *myscanid);
