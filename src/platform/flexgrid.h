#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class QScrollBar;

// The large touch grid of the station screens: rows of cells under fixed header rows and beside
// fixed header columns, with per-cell text formats, widths and heights in twips, a settable top
// row and left column, a vertical scroll bar when the rows are taller than the grid and a
// horizontal one when the columns are wider (the fixed rows and columns stay in place). Row and
// column indexes count from 0 and include the fixed ones. Widths, heights and fonts are drawn
// at the scale of the form the grid lies on.
//
// A new grid has 2 rows, 2 columns, 1 fixed row, 1 fixed column, the font "MS Sans Serif" 8.25
// and its current cell at (1, 1). Setters ignore cells outside the grid; getters answer with
// an empty value for them.
class FlexGrid : public QWidget
{
    Q_OBJECT

public:
    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // Structure. Shrinking drops the rows or columns beyond the new count; growing adds blank
    // ones. The fixed counts never exceed the row and column counts.
    int rows() const;
    void setRows(int n);
    int cols() const;
    void setCols(int n);
    int fixedRows() const;
    void setFixedRows(int n);
    int fixedCols() const;
    void setFixedCols(int n);
    // Appends a blank row and returns its index; the current cell stays where it is.
    int addRow();

    // Cells.
    QString text(int r, int c) const;
    void setText(int r, int c, const QString &text);
    // The cell's own size, or the grid's when the cell has none.
    double cellFontSize(int r, int c) const;
    void setCellFontSize(int r, int c, double pointSize);
    // Lowers the cell's font size until its text fits the column's width on one line, so that
    // a caption is shown whole; a text that fits keeps its size.
    void fitCellFont(int r, int c);
    // Whether the cell's text shows whole on one line in its column at the cell's font, as
    // the grid paints it; an empty text, and a hidden column, always fit.
    bool cellFits(int r, int c) const;
    // An empty alignment is the grid's general one: numbers right, other texts left,
    // both vertically centred.
    Qt::Alignment cellAlignment(int r, int c) const;
    void setCellAlignment(int r, int c, Qt::Alignment alignment);
    bool cellRaised(int r, int c) const;
    void setCellRaised(int r, int c, bool raised);
    // Read back exactly as set; an invalid colour when never set.
    QColor cellBackColor(int r, int c) const;
    void setCellBackColor(int r, int c, const QColor &color);
    QColor cellForeColor(int r, int c) const;
    void setCellForeColor(int r, int c, const QColor &color);

    // Grid-wide.
    double gridFontSize() const;
    void setGridFontSize(double pointSize);
    QString gridFontName() const;
    void setGridFontName(const QString &name);
    bool gridFontBold() const;
    void setGridFontBold(bool bold);
    bool wordWrap() const;
    void setWordWrap(bool on);
    // Twips; 0 hides the column, a negative width restores the default.
    int colWidth(int c) const;
    void setColWidth(int c, int twips);
    // Twips; a row without a height of its own follows the grid font.
    int rowHeight(int r) const;
    void setRowHeight(int r, int twips);
    // First scrollable row shown below the fixed rows. The grid never scrolls further than
    // the point where the last row is at the bottom; topRow() answers where it really stands.
    int topRow() const;
    void setTopRow(int r);
    // The same sideways: the first scrollable column shown beside the fixed columns. The grid
    // never scrolls further than the point where the last shown column is at the right edge.
    int leftCol() const;
    void setLeftCol(int c);
    // While off the grid neither repaints nor lays out its scroll bar; turning it on does both.
    bool redraw() const;
    void setRedraw(bool on);

    // Current cell. Any cell may be made current here, fixed ones included; it is not
    // scrolled into view. A current cell outside the fixed rows and columns is marked with a
    // frame in the highlight colour, with or without the focus.
    int row() const;
    void setRow(int r);
    int col() const;
    void setCol(int c);

    // The cell under the last press, -1 when the press hit no cell.
    int mouseRow() const;
    int mouseCol() const;
    // The visible part of the cell in this widget's coordinates; empty when none is visible.
    QRect cellRect(int r, int c) const;
    // Scrolls the cell into view and presses and releases the left button at its centre.
    // False when the cell cannot be shown (outside the grid, hidden, or the grid disabled).
    bool touch(int r, int c);

signals:
    // After every press on the grid, once the current cell and the touched cell are updated.
    // A press on a fixed row or column, or beside the cells, leaves the current cell as it is.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Cell
    {
        QString text;
        QColor back;
        QColor fore;
        double fontSize = 0; // 0: the grid's size
        Qt::Alignment alignment;
        bool raised = false;
    };
    struct Row
    {
        int height = -1; // twips; -1: follows the grid font
        QList<Cell> cells;
    };
    struct Span
    {
        int index;
        int start; // pixels
        int length;
    };

    bool isCell(int r, int c) const;
    Cell *cellAt(int r, int c);
    const Cell *cellAt(int r, int c) const;
    int rowPixels(int r) const;
    int colPixels(int c) const;
    // Whether the text fits on one line in column `c` at `pointSize`, the layout's size.
    bool textFits(const QString &text, int c, double pointSize) const;
    QRect contentRect() const;
    int scrollableHeight() const;       // pixels under the fixed rows
    int firstRowEndingAt(int last) const;   // the top row that shows `last` at the bottom
    int maxTopRow() const;
    void clampScroll();                 // the top row and left column as they can stand
    void scrollRowIntoView(int r);
    QList<int> scrollableCols() const;  // the shown (not zero-width) columns beside the fixed
    int scrollableWidth() const;        // pixels beside the fixed columns
    int firstColEndingAt(int last) const;   // the left column that shows `last` at the right
    int maxLeftCol() const;
    int sidewaysSteps() const;          // the left columns the grid can scroll to, after the first
    void scrollColIntoView(int c);
    QList<Span> visibleRows() const;
    QList<Span> visibleCols() const;
    static int spanAt(const QList<Span> &spans, int pos);
    void relayout();
    void refresh();
    int barExtent() const;
    void updateScrollBars();
    void fontChanged();
    void scrollBarMoved(int value);
    void sidewaysBarMoved(int value);
    void paintBackgrounds(QPainter &painter, const QRect &cells, const QList<Span> &rowSpans,
                          const QList<Span> &colSpans) const;
    // `fontScale` the form's font scale, read once a paint.
    void paintCell(QPainter &painter, const QRect &rect, int r, int c, double fontScale) const;
    void paintCurrentMark(QPainter &painter) const;

    QList<Row> m_rows;
    QList<int> m_colWidths; // twips; -1: the default width
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    int m_row = 0;
    int m_col = 0;
    int m_topRow = 0;
    int m_leftCol = 0;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    QString m_fontName;
    double m_fontSize = 0;
    bool m_fontBold = false;
    QFont m_font;
    int m_defaultRowTwips = 0;
    bool m_wordWrap = false;
    bool m_redraw = true;
    bool m_barShown = false;
    bool m_hbarShown = false;
    QScrollBar *m_vbar = nullptr;
    QScrollBar *m_hbar = nullptr;
};
