#pragma once

#include "floor/pickers.h"
#include "floor/plangrid.h"

#include <QList>
#include <QVector>

class FlexGrid;
class QWidget;

// The grids of the part and colour pickers, filled from the lines of pickers.h.

// ---- grid fills ----

// getparts: the parts grid rebuilt from the lines, redraw off while it is built.
void getparts(FlexGrid &grid, const QVector<PartLine> &lines);

// The same for a parts grid of part codes: code and description only.
void getpartcodes(FlexGrid &grid, const QVector<PartCodeLine> &lines);

// fillcolours: the colour grid rebuilt from the lines, redraw off while it is built.
void fillcolours(FlexGrid &grid, const QVector<ColourLine> &lines);

// allcolours: the lines appended to the colour grid as it stands.
void allcolours(FlexGrid &grid, const QVector<ColourLine> &lines);

// ---- showing and paging ----

// The picker grids of a screen lie on top of each other; one "Up" and "Down" pair pages the
// one shown. Each grid keeps its own page position and page size.
class PickerPages
{
public:
    // Grids in the order they are asked when paging: the first one shown is paged, and the
    // last is paged when none is shown. The position stays 0 until the grid's first fill.
    void add(FlexGrid *grid, int pageSize);
    // After a fill: position 1 and the grid on its first row.
    void reset(FlexGrid *grid);
    int position(const FlexGrid *grid) const;
    void up();
    void down();

private:
    struct Entry
    {
        FlexGrid *grid;
        GridPager pager;
    };
    Entry *paged();
    QList<Entry> m_entries;
};

// showpicker: shows one grid, hides the others and shows the paging buttons. No grid is
// refilled.
void showpicker(FlexGrid *shown, const QList<FlexGrid *> &grids,
                const QList<QWidget *> &pageButtons);
