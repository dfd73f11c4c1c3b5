/*
 * Keeps the state of one assembly screen and the rules that change it. That state is the family
 * list read from "myassy.txt" with the selected index, the loaded car with its part-row panel, and
 * the part scanned last. loadcar fills the panel from the car's demands in the selected family.
 * placepart puts scanned parts on its rows, and complete passes car and panel to CarCompletion,
 * then clears them once completed. scrapOrRework books the part scanned last, if it stands on the
 * loaded car, as one transaction. The database, settings, operator and badge codes are held by
 * reference and must outlive the object.
 */
#include "assyrules.h"

#include "assembly/completions.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "floor/scannedids.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"

const QString AssyRules::acceptedMessage = QStringLiteral("Item status already QC accepted");
const QString AssyRules::noPartsMessage = QStringLiteral("No parts found for this Car ID");
const QString AssyRules::notFoundMessage =
    QStringLiteral("Item not found please scan again or type in the number");
const QString AssyRules::alreadyPlacedMessage =
    QStringLiteral("This part is already on this car");
const QString AssyRules::scrapQuestion = QStringLiteral("Press OK for Scrap or Cancel for Rework");
const QString AssyRules::notOnCarMessage = QStringLiteral(
    "The part scanned last is not on this car. Scan the part to scrap or rework first.");
const QString AssyRules::partGoneMessage =
    QStringLiteral("This part is no longer in the database. Nothing was booked.");
const QString AssyRules::changedElsewhereMessage = QStringLiteral(
    "This part was changed at another station while you worked on it. Nothing was booked: "
    "please scan it again.");

namespace {

// The placeholders bind the car id, then the family. Demands flagged excludefromassy never reach
// the panel.
const QString carDemandsCondition =
    QStringLiteral("d.car_id=? AND d.generictype=? AND d.excludefromassy=0");
const QString partRowQuery = QStringLiteral("SELECT * FROM jig_detail WHERE id=?");
const QString jigRouteQuery = QStringLiteral("SELECT route_sequence FROM jig_header WHERE id=?");

// The route step of a part whose jig is no longer there.
constexpr qint64 routeWithoutJig = 2;

} // namespace

AssyRules::AssyRules(Db &db, const QString &dbdrive, const QString &mycell,
                     const StationSettings &settings, Operator &signedOn,
                     const BadgeCodes &badges)
    : m_db(db), m_dbdrive(dbdrive), m_cell(mycell), m_settings(settings), m_signedOn(signedOn),
      m_badges(badges), m_types(readAssyTypes(settings))
{
}

QStringList AssyRules::readAssyTypes(const StationSettings &settings)
{
    QStringList types;
    const std::optional<QStringList> items =
        readItems(settings.settingsFile(QStringLiteral("myassy.txt")));
    // With no file the list is empty, and assyType then gives an empty string.
    if (!items)
        return types;
    for (const QString &item : *items) {
        // The count is checked before each append and empty items are not counted. A file with 55
        // non-empty items keeps its first 50.
        if (types.size() == maxAssyTypes)
            break;
        if (!item.isEmpty())
            types.append(item);
    }
    return types;
}

QString AssyRules::assyType() const
{
    // QStringList::value gives an empty QString for an index outside the list, so an empty list
    // yields "".
    return m_types.value(m_typeIndex);
}

void AssyRules::previousType()
{
    if (m_typeIndex > 0)
        --m_typeIndex;
}

void AssyRules::nextType()
{
    // With no families, size() - 1 is -1, so 0 < -1 fails and the index stays 0.
    if (m_typeIndex < m_types.size() - 1)
        ++m_typeIndex;
}

CarScan AssyRules::loadcar(const QString &carText)
{
    CarScan scan;
    // The returned text is always the numeric form. A text that gives no car number returns with
    // the default outcome.
    scan.carText = numericText(carText);
    const std::optional<qint32> car = carNumber(carText);
    if (!car)
        return scan;
    const QString family = assyType();
    // The inspection check comes first, so an accepted car never loads its rows.
    if (acceptedAtInspection(*car, family)) {
        scan.outcome = CarScan::Outcome::AlreadyAccepted;
        return scan;
    }
    const QVector<PartRow> rows = readCarRows(*car, family);
    if (rows.isEmpty()) {
        scan.outcome = CarScan::Outcome::NoParts;
        return scan;
    }
    // The car takes the colour of its first row.
    m_car = LoadedCar{*car, family, rows.first().colour};
    m_panel.load(rows);
    scan.outcome = CarScan::Outcome::Loaded;
    return scan;
}

// Only the latest completion counts: a car rejected at inspection after an earlier accept
// can be assembled again.
bool AssyRules::acceptedAtInspection(qint32 carId, const QString &family)
{
    const std::optional<Completion> latest = latestCompletion(m_db, carId, family);
    // An accepted car is one whose latest completion has the Stock word. No completion at all
    // counts as not accepted.
    return latest && latest->status == CompletionWord::Stock;
}

QVector<PartRow> AssyRules::readCarRows(qint32 carId, const QString &family)
{
    QVector<CarDemand> demands = readCarDemands(m_db, carDemandsCondition, {carId, family});
    QVector<PartRow> rows;
    if (demands.isEmpty())
        return rows;
    // Stock is counted only in the first demand's colour.
    countStock(m_db, demands, {demands.first().row.colour}, m_settings.cellstatus);
    // Each demand is copied, so showPlannedPart changes only the row that is appended.
    for (CarDemand d : demands) {
        showPlannedPart(d.row, d.planned, m_settings.cellstatus);
        rows.append(d.row);
    }
    return rows;
}

PartScan AssyRules::placepart(const QString &scanText)
{
    PartScan scan;
    // A scan that finds nothing still enables the picture button and clears the part scanned
    // earlier, because m_lastscan is overwritten with the empty result.
    m_anyScan = true;
    m_lastscan = findPart(m_db, scanText);
    if (!m_lastscan)
        return scan;
    const FoundPart &part = *m_lastscan;
    scan.caption = part.caption();
    // refusedAsNoPart sets the scan's outcome itself when it refuses the part.
    if (refusedAsNoPart(m_db, part, scan))
        return scan;
    // NoRow is set first, so a return with no car loaded, or with no matching empty row, reports
    // NoRow.
    scan.outcome = PartScan::Outcome::NoRow;
    if (!m_car)
        return scan;
    // The duplicate check comes before placement, so a second scan of the same part reports the
    // row it already holds.
    if (const std::optional<int> k = m_panel.rowHolding(part.id)) {
        scan.outcome = PartScan::Outcome::AlreadyPlaced;
        scan.row = *k;
        return scan;
    }
    const std::optional<int> k = m_panel.firstEmptyRow(part.code, part.colour);
    if (!k)
        return scan;
    m_panel.place(*k, part.scanned());
    scan.outcome = PartScan::Outcome::Placed;
    scan.row = *k;
    return scan;
}

std::optional<qint32> AssyRules::lastScannedPart() const
{
    if (!m_lastscan)
        return std::nullopt;
    return m_lastscan->id;
}

void AssyRules::toggleGreenMark(int k)
{
    // An index below 0 or past the last row is ignored.
    if (k >= 0 && k <= m_panel.lastrow())
        m_panel.toggleGreenMark(k);
}

void AssyRules::cancel()
{
    m_car.reset();
    m_panel.clear();
}

BadgeScan AssyRules::scanBadge(const QString &text)
{
    return scanlogin(m_db, m_badges, text, m_signedOn);
}

CompletePress AssyRules::complete(const QualityAsker &asker)
{
    const CompletePress done = CarCompletion(m_db, m_cell, m_settings, m_signedOn)
                                .complete(m_car, m_panel, CompletionOptions::assy(), asker);
    // Only a completed car clears car and panel. Any other outcome keeps both, so the operator can
    // correct the car and press again.
    if (done.outcome == CompletePress::Outcome::Completed)
        cancel();
    return done;
}

bool AssyRules::lastScanOnCar() const
{
    // All three must hold: a car loaded, a part found by the last scan, and a row holding that
    // part's id.
    return m_car && m_lastscan && m_panel.rowHolding(m_lastscan->id);
}

QString AssyRules::scrapModeText(ScrapMode mode)
{
    return mode == ScrapMode::Scrap ? QStringLiteral("Scrap") : QStringLiteral("Rework");
}

ScrapOutcome AssyRules::scrapOrRework(ScrapMode mode, const ScrapResult &defect)
{
    // Checked again so nothing is written for a part off the car, whatever the caller checked.
    if (!lastScanOnCar())
        return {ScrapOutcome::Outcome::NotOnCar};
    // Closing the scrap analysis without a defect is the operator's way back.
    if (!defect.recorded)
        return {ScrapOutcome::Outcome::NoDefect};
    ScrapOutcome outcome;
    try {
        outcome = writeScrap(mode, defect);
    } catch (const DbCollision &) {
        // The guard has undone what was written.
        return {ScrapOutcome::Outcome::ChangedElsewhere};
    }
    // Only a written booking takes the part off its row; every other outcome leaves the panel as
    // it was.
    if (outcome.outcome == ScrapOutcome::Outcome::Written)
        m_panel.takeOff(m_lastscan->id);
    return outcome;
}

ScrapOutcome AssyRules::writeScrap(ScrapMode mode, const ScrapResult &defect)
{
    // lastScanOnCar held, so m_lastscan has a value.
    const FoundPart &scanned = *m_lastscan;
    // Scrap writes the Rejected word and Rework writes the Rework word.
    const QString word = mode == ScrapMode::Scrap ? PartWord::Rejected : PartWord::Rework;
    // Only the commit at the end commits; the early returns below leave before it.
    Transaction tx(m_db);
    // The part gives its demand up: the demand is held first.
    if (scanned.demandId)
        holdDemands(m_db, {*scanned.demandId});
    // The part is read again inside the transaction, after its demand is held, so the comparison
    // below sees its current row.
    const Recordset found = m_db.query(partRowQuery, {scanned.id});
    if (found.isEmpty())
        return {ScrapOutcome::Outcome::PartGone};
    const Row &part = found.first();
    // The part is booked only as its scan found it: a part another station has moved since
    // (scrapped, assembled, put on another demand) is not booked over that move.
    if (!scanned.standsAsRead(part))
        return {ScrapOutcome::Outcome::ChangedElsewhere};

    ScrapAnalysis(m_db, m_dbdrive, m_cell, m_signedOn)
        .recordDefect(ScrapRequest{scanned.id, scrapModeText(mode)}, defect.position,
                      defect.defect);
    // The demand the part leaves; a part on none leaves its history row without one.
    QVariant former;
    // The former demand stays null when the part has none, or when isRealDemand rejects its id. No
    // slot is then written, and the history row carries no demand.
    if (scanned.demandId && isRealDemand(*scanned.demandId))
        former = *scanned.demandId;
    // Asked before the part leaves the demand: the slot of a demand that another part fills
    // (the repaint of a part behind it) tells that part's state and is left as it is.
    const bool writesSlot = !former.isNull()
        && !filledByAnother(m_db, former.toLongLong(), scanned.id,
                            part.integer(QStringLiteral("lastprocess")) != 0);
    saveParts(m_db, {PartSave{part, word, true}});

    const Recordset jig = m_db.query(jigRouteQuery, {part.integer(QStringLiteral("jig_id"))});
    const qint64 route =
        jig.isEmpty() ? routeWithoutJig : jig.first().integer(QStringLiteral("route_sequence"));
    if (writesSlot)
        setjigstatus(m_db, former.toLongLong(), route, word);
    // The history row records the former demand, which is a null QVariant when there is none,
    // along with the word and the route.
    addaudit(m_db, m_cell, m_signedOn, former, m_cell, word, scanned.id, route, 1);
    tx.commit();
    return {ScrapOutcome::Outcome::Written};
}
