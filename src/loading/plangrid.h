#pragma once

#include "platform/db.h"

#include <QString>

class FlexGrid;

// The line's queue of planned jigs in a grid: the loading screen's plan grid and the add-jigs
// screen's position grid are one fill with a few differences.
struct PlanGridStyle
{
    bool positionGrid = false;   // the add-jigs screen's copy
    qint16 gridmode = 2;         // 1: "Jig" shows the jig code, else the operation name
};

// The columns of the plan grid; the zero-width ones carry what the load dialog reads.
namespace PlanCol {
enum : int {
    Id = 0, Car, Jig, Customer, Description, Colour, Runtime, Parts, Loadtime, Comment,
    ColourCode, JigId, BatchType
};
}

// The planned jig chosen in the plan grid, as the grid lists it.
struct PlanPick
{
    int row = 0;            // plan grid row: 1 is the next jig due
    qint64 planId = 0;      // "ID"
    qint64 jigId = 0;       // "Jig ID"
    QString jig;            // "Jig" as the grid shows it
    QString description;
    QString colour;
    QString comment;        // the planner's comment
    QString batchtype;
    int runtime = 0;        // minutes in the line
};

// The cell's planned jigs in expected-time order, as the plan grid lists them.
Recordset readPlanQueue(Db &db, const QString &cell);

// The jig of a queue row as the grid lists it in row `row`: what a touch on that row picks.
PlanPick planPickOf(const Row &rec, int row, const PlanGridStyle &style);

// getgrid: rebuilds the grid from the cell's planned jigs, in expected-time order, and puts
// it back on its first row.
void fillPlanGrid(FlexGrid &grid, Db &db, const QString &cell, const PlanGridStyle &style);

// Paging of a grid by a fixed page size ("Up", "Down") and the page caption.
class GridPager
{
public:
    explicit GridPager(int pageSize = 11) : m_pageSize(pageSize) {}
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    void reset(FlexGrid &grid);      // position 1, top row 1 when there are data rows
    void up(FlexGrid &grid);
    void down(FlexGrid &grid);
    QString caption(const FlexGrid &grid) const;   // dopages: "Page p of n"

private:
    int m_pageSize;
    int m_position = 1;
};
