#pragma once

class QWidget;
struct WorkContext;

// The screens the stock, rework and mezzanine cells give the station program.

// The status-change screen `statuschange`. Its load runs here; a fault there throws as the
// screen's load does.
QWidget *createStatusChangeScreen(const WorkContext &context);
