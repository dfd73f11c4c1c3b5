#include "colourcorrection.h"

#include "floor/partstatus.h"

namespace {

const QString headerSql = QStringLiteral("SELECT * FROM jig_header WHERE id=?");
// A part without a link fills no demand either.
const QString demandPartsSql = QStringLiteral(
    "SELECT * FROM jig_detail WHERE jig_id=? AND demand_id<>? AND demand_id<>? ORDER BY id");
const QStringList linkColumns = {QStringLiteral("history_id"), QStringLiteral("demand_id")};

} // namespace

ColourCorrection::ColourCorrection(Db &db) : m_db(db)
{
}

const QVector<ColourLine> &ColourCorrection::load()
{
    m_colours = allColourLines(m_db);
    m_touched.reset();
    m_page.setPosition(1);
    return m_colours;
}

void ColourCorrection::start()
{
    m_touched.reset();
}

void ColourCorrection::touch(int index)
{
    if (index >= 0 && index < m_colours.size())
        m_touched = index;
}

std::optional<QString> ColourCorrection::chosen() const
{
    if (!m_touched)
        return std::nullopt;
    const std::optional<QString> colour = pickcolour(m_colours, *m_touched);
    if (!colour || colour->isEmpty())
        return std::nullopt;
    return colour;
}

ColourCorrection::Outcome ColourCorrection::select(qint64 jigId)
{
    const std::optional<QString> colour = chosen();
    if (!colour)
        return Outcome::NoColour;
    Transaction tx(m_db);
    const Recordset header = m_db.query(headerSql, {jigId});
    if (header.isEmpty() || header.first().text(QStringLiteral("colour")) == *colour)
        return Outcome::Unchanged;
    const Row &jig = header.first();
    m_db.updateRead(QStringLiteral("jig_header"), jig, {{QStringLiteral("colour"), *colour}});

    // The slot written is the one of the jig's own route step.
    const qint64 route = jig.integer(QStringLiteral("route_sequence"));
    const Recordset parts = m_db.query(demandPartsSql, {jigId, NoDemand, Detached});
    QVector<SlotWrite> slotWrites;
    QVector<QVariantList> links;
    for (const Row &part : parts) {
        slotWrites.append({part.integer(QStringLiteral("demand_id")), route, unallocated});
        QVariantList values(linkColumns.size());
        for (const auto &[name, value] : detachpart(part, NoDemand))
            values[linkColumns.indexOf(name)] = value;
        links.append(values);
    }
    if (!parts.isEmpty()) {
        setjigstatuses(m_db, slotWrites);
        m_db.updateReadMany(QStringLiteral("jig_detail"), parts.rows, linkColumns, links);
    }
    tx.commit();
    return Outcome::Corrected;
}
