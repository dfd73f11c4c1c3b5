#include "expstock.h"

#include "platform/sqllists.h"

namespace {

const QString mezzanine = QStringLiteral("Mezzanine");
const QString polishPrefix = QStringLiteral("Polish");
// Every text that begins with "Polish" sorts from "Polish" up to, not including, "Polisi":
// the range lets the engine read those statuses from the index; the prefix test decides.
const QString afterPolish = QStringLiteral("Polisi");
const QString unloaded = QStringLiteral("Unloaded");
const QString loaded = QStringLiteral("Loaded");

// Codes per snapshot statement, so that a long list never makes one statement of any size.
constexpr qsizetype codesPerStatement = 400;
constexpr qsizetype idsPerStatement = 500;

// The parts of the codes in the stock areas, read through the index of code and status: of
// each code, colour and area the oldest ones, as many as the code wants. Each part once, from its first
// row in the view of parts on jigs (a jig planned more than once has a row per plan row, a code
// with more than one parts row a row per parts row).
const QString snapshotSql = QStringLiteral(R"(
    INSERT INTO expstock (station, id, jig_id, code, status, line, jig_header_description,
        fcastout, colour, expr1, partsetup_description, demand_id, history_id, route_sequence,
        firstofbatchtype, parts, lastprocess, generictype, finalcar_id, excludefromassy,
        utilised)
    SELECT CAST(? AS TEXT), f.id, f.jig_id, f.code, f.status, f.line,
        f.jig_header_description, f.fcastout, f.colour, f.expr1, f.partsetup_description,
        f.demand_id, f.history_id, f.route_sequence, f.firstofbatchtype, f.parts,
        f.lastprocess, f.generictype, f.finalcar_id, f.excludefromassy, 0
    FROM (SELECT v.id AS id, v.jig_id AS jig_id, v.code AS code, v.status AS status,
            v.line AS line, v."jig_header.description" AS jig_header_description,
            v.fcastout AS fcastout, v.colour AS colour, v.expr1 AS expr1,
            v."partsetup.description" AS partsetup_description, v.demand_id AS demand_id,
            v.history_id AS history_id, v.route_sequence AS route_sequence,
            v.batchtype AS firstofbatchtype, v.parts AS parts, v.lastprocess AS lastprocess,
            pt.generictype AS generictype, v.finalcar_id AS finalcar_id,
            pt.excludefromassy AS excludefromassy,
            ROW_NUMBER() OVER (PARTITION BY v.id, v.finalcar_id
                               ORDER BY v.plan_id, pt.id) AS nth
          FROM jig_detailwithlinecolour1 v
          LEFT JOIN parts pt ON pt.code = v.code
          WHERE v.id IN (
            SELECT r.id FROM (
              SELECT u.id AS id, ROW_NUMBER() OVER (PARTITION BY u.code, u.colour, u.area
                                                    ORDER BY u.id) AS place,
                CASE u.code %2 ELSE 0 END AS wanted
              FROM (SELECT x.id AS id, x.code AS code, h.colour AS colour,
                      CASE WHEN x.status = ? THEN 0 WHEN x.status = ? THEN 2 ELSE 3 END AS area
                    FROM jig_detail x
                    JOIN jig_header h ON h.id = x.jig_id
                    WHERE x.code IN (%1) AND x.status IN (?, ?, ?)
                    UNION ALL
                    SELECT x.id, x.code, h.colour, 1
                    FROM jig_detail x
                    JOIN jig_header h ON h.id = x.jig_id
                    WHERE x.code IN (%1) AND x.status >= ? AND x.status < ?
                      AND substr(x.status, 1, 6) = ?) u) r
            WHERE r.place <= r.wanted)) f
    WHERE f.nth = 1)");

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
    // Two boards of one station rebuild one after the other: the second replaces the rows
    // the first committed rather than adding its own beside them. (SQLite takes its one
    // writer lock with the transaction.)
    if (m_db.isPostgres()) {
        m_db.query(QStringLiteral("SELECT pg_advisory_xact_lock(7421029, hashtext(?))"),
                   {m_station});
    }
    m_db.exec(QStringLiteral("DELETE FROM expstock WHERE station=?"), {m_station});
    for (qsizetype first = 0; first < needs.size(); first += codesPerStatement)
        insertSnapshot(needs.mid(first, codesPerStatement));
}

void StockTable::insertSnapshot(const QVector<StockNeed> &needs)
{
    QVariantList params{m_station};
    QStringList wanted;
    for (const StockNeed &need : needs) {
        wanted.append(QStringLiteral("WHEN ? THEN ?"));
        params << need.code << need.units;
    }
    QVariantList codes;
    for (const StockNeed &need : needs)
        codes.append(need.code);
    params << mezzanine << unloaded << codes << mezzanine << unloaded << loaded << codes
           << polishPrefix << afterPolish << polishPrefix;
    m_db.exec(snapshotSql.arg(valueMarks(needs.size()), wanted.join(QLatin1Char(' '))), params);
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
