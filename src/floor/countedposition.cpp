#include "countedposition.h"

#include "partstatus.h"

#include "platform/sqllists.h"

namespace {

constexpr qsizetype idsPerStatement = 100;

// The header of a jig of one part a position: isCountedJig() false.
const QString onePartJigSql = QStringLiteral("%1.batchtype = ?");
// isCountedJig() of the row's jig, a jig without a batch type included: 1 or 0, and 0 for a
// row without a jig header. Each row asks its own header by its key. (As an EXISTS the
// PostgreSQL server may answer it as a join that reads every counted jig's header, tens of
// thousands, for the few rows a cell asks about: it misjudges how few rows those are.)
const QString countedFlagSql = QStringLiteral(
    "COALESCE((SELECT CASE WHEN %3 THEN 0 ELSE 1 END FROM jig_header %2 "
    "WHERE %2.id = %1.jig_id), 0)");

// The position's place on its jig is its place in id order, as the unloading cell lists it;
// its counts are those of its first count row; where its jig is, that of the jig's latest plan
// row.
const QString countedPartSql = QStringLiteral(
    "SELECT jd.id AS id, h.jigcode AS jigcode, "
    "(SELECT COUNT(*) FROM jig_detail o WHERE o.jig_id = jd.jig_id AND o.id <= jd.id) "
    "AS position, c.loaded AS loaded, c.p_ok AS p_ok, c.p_ng AS p_ng, "
    "c.p_rework AS p_rework, "
    "(SELECT p.status FROM plan p WHERE p.jig_id = jd.jig_id ORDER BY p.id DESC LIMIT 1) "
    "AS plan_status "
    "FROM jig_detail jd JOIN jig_header h ON h.id = jd.jig_id "
    "LEFT JOIN jig_detail_parts c ON c.id = (SELECT MIN(c1.id) FROM jig_detail_parts c1 "
    "WHERE c1.jig_detail_id = jd.id) "
    "WHERE jd.id = ? AND %1");
const QString partsWithFlagSql =
    QStringLiteral("SELECT jd.*, %2 AS %3 FROM jig_detail jd WHERE jd.id IN (%1)");

std::optional<qint64> optionalInteger(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.integer(column);
}

} // namespace

namespace CountedPosition {

bool isCountedJig(const QString &batchtype)
{
    return batchtype != BatchKind::OnePerPosition;
}

BoundCondition onePartJig(const QString &headerAlias)
{
    return {onePartJigSql.arg(headerAlias), {BatchKind::OnePerPosition}};
}

BoundCondition countedFlag(const QString &alias)
{
    const QString header = alias + QStringLiteral("_jig");
    const BoundCondition onePart = onePartJig(header);
    return {countedFlagSql.arg(alias, header, onePart.sql), onePart.params};
}

BoundCondition isCounted(const QString &alias)
{
    const BoundCondition flag = countedFlag(alias);
    return {flag.sql + QStringLiteral(" = 1"), flag.params};
}

BoundCondition notCounted(const QString &alias)
{
    const BoundCondition flag = countedFlag(alias);
    return {flag.sql + QStringLiteral(" = 0"), flag.params};
}

bool flagged(const Row &row)
{
    return row.integer(flagColumn) != 0;
}

} // namespace CountedPosition

QString CountedPart::partsText() const
{
    if (parts() == 0)
        return QStringLiteral("no parts");
    return parts() == 1 ? QStringLiteral("1 part") : QStringLiteral("%1 parts").arg(parts());
}

QString CountedPart::reason() const
{
    const QString what = QStringLiteral("Part %1 is position %2 of the counted jig %3")
                             .arg(partId)
                             .arg(position)
                             .arg(jig);
    if (stillPlanned()) {
        return what
            + QStringLiteral(", which has not been loaded yet: its jig's load and unload will "
                             "count the parts on it, not part by part.");
    }
    if (!loaded)
        return what + QStringLiteral(": no parts were loaded on it, so it stands for none.");
    // Only a position another cell moved while its jig was in the line (before the stock
    // cells refused counted positions) is left without counts by its jig's unload.
    if (!ok && planStatus == PlanStatus::Unloaded) {
        return what
            + QStringLiteral(" and stands for %1; another cell moved it while its jig was in "
                             "the line, so its jig's unload left it as it was and booked none "
                             "of them.")
                  .arg(partsText());
    }
    if (ok) {
        return what
            + QStringLiteral(" and stands for %1 (%2 OK, %3 NG, %4 Rework), which its jig's "
                             "unload booked by count, not part by part.")
                  .arg(partsText())
                  .arg(*ok)
                  .arg(ng)
                  .arg(rework);
    }
    return what
        + QStringLiteral(" and stands for %1, which its jig's unload books by count, not part "
                         "by part.")
              .arg(partsText());
}

std::optional<CountedPart> countedPosition(Db &db, qint64 partId)
{
    const BoundCondition counted = CountedPosition::isCounted(QStringLiteral("jd"));
    const Recordset rows =
        db.query(countedPartSql.arg(counted.sql), QVariantList{partId} + counted.params);
    if (rows.isEmpty())
        return std::nullopt;
    const Row &row = rows.first();
    CountedPart part;
    part.partId = partId;
    part.jig = row.text(QStringLiteral("jigcode"));
    part.position = row.integer(QStringLiteral("position"));
    part.loaded = optionalInteger(row, QStringLiteral("loaded"));
    part.planStatus = optionalInteger(row, QStringLiteral("plan_status"));
    // The unload writes the three counts together.
    if (!row.isNull(QStringLiteral("p_ok")) || !row.isNull(QStringLiteral("p_ng"))
        || !row.isNull(QStringLiteral("p_rework"))) {
        part.ok = row.integer(QStringLiteral("p_ok"));
        part.ng = row.integer(QStringLiteral("p_ng"));
        part.rework = row.integer(QStringLiteral("p_rework"));
    }
    return part;
}

QHash<qint64, Row> readPartRowsFlagged(Db &db, const QVector<qint64> &partIds)
{
    QVariantList ids;
    for (const qint64 id : partIds)
        ids.append(id);
    const BoundCondition flag = CountedPosition::countedFlag(QStringLiteral("jd"));
    QHash<qint64, Row> found;
    for (const QVariantList &block : valueBlocks(ids, idsPerStatement)) {
        const QString sql =
            partsWithFlagSql.arg(valueMarks(block.size()), flag.sql, CountedPosition::flagColumn);
        for (const Row &row : db.query(sql, flag.params + block))
            found.insert(row.integer(QStringLiteral("id")), row);
    }
    return found;
}
