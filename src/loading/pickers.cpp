/*
 * Reads what the part and colour pickers list and draws it into FlexGrids. The source functions
 * run fixed queries and turn each result row into a PartLine or ColourLine. getparts, fillcolours
 * and allcolours write those lines into a grid, and pickpart, partPickOf and pickcolour read a
 * choice back. setUpPicker turns redraw off and showFirstRows turns it back on, so each full fill
 * does its row appends between the two. PickerPages keeps one GridPager per grid and pages
 * whichever grid showpicker left visible.
 */
#include "pickers.h"

#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/sqllists.h"

#include <QWidget>

namespace {

// The picker font size is in points and the row height in twips, the same unit as the column
// widths passed to setUpPicker.
constexpr double pickerPoints = 18;
constexpr int pickerRowTwips = 1000;

// Font-fit widths of the picker cells.
constexpr double jigFit = 12;
// descriptionFit also sizes the choice line in choiceLineFontSize.
constexpr double descriptionFit = 54;
constexpr double codeFit = 10;

// A primer of "NA" means the colour goes on without one.
const QString noPrimer = QStringLiteral("NA");

// The jig's set-up is taken from its first jigsetup row, so a jig entered twice by the
// planning office still lists each of its part set-ups once.
const QString cellPartsQuery = QStringLiteral(
    "SELECT ps.jig AS jig, ps.route_sequence AS route_sequence, ps.exclusion AS exclusion, "
    "ps.colour AS colour, js.id AS jigsetup_id, js.description AS description, "
    "js.batchtype AS batchtype "
    "FROM partsetup ps "
    "LEFT JOIN jigsetup js ON js.id = (SELECT MIN(j.id) FROM jigsetup j WHERE j.jigname = ps.jig) "
    "WHERE ps.cell = ? ORDER BY ps.code, ps.route_sequence, ps.id");

// Both primer queries drop "NA" through the bound noPrimer parameter, and GROUP BY lists each
// primer once.
const QString allPrimersQuery = QStringLiteral(
    "SELECT primer FROM colours WHERE primer <> ? GROUP BY primer ORDER BY primer");
const QString colourPrimersQuery = QStringLiteral(
    "SELECT primer FROM colours WHERE colour = ? AND primer <> ? GROUP BY primer "
    "ORDER BY primer");
const QString jigCodesQuery = QStringLiteral(
    "SELECT code FROM partsetup WHERE jig = ? GROUP BY code ORDER BY code");
const QString demandColoursQuery = QStringLiteral(
    "SELECT colour, colour_code FROM demand WHERE code IN (%1) GROUP BY colour, colour_code "
    "ORDER BY colour, colour_code");
// Unlike the primer queries, this one neither filters "NA" nor groups. A primer listed twice for
// the colour therefore appears twice, ordered by primer and then id.
const QString namedPaintQuery = QStringLiteral(
    "SELECT primer FROM colours WHERE colour = ? ORDER BY primer, id");
const QString allColoursQuery = QStringLiteral(
    "SELECT colour, colour_code FROM colours GROUP BY colour, colour_code "
    "ORDER BY colour, colour_code");

// Primer lines carry no code and hasCode false, so appendColourLine fills only column 0 for them.
QVector<ColourLine> primersOf(const Recordset &rows)
{
    QVector<ColourLine> lines;
    for (const Row &row : rows)
        lines.append({row.text(QStringLiteral("primer")), QString(), false});
    return lines;
}

QVector<ColourLine> coloursWithCodes(const Recordset &rows)
{
    QVector<ColourLine> lines;
    for (const Row &row : rows)
        lines.append({row.text(QStringLiteral("colour")), row.text(QStringLiteral("colour_code")),
                      true});
    return lines;
}

// The header row alone, in the given columns; no header column.
void setUpPicker(FlexGrid &grid, const QList<std::pair<const char *, int>> &columns)
{
    // Redraw stays off until showFirstRows. setRows(1) drops every earlier data row, so each fill
    // starts from the header alone.
    grid.setRedraw(false);
    grid.setGridFontSize(pickerPoints);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setCols(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        grid.setText(0, c, QString::fromLatin1(columns.at(c).first));
        grid.setColWidth(c, columns.at(c).second);
    }
}

// With an empty alignment, the cell keeps whatever alignment the grid gives it.
void setFixedText(FlexGrid &grid, int r, int c, const QString &text, Qt::Alignment alignment = {})
{
    grid.setText(r, c, text);
    grid.setCellRaised(r, c, true);
    grid.setCellFontSize(r, c, pickerPoints);
    if (alignment)
        grid.setCellAlignment(r, c, alignment);
}

void appendPartLine(FlexGrid &grid, const PartLine &line)
{
    const int r = grid.addRow();
    grid.setText(r, 0, line.jig);
    grid.setRowHeight(r, pickerRowTwips);
    grid.setCellFontSize(r, 0, fontFit(line.jig, jigFit));
    grid.setCellRaised(r, 1, true);
    // With no jigsetup row, the line shows only its jig and a raised, empty description cell.
    // Columns 2 to 5 stay blank.
    if (!line.hasJigSetup)
        return;
    grid.setCellAlignment(r, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setText(r, 1, line.description);
    grid.setCellFontSize(r, 1, fontFit(line.description, descriptionFit));
    setFixedText(grid, r, 2, line.exclusion, Qt::AlignCenter);
    setFixedText(grid, r, 3, line.route, Qt::AlignCenter);
    setFixedText(grid, r, 4, line.painttype);
    setFixedText(grid, r, 5, line.batchtype);
}

void appendColourLine(FlexGrid &grid, const ColourLine &line)
{
    const int r = grid.addRow();
    setFixedText(grid, r, 0, line.colour);
    grid.setRowHeight(r, pickerRowTwips);
    // Lines without a code stop after the colour and leave column 1 empty and flat.
    if (!line.hasCode)
        return;
    grid.setCellRaised(r, 1, true);
    grid.setText(r, 1, line.code);
    grid.setCellFontSize(r, 1, fontFit(line.code, codeFit));
    grid.setCellAlignment(r, 1, Qt::AlignLeft | Qt::AlignTop);
}

void showFirstRows(FlexGrid &grid)
{
    // The grid scrolls only when at least one data row lies below the header. With none, it is
    // just redrawn.
    if (grid.rows() > grid.fixedRows())
        grid.setTopRow(grid.fixedRows());
    grid.setRedraw(true);
}

} // namespace

// ---- sources ----

QVector<PartLine> cellPartLines(Db &db, const QString &cell)
{
    QVector<PartLine> lines;
    // The LEFT JOIN gives a null jigsetup_id when the jig has no jigsetup row, and that null is
    // what clears hasJigSetup.
    for (const Row &row : db.query(cellPartsQuery, {textParam(cell)})) {
        PartLine line;
        line.jig = row.text(QStringLiteral("jig"));
        line.hasJigSetup = !row.isNull(QStringLiteral("jigsetup_id"));
        if (line.hasJigSetup) {
            line.description = row.text(QStringLiteral("description"));
            line.exclusion = row.text(QStringLiteral("exclusion"));
            line.route = row.text(QStringLiteral("route_sequence"));
            line.painttype = row.text(QStringLiteral("colour"));
            line.batchtype = row.text(QStringLiteral("batchtype"));
        }
        lines.append(line);
    }
    return lines;
}

QVector<ColourLine> primerLines(Db &db, const QString &exclusion)
{
    // The comparison is exact. "all" or "All " goes to the per-colour query and is looked up as a
    // colour of that name.
    if (exclusion == QLatin1String("All"))
        return primersOf(db.query(allPrimersQuery, {noPrimer}));
    return primersOf(db.query(colourPrimersQuery, {textParam(exclusion), noPrimer}));
}

QStringList jigPartCodes(Db &db, const QString &jig)
{
    QStringList codes;
    for (const Row &row : db.query(jigCodesQuery, {textParam(jig)}))
        codes.append(row.text(QStringLiteral("code")));
    return codes;
}

QVector<ColourLine> demandColourLines(Db &db, const QStringList &codes)
{
    // With no codes, no lines are returned and no query runs, so the IN list is never built empty.
    if (codes.isEmpty())
        return {};
    // The %1 in the query takes valueMarks for as many values as there are codes, and params binds
    // the codes in that same order.
    QVariantList params;
    for (const QString &code : codes)
        params.append(textParam(code));
    // One statement for all the codes: the colours come back once each and in order.
    return coloursWithCodes(db.query(demandColoursQuery.arg(valueMarks(codes.size())), params));
}

QVector<ColourLine> namedPaintLines(Db &db, const QString &colour)
{
    return primersOf(db.query(namedPaintQuery, {textParam(colour)}));
}

QVector<ColourLine> allColourLines(Db &db)
{
    return coloursWithCodes(db.query(allColoursQuery));
}

QString bodyColoursCaption(const QStringList &codes)
{
    if (codes.isEmpty())
        return QStringLiteral("Getting colours: the jig carries no part codes");
    return QStringLiteral("Getting colours for part codes ") + codes.join(QStringLiteral(", "));
}

QVector<ColourLine> paintTypeColourLines(Db &db, const PartPick &part,
                                         const std::function<void(const QString &)> &showCaption)
{
    // The paint type is checked in order: exact "Primer", then exact "Body". Any other text, the
    // empty string included, is taken as a colour name.
    if (part.selpainttype == PaintPrimer)
        return primerLines(db, part.selexclusion);
    if (part.selpainttype == PaintBody) {
        const QStringList codes = jigPartCodes(db, part.seljig);
        // showCaption may be an empty function. When set, it shows the caption before the demand
        // query runs.
        if (showCaption)
            showCaption(bodyColoursCaption(codes));
        return demandColourLines(db, codes);
    }
    return namedPaintLines(db, part.selpainttype);
}

// ---- grid fills ----

void getparts(FlexGrid &grid, const QVector<PartLine> &lines)
{
    // The seventh column, "runrate", has zero width and is never written by appendPartLine, so
    // pickpart finds it empty.
    setUpPicker(grid, {{"Code", 4000}, {"Description", 7500}, {"Applies to", 3000},
                       {"Route", 1500}, {"Paint type", 2000}, {"Batch?", 2000},
                       {"runrate", 0}});
    for (const PartLine &line : lines)
        appendPartLine(grid, line);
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
    // The header is not rebuilt, so the lines go under whatever rows the grid already holds.
    // Redraw is switched on at the end either way.
    for (const ColourLine &line : lines)
        appendColourLine(grid, line);
    showFirstRows(grid);
}

// ---- picks ----

PartPick pickpart(const FlexGrid &grid, int row)
{
    PartPick pick;
    pick.seljig = grid.text(row, 0);
    pick.seldescription = grid.text(row, 1);
    pick.selexclusion = grid.text(row, 2);
    pick.selroute = grid.text(row, 3);
    pick.selpainttype = grid.text(row, 4);
    pick.selbatchtype = grid.text(row, 5);
    // leadingNumber takes the number the text starts with. When roundToInt16 yields no value,
    // selrunrate is 0, which is what the empty runrate column gives.
    pick.selrunrate = roundToInt16(leadingNumber(grid.text(row, 6))).value_or(0);
    return pick;
}

PartPick partPickOf(const PartLine &line)
{
    // The fills never write the hidden "runrate" column.
    PartPick pick;
    pick.seljig = line.jig;
    pick.seldescription = line.description;
    pick.selexclusion = line.exclusion;
    pick.selroute = line.route;
    pick.selpainttype = line.painttype;
    pick.selbatchtype = line.batchtype;
    return pick;
}

QString pickcolour(const FlexGrid &grid, int row)
{
    return grid.text(row, 0);
}

QString choiceLine(const PartPick &part, const QString &colour)
{
    return part.seljig + QLatin1Char(':') + part.seldescription + QLatin1Char(':') + colour;
}

int choiceLineFontSize(const QString &text)
{
    return fontFit(text, descriptionFit, 0);
}

bool pressedDataRow(const FlexGrid &grid)
{
    // Rows before fixedRows are the header, and a row at or beyond rows() is past the last data
    // row; both count as no pick.
    const int r = grid.mouseRow();
    return r >= grid.fixedRows() && r < grid.rows();
}

// ---- showing and paging ----

void PickerPages::add(FlexGrid *grid, int pageSize)
{
    // The pager starts at position 0, which caption still reports as page 1. reset moves it to 1
    // after a fill.
    Entry entry{grid, GridPager(pageSize)};
    entry.pager.setPosition(0);
    m_entries.append(entry);
}

void PickerPages::reset(FlexGrid *grid)
{
    for (Entry &entry : m_entries) {
        // Grids are matched by pointer, so a grid never passed to add is ignored.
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
    // A grid never passed to add reports position 0.
    return 0;
}

PickerPages::Entry *PickerPages::paged()
{
    if (m_entries.isEmpty())
        return nullptr;
    // The first entry whose grid is not hidden is paged. When every grid is hidden, the last entry
    // added is paged.
    for (Entry &entry : m_entries) {
        if (!entry.grid->isHidden())
            return &entry;
    }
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
    // If shown is not in grids, every listed grid ends up hidden. The page buttons are made
    // visible whichever grid is shown.
    for (FlexGrid *grid : grids)
        grid->setVisible(grid == shown);
    for (QWidget *button : pageButtons)
        button->setVisible(true);
}
