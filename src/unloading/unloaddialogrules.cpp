/*
 * Holds the unload dialog's state for one opened jig, apart from any widget. open reads the jig's
 * part rows, as one UnloadPosition per part for a position jig or one UnloadCountRow per row for a
 * counted jig, and keeps a PartAsRead of each row. The dialog changes that state only through
 * touch, cycleResult, the count steps, checkRow, the number boxes and addComment; the ones that
 * take an index ignore one outside the rows read. firstChangedPart compares the PartAsRead list
 * against rows read again later, to tell whether a part changed since the opening.
 */
#include "unloaddialogrules.h"

#include "floor/comments.h"
#include "floor/countedposition.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "platform/convert.h"
#include "platform/sqllists.h"

#include <QHash>

namespace {

// Both queries order by id, so rules index i names the same part at every read.
const QString positionsSql = QStringLiteral(
    "SELECT * FROM jig_detailwithlinecolour2 WHERE jig_id=? ORDER BY id");
const QString countRowsSql = QStringLiteral(
    "SELECT * FROM jig_detailwithlinecolour_batch WHERE jig_id=? ORDER BY id");
const QString demandStepsSql = QStringLiteral(
    "SELECT id, lastprocess FROM demand WHERE id IN (%1)");
// Demand ids are read this many at a time, one IN list per block.
constexpr qsizetype demandsPerRead = 100;

std::optional<qint64> optionalInteger(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.integer(column);
}

std::optional<QString> optionalText(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.text(column);
}

// The part as the opening read it; firstChangedPart compares only its demand link and status, not
// its code.
PartAsRead partAsRead(const Row &row)
{
    return {row.integer(QStringLiteral("id")), row.text(QStringLiteral("code")),
            optionalInteger(row, QStringLiteral("demand_id")),
            optionalText(row, QStringLiteral("status"))};
}

// The last route step of each demand that the parts link to, read in a few statements. A
// demand whose last step is not recorded is not among them with a value.
QHash<qint64, std::optional<qint64>> demandLastSteps(Db &db,
                                                      const QVector<UnloadPosition> &parts)
{
    // Only distinct real demand ids are kept; a part with no demand id or with NoDemand is left
    // out, and ten parts on one demand give one id.
    QVariantList ids;
    for (const UnloadPosition &p : parts) {
        if (p.demandId && *p.demandId != NoDemand && !ids.contains(*p.demandId))
            ids.append(*p.demandId);
    }
    QHash<qint64, std::optional<qint64>> steps;
    for (const QVariantList &block : valueBlocks(ids, demandsPerRead)) {
        // Each block binds its ids into its own IN list. A demand with a NULL lastprocess is
        // stored with no value; an id with no demand row is not stored at all.
        for (const Row &row : db.query(demandStepsSql.arg(valueMarks(block.size())), block))
            steps.insert(row.integer(QStringLiteral("id")),
                         optionalInteger(row, QStringLiteral("lastprocess")));
    }
    return steps;
}

QString rowCheckNumbers(qint64 loaded, qint64 total)
{
    return signedNumber(loaded) + QStringLiteral(" were loaded you have entered ")
        + signedNumber(total);
}

} // namespace

std::optional<PartAsRead> firstChangedPart(const QVector<PartAsRead> &read,
                                           const QHash<qint64, Row> &found)
{
    // Parts are checked in the order they were read, and the first that differs is returned. A
    // part whose row is gone counts as changed, and so does one whose demand link or status
    // differs, where no value against a value also differs.
    for (const PartAsRead &part : read) {
        const auto now = found.constFind(part.partId);
        if (now == found.constEnd())
            return part;
        const PartAsRead asNow = partAsRead(*now);
        if (asNow.demandId != part.demandId || asNow.status != part.status)
            return part;
    }
    return std::nullopt;
}

void holdPartsAsRead(Db &db, const QVector<PartAsRead> &read)
{
    // Every present demand link is passed on, NoDemand and repeats included; demands are held
    // before parts.
    QVector<qint64> demands;
    QVector<qint64> parts;
    for (const PartAsRead &part : read) {
        if (part.demandId)
            demands.append(*part.demandId);
        parts.append(part.partId);
    }
    holdDemands(db, demands);
    holdParts(db, parts);
}

bool asLoaded(const QString &status)
{
    // A part still Loaded or marked Empty is the operator's to unload; any other status makes it
    // kept.
    return status == PartWord::Loaded || status == PartWord::Empty;
}

QString resultWord(UnloadResult result)
{
    switch (result) {
    case UnloadResult::OK: return QStringLiteral("OK");
    case UnloadResult::NG: return QStringLiteral("NG");
    case UnloadResult::Rework: return QStringLiteral("Rework");
    case UnloadResult::Empty: return QStringLiteral("Empty");
    case UnloadResult::Kept: break;
    }
    return {};
}

QString shownResult(const UnloadPosition &position)
{
    return position.result == UnloadResult::Kept ? position.status
                                                 : resultWord(position.result);
}

QString shownCount(const UnloadCountRow &row)
{
    if (row.kept)
        return row.status;
    return row.shown ? QString::number(*row.shown) : QString();
}

UnloadDialogRules::UnloadDialogRules(Db &db, QString cell) : m_db(db), m_cell(std::move(cell))
{
}

void UnloadDialogRules::open(const UnloadPick &pick)
{
    const bool quantity = CountedPosition::isCountedJig(pick.batchtype);
    m_pick = pick;
    m_quantityMode = quantity;
    m_hasJig = true;
    // Every per-jig value is cleared, so no touched row, one-row view or typed number of the
    // previous jig carries over; the page starts at row 1.
    m_positions.clear();
    m_countRows.clear();
    m_partsRead.clear();
    m_touched.reset();
    m_oneRow.reset();
    m_jigNumber.clear();
    m_trolleyNumber.clear();
    m_page.setPosition(1);
    if (quantity)
        readCountRows();
    else
        readPositions();
}

void UnloadDialogRules::readPositions()
{
    for (const Row &row : m_db.query(positionsSql, {m_pick.jigId})) {
        UnloadPosition p;
        p.code = row.text(QStringLiteral("code"));
        p.description = row.text(QStringLiteral("partsetup_description"));
        p.colour = row.text(QStringLiteral("colour"));
        p.status = row.text(QStringLiteral("status"));
        // The status sets the starting result: any status but Loaded or Empty gives Kept, and
        // Empty gives Empty. A Loaded part keeps the result an UnloadPosition starts with.
        if (!asLoaded(p.status))
            p.result = UnloadResult::Kept;
        else if (p.status == PartWord::Empty)
            p.result = UnloadResult::Empty;
        p.demandId = optionalInteger(row, QStringLiteral("demand_id"));
        p.partId = row.integer(QStringLiteral("id"));
        p.route = row.integer(QStringLiteral("route_sequence"));
        p.label = row.flag(QStringLiteral("lastprocess"));
        // A part excluded from assembly never gets a label line either.
        if (row.flag(QStringLiteral("excludefromassy"))) {
            p.assembly = false;
            p.label = false;
        }
        m_positions.append(p);
        m_partsRead.append(partAsRead(row));
    }
    // A part that fills a demand is labelled when this pass is its demand's last step; a
    // part without a demand row goes by its own last-pass mark.
    const QHash<qint64, std::optional<qint64>> steps = demandLastSteps(m_db, m_positions);
    // For example, a demand whose last step is 3 gives a part on route 3 a label and one on route
    // 2 none, and a NULL last step gives none. A part not in assembly, without a demand, or whose
    // demand was not found keeps its own mark.
    for (UnloadPosition &p : m_positions) {
        if (!p.assembly || !p.demandId || *p.demandId == NoDemand)
            continue;
        const auto it = steps.constFind(*p.demandId);
        if (it != steps.constEnd())
            p.label = it->has_value() && **it == p.route;
    }
}

void UnloadDialogRules::readCountRows()
{
    for (const Row &row : m_db.query(countRowsSql, {m_pick.jigId})) {
        UnloadCountRow r;
        r.code = row.text(QStringLiteral("code"));
        r.description = row.text(QStringLiteral("description"));
        r.colour = row.text(QStringLiteral("colour"));
        r.loaded = optionalInteger(row, QStringLiteral("loaded"));
        r.shown = r.loaded;
        r.demandId = row.integer(QStringLiteral("demand_id"));
        r.partId = row.integer(QStringLiteral("id"));
        r.route = row.integer(QStringLiteral("route_sequence"));
        r.label = row.flag(QStringLiteral("lastprocess"));
        r.status = row.text(QStringLiteral("status"));
        r.kept = !asLoaded(r.status);
        // Good, until the operator counts otherwise.
        r.ok = r.kept ? 0 : r.loaded.value_or(0);
        m_countRows.append(r);
        m_partsRead.append(partAsRead(row));
    }
}

int UnloadDialogRules::rowCount() const
{
    return int(m_quantityMode ? m_countRows.size() : m_positions.size());
}

bool UnloadDialogRules::validIndex(int index) const
{
    return index >= 0 && index < rowCount();
}

void UnloadDialogRules::touch(int index)
{
    if (validIndex(index))
        m_touched = index;
}

void UnloadDialogRules::cycleResult(int index)
{
    if (m_quantityMode || !validIndex(index))
        return;
    touch(index);
    UnloadResult &result = m_positions[index].result;
    // The results cycle OK, NG, Rework, Empty and back to OK; a kept part never moves.
    switch (result) {
    case UnloadResult::OK: result = UnloadResult::NG; break;
    case UnloadResult::NG: result = UnloadResult::Rework; break;
    case UnloadResult::Rework: result = UnloadResult::Empty; break;
    case UnloadResult::Empty: result = UnloadResult::OK; break;
    case UnloadResult::Kept: break;
    }
}

void UnloadDialogRules::showOneRow(int index)
{
    if (!m_quantityMode || !validIndex(index))
        return;
    touch(index);
    // A kept row is touched but never opened into the one-row view.
    if (!m_countRows.at(index).kept)
        m_oneRow = index;
}

qint64 &UnloadDialogRules::countOf(UnloadCountRow &row, Count count)
{
    switch (count) {
    case Count::Ng: return row.ng;
    case Count::Rework: return row.rework;
    case Count::Ok: break;
    }
    return row.ok;
}

void UnloadDialogRules::lowerCount(int index, Count count)
{
    if (!m_quantityMode || !validIndex(index))
        return;
    touch(index);
    if (m_countRows.at(index).kept)
        return;
    qint64 &value = countOf(m_countRows[index], count);
    // A count stops at 0, and only a real change clears the row's confirmation, so the row must be
    // checked again.
    if (value > 0) {
        --value;
        m_countRows[index].confirmed = false;
    }
}

void UnloadDialogRules::raiseCount(int index, Count count)
{
    if (!m_quantityMode || !validIndex(index))
        return;
    touch(index);
    if (m_countRows.at(index).kept)
        return;
    // There is no upper bound here; rowCheck catches a total above the loaded count.
    ++countOf(m_countRows[index], count);
    m_countRows[index].confirmed = false;
}

UnloadDialogRules::RowCheck UnloadDialogRules::rowCheck(int index) const
{
    RowCheck check;
    if (!m_quantityMode || !validIndex(index) || m_countRows.at(index).kept)
        return check;
    const UnloadCountRow &r = m_countRows.at(index);
    // No loaded value counts as 0 loaded. For example, loaded 10 with 8 OK, 1 NG and 0 Rework
    // totals 9, which is TooFew; 11 would be TooMany, and exactly 10 leaves the default kind with
    // no message.
    const qint64 loaded = r.loaded.value_or(0);
    const qint64 total = r.ok + r.ng + r.rework;
    if (total > loaded) {
        check.kind = RowCheck::Kind::TooMany;
        check.message = QStringLiteral("More parts unloaded than loaded! - ")
            + rowCheckNumbers(loaded, total);
    } else if (total < loaded) {
        check.kind = RowCheck::Kind::TooFew;
        check.message = QStringLiteral("Less parts unloaded than loaded! - ")
            + rowCheckNumbers(loaded, total) + QStringLiteral(" - mark the rest as empty?");
    }
    return check;
}

bool UnloadDialogRules::checkRow(int index, const std::function<bool(const QString &)> &ask,
                                 const std::function<void(const QString &)> &tell)
{
    if (!m_quantityMode || !validIndex(index))
        return false;
    touch(index);
    if (m_countRows.at(index).kept)
        return false;
    const RowCheck check = rowCheck(index);
    // Too many is refused outright; too few goes on only if the operator agrees to mark the rest
    // empty. A kept row or a bad index fails with no message.
    if (check.kind == RowCheck::Kind::TooMany) {
        tell(check.message);
        return false;
    }
    if (check.kind == RowCheck::Kind::TooFew && !ask(check.message))
        return false;
    UnloadCountRow &r = m_countRows[index];
    // From now on a passed row shows its OK count in the Loaded cell, is confirmed and leaves the
    // one-row view.
    r.shown = r.ok;
    r.confirmed = true;
    m_oneRow.reset();
    return true;
}

QString UnloadDialogRules::numberBoxText(const QString &typed)
{
    // A leading number of 0, as from an empty box or text without a number, blanks the box instead
    // of showing 0.
    const double number = leadingNumber(typed);
    return number == 0 ? QString() : plainNumber(number);
}

void UnloadDialogRules::typeJigNumber(const QString &typed)
{
    m_jigNumber = numberBoxText(typed);
}

void UnloadDialogRules::typeTrolleyNumber(const QString &typed)
{
    m_trolleyNumber = numberBoxText(typed);
}

std::optional<QString> UnloadDialogRules::addComment(const Operator &signedOn,
                                                     const QString &comment)
{
    // Only a row the operator chose in this opening: a comment must not land on a part he
    // never pointed at.
    std::optional<qint64> partId;
    if (m_touched && validIndex(*m_touched)) {
        partId = m_quantityMode ? m_countRows.at(*m_touched).partId
                                : m_positions.at(*m_touched).partId;
    }
    // With no valid touched row no part id is passed; the dialog shows what comes back as a
    // refusal.
    return addcomment(m_db, m_cell, signedOn, commentLocation, partId, comment);
}
