#pragma once

#include "startup/badges.h"

#include <functional>

class QLineEdit;

// The badge box myscanid of the work screens in badge-scan mode: it is emptied whenever the
// focus enters it, so that every scan starts afresh; coming back to the window where it had
// the focus is no new entry.
void emptyOnEntry(QLineEdit *myscanid);

// A badge scanned into the badge box: `scan` signs its user on, as an operator action; a
// refused badge is told in a plain message. True when the badge's user is signed on.
bool badgeAccepted(const std::function<BadgeScan()> &scan);
