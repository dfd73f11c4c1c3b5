#pragma once

class QWidget;
struct WorkContext;

// The screens the unloading cell gives the station program.

// The unloading screen `unload1`. Its load runs here; a fault there throws as the screen's
// load does.
QWidget *createUnloadScreen(const WorkContext &context);
