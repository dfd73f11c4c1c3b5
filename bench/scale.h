#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// A database the size of a plant's: a year or more of plan, part, demand and history rows on
// ten lines, and a live queue on the line the benchmark works on.
struct Scale
{
    QString name;
    qint64 planRows = 1000;     // plan rows (one jig header each)
    int partsPerJig = 12;       // jig_detail rows per jig
    int historyPerPart = 4;     // demand_audit rows per part

    qint64 partRows() const { return planRows * partsPerJig; }
    qint64 historyRows() const { return partRows() * historyPerPart; }
};

// "small", "medium" or "large"; nothing for any other name.
std::optional<Scale> scaleByName(const QString &name);

// The jig types the benchmark plans on its line, with their set-up rows.
namespace benchjigs {
inline const QString positions12 = QStringLiteral("JIG-DOOR12");   // "1p", 12 positions
inline const QString quantity4 = QStringLiteral("JIG-CLIP4");      // "batch", 4 positions
inline const QString code12 = QStringLiteral("DOOR-H01");
inline const QStringList codes4 = {QStringLiteral("CLP-A"), QStringLiteral("CLP-B"),
                                   QStringLiteral("CLP-C"), QStringLiteral("CLP-D")};
constexpr int partsPerClip = 10;
}

// The expedite cell the benchmark signs on at, on the same database.
namespace benchboard {
inline const QString cell = QStringLiteral("EXPEDITE");
}

// Fills `db` (schema already made) with the history, then the live line `line` with its
// reference rows and its queue, as the demo station has them. The history ends a day before
// `now` (the benchmark's pinned clock), so the last two days' loads of the line are in it.
void seedScale(Db &db, const Scale &scale, const QString &line, const QDateTime &now);

// Fills the batch planner's database `db` with a week of plan for `line` as the demo has it
// (the first cycles loaded before `now`), after as many plan rows of earlier weeks and of
// nine more lines as the scale has plan rows, all of them loaded; then `weeksAhead` more weeks
// of `line` planned after it, each like the demo's week, none of them loaded.
void seedPlanScale(Db &db, const Scale &scale, const QString &line, const QDateTime &now,
                   int weeksAhead = 0);
