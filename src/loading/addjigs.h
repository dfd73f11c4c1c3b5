#pragma once

class QWidget;
struct WorkContext;

// Shows the add-jigs screen modally over the loading screen, for the loading screen's
// operator. When the cell has no settings row the loading screen is closed behind it (the
// station then returns to sign-in).
void runAddJigs(const WorkContext &context, QWidget *loadScreen);
