#pragma once

#include "platform/db.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>

// Which part fills a demand. Several part rows can carry one demand: a position that went into
// the line empty, a part relabelled as another or reordered, a part sent to rework and its
// repaint, and the rows of a part's earlier passes. The part that fills the demand is the
// latest row (the highest id) that carries it at its last process and still stands for a
// part: not "Empty", "Mis-label" or "Reordered". Of a part sent to rework and its repaint,
// that is the repaint, the later row.
//
// Every screen and write that asks the question asks it here, for one demand or for many in
// one statement (the condition below, for a statement that reads the rows of a whole car).

// A condition of a statement and the values of its `?` marks, in the order they stand.
struct BoundCondition
{
    QString sql;
    QVariantList params;
};

namespace DemandFill {

// The jig_detail row `alias` stands for a part at its last process that may fill the demand
// it carries.
BoundCondition standsForPart(const QString &alias);

// The jig_detail row `alias` is the part that fills the demand it carries: it stands for a
// part and no later row carrying the same demand does. Meant for rows that carry a demand row
// (a demand_id other than 0 and 999).
BoundCondition fillsItsDemand(const QString &alias);

} // namespace DemandFill

// The jig_detail row of the part that fills demand `demandId`; none when no part does.
std::optional<Row> demandFiller(Db &db, qint64 demandId);

// The same for many demands, a block of demands per statement: the filling part's row by
// demand id. A demand that no part fills is not among them.
QHash<qint64, Row> demandFillers(Db &db, const QVector<qint64> &demandIds);

// Takes hold of the demand rows `demandIds` for the rest of the caller's transaction, before
// it reads who fills them and gives a part one of them or takes one away: another station's
// write that does the same waits until this transaction ends, and then reads what it wrote, so
// two stations never both see "nobody fills it". On a database server these are row locks,
// taken in id order so that two stations holding several demands never wait for each other
// in a circle; SQLite lets one writer in at a time already. Ids 0 and 999 name no demand row
// and are passed over. Must run inside a Transaction.
void holdDemands(Db &db, const QVector<qint64> &demandIds);

// Part `partId` has become the part that fills demand `demandId` (held by the caller's
// transaction): every other row that carries the demand and stands for a part gives it up,
// keeping it in history_id. A part sent to rework is taken off it (0); any other, such as a
// repaint planned for it, is left without a demand (999) and becomes a spare. The part's own
// row is not written. Returns the rows changed.
qint64 leaveDemandTo(Db &db, qint64 demandId, qint64 partId);
