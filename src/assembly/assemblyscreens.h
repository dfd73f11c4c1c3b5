#pragma once

class QWidget;
struct WorkContext;

// The screens the assembly cells give the station program.

// The assembly screen `assy`. Its load runs here; a fault there throws as the screen's load
// does.
QWidget *createAssyScreen(const WorkContext &context);
