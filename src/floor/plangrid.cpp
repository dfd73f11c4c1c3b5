#include "plangrid.h"

#include "platform/convert.h"
#include "platform/flexgrid.h"

namespace {

constexpr int planColumns = 13;
constexpr int dataRowTwips = 800;
constexpr double gridPoints = 18;

struct PlanColumn
{
    const char *header;
    int width;   // twips; 0 keeps the column hidden
};

const PlanColumn planColumnTable[planColumns] = {
    {"ID", 0},          {"CarID", 0},      {"Jig", 2500},        {"Customer", 0},
    {"Description", 5500}, {"Colour", 2500}, {"Runtime", 0},     {"No.Parts", 1500},
    {"Loadtime", 2500}, {"Comment", 5000}, {"Col code", 0},      {"Jig ID", 0},
    {"Batch type", 0},
};

// The fitted fonts of a list's free-text cells (the fit width of each column) and whether
// its data cells stand out raised: the loading screen's grids have them so, the unloading
// screen's plain.
struct ListLook
{
    double jigFit;
    double descriptionFit;
    int descriptionFloor;   // 0: no lower limit
    double colourFit;
    bool raised;
};

ListLook lookOf(const PlanGridStyle &style)
{
    if (style.unloading())
        return {16, 34, 0, 14, false};
    // On the loading screen a long description wraps inside its row and never shrinks below
    // 12 points, so it stays readable from the line.
    return {12, 34, style.positionGrid() ? 0 : 12, 15, true};
}

QString headerOf(int c, const PlanGridStyle &style)
{
    if (style.unloading() && c == PlanCol::Unloadtime)
        return QStringLiteral("Un'ld time");
    if (style.unloading() && c == PlanCol::BatchType)
        return QString();
    return QString::fromLatin1(planColumnTable[c].header);
}

void setHeader(FlexGrid &grid, const PlanGridStyle &style)
{
    grid.setRedraw(false);
    if (style.unloading()) {
        grid.setGridFontName(QStringLiteral("Arial"));
        grid.setGridFontBold(true);
    }
    grid.setGridFontSize(gridPoints);
    grid.setRows(1);
    grid.setCols(planColumns);
    grid.setFixedRows(1);
    // The past unloads keep the jig and its description in view when scrolled sideways.
    grid.setFixedCols(style.list == PlanList::Unloaded ? 5 : 1);
    grid.setWordWrap(true);
    for (int c = 0; c < planColumns; ++c) {
        int width = planColumnTable[c].width;
        if (style.positionGrid() && c == PlanCol::Comment)
            width = 3000;
        grid.setColWidth(c, width);
        grid.setText(0, c, headerOf(c, style));
    }
    grid.setCellFontSize(0, PlanCol::Parts, 16);
}

void setData(FlexGrid &grid, int r, int c, const QString &text, const ListLook &look)
{
    grid.setText(r, c, text);
    grid.setCellRaised(r, c, look.raised);
}

QString optionalText(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

// The time a list shows: the unloading screen's lists the expected unload time; the add-jigs
// screen the whole load time with its seconds, as its new jigs go one second after the chosen
// row.
QString shownTime(const PlanRow &row, const PlanGridStyle &style)
{
    if (style.unloading())
        return formatDayTime(row.fcastout);
    if (!row.fcastin.isValid())
        return {};
    return style.positionGrid() ? formatDdMmmYyyyTime(row.fcastin) : formatDayTime(row.fcastin);
}

void addPlanRow(FlexGrid &grid, const PlanRow &row, const PlanGridStyle &style)
{
    const ListLook look = lookOf(style);
    const int r = grid.addRow();
    grid.setText(r, PlanCol::Id, QString::number(row.planId));
    grid.setRow(r);
    grid.setRowHeight(r, dataRowTwips);

    setData(grid, r, PlanCol::Car, optionalText(row.carId), look);

    const QString jig = shownJig(row, style);
    grid.setText(r, PlanCol::Jig, jig);
    grid.setCellFontSize(r, PlanCol::Jig, fontFit(jig, look.jigFit));

    setData(grid, r, PlanCol::Customer, row.customer, look);

    setData(grid, r, PlanCol::Description, row.description, look);
    grid.setCellAlignment(r, PlanCol::Description, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setCellFontSize(r, PlanCol::Description,
                         fontFit(row.description, look.descriptionFit, 18, look.descriptionFloor));

    setData(grid, r, PlanCol::Colour, row.colour, look);
    grid.setCellFontSize(r, PlanCol::Colour, fontFit(row.colour, look.colourFit));

    setData(grid, r, PlanCol::Runtime, row.runrate ? plainNumber(*row.runrate) : QString(), look);
    setData(grid, r, PlanCol::Parts,
            optionalText(style.positionGrid() ? row.partsPerJig : row.sumparts), look);

    setData(grid, r, PlanCol::Loadtime, shownTime(row, style), look);
    if (style.positionGrid())
        grid.setCellFontSize(r, PlanCol::Loadtime, 10);

    grid.setText(r, PlanCol::Comment, row.comment);
    setData(grid, r, PlanCol::ColourCode, row.colourCode, look);
    grid.setCellAlignment(r, PlanCol::ColourCode, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setText(r, PlanCol::JigId, QString::number(row.jigId));
    grid.setText(r, PlanCol::BatchType, row.batchtype);
}

} // namespace

void fillPlanGrid(FlexGrid &grid, const QVector<PlanRow> &rows, const PlanGridStyle &style)
{
    setHeader(grid, style);
    for (const PlanRow &row : rows)
        addPlanRow(grid, row, style);
    if (grid.rows() > 1)
        grid.setTopRow(1);
    grid.setRedraw(true);
}

std::optional<int> dataRowIndex(const FlexGrid &grid, int r)
{
    if (r < grid.fixedRows() || r >= grid.rows())
        return std::nullopt;
    return r - grid.fixedRows();
}

std::optional<int> touchedIndex(const FlexGrid &grid)
{
    return dataRowIndex(grid, grid.mouseRow());
}

void GridPager::reset(FlexGrid &grid)
{
    m_page.setPosition(1);
    if (grid.rows() > 1)
        grid.setTopRow(1);
}

void GridPager::up(FlexGrid &grid)
{
    if (grid.rows() > 1)
        grid.setTopRow(m_page.up());
}

void GridPager::down(FlexGrid &grid)
{
    if (grid.rows() > 1)
        grid.setTopRow(m_page.down(grid.rows() - 1));
}

QString GridPager::caption(const FlexGrid &grid) const
{
    // The count takes the header row as a row of the grid, as the line has always read it.
    const int rows = grid.rows();
    const int size = m_page.pageSize();
    const int pages = rows % size == 0 ? rows / size : rows / size + 1;
    const int page = m_page.position() / size + 1;
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}
