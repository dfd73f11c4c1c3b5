/*
 * Reads what the assembly, aftermarket and bespoke screens show for a car and for a scanned part:
 * the car's demands with the part filling each, per-code stock counts, and the part a scanned id
 * names. readCarDemands comes first, and countStock then fills every row's stock from one query
 * over the demands' distinct codes. findPart builds a FoundPart, which a row keeps as a
 * ScannedPart. Later, standsAsScanned compares a fresh jig_detail row against that record, with
 * null columns read as empty optionals. refusedAsNoPart decides, before a found part is placed,
 * whether it stands for no single part.
 */
#include "carrows.h"

#include "floor/countedposition.h"
#include "floor/demandfill.h"
#include "floor/scannedids.h"
#include "platform/sqllists.h"

namespace {

// %1 takes the fill condition on alias f and %2 the caller's condition; the LEFT JOIN keeps a
// demand that no part fills, and its filler columns then come back null.
const QString carDemandsQuery = QStringLiteral(
    "SELECT d.id AS id, d.code AS code, d.colour AS colour, d.description AS description, "
    "f.id AS filler_id, f.status AS filler_status FROM demandbycarwithfg d "
    "LEFT JOIN jig_detail f ON f.demand_id=d.id AND %1 WHERE %2 ORDER BY d.id");
// The parts of the codes in a colour (their jig's) and status, but counted positions: a
// counted position is no part to put on a car, the cell's stock counts single parts.
const QString stockCountsQuery = QStringLiteral(
    "SELECT s.code AS code, COUNT(*) AS parts FROM jig_detail s "
    "JOIN jig_header sh ON sh.id = s.jig_id "
    "WHERE s.code IN (%1) AND sh.colour IN (%2) AND s.status=? AND %3 GROUP BY s.code");
// %1 is the counted-flag expression and %2 its column name, so the flag arrives as one more column
// of the part's row.
const QString partQuery =
    QStringLiteral("SELECT v.*, %1 AS %2 FROM jig_detailwithlinecolour2 v WHERE v.id=?");

// A null column gives nullopt, not text, so a null status read at the scan and a null status read
// later compare equal, and neither equals any text.
std::optional<QString> optionalText(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.text(column);
}

// The same for integers: a null demand_id or finalcar_id stays distinct from 0.
std::optional<qint64> optionalInteger(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.integer(column);
}

} // namespace

std::optional<PlannedPart> plannedPart(Db &db, qint64 demandId)
{
    const std::optional<Row> part = demandFiller(db, demandId);
    if (!part)
        return std::nullopt;
    return PlannedPart{part->integer(QStringLiteral("id")), part->text(QStringLiteral("status"))};
}

// Green only on exact equality: a planned status "Stock" against a cell status "stock" fails,
// because QString == compares case-sensitively.
void showPlannedPart(PartRow &row, const std::optional<PlannedPart> &planned,
                     const QString &cellstatus)
{
    if (!planned) {
        row.plannedStatus = PartRowWord::NoPlan;
        row.plannedOk = false;
        return;
    }
    row.plannedStatus = planned->status;
    row.plannedOk = planned->status == cellstatus;
}

QVector<CarDemand> readCarDemands(Db &db, const QString &condition, const QVariantList &params)
{
    // The fill condition's params go before the caller's because its %1 sits before %2 in the
    // statement; the bound values must follow the placeholders' order.
    const BoundCondition fills = DemandFill::fillsItsDemand(QStringLiteral("f"));
    const Recordset demands = db.query(carDemandsQuery.arg(fills.sql, condition),
                                       fills.params + params);
    QVector<CarDemand> rows;
    // Returning early keeps demands.first() from being called on an empty set.
    if (demands.isEmpty())
        return rows;
    // ORDER BY d.id makes this the colour of the lowest demand id.
    const QString carcolour = demands.first().text(QStringLiteral("colour"));
    for (const Row &demand : demands) {
        CarDemand d;
        d.row.demandId = demand.integer(QStringLiteral("id"));
        d.row.code = demand.text(QStringLiteral("code"));
        d.row.colour = carcolour;
        d.row.description = demand.text(QStringLiteral("description"));
        // A null filler_id leaves planned empty, so showPlannedPart later shows "no plan".
        if (!demand.isNull(QStringLiteral("filler_id"))) {
            d.planned = PlannedPart{demand.integer(QStringLiteral("filler_id")),
                                    demand.text(QStringLiteral("filler_status"))};
        }
        rows.append(d);
    }
    return rows;
}

QHash<QString, qint64> stockCounts(Db &db, const QStringList &codes, const QStringList &colours,
                                   const QString &status)
{
    QHash<QString, qint64> counts;
    // An empty code or colour list would give an empty IN (), so no query is run and every code
    // counts as absent.
    if (codes.isEmpty() || colours.isEmpty())
        return counts;
    // Params follow the placeholders: first the codes, then the colours, then status, then the jig
    // condition's params for %3. With two codes and one colour, that is code, code, colour,
    // status, and then the condition's values.
    QVariantList params;
    for (const QString &code : codes)
        params.append(code);
    for (const QString &colour : colours)
        params.append(colour);
    params.append(status);
    const BoundCondition single = CountedPosition::onePartJig(QStringLiteral("sh"));
    params += single.params;
    const QString sql =
        stockCountsQuery.arg(valueMarks(codes.size()), valueMarks(colours.size()), single.sql);
    for (const Row &row : db.query(sql, params))
        counts.insert(row.text(QStringLiteral("code")), row.integer(QStringLiteral("parts")));
    return counts;
}

void countStock(Db &db, QVector<CarDemand> &demands, const QStringList &colours,
                const QString &status)
{
    QStringList codes;
    for (const CarDemand &d : std::as_const(demands))
        codes.append(d.row.code);
    // Each code is queried once; two demands with the same code both read the same count.
    codes.removeDuplicates();
    const QHash<QString, qint64> counts = stockCounts(db, codes, colours, status);
    for (CarDemand &d : demands)
        d.row.stock = counts.value(d.row.code, 0);
}

QString FoundPart::caption() const
{
    // For code "A1", description "Door" and colour "Red", this gives "A1 : Door Red".
    return code + QStringLiteral(" : ") + description + QLatin1Char(' ') + colour;
}

ScannedPart FoundPart::scanned() const
{
    return ScannedPart{id, status, demandId, finalcarId};
}

bool FoundPart::standsAsRead(const Row &partRow) const
{
    return standsAsScanned(scanned(), partRow);
}

QString countedOnCarReason(const CountedPart &counted)
{
    // A position not loaded yet stands for no count so far.
    if (counted.stillPlanned())
        return counted.reason()
            + QStringLiteral(" A counted position cannot be placed on one car.");
    return counted.reason()
        + QStringLiteral(" A counted position of %1 cannot be placed on one car.")
              .arg(counted.partsText());
}

// Counted positions are checked first, and countedPosition is queried only when the scan flagged
// the part; a flagged part for which it finds nothing falls through to the status check. True
// means scan now holds the NoPart outcome and its refusal text.
bool refusedAsNoPart(Db &db, const FoundPart &part, PartScan &scan)
{
    if (const std::optional<CountedPart> counted =
            part.counted ? countedPosition(db, part.id) : std::nullopt) {
        scan.outcome = PartScan::Outcome::NoPart;
        scan.refusal = countedOnCarReason(*counted)
            + QStringLiteral(" It was not put on the car.");
        return true;
    }
    if (!DemandFill::standsForNoPart(part.status))
        return false;
    scan.outcome = PartScan::Outcome::NoPart;
    scan.refusal = noPartReason(db, part.id, *part.status)
        + QStringLiteral(" It was not put on the car.");
    return true;
}

bool standsAsScanned(const ScannedPart &scanned, const Row &partRow)
{
    // All three must match; two empty optionals count as equal, so a part that was unallocated and
    // is still unallocated stands as read.
    return optionalText(partRow, QStringLiteral("status")) == scanned.status
        && optionalInteger(partRow, QStringLiteral("demand_id")) == scanned.demandId
        && optionalInteger(partRow, QStringLiteral("finalcar_id")) == scanned.finalcarId;
}

std::optional<FoundPart> findPart(Db &db, const QString &scanText)
{
    // Text that names no part id returns nullopt without querying.
    const std::optional<qint32> id = partIdNumber(scanText);
    if (!id)
        return std::nullopt;
    const BoundCondition counted = CountedPosition::countedFlag(QStringLiteral("v"));
    // The counted expression's params come before the id because %1 precedes WHERE v.id=? in the
    // statement.
    const Recordset found = db.query(partQuery.arg(counted.sql, CountedPosition::flagColumn),
                                     counted.params + QVariantList{*id});
    if (found.isEmpty())
        return std::nullopt;
    const Row &part = found.first();
    FoundPart p;
    // The id is taken from the scanned text, not from the row that was read.
    p.id = *id;
    p.code = part.text(QStringLiteral("code"));
    p.colour = part.text(QStringLiteral("colour"));
    p.description = part.text(QStringLiteral("partsetup_description"));
    p.status = optionalText(part, QStringLiteral("status"));
    p.demandId = optionalInteger(part, QStringLiteral("demand_id"));
    p.finalcarId = optionalInteger(part, QStringLiteral("finalcar_id"));
    p.counted = CountedPosition::flagged(part);
    return p;
}
