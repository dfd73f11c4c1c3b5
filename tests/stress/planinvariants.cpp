// The rules of the batch planners' plan: batches loaded whole, loaded jigs left as their Load
// showed them, and the line's plan week moved one week at a time.
#include "invariants.h"
#include "invariantsupport.h"

#include "stationdriver.h"
#include "stressfloor.h"

#include "batchplanner/batchplanrules.h"

#include <QHash>
#include <algorithm>

namespace stress {

namespace {

constexpr int loaded = 2;

// The line's jigs, with the parts per jig and the counts a Load writes of each of the three
// columns under the column's number: capacity1, virgin1, rework1, empty1, capacity2, ...
const QString planJigsSql = QStringLiteral(
    "SELECT plan_urn, status, ofnumber, description, colour, fcastin, loadchanged, "
    "loadchangereason, reasonforemptys, "
    "partsperjig AS capacity1, virginin AS virgin1, reworkin AS rework1, emptyin AS empty1, "
    "partsperjig2 AS capacity2, virginin2 AS virgin2, reworkin2 AS rework2, "
    "emptyin2 AS empty2, "
    "partsperjig3 AS capacity3, virginin3 AS virgin3, reworkin3 AS rework3, "
    "emptyin3 AS empty3 "
    "FROM paintplan WHERE paintline=? ORDER BY plan_urn");
// What one Load writes alike into every jig of its batch.
const char *const loadFields[] = {"fcastin", "loadchanged", "loadchangereason",
                                  "reasonforemptys"};

// A count of column `c` (0 to 2) of a jig: "capacity", "virgin", "rework" or "empty".
qint64 columnValue(const Row &jig, const char *what, int c)
{
    return jig.integer(QStringLiteral("%1%2").arg(QLatin1String(what)).arg(c + 1));
}

// A batch: its jigs in plan order, the first one carrying the batch's product, colour, parts
// per jig and number of jigs.
struct PlanBatch
{
    QVector<Row> jigs;
    const Row &head() const { return jigs.first(); }
    qint64 urn() const { return head().integer(QStringLiteral("plan_urn")); }
    bool allLoaded() const
    {
        return std::all_of(jigs.cbegin(), jigs.cend(), [](const Row &j) {
            return j.integer(QStringLiteral("status")) == loaded;
        });
    }
};

// The line's batches as the plan lays them out: each first row and the rows its number of
// jigs covers. No action changes a row's number of jigs, so they stay as planned.
QVector<PlanBatch> planBatches(Db &plan)
{
    const Recordset rows = plan.query(planJigsSql, {planLine});
    QVector<PlanBatch> batches;
    for (qsizetype at = 0; at < rows.size();) {
        PlanBatch batch;
        const qint64 end = rows.at(at).integer(QStringLiteral("plan_urn"))
            + qMax<qint64>(1, rows.at(at).integer(QStringLiteral("ofnumber")));
        while (at < rows.size() && rows.at(at).integer(QStringLiteral("plan_urn")) < end)
            batch.jigs.append(rows.at(at++));
        batches.append(batch);
    }
    return batches;
}

// Whether a Load handles a column: the first always, the others when the batch has parts per
// jig for them.
bool handled(const Row &head, int column)
{
    return column == 0 || columnValue(head, "capacity", column) > 0;
}

void checkWeekMoves(Db *plan, const ParsedLogs &logs, InvariantReport &r)
{
    RuleRows skipped(r, QStringLiteral("no week is skipped"));
    const ActionRecord *last = nullptr;
    for (const ActionRecord &a : logs.actions) {
        if (a.kind != ActionKind::PlanWeek || !a.finished || a.fields.value(0) != "Moved")
            continue;
        const qint64 shown = a.fields.value(1).toLongLong();
        const qint64 to = a.fields.value(2).toLongLong();
        // From week 51 the planner may move to week 1 when week 52 is not planned.
        if (to != BatchPlanRules::weekAfter(shown)
            && !(BatchPlanRules::asksForWeek52(shown) && to == 1))
            skipped.add(QStringLiteral("station %1 showed week %2 and moved the line to week %3")
                            .arg(a.station).arg(shown).arg(to));
        if (!last || a.end > last->end)
            last = &a;
    }
    if (!plan)
        return;
    // A move that did not report back may have moved the line after the last one that did.
    for (const ActionRecord &a : logs.actions) {
        if (a.kind == ActionKind::PlanWeek && !a.finished && a.aimed != 0
            && (!last || a.aimed > last->begin)) {
            r.notes.append(QStringLiteral("a week move was cut off after the last reported "
                                          "one: the line's week is not compared"));
            return;
        }
    }
    const qint64 expected = last ? last->fields.value(2).toLongLong() : planFirstWeek;
    const Recordset setup = plan->query(
        QStringLiteral("SELECT currentweek FROM setup WHERE paintline=?"), {planLine});
    const qint64 stored = setup.isEmpty() ? 0 : setup.first().integer(QStringLiteral("currentweek"));
    if (stored != expected)
        skipped.add(QStringLiteral("the line stands at week %1, the last move reported went to "
                                   "week %2").arg(stored).arg(expected));
}

// The latest reported Load of a batch, and whether another action may have written the batch
// after it: one that did not report back and may have written after the Load began (a killed
// station's write may land any time before its death, even if aimed before the Load), or a
// write reported done that overlapped it (the two waited for each other's hold, and the logs
// cannot tell which of them went last).
struct LastLoad
{
    const ActionRecord *load = nullptr;
    bool doubtful = false;
};

LastLoad lastLoad(const QVector<const ActionRecord *> &acts)
{
    LastLoad last;
    for (const ActionRecord *a : acts) {
        if (a->kind == ActionKind::PlanLoad && a->finished && a->fields.value(0) == "Loaded"
            && (!last.load || a->end > last.load->end))
            last.load = a;
    }
    for (const ActionRecord *a : acts) {
        if (!last.load || a == last.load)
            continue;
        const bool overlapped = a->finished && actionWrote(a->kind, a->fields.value(0))
                                && a->aimed < last.load->end && last.load->aimed < a->end;
        if ((!a->finished && a->lastWriteBy() > last.load->aimed) || overlapped)
            last.doubtful = true;
    }
    return last;
}

// The head of a loaded batch holds what its Load showed; the batch holds the counts its
// planner set.
void compareWithLoad(const PlanBatch &batch, const ActionRecord &load, RuleRows &changed,
                     RuleRows &counts)
{
    const Row &head = batch.head();
    const PlanLoadReport shown = PlanLoadReport::read(load.fields.mid(1));
    const qint64 jigs = head.integer(QStringLiteral("ofnumber"));
    const qint64 parts = jigs * columnValue(head, "capacity", 0);
    const QString description = head.text(QStringLiteral("description"));
    const QString colour = head.text(QStringLiteral("colour"));
    if (description != shown.description || colour != shown.colour || jigs != shown.jigs
        || parts != shown.parts) {
        changed.add(QStringLiteral("plan %1 holds %2 jigs of \"%3\" \"%4\", %5 parts; station %6 "
                                   "loaded %7 jigs of \"%8\" \"%9\", %10 parts")
                        .arg(batch.urn()).arg(jigs).arg(description, colour).arg(parts)
                        .arg(load.station).arg(shown.jigs)
                        .arg(shown.description, shown.colour).arg(shown.parts));
    }
    for (int c = 0; c < CountsPanel::columns; ++c) {
        if (!handled(head, c))
            continue;
        qint64 virgin = 0;
        qint64 rework = 0;
        for (const Row &jig : batch.jigs) {
            virgin += columnValue(jig, "virgin", c);
            rework += columnValue(jig, "rework", c);
        }
        if (virgin != shown.virgin[c] || rework != shown.rework[c])
            counts.add(QStringLiteral("plan %1, column %2: %3 virgin and %4 rework written, "
                                      "station %5 set %6 and %7%8")
                           .arg(batch.urn()).arg(c + 1).arg(virgin).arg(rework)
                           .arg(load.station).arg(shown.virgin[c]).arg(shown.rework[c])
                           .arg(shown.timerRead ? QStringLiteral(" (the timer read the plan "
                                                                 "again meanwhile)")
                                                : QString()));
    }
}

void checkLoadedAsShown(Db &plan, const ParsedLogs &logs, InvariantReport &r)
{
    const QVector<PlanBatch> batches = planBatches(plan);
    QHash<qint64, qint64> headEndingAt;   // last plan position of a batch -> its first
    for (const PlanBatch &b : batches)
        headEndingAt.insert(b.jigs.last().integer(QStringLiteral("plan_urn")), b.urn());
    // The planners' writes by the batch they aimed at: Load and the part change act on the
    // batch at the head of the grid, Go back on the batch before it.
    QHash<qint64, QVector<const ActionRecord *>> byBatch;
    for (const ActionRecord &a : logs.actions) {
        if (a.aimed == 0 || a.aim.isEmpty())
            continue;
        const qint64 urn = a.aim.first().toLongLong();
        if (a.kind == ActionKind::PlanLoad || a.kind == ActionKind::PlanPart)
            byBatch[urn].append(&a);
        else if (a.kind == ActionKind::PlanBack && headEndingAt.contains(urn - 1))
            byBatch[headEndingAt.value(urn - 1)].append(&a);
    }
    RuleRows changed(r, QStringLiteral("a loaded jig is never changed"));
    RuleRows counts(r, QStringLiteral("a batch is loaded with the counts its planner set"));
    for (const PlanBatch &batch : batches) {
        if (!batch.allLoaded())
            continue;
        const QVector<const ActionRecord *> acts = byBatch.value(batch.urn());
        const LastLoad last = lastLoad(acts);
        if (!last.load)
            continue;   // loaded from the start, or by an action cut off
        if (last.doubtful) {
            r.add(QStringLiteral("plan batches whose last write the logs cannot tell"));
            continue;
        }
        r.add(QStringLiteral("plan batches compared with their Load"));
        for (const ActionRecord *a : acts) {
            if (a->kind == ActionKind::PlanPart && a->finished && a->fields.value(0) == "Changed"
                && a->aimed > last.load->end)
                changed.add(QStringLiteral("station %1 gave plan %2 \"%3\" \"%4\" after station %5 "
                                           "had loaded it")
                                .arg(a->station).arg(batch.urn())
                                .arg(a->fields.value(3), a->fields.value(2))
                                .arg(last.load->station));
        }
        compareWithLoad(batch, *last.load, changed, counts);
    }
}

} // namespace

void checkPlan(Db &plan, InvariantReport &r)
{
    RuleRows whole(r, QStringLiteral("a batch is loaded whole or not at all"));
    for (const PlanBatch &batch : planBatches(plan)) {
        const Row &head = batch.head();
        qint64 loadedJigs = 0;
        for (const Row &jig : batch.jigs)
            loadedJigs += jig.integer(QStringLiteral("status")) == loaded;
        if (loadedJigs == 0)
            continue;
        r.add(QStringLiteral("plan jigs loaded"), loadedJigs);
        if (loadedJigs != batch.jigs.size()) {
            whole.add(QStringLiteral("batch at plan %1: %2 of its %3 jigs loaded")
                          .arg(batch.urn()).arg(loadedJigs).arg(batch.jigs.size()));
            continue;
        }
        // Every column a Load handles is filled: virgin, rework and empty make the batch's
        // parts per jig, and one Load wrote every jig.
        for (const Row &jig : batch.jigs) {
            const qint64 urn = jig.integer(QStringLiteral("plan_urn"));
            for (int c = 0; c < CountsPanel::columns; ++c) {
                if (!handled(head, c))
                    continue;
                const qint64 capacity = columnValue(head, "capacity", c);
                const qint64 v = columnValue(jig, "virgin", c);
                const qint64 rw = columnValue(jig, "rework", c);
                const qint64 e = columnValue(jig, "empty", c);
                if (jig.isNull(QStringLiteral("virgin%1").arg(c + 1)) || v < 0 || rw < 0
                    || e < 0 || v + rw + e != capacity)
                    whole.add(QStringLiteral("plan %1, column %2: virgin %3, rework %4, empty %5 "
                                             "on a jig of %6")
                                  .arg(urn).arg(c + 1).arg(v).arg(rw).arg(e).arg(capacity));
            }
            for (const char *field : loadFields) {
                const QString name = QLatin1String(field);
                if (jig.text(name) != head.text(name))
                    whole.add(QStringLiteral("plan %1: %2 \"%3\", its batch's first jig \"%4\"")
                                  .arg(urn).arg(name, jig.text(name), head.text(name)));
            }
        }
    }
}

void checkPlanLogs(Db *plan, const QVector<LogEvent> &events, InvariantReport &report)
{
    const ParsedLogs logs = parse(events);
    checkWeekMoves(plan, logs, report);
    if (plan)
        checkLoadedAsShown(*plan, logs, report);
}

} // namespace stress
