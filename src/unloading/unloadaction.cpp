#include "unloadaction.h"

#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "floor/recalc.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/sqllists.h"
#include "platform/station.h"

#include <algorithm>

namespace {

// The history rows of the unloading cell all name this location.
const QString historyLocation = QStringLiteral("paintunload");
// The jig comes off the line once: when another station has moved its plan row out of the
// line first, this Unload finds nothing to move and writes nothing.
const QString movePlanSql = QStringLiteral(
    "UPDATE plan SET status=?, fcastout=?, rowver=rowver+1 WHERE id=? AND status=?");
const QString jigColourSql = QStringLiteral("SELECT colour FROM jig_header WHERE id=?");
const QString countRowsSql = QStringLiteral(
    "SELECT id, jig_detail_id FROM jig_detail_parts WHERE jig_detail_id IN (%1) ORDER BY id");
constexpr qsizetype idsPerRead = 100;

const QString unloadedNg = QStringLiteral("Unloaded NG");
const QString unloadedRework = QStringLiteral("Unloaded Rework");
const QStringList stockColumns = {
    QStringLiteral("code"), QStringLiteral("colour"), QStringLiteral("created"),
    QStringLiteral("source"), QStringLiteral("jig_detail_id"), QStringLiteral("status"),
    QStringLiteral("parts")};
const QStringList countColumns = {QStringLiteral("jig_detail_id"), QStringLiteral("p_ok"),
                                  QStringLiteral("p_ng"), QStringLiteral("p_rework"),
                                  QStringLiteral("p_empty")};

// What a part's result writes.
struct ResultWrite
{
    QString status;          // the part row and the demand slot
    QString history;         // the history row
    bool detach = false;     // the part no longer fills its demand
    bool labelled = false;   // a label line when the part's label flag is set
    QString marker;          // the label line's marker
    QString scrapMode;       // the scrap analysis after the Unload; empty: none
    bool paintAgain = false; // the part goes round again when the rework is re-planned
};

ResultWrite writeOf(const UnloadPosition &p)
{
    switch (p.result) {
    case UnloadResult::OK:
        // A good part excluded from assembly is kept apart, though its history says unloaded.
        return {p.assembly ? PartWord::Unloaded : PartWord::PAssy, PartWord::Unloaded, false,
                true, QString(), QString()};
    case UnloadResult::NG:
        return {PartWord::Rejected, PartWord::Rejected, true, true,
                QStringLiteral("****NG*****"), QStringLiteral("Scrap"), true};
    case UnloadResult::Rework:
        return {PartWord::Rework, PartWord::Rework, false, true, QStringLiteral("****RW*****"),
                QStringLiteral("Rework"), true};
    case UnloadResult::Empty:
        return {PartWord::Empty, PartWord::Empty, true, false, QString(), QString(), true};
    case UnloadResult::Kept:
        break;
    }
    return {};
}

// The good parts of a counted position are recorded without a route step.
QVariant noRoute()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

// The count row of each part (its first, where a part has more), by part id.
QHash<qint64, qint64> countRowIds(Db &db, const QVector<qint64> &partIds)
{
    QVariantList values;
    for (const qint64 id : partIds)
        values.append(id);
    QHash<qint64, qint64> rows;
    for (const QVariantList &block : valueBlocks(values, idsPerRead)) {
        for (const Row &row : db.query(countRowsSql.arg(valueMarks(block.size())), block)) {
            const qint64 part = row.integer(QStringLiteral("jig_detail_id"));
            if (!rows.contains(part))
                rows.insert(part, row.integer(QStringLiteral("id")));
        }
    }
    return rows;
}

// The jig's colour as the dialog read it with its rows.
QString colourAsRead(const UnloadDialogRules &dialog)
{
    if (dialog.quantityMode())
        return dialog.countRows().isEmpty() ? QString() : dialog.countRows().first().colour;
    return dialog.positions().isEmpty() ? QString() : dialog.positions().first().colour;
}

} // namespace

UnloadPlace UnloadPlace::of(const StationSettings &settings, const QString &cell,
                            const LineSettings &line)
{
    return {cell, settings.mylocation, settings.labeldrive, settings.myprinter, line.interval,
            line.trolleycheck};
}

UnloadAction::UnloadAction(Db &db, UnloadPlace place, const Operator &signedOn)
    : m_db(db), m_place(std::move(place)), m_operator(signedOn)
{
}

QString UnloadAction::noPartsMessage()
{
    return QStringLiteral("This jig has no parts to unload.");
}

QString UnloadAction::alreadyUnloadedMessage()
{
    return QStringLiteral("This jig has already been unloaded at another station.");
}

QString UnloadAction::changedPartMessage(qint64 partId, const QString &code)
{
    return QStringLiteral("Part %1 %2 was changed at another station since this jig was "
                          "opened, so the jig has not been unloaded. Please open it again.")
        .arg(partId)
        .arg(code);
}

QString UnloadAction::changedColourMessage(const QString &colour)
{
    return QStringLiteral("The colour of this jig was corrected to %1 at another station since "
                          "it was opened, so the jig has not been unloaded. Please open it again.")
        .arg(colour);
}

QString UnloadAction::reworkNotPlannedMessage(ReplanResult::Outcome outcome)
{
    switch (outcome) {
    case ReplanResult::Outcome::AlreadyReplaced:
        return QStringLiteral("The jig has been unloaded. It is already in the plan again, so "
                              "its rework has not been planned a second time.");
    case ReplanResult::Outcome::PlanGone:
    case ReplanResult::Outcome::JigGone:
        return QStringLiteral("The jig has been unloaded, but it no longer exists in the "
                              "plan, so its rework has not been planned again.");
    case ReplanResult::Outcome::NothingLeft:
        return QStringLiteral("The jig has been unloaded. Another station has since taken "
                              "every part that was to be painted again, so no rework was "
                              "planned.");
    case ReplanResult::Outcome::Planned:
        break;
    }
    return {};
}

QString UnloadAction::reworkFailedMessage(const QString &reason)
{
    return QStringLiteral("The jig has been unloaded, but its rework could not be planned "
                          "again: %1")
        .arg(reason);
}

QString UnloadAction::missingCountsMessage(qint64 partId, const QString &code)
{
    return QStringLiteral("%1 - Jig ID not found. The counts of part %1 %2 cannot be "
                          "recorded, so the jig has not been unloaded.")
        .arg(partId)
        .arg(code);
}

QString UnloadAction::damagedCountMessage(const QString &jig, int position, qint64 partId,
                                         const QString &code, qint64 loaded)
{
    return QStringLiteral("Position %1 of jig %2, part %3 %4, is recorded with %5 parts "
                          "loaded, which cannot be, so the jig has not been unloaded. Please "
                          "have its count put right.")
        .arg(position)
        .arg(jig)
        .arg(partId)
        .arg(code)
        .arg(loaded);
}

UnloadAction::Result UnloadAction::unload(const UnloadDialogRules &dialog,
                                          const UnloadPrompts &prompts)
{
    if (!dialog.hasJig())
        return {};
    if (numbersMissing(dialog)) {
        prompts.messageBox(messageTitle(), checkNumbersMessage());
        return {};
    }
    if (dialog.rowCount() == 0) {
        prompts.tell(noPartsMessage());
        return {};
    }
    return dialog.quantityMode() ? unloadCounts(dialog, prompts)
                                 : unloadPositions(dialog, prompts);
}

bool UnloadAction::numbersMissing(const UnloadDialogRules &dialog) const
{
    return m_place.trolleycheck
           && (leadingNumber(dialog.jigNumber()) == 0
               || leadingNumber(dialog.trolleyNumber()) == 0);
}

// Inside the Unload's transaction: the plan row out of the line, then the jig's part rows
// held with their demands, read and checked against the dialog's reading. The plan row's
// update makes a second station unloading or correcting the same jig wait for this one.
UnloadAction::Found UnloadAction::moveJig(const UnloadDialogRules &dialog)
{
    Found found;
    const QVariantList move{PlanStatus::Unloaded, Clock::now(), dialog.pick().planId,
                            PlanStatus::Loaded};
    if (m_db.exec(movePlanSql, move) == 0) {
        found.state = JigState::AlreadyUnloaded;
        return found;
    }
    holdPartsAsRead(m_db, dialog.partsAsRead());
    QVector<qint64> ids;
    for (const PartAsRead &part : dialog.partsAsRead())
        ids.append(part.partId);
    found.parts = readPartRows(m_db, ids);
    found.changed = firstChangedPart(dialog.partsAsRead(), found.parts);
    if (found.changed) {
        found.state = JigState::PartsChanged;
        return found;
    }
    // The labels and stock rows carry the colour the dialog shows: a correction since (which
    // changes no part without a demand) would leave them in the old colour.
    const Recordset jig = m_db.query(jigColourSql, {dialog.pick().jigId});
    found.colour = jig.isEmpty() ? QString() : jig.first().text(QStringLiteral("colour"));
    if (!jig.isEmpty() && found.colour != colourAsRead(dialog))
        found.state = JigState::ColourChanged;
    return found;
}

// Says why the transaction wrote nothing, once it is over.
bool UnloadAction::refused(const Found &found, const UnloadPrompts &prompts,
                           Result &result) const
{
    switch (found.state) {
    case JigState::Moved:
        return false;
    case JigState::AlreadyUnloaded:
        prompts.tell(alreadyUnloadedMessage());
        result.outcome = Outcome::AlreadyUnloaded;
        return true;
    case JigState::PartsChanged:
        prompts.tell(changedPartMessage(found.changed->partId, found.changed->code));
        result.outcome = Outcome::PartsChanged;
        return true;
    case JigState::ColourChanged:
        prompts.tell(changedColourMessage(found.colour));
        result.outcome = Outcome::PartsChanged;
        return true;
    }
    return false;
}

// The numbers go into every part row of the jig, whatever its result; an empty box is 0.
Fields UnloadAction::numberFields(const UnloadDialogRules &dialog) const
{
    return {{QStringLiteral("trolleynum"), leadingNumber(dialog.trolleyNumber())},
            {QStringLiteral("jignum"), leadingNumber(dialog.jigNumber())}};
}

UnloadAction::Result UnloadAction::unloadPositions(const UnloadDialogRules &dialog,
                                                   const UnloadPrompts &prompts)
{
    Result result;
    const QVector<UnloadPosition> &positions = dialog.positions();

    // Every good part's open questions, before anything is written.
    const QualityContext quality{m_place.location, MessageOrder::RouteThenColour, m_place.cell,
                                 m_operator.myuser};
    QStringList goodCodes;
    for (const UnloadPosition &p : positions) {
        if (p.result == UnloadResult::OK)
            goodCodes.append(p.code);
    }
    const MessageBook questions = openQuestionBook(m_db, m_place.location, goodCodes);
    QVector<QcAuditRow> confirmed;
    for (const UnloadPosition &p : positions) {
        if (p.result != UnloadResult::OK)
            continue;
        const QualityOutcome asked = askqc(
            questions, quality, {p.partId, p.code, p.description, p.colour, p.route, p.demandId},
            prompts.quality);
        if (!asked.passed) {
            result.outcome = Outcome::Abandoned;
            return result;
        }
        confirmed += asked.audit;
    }

    const MessageBook instructions = nextStepBook(m_db, m_place.location, goodCodes);
    NextStepList nextSteps;
    LabelJob labels;
    bool rework = false;
    QVector<qint64> paintAgain;
    for (const UnloadPosition &p : positions) {
        const ResultWrite w = writeOf(p);
        if (w.paintAgain)
            paintAgain.append(p.partId);
        if (p.result == UnloadResult::OK) {
            nextSteps.addPart(
                p.description, p.colour,
                shownext(instructions, {m_place.location, p.code, p.colour, p.route}));
        }
        if (w.labelled && p.label)
            labels.writelabel(QString::number(p.partId), p.description, p.colour, w.marker,
                              p.code);
        rework = rework || !w.scrapMode.isEmpty();
    }

    Found found;
    {
        Transaction tx(m_db);
        found = moveJig(dialog);
        if (found.state == JigState::Moved) {
            writePositions(dialog, found.parts, confirmed);
            tx.commit();
        }
    }
    if (refused(found, prompts, result))
        return result;
    result.outcome = Outcome::Unloaded;
    result.nextSteps = nextSteps.entries();

    if (!labels.isEmpty()) {
        const LabelResult saved = labels.save(m_place.labeldrive, m_place.printer,
                                              QString::number(positions.first().partId));
        if (saved.ok())
            result.labelFile = saved.file;
        else
            prompts.tell(saved.error);
    }
    // The Unload stands whatever becomes of an analysis.
    for (const UnloadPosition &p : positions) {
        const QString mode = writeOf(p).scrapMode;
        if (mode.isEmpty())
            continue;
        try {
            prompts.scrap(qint32(p.partId), mode);
        } catch (const Fault &e) {
            if (e.endsProgram())
                throw;
            prompts.tell(e.message());
        }
    }
    prompts.unloaded(result.nextSteps);

    if (rework && prompts.ask(reworkQuestion()))
        result.replan = replanRework(dialog.pick().planId, paintAgain, prompts);
    return result;
}

// The rework of the jig just unloaded back into the plan, marking its plan row as the
// empties review does, so the jig goes back once. Only the parts this Unload gave "NG",
// "Rework" or "Empty" go round again: a part another cell moved while the jig was in the line
// is that cell's, whatever status it wrote. It comes after the Unload's commit: what fails
// here says that the jig is off the line and only its rework is not in the plan.
std::optional<ReplanResult> UnloadAction::replanRework(qint64 planId,
                                                       const QVector<qint64> &paintAgain,
                                                       const UnloadPrompts &prompts)
{
    ReplanRequest request;
    request.positions = ReplanPositions::NotGood;
    request.partIds = paintAgain;
    request.planComment = PartWord::Rework;
    request.cell = m_place.cell;
    request.interval = m_place.interval;
    request.replacesPlanId = planId;
    try {
        const ReplanResult replan = replanjig(m_db, request);
        if (replan.outcome != ReplanResult::Outcome::Planned)
            prompts.tell(reworkNotPlannedMessage(replan.outcome));
        return replan;
    } catch (const Fault &e) {
        if (e.endsProgram())
            throw;
        prompts.tell(reworkFailedMessage(e.message()));
    }
    return std::nullopt;
}

// The rows of a jig of one part a position, inside the Unload's transaction: each part's
// demand slot and history row take the demand link of its row as read there.
void UnloadAction::writePositions(const UnloadDialogRules &dialog,
                                  const QHash<qint64, Row> &parts,
                                  const QVector<QcAuditRow> &confirmed)
{
    const QString link = QStringLiteral("demand_id");
    QVector<SlotWrite> slotWrites;
    QVector<AuditRow> history;
    QVector<PartSave> saves;
    for (const UnloadPosition &p : dialog.positions()) {
        // Another cell's part: its status, history, demand and slot stay as that cell left
        // them.
        if (p.result == UnloadResult::Kept)
            continue;
        const Row part = parts.value(p.partId);
        const ResultWrite w = writeOf(p);
        const std::optional<qint64> demand =
            part.isNull(link) ? std::nullopt : std::optional(part.integer(link));
        if (demand && *demand != NoDemand)
            slotWrites.append({*demand, p.route, w.status});
        // The history keeps the demand the part had when it came off, also when it leaves it.
        history.append({demand.value_or(Detached), historyLocation, w.history, p.partId,
                        p.route, 1});
        saves.append({part, w.status, w.detach});
    }
    setjigstatuses(m_db, slotWrites);
    saveParts(m_db, saves, numberFields(dialog));
    writeQcAudit(m_db, confirmed);
    addaudits(m_db, m_place.cell, m_operator, history);
}

UnloadAction::Result UnloadAction::unloadCounts(const UnloadDialogRules &dialog,
                                                const UnloadPrompts &prompts)
{
    Result result;
    const QVector<UnloadCountRow> &rows = dialog.countRows();

    // A position recorded with fewer than no parts loaded would come off as fewer than no
    // good parts, into stock and history.
    for (int k = 0; k < rows.size(); ++k) {
        const UnloadCountRow &r = rows.at(k);
        if (!r.kept && r.loaded.value_or(0) < 0) {
            prompts.tell(damagedCountMessage(dialog.pick().jig, k + 1, r.partId, r.code,
                                             *r.loaded));
            return result;
        }
    }
    // Every row's counts against its loaded parts, whether or not its check was pressed: more
    // is refused, fewer must be confirmed (the rest are its empty parts) unless it was.
    for (int k = 0; k < rows.size(); ++k) {
        const UnloadDialogRules::RowCheck check = dialog.rowCheck(k);
        if (check.kind == UnloadDialogRules::RowCheck::Kind::TooMany) {
            prompts.tell(check.message);
            return result;
        }
        if (check.kind == UnloadDialogRules::RowCheck::Kind::TooFew && !rows.at(k).confirmed
            && !prompts.ask(check.message)) {
            result.outcome = Outcome::Abandoned;
            return result;
        }
    }

    // The jig's next step is the first position's that comes off with it.
    NextStepList nextSteps;
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [](const UnloadCountRow &r) { return !r.kept; });
    if (first != rows.end()) {
        const std::optional<QString> instruction =
            shownext(m_db, {m_place.location, first->code, first->colour, first->route},
                     MessageOrder::RouteOnly);
        if (instruction)
            nextSteps.addInstruction(first->description, first->colour, *instruction);
    }

    Found found;
    std::optional<QString> refusal;
    {
        Transaction tx(m_db);
        found = moveJig(dialog);
        if (found.state == JigState::Moved) {
            refusal = writeCounts(dialog, found.parts);
            if (!refusal)
                tx.commit();
        }
    }
    if (refused(found, prompts, result))
        return result;
    if (refusal) {
        prompts.tell(*refusal);
        return result;
    }
    result.outcome = Outcome::Unloaded;
    result.nextSteps = nextSteps.entries();

    // One label for each labelled position that came off, whatever its counts.
    for (const UnloadCountRow &r : rows) {
        if (!r.label || r.kept)
            continue;
        const LabelResult printed = prompts.print(
            qint32(r.partId),
            r.code + QLatin1Char(' ') + r.description + QLatin1Char(' ') + r.colour);
        if (!printed.ok())
            prompts.tell(printed.error);
    }
    prompts.unloaded(result.nextSteps);
    return result;
}

// The rows of a counted jig, inside the Unload's transaction, from the part rows read there.
// A position another cell moved keeps its status, counts and stock as that cell left them.
// Returns the refusal when a position loaded with a count has no count row: its counts would
// be lost.
std::optional<QString> UnloadAction::writeCounts(const UnloadDialogRules &dialog,
                                                 const QHash<qint64, Row> &parts)
{
    QVector<UnloadCountRow> rows;
    QVector<qint64> ids;
    for (const UnloadCountRow &r : dialog.countRows()) {
        if (r.kept)
            continue;
        rows.append(r);
        ids.append(r.partId);
    }
    const QHash<qint64, qint64> countRows = countRowIds(m_db, ids);

    const QDateTime now = Clock::now();
    QVector<PartSave> saves;
    QVector<AuditRow> history;
    QVector<QVariantList> stock;
    QVector<QVariantList> counts;
    for (const UnloadCountRow &r : rows) {
        const auto countRow = countRows.constFind(r.partId);
        if (countRow == countRows.constEnd() && r.loaded)
            return missingCountsMessage(r.partId, r.code);
        const Row part = parts.value(r.partId);
        saves.append({part, PartWord::Unloaded, false});
        const qint64 demand = part.integer(QStringLiteral("demand_id"));
        if (r.ok > 0) {
            history.append({demand, historyLocation, PartWord::Unloaded, r.partId, noRoute(),
                            r.ok});
            // Finished parts go to stock.
            if (r.label) {
                stock.append({r.code, r.colour, now, m_place.cell, r.partId, PartWord::Unloaded,
                              r.ok});
            }
        }
        if (r.ng > 0)
            history.append({demand, historyLocation, unloadedNg, r.partId, r.route, r.ng});
        if (r.rework > 0) {
            history.append({demand, historyLocation, unloadedRework, r.partId, r.route,
                            r.rework});
        }
        // A position loaded with no parts has no count row and nothing to count.
        if (countRow != countRows.constEnd()) {
            const qint64 loaded = r.loaded.value_or(0);
            counts.append({*countRow, r.partId, r.ok, r.ng, r.rework,
                           loaded - (r.ok + r.ng + r.rework)});
        }
    }
    saveParts(m_db, saves, numberFields(dialog));
    addaudits(m_db, m_place.cell, m_operator, history);
    if (!stock.isEmpty())
        m_db.insertMany(QStringLiteral("stock"), stockColumns, stock);
    if (!counts.isEmpty())
        m_db.updateMany(QStringLiteral("jig_detail_parts"), countColumns, counts);
    return std::nullopt;
}
