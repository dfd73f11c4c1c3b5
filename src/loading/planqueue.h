#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// The line's queue of planned jigs: the loading screen's plan grid and the add-jigs screen's
// position grid list the same rows with a few differences.
struct PlanGridStyle
{
    bool positionGrid = false;   // the add-jigs screen's copy
    qint16 gridmode = 2;         // 1: "Jig" shows the jig code, else the operation name
};

// The order of the queue for every reader of it, on either engine: jigs without an expected
// time first (as the planning office's tables have always sorted them), then by time, then
// in the order they were planned.
inline const QString planQueueOrder =
    QStringLiteral("ORDER BY CASE WHEN fcastin IS NULL THEN 0 ELSE 1 END, fcastin, id");

// One planned jig of the queue, as the plan details give it. An optional value is empty
// where the details have none.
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
    QString comment;                 // the planner's comment
    QString colourCode;              // the colour code of the jig's demand
    QString batchtype;
};

// "Jig" as a plan grid shows it: the jig code on the add-jigs screen and in grid mode 1,
// else the operation name.
QString shownJig(const PlanRow &row, const PlanGridStyle &style);

// The planned jig chosen from the queue.
struct PlanPick
{
    int row = 0;            // plan grid row: 1 is the next jig due
    qint64 planId = 0;
    qint64 jigId = 0;
    QString jig;            // "Jig" as the grid shows it
    QString description;
    QString colour;
    QString comment;        // the planner's comment
    QString batchtype;
    int runtime = 0;        // whole minutes in the line; 0 when the jig has no run rate
};

// The rows of a plan grid: read by getgrid's query, shown by the grid, and picked from by
// the index of the grid row the operator touched.
class PlanQueue
{
public:
    PlanQueue(Db &db, QString cell, PlanGridStyle style);

    // The cell's planned jigs in queue order; they replace the rows held once all are read.
    const QVector<PlanRow> &read();
    const QVector<PlanRow> &rows() const { return m_rows; }
    const PlanGridStyle &style() const { return m_style; }
    // The jig of row `index` (0: the next jig due); none past the rows.
    std::optional<PlanPick> pick(int index) const;

private:
    Db &m_db;
    QString m_cell;
    PlanGridStyle m_style;
    QVector<PlanRow> m_rows;
};
