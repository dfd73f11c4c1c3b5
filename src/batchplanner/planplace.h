#pragma once

#include <QString>
#include <memory>

class Db;

// Where a planner machine finds its plan and which line it plans: two files at the same place
// on every planner machine, opened through the stations' path mapping.
struct PlanPlace
{
    static const QString paintdriveFile;   // "C:\paintdrive.txt": the plan folder
    static const QString paintlineFile;    // "C:\paintline.txt": the line
    static const QString defaultLine;      // the line when the line file cannot be read

    QString folder;   // the plan folder, in the form the file gives it
    QString myline;
};

// "The batch planner cannot start: " and the problem.
QString plannerCannotStart(const QString &problem);

// Reads both files (item 1 of each). Without a plan folder the planner cannot work: a missing,
// unreadable or blank "C:\paintdrive.txt" is a Fault naming the file. A line file that cannot
// be read gives line "1".
PlanPlace readPlanPlace();

// The plan database of a plan folder: SQLite "paintsystem.db" in the folder, or the PostgreSQL
// database that a "database.txt" in the folder names, as a station's settings folder does.
// The plan tables are created or brought up to date. Throws a Fault that names what is
// missing when the database cannot be opened; a DbServerAway when its server cannot be reached.
std::unique_ptr<Db> openPlanDb(const QString &folder);
