/*
 * Implements a table widget that paints itself entirely: rows of cells with text, font size,
 * alignment, colours and a raised look, with column widths and row heights kept in twips and
 * turned into pixels when drawn. Leading fixed rows and columns stay in place, while m_topRow and
 * m_leftCol pick the first scrollable row and column shown. visibleRows and visibleCols turn these
 * into pixel spans that painting, hit-testing and cellRect all share. Changes to structure or size
 * go through relayout, which clamps the scroll position and, unless redraw is off, sets up both
 * scroll bars and repaints; changes to single cells only call refresh. A press records the touched
 * cell, makes a scrollable one current and emits clicked, and touch() sends such a press and
 * release for a chosen cell after scrolling it into view.
 */
#include "platform/flexgrid.h"

#include "platform/screenunits.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

namespace {

// Width of a column that has none of its own (stored as -1).
constexpr int defaultColTwips = 960;
constexpr int frameWidth = 1;
constexpr int textMargin = 3;
// Rows scrolled for each full wheel notch of 120 angle units.
constexpr int wheelRows = 3;
// Pen width in pixels of the current-cell frame; a cell narrower or lower than twice this gets no
// frame.
constexpr int currentMarkWidth = 3;
const QColor lineColor(192, 192, 192);

} // namespace

FlexGrid::FlexGrid(QWidget *parent)
    : QWidget(parent)
    , m_fontName(QStringLiteral("MS Sans Serif"))
    , m_fontSize(8.25)
    , m_vbar(new QScrollBar(Qt::Vertical, this))
    , m_hbar(new QScrollBar(Qt::Horizontal, this))
{
    setFocusPolicy(Qt::StrongFocus);
    // The grid paints every pixel of itself: what lies beneath it is never painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_vbar->hide();
    m_hbar->hide();
    connect(m_vbar, &QScrollBar::valueChanged, this, &FlexGrid::scrollBarMoved);
    connect(m_hbar, &QScrollBar::valueChanged, this, &FlexGrid::sidewaysBarMoved);
    // fontChanged runs first so that m_defaultRowTwips holds the row height the later layouts
    // measure with.
    fontChanged();
    // Columns are set before rows so that each appended row is created with two cells.
    setCols(2);
    setRows(2);
    // Set directly rather than through the setters: one header row and column, the first data cell
    // current and shown from the start, then laid out once.
    m_fixedRows = 1;
    m_fixedCols = 1;
    m_row = 1;
    m_col = 1;
    m_topRow = 1;
    m_leftCol = 1;
    relayout();
}

FlexGrid::~FlexGrid() = default;

// ---- structure ----

int FlexGrid::rows() const
{
    return int(m_rows.size());
}

void FlexGrid::setRows(int n)
{
    // A negative count becomes zero rows.
    n = qMax(0, n);
    const int old = rows();
    if (n < old) {
        m_rows.resize(n);
    } else {
        m_rows.reserve(n);
        for (int r = old; r < n; ++r)
            m_rows.append(Row{-1, QList<Cell>(cols())});
    }
    m_fixedRows = qMin(m_fixedRows, n);
    // Shrinking clamps the current row; with no rows left it becomes 0.
    m_row = qBound(0, m_row, qMax(0, n - 1));
    relayout();
}

int FlexGrid::cols() const
{
    return static_cast<int>(m_colWidths.size());
}

void FlexGrid::setCols(int n)
{
    n = qMax(0, n);
    for (Row &row : m_rows)
        row.cells.resize(n);
    // Added columns take -1, the default width.
    m_colWidths.resize(n, -1);
    m_fixedCols = qMin(m_fixedCols, n);
    m_col = qBound(0, m_col, qMax(0, n - 1));
    relayout();
}

int FlexGrid::fixedRows() const
{
    return m_fixedRows;
}

void FlexGrid::setFixedRows(int n)
{
    n = qBound(0, n, rows());
    if (n == m_fixedRows)
        return;
    // A grid shown from its first scrollable row keeps showing it.
    if (topRow() <= m_fixedRows)
        m_topRow = n;
    m_fixedRows = n;
    relayout();
}

int FlexGrid::fixedCols() const
{
    return m_fixedCols;
}

void FlexGrid::setFixedCols(int n)
{
    n = qBound(0, n, cols());
    if (n == m_fixedCols)
        return;
    // A grid shown from its first scrollable column keeps showing it.
    if (leftCol() <= m_fixedCols)
        m_leftCol = n;
    m_fixedCols = n;
    relayout();
}

int FlexGrid::addRow()
{
    m_rows.append(Row{-1, QList<Cell>(cols())});
    // A row more never moves the first row shown back; while a fill holds the redraw, the
    // grid is laid out once when it lets go.
    if (m_redraw)
        relayout();
    return rows() - 1;
}

// ---- cells ----

bool FlexGrid::isCell(int r, int c) const
{
    return r >= 0 && r < rows() && c >= 0 && c < cols();
}

FlexGrid::Cell *FlexGrid::cellAt(int r, int c)
{
    return isCell(r, c) ? &m_rows[r].cells[c] : nullptr;
}

const FlexGrid::Cell *FlexGrid::cellAt(int r, int c) const
{
    return isCell(r, c) ? &m_rows[r].cells[c] : nullptr;
}

QString FlexGrid::text(int r, int c) const
{
    const Cell *cell = cellAt(r, c);
    return cell ? cell->text : QString();
}

void FlexGrid::setText(int r, int c, const QString &text)
{
    if (Cell *cell = cellAt(r, c)) {
        cell->text = text;
        refresh();
    }
}

double FlexGrid::cellFontSize(int r, int c) const
{
    const Cell *cell = cellAt(r, c);
    if (!cell)
        return 0;
    // A stored size of 0 means the cell follows the grid's font size.
    return cell->fontSize > 0 ? cell->fontSize : m_fontSize;
}

void FlexGrid::setCellFontSize(int r, int c, double pointSize)
{
    if (Cell *cell = cellAt(r, c)) {
        // A non-positive size stores 0, handing the cell back to the grid font.
        cell->fontSize = pointSize > 0 ? pointSize : 0;
        refresh();
    }
}

Qt::Alignment FlexGrid::cellAlignment(int r, int c) const
{
    const Cell *cell = cellAt(r, c);
    return cell ? cell->alignment : Qt::Alignment();
}

void FlexGrid::setCellAlignment(int r, int c, Qt::Alignment alignment)
{
    if (Cell *cell = cellAt(r, c)) {
        cell->alignment = alignment;
        refresh();
    }
}

bool FlexGrid::cellRaised(int r, int c) const
{
    const Cell *cell = cellAt(r, c);
    return cell && cell->raised;
}

void FlexGrid::setCellRaised(int r, int c, bool raised)
{
    if (Cell *cell = cellAt(r, c)) {
        cell->raised = raised;
        refresh();
    }
}

QColor FlexGrid::cellBackColor(int r, int c) const
{
    const Cell *cell = cellAt(r, c);
    return cell ? cell->back : QColor();
}

void FlexGrid::setCellBackColor(int r, int c, const QColor &color)
{
    if (Cell *cell = cellAt(r, c)) {
        cell->back = color;
        refresh();
    }
}

QColor FlexGrid::cellForeColor(int r, int c) const
{
    const Cell *cell = cellAt(r, c);
    return cell ? cell->fore : QColor();
}

void FlexGrid::setCellForeColor(int r, int c, const QColor &color)
{
    if (Cell *cell = cellAt(r, c)) {
        cell->fore = color;
        refresh();
    }
}

// ---- grid-wide ----

double FlexGrid::gridFontSize() const
{
    return m_fontSize;
}

void FlexGrid::setGridFontSize(double pointSize)
{
    // Non-positive sizes are ignored and the old size kept.
    if (pointSize <= 0)
        return;
    m_fontSize = pointSize;
    fontChanged();
}

QString FlexGrid::gridFontName() const
{
    return m_fontName;
}

void FlexGrid::setGridFontName(const QString &name)
{
    m_fontName = name;
    fontChanged();
}

bool FlexGrid::gridFontBold() const
{
    return m_fontBold;
}

void FlexGrid::setGridFontBold(bool bold)
{
    m_fontBold = bold;
    fontChanged();
}

void FlexGrid::fontChanged()
{
    m_font = stationFont(this, m_fontName, m_fontSize, m_fontBold);
    // A row without a height of its own fits one line of the grid font with a small margin.
    m_defaultRowTwips = pixelsToTwips(this, QFontMetrics(m_font).height() + 4);
    relayout();
}

bool FlexGrid::wordWrap() const
{
    return m_wordWrap;
}

void FlexGrid::setWordWrap(bool on)
{
    m_wordWrap = on;
    refresh();
}

int FlexGrid::colWidth(int c) const
{
    if (c < 0 || c >= cols())
        return 0;
    // For example, a stored -1 reads back as 960 twips.
    return m_colWidths[c] < 0 ? defaultColTwips : m_colWidths[c];
}

void FlexGrid::setColWidth(int c, int twips)
{
    if (c < 0 || c >= cols())
        return;
    // Any negative width becomes -1, the default. A width of 0 hides the column: it gets no span
    // and is left out of scrollableCols.
    m_colWidths[c] = qMax(-1, twips);
    relayout();
}

int FlexGrid::rowHeight(int r) const
{
    if (r < 0 || r >= rows())
        return 0;
    return m_rows[r].height < 0 ? m_defaultRowTwips : m_rows[r].height;
}

void FlexGrid::setRowHeight(int r, int twips)
{
    if (r < 0 || r >= rows())
        return;
    // Any negative height becomes -1, the default; 0 hides the row, which then gets no span.
    m_rows[r].height = qMax(-1, twips);
    relayout();
}

// Returns the stored m_topRow bounded below by the first scrollable row and above by maxTopRow. So
// a value past the end shows the last full page.
int FlexGrid::topRow() const
{
    // Measured against the present size: a hidden grid gets its resize event only when shown.
    return qMax(m_fixedRows, qMin(m_topRow, maxTopRow()));
}

void FlexGrid::setTopRow(int r)
{
    // Any value is stored; relayout's clampScroll brings it into range.
    m_topRow = r;
    relayout();
}

int FlexGrid::leftCol() const
{
    return qMax(m_fixedCols, qMin(m_leftCol, maxLeftCol()));
}

void FlexGrid::setLeftCol(int c)
{
    m_leftCol = c;
    relayout();
}

bool FlexGrid::redraw() const
{
    return m_redraw;
}

void FlexGrid::setRedraw(bool on)
{
    // Switching redraw back on lays out once, catching up on rows added with addRow while it was
    // off.
    m_redraw = on;
    relayout();
}

// ---- current and touched cell ----

int FlexGrid::row() const
{
    return m_row;
}

void FlexGrid::setRow(int r)
{
    // Rows outside the grid are ignored; a fixed row can still be set here, though a press never
    // makes one current.
    if (r < 0 || r >= rows())
        return;
    m_row = r;
    refresh();
}

int FlexGrid::col() const
{
    return m_col;
}

void FlexGrid::setCol(int c)
{
    if (c < 0 || c >= cols())
        return;
    m_col = c;
    refresh();
}

int FlexGrid::mouseRow() const
{
    return m_mouseRow;
}

int FlexGrid::mouseCol() const
{
    return m_mouseCol;
}

// ---- geometry ----

int FlexGrid::rowPixels(int r) const
{
    return twipsToPixels(this, rowHeight(r));
}

void FlexGrid::fitCellFont(int r, int c)
{
    const Cell *cell = cellAt(r, c);
    if (!cell || cell->text.isEmpty())
        return;
    constexpr double smallest = 6;
    double size = cellFontSize(r, c);
    // Steps down 0.75 points until the text fits or 6 is reached. For example, 8.25 that never
    // fits goes 7.5, 6.75, 6 and stops at 6. A start of 6.5 steps to 5.75, which qMax below raises
    // back to 6.
    for (; size > smallest; size -= 0.75) {
        if (textFits(cell->text, c, size))
            break;
    }
    // Only a changed size is stored, so a cell that already fits keeps fontSize 0 and keeps
    // following the grid font.
    if (size != cellFontSize(r, c))
        setCellFontSize(r, c, qMax(size, smallest));
}

bool FlexGrid::cellFits(int r, int c) const
{
    const Cell *cell = cellAt(r, c);
    // A missing cell, empty text or a hidden column always counts as fitting.
    if (!cell || cell->text.isEmpty() || colWidth(c) == 0)
        return true;
    return textFits(cell->text, c, cellFontSize(r, c));
}

// The room paintCell gives a cell's text: the column less a margin on each side and the
// grid line.
bool FlexGrid::textFits(const QString &text, int c, double pointSize) const
{
    // The same room paintCell's text rectangle leaves: a 3-pixel margin on each side plus one
    // pixel for the grid line.
    const int room = colPixels(c) - 2 * textMargin - 1;
    QFont font = m_font;
    // Scaled by formFontScale, as paintCell scales a cell's own size.
    font.setPointSizeF(pointSize * formFontScale(this));
    return QFontMetrics(font).horizontalAdvance(text) <= room;
}

int FlexGrid::colPixels(int c) const
{
    return twipsToPixels(this, colWidth(c));
}

QRect FlexGrid::contentRect() const
{
    // Inside the 1-pixel frame, less the room of whichever scroll bars updateScrollBars decided to
    // show.
    QRect area = rect().adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth);
    if (m_barShown)
        area.setRight(area.right() - barExtent());
    if (m_hbarShown)
        area.setBottom(area.bottom() - barExtent());
    return area;
}

int FlexGrid::barExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int FlexGrid::scrollableHeight() const
{
    int available = contentRect().height();
    for (int r = 0; r < m_fixedRows; ++r)
        available -= rowPixels(r);
    return available;
}

int FlexGrid::firstRowEndingAt(int last) const
{
    // Walk up from `last` while the rows still fit, so that `last` ends at the bottom.
    const int available = scrollableHeight();
    // For example, with 100 scrollable pixels, 30-pixel rows and last = 9: the rows add up to 30,
    // 60, 90, and a fourth would make 120. So top is 7 and rows 7 to 9 fill the bottom. The walk
    // never enters the fixed rows.
    int top = last;
    int used = rowPixels(last);
    while (top > m_fixedRows && used + rowPixels(top - 1) <= available) {
        --top;
        used += rowPixels(top);
    }
    return top;
}

int FlexGrid::maxTopRow() const
{
    // With no scrollable rows at all, the top is the first index after the fixed rows.
    if (rows() - 1 < m_fixedRows)
        return m_fixedRows;
    return firstRowEndingAt(rows() - 1);
}

void FlexGrid::clampScroll()
{
    // Writes the clamped values back so the scroll bar values and later arithmetic start from real
    // positions.
    m_topRow = topRow();
    m_leftCol = leftCol();
}

void FlexGrid::scrollRowIntoView(int r)
{
    // Fixed rows are always shown and need no scrolling.
    if (r < m_fixedRows)
        return;
    const int top = topRow();
    if (r < top) {
        setTopRow(r);
        return;
    }
    int bottom = 0;
    // Pixel distance from the top row to r's bottom edge. If it fits the scrollable height r is
    // already visible; otherwise r becomes the last row shown.
    for (int i = top; i <= r; ++i)
        bottom += rowPixels(i);
    if (bottom <= scrollableHeight())
        return;
    setTopRow(firstRowEndingAt(r));
}

QList<int> FlexGrid::scrollableCols() const
{
    QList<int> shown;
    for (int c = m_fixedCols; c < cols(); ++c) {
        // Hidden zero-width columns are skipped, so horizontal scrolling never lands on one.
        if (colPixels(c) > 0)
            shown.append(c);
    }
    return shown;
}

int FlexGrid::scrollableWidth() const
{
    int available = contentRect().width();
    for (int c = 0; c < m_fixedCols; ++c)
        available -= colPixels(c);
    return available;
}

int FlexGrid::firstColEndingAt(int last) const
{
    // Walk left from `last` over the shown columns while they still fit.
    const QList<int> shown = scrollableCols();
    // A column not in the list (fixed or hidden) is returned unchanged.
    qsizetype i = shown.indexOf(last);
    if (i < 0)
        return last;
    const int available = scrollableWidth();
    int used = colPixels(last);
    while (i > 0 && used + colPixels(shown.at(i - 1)) <= available) {
        --i;
        used += colPixels(shown.at(i));
    }
    return shown.at(i);
}

int FlexGrid::maxLeftCol() const
{
    const QList<int> shown = scrollableCols();
    if (shown.isEmpty())
        return m_fixedCols;
    const int first = firstColEndingAt(shown.last());
    // When every scrollable column fits, the result is m_fixedCols rather than the first shown
    // column, so the grid counts as not scrolled even if leading columns are hidden.
    return first == shown.first() ? m_fixedCols : first;
}

int FlexGrid::sidewaysSteps() const
{
    const int maxLeft = maxLeftCol();
    int steps = 0;
    for (const int c : scrollableCols())
        steps += c < maxLeft ? 1 : 0;
    return steps;
}

void FlexGrid::scrollColIntoView(int c)
{
    if (c < m_fixedCols || colPixels(c) <= 0)
        return;
    const int left = leftCol();
    if (c < left) {
        setLeftCol(c);
        return;
    }
    int right = 0;
    for (int i = left; i <= c; ++i)
        right += colPixels(i);
    if (right <= scrollableWidth())
        return;
    setLeftCol(firstColEndingAt(c));
}

QList<FlexGrid::Span> FlexGrid::visibleRows() const
{
    const QRect area = contentRect();
    QList<Span> spans;
    int y = area.top();
    auto add = [&](int r) {
        const int h = rowPixels(r);
        // A hidden row gets no span, so painting and hit tests skip it.
        if (h > 0)
            spans.append(Span{r, y, h});
        y += h;
    };
    // Fixed rows come first, then rows from topRow. The loop stops once y passes the bottom, so a
    // partly visible last row is still included.
    for (int r = 0; r < m_fixedRows && y <= area.bottom(); ++r)
        add(r);
    for (int r = topRow(); r < rows() && y <= area.bottom(); ++r)
        add(r);
    return spans;
}

QList<FlexGrid::Span> FlexGrid::visibleCols() const
{
    const QRect area = contentRect();
    QList<Span> spans;
    int x = area.left();
    auto add = [&](int c) {
        const int w = colPixels(c);
        if (w > 0)
            spans.append(Span{c, x, w});
        x += w;
    };
    for (int c = 0; c < m_fixedCols && x <= area.right(); ++c)
        add(c);
    for (int c = leftCol(); c < cols() && x <= area.right(); ++c)
        add(c);
    return spans;
}

// Spans are half-open. A position in no span, such as below the last row, gives -1.
int FlexGrid::spanAt(const QList<Span> &spans, int pos)
{
    for (const Span &span : spans) {
        if (pos >= span.start && pos < span.start + span.length)
            return span.index;
    }
    return -1;
}

QRect FlexGrid::cellRect(int r, int c) const
{
    if (!isCell(r, c))
        return QRect();
    const QList<Span> rowSpans = visibleRows();
    const QList<Span> colSpans = visibleCols();
    auto find = [](const QList<Span> &spans, int index) -> const Span * {
        for (const Span &span : spans) {
            if (span.index == index)
                return &span;
        }
        return nullptr;
    };
    const Span *rowSpan = find(rowSpans, r);
    const Span *colSpan = find(colSpans, c);
    // A cell scrolled out of view or hidden gets an empty rectangle.
    if (!rowSpan || !colSpan)
        return QRect();
    const QRect cell(colSpan->start, rowSpan->start, colSpan->length, rowSpan->length);
    // A partly visible last cell is cut at the content area's edge.
    return cell.intersected(contentRect());
}

// ---- layout and painting ----

void FlexGrid::relayout()
{
    // Clamping happens even with redraw off, so the getters stay in range.
    clampScroll();
    if (!m_redraw)
        return;
    updateScrollBars();
    // Clamped again because the bars just shown shrink contentRect, which can change maxTopRow and
    // maxLeftCol.
    clampScroll();
    update();
}

void FlexGrid::refresh()
{
    if (m_redraw)
        update();
}

void FlexGrid::updateScrollBars()
{
    // Each bar takes room from the other direction, so the two are decided together: showing
    // one can only make the other needed, and two rounds settle both.
    m_barShown = false;
    m_hbarShown = false;
    // The first round measures with neither bar. The second measures with the room the first
    // round's bars take.
    for (int round = 0; round < 2; ++round) {
        m_barShown = maxTopRow() > m_fixedRows;
        m_hbarShown = sidewaysSteps() > 0;
    }
    const int maxTop = maxTopRow();
    const int extent = barExtent();
    m_vbar->setGeometry(width() - frameWidth - extent, frameWidth, extent,
                        qMax(0, height() - 2 * frameWidth - (m_hbarShown ? extent : 0)));
    m_hbar->setGeometry(frameWidth, height() - frameWidth - extent,
                        qMax(0, width() - 2 * frameWidth - (m_barShown ? extent : 0)), extent);
    {
        // Blocked so setting the range and value does not call scrollBarMoved back.
        const QSignalBlocker blocker(m_vbar);
        // Bar value 0 stands for the first scrollable row.
        m_vbar->setRange(0, maxTop - m_fixedRows);
        int shown = 0;
        for (const Span &span : visibleRows())
            shown += span.index >= m_fixedRows ? 1 : 0;
        // A page is the number of scrollable rows now shown.
        m_vbar->setPageStep(qMax(1, shown));
        m_vbar->setValue(topRow() - m_fixedRows);
    }
    {
        const QSignalBlocker blocker(m_hbar);
        const int left = leftCol();
        int before = 0;
        for (const int c : scrollableCols())
            before += c < left ? 1 : 0;
        int shown = 0;
        for (const Span &span : visibleCols())
            shown += span.index >= m_fixedCols ? 1 : 0;
        m_hbar->setRange(0, sidewaysSteps());
        m_hbar->setPageStep(qMax(1, shown));
        // The value counts shown columns before leftCol, the inverse of sidewaysBarMoved, which
        // maps a value back through scrollableCols.
        m_hbar->setValue(before);
    }
    m_vbar->setVisible(m_barShown);
    m_hbar->setVisible(m_hbarShown);
}

void FlexGrid::scrollBarMoved(int value)
{
    // For example, with one fixed row, bar value 3 makes row 4 the top.
    m_topRow = m_fixedRows + value;
    clampScroll();
    refresh();
}

void FlexGrid::sidewaysBarMoved(int value)
{
    const QList<int> shown = scrollableCols();
    // Values outside the shown columns are ignored.
    if (value < 0 || value >= shown.size())
        return;
    m_leftCol = shown.at(value);
    clampScroll();
    refresh();
}

void FlexGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentRect();
    const QList<Span> rowSpans = visibleRows();
    const QList<Span> colSpans = visibleCols();
    // The cells cover their part of the grid; only the rest takes the grid's own colour, so
    // that no pixel is painted twice.
    QRect cells;
    if (!rowSpans.isEmpty() && !colSpans.isEmpty()) {
        const int right = colSpans.last().start + colSpans.last().length;
        const int bottom = rowSpans.last().start + rowSpans.last().length;
        // The block from the first visible cell to the end of the last, cut to the content area.
        cells = QRect(QPoint(colSpans.first().start, rowSpans.first().start),
                      QPoint(right - 1, bottom - 1)).intersected(area);
    }
    // Everything outside the cells takes the Dark colour, including the frame's line, the space
    // below the last row and the corner between the bars.
    for (const QRect &r : QRegion(rect()).subtracted(cells))
        painter.fillRect(r, palette().color(QPalette::Dark));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The clip keeps partly visible cells from painting over the scroll bars or frame.
    painter.setClipRect(area);
    paintBackgrounds(painter, cells, rowSpans, colSpans);
    painter.setFont(m_font);
    const double fontScale = formFontScale(this);
    QVector<QLine> fixedLines;
    QVector<QLine> lines;
    for (const Span &rowSpan : rowSpans) {
        for (const Span &colSpan : colSpans) {
            const QRect cell(colSpan.start, rowSpan.start, colSpan.length, rowSpan.length);
            paintCell(painter, cell, rowSpan.index, colSpan.index, fontScale);
            // Each cell's right and bottom edge, drawn for all cells at once.
            const bool fixed = rowSpan.index < m_fixedRows || colSpan.index < m_fixedCols;
            QVector<QLine> &edges = fixed ? fixedLines : lines;
            // Only right and bottom edges are drawn; a cell's top and left come from its neighbour
            // or the frame.
            edges.append(QLine(cell.topRight(), cell.bottomRight()));
            edges.append(QLine(cell.bottomLeft(), cell.bottomRight()));
        }
    }
    painter.setPen(lineColor);
    painter.drawLines(lines);
    painter.setPen(palette().color(QPalette::Shadow));
    // Drawn after the other lines so edges shared with a header take the header's shadow colour.
    painter.drawLines(fixedLines);

    paintCurrentMark(painter);
}

// The cells' own colours: the fixed rows and columns, then the others, each in one fill; a
// cell of a colour of its own is filled over that.
void FlexGrid::paintBackgrounds(QPainter &painter, const QRect &cells,
                                const QList<Span> &rowSpans, const QList<Span> &colSpans) const
{
    if (cells.isEmpty())
        return;
    // Pixel end of the last fixed span; when no fixed row is visible it stays at the cells' top,
    // giving an empty header fill.
    int fixedBottom = cells.top();
    for (const Span &span : rowSpans) {
        if (span.index < m_fixedRows)
            fixedBottom = span.start + span.length;
    }
    int fixedRight = cells.left();
    for (const Span &span : colSpans) {
        if (span.index < m_fixedCols)
            fixedRight = span.start + span.length;
    }
    const QColor button = palette().color(QPalette::Button);
    // Three fills: the fixed rows across the full width, the fixed columns below them in the same
    // Button colour, and the rest in Base.
    painter.fillRect(QRect(QPoint(cells.left(), cells.top()),
                           QPoint(cells.right(), fixedBottom - 1)).intersected(cells),
                     button);
    painter.fillRect(QRect(QPoint(cells.left(), fixedBottom),
                           QPoint(fixedRight - 1, cells.bottom())).intersected(cells),
                     button);
    painter.fillRect(QRect(QPoint(fixedRight, fixedBottom), cells.bottomRight())
                         .intersected(cells),
                     palette().color(QPalette::Base));
    for (const Span &rowSpan : rowSpans) {
        const QList<Cell> &row = m_rows[rowSpan.index].cells;
        for (const Span &colSpan : colSpans) {
            // An invalid QColor means the cell has no colour of its own.
            const QColor &back = row[colSpan.index].back;
            if (back.isValid())
                painter.fillRect(colSpan.start, rowSpan.start, colSpan.length, rowSpan.length,
                                 back);
        }
    }
}

void FlexGrid::paintCurrentMark(QPainter &painter) const
{
    // The current cell, the one touched last, keeps its mark whether or not the grid has the
    // focus: on a touch screen the next touch is usually on a button. The mark is a frame, so a
    // cell's own colour (a load decision) still shows.
    if (m_row < m_fixedRows || m_col < m_fixedCols)
        return;
    const QRect current = cellRect(m_row, m_col);
    // A cell too small to hold the frame gets no mark.
    if (current.width() < 2 * currentMarkWidth || current.height() < 2 * currentMarkWidth)
        return;
    QPen pen(palette().color(QPalette::Highlight), currentMarkWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen so the 3-pixel line stays inside the cell; the extra -1 is for QRect's
    // inclusive right and bottom.
    const int inset = currentMarkWidth / 2;
    painter.drawRect(current.adjusted(inset, inset, -inset - 1, -inset - 1));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        // The dotted focus line sits just inside the frame.
        painter.drawRect(current.adjusted(currentMarkWidth + 1, currentMarkWidth + 1,
                                          -currentMarkWidth - 2, -currentMarkWidth - 2));
    }
}

// A cell's text; its colour and edges are painted for all cells at once.
void FlexGrid::paintCell(QPainter &painter, const QRect &rect, int r, int c,
                         double fontScale) const
{
    const Cell &cell = m_rows[r].cells[c];
    const bool fixed = r < m_fixedRows || c < m_fixedCols;
    // Empty cells return before any font change, so the painter's font is left as it was.
    if (cell.text.isEmpty())
        return;

    // The grid's font is the painter's; a cell of a size of its own sets it for itself only.
    if (cell.fontSize > 0) {
        QFont font = m_font;
        font.setPointSizeF(cell.fontSize * fontScale);
        painter.setFont(font);
    }

    Qt::Alignment alignment = cell.alignment;
    // Without an alignment of its own, text that reads as a number is right-aligned: " 12.5 " goes
    // right, "12a" goes left.
    if (!alignment) {
        bool number = false;
        cell.text.trimmed().toDouble(&number);
        alignment = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    const int flags = int(alignment) | (m_wordWrap ? int(Qt::TextWordWrap) : 0);
    // Margins of 3 left and 4 right (one for the grid line), 1 at the top and 2 at the bottom.
    const QRect textRect = rect.adjusted(textMargin, 1, -textMargin - 1, -2);

    // Text longer than its cell is cut at the cell's edge (drawText clips what does not fit).
    if (cell.raised) {
        // Raised text: a light edge above-left and a dark one below-right of the letters.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(textRect.translated(-1, -1), flags, cell.text);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawText(textRect.translated(1, 1), flags, cell.text);
    }
    const QColor fore = cell.fore.isValid()
                            ? cell.fore
                            : palette().color(fixed ? QPalette::ButtonText : QPalette::Text);
    painter.setPen(fore);
    painter.drawText(textRect, flags, cell.text);
    // Restores the grid font for the next cell.
    if (cell.fontSize > 0)
        painter.setFont(m_font);
}

// ---- events ----

void FlexGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FlexGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    int r = -1;
    int c = -1;
    if (contentRect().contains(pos)) {
        r = spanAt(visibleRows(), pos.y());
        c = spanAt(visibleCols(), pos.x());
    }
    // A point outside any cell in either direction gives -1 for both.
    if (r < 0 || c < 0)
        r = c = -1;
    m_mouseRow = r;
    m_mouseCol = c;
    // Headers answer a touch but never become the current cell.
    if (r >= m_fixedRows && c >= m_fixedCols) {
        m_row = r;
        m_col = c;
    }
    event->accept();
    refresh();
    // Emitted on every press, even outside the cells, where mouseRow and mouseCol are -1.
    emit clicked();
}

void FlexGrid::wheelEvent(QWheelEvent *event)
{
    // Whole notches only: a delta under 120 gives 0.
    const int notches = event->angleDelta().y() / 120;
    const int sideways = event->angleDelta().x() / 120;
    // With no horizontal bar shown, sideways turns are ignored so the event can go to the parent.
    if (notches == 0 && (sideways == 0 || !m_hbarShown)) {
        event->ignore();
        return;
    }
    // A vertical turn takes precedence when both directions are given.
    if (notches != 0)
        setTopRow(topRow() - notches * wheelRows);
    else
        m_hbar->setValue(m_hbar->value() - sideways);
    event->accept();
}

void FlexGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    refresh();
}

void FlexGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    refresh();
}

bool FlexGrid::touch(int r, int c)
{
    // A cell outside the grid, or a disabled grid, is not touched and gives false.
    if (!isCell(r, c) || !isEnabled())
        return false;
    scrollRowIntoView(r);
    scrollColIntoView(c);
    const QRect target = cellRect(r, c);
    // A hidden row or column leaves an empty rectangle and no touch.
    if (target.isEmpty())
        return false;
    const QPointF local = target.center();
    const QPointF global = mapToGlobal(local);
    // The clicked signal's handler may delete the grid; the guard stops the release from being
    // sent to a deleted widget.
    QPointer<FlexGrid> self(this);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(this, &press);
    if (!self)
        return true;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
    return true;
}
