/*
 * Adapts the quality-check dialog to QualityAsker, cutting each call's questions to one dialog's
 * worth; settings are captured by reference.
 */
#include "qualitydialogasker.h"

#include "quality/qualitycheck.h"

QualityAsker qualityDialogAsker(const StationSettings &settings, QWidget *parent)
{
    return [&settings, parent](const QString &heading, const QStringList &questions) {
        return runQualityCheck(settings,
                               QualityQuestions{heading, questions.mid(0, questionsPerDialog)},
                               parent);
    };
}
