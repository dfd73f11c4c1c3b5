/*
 * Each call copies the heading and questions into the station's quality-check fields, then shows
 * the modal check and returns its answer.
 */
#include "qualitydialogasker.h"

#include "platform/station.h"
#include "quality/qualitycheck.h"

QualityAsker qualityDialogAsker(QWidget *parent)
{
    return [parent](const QString &heading, const QStringList &questions) {
        Station &s = station();
        s.qcheading = heading;
        s.qcmsg = {};
        // Questions beyond questionsPerDialog are dropped, and the slots are numbered from 1.
        const int count = int(qMin<qsizetype>(questions.size(), questionsPerDialog));
        for (int n = 1; n <= count; ++n)
            s.qcmsg[n] = questions.at(n - 1);
        s.qccount = qint16(count);
        return runQualityCheck(parent);
    };
}
