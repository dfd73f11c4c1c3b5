#pragma once

class QWidget;
struct WorkContext;

// The screens the loading cell gives the station program.

// The loading screen `load1` with what it opens: the add-jigs screen and the empties review
// laid over its plan grid. Its load runs here; a fault there throws as the screen's load does.
QWidget *createLoadScreen(const WorkContext &context);
