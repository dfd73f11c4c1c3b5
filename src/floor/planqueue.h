#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// The plan lists of a line that the screens show in plan grids: the same rows of the plan
// details, each list with its own plan status, order and a few differences in the grid.
enum class PlanList {
    Queue,      // the loading screen's queue of planned jigs, by expected load time
    Positions,  // the add-jigs screen's copy of the queue
    InLine,     // the unloading screen's list of the jigs in the line, oldest load first
    Unloaded,   // the unloading screen's past unloads: the latest 1000, the latest first
};

struct PlanGridStyle
{
    PlanList list = PlanList::Queue;
    qint16 gridmode = 2;         // 1: "Jig" shows the jig code, else the operation name

    bool positionGrid() const { return list == PlanList::Positions; }
    bool unloading() const { return list == PlanList::InLine || list == PlanList::Unloaded; }
};

// The order of the queue for every reader of it, on either engine: jigs without an expected
// time first (as the planning office's tables have always sorted them), then by time, then
// in the order they were planned.
inline const QString planQueueOrder =
    QStringLiteral("ORDER BY CASE WHEN fcastin IS NULL THEN 0 ELSE 1 END, fcastin, id");

// One jig of a plan list, as the plan details give it. An optional value is empty where the
// details have none.
struct PlanRow
{
    qint64 planId = 0;
    qint64 jigId = 0;
    std::optional<qint64> carId;     // the car the jig's demand is for
    QString jigcode;
    QString opname;                  // the operation name of the run
    QString customer;                // the demand type of the jig's demand
    QString description;
    QString colour;                  // the jig's colour
    std::optional<double> runrate;   // minutes in the line
    std::optional<qint64> sumparts;  // parts on the jig
    std::optional<qint64> partsPerJig;   // parts a jig of its type carries
    QDateTime fcastin;               // the expected load time; invalid when there is none
    QDateTime fcastout;              // the expected unload time, the unload time once unloaded
    // The planner's comment the list shows: the plan row's in the loading cell's lists, the
    // jig's own (its header's) in the unloading cell's.
    QString comment;
    QString colourCode;              // the colour code of the jig's demand
    QString batchtype;
};

// "Jig" as a plan grid shows it: the jig code on the add-jigs screen and in grid mode 1,
// else the operation name.
QString shownJig(const PlanRow &row, const PlanGridStyle &style);

// The jig chosen from a plan list.
struct PlanPick
{
    int row = 0;            // plan grid row: 1 is the first jig listed
    qint64 planId = 0;
    qint64 jigId = 0;
    QString jig;            // "Jig" as the grid shows it
    QString description;
    QString colour;
    QString comment;        // the planner's comment
    QString batchtype;
    int runtime = 0;        // whole minutes in the line; 0 when the jig has no run rate
};

// The rows of a plan grid: read by the list's query (getgrid, getreprint), shown by the grid,
// and picked from by the index of the grid row the operator touched.
class PlanQueue
{
public:
    PlanQueue(Db &db, QString cell, PlanGridStyle style);

    // The cell's jigs of the style's list in its order; they replace the rows held once all
    // are read.
    const QVector<PlanRow> &read();
    const QVector<PlanRow> &rows() const { return m_rows; }
    const PlanGridStyle &style() const { return m_style; }
    // The jig of row `index` (0: the first jig listed); none past the rows.
    std::optional<PlanPick> pick(int index) const;

private:
    Db &m_db;
    QString m_cell;
    PlanGridStyle m_style;
    QVector<PlanRow> m_rows;
};
