#pragma once

class QWidget;
struct WorkContext;

// The screen the expedite cell gives the station program.

// The expedite board `expedite`. Its load runs here; a fault there throws as the screen's
// load does.
QWidget *createExpediteScreen(const WorkContext &context);
