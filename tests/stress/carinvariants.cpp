// The rules of the demands and the cars: which part fills each demand, what its demand slots
// say, what a completed car carries, what a counted unload put into stock, and each car's
// decisions at final inspection.
#include "invariants.h"
#include "invariantsupport.h"

#include "stationdriver.h"
#include "stressfloor.h"

#include "floor/partstatus.h"

#include <QHash>
#include <QMap>

namespace stress {

namespace {

QString completionLocation() { return cellLocation(StationKind::Assy, assyCell); }
QString inspectionLocation() { return cellLocation(StationKind::Inspect, inspectCell); }

// Of a car's completion rows (g against f) the later, as the screens take the latest.
const QString laterCompletion = QStringLiteral(
    "AND (g.\"timestamp\" > f.\"timestamp\" OR (g.\"timestamp\" = f.\"timestamp\" "
    "AND g.id > f.id))");

QString carKey(qint64 car, const QString &family)
{
    return QStringLiteral("%1 %2").arg(car).arg(family);
}

// A part assembled on a car holds a demand of that car, and no demand is held by two
// assembled parts.
void checkAssembledParts(Db &db, InvariantReport &r)
{
    RuleRows own(r, QStringLiteral("a part assembled on a car holds only a demand of that car"));
    for (const Row &p : db.query(QStringLiteral(
             "SELECT jd.id AS id, jd.demand_id AS demand_id, jd.finalcar_id AS car, "
             "d.car_id AS demand_car FROM jig_detail jd JOIN demand d ON d.id = jd.demand_id "
             "WHERE jd.status = ? AND (jd.finalcar_id IS NULL OR d.car_id <> jd.finalcar_id)"),
             {RoadWord::Assembled}))
        own.add(QStringLiteral("part %1 on car %2 holds demand %3 of car %4")
                    .arg(p.integer("id")).arg(p.integer("car")).arg(p.integer("demand_id"))
                    .arg(p.integer("demand_car")));
    RuleRows once(r, QStringLiteral("a completed car has each of its demands filled by exactly "
                                    "one part assembled on it"));
    for (const Row &d : db.query(QStringLiteral(
             "SELECT demand_id, COUNT(*) AS n FROM jig_detail WHERE status = ? "
             "AND demand_id NOT IN (0, 999) GROUP BY demand_id HAVING COUNT(*) > 1"),
             {RoadWord::Assembled}))
        once.add(QStringLiteral("demand %1 is held by %2 assembled parts")
                     .arg(d.integer("demand_id")).arg(d.integer("n")));
}

// Each demand of a car whose latest completion waits for inspection or was accepted is filled
// by the part its completion put on it, assembled on the car, unless a later action took that
// part off (a booking, a scrap); a row completed without a part (the green mark) has none.
void checkCompletedCars(Db &db, InvariantReport &r)
{
    // The completion of each demand: its latest "Assembled" history row and the part named.
    QHash<qint64, std::pair<qint64, qint64>> completedBy;   // demand -> (history row, part)
    for (const Row &a : db.query(QStringLiteral(
             "SELECT demand_id, MAX(id) AS id FROM demand_audit WHERE location = ? "
             "AND status = ? GROUP BY demand_id"), {completionLocation(), RoadWord::Assembled}))
        completedBy.insert(a.integer("demand_id"), {a.integer("id"), 0});
    for (const Row &a : db.query(QStringLiteral(
             "SELECT a.demand_id AS demand_id, a.jig_detail_id AS part FROM demand_audit a "
             "WHERE a.location = ? AND a.status = ? AND a.id = (SELECT MAX(b.id) "
             "FROM demand_audit b WHERE b.demand_id = a.demand_id AND b.location = a.location "
             "AND b.status = a.status)"), {completionLocation(), RoadWord::Assembled}))
        completedBy[a.integer("demand_id")].second = a.integer("part");
    // The latest row of each part that let it go from a car: anything but a transition audit,
    // an accept (the part stays on its car) and a completion's own rows.
    QHash<qint64, qint64> lastLetGo;
    for (const Row &a : db.query(QStringLiteral(
             "SELECT jig_detail_id AS part, MAX(id) AS id FROM demand_audit "
             "WHERE jig_detail_id > 0 AND status NOT LIKE ? AND status <> ? AND location <> ? "
             "GROUP BY jig_detail_id"),
             {QStringLiteral("%>%"), RoadWord::Accepted, completionLocation()}))
        lastLetGo.insert(a.integer("part"), a.integer("id"));
    QHash<qint64, qint64> fillerOf;
    const BoundCondition fillers = fillersQuery();
    for (const Row &f : db.query(fillers.sql, fillers.params))
        fillerOf.insert(f.integer("demand_id"), f.integer("part_id"));

    RuleRows filled(r, QStringLiteral("a completed car has each of its demands filled by "
                                      "exactly one part assembled on it"));
    for (const Row &d : db.query(QStringLiteral(
             "SELECT d.id AS id, d.car_id AS car, d.generictype AS family, "
             "jd.id AS part, jd.status AS status, jd.demand_id AS part_demand, "
             "jd.finalcar_id AS part_car "
             "FROM finalproduct f JOIN demandbycarwithfg d ON d.car_id = f.sequence "
             "  AND d.generictype = f.product AND d.excludefromassy = 0 "
             "LEFT JOIN demand_audit a ON a.id = (SELECT MAX(b.id) FROM demand_audit b "
             "  WHERE b.demand_id = d.id AND b.location = ? AND b.status = ?) "
             "LEFT JOIN jig_detail jd ON jd.id = a.jig_detail_id "
             "WHERE f.status IN (?, ?) AND NOT EXISTS (SELECT 1 FROM finalproduct g "
             "  WHERE g.sequence = f.sequence AND g.product = f.product %1)")
                 .arg(laterCompletion),
             {completionLocation(), RoadWord::Assembled, RoadWord::Assembled, RoadWord::Stock})) {
        r.add(QStringLiteral("demands of completed cars"));
        const qint64 demand = d.integer("id");
        const auto completion = completedBy.constFind(demand);
        const QString what = QStringLiteral("car %1, demand %2")
                                 .arg(carKey(d.integer("car"), d.text("family"))).arg(demand);
        if (completion == completedBy.constEnd()) {
            filled.add(what + QStringLiteral(": no completion history row"));
            continue;
        }
        const auto [row, part] = *completion;
        if (part == 0 || lastLetGo.value(part) > row)
            continue;
        if (d.text("status") != RoadWord::Assembled || d.integer("part_demand") != demand
            || d.integer("part_car") != d.integer("car"))
            filled.add(what + QStringLiteral(": its part %1 is \"%2\" on demand %3, car %4")
                                  .arg(part).arg(d.text("status")).arg(d.integer("part_demand"))
                                  .arg(d.integer("part_car")));
        else if (fillerOf.value(demand) != part)
            filled.add(what + QStringLiteral(": filled by part %1, not by its part %2")
                                  .arg(fillerOf.value(demand)).arg(part));
    }
}

// The slot of the pass of the part that fills a demand says what the part is: the status the
// part's last change wrote into both, or "Assembled" or "Reallocated" in the final slot of a
// part assembled on a car. The demand's car may have written its own word over it since: a
// completion "Assembled" (a row accepted without a part by its green mark), a reject at
// inspection "Rejected" for every demand of the car's family. Not a planned part (a repaint
// leaves its rework part's word in the slot until it is loaded), not a counted part (a counted
// unload writes no slot), and not a part that took the demand over from the part that held it
// at a completion (the slot keeps the word of the part it was painted for).
void checkSlots(Db &db, InvariantReport &r)
{
    const BoundCondition fillers = fillersQuery();
    RuleRows agree(r, QStringLiteral("a demand's slots agree with the part that fills it"));
    for (const Row &p : db.query(QStringLiteral(
             "SELECT f.demand_id AS demand_id, jd.id AS part, jd.status AS status, "
             "jd.history_id AS history_id, h.route_sequence AS route, h.batchtype AS batchtype, "
             "d.lastprocess AS lastprocess, d.jig1status AS s1, d.jig2status AS s2, "
             "d.jig3status AS s3, d.jig4status AS s4, "
             "(SELECT COUNT(*) FROM finalproduct c WHERE c.sequence = d.car_id "
             "  AND c.product = pt.generictype) AS completed, "
             "(SELECT COUNT(*) FROM finalproduct c WHERE c.sequence = d.car_id "
             "  AND c.product = pt.generictype AND c.status = ?) AS rejected "
             "FROM (%1) f JOIN jig_detail jd ON jd.id = f.part_id "
             "JOIN jig_header h ON h.id = jd.jig_id JOIN demand d ON d.id = f.demand_id "
             "LEFT JOIN parts pt ON pt.code = d.code").arg(fillers.sql),
             QVariantList{RoadWord::RejectedQc} + fillers.params)) {
        r.add(QStringLiteral("demands filled"));
        const QString status = p.text("status");
        const bool assembled = status == RoadWord::Assembled;
        const qint64 route = assembled ? p.integer("lastprocess") : p.integer("route");
        if (route < 1 || route > 4 || status == PartWord::Planned)
            continue;
        const qint64 former = p.integer("history_id");
        const bool tookOver = !p.isNull("history_id") && former != 0 && former != 999
                              && former != p.integer("demand_id");
        if (!assembled && (p.text("batchtype") != QLatin1String("1p") || tookOver))
            continue;
        r.add(QStringLiteral("demand slots compared with their parts"));
        QStringList words{assembled ? RoadWord::Reallocated : status};
        if (assembled || p.integer("completed") > 0)
            words << RoadWord::Assembled << RoadWord::Reallocated;
        if (!assembled && p.integer("rejected") > 0)
            words << QStringLiteral("Rejected");
        const QString slot = p.text(QStringLiteral("s%1").arg(route));
        if (!words.contains(slot))
            agree.add(QStringLiteral("demand %1: part %2 is \"%3\", slot %4 says \"%5\"")
                          .arg(p.integer("demand_id")).arg(p.integer("part")).arg(status)
                          .arg(route).arg(slot));
    }
}

// A counted position unloaded with good parts at its last process put one stock row of them
// into stock, its code and colour, as many parts as counted good; any other has none.
void checkStockRows(Db &db, InvariantReport &r)
{
    RuleRows match(r, QStringLiteral("a counted jig's stock rows match its unload counts"));
    for (const Row &x : db.query(QStringLiteral(
             "SELECT jd.id AS part, jd.code AS code, jd.lastprocess AS lastprocess, "
             "h.colour AS colour, x.p_ok AS ok, "
             "(SELECT COUNT(*) FROM stock s WHERE s.jig_detail_id = jd.id) AS n, "
             "(SELECT COUNT(*) FROM stock s WHERE s.jig_detail_id = jd.id AND s.parts = x.p_ok "
             "  AND s.code = jd.code AND s.colour = h.colour AND s.status = ?) AS matching, "
             "(SELECT MIN(s.code || ' ' || s.colour || ' ' || s.status || ' ' || s.parts) "
             "  FROM stock s WHERE s.jig_detail_id = jd.id) AS rows "
             "FROM jig_detail_parts x JOIN jig_detail jd ON jd.id = x.jig_detail_id "
             "JOIN jig_header h ON h.id = jd.jig_id WHERE x.p_ok IS NOT NULL"),
             {QStringLiteral("Unloaded")})) {
        r.add(QStringLiteral("counted positions unloaded"));
        const bool toStock = x.integer("ok") > 0 && x.flag("lastprocess");
        if (toStock && (x.integer("n") != 1 || x.integer("matching") != 1))
            match.add(QStringLiteral("part %1 (%2, %3): %4 good, %5 stock rows, %6 of them as "
                                     "counted (%7)").arg(x.integer("part")).arg(x.text("code"),
                                                                                x.text("colour"))
                          .arg(x.integer("ok")).arg(x.integer("n")).arg(x.integer("matching"))
                          .arg(x.text("rows")));
        else if (!toStock && x.integer("n") != 0)
            match.add(QStringLiteral("part %1: %2 good, %3 stock rows").arg(x.integer("part"))
                          .arg(x.integer("ok")).arg(x.integer("n")));
    }
    for (const Row &s : db.query(QStringLiteral(
             "SELECT s.id AS id, s.jig_detail_id AS part FROM stock s WHERE NOT EXISTS ("
             "  SELECT 1 FROM jig_detail_parts x WHERE x.jig_detail_id = s.jig_detail_id "
             "  AND x.p_ok IS NOT NULL)")))
        match.add(QStringLiteral("stock row %1 of part %2, which no counted unload counted")
                      .arg(s.integer("id")).arg(s.integer("part")));
}

// Each car's decisions against its completion rows: as many accepts as completions made
// "Stock", as many rejects as completions made "Rejected QC". A decision's history rows name
// the car's parts; the car is the one the part's completion before the decision put it on.
void checkDecisionsPerCar(Db &db, InvariantReport &r)
{
    // Each part's completion rows in order: the history row and the car and family.
    QHash<qint64, QVector<std::pair<qint64, QString>>> placings;
    // Each car's completion and decision rows: (history row, what it is).
    enum class Event { Completion, Accept, Reject };
    QMap<QString, QMap<qint64, std::pair<Event, QString>>> carEvents;
    for (const Row &a : db.query(QStringLiteral(
             "SELECT a.id AS id, a.jig_detail_id AS part, d.car_id AS car, "
             "pt.generictype AS family FROM demand_audit a JOIN demand d ON d.id = a.demand_id "
             "JOIN parts pt ON pt.code = d.code WHERE a.location = ? AND a.status = ? "
             "ORDER BY a.id"),
             {completionLocation(), RoadWord::Assembled})) {
        const QString car = carKey(a.integer("car"), a.text("family"));
        if (a.integer("part") > 0)
            placings[a.integer("part")].append({a.integer("id"), car});
        carEvents[car].insert(a.integer("id"), {Event::Completion, QString()});
    }
    const auto carBefore = [&placings](qint64 part, qint64 before) {
        QString car;
        for (const auto &[row, key] : placings.value(part)) {
            if (row < before)
                car = key;
        }
        return car;
    };
    RuleRows perCar(r, QStringLiteral("each car's accepts and rejects match its completions"));
    for (const Row &a : db.query(QStringLiteral(
             "SELECT id, jig_detail_id AS part, status, user_id FROM demand_audit "
             "WHERE location = ? AND status NOT LIKE ?"),
             {inspectionLocation(), QStringLiteral("%>%")})) {
        const QString car = carBefore(a.integer("part"), a.integer("id"));
        if (car.isEmpty()) {
            perCar.add(QStringLiteral("history row %1 (\"%2\") of part %3, which no completion "
                                      "put on a car").arg(a.integer("id")).arg(a.text("status"))
                           .arg(a.integer("part")));
            continue;
        }
        const Event e = a.text("status") == RoadWord::Accepted ? Event::Accept : Event::Reject;
        carEvents[car].insert(a.integer("id"), {e, a.text("user_id")});
    }
    // An accept writes one row. A reject writes a row for each part of the car shown, in one
    // statement of one station; the car rejected again had to be completed again in between.
    QMap<QString, qint64> accepts;
    QMap<QString, qint64> rejects;
    for (auto car = carEvents.cbegin(); car != carEvents.cend(); ++car) {
        std::pair<Event, QString> before{Event::Completion, QString()};
        for (const auto &event : *car) {
            if (event.first == Event::Accept)
                accepts[car.key()] += 1;
            else if (event.first == Event::Reject && event != before)
                rejects[car.key()] += 1;
            before = event;
        }
    }
    QMap<QString, std::pair<qint64, qint64>> decided;   // car -> (stock, rejected) completions
    for (const Row &f : db.query(QStringLiteral(
             "SELECT sequence, product, SUM(CASE WHEN status = ? THEN 1 ELSE 0 END) AS stock, "
             "SUM(CASE WHEN status = ? THEN 1 ELSE 0 END) AS rejected FROM finalproduct "
             "GROUP BY sequence, product"), {RoadWord::Stock, RoadWord::RejectedQc}))
        decided.insert(carKey(f.integer("sequence"), f.text("product")),
                       {f.integer("stock"), f.integer("rejected")});
    QStringList cars = decided.keys() + accepts.keys() + rejects.keys();
    cars.removeDuplicates();
    for (const QString &car : std::as_const(cars)) {
        const auto [stock, rejected] = decided.value(car);
        const qint64 rejectsOfCar = rejects.value(car);
        if (stock != accepts.value(car) || rejected != rejectsOfCar)
            perCar.add(QStringLiteral("car %1: %2 completions accepted, %3 accepts; %4 "
                                      "completions rejected, %5 rejects")
                           .arg(car).arg(stock).arg(accepts.value(car)).arg(rejected)
                           .arg(rejectsOfCar));
    }
}

} // namespace

BoundCondition fillersQuery()
{
    const BoundCondition fills = DemandFill::fillsItsDemand(QStringLiteral("f"));
    return {QStringLiteral("SELECT f.demand_id AS demand_id, f.id AS part_id FROM jig_detail f "
                           "WHERE f.demand_id NOT IN (0, 999) AND ") + fills.sql,
            fills.params};
}

void checkCars(Db &db, InvariantReport &report)
{
    checkAssembledParts(db, report);
    checkCompletedCars(db, report);
    checkSlots(db, report);
    checkStockRows(db, report);
    checkDecisionsPerCar(db, report);
}

} // namespace stress
