#include "colourcorrection.h"

#include "unloaddialogrules.h"

#include "floor/demandfill.h"
#include "floor/partstatus.h"

namespace {

// The jig's plan row, held while it is still in the line: an Unload of the same jig at
// another station waits for the correction, and a correction after an Unload finds nothing.
const QString holdPlanSql =
    QStringLiteral("UPDATE plan SET rowver=rowver WHERE id=? AND status=?");
const QString headerSql = QStringLiteral("SELECT * FROM jig_header WHERE id=?");
const QString partsSql = QStringLiteral("SELECT * FROM jig_detail WHERE jig_id=? ORDER BY id");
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

QString ColourCorrection::partsChangedMessage()
{
    return QStringLiteral("The parts of this jig were changed at another station since it was "
                          "opened, so its colour has not been corrected. Please open it again.");
}

ColourCorrection::Outcome ColourCorrection::select(const UnloadDialogRules &dialog)
{
    const std::optional<QString> colour = chosen();
    if (!colour)
        return Outcome::NoColour;
    if (!dialog.hasJig())
        return Outcome::Unchanged;
    const qint64 jigId = dialog.pick().jigId;
    Transaction tx(m_db);
    if (m_db.exec(holdPlanSql, {dialog.pick().planId, PlanStatus::Loaded}) == 0)
        return Outcome::AlreadyUnloaded;
    // The parts leave their demands: both are held before the part rows are read.
    holdPartsAsRead(m_db, dialog.partsAsRead());
    // Every part of the jig as the dialog read it, and none besides.
    const Recordset parts = m_db.query(partsSql, {jigId});
    QHash<qint64, Row> found;
    for (const Row &part : parts)
        found.insert(part.integer(QStringLiteral("id")), part);
    if (found.size() != dialog.partsAsRead().size()
        || firstChangedPart(dialog.partsAsRead(), found)) {
        return Outcome::PartsChanged;
    }
    const Recordset header = m_db.query(headerSql, {jigId});
    if (header.isEmpty() || header.first().text(QStringLiteral("colour")) == *colour)
        return Outcome::Unchanged;
    const Row &jig = header.first();
    m_db.updateRead(QStringLiteral("jig_header"), jig, {{QStringLiteral("colour"), *colour}});

    // The slot written is the one of the jig's own route step. A part without a link fills
    // no demand either.
    const qint64 route = jig.integer(QStringLiteral("route_sequence"));
    QVector<Row> filling;
    QVector<SlotWrite> slotWrites;
    QVector<QVariantList> links;
    for (const Row &part : parts) {
        const qint64 demand = part.integer(QStringLiteral("demand_id"));
        if (part.isNull(QStringLiteral("demand_id")) || !isRealDemand(demand))
            continue;
        filling.append(part);
        slotWrites.append({demand, route, unallocated});
        QVariantList values(linkColumns.size());
        for (const auto &[name, value] : detachpart(part, NoDemand))
            values[linkColumns.indexOf(name)] = value;
        links.append(values);
    }
    if (!filling.isEmpty()) {
        setjigstatuses(m_db, slotWrites);
        m_db.updateReadMany(QStringLiteral("jig_detail"), filling, linkColumns, links);
    }
    tx.commit();
    return Outcome::Corrected;
}
