#include "replan.h"

#include "demandfill.h"
#include "partstatus.h"
#include "recalc.h"

#include "platform/clock.h"

#include <QSet>

#include <algorithm>

namespace {

// A run whose old plan row gives no times stays this long in the line.
constexpr qint64 defaultDurationSeconds = 100 * 60;

// The fields of a new position, in the order planNewJig gives their values.
const QStringList positionColumns = {
    QStringLiteral("jig_id"), QStringLiteral("code"), QStringLiteral("demand_id"),
    QStringLiteral("status"), QStringLiteral("lastprocess"), QStringLiteral("parts")};

// The old run's time in the line: for an unloaded jig its real time, for a loaded one its
// expected time. The jig's first plan row gives it.
qint64 runDuration(Db &db, qint64 jigId)
{
    const Recordset old = db.query(
        QStringLiteral("SELECT fcastin, fcastout FROM plan WHERE jig_id=? ORDER BY id"), {jigId});
    if (old.isEmpty())
        return defaultDurationSeconds;
    const QDateTime in = old.first().dateTime(QStringLiteral("fcastin"));
    const QDateTime out = old.first().dateTime(QStringLiteral("fcastout"));
    if (!in.isValid() || !out.isValid())
        return defaultDurationSeconds;
    return in.secsTo(out);
}

// One second after the last planned jig of the line, or now when the queue is empty.
QDateTime queueEnd(Db &db, const QString &cell)
{
    const Recordset last = db.query(
        QStringLiteral("SELECT MAX(fcastin) AS last FROM plan WHERE status=? AND line=?"),
        {PlanStatus::Planned, cell});
    const QDateTime lastIn = last.isEmpty() ? QDateTime()
                                            : last.first().dateTime(QStringLiteral("last"));
    return lastIn.isValid() ? lastIn.addSecs(1) : Clock::now();
}

Recordset readPositions(Db &db, qint64 jigId, const ReplanRequest &request)
{
    if (request.positions != ReplanPositions::NotGood) {
        return db.query(QStringLiteral("SELECT * FROM jig_detail WHERE jig_id=? ORDER BY id"),
                        {jigId});
    }
    const Recordset notGood = db.query(
        QStringLiteral("SELECT * FROM jig_detail WHERE jig_id=? AND status IN (?, ?, ?) "
                       "ORDER BY id"),
        {jigId, PartWord::Rejected, PartWord::Rework, PartWord::Empty});
    const QSet<qint64> listed(request.partIds.begin(), request.partIds.end());
    Recordset positions;
    for (const Row &part : notGood) {
        if (listed.contains(part.integer(QStringLiteral("id"))))
            positions.rows.append(part);
    }
    return positions;
}

// A part that came off for rework goes round again as its copy.
bool repaints(const Row &part, ReplanPositions which)
{
    return which == ReplanPositions::NotGood
           && part.text(QStringLiteral("status")) == PartWord::Rework;
}

// The demands the copies of `positions` may take: a rework part's own, and the one a part
// taken off its demand left in history_id.
QVector<qint64> demandsCopiesMayTake(const Recordset &positions, ReplanPositions which)
{
    QVector<qint64> demands;
    for (const Row &part : positions) {
        const qint64 demand = part.integer(QStringLiteral("demand_id"));
        if (repaints(part, which))
            demands.append(demand);
        const QVariant history = part.value(QStringLiteral("history_id"));
        if (demand == Detached && !history.isNull())
            demands.append(history.toLongLong());
    }
    return demands;
}

Recordset positionsToCopy(Db &db, qint64 jigId, const ReplanRequest &request)
{
    // The demands the copies may take are held before the part rows, as every write that
    // gives parts demands holds them first.
    holdDemands(db, demandsCopiesMayTake(readPositions(db, jigId, request), request.positions));
    // The rows are held while they are copied: a station booking a part of the jig meanwhile
    // (a rework part booked back into stock) waits, and then finds its repaint.
    db.exec(QStringLiteral("UPDATE jig_detail SET rowver=rowver WHERE jig_id=?"), {jigId});
    return readPositions(db, jigId, request);
}

// The copies of `positions`, in the order of the old ones, each with the demand link it
// takes.
QVector<NewJigPosition> copiedPositions(Db &db, const Recordset &positions,
                                        ReplanPositions which)
{
    if (positions.isEmpty())
        return {};
    // The demands these copies may take back are locked first, in id order, so that two
    // stations re-planning jigs that left the same demand take turns: the second one then
    // sees the first one's copy holding it. A demand row that is gone cannot be taken back.
    QVector<qint64> formers;
    for (const Row &part : positions) {
        const QVariant history = part.value(QStringLiteral("history_id"));
        if (part.integer(QStringLiteral("demand_id")) == Detached && !history.isNull()
            && isRealDemand(history.toLongLong())) {
            formers.append(history.toLongLong());
        }
    }
    std::sort(formers.begin(), formers.end());
    formers.erase(std::unique(formers.begin(), formers.end()), formers.end());
    QSet<qint64> present;
    for (const qint64 demandId : std::as_const(formers)) {
        if (db.exec(QStringLiteral("UPDATE demand SET rowver=rowver WHERE id=?"), {demandId}) > 0)
            present.insert(demandId);
    }
    // A demand taken back by an earlier copy of this same jig is held as well.
    QSet<qint64> takenBack;
    const auto heldElsewhere = [&db, &takenBack, &present](qint64 demandId) {
        return !present.contains(demandId) || takenBack.contains(demandId)
               || !db.query(QStringLiteral("SELECT id FROM jig_detail WHERE demand_id=? LIMIT 1"),
                            {demandId}).isEmpty();
    };
    QVector<NewJigPosition> copies;
    copies.reserve(positions.size());
    for (const Row &part : positions) {
        // A part that came off for rework goes round again as this copy: the demand it was
        // painted for waits for the copy.
        const bool repaint = repaints(part, which);
        const qint64 link =
            replannedDemandLink(part.integer(QStringLiteral("demand_id")),
                                part.value(QStringLiteral("history_id")), repaint,
                                heldElsewhere);
        if (isRealDemand(link))
            takenBack.insert(link);
        copies.append({part.value(QStringLiteral("code")), link,
                       part.value(QStringLiteral("lastprocess")),
                       part.value(QStringLiteral("parts"))});
    }
    return copies;
}

// Takes the old plan row for this re-plan. The condition makes the mark the guard: of two
// stations replacing the same jig, only the first one's update finds the row unmarked; the
// second waits for the first to finish and then writes nothing. The mark holds 0 until the
// new jig's id is known, inside the same transaction, so no other station ever sees it.
ReplanResult::Outcome claimPlanRow(Db &db, qint64 planId)
{
    const qint64 n = db.exec(
        QStringLiteral("UPDATE plan SET replaced_by=? WHERE id=? AND replaced_by IS NULL"),
        {0, planId});
    if (n > 0)
        return ReplanResult::Outcome::Planned;
    const bool exists =
        !db.query(QStringLiteral("SELECT id FROM plan WHERE id=?"), {planId}).isEmpty();
    return exists ? ReplanResult::Outcome::AlreadyReplaced : ReplanResult::Outcome::PlanGone;
}

} // namespace

qint64 replannedDemandLink(qint64 demandId, const QVariant &historyId, bool repaint,
                           const std::function<bool(qint64)> &heldElsewhere)
{
    if (repaint && isRealDemand(demandId))
        return demandId;
    if (demandId == NoDemand || isRealDemand(demandId))
        return NoDemand;
    const qint64 former = historyId.isNull() ? Detached : historyId.toLongLong();
    if (!isRealDemand(former))
        return Detached;
    return heldElsewhere(former) ? NoDemand : former;
}

// The positions go in one statement for the whole jig (on a database server each statement
// is a round trip); the jig is new in this transaction, so its positions are exactly these
// rows, and one statement writes its rows in list order, so their ascending ids follow
// `positions`.
PlannedJig planNewJig(Db &db, const NewJig &jig)
{
    PlannedJig planned;
    Fields header = {{QStringLiteral("jigcode"), jig.jigcode},
                     {QStringLiteral("status"), PartWord::Planned},
                     {QStringLiteral("description"), jig.description},
                     {QStringLiteral("colour"), jig.colour},
                     {QStringLiteral("line"), jig.line},
                     {QStringLiteral("route_sequence"), jig.route},
                     {QStringLiteral("runrate"), jig.runrate}};
    if (jig.comment)
        header.append({QStringLiteral("comment"), *jig.comment});
    header.append({QStringLiteral("batchtype"), jig.batchtype});
    planned.jigId = db.insert(QStringLiteral("jig_header"), header);

    if (!jig.positions.isEmpty()) {
        QVector<QVariantList> rows;
        rows.reserve(jig.positions.size());
        for (const NewJigPosition &p : jig.positions)
            rows.append({planned.jigId, p.code, p.demandId, PartWord::Planned, p.lastprocess,
                         p.parts});
        planned.partIds = db.insertMany(QStringLiteral("jig_detail"), positionColumns, rows);
    }

    Fields plan = {{QStringLiteral("jig_id"), planned.jigId},
                   {QStringLiteral("fcastin"), jig.fcastin},
                   {QStringLiteral("fcastout"), jig.fcastout},
                   {QStringLiteral("status"), PlanStatus::Planned}};
    if (jig.planComment)
        plan.append({QStringLiteral("plan_comment"), *jig.planComment});
    plan.append({QStringLiteral("line"), jig.planLine});
    planned.planId = db.insert(QStringLiteral("plan"), plan);
    return planned;
}

ReplanResult replanjig(Db &db, const ReplanRequest &request)
{
    ReplanResult result;
    // A refusal writes nothing and ends the guard with a commit; inside a caller's own
    // transaction that only releases the guard's savepoint.
    Transaction tx(db);
    holdLineTimes(db, request.cell);
    const auto refuse = [&](ReplanResult::Outcome outcome) {
        tx.commit();
        result.outcome = outcome;
        return result;
    };
    qint64 jigId = request.jigId;
    if (request.replacesPlanId != 0) {
        const Recordset plan =
            db.query(QStringLiteral("SELECT jig_id, replaced_by FROM plan WHERE id=?"),
                     {request.replacesPlanId});
        if (plan.isEmpty())
            return refuse(ReplanResult::Outcome::PlanGone);
        if (!plan.first().isNull(QStringLiteral("replaced_by")))
            return refuse(ReplanResult::Outcome::AlreadyReplaced);
        jigId = plan.first().integer(QStringLiteral("jig_id"));
    }
    const Recordset old =
        db.query(QStringLiteral("SELECT * FROM jig_header WHERE id=?"), {jigId});
    if (old.isEmpty())
        return refuse(ReplanResult::Outcome::JigGone);
    // The looks above say why as the rows stood; the mark is taken only now, so a jig that is
    // gone leaves the row unmarked.
    if (request.replacesPlanId != 0) {
        const ReplanResult::Outcome claimed = claimPlanRow(db, request.replacesPlanId);
        if (claimed != ReplanResult::Outcome::Planned)
            return refuse(claimed);
    }

    const Row &header = old.first();
    NewJig jig;
    jig.jigcode = header.value(QStringLiteral("jigcode"));
    jig.description = header.value(QStringLiteral("description"));
    jig.colour = header.value(QStringLiteral("colour"));
    jig.line = header.value(QStringLiteral("line"));
    jig.route = header.value(QStringLiteral("route_sequence"));
    jig.runrate = header.value(QStringLiteral("runrate"));
    jig.batchtype = header.value(QStringLiteral("batchtype"));
    jig.positions = copiedPositions(db, positionsToCopy(db, jigId, request), request.positions);
    // Another cell may have taken every part off the jig since its Unload (booked them into
    // stock, say): a jig of no positions is no jig. The guard rolls the mark back.
    if (jig.positions.isEmpty()) {
        result.outcome = ReplanResult::Outcome::NothingLeft;
        return result;
    }
    jig.planLine = request.cell;
    jig.fcastin = queueEnd(db, request.cell).addSecs(request.interval);
    jig.fcastout = jig.fcastin.addSecs(runDuration(db, jigId));
    jig.planComment = request.planComment;
    const PlannedJig planned = planNewJig(db, jig);

    if (request.replacesPlanId != 0)
        db.update(QStringLiteral("plan"), request.replacesPlanId,
                  {{QStringLiteral("replaced_by"), planned.jigId}});
    tx.commit();
    result.outcome = ReplanResult::Outcome::Planned;
    result.jigId = planned.jigId;
    result.planId = planned.planId;
    result.partIds = planned.partIds;
    return result;
}
