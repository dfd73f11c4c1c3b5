/*
 * Drives the FlexGrid cell widget through Qt Test. It checks the default layout, cell formats read
 * back as they were set, and what survives row and column count changes. It checks mouse presses
 * and touch() on cells, top-row and left-column scrolling with their scroll bars, suppressed
 * painting, painted back colours and the current-cell frame, and sizes that follow a form's twips
 * scale. Two helpers fill grids shaped like a jig grid and a wide list. Sizes are set in twips and
 * compared in pixels through the screenunits conversions, so each expected pixel value is derived
 * rather than written out.
 */
#include "platform/flexgrid.h"
#include "platform/screenunits.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Pure colours serve both as cell back colours and as the exact pixel values that the painting
// tests compare against.
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);

// The load dialog's jig grid in position mode: a header row, the code column fixed on the left,
// the "LOAD ?" decision column and three zero-width columns that carry ids.
void fillJigGrid(FlexGrid &grid, int positions)
{
    // twipsRect turns the twips size into pixels, so the grid's size follows the same conversion
    // that the tests use for cells.
    grid.resize(twipsRect(0, 0, 15855, 8055).size());
    // Painting is held off while the grid is filled and turned back on at the end. The redraw test
    // shows that nothing paints and no scroll bar appears while it is off.
    grid.setRedraw(false);
    grid.setGridFontSize(18);
    // With a single header row and the default single fixed column, row 0 is the header and column
    // 0 stays in place.
    grid.setRows(1);
    grid.setCols(7);
    // The three zero-width columns have no area, so their cellRect is empty and no press lands on
    // them, yet they still hold text.
    const int widths[] = {3000, 6000, 4000, 1500, 0, 0, 0};
    const char *headers[] = {"Jig Code", "Description", "Colour", "LOAD ?", "", "", ""};
    for (int c = 0; c < 7; ++c) {
        grid.setColWidth(c, widths[c]);
        grid.setText(0, c, QString::fromLatin1(headers[c]));
    }
    for (int p = 1; p <= positions; ++p) {
        // addRow returns the index of the appended row; after the lone header row the first call
        // returns 1, so r equals p.
        const int r = grid.addRow();
        grid.setText(r, 0, QStringLiteral("CODE%1").arg(p));
        // Each new row is made current, so the last position is the current row when filling ends.
        grid.setRow(r);
        grid.setRowHeight(r, 800);
        grid.setText(r, 1, QStringLiteral("Bumper %1").arg(p));
        grid.setText(r, 2, QStringLiteral("Red"));
        // The decision column starts green; later tests repaint single cells red and sample these
        // pixels.
        grid.setCellBackColor(r, 3, green);
        // Ids 1001 and up go into hidden column 5; position 2 gets "1002", which a later test
        // reads back.
        grid.setText(r, 5, QString::number(1000 + p));
    }
    grid.setRedraw(true);
}

// Picks the grid's child scroll bar of the given orientation and returns nullptr when no child has
// it.
QScrollBar *scrollBar(const FlexGrid &grid, Qt::Orientation orientation = Qt::Vertical)
{
    for (QScrollBar *bar : grid.findChildren<QScrollBar *>()) {
        if (bar->orientation() == orientation)
            return bar;
    }
    return nullptr;
}

// The past unloads' list: 13 columns, of which the first five stay in place, wider in all than
// the grid.
void fillWideGrid(FlexGrid &grid, int rows)
{
    grid.resize(twipsRect(0, 0, 16560, 9000).size());
    grid.setRedraw(false);
    grid.setGridFontSize(18);
    grid.setRows(1);
    grid.setCols(13);
    grid.setFixedCols(5);
    // The widths total 19500 twips against a 16560-twip grid. Fixed columns 0–4 take 8000 of them,
    // so the scrollable columns' 11500 cannot fit in the remaining 8560, and a sideways bar is
    // needed.
    const int widths[] = {0, 0, 2500, 0, 5500, 2500, 0, 1500, 2500, 5000, 0, 0, 0};
    for (int c = 0; c < 13; ++c)
        grid.setColWidth(c, widths[c]);
    for (int k = 0; k < rows; ++k) {
        const int r = grid.addRow();
        grid.setRowHeight(r, 800);
        for (int c = 0; c < 13; ++c)
            grid.setText(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }
    grid.setRedraw(true);
}

// Counts paint events that reach the filtered widget. Returning false passes every event on, so
// the widget still paints normally.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestFlexGrid : public QObject
{
    Q_OBJECT

private slots:
    void startsInTheControlsDefaultLayout();
    void cellFormatsReadBackAsSet();
    void structureChangesKeepWhatRemains();
    // Qt Test calls this before the test function, running the test once per row added here.
    void pressMovesCurrentCellOnlyOnScrollableCells_data();
    void pressMovesCurrentCellOnlyOnScrollableCells();
    void pressBesideTheCellsTouchesNothing();
    void zeroWidthColumnIsNeverHit();
    void topRowStopsWhereTheLastRowIsAtTheBottom();
    void scrollBarFollowsAndMovesTheTopRow();
    void touchScrollsTheCellIntoView();
    void columnsWiderThanTheGridScrollSideways_data();
    void columnsWiderThanTheGridScrollSideways();
    void gridWithoutFixedRowsTouchesEveryCell_data();
    void gridWithoutFixedRowsTouchesEveryCell();
    void redrawOffFillsWithoutPainting();
    void backColoursArePainted();
    void touchedCellIsMarkedWithoutTheFocus();
    void sizesAndFontsFollowTheFormsScale();
    void captionFittedToItsColumn();
};

void TestFlexGrid::startsInTheControlsDefaultLayout()
{
    FlexGrid grid;
    // The default 2×2 layout, with one fixed row and one fixed column, makes (1,1), the first
    // scrollable cell, current and the top row.
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.cols(), 2);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.fixedCols(), 1);
    QCOMPARE(grid.gridFontName(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(grid.gridFontSize(), 8.25);
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.col(), 1);
    QCOMPARE(grid.topRow(), 1);
    QVERIFY(grid.redraw());
    QVERIFY(!grid.wordWrap());
    // The mouse position reads −1 until a press or touch lands on a cell.
    QCOMPARE(grid.mouseRow(), -1);
    QCOMPARE(grid.mouseCol(), -1);
    QVERIFY(grid.rowHeight(1) > 0);
    QVERIFY(grid.colWidth(1) > 0);
}

void TestFlexGrid::cellFormatsReadBackAsSet()
{
    FlexGrid grid;
    grid.setRows(3);
    grid.setCols(4);

    grid.setText(1, 2, QStringLiteral("Bumper front"));
    grid.setCellBackColor(1, 3, green);
    grid.setCellBackColor(2, 3, red);
    grid.setCellForeColor(2, 1, Qt::blue);
    grid.setCellAlignment(1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setCellAlignment(2, 2, Qt::AlignHCenter | Qt::AlignVCenter);
    grid.setCellRaised(1, 2, true);
    grid.setCellFontSize(1, 2, 12);
    grid.setCellFontSize(0, 3, 16);
    // The grid size is set after the per-cell sizes. Cells with a size of their own keep it (12
    // and 16), while the rest read back the grid's 18.
    grid.setGridFontSize(18);

    QCOMPARE(grid.text(1, 2), QStringLiteral("Bumper front"));
    QCOMPARE(grid.cellBackColor(1, 3), green);
    QCOMPARE(grid.cellBackColor(2, 3), red);
    QVERIFY(grid.cellBackColor(1, 3) != red);
    // A back colour that was never set reads back as an invalid QColor, not as a default colour.
    QVERIFY(!grid.cellBackColor(1, 1).isValid());
    QCOMPARE(grid.cellForeColor(2, 1), QColor(Qt::blue));
    QCOMPARE(grid.cellAlignment(1, 2), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(grid.cellAlignment(2, 2), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(grid.cellAlignment(1, 1), Qt::Alignment());
    QVERIFY(grid.cellRaised(1, 2));
    QVERIFY(!grid.cellRaised(1, 1));
    QCOMPARE(grid.cellFontSize(1, 2), 12.0);
    QCOMPARE(grid.cellFontSize(0, 3), 16.0);
    QCOMPARE(grid.cellFontSize(1, 1), 18.0);

    grid.setWordWrap(true);
    grid.setGridFontName(QStringLiteral("Arial"));
    grid.setGridFontBold(true);
    QVERIFY(grid.wordWrap());
    QCOMPARE(grid.gridFontName(), QStringLiteral("Arial"));
    QVERIFY(grid.gridFontBold());

    // Cells outside the grid read empty and ignore writes.
    grid.setText(3, 0, QStringLiteral("lost"));
    // With 3 rows and 4 columns, row 3 and column 4 lie just past the ends.
    grid.setCellBackColor(0, 4, red);
    QCOMPARE(grid.text(3, 0), QString());
    QVERIFY(!grid.cellBackColor(0, 4).isValid());
    QCOMPARE(grid.text(-1, 0), QString());
}

void TestFlexGrid::structureChangesKeepWhatRemains()
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setText(0, 1, QStringLiteral("Description"));
    grid.setCellFontSize(0, 1, 16);
    // The default grid has 2 rows, so the append lands at index 2.
    const int added = grid.addRow();
    QCOMPARE(added, 2);
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(grid.row(), 1); // appending does not move the current row
    grid.setText(2, 1, QStringLiteral("old"));
    grid.setCellBackColor(2, 1, red);
    grid.setRowHeight(2, 800);
    grid.setRow(2);
    grid.setCol(2);

    // Shrinking to one row clamps the current row from 2 to 0 and keeps the header's text and cell
    // font.
    grid.setRows(1); // the header row alone, as a refill starts
    QCOMPARE(grid.rows(), 1);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.row(), 0);
    QCOMPARE(grid.text(0, 1), QStringLiteral("Description"));
    QCOMPARE(grid.cellFontSize(0, 1), 16.0);

    // Rows added after the shrink start blank: the old row 2's text and colour are gone, and its
    // height falls back to the default instead of 800.
    QCOMPARE(grid.addRow(), 1);
    QCOMPARE(grid.addRow(), 2);
    QCOMPARE(grid.text(2, 1), QString());
    QVERIFY(!grid.cellBackColor(2, 1).isValid());
    QCOMPARE(grid.rowHeight(2), grid.rowHeight(1));

    // Dropping to one column clamps the current column to 0; growing back does not restore the
    // header text that was in column 1.
    grid.setCols(1);
    QCOMPARE(grid.col(), 0);
    QCOMPARE(grid.fixedCols(), 1);
    grid.setCols(3);
    QCOMPARE(grid.text(0, 1), QString());

    grid.setRow(7); // no such row: ignored
    QCOMPARE(grid.row(), 0);

    // Zero rows cannot keep a fixed row, so fixedRows falls to 0 and stays 0 as rows are added.
    grid.setRows(0); // no rows at all leaves no header either
    QCOMPARE(grid.rows(), 0);
    QCOMPARE(grid.fixedRows(), 0);
    QCOMPARE(grid.addRow(), 0);
    QCOMPARE(grid.fixedRows(), 0);
}

void TestFlexGrid::pressMovesCurrentCellOnlyOnScrollableCells_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("c");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("currentCol");
    // Every case starts from current cell (2,1). Presses on the header, the fixed column or the
    // corner leave it in place. A press on a scrollable cell moves it, whichever mouse button is
    // used.
    QTest::newRow("header row") << 0 << 3 << Qt::LeftButton << 2 << 1;
    QTest::newRow("fixed code column") << 4 << 0 << Qt::LeftButton << 2 << 1;
    QTest::newRow("corner") << 0 << 0 << Qt::LeftButton << 2 << 1;
    QTest::newRow("decision cell") << 4 << 3 << Qt::LeftButton << 4 << 3;
    QTest::newRow("description, right button") << 3 << 1 << Qt::RightButton << 3 << 1;
}

void TestFlexGrid::pressMovesCurrentCellOnlyOnScrollableCells()
{
    QFETCH(int, r);
    QFETCH(int, c);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, currentRow);
    QFETCH(int, currentCol);

    FlexGrid grid;
    fillJigGrid(grid, 5);
    grid.setRow(2);
    grid.setCol(1);
    int rowAtClick = -1;
    int colAtClick = -1;
    // The handler is connected before the spy and records the current cell when clicked fires.
    // This shows the cell moves before the signal is emitted.
    connect(&grid, &FlexGrid::clicked, &grid, [&] {
        rowAtClick = grid.row();
        colAtClick = grid.col();
    });
    QSignalSpy clicked(&grid, &FlexGrid::clicked);

    // cellRect gives the pixel area of a shown cell, or an empty rect when the cell is off screen
    // or has zero width.
    const QRect target = grid.cellRect(r, c);
    QVERIFY(!target.isEmpty());
    QTest::mouseClick(&grid, button, Qt::NoModifier, target.center());

    // Every press emits clicked once, and mouseRow/mouseCol report the pressed cell even when it
    // is fixed.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(grid.mouseRow(), r);
    QCOMPARE(grid.mouseCol(), c);
    QCOMPARE(grid.row(), currentRow);
    QCOMPARE(grid.col(), currentCol);
    // Handlers of the click already see the moved current cell.
    QCOMPARE(rowAtClick, currentRow);
    QCOMPARE(colAtClick, currentCol);
}

void TestFlexGrid::pressBesideTheCellsTouchesNothing()
{
    FlexGrid grid;
    fillJigGrid(grid, 3);
    grid.setRow(2);
    grid.setCol(2);
    // The first press makes (1,1) current and sets the mouse position, so the next press can show
    // that the mouse position is cleared while the current cell stays.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect(1, 1).center());
    QCOMPARE(grid.mouseRow(), 1);
    QSignalSpy clicked(&grid, &FlexGrid::clicked);

    // A header and three 800-twip rows are shorter than the 8055-twip grid, so a point 5 pixels
    // above the bottom edge lies below every row.
    const QPoint belowRows(grid.cellRect(1, 1).center().x(), grid.height() - 5);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, belowRows);
    // A press outside every cell still emits clicked, but it reports −1 for both mouse
    // coordinates.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(grid.mouseRow(), -1);
    QCOMPARE(grid.mouseCol(), -1);
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.col(), 1);
}

void TestFlexGrid::zeroWidthColumnIsNeverHit()
{
    FlexGrid grid;
    fillJigGrid(grid, 3);
    for (int c = 4; c <= 6; ++c) {
        QVERIFY(grid.cellRect(2, c).isEmpty());
        // touch refuses a hidden cell, returns false and leaves mouseCol at −1.
        QVERIFY(!grid.touch(2, c));
    }
    QCOMPARE(grid.mouseCol(), -1);

    // Sweep a press across the whole row: every point lands on a visible column or on none.
    const int y = grid.cellRect(2, 1).center().y();
    QSet<int> hit;
    // One press per pixel column. The shown columns total 3000+6000+4000+1500 = 14500 twips, less
    // than the 15855-twip width, so the strip on the right yields −1.
    for (int x = 0; x < grid.width(); ++x) {
        QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(x, y));
        hit.insert(grid.mouseCol());
    }
    QCOMPARE(hit, (QSet<int>{-1, 0, 1, 2, 3}));
    QCOMPARE(grid.text(2, 5), QStringLiteral("1002"));
}

void TestFlexGrid::topRowStopsWhereTheLastRowIsAtTheBottom()
{
    FlexGrid grid;
    fillJigGrid(grid, 30);
    const int last = grid.rows() - 1;
    // The pixel height of one 800-twip row, used to judge where scrolling stops.
    const int rowPixels = twipsToPixels(800);

    grid.setTopRow(12);
    QCOMPARE(grid.topRow(), 12);
    // The top row is drawn directly under the header, and rows above it have no area.
    QCOMPARE(grid.cellRect(12, 1).top(), grid.cellRect(0, 1).bottom() + 1);
    QVERIFY(grid.cellRect(11, 1).isEmpty());

    // A request past the end is clamped to the top row that leaves the last row wholly visible at
    // the bottom.
    grid.setTopRow(last);
    const int top = grid.topRow();
    QVERIFY2(top > 12 && top < last, qPrintable(QString::number(top)));
    const QRect lastCell = grid.cellRect(last, 1);
    QCOMPARE(lastCell.height(), rowPixels);
    // Less than one row of space below the last row shows that the clamp chose the largest top row
    // that still shows it whole.
    QVERIFY2(grid.height() - lastCell.bottom() < rowPixels,
             "the grid stopped with room for another row below the last one");

    grid.setTopRow(0);
    // The top row never goes below fixedRows.
    QCOMPARE(grid.topRow(), 1); // never onto the header row

    // A taller grid shows more rows, so the same request stops higher up.
    grid.setTopRow(last);
    // Resizing re-clamps the top row; room for three more rows lowers it by exactly 3.
    grid.resize(grid.width(), grid.height() + 3 * rowPixels);
    QCOMPARE(grid.topRow(), top - 3);

    // Rows that all fit do not scroll.
    FlexGrid shortGrid;
    fillJigGrid(shortGrid, 5);
    shortGrid.setTopRow(3);
    QCOMPARE(shortGrid.topRow(), 1);
}

void TestFlexGrid::scrollBarFollowsAndMovesTheTopRow()
{
    FlexGrid grid;
    fillJigGrid(grid, 5);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QScrollBar *bar = scrollBar(grid);
    QVERIFY(bar);
    // Five rows fit, so the vertical bar starts hidden.
    QVERIFY(!bar->isVisible());

    for (int i = 0; i < 25; ++i)
        grid.setRowHeight(grid.addRow(), 800);
    QVERIFY(bar->isVisible());
    // A shown bar takes its width from the cell area, so the cells end left of it.
    QVERIFY(grid.cellRect(1, 1).right() < bar->geometry().left());

    grid.setTopRow(8);
    // The bar's value is the top row minus the fixed rows: top row 8 gives 7, and dragging to 3
    // gives top row 4.
    QCOMPARE(bar->value(), 7);
    bar->setValue(3); // the operator drags the bar
    QCOMPARE(grid.topRow(), 4);
    QVERIFY(grid.cellRect(3, 1).isEmpty());
    QVERIFY(!grid.cellRect(4, 1).isEmpty());

    // Once the rows fit again, the bar hides and the top row returns to the first scrollable row.
    grid.setRows(3);
    QVERIFY(!bar->isVisible());
    QCOMPARE(grid.topRow(), 1);
}

void TestFlexGrid::touchScrollsTheCellIntoView()
{
    FlexGrid grid;
    fillJigGrid(grid, 30);
    QSignalSpy clicked(&grid, &FlexGrid::clicked);

    // Row 25 of 30 starts off screen; touch scrolls it in, makes it current, emits clicked and
    // returns true.
    QVERIFY(grid.cellRect(25, 3).isEmpty());
    QVERIFY(grid.touch(25, 3));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(grid.row(), 25);
    QCOMPARE(grid.col(), 3);
    QCOMPARE(grid.cellRect(25, 3).height(), twipsToPixels(800));

    // Touching the fixed column of row 2 scrolls back to it and sets the mouse position, but, as
    // with a press, leaves the current cell at row 25.
    QVERIFY(grid.touch(2, 0)); // the fixed column of a row scrolled away
    QCOMPARE(grid.topRow(), 2);
    QCOMPARE(grid.mouseRow(), 2);
    QCOMPARE(grid.mouseCol(), 0);
    QCOMPARE(grid.row(), 25);

    // A disabled grid refuses touch, returns false and emits nothing, so the count stays at 2.
    grid.setEnabled(false);
    QVERIFY(!grid.touch(3, 3));
    QCOMPARE(clicked.count(), 2);
}

void TestFlexGrid::columnsWiderThanTheGridScrollSideways_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("rows that fit") << 3;
    QTest::newRow("rows that need the bar too") << 30;
}

void TestFlexGrid::columnsWiderThanTheGridScrollSideways()
{
    QFETCH(int, rows);
    FlexGrid grid;
    fillWideGrid(grid, rows);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QScrollBar *sideways = scrollBar(grid, Qt::Horizontal);
    QVERIFY(sideways && sideways->isVisible());
    // Only the 30-row case needs the vertical bar as well.
    QCOMPARE(scrollBar(grid)->isVisible(), rows > 3);
    // The left column starts at the first scrollable column, which equals fixedCols.
    QCOMPARE(grid.leftCol(), 5);
    const int comment = 9;
    const int commentPixels = twipsToPixels(5000);
    // The comment column is cut off at the right edge before any scrolling.
    QVERIFY(grid.cellRect(1, comment).width() < commentPixels);
    // The fixed columns' pixel positions are saved here and compared after the sideways scroll.
    const QRect jig = grid.cellRect(1, 2);
    const QRect description = grid.cellRect(1, 4);

    // A touch on the cut column brings it whole into view; the fixed columns stay in place.
    const int last = grid.rows() - 1;
    // Touching the last row's comment cell scrolls both ways, so the cell shows at full width and
    // height.
    QVERIFY(grid.touch(last, comment));
    QVERIFY(grid.leftCol() > 5);
    QCOMPARE(grid.cellRect(last, comment).width(), commentPixels);
    QCOMPARE(grid.cellRect(last, comment).height(), twipsToPixels(800));
    const auto across = [](const QRect &cell) { return std::pair(cell.left(), cell.width()); };
    QCOMPARE(across(grid.cellRect(last, 2)), across(jig));
    QCOMPARE(across(grid.cellRect(last, 4)), across(description));
    QCOMPARE(grid.mouseCol(), comment);
    // The cell ends above the horizontal bar. The bar sits at its maximum because columns 10–12,
    // which follow the comment, have zero width.
    QVERIFY(grid.cellRect(last, comment).bottom() < sideways->geometry().top());
    QCOMPARE(sideways->value(), sideways->maximum());

    // Never further than the last shown column at the right edge.
    grid.setLeftCol(12);
    QCOMPARE(grid.cellRect(last, comment).width(), commentPixels);
    QVERIFY(grid.cellRect(last, 5).isEmpty());
    // The operator drags the bar back to the start.
    sideways->setValue(0);
    QCOMPARE(grid.leftCol(), 5);
    QVERIFY(!grid.cellRect(last, 5).isEmpty());

    // Columns that fit do not scroll sideways.
    grid.setColWidth(comment, 1000);
    QVERIFY(!sideways->isVisible());
    grid.setLeftCol(8);
    QCOMPARE(grid.leftCol(), 5);
}

void TestFlexGrid::gridWithoutFixedRowsTouchesEveryCell_data()
{
    QTest::addColumn<int>("descriptions");
    QTest::addColumn<bool>("scrolls");
    // Four descriptions fill a row. 24 make six 1000-twip rows, 6000 twips inside a 6615-twip
    // grid; 25 need a seventh row.
    QTest::newRow("six full rows fit") << 24 << false;
    QTest::newRow("a seventh row needs the bar") << 25 << true;
    QTest::newRow("a long list") << 41 << true;
}

void TestFlexGrid::gridWithoutFixedRowsTouchesEveryCell()
{
    QFETCH(int, descriptions);
    QFETCH(bool, scrolls);

    // The scrap dialog's defect list: four columns of 3750, rows of 1000, no headings.
    FlexGrid grid;
    grid.resize(twipsRect(0, 0, 15255, 6615).size());
    grid.setGridFontSize(16);
    grid.setGridFontBold(true);
    grid.setCols(4);
    // Starting from zero rows makes the first addRow return 0 and drops fixedRows to 0.
    grid.setRows(0);
    for (int c = 0; c < 4; ++c)
        grid.setColWidth(c, 3750);
    for (int k = 0; k < descriptions; ++k) {
        // A new row starts at every fourth description and is made current, so setText through
        // grid.row() fills it.
        if (k % 4 == 0) {
            grid.setRow(grid.addRow());
            grid.setRowHeight(grid.row(), 1000);
        }
        grid.setText(grid.row(), k % 4, QStringLiteral("Defect %1").arg(k));
    }
    grid.setFixedRows(0);
    // Without this, column 0 would stay fixed and touching it would not move the current cell.
    grid.setFixedCols(0);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QCOMPARE(scrollBar(grid)->isVisible(), scrolls);
    QCOMPARE(grid.topRow(), 0);
    QVERIFY(grid.touch(0, 0));
    QCOMPARE(grid.row(), 0);
    QCOMPARE(grid.col(), 0);
    QCOMPARE(grid.text(grid.row(), grid.col()), QStringLiteral("Defect 0"));

    const int lastRow = grid.rows() - 1;
    QVERIFY(grid.touch(lastRow, 3));
    QCOMPARE(grid.row(), lastRow);
    QCOMPARE(grid.col(), 3);
    QCOMPARE(grid.mouseRow(), lastRow);
    // Reaching the last row scrolls only when the rows do not all fit.
    QCOMPARE(grid.topRow() > 0, scrolls);
}

void TestFlexGrid::redrawOffFillsWithoutPainting()
{
    FlexGrid grid;
    grid.resize(twipsRect(0, 0, 19935, 9495).size());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    PaintCounter counter;
    // The filter is installed after the window is exposed, so the first paint is not counted.
    grid.installEventFilter(&counter);

    grid.setRedraw(false);
    grid.setGridFontSize(18);
    grid.setRows(1);
    grid.setCols(13);
    grid.setWordWrap(true);
    for (int r = 1; r <= 1000; ++r) {
        QCOMPARE(grid.addRow(), r);
        grid.setRow(r);
        grid.setRowHeight(r, 800);
        for (int c = 0; c < 13; ++c) {
            grid.setText(r, c, QStringLiteral("%1/%2").arg(r).arg(c));
            grid.setCellRaised(r, c, c % 2 == 1);
            // The sizes cycle from 12 to 17 with c % 6; column 5 gets 17, which is read back after
            // the fill.
            grid.setCellFontSize(r, c, 12 + c % 6);
        }
        grid.setCellAlignment(r, 4, Qt::AlignLeft | Qt::AlignVCenter);
    }
    grid.setTopRow(1);
    QCoreApplication::processEvents();
    // While redraw is off, nothing is painted and the bar stays hidden even with 1000 rows.
    QCOMPARE(counter.paints, 0);
    QVERIFY(!scrollBar(grid)->isVisible());

    grid.setRedraw(true);
    // QTRY_VERIFY keeps running the event loop until the paint that follows turning redraw on
    // arrives.
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(scrollBar(grid)->isVisible());
    QCOMPARE(grid.rows(), 1001);
    QCOMPARE(grid.row(), 1000);
    QCOMPARE(grid.topRow(), 1);
    QCOMPARE(grid.text(1000, 12), QStringLiteral("1000/12"));
    QCOMPARE(grid.cellFontSize(1000, 5), 17.0);

    // 2000 is clamped so that row 1000, the last row, ends up on screen.
    grid.setTopRow(2000);
    QVERIFY(!grid.cellRect(1000, 12).isEmpty());
}

void TestFlexGrid::backColoursArePainted()
{
    FlexGrid grid;
    fillJigGrid(grid, 3);
    grid.setCellBackColor(2, 3, red);
    grid.setCellRaised(1, 1, true);
    grid.setText(1, 3, QStringLiteral("12"));

    // grab renders the unshown widget to an image. The pixel one step inside each cell's top-left
    // corner is compared, with the raised cell and the text elsewhere in the grid.
    const QImage image = grid.grab().toImage();
    const QRect greenCell = grid.cellRect(1, 3);
    const QRect redCell = grid.cellRect(2, 3);
    QCOMPARE(QColor(image.pixel(greenCell.topLeft() + QPoint(1, 1))), green);
    QCOMPARE(QColor(image.pixel(redCell.topLeft() + QPoint(1, 1))), red);
}

void TestFlexGrid::touchedCellIsMarkedWithoutTheFocus()
{
    FlexGrid grid;
    fillJigGrid(grid, 3);
    // The current-cell mark uses the palette's Highlight colour and is looked for one pixel inside
    // a cell's top-left corner.
    const QColor mark = grid.palette().color(QPalette::Highlight);
    const auto markedAt = [&](int r, int c) {
        const QImage image = grid.grab().toImage();
        return QColor(image.pixel(grid.cellRect(r, c).topLeft() + QPoint(1, 1))) == mark;
    };
    // The grid is never shown or focused, yet the touched cell is still marked.
    QVERIFY(!grid.hasFocus());
    QVERIFY(grid.touch(2, 3));
    QVERIFY(markedAt(2, 3));
    // The mark is a frame: the decision colour still shows inside it.
    const QImage image = grid.grab().toImage();
    // The cell's centre keeps its green back colour, so the mark is only a frame.
    QCOMPARE(QColor(image.pixel(grid.cellRect(2, 3).center())), green);
    QVERIFY(!markedAt(1, 3));

    QVERIFY(grid.touch(1, 1));
    QVERIFY(markedAt(1, 1));
    QVERIFY(!markedAt(2, 3));
    // A current cell in the header marks nothing.
    grid.setRow(0);
    QVERIFY(!markedAt(1, 1));
}

void TestFlexGrid::sizesAndFontsFollowTheFormsScale()
{
    QWidget form;
    // sizeForm gives the form its own twips-per-pixel scale, which the next check shows differs
    // from the screen default.
    sizeForm(&form, 16000, 9000);
    QVERIFY(twipsPerPixel(&form) != twipsPerPixel());
    FlexGrid grid(&form);
    // Once the grid is placed on the form, cell sizes convert with the form's scale, so the
    // expected values pass &form to twipsToPixels.
    placeControl(&grid, 0, 0, 15855, 8055);
    grid.setRows(3);
    grid.setColWidth(0, 1500);
    grid.setColWidth(1, 3000);
    grid.setRowHeight(1, 800);
    QCOMPARE(grid.cellRect(1, 1).width(), twipsToPixels(&form, 3000));
    QCOMPARE(grid.cellRect(1, 1).height(), twipsToPixels(&form, 800));
    // A row without a height of its own still fits the grid font, whatever the scale.
    grid.setGridFontSize(18);
    const QFont font = stationFont(&grid, grid.gridFontName(), 18);
    QVERIFY(grid.cellRect(2, 1).height() >= QFontMetrics(font).height());
    QVERIFY(grid.cellRect(2, 1).height() <= QFontMetrics(font).height() + 6);
}

// QTEST_MAIN supplies main(). The member defined below belongs to the class declared above, so its
// place in the file does not matter.
QTEST_MAIN(TestFlexGrid)
void TestFlexGrid::captionFittedToItsColumn()
{
    FlexGrid grid;
    grid.setGridFontName(QStringLiteral("Arial"));
    grid.setGridFontBold(true);
    grid.setGridFontSize(18);
    grid.setCols(3);
    grid.setColWidth(1, 1000);
    grid.setColWidth(2, 1000);
    grid.setText(0, 1, QStringLiteral("Rework"));
    grid.setText(0, 2, QStringLiteral("OK"));
    // "Rework" in bold 18-point Arial is wider than the 1000-twip column, so fitCellFont gives
    // that cell a smaller size of its own; "OK" fits and keeps the grid size.
    grid.fitCellFont(0, 1);
    grid.fitCellFont(0, 2);
    QVERIFY(grid.cellFontSize(0, 1) < 18);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // The cell's size is multiplied by formFontScale to get the drawn point size, and the text's
    // advance is then compared with the column's pixel width.
    font.setPointSizeF(grid.cellFontSize(0, 1) * formFontScale(&grid));
    QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Rework"))
            <= twipsToPixels(&grid, 1000));
    // A caption that fits keeps the grid's size.
    QCOMPARE(grid.cellFontSize(0, 2), 18.0);
}

#include "tst_flexgrid.moc"
