/*
 * Drives RelabelRules as the relabel screen would. It reads the parts and the old jig, picks the
 * part whose code matches and the colour whose name matches, then prints the label and reports the
 * new part id, or 0 on refusal.
 */
#include "relabelling.h"

#include "teststation.h"

#include "platform/station.h"
#include "status/relabelrules.h"

qint64 relabelPart(TestStation &station, Db &db, const QString &cell, qint64 partId,
                   const QString &code, const QString &colour, QString *refusal)
{
    StationSettings settings = station.settings();
    // The station's label folder with a trailing slash becomes the label drive.
    settings.labeldrive = station.labelFolder() + QLatin1Char('/');
    const Operator relabeller{station.signedOn().myuser, true};
    RelabelRules rules(db, cell, settings, relabeller, qint32(partId));
    rules.readParts();
    rules.readOldJigId();
    // Each matching entry is picked in turn, so with duplicates the last one counts; with none,
    // nothing is picked and printLabel decides.
    for (int i = 0; i < rules.parts().size(); ++i) {
        if (rules.parts().at(i).code == code)
            rules.pickPart(i);
    }
    rules.readAllColours();
    for (int i = 0; i < rules.colours().size(); ++i) {
        if (rules.colours().at(i).colour == colour)
            rules.pickColour(i);
    }
    const RelabelResult result = rules.printLabel();
    if (refusal)
        *refusal = result.refusal;
    return result.done() ? result.newPartId : 0;
}
