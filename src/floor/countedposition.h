#pragma once

#include "floor/demandfill.h"
#include "floor/partstatus.h"

#include "platform/db.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

// A counted position: a jig_detail row of a jig loaded by counts (every batch type but "1p"),
// one row standing for all the parts its load put on it. Its counts live in jig_detail_parts,
// the parts loaded and, once its jig is unloaded, how many came off OK, NG and Rework; a
// position loaded with none has no count row. Its jig's load and unload book its parts by
// count, into the history and the stock rows, so no cell after them takes the row for one
// part: it is never booked, relabelled, counted in a cell's stock, placed on a car or offered
// by the board. (One that an earlier version assembled on a car still fills the demand it was
// put on: demandfill.h.) Every screen and statement that asks whether a row is one asks it
// here.

namespace CountedPosition {

// Whether a jig of batch type `batchtype` is loaded by counts: only "1p" itself carries one
// part a position; any other batch type, an empty one or one that differs in case included,
// is counted.
bool isCountedJig(const QString &batchtype);

// The jig_header row `headerAlias` is of a jig of one part a position: no row on it is a
// counted position. For a statement that joins the rows' headers anyway.
BoundCondition onePartJig(const QString &headerAlias);

// 1 when the row `alias` (a jig_detail row, or a view of one that has its jig_id) is a
// counted position, else 0: a column of a statement that reads the rows anyway, so that
// asking costs no statement of its own.
BoundCondition countedFlag(const QString &alias);
// The name such a column is read under, and whether a row read with it is a counted position.
inline const QString flagColumn = QStringLiteral("counted");
bool flagged(const Row &row);

// The row `alias` is a counted position.
BoundCondition isCounted(const QString &alias);
// The row `alias` is not one: a part of a "1p" jig, or a part without a jig header.
BoundCondition notCounted(const QString &alias);

} // namespace CountedPosition

// A counted position as its jig and count rows record it.
struct CountedPart
{
    qint64 partId = 0;
    QString jig;                    // the jig's code
    qint64 position = 0;            // its place on the jig, the first position 1
    std::optional<qint64> loaded;   // none: no count row, no parts were loaded on it
    // What its jig's unload counted; none while the jig has not been unloaded, or when its
    // unload left the position as another cell had moved it.
    std::optional<qint64> ok;
    qint64 ng = 0;
    qint64 rework = 0;
    std::optional<qint64> planStatus;   // the jig's latest plan row's; none without one

    // The parts the position stands for: those loaded on it.
    qint64 parts() const { return loaded.value_or(0); }
    // Its jig is in its line's queue still: nothing was loaded on it yet.
    bool stillPlanned() const { return planStatus == PlanStatus::Planned; }
    // "10 parts", "1 part" or "no parts".
    QString partsText() const;
    // What the position is and why it is not booked part by part, in the operator's words:
    // its part id, jig and position, and its counts.
    QString reason() const;
};

// Part `partId` when it is a counted position; none for any other part, or no part.
std::optional<CountedPart> countedPosition(Db &db, qint64 partId);

// The jig_detail rows of `partIds` by id, each with the column flagColumn, a block of ids per
// statement.
QHash<qint64, Row> readPartRowsFlagged(Db &db, const QVector<qint64> &partIds);
