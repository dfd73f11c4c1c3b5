#pragma once

class QWidget;
struct WorkContext;

// The screens the assembly cells give the station program. Their loads run here; a fault
// there throws as the screen's load does.

// The assembly screen `assy`.
QWidget *createAssyScreen(const WorkContext &context);

// The final-inspection screen `greenspot` as the work screen of its cell: it goes when it
// closes.
QWidget *createGreenspotScreen(const WorkContext &context);
