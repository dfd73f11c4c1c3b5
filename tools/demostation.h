#pragma once

#include "seed.h"

#include <QString>
#include <QStringList>

// The demo station that the run command starts the cells in: one database folder, one label
// folder and the batch planner's plan folder, shared by a working folder for each demo cell,
// each with a settings folder for every user who runs it.
namespace seed {

// The working folder of a demo cell: the station folder itself for the loading cell (where
// demo stations of earlier versions have it), else the folder named by the cell's word.
QString demoCellFolder(const QString &root, const DemoCell &cell);
// What the settings files of a demo cell say.
StationFiles demoCellFiles(const QString &root, const DemoCell &cell);
// The demo cell a run-command word names; none for any other word.
const DemoCell *demoCellNamed(const QString &word);

// Makes what is missing of the demo station at `root` for the current user: the database (made
// afresh when an earlier version made it without the work of every cell, the earlier file
// kept beside it), the cells' working folders with this user's settings folder, and the plan
// folder. `made` gets a line for each of them made. Returns the reason when one cannot be
// made, else an empty text.
QString prepareDemoStation(const QString &root, QStringList *made);

// What the operator of the cell can take up at once, as the database stands: the part or car
// numbers to scan. None for a cell whose screen lists its work itself.
QStringList demoCellHints(const QString &root, const DemoCell &cell);

} // namespace seed
