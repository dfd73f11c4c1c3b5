/*
 * Reads one of a line's plan lists from the plan details and holds its rows for picking. listQuery
 * chooses each list's status, order clause and extra parameters. read appends that order to the
 * shared base query, binds status and cell before the order's parameters, and maps each record
 * with planRow. pick turns a grid index into a PlanPick from the rows last read, so read must run
 * before any pick.
 */
#include "planqueue.h"

#include "partstatus.h"

#include "platform/convert.h"

namespace {

// The trailing space lets an order clause be appended directly.
const QString planQuery =
    QStringLiteral("SELECT * FROM plan_details_sf WHERE status=? AND line=? ");
// The past unloads: the latest first, as many as an operator could page through. A line
// keeps years of unloaded jigs; all of them would take the station seconds to read and list.
constexpr int pastUnloadsShown = 1000;
const QString unloadedOrder =
    QStringLiteral("AND fcastout IS NOT NULL ORDER BY fcastout DESC, id DESC LIMIT ?");

std::optional<qint64> optionalInteger(const Row &rec, const QString &column)
{
    return rec.isNull(column) ? std::nullopt : std::optional(rec.integer(column));
}

PlanRow planRow(const Row &rec, const PlanGridStyle &style)
{
    PlanRow row;
    row.planId = rec.integer(QStringLiteral("id"));
    row.jigId = rec.integer(QStringLiteral("jig_id"));
    row.carId = optionalInteger(rec, QStringLiteral("car_id"));
    row.jigcode = rec.text(QStringLiteral("jigcode"));
    row.opname = rec.text(QStringLiteral("opname"));
    row.customer = rec.text(QStringLiteral("d_demand_type"));
    row.description = rec.text(QStringLiteral("description"));
    row.colour = rec.text(QStringLiteral("jig_header_colour"));
    const QString runrate = QStringLiteral("jigsetup_runrate");
    // A null run rate leaves runrate empty, which pick later turns into a runtime of 0.
    if (!rec.isNull(runrate))
        row.runrate = rec.number(runrate);
    row.sumparts = optionalInteger(rec, QStringLiteral("sumparts"));
    row.partsPerJig = optionalInteger(rec, QStringLiteral("parts_per_jig"));
    row.fcastin = rec.dateTime(QStringLiteral("fcastin"));
    row.fcastout = rec.dateTime(QStringLiteral("fcastout"));
    // The unloading cell shows the jig's own comment; the loading cell the plan row's.
    row.comment = rec.text(style.unloading() ? QStringLiteral("comment")
                                             : QStringLiteral("plan_comment"));
    row.colourCode = rec.text(QStringLiteral("d_colour_code"));
    row.batchtype = rec.text(QStringLiteral("batchtype"));
    return row;
}

// The plan status a list shows, the order it shows it in and what that order binds.
struct ListQuery
{
    int status;
    QString order;
    QVariantList orderParams;
};

// Queue and Positions leave the switch and take the planned-queue return below it.
ListQuery listQuery(PlanList list)
{
    switch (list) {
    case PlanList::Queue:
    case PlanList::Positions:
        break;
    case PlanList::InLine:
        return {PlanStatus::Loaded, planQueueOrder, {}};
    case PlanList::Unloaded:
        // The row limit is bound after status and cell, matching the order of the marks in the
        // statement.
        return {PlanStatus::Unloaded, unloadedOrder, {pastUnloadsShown}};
    }
    return {PlanStatus::Planned, planQueueOrder, {}};
}

} // namespace

QString shownJig(const PlanRow &row, const PlanGridStyle &style)
{
    // Only gridmode 1 shows the code, so the default of 2, or any other value, shows the operation
    // name.
    const bool showCode = style.positionGrid() || style.gridmode == 1;
    return showCode ? row.jigcode : row.opname;
}

PlanQueue::PlanQueue(Db &db, QString cell, PlanGridStyle style)
    : m_db(db), m_cell(std::move(cell)), m_style(style)
{
}

const QVector<PlanRow> &PlanQueue::read()
{
    const ListQuery list = listQuery(m_style.list);
    const Recordset rs =
        m_db.query(planQuery + list.order, QVariantList{list.status, m_cell} + list.orderParams);
    QVector<PlanRow> rows;
    rows.reserve(rs.size());
    for (const Row &rec : rs)
        rows.append(planRow(rec, m_style));
    // The held rows are replaced in a single step, only after every record has been mapped.
    m_rows = std::move(rows);
    return m_rows;
}

std::optional<PlanPick> PlanQueue::pick(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    const PlanRow &row = m_rows.at(index);
    PlanPick pick;
    // The row is 1-based, so index 4 gives row 5.
    pick.row = index + 1;
    pick.planId = row.planId;
    pick.jigId = row.jigId;
    pick.jig = shownJig(row, m_style);
    pick.description = row.description;
    pick.colour = row.colour;
    pick.comment = row.comment;
    pick.batchtype = row.batchtype;
    // A missing run rate counts as 0, and so does a rate for which roundToInt16 gives no value.
    pick.runtime = roundToInt16(row.runrate.value_or(0)).value_or(0);
    return pick;
}
