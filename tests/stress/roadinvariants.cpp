// The rules of a part's road after the paint line: unloads, stock bookings, relabels, car
// completions and inspection decisions, and the history rows they write.
#include "invariants.h"
#include "invariantsupport.h"

#include "stationdriver.h"
#include "stressfloor.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <functional>

namespace stress {

namespace {

constexpr int unloaded = 3;
const QString unloadLocation = QStringLiteral("paintunload");
const QString loadLocation = QStringLiteral("tovrane");
const QString mislabelWord = QStringLiteral("Mis-label");
// The most rows one car has on the assembly and inspection screens.
constexpr int rowsPerCar = 11;

// What wrote a history row, told by its location, status and line.
enum class Family { Load, Added, Unload, Transition, Booking, Relabel, AssyScrap, Completion,
                    Reallocation, Inspection, Unknown };

Family familyOf(const QString &location, const QString &status, const QString &line)
{
    static const QSet<QString> unloadWords = {"Unloaded", "Rejected", "Rework", "Empty",
                                              "P-Assy", "Unloaded NG", "Unloaded Rework"};
    static const QSet<QString> bookingWords = {"OK", "Rejected", "Rework"};
    static const QSet<QString> rejectWords = {"Rejected", "Recovered", "Rework"};
    if (status.contains(QLatin1Char('>')))
        return Family::Transition;
    if (location == loadLocation && (status == "Loaded" || status == "Empty"))
        return Family::Load;
    if (status == QLatin1String("Soplan"))
        return Family::Added;
    if (location == unloadLocation && unloadWords.contains(status))
        return Family::Unload;
    if ((location == stockCell || location == reworkCell) && status == mislabelWord)
        return Family::Relabel;
    if (location == line + QStringLiteral(" reprint") && status == QLatin1String("OK"))
        return Family::Relabel;
    if ((location == stockCell || location == reworkCell) && location == line
        && bookingWords.contains(status))
        return Family::Booking;
    if (location == assyCell && line == assyCell
        && (status == "Rejected" || status == "Rework"))
        return Family::AssyScrap;
    if (location == cellLocation(StationKind::Assy, assyCell) && status == RoadWord::Assembled)
        return Family::Completion;
    if (location == cellLocation(StationKind::Assy, assyCell) && status == RoadWord::Reallocated)
        return Family::Reallocation;
    if (location == cellLocation(StationKind::Inspect, inspectCell)
        && (status == RoadWord::Accepted || rejectWords.contains(status)))
        return Family::Inspection;
    return Family::Unknown;
}

void checkUnloads(Db &db, const CheckOptions &o, InvariantReport &r)
{
    // Loading counts the plan row's version up once, unloading once more.
    RuleRows once(r, QStringLiteral("a jig is unloaded once"));
    for (const Row &p : db.query(QStringLiteral("SELECT id, rowver FROM plan "
                                                "WHERE line=? AND status=? AND rowver<>2"),
                                 {o.cell, unloaded})) {
        once.add(QStringLiteral("plan %1 has moved %2 times").arg(p.integer("id"))
                     .arg(p.integer("rowver")));
    }
    // A jig of one part a position: each part with one unload history row; a counted jig:
    // each count row with its counts. No part of an unloaded jig is still "Loaded".
    RuleRows whole(r, QStringLiteral("an unloaded jig is unloaded whole"));
    RuleRows overwritten(r, QStringLiteral("the Unload leaves a part another cell moved"));
    for (const Row &p : db.query(QStringLiteral(
             "SELECT jd.id AS id, p.id AS plan_id, h.batchtype AS batchtype, "
             "jd.status AS status, (SELECT COUNT(*) FROM demand_audit a "
             "  WHERE a.jig_detail_id = jd.id AND a.location = ?) AS n, "
             "(SELECT MIN(a.id) FROM demand_audit a WHERE a.jig_detail_id = jd.id "
             "  AND a.location = ?) AS unload, "
             "(SELECT MIN(a.id) FROM demand_audit a WHERE a.jig_detail_id = jd.id "
             "  AND a.location IN (?, ?) AND a.\"timestamp\" <= p.fcastout) AS moved, "
             "(SELECT COUNT(*) FROM jig_detail_parts x WHERE x.jig_detail_id = jd.id "
             "  AND x.p_ok IS NULL) AS uncounted "
             "FROM jig_detail jd JOIN plan p ON p.jig_id = jd.jig_id "
             "JOIN jig_header h ON h.id = jd.jig_id WHERE p.line = ? AND p.status = ?"),
             {unloadLocation, unloadLocation, stockCell, reworkCell, o.cell, unloaded})) {
        r.add(QStringLiteral("positions unloaded"));
        const QString part = QStringLiteral("part %1 of plan %2").arg(p.integer("id"))
                                 .arg(p.integer("plan_id"));
        if (p.text("status") == QLatin1String("Loaded"))
            whole.add(part + QStringLiteral(" is still \"Loaded\""));
        // A part a stock cell moved while its jig was in the line: the Unload left it.
        const bool movedInLine = !p.isNull("moved")
                                 && (p.isNull("unload") || p.integer("moved") < p.integer("unload"));
        if (p.text("batchtype") == QLatin1String("1p") && movedInLine) {
            r.add(QStringLiteral("positions moved while in the line"));
            if (p.integer("n") != 0)
                overwritten.add(part);
        } else if (p.text("batchtype") == QLatin1String("1p") && p.integer("n") != 1)
            whole.add(part + QStringLiteral(" has %1 unload history rows").arg(p.integer("n")));
        if (p.text("batchtype") != QLatin1String("1p") && p.integer("uncounted") > 0)
            whole.add(part + QStringLiteral(" has a count row without its counts"));
    }
    RuleRows orphan(r, QStringLiteral("unload history belongs to an unloaded jig"));
    for (const Row &a : db.query(QStringLiteral(
             "SELECT a.id AS id, a.jig_detail_id AS part FROM demand_audit a "
             "WHERE a.location = ? AND NOT EXISTS (SELECT 1 FROM jig_detail jd "
             "  JOIN plan p ON p.jig_id = jd.jig_id WHERE jd.id = a.jig_detail_id "
             "  AND p.status = ?)"), {unloadLocation, unloaded})) {
        orphan.add(QStringLiteral("history row %1 of part %2").arg(a.integer("id"))
                       .arg(a.integer("part")));
    }
}

void checkCounts(Db &db, InvariantReport &r)
{
    // A load's "empty" is the position's parts less the count, below 0 when more were counted
    // than the position holds; every count is 0 or more.
    RuleRows negative(r, QStringLiteral("counts are never negative"));
    for (const Row &x : db.query(QStringLiteral(
             "SELECT id, jig_detail_id AS part, loaded, empty, p_ok, p_ng, p_rework, p_empty "
             "FROM jig_detail_parts WHERE loaded < 0 OR p_ok < 0 OR p_ng < 0 "
             "OR p_rework < 0 OR p_empty < 0"))) {
        negative.add(QStringLiteral("count row %1 of part %2: loaded %3, empty %4, ok %5, "
                                    "not good %6, rework %7, empty at the unload %8")
                         .arg(x.integer("id")).arg(x.integer("part")).arg(x.integer("loaded"))
                         .arg(x.integer("empty")).arg(x.integer("p_ok")).arg(x.integer("p_ng"))
                         .arg(x.integer("p_rework")).arg(x.integer("p_empty")));
    }
    for (const Row &x : db.query(QStringLiteral(
             "SELECT id, parts FROM stock WHERE parts IS NULL OR parts <= 0")))
        negative.add(QStringLiteral("stock row %1 holds %2 parts").arg(x.integer("id"))
                         .arg(x.text("parts")));
    for (const Row &x : db.query(QStringLiteral(
             "SELECT id, parts FROM demand_audit WHERE parts < 0")))
        negative.add(QStringLiteral("history row %1 counts %2 parts").arg(x.integer("id"))
                         .arg(x.integer("parts")));
    RuleRows adds(r, QStringLiteral("an unload's counts add up to the parts loaded"));
    for (const Row &x : db.query(QStringLiteral(
             "SELECT id, jig_detail_id AS part, loaded, p_ok, p_ng, p_rework, p_empty "
             "FROM jig_detail_parts WHERE p_ok IS NOT NULL "
             "AND p_ok + p_ng + p_rework + p_empty <> loaded"))) {
        adds.add(QStringLiteral("count row %1 of part %2: %3 + %4 + %5 + %6 of %7 loaded")
                     .arg(x.integer("id")).arg(x.integer("part")).arg(x.integer("p_ok"))
                     .arg(x.integer("p_ng")).arg(x.integer("p_rework")).arg(x.integer("p_empty"))
                     .arg(x.integer("loaded")));
    }
}

// Walks, in the order written, the history rows of every part that has a row of status
// `word`, the transition audits of bookings (written before the booking) left out: `visit`
// gets each row and the status of the part's row before it (empty for its first).
void walkHistoryOfParts(Db &db, const QString &word,
                        const std::function<void(const Row &, const QString &)> &visit)
{
    QHash<qint64, QString> lastOf;   // part -> status of its latest history row
    for (const Row &a : db.query(QStringLiteral(
             "SELECT a.id AS id, a.jig_detail_id AS part, a.status AS status "
             "FROM demand_audit a WHERE a.jig_detail_id IN (SELECT jig_detail_id "
             "  FROM demand_audit WHERE status = ?) ORDER BY a.id"), {word})) {
        const QString status = a.text("status");
        if (status.contains(QLatin1Char('>')))
            continue;
        const qint64 part = a.integer("part");
        visit(a, lastOf.value(part));
        lastOf.insert(part, status);
    }
}

void checkRelabels(Db &db, InvariantReport &r)
{
    // A relabel marks the old part, makes the reprint jig with its one new part and writes a
    // history row for each part; a relabelled part is relabelled once.
    RuleRows whole(r, QStringLiteral("no relabel left half written"));
    for (const Row &h : db.query(QStringLiteral(
             "SELECT h.id AS id, (SELECT COUNT(*) FROM jig_detail jd WHERE jd.jig_id = h.id) "
             "  AS parts, (SELECT COUNT(*) FROM jig_detail jd JOIN demand_audit a "
             "  ON a.jig_detail_id = jd.id WHERE jd.jig_id = h.id AND a.location LIKE '% reprint') "
             "  AS history "
             "FROM jig_header h WHERE h.jigcode = 'Reprint'"))) {
        r.add(QStringLiteral("parts relabelled"));
        if (h.integer("parts") != 1 || h.integer("history") != 1)
            whole.add(QStringLiteral("reprint jig %1: %2 parts, %3 reprint history rows")
                          .arg(h.integer("id")).arg(h.integer("parts")).arg(h.integer("history")));
    }
    const qint64 reprints = count(db, QStringLiteral(
        "SELECT COUNT(*) AS n FROM jig_header WHERE jigcode = 'Reprint'"));
    const qint64 marked = count(db, QStringLiteral(
        "SELECT COUNT(*) AS n FROM demand_audit WHERE status = ?"), {mislabelWord});
    if (reprints != marked)
        whole.add(QStringLiteral("%1 reprint jigs, %2 \"Mis-label\" history rows")
                      .arg(reprints).arg(marked));
    // Relabelled again only once something has brought the old part row back (a booking):
    // of two relabels of one part with nothing of it between them, the second went through a
    // part that was mislabelled already.
    RuleRows once(r, QStringLiteral("a part is relabelled once"));
    walkHistoryOfParts(db, mislabelWord, [&](const Row &a, const QString &before) {
        if (a.text("status") == mislabelWord && before == mislabelWord)
            once.add(QStringLiteral("part %1 relabelled again (history row %2)")
                         .arg(a.integer("part")).arg(a.integer("id")));
    });
    // The old row of a relabelled part stands for no part: no booking, scan onto a car or
    // unload brings it back, and nothing begun before the relabel writes over it.
    RuleRows stays(r, QStringLiteral("a relabelled part stays relabelled"));
    for (const Row &p : db.query(QStringLiteral(
             "SELECT DISTINCT a.jig_detail_id AS part, jd.status AS status FROM demand_audit a "
             "JOIN jig_detail jd ON jd.id = a.jig_detail_id WHERE a.status = ? "
             "AND (jd.status IS NULL OR jd.status <> ?) ORDER BY a.jig_detail_id"),
             {mislabelWord, mislabelWord}))
        stays.add(QStringLiteral("part %1, relabelled, is \"%2\" again").arg(p.integer("part"))
                      .arg(p.text("status")));
}

// A part scrapped (at a stock cell, an assembly screen, the unloading or inspection) is never
// scanned onto a car by the stations' operators: a completion that assembles it right after its
// scrap, nothing of the part between, had read it before the scrap and wrote over a scrap
// told done.
void checkScrapsStand(Db &db, InvariantReport &r)
{
    const QString rejected = QStringLiteral("Rejected");
    RuleRows over(r, QStringLiteral("a scrap told done is not written over"));
    walkHistoryOfParts(db, rejected, [&](const Row &a, const QString &before) {
        const QString status = a.text("status");
        if ((status == RoadWord::Assembled || status == RoadWord::Reallocated)
            && before == rejected)
            over.add(QStringLiteral("part %1 assembled over its scrap (history row %2)")
                         .arg(a.integer("part")).arg(a.integer("id")));
    });
}

// Each completion of a car in a family writes an "Assembled" history row for every demand of
// the car in the family, all in one transaction.
void checkCompletions(Db &db, InvariantReport &r)
{
    const QString location = cellLocation(StationKind::Assy, assyCell);
    QHash<QString, qint64> rowsWritten;   // "car family" -> "Assembled" history rows
    for (const Row &a : db.query(QStringLiteral(
             "SELECT d.car_id AS car, pt.generictype AS family, COUNT(*) AS n "
             "FROM demand_audit a JOIN demand d ON d.id = a.demand_id "
             "JOIN parts pt ON pt.code = d.code WHERE a.location = ? AND a.status = ? "
             "GROUP BY d.car_id, pt.generictype"), {location, RoadWord::Assembled}))
        rowsWritten.insert(QStringLiteral("%1 %2").arg(a.integer("car")).arg(a.text("family")),
                           a.integer("n"));
    RuleRows whole(r, QStringLiteral("no completion left half written"));
    QSet<QString> completed;
    for (const Row &c : db.query(QStringLiteral(
             "SELECT f.sequence AS car, f.product AS family, COUNT(*) AS n, "
             "(SELECT COUNT(*) FROM demandbycarwithfg d WHERE d.car_id = f.sequence "
             "  AND d.generictype = f.product AND d.excludefromassy = 0) AS demands "
             "FROM finalproduct f GROUP BY f.sequence, f.product"))) {
        const QString key = QStringLiteral("%1 %2").arg(c.integer("car")).arg(c.text("family"));
        completed.insert(key);
        r.add(QStringLiteral("completions"), c.integer("n"));
        const qint64 expected = c.integer("n") * c.integer("demands");
        if (rowsWritten.value(key) != expected)
            whole.add(QStringLiteral("car %1: %2 completions of %3 rows, %4 \"Assembled\" "
                                     "history rows").arg(key).arg(c.integer("n"))
                          .arg(c.integer("demands")).arg(rowsWritten.value(key)));
    }
    for (auto it = rowsWritten.cbegin(); it != rowsWritten.cend(); ++it) {
        if (!completed.contains(it.key()))
            whole.add(QStringLiteral("car %1: %2 \"Assembled\" history rows, no completion")
                          .arg(it.key()).arg(it.value()));
    }
    RuleRows carried(r, QStringLiteral("an assembled part is on a completed car"));
    for (const Row &p : db.query(QStringLiteral(
             "SELECT jd.id AS id, jd.finalcar_id AS car FROM jig_detail jd "
             "JOIN parts pt ON pt.code = jd.code WHERE jd.status = ? AND NOT EXISTS ("
             "  SELECT 1 FROM finalproduct f WHERE f.sequence = jd.finalcar_id "
             "  AND f.product = pt.generictype)"), {RoadWord::Assembled}))
        carried.add(QStringLiteral("part %1 on car %2").arg(p.integer("id")).arg(p.integer("car")));

    // A part leaves a car only by a history row of its own (inspection, a booking, a scrap):
    // between two completions that take it, something must have let it go.
    RuleRows twice(r, QStringLiteral("no part is assembled on two cars"));
    QHash<qint64, qint64> onCar;   // part -> car it is assembled on now
    for (const Row &a : db.query(QStringLiteral(
             "SELECT a.id AS id, a.jig_detail_id AS part, a.location AS location, "
             "a.status AS status, d.car_id AS car FROM demand_audit a "
             "LEFT JOIN demand d ON d.id = a.demand_id WHERE a.jig_detail_id > 0 "
             "ORDER BY a.id"))) {
        const qint64 part = a.integer("part");
        const bool completion = a.text("location") == location;
        if (completion && a.text("status") == RoadWord::Reallocated)
            continue;
        if (completion && a.text("status") == RoadWord::Assembled) {
            if (onCar.contains(part) && onCar.value(part) != a.integer("car"))
                twice.add(QStringLiteral("part %1 assembled on car %2 while on car %3 "
                                         "(history row %4)").arg(part).arg(a.integer("car"))
                              .arg(onCar.value(part)).arg(a.integer("id")));
            onCar.insert(part, a.integer("car"));
        } else if (!a.text("status").contains(QLatin1Char('>'))
                   && a.text("status") != RoadWord::Accepted) {
            // An accept leaves the part on its car; a transition row comes with a booking.
            onCar.remove(part);
        }
    }
}

// Accept: the latest completion "Stock" and one "QC Accepted" row. Reject: the completion
// "Rejected QC" and every part of the car in the family let go.
void checkDecisions(Db &db, InvariantReport &r)
{
    RuleRows whole(r, QStringLiteral("no decision left half written"));
    const qint64 stock = count(db, QStringLiteral(
        "SELECT COUNT(*) AS n FROM finalproduct WHERE status = ?"), {RoadWord::Stock});
    const qint64 accepted = count(db, QStringLiteral(
        "SELECT COUNT(*) AS n FROM demand_audit WHERE status = ?"), {RoadWord::Accepted});
    r.add(QStringLiteral("cars accepted"), stock);
    if (stock != accepted)
        whole.add(QStringLiteral("%1 completions in stock, %2 \"QC Accepted\" history rows")
                      .arg(stock).arg(accepted));
    // The latest completion of a car rejected at inspection: none of its parts is assembled
    // on it any more.
    for (const Row &p : db.query(QStringLiteral(
             "SELECT jd.id AS id, f.sequence AS car, f.product AS family FROM finalproduct f "
             "JOIN jig_detail jd ON jd.finalcar_id = f.sequence "
             "JOIN parts pt ON pt.code = jd.code AND pt.generictype = f.product "
             "WHERE f.status = ? AND jd.status = ? AND NOT EXISTS ("
             "  SELECT 1 FROM finalproduct g WHERE g.sequence = f.sequence "
             "  AND g.product = f.product AND g.id > f.id)"), {RoadWord::RejectedQc, RoadWord::Assembled}))
        whole.add(QStringLiteral("car %1 %2 was rejected, but part %3 is still assembled on it")
                      .arg(p.integer("car")).arg(p.text("family")).arg(p.integer("id")));
    r.add(QStringLiteral("cars rejected"), count(db, QStringLiteral(
        "SELECT COUNT(*) AS n FROM finalproduct WHERE status = ?"), {RoadWord::RejectedQc}));
}

// ---- history against the logs ----

// What a station reported of one family of history rows, and how much more its unreported
// actions may have written.
struct Tally
{
    qint64 reported = 0;
    qint64 unreported = 0;
};

void checkHistoryOwners(Db &db, const CheckOptions &o, const ParsedLogs &logs,
                        InvariantReport &r)
{
    // The rows of each family by each station's operator, and rows of no known action.
    QMap<std::pair<QString, Family>, qint64> rows;
    QSet<QString> unloadJigs;   // "user jig" of unload rows
    QMap<QString, qint64> unloadedBy;
    RuleRows unknown(r, QStringLiteral("every history row belongs to an action"));
    for (const Row &a : db.query(QStringLiteral(
             "SELECT a.id AS id, a.location AS location, a.status AS status, a.line AS line, "
             "a.user_id AS user_id, jd.jig_id AS jig FROM demand_audit a "
             "LEFT JOIN jig_detail jd ON jd.id = a.jig_detail_id"))) {
        const Family f = familyOf(a.text("location"), a.text("status"), a.text("line"));
        if (f == Family::Unknown) {
            unknown.add(QStringLiteral("row %1: \"%2\" at \"%3\" on \"%4\"")
                            .arg(a.integer("id")).arg(a.text("status"), a.text("location"),
                                                      a.text("line")));
            continue;
        }
        const QString user = a.text("user_id");
        rows[{user, f}] += 1;
        if (f == Family::Unload) {
            const QString key = user + QLatin1Char(' ') + a.text("jig");
            if (!unloadJigs.contains(key)) {
                unloadJigs.insert(key);
                unloadedBy[user] += 1;
            }
        }
    }

    // What each station said it did.
    QMap<std::pair<QString, Family>, Tally> tallies;
    for (const ActionRecord &a : logs.actions) {
        const QString user = stationUser(a.station);
        Family f = Family::Unknown;
        qint64 written = 0;      // rows its report stands for
        qint64 atMost = 1;       // rows an unreported one may have written
        const QString outcome = a.fields.value(0);
        if (a.kind == ActionKind::Unload) {
            f = Family::Unload;
            written = outcome == QLatin1String("Unloaded") ? 1 : 0;
        } else if (a.kind == ActionKind::Book) {
            f = Family::Booking;
            written = outcome == QLatin1String("Booked") ? 1 : 0;
        } else if (a.kind == ActionKind::Relabel) {
            f = Family::Relabel;
            written = outcome == QLatin1String("Relabelled") ? 2 : 0;
            atMost = 2;
        } else if (a.kind == ActionKind::AssyScrap) {
            f = Family::AssyScrap;
            written = outcome == QLatin1String("Written") ? 1 : 0;
        } else if (a.kind == ActionKind::Assemble) {
            f = Family::Completion;
            // "Completed", car, family, then the rows completed: an "Assembled" row each.
            written = outcome == QLatin1String("Completed") ? a.fields.value(3).toLongLong() : 0;
            atMost = rowsPerCar;
        } else if (a.kind == ActionKind::Inspect) {
            f = Family::Inspection;
            // "Accepted" writes one row; "Rejected" one a part, their number logged.
            written = outcome == QLatin1String("Accepted") ? 1
                      : outcome == QLatin1String("Rejected") ? a.fields.value(3).toLongLong()
                                                             : 0;
            atMost = rowsPerCar;
        } else {
            continue;
        }
        Tally &t = tallies[{user, f}];
        if (a.finished)
            t.reported += written;
        else
            t.unreported += atMost;
    }
    const auto familyName = [](Family f) {
        switch (f) {
        case Family::Unload: return QStringLiteral("jigs unloaded");
        case Family::Booking: return QStringLiteral("bookings");
        case Family::Relabel: return QStringLiteral("relabel history rows");
        case Family::AssyScrap: return QStringLiteral("scraps at assembly");
        case Family::Completion: return QStringLiteral("completion history rows");
        case Family::Inspection: return QStringLiteral("inspection history rows");
        default: return QString();
        }
    };
    Tally unloads;
    for (auto it = tallies.cbegin(); it != tallies.cend(); ++it) {
        const auto &[user, f] = it.key();
        if (f == Family::Unload) {
            // A counted jig whose counts all came to 0 leaves no history row: a station's
            // unload rows name at most the jigs it unloaded; the line's plan says how many.
            unloads.reported += it.value().reported;
            unloads.unreported += it.value().unreported;
            r.add(QStringLiteral("jigs unloaded by %1 (history)").arg(user),
                  unloadedBy.value(user));
            if (unloadedBy.value(user) > it.value().reported + it.value().unreported)
                r.violation(QStringLiteral("every action is written as often as it was done"),
                            QStringLiteral("%1 has unload rows of %2 jigs, reported %3 and %4 "
                                           "that did not report back")
                                .arg(user).arg(unloadedBy.value(user))
                                .arg(it.value().reported).arg(it.value().unreported));
            continue;
        }
        compareCount(r, QStringLiteral("%1 by %2").arg(familyName(f), user),
                     rows.value(it.key()), it.value().reported, it.value().unreported);
    }
    compareCount(r, QStringLiteral("jigs unloaded"),
                 count(db, QStringLiteral("SELECT COUNT(*) AS n FROM plan WHERE line = ? "
                                          "AND status = ?"), {o.cell, unloaded}),
                 unloads.reported, unloads.unreported);
    // Rows of those families by a station that reported no such action at all.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const auto &[user, f] = it.key();
        if (familyName(f).isEmpty() || tallies.contains(it.key())
            || !user.startsWith(QLatin1String("Station ")))
            continue;
        r.violation(QStringLiteral("every history row belongs to an action"),
                    QStringLiteral("%1 %2 by %3, who reported none")
                        .arg(it.value()).arg(familyName(f), user));
    }
}

} // namespace

void checkRoad(Db &db, const CheckOptions &options, InvariantReport &report)
{
    checkUnloads(db, options, report);
    checkCounts(db, report);
    checkRelabels(db, report);
    checkScrapsStand(db, report);
    checkCompletions(db, report);
    checkDecisions(db, report);
    checkCars(db, report);
    checkBoard(db, options, report);
}

void checkRoadLogs(Db &db, const CheckOptions &options, const QVector<LogEvent> &events,
                   InvariantReport &report)
{
    checkHistoryOwners(db, options, parse(events), report);
}

} // namespace stress
