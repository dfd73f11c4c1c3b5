#pragma once

#include "platform/db.h"

#include <QString>

// A part's status lives in three places: its demand slot (the route step's jigNstatus of its
// demand row), its part row (jig_detail.status) and the history (one demand_audit row per
// change). These are the shared writes every screen that changes a part's status uses. They
// run on the caller's connection and inside the caller's transaction, so the slot, the part
// row and the history row of one change are written together or not at all.

// Demand link values of jig_detail.demand_id.
constexpr qint64 NoDemand = 999;     // the part fills no demand row
constexpr qint64 Detached = 0;       // the part was taken off its demand

// Writes `status` into the slot of route step `route` (1 to 4) of demand row `demandId`.
// No row: nothing written. Any other route: the row is saved unchanged.
void setjigstatus(Db &db, qint64 demandId, qint64 route, const QString &status);

// Appends one history row. The user, the cell and the time stamp are the station's.
qint64 addaudit(Db &db, qint64 demandId, const QString &location, const QString &status,
                qint64 partId, qint64 route, const QVariant &parts);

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
    qint64 demandId = 0;
    QString location;
    QString status;
    qint64 partId = 0;
    qint64 route = 0;
    QVariant parts;
};
void addaudits(Db &db, const QVector<AuditRow> &rows);

// The part-row fields of a detach, for the caller to save with the part's new status:
// demand_id 0, and the former link kept in history_id while the part still had one.
Fields detachpart(const Row &part);
