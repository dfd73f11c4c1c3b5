#include "carcompletion.h"

#include "assembly/completions.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "floor/replan.h"
#include "platform/clock.h"
#include "platform/station.h"

#include <QHash>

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

    // Completes the row; a refusal when its part can no longer be taken.
    std::optional<CompletePress::Outcome> completeRow(const PartRow &row)
    {
        const qint64 demand = row.demandId;
        const QVariant route = m_routes.value(demand);
        slotWrites.append({demand, route.toLongLong(), PartWord::Assembled});
        history.append(
            {demand, m_location, PartWord::Assembled, row.placedPart.value_or(0), route, {}});
        if (!row.placedPart)
            return std::nullopt;
        const qint64 id = *row.placedPart;
        const QStringList columns{QStringLiteral("status"), QStringLiteral("finalcar_id")};
        const qint64 taken =
            m_db.updateMany(QStringLiteral("jig_detail"), columns,
                            {{id, PartWord::Assembled, m_carId}}, notAssembledCondition,
                            {PartWord::Assembled}, true);
        const Recordset found = m_db.query(finishedPartQuery, {id});
        if (taken != 1) {
            return found.isEmpty() ? CompletePress::Outcome::PartNotFound
                                   : CompletePress::Outcome::AlreadyAssembled;
        }
        const Row &placed = found.first();
        if (placed.isNull(partColumn) || placed.integer(partColumn) != demand)
            reallocate(demand, placed);
        return std::nullopt;
    }

    QVector<SlotWrite> slotWrites;
    QVector<AuditRow> history;

private:
    // The placed part takes the row's demand; a part that held it takes the placed part's
    // former one. Without such a part the demand's slot tells that it was reallocated.
    void reallocate(qint64 demand, const Row &placed)
    {
        const qint64 former = placed.integer(partColumn);
        QVariant route = m_routes.value(demand);
        if (const std::optional<Row> holder = demandFiller(m_db, demand)) {
            const Row &from = *holder;
            if (relink(m_db, from, former, stillHoldsCondition, {demand}) != 1)
                throw DbCollision(QStringLiteral("The demand's part was moved meanwhile"));
            relink(m_db, placed, demand);
            // A part sent to rework behind either of them does not take its demand back.
            reworkLeavesDemand(m_db, demand, placed.integer(QStringLiteral("id")));
            reworkLeavesDemand(m_db, former, from.integer(QStringLiteral("id")));
        } else {
            relink(m_db, placed, demand);
            if (!m_routes.contains(demand))
                route = routeWithoutDemand;
            slotWrites.append({demand, route.toLongLong(), reallocatedWord});
        }
        history.append({demand, m_location, reallocatedWord,
                        placed.integer(QStringLiteral("id")), route, {}});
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
    case CompletePress::Outcome::AlreadyAssembled:
        return QStringLiteral("The part for item %1 is already assembled on a car and was taken "
                              "off the item. Nothing was completed: please scan another part "
                              "for it.").arg(item);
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
        || done.outcome == CompletePress::Outcome::AlreadyAssembled)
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
    // A part that cannot be taken is told before any question is asked.
    if (const std::optional<CompletePress> refused = partRefusal(panel, rows))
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

std::optional<CompletePress> CarCompletion::partRefusal(const PartRowPanel &panel,
                                                     const QVector<int> &rows)
{
    QVector<qint64> ids;
    for (const int k : rows) {
        if (panel.row(k).placedPart)
            ids.append(*panel.row(k).placedPart);
    }
    const QHash<qint64, Row> parts = readPartRows(m_db, ids);
    for (const int k : rows) {
        const std::optional<qint64> id = panel.row(k).placedPart;
        if (!id)
            continue;
        const auto part = parts.constFind(*id);
        if (part == parts.cend() || !part->flag(QStringLiteral("lastprocess")))
            return CompletePress{CompletePress::Outcome::PartNotFound, k, std::nullopt};
        if (part->text(QStringLiteral("status")) == PartWord::Assembled)
            return CompletePress{CompletePress::Outcome::AlreadyAssembled, k, std::nullopt};
    }
    return std::nullopt;
}

CompletePress CarCompletion::write(const LoadedCar &car, const PartRowPanel &panel,
                                const QVector<int> &rows, const QVector<QcAuditRow> &audit,
                                const CompletionOptions &options)
{
    int current = -1;
    try {
        Transaction tx(m_db);
        writeQcAudit(m_db, audit);
        QVector<qint64> demands;
        for (const int k : rows)
            demands.append(panel.row(k).demandId);
        RowWriter writer(m_db, car.carId, m_settings.mylocation, finalRoutes(m_db, demands));
        for (const int k : rows) {
            current = k;
            if (const auto refused = writer.completeRow(panel.row(k)))
                return {*refused, k, std::nullopt};   // the guard undoes what was written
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
    } catch (const DbCollision &) {
        return {CompletePress::Outcome::ChangedElsewhere, current, std::nullopt};
    }
    return {};
}
