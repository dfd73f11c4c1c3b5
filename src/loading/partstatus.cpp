#include "partstatus.h"

#include "platform/clock.h"
#include "platform/station.h"

#include <QHash>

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

// The history row's fields in the order the shop's history lists them.
const QStringList auditColumns = {
    QStringLiteral("demand_id"), QStringLiteral("location"), QStringLiteral("status"),
    QStringLiteral("user_id"), QStringLiteral("jig_detail_id"), QStringLiteral("timestamp"),
    QStringLiteral("route_sequence"), QStringLiteral("line"), QStringLiteral("parts")};

QVariantList auditValues(const AuditRow &r, const QString &mycell, const QString &myuser,
                         const QDateTime &now)
{
    return {r.demandId, r.location, r.status, myuser, r.partId, now, r.route, mycell, r.parts};
}

} // namespace

void setjigstatuses(Db &db, const QVector<SlotWrite> &writes)
{
    // The slot holds the latest word written for the pass, so the write is a keyed update:
    // no demand row with that id (a detached part's 0 included) means nothing is written.
    // A route step without a slot leaves the row as it is. One statement per slot.
    Transaction tx(db);
    for (qint64 route = 1; route <= 4; ++route) {
        QVector<QVariantList> rows;
        for (const SlotWrite &w : writes) {
            if (w.route == route)
                rows.append({w.demandId, w.status});
        }
        if (rows.isEmpty())
            continue;
        // The latest word wins where one demand row is written twice in one go.
        QHash<qint64, qsizetype> last;
        for (qsizetype i = 0; i < rows.size(); ++i)
            last.insert(rows.at(i).first().toLongLong(), i);
        QVector<QVariantList> latest;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (last.value(rows.at(i).first().toLongLong()) == i)
                latest.append(rows.at(i));
        }
        db.updateMany(QStringLiteral("demand"), {slotOf(route)}, latest, {}, {}, true);
    }
    tx.commit();
}

void setjigstatus(Db &db, qint64 demandId, qint64 route, const QString &status)
{
    setjigstatuses(db, {{demandId, route, status}});
}

void addaudits(Db &db, const QString &mycell, const Operator &signedOn,
               const QVector<AuditRow> &rows)
{
    const QDateTime now = Clock::now();
    QVector<QVariantList> values;
    values.reserve(rows.size());
    for (const AuditRow &r : rows)
        values.append(auditValues(r, mycell, signedOn.myuser, now));
    Transaction tx(db);
    db.insertMany(QStringLiteral("demand_audit"), auditColumns, values);
    tx.commit();
}

qint64 addaudit(Db &db, const QString &mycell, const Operator &signedOn, qint64 demandId,
                const QString &location, const QString &status, qint64 partId, qint64 route,
                const QVariant &parts)
{
    const QVariantList values = auditValues({demandId, location, status, partId, route, parts},
                                            mycell, signedOn.myuser, Clock::now());
    Fields fields;
    for (qsizetype i = 0; i < auditColumns.size(); ++i)
        fields.append({auditColumns.at(i), values.at(i)});
    Transaction tx(db);
    const qint64 id = db.insert(QStringLiteral("demand_audit"), fields);
    tx.commit();
    return id;
}

Fields detachpart(const Row &part, qint64 newLink)
{
    // A part already detached keeps the link it had before its first detach: overwriting
    // history_id with 0 would lose the only record of which demand it filled.
    const qint64 former = part.integer(QStringLiteral("demand_id"));
    Fields fields;
    if (former != Detached)
        fields.append({QStringLiteral("history_id"), former});
    fields.append({QStringLiteral("demand_id"), newLink});
    return fields;
}
