#include "partstatus.h"

#include "platform/clock.h"
#include "platform/station.h"

namespace {

// The slot of each painting pass; a route step outside 1 to 4 has none.
QString slotOf(qint64 route)
{
    switch (route) {
    case 1: return QStringLiteral("jig1status");
    case 2: return QStringLiteral("jig2status");
    case 3: return QStringLiteral("jig3status");
    case 4: return QStringLiteral("jig4status");
    default: return {};
    }
}

} // namespace

void setjigstatus(Db &db, qint64 demandId, qint64 route, const QString &status)
{
    // The slot holds the latest word written for the pass, so the write is one keyed update:
    // no demand row with that id (a detached part's 0 included) means nothing is written.
    // A route step without a slot leaves the row as it is.
    const QString slot = slotOf(route);
    if (slot.isEmpty())
        return;
    Transaction tx(db);
    db.exec(QStringLiteral("UPDATE demand SET %1=?, rowver=rowver+1 WHERE id=?").arg(slot),
            {status, demandId});
    tx.commit();
}

qint64 addaudit(Db &db, qint64 demandId, const QString &location, const QString &status,
                qint64 partId, qint64 route, const QVariant &parts)
{
    Transaction tx(db);
    const qint64 id = db.insert(QStringLiteral("demand_audit"),
                                {{QStringLiteral("demand_id"), demandId},
                                 {QStringLiteral("location"), location},
                                 {QStringLiteral("status"), status},
                                 {QStringLiteral("user_id"), station().myuser},
                                 {QStringLiteral("jig_detail_id"), partId},
                                 {QStringLiteral("timestamp"), Clock::now()},
                                 {QStringLiteral("route_sequence"), route},
                                 {QStringLiteral("line"), station().mycell},
                                 {QStringLiteral("parts"), parts}});
    tx.commit();
    return id;
}

Fields detachpart(const Row &part)
{
    // A part already detached keeps the link it had before its first detach: overwriting
    // history_id with 0 would lose the only record of which demand it filled.
    const qint64 former = part.integer(QStringLiteral("demand_id"));
    Fields fields;
    if (former != Detached)
        fields.append({QStringLiteral("history_id"), former});
    fields.append({QStringLiteral("demand_id"), Detached});
    return fields;
}
