/*
 * Carries the rules of the aftermarket and bespoke screens with no widgets, keeping the loaded car
 * in m_car and its rows in m_panel. loadcar checks the car number against the kind's range, reads
 * the car's demands, counts primer stock and loads the rows. placepart puts a scanned primer part
 * on a row of its code, and complete hands car and panel to CarCompletion, clearing both only when
 * the car is completed. cancelAllocation, bespoke only, undoes the assembly of the part on row 0
 * in one transaction and then rereads that row. The kind fixed at construction picks the car
 * range, the demand condition, the completion options and whether a part may take an occupied row.
 */
#include "subassyrules.h"

#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "floor/scannedids.h"
#include "platform/convert.h"
#include "platform/station.h"

// These are the texts the screens show; message maps cancel outcomes onto some of them.
const QString SubAssyRules::aftermarketRangeMessage =
    QStringLiteral("Not an aftermarket car_ID - can not continue");
const QString SubAssyRules::bespokeRangeMessage =
    QStringLiteral("Not a Orvenna Bespoke car_ID - can not continue");
const QString SubAssyRules::notAssembledMessage = QStringLiteral("Part not marked as assembled");
const QString SubAssyRules::notOnThisCarMessage = QStringLiteral(
    "This part is assembled on another car, not on the car shown. Nothing was changed.");
const QString SubAssyRules::noDemandMessage = QStringLiteral("Part not allocated to demand");
const QString SubAssyRules::notBespokeMessage =
    QStringLiteral("Part not allocated to Orvenna Bespoke demand");
const QString SubAssyRules::cancelQuestion = QStringLiteral("Cancel");
const QString SubAssyRules::noPartToCancelMessage =
    QStringLiteral("There is no part in the first row to cancel.");
const QString SubAssyRules::cancelChangedMessage = QStringLiteral(
    "This part or its demand was changed at another station meanwhile. Nothing was changed: "
    "please look at the car again.");

// Stock is counted only in these colours, and placepart refuses a part in any other colour.
const QStringList SubAssyRules::primerColours = {
    QStringLiteral("AM Primer"), QStringLiteral("Bespoke Primer"), QStringLiteral("Grey Primer")};

namespace {

// The aftermarket cars, and the bespoke cars of Orvenna.
constexpr double lastAftermarketCar = 19999;
// Both bounds are inclusive: 20000 and 30000 are bespoke cars, and 30001 is neither kind.
constexpr double firstBespokeCar = 20000;
constexpr double lastBespokeCar = 30000;

// Where a part whose allocation is cancelled goes, and what its demand becomes.
const QString backToStockWord = QStringLiteral("Mezzanine");
const QString allocatedWord = QStringLiteral("Allocated");

// The ? takes the car number; the bespoke condition also drops demands marked excludefromassy.
const QString aftermarketDemandsCondition = QStringLiteral("d.car_id=?");
const QString bespokeDemandsCondition = QStringLiteral("d.car_id=? AND d.excludefromassy=0");
// The id must name a part with a nonzero lastprocess; when no such row is found, the outcome is
// NotAssembled.
const QString finishedPartQuery =
    QStringLiteral("SELECT * FROM jig_detail WHERE id=? AND lastprocess<>0");
const QString demandCarQuery = QStringLiteral("SELECT id, car_id FROM demand WHERE id=?");
// The part is taken off the car only while it is still assembled on the car for the demand it
// was read with.
const QString stillAssembledCondition = QStringLiteral(
    "jig_detail.status=? AND jig_detail.demand_id=? AND jig_detail.finalcar_id=?");

} // namespace

// db, settings, signedOn and badges are held by reference and must outlive the rules; mycell is
// copied.
SubAssyRules::SubAssyRules(SubAssyKind kind, Db &db, const QString &mycell,
                           const StationSettings &settings, Operator &signedOn,
                           const BadgeCodes &badges)
    : m_kind(kind), m_db(db), m_cell(mycell), m_settings(settings), m_signedOn(signedOn),
      m_badges(badges)
{
}

// For example, 19999 passes only the aftermarket test and 20000 only the bespoke one. The
// aftermarket test has no lower bound.
bool SubAssyRules::takesCar(SubAssyKind kind, double carNumber)
{
    if (kind == SubAssyKind::Aftermarket)
        return carNumber <= lastAftermarketCar;
    return carNumber >= firstBespokeCar && carNumber <= lastBespokeCar;
}

// A car that is out of range, not a whole number or without demands returns before m_car and
// m_panel are touched, so a car loaded earlier stays on the screen.
CarScan SubAssyRules::loadcar(const QString &carText)
{
    CarScan scan;
    scan.carText = numericText(carText);
    if (!takesCar(m_kind, leadingNumber(carText))) {
        scan.outcome = CarScan::Outcome::OutOfRange;
        return scan;
    }
    // A car number in range that is no whole number names no car.
    scan.outcome = CarScan::Outcome::NoParts;
    const std::optional<qint32> car = carNumber(carText);
    if (!car)
        return scan;
    const QString &condition = m_kind == SubAssyKind::Aftermarket ? aftermarketDemandsCondition
                                                                  : bespokeDemandsCondition;
    QVector<CarDemand> demands = readCarDemands(m_db, condition, {*car});
    if (demands.isEmpty())
        return scan;
    // countStock runs before the rows are filled; fillRow then clears each row's count and writes
    // back the count passed to it, which is 0 when none was found.
    countStock(m_db, demands, primerColours, m_settings.cellstatus);
    QVector<PartRow> rows;
    for (CarDemand d : demands) {
        fillRow(d.row, d.planned, d.row.stock.value_or(0));
        rows.append(d.row);
    }
    // The demands are not empty here, so the car takes the first row's colour.
    m_car = LoadedCar{*car, QString(), rows.first().colour};
    m_panel.load(rows);
    scan.outcome = CarScan::Outcome::Loaded;
    return scan;
}

// The part, scan, assembled flag and stock are cleared first, so a row filled again, as after a
// cancel, keeps nothing of its former part. A bespoke demand whose planned part is assembled shows
// that part as done with no stock. Every other row shows its planned part and the given count.
void SubAssyRules::fillRow(PartRow &row, const std::optional<PlannedPart> &planned,
                           qint64 stock) const
{
    row.placedPart.reset();
    row.scanned.reset();
    row.assembledBefore = false;
    row.stock.reset();
    if (m_kind == SubAssyKind::Bespoke && planned && planned->status == PartWord::Assembled) {
        row.placedPart = planned->id;
        row.plannedStatus = PartWord::Assembled;
        row.plannedOk = true;
        row.assembledBefore = true;
        return;
    }
    showPlannedPart(row, planned, m_settings.cellstatus);
    row.stock = stock;
}

// The checks run in order: unknown part, part refused as no part, no car loaded, part already on a
// row, colour not a primer, no row of its code. From the car check on, every early return reports
// NoRow, except the already-placed case, which names the row holding the part.
PartScan SubAssyRules::placepart(const QString &scanText)
{
    PartScan scan;
    const std::optional<FoundPart> part = findPart(m_db, scanText);
    if (!part)
        return scan;
    scan.caption = part->caption();
    if (refusedAsNoPart(m_db, *part, scan))
        return scan;
    scan.outcome = PartScan::Outcome::NoRow;
    if (!m_car)
        return scan;
    if (const std::optional<int> k = m_panel.rowHolding(part->id)) {
        scan.outcome = PartScan::Outcome::AlreadyPlaced;
        scan.row = *k;
        return scan;
    }
    if (!primerColours.contains(part->colour))
        return scan;
    std::optional<int> k =
        m_panel.firstRow([&](const PartRow &r) { return r.isEmpty() && r.code == part->code; });
    // This is the aftermarket fallback. For example, with two rows of code X both holding parts, a
    // third X part goes onto the first of them and replaces the part there.
    if (!k && m_kind == SubAssyKind::Aftermarket)
        k = m_panel.firstRow([&](const PartRow &r) { return r.code == part->code; });
    if (!k)
        return scan;
    m_panel.place(*k, part->scanned());
    scan.outcome = PartScan::Outcome::Placed;
    scan.row = *k;
    return scan;
}

// A new CarCompletion is made for each press. Any outcome other than Completed keeps the car and
// rows, so the operator can carry on.
CompletePress SubAssyRules::complete(const QualityAsker &asker)
{
    const CompletionOptions options = m_kind == SubAssyKind::Aftermarket
        ? CompletionOptions::aftermarket()
        : CompletionOptions::bespoke();
    const CompletePress done =
        CarCompletion(m_db, m_cell, m_settings, m_signedOn).complete(m_car, m_panel, options, asker);
    if (done.outcome == CompletePress::Outcome::Completed) {
        m_car.reset();
        m_panel.clear();
    }
    return done;
}

// The checks that need no database come first, and confirm is asked only after every check has
// passed, so the operator is never asked about a part that cannot be cancelled. After a cancel,
// row 0 is rebuilt from the database: its planned part is read again and the stock of its code
// recounted.
CancelAllocation SubAssyRules::cancelAllocation(const std::function<bool()> &confirm)
{
    if (m_kind != SubAssyKind::Bespoke || !m_car || !m_panel.hasRows()
        || !m_panel.row(0).placedPart)
        return CancelAllocation::NoPart;
    const Recordset found = m_db.query(finishedPartQuery, {*m_panel.row(0).placedPart});
    if (found.isEmpty() || found.first().text(QStringLiteral("status")) != PartWord::Assembled)
        return CancelAllocation::NotAssembled;
    const Row &part = found.first();
    const Recordset demand =
        m_db.query(demandCarQuery, {part.integer(QStringLiteral("demand_id"))});
    if (demand.isEmpty())
        return CancelAllocation::NoDemand;
    // The demand's car is checked against the bespoke range here; the next check compares the
    // part's car with the car shown.
    if (!takesCar(SubAssyKind::Bespoke, double(demand.first().integer(QStringLiteral("car_id")))))
        return CancelAllocation::NotBespoke;
    // A part of another car would change a car that is not on the screen.
    if (part.integer(QStringLiteral("finalcar_id")) != m_car->carId)
        return CancelAllocation::NotOnThisCar;
    if (!confirm())
        return CancelAllocation::Declined;
    const CancelAllocation outcome = writeCancel(part);
    if (outcome == CancelAllocation::Cancelled) {
        PartRow row = m_panel.row(0);
        const QHash<QString, qint64> stock =
            stockCounts(m_db, {row.code}, primerColours, m_settings.cellstatus);
        fillRow(row, plannedPart(m_db, row.demandId), stock.value(row.code, 0));
        m_panel.replaceRow(0, row);
    }
    return outcome;
}

// The demand is held inside the transaction before either write. The part's update sets status to
// the stock word and finalcar_id to 0, but only where the part is still assembled for that demand
// on the car shown. A part changed at another station updates no row, so the count is not 1.
CancelAllocation SubAssyRules::writeCancel(const Row &part)
{
    const qint64 demand = part.integer(QStringLiteral("demand_id"));
    Transaction tx(m_db);
    holdDemands(m_db, {demand});
    const qint64 parts = m_db.updateMany(
        QStringLiteral("jig_detail"), {QStringLiteral("status"), QStringLiteral("finalcar_id")},
        {{part.integer(QStringLiteral("id")), backToStockWord, 0}}, stillAssembledCondition,
        {PartWord::Assembled, demand, m_car->carId}, true);
    if (parts != 1)
        return CancelAllocation::ChangedElsewhere;
    // The demand is set back to allocated by its id alone, and this update must also touch exactly
    // one row.
    if (m_db.updateMany(QStringLiteral("demand"), {QStringLiteral("status")},
                        {{demand, allocatedWord}}, {}, {}, true)
        != 1)
        return CancelAllocation::ChangedElsewhere;   // the guard undoes the part's write
    // Only this path commits; every earlier return leaves the transaction uncommitted.
    tx.commit();
    return CancelAllocation::Cancelled;
}

// Declined and Cancelled map to an empty text, which cancelAllocation on the screen shows no
// message for.
QString SubAssyRules::message(CancelAllocation outcome)
{
    switch (outcome) {
    case CancelAllocation::NoPart: return noPartToCancelMessage;
    case CancelAllocation::NotAssembled: return notAssembledMessage;
    case CancelAllocation::NotOnThisCar: return notOnThisCarMessage;
    case CancelAllocation::NoDemand: return noDemandMessage;
    case CancelAllocation::NotBespoke: return notBespokeMessage;
    case CancelAllocation::ChangedElsewhere: return cancelChangedMessage;
    case CancelAllocation::Declined:
    case CancelAllocation::Cancelled: break;
    }
    return {};
}

BadgeScan SubAssyRules::scanBadge(const QString &text)
{
    return scanlogin(m_db, m_badges, text, m_signedOn);
}
