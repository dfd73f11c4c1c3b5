#include "demandfill.h"

#include "countedposition.h"
#include "partstatus.h"

#include "platform/sqllists.h"

#include <algorithm>

namespace {

// Demands read or held by one statement.
constexpr qsizetype demandsPerStatement = 100;

const QString fillersSql =
    QStringLiteral("SELECT f.* FROM jig_detail f WHERE f.demand_id IN (%1) AND %2");
const QString holdSql =
    QStringLiteral("SELECT id FROM %1 WHERE id IN (%2) ORDER BY id FOR UPDATE");
// The relabel writes the reprint's history row and then the old part's "Mis-label" row, in one
// go: same moment, same line, the reprint's at the cell's reprint location.
const QString mislabelRowSql = QStringLiteral(
    "SELECT id, \"timestamp\" AS at, location, line FROM demand_audit "
    "WHERE jig_detail_id=? AND status=? ORDER BY id DESC LIMIT 1");
const QString reprintRowSql = QStringLiteral(
    "SELECT jig_detail_id FROM demand_audit WHERE id<? AND \"timestamp\"=? AND line=? "
    "AND location=? AND status=? ORDER BY id DESC LIMIT 1");
// The rows that give the demand up: a part sent to rework is taken off it, any other is left
// without one. An assembled part never gives its demand up.
const QString leaveSql = QStringLiteral(
    "UPDATE jig_detail SET history_id=demand_id, "
    "demand_id=CASE WHEN status=? THEN CAST(? AS INTEGER) ELSE CAST(? AS INTEGER) END, "
    "rowver=rowver+1 "
    "WHERE demand_id=? AND id<>? AND (status IS NULL OR status<>?) AND %1");

QVariantList sortedIds(QVector<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QVariantList values;
    values.reserve(ids.size());
    for (const qint64 id : std::as_const(ids))
        values.append(id);
    return values;
}

// Row locks on the rows `ids` of `table` (PostgreSQL), taken in id order so that two
// stations holding some of the same rows never wait for each other; SQLite lets one writer in
// at a time already.
void holdRows(Db &db, const QString &table, const QVariantList &ids)
{
    Q_ASSERT(db.inTransaction());
    if (!db.isPostgres())
        return;
    for (const QVariantList &block : valueBlocks(ids, demandsPerStatement))
        db.query(holdSql.arg(table, valueMarks(block.size())), block);
}

QString prefixed(const QString &alias)
{
    return alias + QLatin1Char('.');
}

QVariantList realDemands(const QVector<qint64> &demandIds)
{
    QVector<qint64> ids;
    for (const qint64 id : demandIds) {
        if (isRealDemand(id))
            ids.append(id);
    }
    return sortedIds(ids);
}

} // namespace

namespace DemandFill {

const QStringList &noPartStatuses()
{
    static const QStringList statuses{PartWord::Empty, PartWord::MisLabel, PartWord::Reordered};
    return statuses;
}

bool standsForNoPart(const std::optional<QString> &status)
{
    return status && noPartStatuses().contains(*status);
}

BoundCondition standsForPart(const QString &alias)
{
    const QString a = prefixed(alias);
    QVariantList statuses;
    for (const QString &status : noPartStatuses())
        statuses.append(status);
    // A counted position stands for the parts of its counts, which no demand takes one by one;
    // but one that a car's completion assembled (before counted positions were refused there)
    // is what filled the demand it was put on, and no other part is assembled on that again.
    const BoundCondition single = CountedPosition::notCounted(alias);
    return {QStringLiteral("%1lastprocess<>0 AND (%1status IS NULL OR %1status NOT IN (%2)) "
                           "AND (%1status=? OR %3)")
                .arg(a, valueMarks(statuses.size()), single.sql),
            statuses + QVariantList{PartWord::Assembled} + single.params};
}

BoundCondition fillsItsDemand(const QString &alias)
{
    const QString later = alias + QStringLiteral("_later");
    const BoundCondition own = standsForPart(alias);
    const BoundCondition other = standsForPart(later);
    return {QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM jig_detail %2 "
                           "WHERE %2.demand_id=%3.demand_id AND %2.id>%3.id AND %4)")
                .arg(own.sql, later, alias, other.sql),
            own.params + other.params};
}

} // namespace DemandFill

std::optional<Row> demandFiller(Db &db, qint64 demandId)
{
    const QHash<qint64, Row> found = demandFillers(db, {demandId});
    const auto it = found.constFind(demandId);
    if (it == found.constEnd())
        return std::nullopt;
    return *it;
}

QHash<qint64, Row> demandFillers(Db &db, const QVector<qint64> &demandIds)
{
    const BoundCondition fills = DemandFill::fillsItsDemand(QStringLiteral("f"));
    QHash<qint64, Row> fillers;
    for (const QVariantList &block : valueBlocks(realDemands(demandIds), demandsPerStatement)) {
        const QString sql = fillersSql.arg(valueMarks(block.size()), fills.sql);
        for (const Row &part : db.query(sql, block + fills.params))
            fillers.insert(part.integer(QStringLiteral("demand_id")), part);
    }
    return fillers;
}

void holdDemands(Db &db, const QVector<qint64> &demandIds)
{
    holdRows(db, QStringLiteral("demand"), realDemands(demandIds));
}

qint64 leaveDemandTo(Db &db, qint64 demandId, qint64 partId)
{
    if (!isRealDemand(demandId))
        return 0;
    const BoundCondition stands = DemandFill::standsForPart(QStringLiteral("jig_detail"));
    return db.exec(leaveSql.arg(stands.sql),
                   QVariantList{PartWord::Rework, Detached, NoDemand, demandId, partId,
                                PartWord::Assembled}
                       + stands.params);
}

bool filledByAnother(Db &db, qint64 demandId, qint64 partId, bool atLastProcess)
{
    if (!atLastProcess || !isRealDemand(demandId))
        return false;
    const std::optional<Row> filler = demandFiller(db, demandId);
    return filler && filler->integer(QStringLiteral("id")) != partId;
}

void holdParts(Db &db, const QVector<qint64> &partIds)
{
    holdRows(db, QStringLiteral("jig_detail"), sortedIds(partIds));
}

QString reprintLocation(const QString &cell)
{
    return cell + QStringLiteral(" reprint");
}

const QString &reprintHistoryStatus()
{
    static const QString status = QStringLiteral("OK");
    return status;
}

std::optional<qint64> reprintOf(Db &db, qint64 partId)
{
    const Recordset marked = db.query(mislabelRowSql, {partId, PartWord::MisLabel});
    if (marked.isEmpty())
        return std::nullopt;
    const Row &m = marked.first();
    const Recordset reprint =
        db.query(reprintRowSql, {m.integer(QStringLiteral("id")), m.value(QStringLiteral("at")),
                                 m.value(QStringLiteral("line")),
                                 reprintLocation(m.text(QStringLiteral("location"))),
                                 reprintHistoryStatus()});
    if (reprint.isEmpty())
        return std::nullopt;
    return reprint.first().integer(QStringLiteral("jig_detail_id"));
}

QString noPartReason(Db &db, qint64 partId, const QString &status)
{
    if (status == PartWord::MisLabel) {
        if (const std::optional<qint64> reprint = reprintOf(db, partId)) {
            return QStringLiteral("This part has already been relabelled as part %1.")
                .arg(*reprint);
        }
        return QStringLiteral("This part has already been relabelled.");
    }
    if (status == PartWord::Reordered)
        return QStringLiteral("This number stands for no part: the part was reordered.");
    return QStringLiteral("This number stands for no part: its position went into the line "
                          "empty.");
}
