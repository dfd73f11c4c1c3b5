#include "greenspotrules.h"

#include "assembly/completions.h"
#include "floor/countedposition.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "floor/scannedids.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"

#include <algorithm>

const QString GreenspotRules::notFoundMessage = QStringLiteral("Item not found");
const QString GreenspotRules::rejectedMessage =
    QStringLiteral("Item already rejected please put through assembly screen");
const QString GreenspotRules::acceptedMessage = QStringLiteral("Item status already QC accepted");
const QString GreenspotRules::changedElsewhereMessage = QStringLiteral(
    "This car was changed at another station while you inspected it. Nothing was booked: "
    "please scan it again.");
const QString GreenspotRules::carChangedMessage = QStringLiteral(
    "Another station changed the parts of this car while you inspected it. Nothing was "
    "booked: the car is shown again as it is now, please inspect it again.");

namespace {

const QString partQuery = QStringLiteral(
    "SELECT finalcar_id, generictype FROM jig_detailwithlinecolour2 WHERE id=?");
// The parts still assembled into the car: a part that an earlier reject took off the car
// keeps the car in finalcar_id but no longer has the word of an assembled part.
const QString carPartsQuery = QStringLiteral(
    "SELECT id, code, colour, partsetup_description, status, demand_id "
    "FROM jig_detailwithlinecolour2 WHERE finalcar_id=? AND generictype=? AND status=? "
    "ORDER BY id");
// The same, each with whether it is a counted position.
const QString flaggedCarPartsQuery = QStringLiteral(
    "SELECT v.id AS id, v.code AS code, v.colour AS colour, "
    "v.partsetup_description AS partsetup_description, v.status AS status, "
    "v.demand_id AS demand_id, %1 AS %2 "
    "FROM jig_detailwithlinecolour2 v WHERE v.finalcar_id=? AND v.generictype=? AND v.status=? "
    "ORDER BY v.id");
const QString completionQuery = QStringLiteral("SELECT status FROM finalproduct WHERE id=?");
const QString decideCompletion =
    QStringLiteral("UPDATE finalproduct SET status=? WHERE id=? AND status=?");
const QString carDemandsQuery =
    QStringLiteral("SELECT id FROM demandwithassyarea WHERE car_id=? AND generictype=?");

const QString acceptedWord = QStringLiteral("QC Accepted");
// The demand slots of a rejected car.
const QString rejectedSlot = QStringLiteral("Rejected");

// The history row of the accept names no demand row; the shop's reports know it by this id.
constexpr qint64 acceptDemand = 1;
// Final inspection books every part at this route step.
constexpr qint64 inspectionRoute = 2;

// What a reject writes for a part of each mark: its history word and its new status.
struct MarkWords
{
    QString history;
    QString status;
};

MarkWords wordsOf(InspectionMark mark)
{
    switch (mark) {
    case InspectionMark::Recover:
        return {QStringLiteral("Recovered"), QStringLiteral("Mezzanine")};
    case InspectionMark::Rework:
        return {PartWord::Rework, PartWord::Rework};
    case InspectionMark::Reject:
        break;
    }
    return {PartWord::Rejected, PartWord::Rejected};
}

// Why a completion row in this status is no longer to be decided on.
InspectionDecision::Outcome refusalFor(const QString &status)
{
    if (status == CompletionWord::Stock)
        return InspectionDecision::Outcome::AlreadyAccepted;
    if (status == CompletionWord::RejectedQC)
        return InspectionDecision::Outcome::AlreadyRejected;
    return InspectionDecision::Outcome::ChangedElsewhere;
}

} // namespace

QString GreenspotRules::partNotFoundMessage(const QString &scanText)
{
    return QStringLiteral("Item ") + scanText
        + QStringLiteral(" not found please scan again or type in the number");
}

QString GreenspotRules::message(const InspectionScan &scan)
{
    if (scan.outcome == InspectionScan::Outcome::CarriesCounted)
        return scan.refusal;
    return message(scan.outcome, scan.scanText);
}

QString GreenspotRules::message(InspectionScan::Outcome outcome, const QString &scanText)
{
    switch (outcome) {
    case InspectionScan::Outcome::PartNotFound: return partNotFoundMessage(scanText);
    case InspectionScan::Outcome::NotCompleted: return notFoundMessage;
    case InspectionScan::Outcome::AlreadyRejected: return rejectedMessage;
    case InspectionScan::Outcome::AlreadyAccepted: return acceptedMessage;
    case InspectionScan::Outcome::CarriesCounted:
    case InspectionScan::Outcome::Shown: break;
    }
    return {};
}

QString GreenspotRules::message(InspectionDecision::Outcome outcome)
{
    switch (outcome) {
    case InspectionDecision::Outcome::NotFound: return notFoundMessage;
    case InspectionDecision::Outcome::AlreadyAccepted: return acceptedMessage;
    case InspectionDecision::Outcome::AlreadyRejected: return rejectedMessage;
    case InspectionDecision::Outcome::ChangedElsewhere: return changedElsewhereMessage;
    case InspectionDecision::Outcome::CarChanged: return carChangedMessage;
    case InspectionDecision::Outcome::NoCar:
    case InspectionDecision::Outcome::Done: break;
    }
    return {};
}

GreenspotRules::GreenspotRules(Db &db, const QString &mycell, const StationSettings &settings,
                               Operator &signedOn, const BadgeCodes &badges)
    : m_db(db), m_cell(mycell), m_settings(settings), m_signedOn(signedOn), m_badges(badges)
{
}

InspectionScan GreenspotRules::loadit(const QString &scanText)
{
    InspectionScan scan;
    m_rejectEnabled = false;
    scan.scanText = numericText(scanText);
    const std::optional<qint32> id = partIdNumber(scanText);
    if (!id)
        return scan;
    const Recordset found = m_db.query(partQuery, {*id});
    if (found.isEmpty())
        return scan;
    const Row &part = found.first();
    // A part that was never assembled names no car.
    const std::optional<qint32> car = carNumber(part.text(QStringLiteral("finalcar_id")));
    scan.outcome = car && !part.isNull(QStringLiteral("finalcar_id"))
        ? showCar(*car, part.text(QStringLiteral("generictype")), &scan.refusal)
        : InspectionScan::Outcome::NotCompleted;
    // A refused car is no longer shown: its box is emptied, and its rows go with it.
    if (scan.outcome != InspectionScan::Outcome::Shown)
        cancel();
    return scan;
}

InspectionScan::Outcome GreenspotRules::showCar(qint32 carId, const QString &family,
                                                QString *refusal)
{
    const std::optional<Completion> latest = latestCompletion(m_db, carId, family);
    if (!latest)
        return InspectionScan::Outcome::NotCompleted;
    if (latest->status == CompletionWord::RejectedQC)
        return InspectionScan::Outcome::AlreadyRejected;
    if (latest->status == CompletionWord::Stock)
        return InspectionScan::Outcome::AlreadyAccepted;

    QVector<PartRow> rows;
    QVector<ListedPart> listed;
    std::optional<qint64> firstCounted;
    const BoundCondition counted = CountedPosition::countedFlag(QStringLiteral("v"));
    const Recordset parts =
        m_db.query(flaggedCarPartsQuery.arg(counted.sql, CountedPosition::flagColumn),
                   counted.params + QVariantList{carId, family, PartWord::Assembled});
    for (const Row &part : parts) {
        if (!firstCounted && CountedPosition::flagged(part))
            firstCounted = part.integer(QStringLiteral("id"));
        PartRow row;
        row.code = part.text(QStringLiteral("code"));
        row.colour = part.text(QStringLiteral("colour"));
        row.description = part.text(QStringLiteral("partsetup_description"));
        row.placedPart = part.integer(QStringLiteral("id"));
        rows.append(row);
        listed.append({part.integer(QStringLiteral("id")), part.text(QStringLiteral("status")),
                       part.integer(QStringLiteral("demand_id"))});
    }
    if (const std::optional<CountedPart> position =
            firstCounted ? countedPosition(m_db, *firstCounted) : std::nullopt) {
        if (refusal) {
            *refusal = QStringLiteral("Car %1 carries a counted position. ").arg(carId)
                + position->reason()
                + QStringLiteral(" A counted position cannot be placed on one car, so the car "
                                 "cannot be inspected. Nothing was booked.");
        }
        return InspectionScan::Outcome::CarriesCounted;
    }
    m_car = InspectedCar{carId, family, latest->id, latest->status};
    m_panel.load(rows);
    m_listed = listed;
    return InspectionScan::Outcome::Shown;
}

void GreenspotRules::toggleMark(int k)
{
    if (!m_car || k < 0 || k > m_panel.lastrow())
        return;
    m_panel.toggleMark(k);
    m_rejectEnabled = true;
}

void GreenspotRules::recoverNone()
{
    if (m_car)
        m_rejectEnabled = true;
}

void GreenspotRules::cancel()
{
    m_car.reset();
    m_panel.clear();
    m_listed.clear();
}

std::optional<ScrapRequest> GreenspotRules::defectRequest(int k) const
{
    if (!m_car || k < 0 || k > m_panel.lastrow() || !m_panel.row(k).placedPart)
        return std::nullopt;
    return ScrapRequest{qint32(*m_panel.row(k).placedPart), QStringLiteral("Scrap")};
}

BadgeScan GreenspotRules::scanBadge(const QString &text)
{
    return scanlogin(m_db, m_badges, text, m_signedOn);
}

InspectionDecision GreenspotRules::accept()
{
    if (!m_car)
        return {};
    return decided(writeAccept());
}

InspectionDecision GreenspotRules::reject()
{
    if (!m_car || !m_rejectEnabled)
        return {};
    InspectionDecision::Outcome outcome;
    try {
        outcome = writeReject();
    } catch (const DbCollision &) {
        // The guard has undone what was written.
        outcome = InspectionDecision::Outcome::ChangedElsewhere;
    }
    return decided(outcome);
}

// A decision written leaves no car shown; one refused because the car's parts changed shows
// the car as it is now, its marks to be set again.
InspectionDecision GreenspotRules::decided(InspectionDecision::Outcome outcome)
{
    if (outcome == InspectionDecision::Outcome::Done) {
        cancel();
    } else if (outcome == InspectionDecision::Outcome::CarChanged) {
        const InspectedCar car = *m_car;
        m_rejectEnabled = false;
        if (showCar(car.carId, car.cartype) != InspectionScan::Outcome::Shown)
            cancel();
    }
    return {outcome};
}

// Holds, for the rest of the decision's transaction, the car's demands of the family and
// those of its listed parts (a completion that adds a part to the car holds them too), then
// the listed parts' rows; returns those rows as they are now and the car's demands.
QHash<qint64, Row> GreenspotRules::holdListedCar(QVector<qint64> &carDemands)
{
    QVector<qint64> ids;
    QVector<qint64> demands;
    for (const ListedPart &p : std::as_const(m_listed)) {
        ids.append(p.id);
        demands.append(p.demandId);
    }
    carDemands.clear();
    for (const Row &demand : m_db.query(carDemandsQuery, {m_car->carId, m_car->cartype}))
        carDemands.append(demand.integer(QStringLiteral("id")));
    holdDemands(m_db, demands + carDemands);
    holdParts(m_db, ids);
    return readPartRows(m_db, ids);
}

// The listed parts as they were listed, and no part assembled into the car since.
bool GreenspotRules::carAsListed(const QHash<qint64, Row> &now)
{
    if (!partsAsListed(now))
        return false;
    for (const Row &part :
         m_db.query(carPartsQuery, {m_car->carId, m_car->cartype, PartWord::Assembled})) {
        const qint64 id = part.integer(QStringLiteral("id"));
        if (std::none_of(m_listed.cbegin(), m_listed.cend(),
                         [id](const ListedPart &p) { return p.id == id; }))
            return false;
    }
    return true;
}

// The completion the scan found is decided on only while it is still the car's latest and
// still "Assembled": a car accepted or rejected meanwhile at another station, or completed
// again after a reject, is not booked over that.
InspectionDecision::Outcome GreenspotRules::writeAccept()
{
    const InspectedCar &car = *m_car;
    Transaction tx(m_db);
    QVector<qint64> carDemands;
    const QHash<qint64, Row> parts = holdListedCar(carDemands);
    const std::optional<Completion> latest = latestCompletion(m_db, car.carId, car.cartype);
    if (!latest)
        return InspectionDecision::Outcome::NotFound;
    if (latest->id != car.completionId)
        return InspectionDecision::Outcome::ChangedElsewhere;
    if (latest->status != CompletionWord::Assembled) {
        return latest->status == CompletionWord::RejectedQC
            ? InspectionDecision::Outcome::AlreadyRejected
            : InspectionDecision::Outcome::AlreadyAccepted;
    }
    if (!carAsListed(parts))
        return InspectionDecision::Outcome::CarChanged;
    // Another station's accept that commits after our read leaves nothing to change here.
    if (m_db.exec(decideCompletion, {CompletionWord::Stock, latest->id, latest->status}) == 0) {
        const Recordset now = m_db.query(completionQuery, {latest->id});
        return now.isEmpty() ? InspectionDecision::Outcome::NotFound
                             : refusalFor(now.first().text(QStringLiteral("status")));
    }
    const qint64 firstPart = m_panel.hasRows() ? m_panel.row(0).placedPart.value_or(0) : 0;
    addaudits(m_db, m_cell, m_signedOn,
              {AuditRow{acceptDemand, m_settings.mylocation, acceptedWord, firstPart,
                        inspectionRoute, QVariant(), latest->colour}});
    tx.commit();
    return InspectionDecision::Outcome::Done;
}

InspectionDecision::Outcome GreenspotRules::writeReject()
{
    const InspectedCar &car = *m_car;
    Transaction tx(m_db);
    // The parts give their demands up: the demands are held first.
    QVector<qint64> carDemands;
    const QHash<qint64, Row> now = holdListedCar(carDemands);
    // The completion to reject is found before anything is written.
    const std::optional<Completion> open =
        latestUnrejectedCompletion(m_db, car.carId, car.cartype);
    if (!open)
        return InspectionDecision::Outcome::NotFound;
    if (open->id != car.completionId) {
        const Recordset shown = m_db.query(completionQuery, {car.completionId});
        return shown.isEmpty() ? InspectionDecision::Outcome::ChangedElsewhere
                               : refusalFor(shown.first().text(QStringLiteral("status")));
    }
    if (open->status != car.completionStatus)
        return refusalFor(open->status);

    if (!carAsListed(now))
        return InspectionDecision::Outcome::CarChanged;

    QVector<AuditRow> history;
    QVector<PartSave> saves;
    QVector<qint64> demands;
    for (int k = 0; k < m_listed.size(); ++k) {
        const ListedPart &listed = m_listed.at(k);
        // A part deleted since the scan is passed over.
        if (!now.contains(listed.id))
            continue;
        const MarkWords words = wordsOf(m_panel.row(k).mark);
        history.append({listed.demandId, m_settings.mylocation, words.history, listed.id,
                        inspectionRoute, QVariant()});
        saves.append({now.value(listed.id), words.status, false});
        if (isRealDemand(listed.demandId))
            demands.append(listed.demandId);
    }
    demands += carDemands;

    addaudits(m_db, m_cell, m_signedOn, history);
    // Off its demand for good: the part fills none until a screen gives it one again.
    saveParts(m_db, saves, {{QStringLiteral("demand_id"), NoDemand}});
    setfinalslots(m_db, demands, rejectedSlot);
    if (m_db.exec(decideCompletion, {CompletionWord::RejectedQC, open->id, open->status}) == 0)
        return InspectionDecision::Outcome::ChangedElsewhere;
    tx.commit();
    return InspectionDecision::Outcome::Done;
}

// Whether every part of the car that is still there stands as the scan read it: on this car,
// assembled, on the same demand.
bool GreenspotRules::partsAsListed(const QHash<qint64, Row> &now) const
{
    for (const ListedPart &listed : m_listed) {
        const auto it = now.constFind(listed.id);
        if (it == now.constEnd())
            continue;
        const Row &part = *it;
        if (part.text(QStringLiteral("status")) != listed.status
            || part.integer(QStringLiteral("demand_id")) != listed.demandId
            || part.integer(QStringLiteral("finalcar_id")) != m_car->carId)
            return false;
    }
    return true;
}
