#include "carrows.h"

#include "floor/demandfill.h"
#include "floor/scannedids.h"
#include "platform/sqllists.h"

namespace {

const QString stockCountQuery = QStringLiteral(
    "SELECT COUNT(*) AS parts FROM jig_detailwithlinecolour2 "
    "WHERE code=? AND colour IN (%1) AND status=?");
const QString partQuery = QStringLiteral("SELECT * FROM jig_detailwithlinecolour2 WHERE id=?");

std::optional<QString> optionalText(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.text(column);
}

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

QVector<PartRow> demandRows(const Recordset &demands)
{
    QVector<PartRow> rows;
    if (demands.isEmpty())
        return rows;
    const QString carcolour = demands.first().text(QStringLiteral("colour"));
    for (const Row &demand : demands) {
        PartRow row;
        row.demandId = demand.integer(QStringLiteral("id"));
        row.code = demand.text(QStringLiteral("code"));
        row.colour = carcolour;
        row.description = demand.text(QStringLiteral("description"));
        rows.append(row);
    }
    return rows;
}

qint64 stockCount(Db &db, const QString &code, const QStringList &colours, const QString &status)
{
    QVariantList params{code};
    for (const QString &colour : colours)
        params.append(colour);
    params.append(status);
    const Recordset stock = db.query(stockCountQuery.arg(valueMarks(colours.size())), params);
    return stock.first().integer(QStringLiteral("parts"));
}

QString FoundPart::caption() const
{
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

bool standsAsScanned(const ScannedPart &scanned, const Row &partRow)
{
    return optionalText(partRow, QStringLiteral("status")) == scanned.status
        && optionalInteger(partRow, QStringLiteral("demand_id")) == scanned.demandId
        && optionalInteger(partRow, QStringLiteral("finalcar_id")) == scanned.finalcarId;
}

std::optional<FoundPart> findPart(Db &db, const QString &scanText)
{
    const std::optional<qint32> id = partIdNumber(scanText);
    if (!id)
        return std::nullopt;
    const Recordset found = db.query(partQuery, {*id});
    if (found.isEmpty())
        return std::nullopt;
    const Row &part = found.first();
    FoundPart p;
    p.id = *id;
    p.code = part.text(QStringLiteral("code"));
    p.colour = part.text(QStringLiteral("colour"));
    p.description = part.text(QStringLiteral("partsetup_description"));
    p.status = optionalText(part, QStringLiteral("status"));
    p.demandId = optionalInteger(part, QStringLiteral("demand_id"));
    p.finalcarId = optionalInteger(part, QStringLiteral("finalcar_id"));
    return p;
}
