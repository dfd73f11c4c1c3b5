#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The paint line that the station drivers work on: one line with its settings row, colours
// with cleaning times, loss reasons, the transition rules of the stock area, the part and jig
// set-ups that adding jigs needs, demand, and a queue of planned jigs of both loading modes.
namespace stress {

inline const QString floorCell = QStringLiteral("LINE1");
inline const QString floorAuditStatus = QStringLiteral("Mezzanine");
constexpr int floorInterval = 60;

struct FloorFigures
{
    int plannedJigs = 0;
    int positionModeJigs = 0;
    int quantityModeJigs = 0;
    int positions = 0;
    int demandRows = 0;
};

// Seeds an empty database. `plannedJigs` jigs are queued from `now` minus ten minutes, one
// interval apart, cycling through two position-mode ("1p") and two quantity-mode jig types.
FloorFigures seedFloor(Db &db, int plannedJigs, const QDateTime &now);

// The loss and out-of-sequence reasons on the floor (what an operator picks from).
QStringList floorReasons();

// How many planned jigs a run of `totalActions` station actions should start with, so that
// the queue does not run dry.
int plannedJigsFor(int totalActions);

} // namespace stress
