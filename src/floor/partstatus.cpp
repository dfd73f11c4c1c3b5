/*
 * Writes the three records of a part's status change: the jigNstatus slot of its demand row, its
 * jig_detail row and demand_audit history rows. Slot writes are grouped by route step, one
 * statement per step, keeping the last write for each demand id. setfinalslots first reads each
 * demand's lastprocess to choose the step. Part rows are read in blocks of ids. They are then
 * saved one at a time, guarded by the status they were read with, or all together against the rows
 * read earlier. Each writer wraps its statements in a Transaction on the given Db.
 */
#include "partstatus.h"

#include "platform/clock.h"
#include "platform/sqllists.h"
#include "platform/station.h"

#include <QHash>

#include <algorithm>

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
    QStringLiteral("route_sequence"), QStringLiteral("line"), QStringLiteral("parts"),
    QStringLiteral("colour")};

// %1 takes the placeholders from valueMarks, one per id of the block.
const QString partsSql = QStringLiteral("SELECT * FROM jig_detail WHERE id IN (%1)");
const QString finalRoutesSql =
    QStringLiteral("SELECT id, lastprocess FROM demand WHERE id IN (%1)");
// At most this many ids go into one statement; 250 ids are read in blocks of 100, 100 and 50.
constexpr qsizetype partsPerRead = 100;
// The link columns a detach changes.
const QStringList linkColumns = {QStringLiteral("demand_id"), QStringLiteral("history_id")};

QVariantList auditValues(const AuditRow &r, const QString &mycell, const QString &myuser,
                         const QDateTime &now)
{
    // The order must match auditColumns: myuser fills user_id, partId fills jig_detail_id and
    // mycell fills line.
    return {r.demandId, r.location, r.status, myuser, r.partId, now, r.route, mycell, r.parts,
            r.colour};
}

} // namespace

void setjigstatuses(Db &db, const QVector<SlotWrite> &writes)
{
    // The slot holds the latest word written for the pass, so the write is a keyed update:
    // no demand row with that id (a detached part's 0 included) means nothing is written.
    // A route step without a slot leaves the row as it is. One statement per slot.
    Transaction tx(db);
    // Only steps 1 to 4 are visited, so a write for any other step joins no statement.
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
        // insert overwrites, so each id ends mapped to its last index. Writes of "Loaded" then
        // "Unloaded" for demand 7 at indexes 0 and 2 keep only index 2; other ids keep their
        // order.
        for (qsizetype i = 0; i < rows.size(); ++i)
            last.insert(rows.at(i).first().toLongLong(), i);
        QVector<QVariantList> latest;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (last.value(rows.at(i).first().toLongLong()) == i)
                latest.append(rows.at(i));
        }
        db.updateMany(QStringLiteral("demand"), {slotOf(route)}, latest, {}, {}, true);
    }
    // The commit comes after all four steps, so the slots of one call are written together.
    tx.commit();
}

void setjigstatus(Db &db, qint64 demandId, qint64 route, const QString &status)
{
    setjigstatuses(db, {{demandId, route, status}});
}

QHash<qint64, QVariant> finalRoutes(Db &db, const QVector<qint64> &demandIds)
{
    QVariantList ids;
    // Duplicate ids are dropped so each demand row is asked for once.
    for (const qint64 id : demandIds) {
        if (!ids.contains(id))
            ids.append(id);
    }
    QHash<qint64, QVariant> routes;
    for (const QVariantList &block : valueBlocks(ids, partsPerRead)) {
        for (const Row &demand : db.query(finalRoutesSql.arg(valueMarks(block.size())), block)) {
            // lastprocess stays a QVariant. setfinalslots turns a null or empty one into step 0,
            // which matches no slot, so nothing is written for it.
            routes.insert(demand.integer(QStringLiteral("id")),
                          demand.value(QStringLiteral("lastprocess")));
        }
    }
    return routes;
}

void setfinalslots(Db &db, const QVector<qint64> &demandIds, const QString &status)
{
    QVector<SlotWrite> writes;
    const QHash<qint64, QVariant> routes = finalRoutes(db, demandIds);
    for (auto route = routes.cbegin(); route != routes.cend(); ++route)
        writes.append({route.key(), route.value().toLongLong(), status});
    setjigstatuses(db, writes);
}

void addaudits(Db &db, const QString &mycell, const Operator &signedOn,
               const QVector<AuditRow> &rows)
{
    // One time stamp serves every row of the call.
    const QDateTime now = Clock::now();
    QVector<QVariantList> values;
    values.reserve(rows.size());
    for (const AuditRow &r : rows)
        values.append(auditValues(r, mycell, signedOn.myuser, now));
    Transaction tx(db);
    db.insertMany(QStringLiteral("demand_audit"), auditColumns, values);
    tx.commit();
}

qint64 addaudit(Db &db, const QString &mycell, const Operator &signedOn, const QVariant &demandId,
                const QString &location, const QString &status, qint64 partId, qint64 route,
                const QVariant &parts)
{
    // AuditRow is filled in field order; colour stays null here.
    const QVariantList values = auditValues({demandId, location, status, partId, route, parts},
                                            mycell, signedOn.myuser, Clock::now());
    Fields fields;
    // Names and values are paired by position, which holds because auditValues follows
    // auditColumns' order.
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
    // A part on demand 42 gets history_id 42 and demand_id 0. Detached again, its former link is
    // 0, so only demand_id is written and history_id stays 42.
    if (former != Detached)
        fields.append({QStringLiteral("history_id"), former});
    fields.append({QStringLiteral("demand_id"), newLink});
    return fields;
}

QHash<qint64, Row> readPartRows(Db &db, const QVector<qint64> &ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (const qint64 id : ids)
        values.append(id);
    QHash<qint64, Row> found;
    for (const QVariantList &block : valueBlocks(values, partsPerRead)) {
        for (const Row &row : db.query(partsSql.arg(valueMarks(block.size())), block))
            found.insert(row.integer(QStringLiteral("id")), row);
    }
    return found;
}

bool savePartWhileStatus(Db &db, qint64 partId, const std::optional<QString> &readStatus,
                         const Fields &fields)
{
    QStringList columns;
    // partId leads the values, followed by the field values in column order.
    QVariantList values{partId};
    for (const auto &[column, value] : fields) {
        columns.append(column);
        values.append(value);
    }
    // A null status needs IS NULL, since in SQL "status = ?" never matches a null.
    const QString condition = readStatus ? QStringLiteral("jig_detail.status = ?")
                                         : QStringLiteral("jig_detail.status IS NULL");
    const QVariantList conditionParams = readStatus ? QVariantList{*readStatus} : QVariantList{};
    // Exactly one updated row means success; 0 means the status had changed or the row is gone.
    return db.updateMany(QStringLiteral("jig_detail"), columns, {values}, condition,
                         conditionParams, true) == 1;
}

void saveParts(Db &db, const QVector<PartSave> &saves, const Fields &common)
{
    if (saves.isEmpty())
        return;
    // If any save detaches, every row carries both link columns, because one statement needs the
    // same columns for all rows.
    const bool detaching = std::any_of(saves.begin(), saves.end(),
                                       [](const PartSave &s) { return s.detach; });
    QStringList columns{QStringLiteral("status")};
    if (detaching)
        columns += linkColumns;
    for (const auto &field : common)
        columns.append(field.first);
    QVector<Row> read;
    QVector<QVariantList> values;
    for (const PartSave &s : saves) {
        QVariantList v{s.status};
        // A row kept on its demand is saved with the links it was read with: unchanged.
        if (detaching) {
            v << s.read.value(QStringLiteral("demand_id"))
              << s.read.value(QStringLiteral("history_id"));
        }
        // With columns status, demand_id, history_id, indexOf puts the detach values at 1 and 2.
        // When detachpart gives no history_id, the read value stays.
        if (s.detach) {
            for (const auto &[name, value] : detachpart(s.read))
                v[columns.indexOf(name)] = value;
        }
        // The common values come last, in the order their names were appended to columns.
        for (const auto &field : common)
            v.append(field.second);
        read.append(s.read);
        values.append(v);
    }
    db.updateReadMany(QStringLiteral("jig_detail"), read, columns, values);
}
