/*
 * Shows the empties review: a grid of recent jigs that went in empty, with buttons to plan a
 * replacement, page the grid and hide the frame. EmptiesRules holds the listed lines, and fillGrid
 * writes them to the grid in the same order. Because of this, a grid data row index picks the
 * matching line in pick. Each refill rebuilds the grid with redraw off, resets the pager and
 * clears the chosen row. Add re-reads the list after planning, so the grid shows the database as
 * it stands.
 */
#include "empties.h"

#include "floor/plangrid.h"

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/confirmation.h"

#include <QPushButton>

namespace {

// Places in twips.
constexpr int reviewLeft = 0;
// A negative top places the frame slightly above its parent's top edge.
constexpr int reviewTop = -120;
constexpr int reviewWidth = 20295;
constexpr int reviewHeight = 9615;
// Height of every data row, in twips.
constexpr int rowTwips = 800;
constexpr double gridPoints = 18;
// Passed to fontFit for the Part and Colour cells, so long texts get a smaller font.
constexpr int fitWidth = 15;
// Rows per page for the Up and Down buttons.
constexpr int pageSize = 11;

struct Column
{
    const char *header;
    int width;
};
// Widths are in twips, and the order must match what fillGrid writes: 0 plan id, 1 operation name
// under "Jig", 2 description, 3 colour, 4 part code, 5 load time.
constexpr Column columns[] = {{"ID", 1500},        {"Jig", 4000},       {"Part", 4500},
                              {"Colour", 3000},    {"Part Code", 2500}, {"Load time", 3500}};
constexpr int columnCount = int(std::size(columns));

void fillGrid(FlexGrid &grid, const QVector<EmptyJigLine> &lines)
{
    // Redraw stays off until refill has reset the pager, so the grid repaints once after filling.
    grid.setRedraw(false);
    grid.setGridFontSize(gridPoints);
    // Dropping back to the header row clears the previous list before new rows are added.
    grid.setRows(1);
    grid.setCols(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        grid.setColWidth(c, columns[c].width);
        grid.setText(0, c, QString::fromLatin1(columns[c].header));
    }
    for (const EmptyJigLine &line : lines) {
        const int r = grid.addRow();
        grid.setText(r, 0, QString::number(line.planId));
        grid.setRow(r);
        grid.setRowHeight(r, rowTwips);
        grid.setText(r, 1, line.firstopname);
        grid.setText(r, 2, line.description);
        grid.setCellFontSize(r, 2, fontFit(line.description, fitWidth));
        grid.setCellRaised(r, 3, true);
        grid.setCellFontSize(r, 3, fontFit(line.colour, fitWidth));
        grid.setText(r, 3, line.colour);
        grid.setCellRaised(r, 4, true);
        grid.setText(r, 4, line.partcode);
        grid.setCellRaised(r, 5, true);
        // A line without a valid load time shows a blank cell rather than a formatted invalid
        // date.
        grid.setText(r, 5, line.fcastin.isValid() ? formatDayDateTime(line.fcastin) : QString());
    }
}

} // namespace

EmptiesFrame::EmptiesFrame(QWidget *parent, Db &db, const QString &cell,
                           std::function<int()> interval)
    : QFrame(parent), m_rules(db, cell), m_interval(std::move(interval)),
      m_pager(pageSize)
{
    setObjectName(QStringLiteral("emptiesframe"));
    placeControl(this, reviewLeft, reviewTop, reviewWidth, reviewHeight);
    // The Windows inactive-border colour of the stations' colour scheme.
    setBackground(this, QColor(212, 208, 200));

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("emptiesgrid"));
    placeControl(m_grid, 240, 360, 18375, 8895);

    auto *addJig = addButton(this, "Command18", "Add", std::nullopt, {18720, 2880, 1335, 855});
    auto *up = addButton(this, "Command19", "Up", std::nullopt, {18720, 5640, 1335, 735});
    auto *down = addButton(this, "Command20", "Down", std::nullopt, {18600, 6840, 1575, 735});
    auto *hideFrame = addButton(this, "Command21", "Hide", std::nullopt, {18720, 8400, 1455, 735});
    connect(addJig, &QPushButton::clicked, this, &EmptiesFrame::add);
    // Up and Down page through the grid pageSize rows at a time through the shared pager.
    connect(up, &QPushButton::clicked, this, [this] { m_pager.up(*m_grid); });
    connect(down, &QPushButton::clicked, this, [this] { m_pager.down(*m_grid); });
    connect(hideFrame, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void EmptiesFrame::showReview()
{
    // Raised so the frame lies over the plan grid it covers before the list is read.
    show();
    raise();
    refill();
}

void EmptiesFrame::refill()
{
    // The current time passed here fixes the two-day window that getempties reads.
    runAction([this] { fillGrid(*m_grid, m_rules.refill(Clock::now())); });
    m_pager.reset(*m_grid);
    m_grid->setRedraw(true);
    // Nothing is chosen until the operator touches a line.
    m_grid->setRow(0);
}

void EmptiesFrame::add()
{
    // When no data row is chosen, the index becomes -1, and pick turns that into no line.
    const std::optional<EmptyJigLine> line =
        m_rules.pick(dataRowIndex(*m_grid, m_grid->row()).value_or(-1));
    if (!line) {
        plainMessage(QStringLiteral("Please select a row"));
        return;
    }
    runAction([this, &line] {
        // With no interval source, the replacement is planned with an interval of 0 seconds.
        const ReplanResult::Outcome outcome = m_rules.add(*line, m_interval ? m_interval() : 0);
        // Only an outcome other than Planned is reported; a planned replacement gives no message.
        if (outcome != ReplanResult::Outcome::Planned)
            plainMessage(emptiesAddMessage(outcome));
    });
    // Refill runs even after a refusal, so the list always reflects the database afterwards.
    refill();
}
