#pragma once

#include "qualityquestions.h"

class QWidget;
struct StationSettings;

// The station's way of asking the quality questions: the quality-check dialog `qc`, modal
// over `parent`, one showing per call, with its screen start made from `settings` (which
// must outlast the asker). A showing closed by its close box is not passed.
QualityAsker qualityDialogAsker(const StationSettings &settings, QWidget *parent = nullptr);
