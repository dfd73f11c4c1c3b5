#pragma once

#include "platform/db.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

// Which part fills a demand. Several part rows can carry one demand: a position that went into
// the line empty, a part relabelled as another or reordered, a part sent to rework and its
// repaint, and the rows of a part's earlier passes. The part that fills the demand is the
// latest row (the highest id) that carries it at its last process and still stands for a
// part: not "Empty", "Mis-label" or "Reordered", nor a counted position (countedposition.h)
// unless a car's completion assembled it, before counted positions were refused there: it
// still fills the demand it was put on. Of a part sent to rework and its repaint, that is the
// repaint, the later row.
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

// The statuses of a part row that stands for no part: a position that went into the line
// empty, a part relabelled as another (its reprint stands for it now), a part reordered. Such
// a row is never booked, placed on a car or assembled.
const QStringList &noPartStatuses();
// Whether a part row of status `status` (none: the row has no status) stands for no part.
bool standsForNoPart(const std::optional<QString> &status);

// The jig_detail row `alias` stands for one part at its last process that may fill the
// demand it carries, or is a counted position assembled on a car, which fills it.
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

// Whether another part than `partId` fills demand `demandId` (a real demand, held by the
// caller): the repaint of a part sent to rework, or a part painted for the demand since. The
// demand's slot then tells the other part's state, and nothing done to this part writes it. A
// pass before the demand's last (`atLastProcess` false) fills none and is never displaced.
bool filledByAnother(Db &db, qint64 demandId, qint64 partId, bool atLastProcess);

// Takes hold of the part rows `partIds` for the rest of the caller's transaction, before it
// reads them again and writes them: another station's write of one of them waits until this
// transaction ends, and one begun before has finished, so what the caller reads is what it
// writes over. On a database server these are row locks, taken in id order; SQLite lets one
// writer in at a time already. Must run inside a Transaction, after its holdDemands.
void holdParts(Db &db, const QVector<qint64> &partIds);

// Why a row that stands for no part (`status`, one of noPartStatuses()) is not booked, in
// the operator's words: a relabelled part names the part made in its place when its history
// tells it.
QString noPartReason(Db &db, qint64 partId, const QString &status);
// The part made in the place of relabelled part `partId`: the reprint whose history row the
// relabel wrote together with the part's "Mis-label" row; none when the history holds none.
std::optional<qint64> reprintOf(Db &db, qint64 partId);
// Where and with which status a relabel at `cell` writes its reprint's history row, in the
// same moment as the old part's "Mis-label" row at `cell`: what reprintOf looks for.
QString reprintLocation(const QString &cell);
const QString &reprintHistoryStatus();
