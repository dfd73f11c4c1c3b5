#include "expstock.h"

#include "floor/countedposition.h"
#include "platform/sqllists.h"

namespace {

const QString mezzanine = QStringLiteral("Mezzanine");
const QString polishPrefix = QStringLiteral("Polish");
// Every text that begins with "Polish" sorts from "Polish" up to, not including, "Polisi":
// the range lets the engine read those statuses from the index; the prefix test decides.
const QString afterPolish = QStringLiteral("Polisi");
const QString unloaded = QStringLiteral("Unloaded");
const QString loaded = QStringLiteral("Loaded");

// Codes and parts per statement, so that a long list never makes one statement of any size.
constexpr qsizetype codesPerStatement = 400;
constexpr qsizetype idsPerStatement = 500;

// The parts of the codes that stand in a stock area, read through the index of code and
// status (the colour is the jig's): of each code, colour and area the oldest ones, as many as
// the code wants. A counted position is no unit to serve a car with.
const QString offeredSql = QStringLiteral(R"(
    SELECT r.id AS id FROM (
      SELECT u.id AS id, ROW_NUMBER() OVER (PARTITION BY u.code, u.colour, u.area
                                            ORDER BY u.id) AS place,
        CASE u.code %2 ELSE 0 END AS wanted
      FROM (SELECT x.id AS id, x.code AS code,
              (SELECT h.colour FROM jig_header h WHERE h.id = x.jig_id) AS colour,
              CASE WHEN x.status = ? THEN 0 WHEN x.status = ? THEN 2 ELSE 3 END AS area
            FROM jig_detail x
            WHERE x.code IN (%1) AND x.status IN (?, ?, ?) AND %3
            UNION ALL
            SELECT x.id, x.code, (SELECT h.colour FROM jig_header h WHERE h.id = x.jig_id), 1
            FROM jig_detail x
            WHERE x.code IN (%1) AND x.status >= ? AND x.status < ?
              AND substr(x.status, 1, 6) = ? AND %3) u) r
    WHERE r.place <= r.wanted)");

// The parts' rows of the view of parts on jigs (one row per part), with the family and the
// assembly exclusion of the first parts row of each code.
const QString snapshotSql = QStringLiteral(R"(
    INSERT INTO expstock (station, id, jig_id, code, status, line, jig_header_description,
        fcastout, colour, expr1, partsetup_description, demand_id, history_id, route_sequence,
        firstofbatchtype, parts, lastprocess, generictype, finalcar_id, excludefromassy,
        utilised)
    SELECT CAST(? AS TEXT), v.id, v.jig_id, v.code, v.status, v.line,
        v."jig_header.description", v.fcastout, v.colour, v.expr1, v."partsetup.description",
        v.demand_id, v.history_id, v.route_sequence, v.batchtype, v.parts, v.lastprocess,
        (SELECT pt.generictype FROM parts pt WHERE pt.code = v.code ORDER BY pt.id LIMIT 1),
        v.finalcar_id,
        (SELECT pt.excludefromassy FROM parts pt WHERE pt.code = v.code
         ORDER BY pt.id LIMIT 1),
        0
    FROM jig_detailwithlinecolour1 v
    WHERE v.id IN (%1))");

} // namespace

std::optional<StockArea> stockAreaOf(const QString &status)
{
    if (status == mezzanine)
        return StockArea::Mezzanine;
    if (status.startsWith(polishPrefix))
        return StockArea::Polishing;
    if (status == unloaded)
        return StockArea::Unloaded;
    if (status == loaded)
        return StockArea::Loaded;
    return std::nullopt;
}

StockTable::StockTable(Db &db, const QString &station) : m_db(db), m_station(station) {}

void StockTable::calculate(const QVector<StockNeed> &needs)
{
    if (m_db.isPostgres()) {
        // Two boards of one station rebuild one after the other: the second replaces the
        // rows the first committed rather than adding its own beside them. (SQLite takes its
        // one writer lock with the transaction.)
        m_db.query(QStringLiteral("SELECT pg_advisory_xact_lock(7421029, hashtext(?))"),
                   {m_station});
    }
    m_db.exec(QStringLiteral("DELETE FROM expstock WHERE station=?"), {m_station});
    QVariantList parts;
    for (qsizetype first = 0; first < needs.size(); first += codesPerStatement)
        parts += offeredParts(needs.mid(first, codesPerStatement));
    for (const QVariantList &block : valueBlocks(parts, idsPerStatement)) {
        m_db.exec(snapshotSql.arg(valueMarks(block.size())),
                  QVariantList{m_station} + block);
    }
}

QVariantList StockTable::offeredParts(const QVector<StockNeed> &needs)
{
    QVariantList params;
    QStringList wanted;
    QVariantList codes;
    for (const StockNeed &need : needs) {
        wanted.append(QStringLiteral("WHEN ? THEN ?"));
        params << need.code << need.units;
        codes.append(need.code);
    }
    const BoundCondition single = CountedPosition::notCounted(QStringLiteral("x"));
    params << mezzanine << unloaded << codes << mezzanine << unloaded << loaded << single.params
           << codes << polishPrefix << afterPolish << polishPrefix << single.params;
    QVariantList ids;
    const Recordset rs = m_db.query(offeredSql.arg(valueMarks(needs.size()),
                                                   wanted.join(QLatin1Char(' ')), single.sql),
                                    params);
    for (const Row &r : rs)
        ids.append(r.integer(QStringLiteral("id")));
    return ids;
}

QVector<StockUnit> StockTable::freeUnits()
{
    const Recordset rs = m_db.query(
        QStringLiteral("SELECT id, code, colour, status FROM expstock "
                       "WHERE station=? AND utilised=0 ORDER BY id"),
        {m_station});
    QVector<StockUnit> units;
    units.reserve(rs.size());
    for (const Row &r : rs) {
        const std::optional<StockArea> area = stockAreaOf(r.text(QStringLiteral("status")));
        if (!area)
            continue;
        units.append({r.integer(QStringLiteral("id")), r.text(QStringLiteral("code")),
                      r.text(QStringLiteral("colour")), *area});
    }
    return units;
}

void StockTable::markUtilised(const QVector<qint64> &ids)
{
    QVariantList values;
    for (qint64 id : ids)
        values.append(id);
    for (const QVariantList &block : valueBlocks(values, idsPerStatement)) {
        m_db.exec(QStringLiteral("UPDATE expstock SET utilised=1 WHERE station=? AND id IN (%1)")
                      .arg(valueMarks(block.size())),
                  QVariantList{m_station} + block);
    }
}
