#pragma once

#include "floor/planqueue.h"
#include "platform/paging.h"

#include <QString>
#include <QVector>
#include <optional>

class FlexGrid;

// The columns of the plan grids. The zero-width ones are part of the grid as the line has
// always had it; nothing reads them back. The unloading screen's lists show the expected
// unload time where the loading screen's show the load time.
namespace PlanCol {
enum : int {
    Id = 0, Car, Jig, Customer, Description, Colour, Runtime, Parts, Loadtime, Comment,
    ColourCode, JigId, BatchType,
    Unloadtime = Loadtime
};
}

// getgrid (getreprint for the past unloads): rebuilds the grid from a plan list's rows, in
// their order, and puts it back on its first row.
void fillPlanGrid(FlexGrid &grid, const QVector<PlanRow> &rows, const PlanGridStyle &style);

// The index, in the rows a grid was filled from, of its row `r`: the data rows follow the
// header row in the order of the rows, whatever page is shown. None for the header row or a
// row past the last.
std::optional<int> dataRowIndex(const FlexGrid &grid, int r);
// The same for the row under the last press on the grid.
std::optional<int> touchedIndex(const FlexGrid &grid);

// Paging of a grid by a fixed page size ("Up", "Down") and the page caption.
class GridPager
{
public:
    explicit GridPager(int pageSize = 11) : m_page(pageSize) {}
    int position() const { return m_page.position(); }
    void setPosition(int position) { m_page.setPosition(position); }
    void reset(FlexGrid &grid);      // position 1, top row 1 when there are data rows
    void up(FlexGrid &grid);
    void down(FlexGrid &grid);
    QString caption(const FlexGrid &grid) const;   // dopages: "Page p of n"

private:
    PagePosition m_page;
};
