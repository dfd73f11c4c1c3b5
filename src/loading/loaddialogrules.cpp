/*
 * Holds one opening of the load dialog and turns it into database rows. open() reads the jig's
 * positions and resets every held answer; the toggle, answer and count methods then change only
 * that in-memory list. Nothing reaches the database until load(), which moves the plan row first
 * and, only when that succeeds, writes the position rows and the out-of-sequence row in the same
 * transaction. cancel() and an AlreadyLoaded result close the opening without writing, and the
 * next open() starts from a fresh list.
 */
#include "loaddialogrules.h"

#include "floor/countedposition.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"

#include "platform/clock.h"
#include "platform/station.h"

namespace {

const QString positionsSql = QStringLiteral(
    "SELECT * FROM jig_detailwithlinecolour2 WHERE jig_id=? ORDER BY id");
// The jig goes into the line only while it is still planned: a second station that loads
// the same jig finds nothing to move.
const QString movePlanSql = QStringLiteral(
    "UPDATE plan SET status=?, fcastin=?, fcastout=?, rowver=rowver+1 WHERE id=? AND status=?");

} // namespace

LoadDialogRules::LoadDialogRules(Db &db, QString cell, const Operator &signedOn)
    : m_db(db), m_cell(std::move(cell)), m_operator(signedOn)
{
}

void LoadDialogRules::open(const PlanPick &pick, bool skipcheck)
{
    const Recordset rs = m_db.query(positionsSql, {pick.jigId});
    m_pick = pick;
    m_open = true;
    m_quantityMode = CountedPosition::isCountedJig(pick.batchtype);
    // Row 1 is never asked about. For example, row 3 with skipcheck set asks, and a Load then
    // writes jigsahead as 3 - 1 = 2.
    m_asksOutOfSequence = skipcheck && pick.row != 1;
    m_outOfSequenceReason.clear();
    m_outOfSequenceAt = {};
    m_positions.clear();
    // The positions are rebuilt in the query's id order, and the jig grid's row indexes follow
    // that order.
    for (const Row &row : rs) {
        JigPosition p;
        p.partId = row.integer(QStringLiteral("id"));
        p.demandId = row.integer(QStringLiteral("demand_id"));
        p.route = row.integer(QStringLiteral("route_sequence"));
        p.code = row.text(QStringLiteral("code"));
        p.description = row.text(QStringLiteral("partsetup_description"));
        p.colour = row.text(QStringLiteral("colour"));
        p.status = row.text(QStringLiteral("status"));
        // A position listed Empty starts red. In quantity mode it keeps that colour, because
        // toggle refuses to change it.
        p.red = p.status == PartWord::Empty;
        p.count = static_cast<int>(row.integer(QStringLiteral("parts")));
        // A null parts count is flagged here, so raise() can start from 0 whatever integer() gave
        // for it.
        p.countBlank = row.isNull(QStringLiteral("parts"));
        m_positions.append(p);
    }
}

std::optional<qint64> LoadDialogRules::partIdAt(int index) const
{
    if (index < 0 || index >= m_positions.size())
        return std::nullopt;
    return m_positions.at(index).partId;
}

bool LoadDialogRules::answerOutOfSequence(const QString &reason)
{
    if (reason.isEmpty())
        return false;
    m_outOfSequenceReason = reason;
    // The stamp is the moment of the answer, not of the Load that later writes it.
    m_outOfSequenceAt = Clock::now();
    return true;
}

bool LoadDialogRules::toggle(int index)
{
    // Quantity mode and a bad index also return false, the same value as turning green, so the
    // caller cannot tell these cases apart.
    if (m_quantityMode || index < 0 || index >= m_positions.size())
        return false;
    JigPosition &p = m_positions[index];
    p.red = !p.red;
    // A reason belongs to one red turn: green again, the part is loaded after all.
    p.lossReason.clear();
    p.lossAt = {};
    return p.red;
}

bool LoadDialogRules::answerMissed(int index, const QString &reason)
{
    if (m_quantityMode || reason.isEmpty() || index < 0 || index >= m_positions.size()
        || !m_positions.at(index).red)
        return false;
    JigPosition &p = m_positions[index];
    p.lossReason = reason;
    p.lossAt = Clock::now();
    return true;
}

// This clears red even on a position that was listed Empty, because toggle made it red only a
// moment before.
void LoadDialogRules::cancelMissed(int index)
{
    if (m_quantityMode || index < 0 || index >= m_positions.size())
        return;
    JigPosition &p = m_positions[index];
    p.red = false;
    p.lossReason.clear();
    p.lossAt = {};
}

void LoadDialogRules::lower(int index)
{
    if (!m_quantityMode || index < 0 || index >= m_positions.size())
        return;
    JigPosition &p = m_positions[index];
    // A count already at 0 stays 0 and keeps its blank flag.
    if (p.count > 0) {
        --p.count;
        p.countBlank = false;
    }
}

void LoadDialogRules::raise(int index)
{
    if (!m_quantityMode || index < 0 || index >= m_positions.size())
        return;
    JigPosition &p = m_positions[index];
    // A blank count raised once becomes 1, whatever count held before.
    if (p.countBlank)
        p.count = 0;
    ++p.count;
    p.countBlank = false;
}

void LoadDialogRules::cancel()
{
    // Nothing was written: the answers held for this opening go with it.
    for (JigPosition &p : m_positions) {
        p.lossReason.clear();
        p.lossAt = {};
    }
    m_outOfSequenceReason.clear();
    m_outOfSequenceAt = {};
    m_open = false;
}

LoadDialogRules::LoadResult LoadDialogRules::load()
{
    LoadResult result;
    // With no positions there is no transaction and no plan update, so the plan row stays as it
    // was.
    if (m_positions.isEmpty()) {
        result.outcome = LoadOutcome::NothingToLoad;
        m_open = false;
        return result;
    }
    const QDateTime now = Clock::now();
    Transaction tx(m_db);
    // The runtime is in minutes. For example, a runtime of 45 gives fcastout = now + 2700 seconds.
    const QDateTime out = now.addSecs(qint64(m_pick.runtime) * 60);
    const qint64 moved = m_db.exec(
        movePlanSql, {PlanStatus::Loaded, now, out, m_pick.planId, PlanStatus::Planned});
    // The plan row is moved before anything else is written, so the station that loses the race
    // returns here without committing. Its held answers stay in the list until the next open()
    // rebuilds it.
    if (moved == 0) {
        // The answers of this opening belong to a load that does not happen.
        result.outcome = LoadOutcome::AlreadyLoaded;
        m_open = false;
        return result;
    }
    // Even when every part row is gone, the plan move and the out-of-sequence row are still
    // committed.
    writePositions(result.missingParts);
    if (!m_outOfSequenceReason.isEmpty()) {
        m_db.insert(QStringLiteral("loadoutofsequence"),
                    {{QStringLiteral("jig_id"), m_pick.planId},
                     {QStringLiteral("timestamp"), m_outOfSequenceAt},
                     {QStringLiteral("reason"), m_outOfSequenceReason},
                     {QStringLiteral("code"), m_pick.jig},
                     {QStringLiteral("colour"), m_pick.colour},
                     {QStringLiteral("cell"), m_cell},
                     {QStringLiteral("user_id"), m_operator.myuser},
                     {QStringLiteral("description"), m_pick.description},
                     {QStringLiteral("jigsahead"), m_pick.row - 1}});
    }
    tx.commit();
    m_open = false;
    return result;
}

// Every position's rows, a statement per kind of row (slots, part rows, history, counts,
// losses): on a database server each statement is a round trip. The part rows are read here,
// inside the Load's transaction.
void LoadDialogRules::writePositions(QStringList &missing)
{
    // ids lists every position's part. leaving lists only the demands of red positions, and only
    // in position mode.
    QVector<qint64> ids;
    QVector<qint64> leaving;
    ids.reserve(m_positions.size());
    for (const JigPosition &p : std::as_const(m_positions)) {
        ids.append(p.partId);
        if (!m_quantityMode && p.red)
            leaving.append(p.demandId);
    }
    // The demands the missed parts leave are held before the part rows are read.
    holdDemands(m_db, leaving);
    const QHash<qint64, Row> found = readPartRows(m_db, ids);
    QVector<SlotWrite> slotWrites;
    QVector<PartSave> saves;
    QHash<qint64, qsizetype> saveOf;
    QVector<AuditRow> audits;
    QVector<QVariantList> counts;
    QVector<QVariantList> losses;
    const QString &user = m_operator.myuser;
    for (const JigPosition &p : std::as_const(m_positions)) {
        const auto it = found.constFind(p.partId);
        if (it == found.constEnd()) {
            // A part that no longer exists has nothing to load: no slot, history, count or
            // loss row.
            missing.append(QStringLiteral("%1 %2").arg(p.partId).arg(p.code).trimmed());
            continue;
        }
        const Row &part = *it;
        QVariant auditParts = part.value(QStringLiteral("parts"));
        QString status;
        bool detach = false;
        if (!m_quantityMode) {
            status = p.red ? PartWord::Empty : PartWord::Loaded;
            // A position with no demand link still gets its part row and history, but no slot.
            if (p.demandId != NoDemand)
                slotWrites.append({p.demandId, p.route, status});
            detach = p.red;   // a missed part no longer fills its demand
            // The loss as the operator gave it, stamped with the moment of the answer.
            if (p.red && !p.lossReason.isEmpty()) {
                // Each loss row has a quantity of 1. A red position without a reason gets no loss
                // row.
                losses.append({p.partId, p.lossAt, p.lossReason, 1, p.code, p.colour, m_cell,
                               user, p.description});
            }
        } else if (p.count > 0) {
            // Counted positions keep their demand link and write no slot.
            status = PartWord::Loaded;
            // For example, a part row of 10 with a count of 7 writes loaded 7 and empty 3, and its
            // history carries 7 instead of 10. A null parts value writes empty as null.
            const QVariant emptyParts = part.isNull(QStringLiteral("parts"))
                ? QVariant()
                : QVariant(part.integer(QStringLiteral("parts")) - p.count);
            counts.append({p.partId, p.count, emptyParts});
            auditParts = p.count;
        } else {
            status = PartWord::Empty;
        }
        // A part id listed twice gets a single save: the later position's status wins, and detach
        // stays set if any of its positions was red. Every listed position still adds its own
        // history row.
        if (!saveOf.contains(p.partId)) {
            saveOf.insert(p.partId, saves.size());
            saves.append({part, {}, false});
        }
        PartSave &save = saves[saveOf.value(p.partId)];
        save.status = status;
        save.detach = save.detach || detach;
        audits.append({p.demandId, location, status, p.partId, p.route, auditParts});
    }
    // When every part row was missing, nothing below is written.
    if (saves.isEmpty())
        return;
    // There is one statement per kind of row, in this order: slots, part rows, history, then
    // counts and losses only when there are any.
    setjigstatuses(m_db, slotWrites);
    saveParts(m_db, saves);
    addaudits(m_db, m_cell, m_operator, audits);
    if (!counts.isEmpty()) {
        m_db.insertMany(QStringLiteral("jig_detail_parts"),
                        {QStringLiteral("jig_detail_id"), QStringLiteral("loaded"),
                         QStringLiteral("empty")},
                        counts);
    }
    if (!losses.isEmpty()) {
        m_db.insertMany(QStringLiteral("fitpointlosses"),
                        {QStringLiteral("jig_detail_id"), QStringLiteral("timestamp"),
                         QStringLiteral("reason"), QStringLiteral("qty"), QStringLiteral("code"),
                         QStringLiteral("colour"), QStringLiteral("cell"),
                         QStringLiteral("user_id"), QStringLiteral("description")},
                        losses);
    }
}

QString LoadDialogRules::alreadyLoadedMessage()
{
    return QStringLiteral("This jig has already been loaded at another station.");
}

QString LoadDialogRules::missingPartsMessage(const QStringList &parts)
{
    // The names are joined with a comma and a space, for example "57, 61 AB".
    return QStringLiteral("These parts no longer exist and were not loaded: ")
        + parts.join(QStringLiteral(", "));
}

QString LoadDialogRules::noReasonMessage()
{
    return QStringLiteral("Please select a reason from the list");
}
