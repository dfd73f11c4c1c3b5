#include "unloadrecalc.h"

#include "floor/partstatus.h"
#include "platform/clock.h"

namespace {

// The jig of the line unloaded last.
const QString lastUnloadSql = QStringLiteral(
    "SELECT fcastout FROM plan WHERE status=? AND line=? AND fcastout IS NOT NULL "
    "ORDER BY fcastout DESC LIMIT 1");
// The jigs in the line, the earliest expected unload first; a jig without a time first, as
// the planning office's tables sort them.
const QString inLineSql = QStringLiteral(
    "SELECT id FROM plan WHERE status=? AND line=? "
    "ORDER BY CASE WHEN fcastout IS NULL THEN 0 ELSE 1 END, fcastout, id");

} // namespace

UnloadTimes::UnloadTimes(Db &db, QString cell, int interval)
    : LineRecalculation(db, std::move(cell)), m_interval(interval)
{
}

QDateTime UnloadTimes::referenceTime(const QDateTime &now)
{
    // Spaced from the jig unloaded last.
    const Recordset last = db().query(lastUnloadSql, {PlanStatus::Unloaded, cell()});
    return spacingReference(last.isEmpty() ? QDateTime()
                                           : last.first().dateTime(QStringLiteral("fcastout")),
                            now, m_interval);
}

void UnloadTimes::rewrite()
{
    QDateTime reference = referenceTime(Clock::now());
    const Recordset inLine = db().query(inLineSql, {PlanStatus::Loaded, cell()});
    QVector<QVariantList> times;   // id and unload time of each jig, in the line's order
    times.reserve(inLine.size());
    for (const Row &jig : inLine) {
        reference = reference.addSecs(m_interval);
        times.append({jig.integer(QStringLiteral("id")), reference});
    }
    // Only a jig still in the line gets its new time: one that another station has just
    // unloaded keeps the unload time the Unload wrote.
    db().updateMany(QStringLiteral("plan"), {QStringLiteral("fcastout")}, times,
                    QStringLiteral("plan.status=?"), {PlanStatus::Loaded});
}
