/*
 * Builds the plan grid from the line's planned jigs and pages it. fillPlanGrid rewrites the
 * header, reads the queue through readPlanQueue and adds one row per record. PlanGridStyle picks
 * the loading-screen or add-jigs form of the jig, description, part count, load time and comment
 * columns. planPickOf reads the same record into a PlanPick with the same jig rule as the grid.
 * GridPager keeps a top-row position that up and down move by one page, and caption turns it into
 * a page count.
 */
#include "plangrid.h"

#include "partstatus.h"

#include "platform/convert.h"
#include "platform/flexgrid.h"

namespace {

// planColumns must match both planColumnTable and the PlanCol enumeration, since columns are set
// and addressed by those indexes.
constexpr int planColumns = 13;
constexpr int dataRowTwips = 800;
constexpr double gridPoints = 18;

struct PlanColumn
{
    const char *header;
    int width;   // twips; 0 keeps the column hidden for the load dialog to read
};

// Entry c is column c of PlanCol. "ID" also becomes the one fixed column through setFixedCols(1).
const PlanColumn planColumnTable[planColumns] = {
    {"ID", 0},          {"CarID", 0},      {"Jig", 2500},        {"Customer", 0},
    {"Description", 5500}, {"Colour", 2500}, {"Runtime", 0},     {"No.Parts", 1500},
    {"Loadtime", 2500}, {"Comment", 5000}, {"Col code", 0},      {"Jig ID", 0},
    {"Batch type", 0},
};

// The query has two parameters, status and line, bound in that order by readPlanQueue. Jigs with
// equal fcastin fall back to id order.
const QString planQuery = QStringLiteral(
    "SELECT * FROM plan_details_sf WHERE status=? AND line=? ORDER BY fcastin, id");

void setHeader(FlexGrid &grid, const PlanGridStyle &style)
{
    // setRows(1) clears every earlier data row. Redraw stays off until fillPlanGrid finishes.
    grid.setRedraw(false);
    grid.setGridFontSize(gridPoints);
    grid.setRows(1);
    grid.setCols(planColumns);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    grid.setWordWrap(true);
    for (int c = 0; c < planColumns; ++c) {
        int width = planColumnTable[c].width;
        // The add-jigs grid narrows the comment column to 3000 twips from the table's 5000.
        if (style.positionGrid && c == PlanCol::Comment)
            width = 3000;
        grid.setColWidth(c, width);
        grid.setText(0, c, QString::fromLatin1(planColumnTable[c].header));
    }
    grid.setCellFontSize(0, PlanCol::Parts, 16);
}

void setRaised(FlexGrid &grid, int r, int c, const QString &text)
{
    grid.setText(r, c, text);
    grid.setCellRaised(r, c, true);
}

// "Jig": the jig code on the add-jigs screen and in grid mode 1, else the operation name.
QString shownJig(const Row &rec, const PlanGridStyle &style)
{
    // gridmode only matters on the loading screen, because the position grid always shows the jig
    // code.
    const bool showCode = style.positionGrid || style.gridmode == 1;
    return rec.text(showCode ? QStringLiteral("jigcode") : QStringLiteral("opname"));
}

void addPlanRow(FlexGrid &grid, const Row &rec, const PlanGridStyle &style)
{
    const int r = grid.addRow();
    grid.setText(r, PlanCol::Id, rec.text(QStringLiteral("id")));
    // setRow makes each new row the current row as it is added.
    grid.setRow(r);
    grid.setRowHeight(r, dataRowTwips);

    setRaised(grid, r, PlanCol::Car, rec.text(QStringLiteral("car_id")));

    const QString jig = shownJig(rec, style);
    grid.setText(r, PlanCol::Jig, jig);
    grid.setCellFontSize(r, PlanCol::Jig, fontFit(jig, 12));

    setRaised(grid, r, PlanCol::Customer, rec.text(QStringLiteral("d_demand_type")));

    // A long description wraps inside its row; on the loading screen it never shrinks
    // below 12 points so it stays readable from the line.
    const QString description = rec.text(QStringLiteral("description"));
    setRaised(grid, r, PlanCol::Description, description);
    grid.setCellAlignment(r, PlanCol::Description, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setCellFontSize(r, PlanCol::Description,
                         fontFit(description, 34, 18, style.positionGrid ? 0 : 12));

    const QString colour = rec.text(QStringLiteral("jig_header_colour"));
    setRaised(grid, r, PlanCol::Colour, colour);
    grid.setCellFontSize(r, PlanCol::Colour, fontFit(colour, 15));

    setRaised(grid, r, PlanCol::Runtime, rec.text(QStringLiteral("jigsetup_runrate")));
    setRaised(grid, r, PlanCol::Parts,
              rec.text(style.positionGrid ? QStringLiteral("parts_per_jig")
                                          : QStringLiteral("sumparts")));

    // The add-jigs screen reads its load time back as the moment to plan after, so it
    // carries the whole date and the seconds.
    const QDateTime fcastin = rec.dateTime(QStringLiteral("fcastin"));
    QString loadtime;
    // A null or unreadable fcastin leaves the load time empty.
    if (fcastin.isValid())
        loadtime = style.positionGrid ? formatDdMmmYyyyTime(fcastin) : formatDayTime(fcastin);
    setRaised(grid, r, PlanCol::Loadtime, loadtime);
    if (style.positionGrid)
        grid.setCellFontSize(r, PlanCol::Loadtime, 10);

    grid.setText(r, PlanCol::Comment, rec.text(QStringLiteral("plan_comment")));
    setRaised(grid, r, PlanCol::ColourCode, rec.text(QStringLiteral("d_colour_code")));
    grid.setCellAlignment(r, PlanCol::ColourCode, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setText(r, PlanCol::JigId, rec.text(QStringLiteral("jig_id")));
    grid.setText(r, PlanCol::BatchType, rec.text(QStringLiteral("batchtype")));
}

} // namespace

Recordset readPlanQueue(Db &db, const QString &cell)
{
    return db.query(planQuery, {PlanStatus::Planned, cell});
}

PlanPick planPickOf(const Row &rec, int row, const PlanGridStyle &style)
{
    PlanPick pick;
    pick.row = row;
    pick.planId = rec.integer(QStringLiteral("id"));
    pick.jigId = rec.integer(QStringLiteral("jig_id"));
    pick.jig = shownJig(rec, style);
    pick.description = rec.text(QStringLiteral("description"));
    pick.colour = rec.text(QStringLiteral("jig_header_colour"));
    pick.comment = rec.text(QStringLiteral("plan_comment"));
    pick.batchtype = rec.text(QStringLiteral("batchtype"));
    pick.runtime =
        roundToInt16(leadingNumber(rec.text(QStringLiteral("jigsetup_runrate")))).value_or(0);
    return pick;
}

void fillPlanGrid(FlexGrid &grid, Db &db, const QString &cell, const PlanGridStyle &style)
{
    setHeader(grid, style);
    const Recordset plan = readPlanQueue(db, cell);
    for (const Row &rec : plan)
        addPlanRow(grid, rec, style);
    // The grid is scrolled to row 1 only when at least one data row exists.
    if (grid.rows() > 1)
        grid.setTopRow(1);
    grid.setRedraw(true);
}

void GridPager::reset(FlexGrid &grid)
{
    m_position = 1;
    if (grid.rows() > 1)
        grid.setTopRow(1);
}

void GridPager::up(FlexGrid &grid)
{
    // A grid holding only the header row keeps its position unchanged.
    if (grid.rows() <= 1)
        return;
    // Example with page size 11: position 29 goes to 18, then 7, then -4, which is raised to 1.
    m_position -= m_pageSize;
    if (m_position <= 0)
        m_position = 1;
    grid.setTopRow(m_position);
}

void GridPager::down(FlexGrid &grid)
{
    if (grid.rows() <= 1)
        return;
    // Example with page size 11 and 30 rows: position 1 goes to 12, then 23, then 34, which is
    // capped at 29, the last row.
    m_position += m_pageSize;
    if (m_position > grid.rows() - 1)
        m_position = grid.rows() - 1;
    grid.setTopRow(m_position);
}

QString GridPager::caption(const FlexGrid &grid) const
{
    // The count takes the header row as a row of the grid, as the line has always read it.
    const int rows = grid.rows();
    // Example: 30 rows with page size 11 leave 30 % 11 = 8 over, so there are 3 pages, and
    // position 23 gives page 23 / 11 + 1 = 3.
    const int pages = rows % m_pageSize == 0 ? rows / m_pageSize : rows / m_pageSize + 1;
    const int page = m_position / m_pageSize + 1;
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}
