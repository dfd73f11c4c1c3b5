#pragma once

#include "qualityquestions.h"

class QWidget;

// The station's way of asking the quality questions: the quality-check dialog `qc`, modal
// over `parent`, one showing per call. This is the one place that fills the dialog's
// hand-over values and reads its answer; a showing closed by its close box is not passed.
QualityAsker qualityDialogAsker(QWidget *parent = nullptr);
