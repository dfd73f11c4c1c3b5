#include "relabelrules.h"

#include "floor/countedposition.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "platform/station.h"
#include "status/statuschangerules.h"

const QString RelabelRules::selectPartMessage = QStringLiteral("Please select a part");
const QString RelabelRules::selectColourMessage = QStringLiteral("Please select a colour");
const QString RelabelRules::noRightMessage =
    QStringLiteral("Only a user with the relabel right may relabel parts");
const QString RelabelRules::changedElsewhereMessage = QStringLiteral(
    "This part was changed at another station while you worked on it. No label was made: "
    "please scan it again.");
const QString RelabelRules::reprintMarker = QStringLiteral("****RL****");
const QString RelabelRules::mislabelStatus = QStringLiteral("Mis-label");

namespace {

const QString oldJigQuery = QStringLiteral("SELECT jig_id, status FROM jig_detail WHERE id=?");
const QString oldPartQuery =
    QStringLiteral("SELECT * FROM jig_detailwithlinecolour WHERE id=?");
// Of several set-up rows the latest entered gives the route, so every station agrees.
const QString colourRouteQuery = QStringLiteral(
    "SELECT route_sequence FROM partsetup WHERE code=? AND islast<>0 AND exclusion=? "
    "ORDER BY id DESC");
const QString anyColourRouteQuery = QStringLiteral(
    "SELECT route_sequence FROM partsetup WHERE code=? AND islast<>0 ORDER BY id DESC");
const QString jigCheckQuery =
    QStringLiteral("SELECT * FROM jig_detailwithlinecolour2 WHERE jig_id=? ORDER BY id");

// The reprint jig: one position, no plan row, through no line.
const QString reprintJig = QStringLiteral("Reprint");

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

RelabelRules::RelabelRules(Db &db, const QString &mycell, const StationSettings &settings,
                           const Operator &signedOn, qint32 mypartid)
    : m_db(db), m_cell(mycell), m_settings(settings), m_signedOn(signedOn),
      m_mypartid(mypartid)
{
}

const QVector<PartCodeLine> &RelabelRules::readParts()
{
    m_parts = partCodeLines(m_db);
    return m_parts;
}

const QVector<ColourLine> &RelabelRules::readAllColours()
{
    m_colours = allColourLines(m_db);
    return m_colours;
}

qint64 RelabelRules::readOldJigId()
{
    const Recordset rows = m_db.query(oldJigQuery, {m_mypartid});
    m_oldFound = m_mypartid != 0 && !rows.isEmpty();
    m_oldJigId = 0;
    m_oldStatus.reset();
    if (m_oldFound) {
        const Row &part = rows.first();
        m_oldJigId = part.integer(QStringLiteral("jig_id"));
        if (!part.isNull(QStringLiteral("status")))
            m_oldStatus = part.text(QStringLiteral("status"));
    }
    return m_oldJigId;
}

bool RelabelRules::pickPart(int index)
{
    const std::optional<PartCodeLine> picked = pickpartcode(m_parts, index);
    if (!picked)
        return false;
    m_code = picked->code;
    m_description = picked->description;
    m_colour = QStringLiteral(" ");
    return true;
}

const QVector<ColourLine> &RelabelRules::readPartColours()
{
    m_colours = demandColourLines(m_db, {m_code});
    return m_colours;
}

bool RelabelRules::pickColour(int index)
{
    const std::optional<QString> picked = pickcolour(m_colours, index);
    if (!picked)
        return false;
    m_colour = *picked;
    return true;
}

QString RelabelRules::choice() const
{
    return choiceLine(m_code, m_description, m_colour);
}

std::optional<RelabelRules::OldPart> RelabelRules::readOldPart()
{
    if (m_mypartid == 0)
        return std::nullopt;
    const Recordset rows = m_db.query(oldPartQuery, {m_mypartid});
    if (rows.isEmpty())
        return std::nullopt;
    const Row &row = rows.first();
    OldPart old;
    old.id = row.integer(QStringLiteral("id"));
    if (!row.isNull(QStringLiteral("route_sequence")))
        old.route = row.integer(QStringLiteral("route_sequence"));
    // A part without a demand link fills no demand, as 0 and 999 say.
    const qint64 demand = row.integer(QStringLiteral("demand_id"));
    if (isRealDemand(demand))
        old.realDemand = demand;
    old.atLastProcess = row.integer(QStringLiteral("lastprocess")) != 0;
    return old;
}

qint64 RelabelRules::setupRoute()
{
    for (const auto &[sql, params] :
         {std::pair{colourRouteQuery, QVariantList{m_code, m_colour}},
          std::pair{anyColourRouteQuery, QVariantList{m_code}}}) {
        const Recordset rows = m_db.query(sql, params);
        if (!rows.isEmpty())
            return rows.first().integer(QStringLiteral("route_sequence"));
    }
    return defaultRoute;
}

RelabelResult RelabelRules::printLabel()
{
    RelabelResult result;
    // The right of whoever is signed on when the label is asked for: a badge scanned since
    // the screen opened counts.
    if (!m_signedOn.canrelabel)
        result.refusal = noRightMessage;
    else if (blank(m_code))
        result.refusal = selectPartMessage;
    else if (blank(m_colour))
        result.refusal = selectColourMessage;
    if (!result.done())
        return result;

    // A new part is made only in the place of one that is there, once.
    if (!m_oldFound) {
        result.refusal = StatusChangeRules::notFoundMessage;
        return result;
    }
    // A new part of one would leave the rest of a counted position's parts in no record.
    if (const std::optional<CountedPart> counted = countedPosition(m_db, m_mypartid)) {
        result.refusal = counted->reason() + QStringLiteral(" No label was made.");
        return result;
    }
    if (DemandFill::standsForNoPart(m_oldStatus)) {
        result.refusal = noPartReason(m_db, m_mypartid, *m_oldStatus);
        return result;
    }
    Transaction tx(m_db);
    // The demand the old part fills is held before its row is written: a Mis-label no longer
    // fills it.
    const std::optional<OldPart> seen = readOldPart();
    if (seen && seen->realDemand)
        holdDemands(m_db, {*seen->realDemand});
    // Asked before the mark, which takes the old part off its demand: a part behind its
    // repaint leaves the repaint's slot as it is.
    const bool fillsDemand = seen && seen->realDemand
        && !filledByAnother(m_db, *seen->realDemand, seen->id, seen->atLastProcess);
    // The old part is marked first, and only while it has the status the screen read: of two
    // stations relabelling one part, the second finds it moved and makes nothing.
    if (!savePartWhileStatus(m_db, m_mypartid, m_oldStatus,
                             {{QStringLiteral("status"), mislabelStatus}})) {
        const bool gone = m_db.query(oldJigQuery, {m_mypartid}).isEmpty();
        result.refusal = gone ? StatusChangeRules::notFoundMessage : changedElsewhereMessage;
        return result;
    }
    const std::optional<OldPart> old = readOldPart();
    if (!old) {
        result.refusal = StatusChangeRules::notFoundMessage;
        return result;
    }
    // Moved to another demand between the two reads: the one held is not the one it leaves.
    if (seen && old->realDemand != seen->realDemand) {
        result.refusal = changedElsewhereMessage;
        return result;
    }
    writeRelabel(*old, fillsDemand, result);
    tx.commit();

    m_mypartid = 0;
    m_oldFound = false;
    LabelJob job;
    const QString newId = QString::number(result.newPartId);
    job.writelabel(newId, m_description, m_colour, reprintMarker, m_code);
    result.label = job.save(m_settings, newId);
    return result;
}

void RelabelRules::writeRelabel(const OldPart &old, bool fillsDemand, RelabelResult &result)
{
    result.route = old.route ? *old.route : setupRoute();
    if (old.realDemand && fillsDemand)
        setjigstatus(m_db, *old.realDemand, old.route.value_or(0), mislabelStatus);

    result.newJigId = m_db.insert(QStringLiteral("jig_header"),
                                  {{QStringLiteral("jigcode"), reprintJig},
                                   {QStringLiteral("status"), mislabelStatus},
                                   {QStringLiteral("description"), m_description},
                                   {QStringLiteral("colour"), m_colour},
                                   {QStringLiteral("line"), reprintJig},
                                   {QStringLiteral("route_sequence"), result.route},
                                   {QStringLiteral("runrate"), 1},
                                   {QStringLiteral("batchtype"), BatchKind::OnePerPosition}});
    result.newPartId = m_db.insert(QStringLiteral("jig_detail"),
                                   {{QStringLiteral("jig_id"), result.newJigId},
                                    {QStringLiteral("code"), m_code},
                                    {QStringLiteral("status"), m_cell},
                                    {QStringLiteral("demand_id"), NoDemand},
                                    {QStringLiteral("lastprocess"), 1},
                                    {QStringLiteral("parts"), 1}});

    addaudits(m_db, m_cell, m_signedOn,
              {AuditRow{NoDemand, reprintLocation(m_cell), reprintHistoryStatus(),
                        result.newPartId, result.route, 1},
               AuditRow{old.realDemand.value_or(NoDemand), m_cell, mislabelStatus, old.id,
                        result.route, 1}});
}

QVector<JigCheckRow> RelabelRules::jigcheck()
{
    QVector<JigCheckRow> rows;
    for (const Row &row : m_db.query(jigCheckQuery, {m_oldJigId})) {
        rows.append({row.integer(QStringLiteral("jig_id")), row.integer(QStringLiteral("id")),
                     row.text(QStringLiteral("partsetup_description")),
                     row.text(QStringLiteral("colour")), row.text(QStringLiteral("status"))});
    }
    return rows;
}
