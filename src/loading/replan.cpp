#include "replan.h"

#include "partstatus.h"

#include "platform/clock.h"

#include <QSet>

#include <algorithm>

namespace {

// A run whose old plan row gives no times stays this long in the line.
constexpr qint64 defaultDurationSeconds = 100 * 60;

const QString unloadedStatus = QStringLiteral("Unloaded");
const QString plannedStatus = QStringLiteral("Planned");

// The fields of a copied position, in the order copyPositions gives their values.
const QStringList copyColumns = {
    QStringLiteral("jig_id"), QStringLiteral("code"), QStringLiteral("status"),
    QStringLiteral("demand_id"), QStringLiteral("lastprocess"), QStringLiteral("parts")};

bool isRealDemand(qint64 id)
{
    return id != Detached && id != NoDemand;
}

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
        {1, cell});
    const QDateTime lastIn = last.isEmpty() ? QDateTime()
                                            : last.first().dateTime(QStringLiteral("last"));
    return lastIn.isValid() ? lastIn.addSecs(1) : Clock::now();
}

Recordset positionsToCopy(Db &db, const ReplanRequest &request)
{
    if (request.positions == ReplanPositions::NotUnloaded) {
        return db.query(QStringLiteral("SELECT * FROM jig_detail WHERE jig_id=? AND status<>? "
                                       "ORDER BY id"),
                        {request.jigId, unloadedStatus});
    }
    return db.query(QStringLiteral("SELECT * FROM jig_detail WHERE jig_id=? ORDER BY id"),
                    {request.jigId});
}

// Writes the copies of `positions` onto the new jig `jigId` and returns their ids in the
// order of the old ones. The copies go in one statement for the whole jig (on a database
// server each statement is a round trip); the jig is new in this transaction, so its
// positions are exactly these rows, and one statement writes its rows in list order, so
// their ascending ids follow the old positions.
QVector<qint64> copyPositions(Db &db, const Recordset &positions, qint64 jigId)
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
    QVector<QVariantList> rows;
    rows.reserve(positions.size());
    for (const Row &part : positions) {
        const qint64 link =
            replannedDemandLink(part.integer(QStringLiteral("demand_id")),
                                part.value(QStringLiteral("history_id")), heldElsewhere);
        if (isRealDemand(link))
            takenBack.insert(link);
        rows.append({jigId, part.value(QStringLiteral("code")), plannedStatus, link,
                     part.value(QStringLiteral("lastprocess")),
                     part.value(QStringLiteral("parts"))});
    }
    return db.insertMany(QStringLiteral("jig_detail"), copyColumns, rows);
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

qint64 replannedDemandLink(qint64 demandId, const QVariant &historyId,
                           const std::function<bool(qint64)> &heldElsewhere)
{
    if (demandId == NoDemand || isRealDemand(demandId))
        return NoDemand;
    const qint64 former = historyId.isNull() ? Detached : historyId.toLongLong();
    if (!isRealDemand(former))
        return Detached;
    return heldElsewhere(former) ? NoDemand : former;
}

ReplanResult replanjig(Db &db, const ReplanRequest &request)
{
    ReplanResult result;
    // A refusal writes nothing and ends the guard with a commit, so that a caller's own
    // transaction around the re-plan is not undone by it.
    Transaction tx(db);
    const Recordset old =
        db.query(QStringLiteral("SELECT * FROM jig_header WHERE id=?"), {request.jigId});
    if (old.isEmpty()) {
        result.outcome = ReplanResult::Outcome::JigGone;
        tx.commit();
        return result;
    }
    if (request.replacesPlanId != 0) {
        result.outcome = claimPlanRow(db, request.replacesPlanId);
        if (result.outcome != ReplanResult::Outcome::Planned) {
            tx.commit();
            return result;
        }
    }

    const Row &header = old.first();
    result.jigId = db.insert(
        QStringLiteral("jig_header"),
        {{QStringLiteral("jigcode"), header.value(QStringLiteral("jigcode"))},
         {QStringLiteral("status"), plannedStatus},
         {QStringLiteral("description"), header.value(QStringLiteral("description"))},
         {QStringLiteral("colour"), header.value(QStringLiteral("colour"))},
         {QStringLiteral("line"), header.value(QStringLiteral("line"))},
         {QStringLiteral("route_sequence"), header.value(QStringLiteral("route_sequence"))},
         {QStringLiteral("runrate"), header.value(QStringLiteral("runrate"))},
         {QStringLiteral("batchtype"), header.value(QStringLiteral("batchtype"))}});

    result.partIds = copyPositions(db, positionsToCopy(db, request), result.jigId);

    const qint64 duration = runDuration(db, request.jigId);
    const QDateTime fcastin = queueEnd(db, request.cell).addSecs(request.interval);
    result.planId = db.insert(QStringLiteral("plan"),
                              {{QStringLiteral("jig_id"), result.jigId},
                               {QStringLiteral("fcastin"), fcastin},
                               {QStringLiteral("fcastout"), fcastin.addSecs(duration)},
                               {QStringLiteral("status"), 1},
                               {QStringLiteral("plan_comment"), request.planComment},
                               {QStringLiteral("line"), request.cell}});
    if (request.replacesPlanId != 0)
        db.update(QStringLiteral("plan"), request.replacesPlanId,
                  {{QStringLiteral("replaced_by"), result.jigId}});
    tx.commit();
    result.outcome = ReplanResult::Outcome::Planned;
    return result;
}
