/*
 * Fills the FlexGrid pickers of parts, part codes and colours, and pages among picker grids that
 * lie on top of each other. Each full fill turns redraw off, rebuilds the header row and appends
 * one row per line. showFirstRows then scrolls to the first data row and turns redraw on.
 * allcolours appends to the grid as it stands. PickerPages keeps one GridPager per grid and sends
 * "Up" and "Down" to the first grid not hidden.
 */
#include "pickergrids.h"

#include "platform/convert.h"
#include "platform/flexgrid.h"

#include <QWidget>

namespace {

constexpr double pickerPoints = 18;
constexpr int pickerRowTwips = 1000;

// Font-fit widths of the picker cells.
constexpr double keyFit = 12;   // a jig or part code
constexpr double descriptionFit = 54;
constexpr double codeFit = 10;

// The header row alone, in the given columns; no header column.
void setUpPicker(FlexGrid &grid, const QList<std::pair<const char *, int>> &columns)
{
    grid.setRedraw(false);
    grid.setGridFontSize(pickerPoints);
    grid.setFixedCols(0);
    // Setting one row drops every data row of the last fill, leaving the header alone.
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setCols(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        grid.setText(0, c, QString::fromLatin1(columns.at(c).first));
        grid.setColWidth(c, columns.at(c).second);
    }
}

void setFixedText(FlexGrid &grid, int r, int c, const QString &text, Qt::Alignment alignment = {})
{
    grid.setText(r, c, text);
    grid.setCellRaised(r, c, true);
    grid.setCellFontSize(r, c, pickerPoints);
    // An empty alignment leaves the cell as the grid aligns it.
    if (alignment)
        grid.setCellAlignment(r, c, alignment);
}

// A parts row begins with its jig or part code; the description follows when known.
int appendKeyedRow(FlexGrid &grid, const QString &key)
{
    const int r = grid.addRow();
    grid.setText(r, 0, key);
    grid.setRowHeight(r, pickerRowTwips);
    grid.setCellFontSize(r, 0, fontFit(key, keyFit));
    // The description cell is raised even when a row gets no description.
    grid.setCellRaised(r, 1, true);
    return r;
}

void setDescription(FlexGrid &grid, int r, const QString &description)
{
    grid.setCellAlignment(r, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setText(r, 1, description);
    grid.setCellFontSize(r, 1, fontFit(description, descriptionFit));
}

void appendPartLine(FlexGrid &grid, const PartLine &line)
{
    const int r = appendKeyedRow(grid, line.jig);
    // A part without a jig setup shows its code alone; columns 2 to 5 stay as addRow left them.
    if (!line.hasJigSetup)
        return;
    setDescription(grid, r, line.description);
    setFixedText(grid, r, 2, line.exclusion, Qt::AlignCenter);
    // A part with no route step shows a blank route cell.
    setFixedText(grid, r, 3, line.route ? QString::number(*line.route) : QString(),
                 Qt::AlignCenter);
    setFixedText(grid, r, 4, line.painttype);
    setFixedText(grid, r, 5, line.batchtype);
}

void appendColourLine(FlexGrid &grid, const ColourLine &line)
{
    const int r = grid.addRow();
    setFixedText(grid, r, 0, line.colour);
    grid.setRowHeight(r, pickerRowTwips);
    // A colour without a code leaves its code cell unraised and empty.
    if (!line.hasCode)
        return;
    grid.setCellRaised(r, 1, true);
    grid.setText(r, 1, line.code);
    grid.setCellFontSize(r, 1, fontFit(line.code, codeFit));
    grid.setCellAlignment(r, 1, Qt::AlignLeft | Qt::AlignTop);
}

void showFirstRows(FlexGrid &grid)
{
    // With only the header row there is no data row to scroll to, but redraw is still turned back
    // on.
    if (grid.rows() > grid.fixedRows())
        grid.setTopRow(grid.fixedRows());
    grid.setRedraw(true);
}

} // namespace

// ---- grid fills ----

void getparts(FlexGrid &grid, const QVector<PartLine> &lines)
{
    setUpPicker(grid, {{"Code", 4000}, {"Description", 7500}, {"Applies to", 3000},
                       {"Route", 1500}, {"Paint type", 2000}, {"Batch?", 2000},
                       {"runrate", 0}});
    for (const PartLine &line : lines)
        appendPartLine(grid, line);
    showFirstRows(grid);
}

void getpartcodes(FlexGrid &grid, const QVector<PartCodeLine> &lines)
{
    setUpPicker(grid, {{"Code", 4000}, {"Description", 12000}});
    for (const PartCodeLine &line : lines)
        setDescription(grid, appendKeyedRow(grid, line.code), line.description);
    showFirstRows(grid);
}

void fillcolours(FlexGrid &grid, const QVector<ColourLine> &lines)
{
    setUpPicker(grid, {{"Colour", 14000}, {"Code", 3000}});
    for (const ColourLine &line : lines)
        appendColourLine(grid, line);
    showFirstRows(grid);
}

void allcolours(FlexGrid &grid, const QVector<ColourLine> &lines)
{
    // No setup runs here, so redraw is never turned off, though showFirstRows still turns it on.
    for (const ColourLine &line : lines)
        appendColourLine(grid, line);
    showFirstRows(grid);
}

// ---- showing and paging ----

void PickerPages::add(FlexGrid *grid, int pageSize)
{
    Entry entry{grid, GridPager(pageSize)};
    entry.pager.setPosition(0);
    m_entries.append(entry);
}

void PickerPages::reset(FlexGrid *grid)
{
    for (Entry &entry : m_entries) {
        // Entries match by pointer, so a grid never added is left as it is.
        if (entry.grid == grid)
            entry.pager.reset(*grid);
    }
}

int PickerPages::position(const FlexGrid *grid) const
{
    for (const Entry &entry : m_entries) {
        if (entry.grid == grid)
            return entry.pager.position();
    }
    // A grid never added reports position 0.
    return 0;
}

PickerPages::Entry *PickerPages::paged()
{
    if (m_entries.isEmpty())
        return nullptr;
    for (Entry &entry : m_entries) {
        // The first grid in add order that is not hidden gets the paging.
        if (!entry.grid->isHidden())
            return &entry;
    }
    // With every grid hidden, the last one added is paged.
    return &m_entries.last();
}

void PickerPages::up()
{
    if (Entry *entry = paged())
        entry->pager.up(*entry->grid);
}

void PickerPages::down()
{
    if (Entry *entry = paged())
        entry->pager.down(*entry->grid);
}

void showpicker(FlexGrid *shown, const QList<FlexGrid *> &grids,
                const QList<QWidget *> &pageButtons)
{
    // Only the grids listed are touched. A shown grid not in the list keeps its visibility while
    // all listed ones hide.
    for (FlexGrid *grid : grids)
        grid->setVisible(grid == shown);
    for (QWidget *button : pageButtons)
        button->setVisible(true);
}
