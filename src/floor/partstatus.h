#pragma once

#include "platform/db.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

struct Operator;

// A part's status lives in three places: its demand slot (the route step's jigNstatus of its
// demand row), its part row (jig_detail.status) and the history (one demand_audit row per
// change). These are the shared writes every screen that changes a part's status uses. They
// run on the caller's connection and inside the caller's transaction, so the slot, the part
// row and the history row of one change are written together or not at all.

// Demand link values of jig_detail.demand_id.
constexpr qint64 NoDemand = 999;     // the part fills no demand row
constexpr qint64 Detached = 0;       // the part was taken off its demand

// A link to a demand row the part fills: any other than those two.
constexpr bool isRealDemand(qint64 id)
{
    return id != Detached && id != NoDemand;
}

// plan.status of a jig: in its line's queue, then in the paint line, then off it.
namespace PlanStatus {
constexpr int Planned = 1;
constexpr int Loaded = 2;
constexpr int Unloaded = 3;
}

// Words of jig_detail.status (a new jig's header is "Planned" too) that the loading and the
// unloading write, and the assembly cells. A good part comes off the line "Unloaded", or "P-Assy" when it is excluded
// from assembly.
namespace PartWord {
inline const QString Planned = QStringLiteral("Planned");
inline const QString Loaded = QStringLiteral("Loaded");
inline const QString Empty = QStringLiteral("Empty");
inline const QString Unloaded = QStringLiteral("Unloaded");
inline const QString PAssy = QStringLiteral("P-Assy");
inline const QString Rejected = QStringLiteral("Rejected");
inline const QString Rework = QStringLiteral("Rework");
inline const QString Assembled = QStringLiteral("Assembled");   // on a car (finalcar_id)
// A part row that no longer stands for a part able to fill its demand: it went into the line
// empty, was relabelled as another part, or was reordered.
inline const QString MisLabel = QStringLiteral("Mis-label");
inline const QString Reordered = QStringLiteral("Reordered");
}

// jig_header.batchtype: a "1p" jig carries one part a position and is loaded position by
// position; a "batch" jig's position carries all the parts of a set-up row. Every jig that
// is not "1p" is loaded by counts.
namespace BatchKind {
inline const QString OnePerPosition = QStringLiteral("1p");
inline const QString Batch = QStringLiteral("batch");
}

// Writes `status` into the slot of route step `route` (1 to 4) of demand row `demandId`.
// No row: nothing written. Any other route: the row is saved unchanged.
void setjigstatus(Db &db, qint64 demandId, qint64 route, const QString &status);

// The route step of each demand row's last process (its lastprocess, which may be empty), by
// id; a demand row that is not there is not among them.
QHash<qint64, QVariant> finalRoutes(Db &db, const QVector<qint64> &demandIds);

// Writes `status` into the final slot of each demand row: the slot of the route step that its
// own lastprocess names. A row that is not there, or whose lastprocess names no step 1 to 4,
// is left as it is.
void setfinalslots(Db &db, const QVector<qint64> &demandIds, const QString &status);

// Appends one history row. Its line is `mycell`, the cell of the screen that writes it; its
// user the operator signed on at the moment of the write; its time stamp the clock's. A null
// `demandId` leaves the row without a demand.
qint64 addaudit(Db &db, const QString &mycell, const Operator &signedOn, const QVariant &demandId,
                const QString &location, const QString &status, qint64 partId, qint64 route,
                const QVariant &parts);

// The same writes for the positions of a whole jig, in a few statements.
struct SlotWrite
{
    qint64 demandId = 0;
    qint64 route = 0;
    QString status;
};
void setjigstatuses(Db &db, const QVector<SlotWrite> &writes);

struct AuditRow
{
    QVariant demandId;   // a null value leaves the row without a demand
    QString location;
    QString status;
    qint64 partId = 0;
    QVariant route;      // a null value leaves the row without a route step
    QVariant parts;
    QVariant colour{};   // only final inspection's accept names the car's colour
};
void addaudits(Db &db, const QString &mycell, const Operator &signedOn,
               const QVector<AuditRow> &rows);

// The part-row fields of a detach, for the caller to save with the part's new status:
// demand_id 0 (or `newLink`: 999 for a part that no longer fills any demand), and the former
// link kept in history_id while the part still had one.
Fields detachpart(const Row &part, qint64 newLink = Detached);

// The part rows of `ids` as they stand, by id, a block of ids per statement. A row deleted
// since the screen listed it is not among them.
QHash<qint64, Row> readPartRows(Db &db, const QVector<qint64> &ids);

// A part row read inside the action's transaction and the status it gets; `detach` takes it
// off its demand as well.
struct PartSave
{
    Row read;
    QString status;
    bool detach = false;
};

// Saves `fields` on part row `partId` only while its status is still `readStatus` (none: the
// row had no status), as the screen read it: a part that another station moved meanwhile is
// not written over. False when nothing was saved (the part moved, or is gone).
bool savePartWhileStatus(Db &db, qint64 partId, const std::optional<QString> &readStatus,
                         const Fields &fields);

// Saves the part rows in one statement: each its status (and the detach where asked), every
// one the `common` fields too. It fails as a whole (DbCollision) when another station saved
// any of them since they were read.
void saveParts(Db &db, const QVector<PartSave> &saves, const Fields &common = {});
