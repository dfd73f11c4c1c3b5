// The loading step of the batch planner: the count buttons, "Load" and "Go back".

#include "batchplanrules.h"

#include "platform/clock.h"

#include <algorithm>


namespace {

// What each count button changes: its column, the count it steps and the way.
struct CountButton
{
    int column;
    bool empty;   // the empty count, else the rework count
    bool up;      // ">", else "<"
};
constexpr CountButton countButtons[12] = {
    {0, false, false}, {0, true, false}, {1, false, false}, {1, true, false},
    {0, false, true},  {0, true, true},  {1, false, true},  {1, true, true},
    {2, true, true},   {2, false, true}, {2, true, false},  {2, false, false},
};

// The per-jig capacity and the load fields of each column.
struct LoadColumn
{
    const char *capacity;
    const char *virgin;
    const char *rework;
    const char *empty;
};
constexpr LoadColumn loadColumns[CountsPanel::columns] = {
    {"partsperjig", "virginin", "reworkin", "emptyin"},
    {"partsperjig2", "virginin2", "reworkin2", "emptyin2"},
    {"partsperjig3", "virginin3", "reworkin3", "emptyin3"},
};

// The batch's rows of the line, from its first jig to its last, in one statement.
const QString returnRowsSql = QStringLiteral(
    "UPDATE paintplan SET status=1, virginin=0, reworkin=0, emptyin=0, virginin2=0, "
    "reworkin2=0, emptyin2=0, virginin3=0, reworkin3=0, emptyin3=0 "
    "WHERE plan_urn>=? AND plan_urn<=? AND paintline=? AND status=2");

const QString plannedRowsOfLine =
    QStringLiteral("paintplan.paintline = ? AND paintplan.status = 1");

const QString notApplicable = QStringLiteral("NA");

constexpr qint64 planned = 1;
constexpr qint64 loaded = 2;

// Another planner loaded or returned a jig between this one's hold and its write.
[[noreturn]] void changedElsewhere()
{
    throw DbCollision(BatchPlanRules::changedByAnotherPlanner);
}

qint64 countWithStatus(const Recordset &rows, qint64 status)
{
    qint64 n = 0;
    for (const Row &row : rows)
        n += row.integer(QStringLiteral("status")) == status ? 1 : 0;
    return n;
}

QVector<PlanJig> jigsOf(const Recordset &rows)
{
    QVector<PlanJig> jigs;
    for (const Row &row : rows)
        jigs.append(PlanJig::of(row));
    return jigs;
}

// Whether every jig read belongs to a batch of `jigs` jigs, as each row of a batch says.
bool oneBatch(const Recordset &rows, qint64 jigs)
{
    return std::all_of(rows.begin(), rows.end(), [jigs](const Row &row) {
        return row.integer(QStringLiteral("ofnumber")) == jigs;
    });
}

// One column of one jig: the virgin parts fill the first jigs, the rework parts the room they
// leave, and the rest of the column is empty. `v` and `r` are what is left to place.
struct JigCounts
{
    qint64 virgin = 0;
    qint64 rework = 0;
    qint64 empty = 0;
};

JigCounts spread(qint64 capacity, qint64 &v, qint64 &r)
{
    JigCounts jig;
    qint64 room = capacity;
    if (v >= capacity) {
        jig.virgin = capacity;
        v -= capacity;
        return jig;
    }
    if (v > 0) {
        jig.virgin = v;
        room = capacity - v;
        v = 0;
    }
    jig.rework = qMin(r, room);
    jig.empty = room - jig.rework;
    r -= jig.rework;
    return jig;
}

// "3 jigs of Door mirror Flame red loaded", "1 empty jig loaded".
QString confirmation(const Row &first)
{
    const qint64 jigs = first.integer(QStringLiteral("ofnumber"));
    const QString word = jigs > 1 ? QStringLiteral(" jigs") : QStringLiteral(" jig");
    const QString colour = first.text(QStringLiteral("colour"));
    if (colour.trimmed().isEmpty())
        return QString::number(jigs) + QStringLiteral(" empty") + word + QStringLiteral(" loaded");
    return QString::number(jigs) + word + QStringLiteral(" of ")
        + first.text(QStringLiteral("description")) + QLatin1Char(' ') + colour
        + QStringLiteral(" loaded");
}

PlanAction refused(const QString &message)
{
    return PlanAction{PlanAction::Outcome::Refused, message, {}};
}

// A batch whose plan gives a negative number of parts cannot be spread over its jigs.
bool hasNegativeParts(const PlanJig &head, const CountsPanel &panel)
{
    for (const std::optional<qint64> &perJig : head.partsperjig) {
        if (perJig.value_or(0) < 0)
            return true;
    }
    for (int c = 0; c < CountsPanel::columns; ++c) {
        if (panel.virgin[c] < 0 || panel.rework[c] < 0 || panel.empty[c] < 0)
            return true;
    }
    return false;
}

} // namespace

// Batches enter the line in plan order: a batch is not loaded while the batch just before it
// waits and belongs to the line's week (another planner went back to it). A waiting batch of
// another week was left over by the move to the line's week (the last of the year's before
// week 1): the move leaves such batches planned, and Go back returns only batches of the
// line's week.
bool BatchPlanRules::batchBeforeWaits(const std::optional<PlanJig> &jigBefore)
{
    return jigBefore && jigBefore->status == planned
        && weekOfBatchEndingAt(*jigBefore) == m_week;
}

bool BatchPlanRules::changenumber(int index)
{
    if (index < 0 || index >= int(std::size(countButtons)))
        return false;
    const CountButton &button = countButtons[index];
    CountsPanel &p = m_panel;
    const int c = button.column;
    qint64 &count = button.empty ? p.empty[c] : p.rework[c];
    const qint64 other = button.empty ? p.rework[c] : p.empty[c];
    if (button.up) {
        // A column without virgin parts left is full.
        if (p.virgin[c] == 0)
            return false;
        ++count;
    } else {
        // "<" on 0 goes round to the most the count can be; a column with no room for it
        // stays as it is, so that no count goes below 0.
        if (count == 0) {
            if (p.batchparts[c] - other <= 0)
                return false;
            count = p.batchparts[c] - other;
        }
        --count;
    }
    for (int column = 0; column < CountsPanel::columns; ++column)
        p.virgin[column] = p.batchparts[column] - p.rework[column] - p.empty[column];
    return true;
}

bool BatchPlanRules::hasEmpties() const
{
    for (const qint64 empty : m_panel.empty) {
        if (empty > 0)
            return true;
    }
    return false;
}

PlanAction BatchPlanRules::load(const LoadChoice &choice)
{
    // The screen stands on no batch: without a position, or at the end of the line's plan.
    // Another planner may have moved the week or returned a batch since it was read: that is
    // what the refusal says then.
    if (!m_positioned || m_batches.isEmpty())
        return loadOnNoBatch();
    if (hasNegativeParts(m_head.first(), m_panel))
        return refused(negativeParts(m_head.first().description));
    bool emptiesToExplain = false;
    for (const qint64 empty : m_panel.empty)
        emptiesToExplain = emptiesToExplain || empty != 0;
    if (choice.emptyReason == none && emptiesToExplain)
        return refused(emptyReasonMessage);
    if (choice.changed && choice.changeReason == none)
        return refused(changeReasonMessage);

    const qint64 first = m_batches.first().planUrn;
    const qint64 jigs = m_panel.nojigs;
    PlanAction done{PlanAction::Outcome::Done, {}, {}};
    QString stale;   // why the batch can no longer be loaded as the panel shows it
    {
        Transaction tx(m_db);
        // Another planner may have moved the line to another week, or loaded or returned a
        // batch anywhere on it: this batch would no longer go in next.
        const qint64 stored = holdLine();
        const HeldPlan held = holdPlan(m_before ? m_before->planUrn : first, first, first + jigs);
        const QString lineStale = lineChanged(stored, held.lastLoaded);
        const Recordset &rows = held.head;
        const qint64 waiting = countWithStatus(rows, planned);
        if (!lineStale.isEmpty()) {
            stale = lineStale;
        } else if (rows.isEmpty()) {
            stale = planNotFound;
        } else if (jigsOf(rows) != m_head || waiting == 0 || held.jigBefore != m_before
                   || batchBeforeWaits(held.jigBefore)) {
            stale = changedByAnotherPlanner;
        } else if (!oneBatch(rows, jigs)) {
            // The counts of one batch are never written on the jigs of the next.
            stale = notOneBatch(first, jigs);
        } else if (waiting < jigs) {
            // A batch is loaded whole or not at all.
            stale = notAllWaiting(waiting, jigs);
        } else {
            done.confirmtext = confirmation(rows.first());
            writeLoad(rows, choice);
            tx.commit();
        }
    }
    if (!stale.isEmpty())
        return refusedAndReadAgain(stale);
    // The line's next batch, past positions the plan leaves out and other lines' rows: the
    // grid read it already, unless it lies beyond the grid.
    m_currenturn = m_batches.size() > 1 ? m_batches.at(1).planUrn : nextRowFrom(first + jigs);
    getnextjigs();
    return done;
}

PlanAction BatchPlanRules::loadOnNoBatch()
{
    QString changed;
    {
        Transaction tx(m_db);
        changed = lineChanged(holdLine(), lastLoadedJig());
    }
    if (!changed.isEmpty())
        return refusedAndReadAgain(changed);
    if (m_positioned)
        return refusedAndReadAgain(planEnds);
    // The week still has no planned jig, unless its plan was written meanwhile.
    const std::optional<QString> noData = readPlanAgain();
    return {PlanAction::Outcome::Refused, noData.value_or(changedByAnotherPlanner), {}, true};
}

// The held, planned jigs of the head batch written as loaded, each with its share of the
// panel's counts.
void BatchPlanRules::writeLoad(const Recordset &rows, const LoadChoice &choice)
{
    // The columns the batch's jigs have, and the counts still to place in each.
    QVector<int> columns;
    std::array<qint64, CountsPanel::columns> capacity{};
    std::array<qint64, CountsPanel::columns> v = m_panel.virgin;
    std::array<qint64, CountsPanel::columns> r = m_panel.rework;
    for (int c = 0; c < CountsPanel::columns; ++c) {
        capacity[c] = rows.first().integer(QLatin1String(loadColumns[c].capacity));
        if (c == 0 || capacity[c] > 0)
            columns.append(c);
    }
    QStringList fields;
    for (const int c : columns) {
        for (const char *field : {loadColumns[c].virgin, loadColumns[c].rework,
                                  loadColumns[c].empty})
            fields.append(QLatin1String(field));
    }
    fields << QStringLiteral("loadchanged") << QStringLiteral("loadchangereason")
           << QStringLiteral("reasonforemptys") << QStringLiteral("fcastin")
           << QStringLiteral("fcastout") << QStringLiteral("status");
    const QDateTime now = Clock::now();
    const QDateTime out = now.addSecs(qint64(m_minutesinpaint) * 60);
    // The batch's jigs are written in one go, each with its own counts.
    QVector<QVariantList> writes;
    for (const Row &row : rows) {
        QVariantList values{row.integer(QStringLiteral("plan_urn"))};
        for (const int c : columns) {
            const JigCounts jig = spread(capacity[c], v[c], r[c]);
            values << jig.virgin << jig.rework << jig.empty;
        }
        values << (choice.changed ? 1 : 0)
               << (choice.changed ? choice.changeReason : notApplicable) << choice.emptyReason
               << now << out << loaded;
        writes.append(values);
    }
    if (m_db.updateManyByKey(QStringLiteral("paintplan"), QStringLiteral("plan_urn"), fields,
                             writes, plannedRowsOfLine, {m_myline})
        != writes.size())
        changedElsewhere();
}

QString BatchPlanRules::returnBatch(qint64 first, const PlanJig &lastJig, qint64 week,
                                   qint64 headFirst, qint64 headEnd)
{
    const qint64 jigs = lastJig.planUrn - first + 1;
    // The batch, the rows up to the head and the head batch, in plan order.
    const HeldPlan held = holdPlan(first, headFirst, qMax(headEnd, headFirst));
    // Another planner loaded or returned a batch since the grid was read.
    if (held.lastLoaded != m_lastLoaded)
        return changedByAnotherPlanner;
    const QVector<PlanJig> head = jigsOf(held.head);
    const bool asRead = head == m_head && held.jigBefore == m_before
        && std::all_of(head.cbegin(), head.cend(),
                       [](const PlanJig &jig) { return jig.status == planned; });
    Recordset batch;
    for (const Row &row : held.before) {
        if (row.integer(QStringLiteral("plan_urn")) <= lastJig.planUrn)
            batch.rows.append(row);
    }
    const qint64 returnable = countWithStatus(batch, loaded);
    if (!asRead)
        return changedByAnotherPlanner;
    if (returnable < jigs)
        return notAllLoaded(returnable, jigs);
    // A batch of a week the line has moved past stays loaded: the move leaves that week's
    // batches as they are.
    if (const qint64 batchWeek = weekOfBatch(PlanJig::of(batch.first())); batchWeek != week)
        return otherWeek(week, batchWeek);
    if (m_db.exec(returnRowsSql, {first, lastJig.planUrn, m_myline}) != batch.size())
        changedElsewhere();
    return {};
}

// The line's last loaded jig: the jig the grid read just before its head, when it is that one.
// A loaded jig changes no more until it goes back, which the line's last loaded jig as read
// rules out.
std::optional<PlanJig> BatchPlanRules::lastLoadedAsRead()
{
    if (m_before && m_lastLoaded && m_before->planUrn == *m_lastLoaded)
        return m_before;
    return m_lastLoaded ? rowBefore(*m_lastLoaded + 1) : std::nullopt;
}

PlanAction BatchPlanRules::goBack()
{
    // Past the end of the plan there is no head, and the last batch can still go back; without
    // a position the screen stands just after the line's last loaded jig.
    const qint64 headFirst = !m_batches.isEmpty() ? m_batches.first().planUrn
                             : m_positioned       ? m_currenturn
                                                  : m_lastLoaded.value_or(0) + 1;
    const qint64 headEnd = m_head.isEmpty() ? headFirst : headFirst + m_head.first().ofnumber;
    qint64 returnedFirst = 0;
    QString stale;   // why the batch before cannot be returned
    {
        Transaction tx(m_db);
        // Another planner may have moved the week, or loaded or returned a batch: the line's
        // last loaded batch would then not be the one this screen stands after.
        const qint64 stored = holdLine();
        if (stored != m_week) {
            stale = lineWeekMoved(stored);
        } else if (!m_lastLoaded) {
            stale = lineChanged(stored, lastLoadedJig());
            if (stale.isEmpty())
                stale = noBatchBefore;
        } else if (*m_lastLoaded >= headFirst) {
            // The head of the grid went into the line after the grid was read (a timed read
            // keeps the head where it stood).
            stale = changedByAnotherPlanner;
        } else if (const std::optional<PlanJig> lastJig = lastLoadedAsRead();
                   !lastJig || lastJig->planUrn != *m_lastLoaded) {
            stale = changedByAnotherPlanner;
        } else {
            returnedFirst = firstJigOf(*lastJig);
            stale = returnBatch(returnedFirst, *lastJig, m_week, headFirst, headEnd);
            if (stale.isEmpty())
                tx.commit();
        }
    }
    if (!stale.isEmpty())
        return refusedAndReadAgain(stale);
    m_currenturn = returnedFirst;
    m_positioned = true;
    getnextjigs();
    return PlanAction{PlanAction::Outcome::Done, {}, {}};
}
