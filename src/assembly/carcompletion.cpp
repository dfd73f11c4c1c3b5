#include "carcompletion.h"

#include "assembly/completions.h"
#include "floor/countedposition.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "platform/clock.h"
#include "platform/station.h"

#include <QHash>
#include <QSet>

namespace {

const QString reallocatedWord = QStringLiteral("Reallocated");
const QString inspectionCellPrefix = QStringLiteral("QZI");

// The route step recorded for a reallocation to a demand whose row is no longer there.
constexpr qint64 routeWithoutDemand = 2;

const QString finishedPartQuery =
    QStringLiteral("SELECT * FROM jig_detail WHERE id=? AND lastprocess<>0");
// A part is taken for a car only at its last process and while no car has it.
const QString notAssembledCondition = QStringLiteral(
    "jig_detail.lastprocess<>0 AND (jig_detail.status IS NULL OR jig_detail.status<>?)");
const QString stillHoldsCondition = QStringLiteral("jig_detail.demand_id=?");
const QString statusAsReadCondition = QStringLiteral(" AND jig_detail.status=?");
const QString statusNullCondition = QStringLiteral(" AND jig_detail.status IS NULL");
// What a completion writes of a part it takes for the car.
const QStringList takenColumns = {QStringLiteral("status"), QStringLiteral("finalcar_id")};

const QString partColumn = QStringLiteral("demand_id");

// Puts the part on `newLink`; the demand it gives up stays in its history_id. `condition`
// limits the write to a part still as read. Returns the rows written.
qint64 relink(Db &db, const Row &part, qint64 newLink, const QString &condition = {},
              const QVariantList &conditionParams = {})
{
    QStringList columns;
    QVariantList values{part.integer(QStringLiteral("id"))};
    for (const auto &[column, value] : detachpart(part, newLink)) {
        columns.append(column);
        values.append(value);
    }
    return db.updateMany(QStringLiteral("jig_detail"), columns, {values}, condition,
                         conditionParams, true);
}

QualityPart qualityPart(const PartRow &row)
{
    QualityPart part;
    part.partId = *row.placedPart;
    part.code = row.code;
    part.description = row.caption();
    part.colour = row.colour;
    part.demandId = row.demandId;
    return part;
}

// What a completion reads of its rows, before the questions and again inside its transaction
// once their demands are held: the placed parts and the parts that fill the rows' demands.
struct RowsNow
{
    QHash<qint64, Row> parts;     // the placed parts, by id
    QHash<qint64, Row> fillers;   // the parts that fill the rows' demands, by demand
    QSet<qint64> counted;         // the placed parts that are counted positions
};

RowsNow readRowsNow(Db &db, const PartRowPanel &panel, const QVector<int> &rows)
{
    QVector<qint64> ids;
    QVector<qint64> demands;
    for (const int k : rows) {
        if (panel.row(k).placedPart)
            ids.append(*panel.row(k).placedPart);
        demands.append(panel.row(k).demandId);
    }
    RowsNow now{readPartRowsFlagged(db, ids), demandFillers(db, demands), {}};
    for (const Row &part : std::as_const(now.parts)) {
        if (CountedPosition::flagged(part))
            now.counted.insert(part.integer(QStringLiteral("id")));
    }
    return now;
}

bool isAssembled(const Row &part)
{
    return part.text(QStringLiteral("status")) == PartWord::Assembled;
}

// Why row `k` cannot be completed as it stands now, if it cannot: its part is no part at its
// last process, stands for no part or for a counted position's parts, is assembled on a car
// already, or is no longer as its scan read it; or the
// row's demand is filled by an assembled part (the row is done), which never gives it up.
std::optional<CompletePress::Outcome> rowRefusal(const PartRow &row, const RowsNow &now)
{
    if (row.placedPart) {
        const auto part = now.parts.constFind(*row.placedPart);
        if (part == now.parts.cend() || !part->flag(QStringLiteral("lastprocess")))
            return CompletePress::Outcome::PartNotFound;
        if (!part->isNull(QStringLiteral("status"))
            && DemandFill::standsForNoPart(part->text(QStringLiteral("status"))))
            return CompletePress::Outcome::NoPart;
        if (now.counted.contains(*row.placedPart))
            return CompletePress::Outcome::CountedPosition;
        if (isAssembled(*part))
            return CompletePress::Outcome::AlreadyAssembled;
        if (row.scanned && !standsAsScanned(*row.scanned, *part))
            return CompletePress::Outcome::PartChanged;
    }
    const auto filler = now.fillers.constFind(row.demandId);
    if (filler != now.fillers.cend() && isAssembled(*filler)
        && filler->integer(QStringLiteral("id")) != row.placedPart.value_or(0))
        return CompletePress::Outcome::DemandAssembled;
    return std::nullopt;
}

// Whether every placed part already fills the demand of its row, as the rows read now: then no
// demand moves.
bool partsFillTheirRows(const PartRowPanel &panel, const QVector<int> &rows, const RowsNow &now)
{
    for (const int k : rows) {
        const PartRow &row = panel.row(k);
        if (!row.placedPart)
            continue;
        const auto filler = now.fillers.constFind(row.demandId);
        if (filler == now.fillers.cend()
            || filler->integer(QStringLiteral("id")) != *row.placedPart)
            return false;
    }
    return true;
}

std::optional<CompletePress> firstRefusal(const PartRowPanel &panel, const QVector<int> &rows,
                                          const RowsNow &now)
{
    for (const int k : rows) {
        if (const auto refused = rowRefusal(panel.row(k), now))
            return CompletePress{*refused, k, std::nullopt};
    }
    return std::nullopt;
}

// A refusal found half way through the writes; the transaction's guard undoes them.
struct RowRefused
{
    CompletePress::Outcome outcome;
};

// The writes of one completion inside its transaction: each placed part at once (a later row
// may find it on its demand), the slots and history rows gathered for a few statements at the
// end.
class RowWriter
{
public:
    RowWriter(Db &db, qint32 carId, const QString &location, QHash<qint64, QVariant> routes)
        : m_db(db), m_carId(carId), m_location(location), m_routes(std::move(routes))
    {
    }

    // The placed parts assembled on the car, in one statement, when each already fills its
    // row's demand and nothing moves: each only as the completion read it once it held it.
    void assemble(const QVector<Row> &parts)
    {
        QVector<QVariantList> values;
        for (qsizetype i = 0; i < parts.size(); ++i)
            values.append({PartWord::Assembled, m_carId});
        if (!parts.isEmpty())
            m_db.updateReadMany(QStringLiteral("jig_detail"), parts, takenColumns, values);
    }

    // Completes the row: its demand is assembled, and the part placed on it, assembled on the
    // car, becomes the part that fills it. Unless every placed part was assembled at once (no
    // demand moves), the part is taken here, a row at a time, each reading what the rows before
    // it moved, and only while it has the status read once it was held (`read`). Throws
    // RowRefused when the demand turns out to be filled by an assembled part.
    void completeRow(const PartRow &row, bool rowByRow, const QHash<qint64, Row> &read)
    {
        const qint64 demand = row.demandId;
        const QVariant route = m_routes.value(demand);
        slotWrites.append({demand, route.toLongLong(), PartWord::Assembled});
        history.append(
            {demand, m_location, PartWord::Assembled, row.placedPart.value_or(0), route, {}});
        if (!row.placedPart || !rowByRow)
            return;
        const qint64 id = *row.placedPart;
        if (takePart(read.value(id)) != 1)
            throw DbCollision(QStringLiteral("The placed part was moved meanwhile"));
        const Recordset found = m_db.query(finishedPartQuery, {id});
        if (found.isEmpty())
            throw DbCollision(QStringLiteral("The placed part is gone"));
        const Row &placed = found.first();
        if (!placed.isNull(partColumn) && placed.integer(partColumn) == demand)
            takeFromFiller(demand, id);
        else
            reallocate(demand, placed);
    }

    QVector<SlotWrite> slotWrites;
    QVector<AuditRow> history;

private:
    // Earlier rows of this completion may have moved the part's demand (a swap), never its
    // status: the status read is what the part must still have.
    qint64 takePart(const Row &read)
    {
        const bool noStatus = read.isNull(QStringLiteral("status"));
        QVariantList params{PartWord::Assembled};
        if (!noStatus)
            params.append(read.text(QStringLiteral("status")));
        const qint64 id = read.integer(QStringLiteral("id"));
        return m_db.updateMany(QStringLiteral("jig_detail"), takenColumns,
                               {{id, PartWord::Assembled, m_carId}},
                               notAssembledCondition
                                   + (noStatus ? statusNullCondition : statusAsReadCondition),
                               params, true);
    }

    // The part that fills the demand now, unless it is `partId`; an assembled one refuses.
    std::optional<Row> otherFiller(qint64 demand, qint64 partId)
    {
        std::optional<Row> filler = demandFiller(m_db, demand);
        if (!filler || filler->integer(QStringLiteral("id")) == partId)
            return std::nullopt;
        if (isAssembled(*filler))
            throw RowRefused{CompletePress::Outcome::DemandAssembled};
        return filler;
    }

    // The placed part carries the row's demand already, but a later part fills it (the part
    // was sent to rework and its repaint is planned): the part on the car fills it now.
    void takeFromFiller(qint64 demand, qint64 placedId)
    {
        if (otherFiller(demand, placedId))
            leaveDemandTo(m_db, demand, placedId);
    }

    // The placed part takes the row's demand; the part that filled it takes the placed part's
    // former one. Without such a part the demand's slot tells that it was reallocated.
    void reallocate(qint64 demand, const Row &placed)
    {
        const qint64 placedId = placed.integer(QStringLiteral("id"));
        const qint64 former = placed.integer(partColumn);
        QVariant route = m_routes.value(demand);
        if (const std::optional<Row> from = otherFiller(demand, placedId)) {
            const qint64 fromId = from->integer(QStringLiteral("id"));
            const qint64 handedOn = handOn(former, placedId);
            if (relink(m_db, *from, handedOn, stillHoldsCondition, {demand}) != 1)
                throw DbCollision(QStringLiteral("The demand's part was moved meanwhile"));
            relink(m_db, placed, demand);
            leaveDemandTo(m_db, demand, placedId);
            leaveDemandTo(m_db, handedOn, fromId);
        } else {
            relink(m_db, placed, demand);
            if (!m_routes.contains(demand))
                route = routeWithoutDemand;
            slotWrites.append({demand, route.toLongLong(), reallocatedWord});
        }
        history.append({demand, m_location, reallocatedWord, placedId, route, {}});
    }

    // The demand the part giving up the row's demand takes: the placed part's former one,
    // unless a part assembled on a car fills that (the placed part only carried it behind its
    // repaint); then none.
    qint64 handOn(qint64 former, qint64 placedId)
    {
        if (!isRealDemand(former))
            return former;
        const std::optional<Row> filler = demandFiller(m_db, former);
        if (filler && filler->integer(QStringLiteral("id")) != placedId && isAssembled(*filler))
            return NoDemand;
        return former;
    }

    Db &m_db;
    qint32 m_carId;
    QString m_location;
    QHash<qint64, QVariant> m_routes;
};

} // namespace

CarCompletion::CarCompletion(Db &db, const QString &mycell, const StationSettings &settings,
                             const Operator &signedOn)
    : m_db(db), m_cell(mycell), m_settings(settings), m_signedOn(signedOn)
{
}

bool CarCompletion::atFinalInspection(const QString &mycell)
{
    return mycell.left(inspectionCellPrefix.size()).toUpper() == inspectionCellPrefix;
}

QString CarCompletion::message(const CompletePress &completion)
{
    const QString item = QString::number(completion.row + 1);
    switch (completion.outcome) {
    case CompletePress::Outcome::MissingPart:
        return QStringLiteral("Please scan a part for item ") + item + QLatin1Char('.');
    case CompletePress::Outcome::PartNotFound:
        return QStringLiteral("The part for item %1 is not a painted part at its last process "
                              "and was taken off the item. Nothing was completed: please scan "
                              "another part for it.").arg(item);
    case CompletePress::Outcome::NoPart:
        return QStringLiteral("The part for item %1 was relabelled, reordered or went into the "
                              "line empty and stands for no part; it was taken off the item. "
                              "Nothing was completed: please scan another part for it.")
            .arg(item);
    case CompletePress::Outcome::CountedPosition:
        return QStringLiteral("The part for item %1 is a counted position, which stands for "
                              "the parts its jig's counts record: a counted position cannot be "
                              "placed on one car, and it was taken off the item. Nothing was "
                              "completed: please scan another part for it.")
            .arg(item);
    case CompletePress::Outcome::AlreadyAssembled:
        return QStringLiteral("The part for item %1 is already assembled on a car and was taken "
                              "off the item. Nothing was completed: please scan another part "
                              "for it.").arg(item);
    case CompletePress::Outcome::PartChanged:
        return QStringLiteral("The part for item %1 was changed at another station after it "
                              "was scanned and was taken off the item. Nothing was completed: "
                              "please scan a part for it again.").arg(item);
    case CompletePress::Outcome::DemandAssembled:
        return QStringLiteral("item %1 of this car is already assembled").arg(item);
    case CompletePress::Outcome::ChangedElsewhere:
        return QStringLiteral("A part for item %1 was changed at another station meanwhile. "
                              "Nothing was completed: please press Complete again.").arg(item);
    case CompletePress::Outcome::NotPassed:
    case CompletePress::Outcome::Completed:
        break;
    }
    return {};
}

CompletePress CarCompletion::complete(const std::optional<LoadedCar> &car, PartRowPanel &panel,
                                   const CompletionOptions &options, const QualityAsker &asker)
{
    CompletePress done = completeRows(car, panel, options, asker);
    if (done.outcome == CompletePress::Outcome::PartNotFound
        || done.outcome == CompletePress::Outcome::NoPart
        || done.outcome == CompletePress::Outcome::CountedPosition
        || done.outcome == CompletePress::Outcome::AlreadyAssembled
        || done.outcome == CompletePress::Outcome::PartChanged)
        panel.takeOff(*panel.row(done.row).placedPart);
    return done;
}

CompletePress CarCompletion::completeRows(const std::optional<LoadedCar> &car,
                                       const PartRowPanel &panel,
                                       const CompletionOptions &options,
                                       const QualityAsker &asker)
{
    if (!car) {
        if (options.emptyRow == CompletionOptions::EmptyRow::PassedOver)
            return {};
        return {CompletePress::Outcome::MissingPart, 0, std::nullopt};
    }
    if (const std::optional<int> k = missingRow(panel, options))
        return {CompletePress::Outcome::MissingPart, *k, std::nullopt};
    const QVector<int> rows = rowsToComplete(panel, options);
    // A row that cannot be completed is told before any question is asked.
    if (const auto refused = firstRefusal(panel, rows, readRowsNow(m_db, panel, rows)))
        return *refused;

    // Every question is answered before anything is written.
    QVector<QcAuditRow> audit;
    const QualityContext context = assemblyQuality(m_cell, m_signedOn.myuser);
    QStringList codes;
    for (const int k : rows) {
        if (panel.row(k).placedPart)
            codes.append(panel.row(k).code);
    }
    const MessageBook questions = openQuestionBook(m_db, context.location, codes);
    for (const int k : rows) {
        const PartRow &row = panel.row(k);
        if (!row.placedPart)
            continue;
        const QualityOutcome asked = askqc(questions, context, qualityPart(row), asker);
        if (!asked.passed)
            return {CompletePress::Outcome::NotPassed, k, std::nullopt};
        audit += asked.audit;
    }

    CompletePress done = write(*car, panel, rows, audit, options);
    if (done.outcome == CompletePress::Outcome::Completed && options.forInspection
        && atFinalInspection(m_cell) && panel.hasRows())
        done.inspectid = qint32(panel.row(0).placedPart.value_or(0));
    return done;
}

std::optional<int> CarCompletion::missingRow(const PartRowPanel &panel,
                                             const CompletionOptions &options) const
{
    if (options.emptyRow == CompletionOptions::EmptyRow::PassedOver)
        return std::nullopt;
    const bool markAccepts = options.emptyRow == CompletionOptions::EmptyRow::GreenMarkAccepts;
    return panel.firstRow(
        [&](const PartRow &row) { return row.isEmpty() && !(markAccepts && row.greenMark); });
}

QVector<int> CarCompletion::rowsToComplete(const PartRowPanel &panel,
                                           const CompletionOptions &options) const
{
    QVector<int> rows;
    for (int k = 0; k <= panel.lastrow(); ++k) {
        const PartRow &row = panel.row(k);
        if (row.assembledBefore)
            continue;
        if (row.isEmpty() && options.emptyRow == CompletionOptions::EmptyRow::PassedOver)
            continue;
        rows.append(k);
    }
    return rows;
}

CompletePress CarCompletion::write(const LoadedCar &car, const PartRowPanel &panel,
                                const QVector<int> &rows, const QVector<QcAuditRow> &audit,
                                const CompletionOptions &options)
{
    int current = -1;
    try {
        Transaction tx(m_db);
        // The demands this completion hands out or takes away, the rows' and those the
        // placed parts carried at their scan, are held before who fills them is read again.
        // Then the placed parts' own rows, a spare's too, which no demand row stands for: a
        // station that scraps or relabels one waits, or has finished and is read here.
        QVector<qint64> demands;
        QVector<qint64> held;
        QVector<qint64> placedIds;
        for (const int k : rows) {
            const PartRow &row = panel.row(k);
            demands.append(row.demandId);
            if (row.scanned && row.scanned->demandId)
                held.append(*row.scanned->demandId);
            if (row.placedPart)
                placedIds.append(*row.placedPart);
        }
        holdDemands(m_db, demands + held);
        holdParts(m_db, placedIds);
        const RowsNow now = readRowsNow(m_db, panel, rows);
        if (const auto refused = firstRefusal(panel, rows, now))
            return *refused;
        writeQcAudit(m_db, audit);
        RowWriter writer(m_db, car.carId, m_settings.mylocation, finalRoutes(m_db, demands));
        const bool inPlace = partsFillTheirRows(panel, rows, now);
        if (inPlace) {
            QVector<Row> placed;
            for (const int k : rows) {
                if (!panel.row(k).placedPart)
                    continue;
                if (placed.isEmpty())
                    current = k;
                placed.append(now.parts.value(*panel.row(k).placedPart));
            }
            writer.assemble(placed);
        }
        for (const int k : rows) {
            current = k;
            writer.completeRow(panel.row(k), !inPlace, now.parts);
        }
        setjigstatuses(m_db, writer.slotWrites);
        addaudits(m_db, m_cell, m_signedOn, writer.history);
        if (options.forInspection) {
            m_db.insert(QStringLiteral("finalproduct"),
                        {{QStringLiteral("sequence"), car.carId},
                         {QStringLiteral("product"), car.cartype},
                         {QStringLiteral("timestamp"), Clock::now()},
                         {QStringLiteral("status"), CompletionWord::Assembled},
                         {QStringLiteral("colour"), car.carcolour}});
        }
        tx.commit();
    } catch (const RowRefused &refused) {
        return {refused.outcome, current, std::nullopt};   // the guard undid what was written
    } catch (const DbCollision &) {
        return {CompletePress::Outcome::ChangedElsewhere, current, std::nullopt};
    }
    return {};
}
