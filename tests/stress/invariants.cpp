/*
 * Checks a finished stress run of one line against the floor's rules. checkFloor first queries the
 * database: plan rows, load history, demand links, counted-parts rows, whole jigs, loss rows, and
 * the road and plan checks. It then rebuilds per-station lock holds and actions from the logs with
 * parse and checks them, including that database counts agree with what stations reported. Last,
 * it runs one more recalculation and checks the queue's order. Each rule is given a RuleRows that
 * takes its failing rows through add, and r.add records named figures. checkQueueAfterRecalc comes
 * last because it recalculates the queue's times.
 */
#include "invariants.h"
#include "invariantsupport.h"

#include "stationdriver.h"
#include "stressfloor.h"

#include "loading/loaddialog.h"
#include "floor/recalc.h"
#include "platform/clock.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace stress {

namespace {

const QString loadedStatus = QStringLiteral("Loaded");
const QString emptyStatus = QStringLiteral("Empty");
const QString plannedStatus = QStringLiteral("Planned");
// Status of the history rows written when a jig is added to the plan; checkWholeJigs and
// checkReportedActions find added jigs by it.
const QString addedStatus = QStringLiteral("Soplan");
const QString replaceComment = QStringLiteral("Replace empties");
const QString reworkComment = QStringLiteral("Rework");
// Plan statuses: a jig moves from planned to loaded into the line, then to unloaded.
constexpr int planned = 1;
constexpr int loaded = 2;
constexpr int unloaded = 3;
// A lock whose holder was killed frees itself after five minutes; a logged hold that never
// logged its freeing is taken to last a second less than that.
constexpr qint64 unfreedHoldNs = 299LL * 1000000000LL;

// The demand_audit location written by the load dialog; filtering on it keeps only load history,
// not moves at other cells.
QString location() { return LoadDialogRules::location; }

// The first query flags loaded plan rows on the line whose rowver is not 1, reporting rowver as
// the number of loads. The second groups out-of-sequence rows by jig_id, matched against plan.id.
// It flags a group that has more than one row, has no plan row (the LEFT JOIN leaves status NULL),
// or whose plan is neither loaded nor unloaded.
void checkLoadedOnce(Db &db, const CheckOptions &o, InvariantReport &r)
{
    // The load moves its plan row with the only write that counts the row's version up.
    RuleRows rows(r, QStringLiteral("a plan row is loaded at most once"));
    for (const Row &p : db.query(QStringLiteral("SELECT id, rowver FROM plan "
                                                "WHERE line=? AND status=? AND rowver<>1"),
                                 {o.cell, loaded})) {
        rows.add(QStringLiteral("plan %1 was moved into the line %2 times")
                     .arg(p.integer("id")).arg(p.integer("rowver")));
    }
    RuleRows sequence(r, QStringLiteral("one out-of-sequence row per loaded jig"));
    for (const Row &p : db.query(QStringLiteral(
             "SELECT o.jig_id AS plan_id, COUNT(*) AS n, MIN(p.status) AS status "
             "FROM loadoutofsequence o LEFT JOIN plan p ON p.id = o.jig_id "
             "GROUP BY o.jig_id HAVING COUNT(*) > 1 OR MIN(p.status) IS NULL "
             "OR MIN(p.status) NOT IN (?, ?)"), {loaded, unloaded})) {
        sequence.add(QStringLiteral("plan %1 (status %2) has %3 out-of-sequence rows")
                         .arg(p.integer("plan_id")).arg(p.text("status")).arg(p.integer("n")));
    }
}

// For every position of the line's jigs, n counts load history rows (Loaded or Empty), hstatus is
// the status of those rows (the MIN picks one when there are several), and moved counts rows at
// the stock or rework cells. What is checked depends on the plan status: unloaded needs exactly
// one history row; loaded needs one row matching the part's status and the part still Loaded or
// Empty unless it moved; planned needs no rows and the part still Planned.
void checkLoadHistory(Db &db, const CheckOptions &o, InvariantReport &r)
{
    const QString sql = QStringLiteral(
        "SELECT jd.id AS id, jd.status AS status, p.id AS plan_id, p.status AS pstatus, "
        "(SELECT COUNT(*) FROM demand_audit a WHERE a.jig_detail_id = jd.id AND a.location = ? "
        "   AND a.status IN (?, ?)) AS n, "
        "(SELECT MIN(a.status) FROM demand_audit a WHERE a.jig_detail_id = jd.id "
        "   AND a.location = ? AND a.status IN (?, ?)) AS hstatus, "
        "(SELECT COUNT(*) FROM demand_audit a WHERE a.jig_detail_id = jd.id "
        "   AND a.location IN (?, ?)) AS moved "
        "FROM jig_detail jd JOIN plan p ON p.jig_id = jd.jig_id WHERE p.line = ?");
    // Parameters follow the placeholders in order: location and two statuses for n, the same three
    // for hstatus, the two cells for moved, then the line.
    const Recordset rs = db.query(sql, {location(), loadedStatus, emptyStatus, location(),
                                        loadedStatus, emptyStatus, stockCell, reworkCell,
                                        o.cell});
    RuleRows once(r, QStringLiteral("a loaded position has exactly one load history row"));
    RuleRows none(r, QStringLiteral("no load history for a jig never loaded"));
    RuleRows whole(r, QStringLiteral("a loaded jig has no position left unloaded"));
    RuleRows untouched(r, QStringLiteral("a planned jig's positions are still planned"));
    for (const Row &p : rs) {
        const QString part = QStringLiteral("part %1 of plan %2").arg(p.integer("id"))
                                 .arg(p.integer("plan_id"));
        const qint64 n = p.integer("n");
        const QString status = p.text("status");
        if (p.integer("pstatus") == unloaded) {
            if (n != 1)
                once.add(QStringLiteral("%1 has %2 load history rows").arg(part).arg(n));
        } else if (p.integer("pstatus") == loaded) {
            // Counts every loaded position as a figure, whatever the checks below find.
            r.add(QStringLiteral("positions loaded"));
            // A stock cell may relabel, scrap or book a part of a jig in the line.
            const bool moved = p.integer("moved") > 0 && status != loadedStatus
                               && status != emptyStatus;
            // With one history row, a part that moved since is only counted, because its status
            // may now differ. Otherwise the history must agree. Example: history "Loaded", part
            // now "Empty", never moved is reported.
            if (n != 1)
                once.add(QStringLiteral("%1 has %2 load history rows").arg(part).arg(n));
            else if (moved)
                r.add(QStringLiteral("positions moved while in the line"));
            else if (p.text("hstatus") != status)
                once.add(QStringLiteral("%1 is \"%2\" but its history says \"%3\"")
                             .arg(part, status, p.text("hstatus")));
            // A loaded jig's position must have gone in as Loaded or Empty; a status like
            // "Planned" here, without a move, means the load skipped it.
            if (status != loadedStatus && status != emptyStatus && !moved)
                whole.add(QStringLiteral("%1 is still \"%2\"").arg(part, status));
        } else if (p.integer("pstatus") == planned) {
            if (n != 0)
                none.add(QStringLiteral("%1 has %2 load history rows").arg(part).arg(n));
            if (status != plannedStatus)
                untouched.add(QStringLiteral("%1 is \"%2\"").arg(part, status));
        }
    }
    // Load history rows whose part belongs to no loaded or unloaded jig, for instance a jig still
    // planned or a part that no longer exists.
    RuleRows orphan(r, QStringLiteral("load history belongs to a position of a loaded jig"));
    for (const Row &a : db.query(QStringLiteral(
             "SELECT a.id AS id, a.jig_detail_id AS part FROM demand_audit a "
             "WHERE a.location = ? AND a.status IN (?, ?) AND NOT EXISTS ("
             "  SELECT 1 FROM jig_detail jd JOIN plan p ON p.jig_id = jd.jig_id "
             "  WHERE jd.id = a.jig_detail_id AND p.status IN (?, ?))"),
             {location(), loadedStatus, emptyStatus, loaded, unloaded})) {
        orphan.add(QStringLiteral("history row %1 of part %2").arg(a.integer("id"))
                       .arg(a.integer("part")));
    }
}

// demand_id 0 and 999 are left out of the grouping. The bound conditions' SQL fills %1 and %2, and
// their parameters are joined in the same order as the placeholders: stands.params, the Rework
// status, then fills.params. Rework rows that do not fill their demand are dropped before
// counting, so a repaint and its reworked part do not count as two holders.
void checkDemandLinks(Db &db, const CheckOptions &o, InvariantReport &r)
{
    // Of the rows that carry a demand and stand for a part, the one that fills it by the
    // floor's rule, and a part sent to rework behind its repaint; no other.
    RuleRows twice(r, QStringLiteral("no demand linked to two live parts"));
    const BoundCondition stands = DemandFill::standsForPart(QStringLiteral("jd"));
    const BoundCondition fills = DemandFill::fillsItsDemand(QStringLiteral("jd"));
    for (const Row &d : db.query(QStringLiteral(
             "SELECT demand_id, COUNT(*) AS n FROM jig_detail jd "
             "WHERE demand_id <> 0 AND demand_id <> 999 AND %1 "
             "AND NOT (status = ? AND NOT (%2)) "
             "GROUP BY demand_id HAVING COUNT(*) > 1").arg(stands.sql, fills.sql),
             stands.params + QVariantList{QStringLiteral("Rework")} + fills.params)) {
        twice.add(QStringLiteral("demand %1 is held by %2 live parts")
                      .arg(d.integer("demand_id")).arg(d.integer("n")));
    }
    // A loaded part that fills a demand has said so in the demand's slot of its pass.
    RuleRows slot(r, QStringLiteral("a loaded part's demand slot says \"Loaded\""));
    // Only loaded position-mode ("1p") jigs on the line are read. route_sequence picks which of
    // the demand's four jigNstatus columns to read: route 3 reads s3. A route outside 1 to 4 has
    // no slot and is skipped.
    for (const Row &p : db.query(QStringLiteral(
             "SELECT jd.id AS id, jd.demand_id AS demand_id, h.route_sequence AS route, "
             "d.jig1status AS s1, d.jig2status AS s2, d.jig3status AS s3, d.jig4status AS s4 "
             "FROM jig_detail jd JOIN jig_header h ON h.id = jd.jig_id "
             "JOIN plan p ON p.jig_id = jd.jig_id JOIN demand d ON d.id = jd.demand_id "
             "WHERE p.line = ? AND p.status = ? AND h.batchtype = ? AND jd.status = ?"),
             {o.cell, loaded, QStringLiteral("1p"), loadedStatus})) {
        const qint64 route = p.integer("route");
        if (route < 1 || route > 4)
            continue;
        const QString value = p.text(QStringLiteral("s%1").arg(route));
        if (value != loadedStatus)
            slot.add(QStringLiteral("part %1, demand %2: slot %3 is \"%4\"").arg(p.integer("id"))
                         .arg(p.integer("demand_id")).arg(route).arg(value));
    }
}

// LEFT JOINs keep counted-parts rows whose part, jig or plan is gone, so a NULL jd shows the part
// is missing. The else-if chain reports only the first reason a row fails. The order is: part
// exists, jig loaded or unloaded, part still Loaded while its jig is loaded, not a "1p" jig, and
// counts adding up.
void checkCountedRows(Db &db, const CheckOptions &o, InvariantReport &r)
{
    RuleRows belongs(r, QStringLiteral("a counted-parts row belongs to a loaded counted "
                                       "position"));
    for (const Row &x : db.query(QStringLiteral(
             "SELECT x.id AS id, x.jig_detail_id AS part, x.loaded AS loaded, x.empty AS empty, "
             "jd.id AS jd, jd.status AS status, jd.parts AS parts, h.batchtype AS batchtype, "
             "p.status AS pstatus FROM jig_detail_parts x "
             "LEFT JOIN jig_detail jd ON jd.id = x.jig_detail_id "
             "LEFT JOIN jig_header h ON h.id = jd.jig_id "
             "LEFT JOIN plan p ON p.jig_id = jd.jig_id"))) {
        r.add(QStringLiteral("counted-parts rows"));
        const QString row = QStringLiteral("row %1 (part %2)").arg(x.integer("id"))
                                .arg(x.integer("part"));
        if (x.isNull("jd"))
            belongs.add(row + QStringLiteral(": no such part"));
        else if (x.integer("pstatus") != loaded && x.integer("pstatus") != unloaded)
            belongs.add(row + QStringLiteral(": the jig is not loaded"));
        else if (x.integer("pstatus") == loaded && x.text("status") != loadedStatus)
            belongs.add(row + QStringLiteral(": the part is \"%1\"").arg(x.text("status")));
        else if (x.text("batchtype") == QLatin1String("1p"))
            belongs.add(row + QStringLiteral(": a position-mode jig"));
        else if (x.integer("loaded") <= 0
                 || (!x.isNull("parts") && x.integer("loaded") + x.integer("empty")
                                               != x.integer("parts")))
            belongs.add(row + QStringLiteral(": loaded %1 + empty %2 of %3 parts")
                                  .arg(x.integer("loaded")).arg(x.integer("empty"))
                                  .arg(x.integer("parts")));
    }
    // A part with more than one counted-parts row is reported under the same rule as the rows
    // above.
    for (const Row &x : db.query(QStringLiteral(
             "SELECT jig_detail_id AS part, COUNT(*) AS n FROM jig_detail_parts "
             "GROUP BY jig_detail_id HAVING COUNT(*) > 1"))) {
        belongs.add(QStringLiteral("part %1 has %2 counted-parts rows").arg(x.integer("part"))
                        .arg(x.integer("n")));
    }
    RuleRows missing(r, QStringLiteral("a loaded counted position has its counted-parts row"));
    // Loaded positions of counted (non-"1p") jigs on the line that never got their counted-parts
    // row.
    for (const Row &x : db.query(QStringLiteral(
             "SELECT jd.id AS id FROM jig_detail jd JOIN jig_header h ON h.id = jd.jig_id "
             "JOIN plan p ON p.jig_id = jd.jig_id WHERE p.line = ? AND p.status = ? "
             "AND h.batchtype <> ? AND jd.status = ? AND NOT EXISTS ("
             "  SELECT 1 FROM jig_detail_parts x WHERE x.jig_detail_id = jd.id)"),
             {o.cell, loaded, QStringLiteral("1p"), loadedStatus})) {
        missing.add(QStringLiteral("part %1").arg(x.integer("id")));
    }
}

// Positions a jig of each set-up gets when it is added to the plan.
QHash<QString, qint64> expectedPositions(Db &db, const QString &cell)
{
    // Sums the positions per jig name from its part set-ups: a batch jig gets one position per
    // set-up row, any other gets numonjig. Example: set-up rows with numonjig 4 and 2 give 6 on a
    // non-batch jig and 2 on a batch jig.
    QHash<QString, qint64> expected;
    for (const Row &s : db.query(QStringLiteral(
             "SELECT ps.jig AS jig, ps.numonjig AS numonjig, js.batchtype AS batchtype "
             "FROM partsetup ps JOIN jigsetup js ON js.jigname = ps.jig WHERE ps.cell = ?"),
             {cell})) {
        const bool batch = s.text("batchtype") == QLatin1String("batch");
        expected[s.text("jig")] += batch ? 1 : s.integer("numonjig");
    }
    return expected;
}

// The first three queries find jigs of the line with no plan row, jigs with no positions, and plan
// rows whose jig is missing. Each of these is what an interrupted write would leave.
void checkWholeJigs(Db &db, const CheckOptions &o, InvariantReport &r)
{
    RuleRows half(r, QStringLiteral("no jig or plan row left half written"));
    for (const Row &h : db.query(QStringLiteral(
             "SELECT h.id AS id FROM jig_header h WHERE h.line = ? "
             "AND NOT EXISTS (SELECT 1 FROM plan p WHERE p.jig_id = h.id)"), {o.cell}))
        half.add(QStringLiteral("jig %1 has no plan row").arg(h.integer("id")));
    for (const Row &h : db.query(QStringLiteral(
             "SELECT h.id AS id FROM jig_header h WHERE h.line = ? "
             "AND NOT EXISTS (SELECT 1 FROM jig_detail jd WHERE jd.jig_id = h.id)"), {o.cell}))
        half.add(QStringLiteral("jig %1 has no positions").arg(h.integer("id")));
    for (const Row &p : db.query(QStringLiteral(
             "SELECT p.id AS id FROM plan p WHERE p.line = ? "
             "AND NOT EXISTS (SELECT 1 FROM jig_header h WHERE h.id = p.jig_id)"), {o.cell}))
        half.add(QStringLiteral("plan %1 has no jig").arg(p.integer("id")));

    // Added jigs: every position with its one history row, as many positions as the set-up.
    const QHash<QString, qint64> expected = expectedPositions(db, o.cell);
    // Only jigs with at least one "added" history row are checked, and then every position must
    // have one. A jigcode with no set-up gives -1, which no count of positions can equal, so such
    // a jig is always reported.
    for (const Row &j : db.query(QStringLiteral(
             "SELECT h.id AS id, h.jigcode AS jigcode, "
             "(SELECT COUNT(*) FROM jig_detail jd WHERE jd.jig_id = h.id) AS positions, "
             "(SELECT COUNT(*) FROM jig_detail jd JOIN demand_audit a ON a.jig_detail_id = jd.id "
             "   WHERE jd.jig_id = h.id AND a.status = ?) AS added "
             "FROM jig_header h WHERE h.line = ? AND EXISTS ("
             "  SELECT 1 FROM jig_detail jd JOIN demand_audit a ON a.jig_detail_id = jd.id "
             "  WHERE jd.jig_id = h.id AND a.status = ?)"), {addedStatus, o.cell, addedStatus})) {
        r.add(QStringLiteral("jigs added"));
        const qint64 positions = j.integer("positions");
        if (j.integer("added") != positions)
            half.add(QStringLiteral("added jig %1: %2 positions, %3 history rows")
                         .arg(j.integer("id")).arg(positions).arg(j.integer("added")));
        if (positions != expected.value(j.text("jigcode"), -1))
            half.add(QStringLiteral("added jig %1 (%2): %3 positions, its set-up has %4")
                         .arg(j.integer("id")).arg(j.text("jigcode")).arg(positions)
                         .arg(expected.value(j.text("jigcode"), -1)));
    }

    // Re-plans: the mark names a whole new jig with its own plan row and every position (a
    // rework's: those that did not come off good, so no more than the old jig's).
    for (const Row &p : db.query(QStringLiteral(
             "SELECT p.id AS id, p.replaced_by AS replaced_by, "
             "(SELECT COUNT(*) FROM plan q WHERE q.jig_id = p.replaced_by) AS plans, "
             "(SELECT COUNT(*) FROM plan q WHERE q.jig_id = p.replaced_by "
             "  AND q.plan_comment = ?) AS rework, "
             "(SELECT COUNT(*) FROM jig_detail a WHERE a.jig_id = p.replaced_by) AS newpos, "
             "(SELECT COUNT(*) FROM jig_detail b WHERE b.jig_id = p.jig_id) AS oldpos "
             "FROM plan p WHERE p.line = ? AND p.replaced_by IS NOT NULL"),
             {reworkComment, o.cell})) {
        // The branches run in order. A replaced_by of 0 means the mark was set but never pointed
        // at the new jig. A replacement needs exactly one plan row. A rework copy may have fewer
        // positions than the old jig but not more. Any other replacement must copy every position.
        r.add(QStringLiteral("jigs replaced"));
        const QString plan = QStringLiteral("plan %1").arg(p.integer("id"));
        if (p.integer("replaced_by") == 0)
            half.add(plan + QStringLiteral(": the replacement mark was left unfinished"));
        else if (p.integer("plans") != 1)
            half.add(plan + QStringLiteral(": replacement jig %1 has %2 plan rows")
                                .arg(p.integer("replaced_by")).arg(p.integer("plans")));
        else if (p.integer("rework") == 0 ? p.integer("newpos") != p.integer("oldpos")
                                          : p.integer("newpos") > p.integer("oldpos"))
            half.add(plan + QStringLiteral(": %1 of %2 positions copied")
                                .arg(p.integer("newpos")).arg(p.integer("oldpos")));
    }
    // A jig goes back into the plan once, as the replacement of its empties or as its
    // rework: every such run is the one its old plan row's mark names.
    RuleRows backOnce(r, QStringLiteral("a jig goes back into the plan once"));
    // Every plan row put back as a replacement or rework must be named by some old plan row's
    // replaced_by; one that is not was planned again without the mark.
    for (const Row &p : db.query(QStringLiteral(
             "SELECT p.id AS id FROM plan p WHERE p.line = ? AND p.plan_comment IN (?, ?) "
             "AND NOT EXISTS (SELECT 1 FROM plan q WHERE q.replaced_by = p.jig_id)"),
             {o.cell, replaceComment, reworkComment}))
        backOnce.add(QStringLiteral("plan %1 is put back unmarked").arg(p.integer("id")));
    RuleRows once(r, QStringLiteral("an empty jig is replaced once"));
    // Two old plan rows naming the same replacement jig mean the empties were replaced twice.
    for (const Row &p : db.query(QStringLiteral(
             "SELECT replaced_by, COUNT(*) AS n FROM plan WHERE replaced_by IS NOT NULL "
             "GROUP BY replaced_by HAVING COUNT(*) > 1")))
        once.add(QStringLiteral("jig %1 replaces %2 plan rows").arg(p.integer("replaced_by"))
                     .arg(p.integer("n")));
}

void checkLossRows(Db &db, InvariantReport &r)
{
    // A loss row stands for a position that went into the line empty, one per position, and
    // is written by the Load that put it there: by the same user, with the reason given
    // before that Load's history row. A killed station leaves none.
    RuleRows rows(r, QStringLiteral("a loss row belongs to an empty position of a loaded jig"));
    RuleRows load(r, QStringLiteral("a loss row is written by the Load of its jig"));
    QSet<qint64> seen;
    // Each loss row is joined to its part's Empty load history. The rows come in id order, so seen
    // keeps the first loss row of a part and reports any later one. A row also fails when its jig
    // is not loaded or unloaded, or when no Empty history exists.
    for (const Row &f : db.query(QStringLiteral(
             "SELECT f.id AS id, f.jig_detail_id AS part, f.user_id AS fuser, "
             "f.timestamp AS ftime, jd.status AS status, p.status AS pstatus, "
             "a.id AS aid, a.user_id AS auser, a.timestamp AS atime FROM fitpointlosses f "
             "LEFT JOIN jig_detail jd ON jd.id = f.jig_detail_id "
             "LEFT JOIN plan p ON p.jig_id = jd.jig_id "
             "LEFT JOIN demand_audit a ON a.jig_detail_id = f.jig_detail_id "
             "  AND a.location = ? AND a.status = ? ORDER BY f.id"),
             {location(), emptyStatus})) {
        r.add(QStringLiteral("loss rows"));
        const qint64 part = f.integer("part");
        const QString row = QStringLiteral("loss row %1 of part %2").arg(f.integer("id"))
                                .arg(part);
        // The position's load said it went in empty, whatever became of it since.
        if ((f.integer("pstatus") != loaded && f.integer("pstatus") != unloaded)
            || f.isNull("aid") || seen.contains(part)) {
            rows.add(QStringLiteral("%1 (\"%2\", plan status %3)")
                         .arg(row, f.text("status"), f.text("pstatus")));
            continue;
        }
        seen.insert(part);
        // The loss row must carry the user of that Empty history and a timestamp no later than it.
        // A different user or a later time is reported under the Load rule.
        if (f.text("fuser") != f.text("auser") || f.dateTime("ftime") > f.dateTime("atime"))
            load.add(QStringLiteral("%1 by %2 at %3; the part was loaded by %4 at %5")
                         .arg(row, f.text("fuser"), f.dateTime("ftime").toString(Qt::ISODate),
                              f.text("auser"), f.dateTime("atime").toString(Qt::ISODate)));
    }
}

// ---- logs ----

} // namespace

// Rebuilds lock holds and actions from the log events, taken in order, with at most one open hold
// and one open action per station. LockTaken opens a hold and LockFreeing closes it as freed. A
// LockTaken or Ready that finds a hold still open closes it as unfreed, lasting unfreedHoldNs, as
// does the end of the log. Example: taken at 1000 ns, then Ready gives a hold from 1000 to 1000
// plus 299 s.
ParsedLogs parse(const QVector<LogEvent> &events)
{
    ParsedLogs out;
    QHash<int, qint64> openHold;                 // station -> taken
    QHash<int, int> openAction;                  // station -> index into actions
    QHash<int, QString> kindOf;                  // station -> its kind since it last started
    auto closeHold = [&](int station) {
        if (openHold.contains(station)) {
            const qint64 from = openHold.take(station);
            out.holds.append({station, from, from + unfreedHoldNs, false});
        }
    };
    for (const LogEvent &e : events) {
        if (e.event == LogEventName::Ready) {
            closeHold(e.station);   // the station was killed and started again
            // An action still open when its station restarts is recorded as died at the restart
            // time and never gets an end, so later checks see end 0.
            if (openAction.contains(e.station))
                out.actions[openAction.take(e.station)].died = e.mono;
            // The station's kind is the second field of Ready; value() gives an empty string when
            // it is missing, and checkStationWork shows that as "?".
            kindOf.insert(e.station, e.fields.value(1));
        } else if (e.event == LogEventName::LockTaken) {
            closeHold(e.station);
            openHold.insert(e.station, e.mono);
        } else if (e.event == LogEventName::LockFreeing) {
            if (openHold.contains(e.station))
                out.holds.append({e.station, openHold.take(e.station), e.mono, true});
        } else if (e.event == LogEventName::Begin && e.fields.size() >= 2) {
            ActionRecord a{};
            a.station = e.station;
            a.kind = e.fields.at(1);
            a.begin = e.mono;
            a.stationKind = kindOf.value(e.station);
            openAction.insert(e.station, int(out.actions.size()));
            out.actions.append(a);
        } else if (e.event == LogEventName::Kill && openAction.contains(e.station)) {
            // Kill only flags the open action; the action stays open until Done, Error or the next
            // Ready.
            out.actions[openAction.value(e.station)].killedInWrite = true;
        } else if (e.event == LogEventName::Aim && openAction.contains(e.station)) {
            ActionRecord &a = out.actions[openAction.value(e.station)];
            a.aimed = e.mono;
            a.aim = e.fields;
        } else if ((e.event == LogEventName::Done || e.event == LogEventName::Error)
                   && openAction.contains(e.station)) {
            ActionRecord &a = out.actions[openAction.take(e.station)];
            a.end = e.mono;
            a.finished = e.event == LogEventName::Done;
            // The first two fields are dropped, so the result starts at fields.value(0). An Error
            // whose second result field is Collision is marked as a refused write rather than a
            // failure.
            a.fields = e.fields.mid(2);
            a.collision = !a.finished && a.fields.value(1) == LogEventName::Collision;
        }
    }
    for (auto it = openHold.cbegin(); it != openHold.cend(); ++it)
        out.holds.append({it.key(), it.value(), it.value() + unfreedHoldNs, false});
    return out;
}

namespace {

// Every kind of station that worked wrote something, and no action failed but by a collision
// with another station's write (refused, nothing written, the operator looks again): a
// failure with a database message is a fault even when nothing was left half written.
void checkStationWork(const ParsedLogs &logs, InvariantReport &r)
{
    // Each entry of wrote is added to even when an action did not write. Adding 0 still creates
    // the key, so a kind whose actions all failed is listed with 0 and reported below.
    QMap<QString, qint64> wrote;   // station kind -> actions that wrote
    QMap<QString, qint64> mainWrote;   // station kind -> the same of its main action
    RuleRows failed(r, QStringLiteral("an action fails only by a collision with another "
                                      "station's write"));
    for (const ActionRecord &a : logs.actions) {
        const QString kind = a.stationKind.isEmpty() ? QStringLiteral("?") : a.stationKind;
        r.add(QStringLiteral("%1 stations: actions").arg(kind));
        const bool written = a.finished && actionWrote(a.kind, a.fields.value(0));
        wrote[kind] += written ? 1 : 0;
        if (a.kind == mainAction(kind))
            mainWrote[kind] += written ? 1 : 0;
        if (a.killedInWrite) {
            r.add(QStringLiteral("%1 stations: kills inside a write").arg(kind));
            r.add(QStringLiteral("kills inside a write"));
        }
        if (a.collision)
            r.add(QStringLiteral("collisions: %1").arg(a.fields.value(0).section('.', 0, 0)));
        // A failure counts only if the action ended (end not 0) and was not a collision; actions
        // cut off by a kill have end 0 and pass.
        if (!a.finished && a.end != 0 && !a.collision)
            failed.add(QStringLiteral("station %1 (%2), %3: %4")
                           .arg(a.station).arg(kind, a.kind, a.fields.value(0)));
    }
    for (auto it = wrote.cbegin(); it != wrote.cend(); ++it) {
        r.add(QStringLiteral("%1 stations: actions that wrote").arg(it.key()), it.value());
        // A kind that wrote nothing at all is reported. So is a kind with a main action, if that
        // main action never wrote even though others did.
        if (it.value() == 0)
            r.violation(QStringLiteral("every kind of station writes"),
                        QStringLiteral("the %1 stations wrote nothing").arg(it.key()));
        else if (!mainAction(it.key()).isEmpty() && mainWrote.value(it.key()) == 0)
            r.violation(QStringLiteral("every kind of station writes"),
                        QStringLiteral("the %1 stations' %2 actions wrote nothing")
                            .arg(it.key(), mainAction(it.key())));
    }
}

void checkLockHolds(const ParsedLogs &logs, InvariantReport &r)
{
    // Copies the holds, then sorts them by start time. latest points into this copy, which is not
    // resized after sorting, so the pointer stays valid through the loop.
    QVector<Hold> holds = logs.holds;
    std::sort(holds.begin(), holds.end(),
              [](const Hold &a, const Hold &b) { return a.from < b.from; });
    r.add(QStringLiteral("lock holds"), holds.size());
    RuleRows overlap(r, QStringLiteral("the line lock is never held by two stations at once"));
    // Sorted by start: a hold overlaps an earlier one when it starts before the latest end.
    qint64 latestEnd = 0;
    const Hold *latest = nullptr;
    for (const Hold &h : std::as_const(holds)) {
        // Only overlaps between different stations count. Example: station 1 holds 0 to 10 and
        // station 2 takes the lock at 5 gives an overlap. The same station taking it again at 5
        // does not.
        if (latest && h.from < latestEnd && h.station != latest->station)
            overlap.add(QStringLiteral("station %1 took it at %2 ns while station %3 held it "
                                       "(%4 to %5 ns%6)")
                            .arg(h.station).arg(h.from).arg(latest->station).arg(latest->from)
                            .arg(latest->to).arg(latest->freed ? "" : ", never freed"));
        if (h.to > latestEnd) {
            latestEnd = h.to;
            latest = &h;
        }
    }
    RuleRows recalc(r, QStringLiteral("no recalculation runs while another station holds the "
                                      "lock"));
    // Only recalculations that finished with Done are checked. One is reported when its whole
    // span, begin to end, lies inside another station's hold.
    for (const ActionRecord &a : logs.actions) {
        if (a.kind != ActionKind::Recalc || !a.finished || a.fields.value(0) != "Done")
            continue;
        for (const Hold &h : std::as_const(holds)) {
            if (h.station != a.station && h.from <= a.begin && a.end <= h.to)
                recalc.add(QStringLiteral("station %1 recalculated (%2 to %3 ns) inside the hold "
                                          "of station %4 (%5 to %6 ns)")
                               .arg(a.station).arg(a.begin).arg(a.end).arg(h.station)
                               .arg(h.from).arg(h.to));
        }
    }
}

} // namespace

// A database count may exceed the reported one by at most the unreported actions, since a failed
// or killed action may or may not have committed. Example: 10 reported, 2 unreported allows 10 to
// 12 rows.
void compareCount(InvariantReport &r, const QString &what, qint64 inDatabase, qint64 reported,
                  qint64 unreported)
{
    r.add(QStringLiteral("%1 (database)").arg(what), inDatabase);
    if (inDatabase < reported || inDatabase > reported + unreported)
        r.violation(QStringLiteral("every action is written as often as it was done"),
                    QStringLiteral("%1: %2 in the database, %3 reported by the stations, %4 "
                                   "actions did not report back")
                        .arg(what).arg(inDatabase).arg(reported).arg(unreported));
}

namespace {

// Tallies the finished actions by their outcome field. A Load's field 1 is its plan id and field 5
// its reported loss rows. AddJigs lists its new plan ids from field 2 on. An Unload whose field 3
// is "Planned" also put its jig back in the plan, so it counts as a re-plan.
void checkReportedActions(Db &db, const CheckOptions &o, const ParsedLogs &logs,
                          InvariantReport &r)
{
    QHash<QString, qint64> unreported;   // kind -> actions that failed or were cut off
    QHash<qint64, int> loadedBy;         // plan id -> stations reporting it loaded
    QHash<qint64, qint64> lossesOf;      // plan id -> loss rows its Load reported
    QSet<qint64> addedPlans;
    qint64 replanned = 0;
    QHash<qint64, int> putBack;          // plan id -> re-plans reported of its jig
    qint64 comments = 0;
    qint64 audits = 0;
    for (const ActionRecord &a : logs.actions) {
        r.add(QStringLiteral("actions"));
        if (!a.finished) {
            unreported[a.kind] += 1;
            // Unfinished actions are split three ways: end 0 means cut off by a kill, a collision
            // means refused, anything else failed with a database message.
            r.add(a.end == 0     ? QStringLiteral("actions cut off by a kill")
                  : a.collision ? QStringLiteral("actions refused as a collision")
                                : QStringLiteral("actions failed with a database message"));
            continue;
        }
        const QString outcome = a.fields.value(0);
        r.add(QStringLiteral("%1: %2").arg(a.kind, outcome));
        if (a.kind == ActionKind::Load && outcome == QLatin1String("Loaded")) {
            const qint64 plan = a.fields.value(1).toLongLong();
            loadedBy[plan] += 1;
            lossesOf[plan] = a.fields.value(5).toLongLong();
        } else if (a.kind == ActionKind::AddJigs && outcome == QLatin1String("Added"))
            for (const QString &id : a.fields.mid(2))
                addedPlans.insert(id.toLongLong());
        else if (a.kind == ActionKind::Replan && outcome == QLatin1String("Planned")) {
            ++replanned;
            putBack[a.fields.value(1).toLongLong()] += 1;
        } else if (a.kind == ActionKind::Unload && a.fields.value(3) == QLatin1String("Planned")) {
            ++replanned;
            putBack[a.fields.value(1).toLongLong()] += 1;
        }
        else if (a.kind == ActionKind::Comment && outcome == QLatin1String("Written"))
            ++comments;
        else if (a.kind == ActionKind::Audit && outcome == QLatin1String("Recorded"))
            ++audits;
    }

    RuleRows putTwice(r, QStringLiteral("a jig goes back into the plan once"));
    for (auto it = putBack.cbegin(); it != putBack.cend(); ++it) {
        if (it.value() > 1)
            putTwice.add(QStringLiteral("plan %1 was put back %2 times").arg(it.key())
                             .arg(it.value()));
    }
    RuleRows twice(r, QStringLiteral("no jig is reported loaded by two stations"));
    RuleRows lost(r, QStringLiteral("a jig reported loaded is in the line"));
    RuleRows losses(r, QStringLiteral("a loaded jig has the loss rows its Load reported"));
    for (auto it = loadedBy.cbegin(); it != loadedBy.cend(); ++it) {
        if (it.value() > 1)
            twice.add(QStringLiteral("plan %1 was loaded %2 times").arg(it.key()).arg(it.value()));
        // Every plan a station reported loaded must still exist as loaded or unloaded.
        const Recordset p = db.query(QStringLiteral("SELECT status FROM plan WHERE id = ?"),
                                     {it.key()});
        if (p.isEmpty() || (p.first().integer("status") != loaded
                            && p.first().integer("status") != unloaded))
            lost.add(QStringLiteral("plan %1").arg(it.key()));
        // The loss rows under the plan's positions must number exactly what its Load reported; a
        // plan loaded twice keeps the count from the later report.
        const qint64 n = count(db, QStringLiteral(
            "SELECT COUNT(*) AS n FROM fitpointlosses f JOIN jig_detail jd "
            "ON jd.id = f.jig_detail_id JOIN plan p ON p.jig_id = jd.jig_id WHERE p.id = ?"),
            {it.key()});
        if (n != lossesOf.value(it.key()))
            losses.add(QStringLiteral("plan %1: %2 loss rows, %3 reported").arg(it.key()).arg(n)
                           .arg(lossesOf.value(it.key())));
    }
    // Compares against distinct plans reported loaded, so a plan loaded by two stations counts
    // once here and is reported by the rule above.
    compareCount(r, QStringLiteral("jigs loaded"),
                 count(db, QStringLiteral("SELECT COUNT(*) AS n FROM plan WHERE line = ? "
                                          "AND status IN (?, ?)"), {o.cell, loaded, unloaded}),
                 loadedBy.size(), unreported.value(ActionKind::Load));

    RuleRows addLost(r, QStringLiteral("a jig reported added is in the plan"));
    for (qint64 id : std::as_const(addedPlans)) {
        if (db.query(QStringLiteral("SELECT id FROM plan WHERE id = ?"), {id}).isEmpty())
            addLost.add(QStringLiteral("plan %1").arg(id));
    }
    // A request adds up to three jigs, each in a transaction of its own.
    compareCount(r, QStringLiteral("jigs added"),
                 count(db, QStringLiteral(
                     "SELECT COUNT(DISTINCT jd.jig_id) AS n FROM jig_detail jd "
                     "JOIN demand_audit a ON a.jig_detail_id = jd.id WHERE a.status = ?"),
                       {addedStatus}),
                 addedPlans.size(), 3 * unreported.value(ActionKind::AddJigs));
    // Re-plans come from both Replan and Unload actions, so unreported actions of either kind
    // widen the range.
    compareCount(r, QStringLiteral("replacements planned"),
                 count(db, QStringLiteral("SELECT COUNT(*) AS n FROM plan WHERE line = ? "
                                          "AND replaced_by IS NOT NULL"), {o.cell}),
                 replanned,
                 unreported.value(ActionKind::Replan) + unreported.value(ActionKind::Unload));
    // Comments of the line, against the Comment actions that reported "Written".
    compareCount(r, QStringLiteral("comments"),
                 count(db, QStringLiteral("SELECT COUNT(*) AS n FROM comments WHERE line = ?"),
                       {o.cell}),
                 comments, unreported.value(ActionKind::Comment));
    // Transition audit rows are those of the line whose status ends with ">" followed by
    // floorAuditStatus; LIKE's leading % allows any text before.
    compareCount(r, QStringLiteral("transition audit rows"),
                 count(db, QStringLiteral("SELECT COUNT(*) AS n FROM demand_audit "
                                          "WHERE status LIKE ? AND line = ?"),
                       {QStringLiteral("%>") + floorAuditStatus, o.cell}),
                 audits, unreported.value(ActionKind::Audit));
}

} // namespace

// Stores each violation as "rule: detail".
void InvariantReport::violation(const QString &rule, const QString &detail)
{
    violations.append(rule + QStringLiteral(": ") + detail);
}

// Lists the figures, then the notes, then only the number of violations; the violation texts
// themselves are not part of the summary.
QString InvariantReport::summary() const
{
    QStringList lines;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        lines.append(QStringLiteral("  %1: %2").arg(it.key()).arg(it.value()));
    for (const QString &n : notes)
        lines.append(QStringLiteral("  note: ") + n);
    lines.append(QStringLiteral("  violations: %1").arg(violations.size()));
    return lines.join(QLatin1Char('\n'));
}

// checkPlan runs only when a plan was given in the options.
void checkDatabase(Db &db, const CheckOptions &options, InvariantReport &report)
{
    checkLoadedOnce(db, options, report);
    checkLoadHistory(db, options, report);
    checkDemandLinks(db, options, report);
    checkCountedRows(db, options, report);
    checkWholeJigs(db, options, report);
    checkLossRows(db, report);
    checkRoad(db, options, report);
    if (options.plan)
        checkPlan(*options.plan, report);
}

// The events are parsed once and the result is shared by the checks that need it; the road and
// plan log checks read the raw events.
void checkLogs(Db &db, const CheckOptions &options, const QVector<LogEvent> &events,
               InvariantReport &report)
{
    const ParsedLogs logs = parse(events);
    checkStationWork(logs, report);
    checkLockHolds(logs, report);
    checkReportedActions(db, options, logs, report);
    checkRoadLogs(db, options, events, report);
    checkPlanLogs(options.plan, events, report);
}

// Reads the queue in the order the recalculation takes it, with NULL times first. It counts
// adjacent jigs that share a time, then recalculates. After that, the queue sorted by its new
// times must keep the same ids in the same places, and each time must be at least the line's
// interval after the one before. Example: interval 120 s, with 10:00 followed by 10:01, is
// reported.
void checkQueueAfterRecalc(Db &db, const CheckOptions &options, InvariantReport &r)
{
    // The order the recalculation takes the queue in: jigs without a time first.
    const QString beforeSql = QStringLiteral(
        "SELECT id, fcastin FROM plan WHERE status = ? AND line = ? "
        "ORDER BY CASE WHEN fcastin IS NULL THEN 0 ELSE 1 END, fcastin, id");
    const Recordset before = db.query(beforeSql, {planned, options.cell});
    qint64 shared = 0;
    for (qsizetype i = 1; i < before.size(); ++i) {
        if (before.at(i).dateTime("fcastin") == before.at(i - 1).dateTime("fcastin"))
            ++shared;
    }
    r.add(QStringLiteral("queue jigs sharing a time before the last recalculation"), shared);
    r.add(QStringLiteral("queue jigs at the end"), before.size());

    const LineSettings settings = readLineSettings(db, options.cell);
    ExpectedTimes times = ExpectedTimes::forLine(db, options.cell);
    RecalcResult result = times.recalctimes();
    if (result == RecalcResult::HeldElsewhere) {
        // A station killed while it held the lock: its hold ends five minutes after it began.
        r.notes.append(QStringLiteral("the line lock was still held by a killed station; the "
                                      "last recalculation ran five minutes later"));
        // 5 × 60 + 2 = 302 s moves the clock past the five-minute lapse of the killed station's
        // hold; release puts the real clock back.
        Clock::pin(Clock::now().addSecs(5 * 60 + 2));
        result = times.recalctimes();
        Clock::release();
    }
    // Without a Done recalculation the times are not comparable, so the ordering checks are
    // skipped.
    if (result != RecalcResult::Done) {
        r.violation(QStringLiteral("the last recalculation runs"),
                    QStringLiteral("it did not (result %1)").arg(int(result)));
        return;
    }
    const Recordset after = db.query(QStringLiteral(
        "SELECT id, fcastin FROM plan WHERE status = ? AND line = ? ORDER BY fcastin, id"),
        {planned, options.cell});
    RuleRows order(r, QStringLiteral("expected times of the queue strictly ordered after a "
                                     "recalculation"));
    if (after.size() != before.size())
        order.add(QStringLiteral("%1 jigs before, %2 after").arg(before.size()).arg(after.size()));
    // Only the first place where the order differs is reported, since every later place would
    // shift with it.
    for (qsizetype i = 0; i < after.size() && i < before.size(); ++i) {
        if (after.at(i).integer("id") != before.at(i).integer("id")) {
            order.add(QStringLiteral("place %1: plan %2 before, plan %3 after").arg(i + 1)
                          .arg(before.at(i).integer("id")).arg(after.at(i).integer("id")));
            break;
        }
    }
    for (qsizetype i = 1; i < after.size(); ++i) {
        const QDateTime a = after.at(i - 1).dateTime("fcastin");
        const QDateTime b = after.at(i).dateTime("fcastin");
        // An invalid time is reported too, since a recalculated queue should give every jig a
        // time.
        if (!a.isValid() || !b.isValid() || a.secsTo(b) < settings.interval)
            order.add(QStringLiteral("plan %1 at %2 follows plan %3 at %4")
                          .arg(after.at(i).integer("id")).arg(b.toString(Qt::ISODate))
                          .arg(after.at(i - 1).integer("id")).arg(a.toString(Qt::ISODate)));
    }
}

// Runs the database checks, then the log checks, then the final recalculation, all into one
// report.
InvariantReport checkFloor(Db &db, const CheckOptions &options, const QVector<LogEvent> &events)
{
    InvariantReport report;
    checkDatabase(db, options, report);
    checkLogs(db, options, events, report);
    checkQueueAfterRecalc(db, options, report);
    return report;
}

} // namespace stress
