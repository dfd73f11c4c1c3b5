/*
 * Fills a floor database and a separate plan database with the rows a paint-shop stress run starts
 * from. seedFloor writes settings, colours, jig set-ups, planned jigs with their demands, and
 * stock cars. seedPlan writes a year of batches for the batch planner. FloorFeeder runs feedOnce
 * on its own thread and connection every 20 ms, topping up stock cars and completed cars so the
 * stations keep finding work. stationLineUp, besideTheLine and cellLocation decide which station
 * kinds run at which cells and the location name each one reports.
 */
#include "stressfloor.h"

#include "planseed.h"
#include "seed.h"

#include "platform/clock.h"

#include <QVector>
#include <chrono>
#include <stdexcept>

namespace stress {

namespace {

// One set-up row of a jig type: a part code and how many parts of that code one jig carries.
struct SetupLine
{
    QString code;
    QString description;
    // Parts of this code per jig. A batch jig puts them all in one position; other jig types give
    // each part its own position.
    int numonjig;
};

struct JigType
{
    QString jig;
    QString description;
    QString batchtype;       // "1p": position mode; anything else is counted
    QString family;          // the part family of its parts
    QVector<SetupLine> setup;
};

// Built once on first call and returned by reference. seedFloor cycles planned jigs through this
// list by index, so its order decides which type each jig gets: JIG-A, JIG-B, JIG-Q, JIG-M, then
// JIG-A again.
const QVector<JigType> &jigTypes()
{
    static const QVector<JigType> types = {
        {"JIG-A", "Bumper jig", "1p", "Rear",
         {{"A1", "Rear bumper", 2}, {"A2", "Rear valance", 2}}},
        {"JIG-B", "Mirror jig", "1p", "Mirror", {{"B1", "Mirror cap", 3}}},
        // A batch rack: one position per set-up row carrying all its parts.
        {"JIG-Q", "Clip rack", "batch", "CLIP",
         {{"Q1", "Trim clip", 12}, {"Q2", "Grille clip", 20}}},
        // Counted, but a position per part.
        {"JIG-M", "Badge rack", "multi", "CLIP", {{"M1", "Badge", 4}}},
    };
    return types;
}

// The cycle of colours for floor and stock jigs; seedFloor adds each of them as a colour row.
const QStringList colours = {"RED", "BLUE", "WHITE", "BLACK"};

// The cars are built for both customers, four cars in a row for each, so that each customer
// has cars of every family.
QString customerOf(int car)
{
    // car / 4 groups four consecutive car numbers, and the modulo alternates customers between
    // groups. For example, car 7005 gives 1751, and with two customers 1751 % 2 picks the second
    // one.
    return customers.at(car / 4 % customers.size());
}

// The open questions of the cells: a few codes are asked about at the unload, in stock and
// at assembly, so the stations answer them (and now and then leave one open).
struct Question
{
    // Location name as cellLocation returns it; a station answers only the questions of its own
    // location.
    const char *location;
    const char *code;
    // Either "All" or a single colour the question is limited to.
    const char *exclusion;
    const char *message;
};

// Each question closes a year from now, so all of them stay open for the whole run.
void addQuestions(Db &db, const QDateTime &now)
{
    const Question questions[] = {
        {"Paint line 1 unload", "A1", "All", "Gloss even on the top edge?"},
        {"Paint line 1 unload", "B1", "RED", "No runs in the red?"},
        {"Stock area", "A2", "All", "Clips present?"},
        {"ASSY1", "A1", "All", "Fits flush with the wing?"},
        {"ASSY1", "B1", "All", "Mirror glass clean?"},
    };
    for (const Question &q : questions) {
        db.insert(QStringLiteral("qcmessages"),
                  {{"message", q.message}, {"closedate", now.addDays(365)},
                   {"location", q.location}, {"route", 1}, {"code", q.code},
                   {"exclusion", q.exclusion}});
    }
}

// The parts of a car painted on an earlier line and unloaded into stock; a completed car's
// parts are assembled on it, with the rows its completion wrote at `when`.
void addStockCar(Db &db, const JigType &t, int car, qint64 &demandId, const QString &colour,
                 bool completed, bool oneMissing, const QDateTime &now, FloorFigures &figures,
                 const QDateTime &when)
{
    // Builds one jig on the earlier line with one position per part of the type's set-up. For
    // JIG-A that is 2×A1 plus 2×A2, so 4 demands and 4 positions.
    seed::Jig jig;
    jig.line = earlierLine;
    jig.jigcode = t.jig;
    jig.description = t.description;
    jig.colour = colour;
    // Forecast three hours back, so the jig reads as painted before the run starts.
    jig.fcastin = now.addSecs(-3 * 3600);
    jig.planStatus = 3;
    QVector<qint64> demands;
    for (const SetupLine &s : t.setup) {
        for (int k = 0; k < s.numonjig; ++k) {
            // The demand is written with the current demandId, and the position below uses the
            // same id before incrementing it, so each position points at its own demand.
            seed::addDemand(db, demandId, car, s.code, colour, colour.left(1) + "01",
                            customerOf(car));
            demands.append(demandId);
            ++figures.demandRows;
            // One demand of some cars has no part painted for it.
            if (oneMissing && demands.size() == 2) {
                ++demandId;
                continue;
            }
            jig.positions.append({s.code, demandId++, 1,
                                  completed ? QStringLiteral("Assembled") : stockStatus, true});
        }
    }
    // ids.partIds holds the new jig_detail ids; the completed branch uses them to link each part
    // to the car.
    const seed::JigIds ids = seed::addJig(db, jig);
    // Each part's unload and booking wrote its status into its demand's slot.
    for (const seed::Position &p : std::as_const(jig.positions))
        db.exec(QStringLiteral("UPDATE demand SET jig1status=? WHERE id=?"),
                {p.status, p.demandId});
    if (!completed)
        return;
    const QString location = cellLocation(QStringLiteral("assy"), assyCell);
    for (qint64 part : ids.partIds)
        db.exec(QStringLiteral("UPDATE jig_detail SET finalcar_id=? WHERE id=?"), {car, part});
    // Runs over every demand, including one without a part. For that demand the lookup finds no
    // jig_detail row and the audit records 0.
    for (qint64 demand : demands) {
        db.exec(QStringLiteral("UPDATE demand SET jig1status=? WHERE id=?"),
                {QStringLiteral("Assembled"), demand});
        const Recordset held = db.query(QStringLiteral("SELECT id FROM jig_detail "
                                                       "WHERE demand_id=?"), {demand});
        db.insert(QStringLiteral("demand_audit"),
                  {{"demand_id", demand}, {"location", location}, {"status", "Assembled"},
                   {"user_id", "Seed"},
                   {"jig_detail_id", held.isEmpty() ? 0 : held.first().integer("id")},
                   {"timestamp", when}, {"route_sequence", 1}, {"line", assyCell}});
    }
    // One finalproduct row per completed car and family. carsWithWork and partsAwaitingInspection
    // match on it through sequence = car and product = family.
    db.insert(QStringLiteral("finalproduct"), {{"sequence", car}, {"product", t.family},
                                              {"timestamp", when}, {"status", "Assembled"},
                                              {"colour", colour}});
}

// The batch planner's products: parts per jig in the first and second column (0: none), and
// the third column's parts that the plan rows of the product carry (0: none).
struct PlanProduct
{
    // Each field is a per-jig count for one column of the plan. Zero becomes NULL through
    // perJigOrEmpty.
    const char *description;
    const char *jigtype;
    int partsperjig;
    int partsperjig2;
    int partsperjig3;
};

// seedPlan creates one product per entry and colour, and cycles batches through these entries by b
// % 5.
const PlanProduct planProducts[] = {
    {"Front bumper", "JB1", 2, 0, 0},
    {"Door mirror", "JM1", 6, 6, 0},
    {"Wheel arch trim", "JW1", 4, 4, 2},
    {"Chrome grille surround", "JG1", 3, 0, 0},
    {"Spoiler", "JS1", 1, 0, 0},
};
const QStringList planColours = {"Flame red", "Polar white", "Midnight blue"};
// Converted to a step of 180 seconds per jig for forecast times.
constexpr double planMinutesPerJig = 3;

// Zero or fewer parts becomes a null QVariant, so the column is left empty rather than holding 0.
QVariant perJigOrEmpty(int parts)
{
    return parts > 0 ? QVariant(parts) : QVariant();
}

// A batch the plan starts with as loaded: every place of its jigs holds a new part.
void markLoaded(Db &plan, qint64 first, int jigs, const QDateTime &when)
{
    // Covers the jigs' urns first … first+jigs-1. A CASE without ELSE yields NULL, so columns 2
    // and 3 get counts only where that column has parts per jig.
    plan.exec(QStringLiteral(
                  "UPDATE paintplan SET status=2, virginin=partsperjig, reworkin=0, emptyin=0, "
                  "virginin2=CASE WHEN partsperjig2>0 THEN partsperjig2 END, "
                  "reworkin2=CASE WHEN partsperjig2>0 THEN 0 END, "
                  "emptyin2=CASE WHEN partsperjig2>0 THEN 0 END, "
                  "virginin3=CASE WHEN partsperjig3>0 THEN partsperjig3 END, "
                  "reworkin3=CASE WHEN partsperjig3>0 THEN 0 END, "
                  "emptyin3=CASE WHEN partsperjig3>0 THEN 0 END, "
                  "loadchanged=0, loadchangereason='NA', reasonforemptys='None', fcastin=? "
                  "WHERE plan_urn>=? AND plan_urn<?"),
              {when, first, first + jigs});
}

// Returns the first position-mode ("1p") type of the family. "Rear" gives JIG-A and "Mirror" gives
// JIG-B. "CLIP" has only batch and multi jigs, so it throws.
const JigType &jigTypeOf(const QString &family)
{
    for (const JigType &t : jigTypes()) {
        if (t.family == family && t.batchtype == QLatin1String("1p"))
            return t;
    }
    throw std::runtime_error("no jig of family " + family.toStdString());
}

} // namespace

// Returns up to limit car ids, ascending, that have a part of the family in stockStatus with
// lastprocess set. A car counts only if it has no finalproduct row for that family, or only rows
// with status "Rejected QC".
QVector<qint64> carsWithWork(Db &db, const QString &family, int limit)
{
    QVector<qint64> cars;
    for (const Row &r : db.query(QStringLiteral(
             "SELECT DISTINCT d.car_id AS id FROM demand d JOIN parts pt ON pt.code = d.code "
             "JOIN jig_detail jd ON jd.demand_id = d.id "
             "WHERE pt.generictype = ? AND jd.status = ? AND jd.lastprocess <> 0 "
             "AND NOT EXISTS (SELECT 1 FROM finalproduct f WHERE f.sequence = d.car_id "
             "  AND f.product = pt.generictype AND f.status <> ?) "
             "ORDER BY d.car_id LIMIT ?"),
             {family, stockStatus, QStringLiteral("Rejected QC"), limit}))
        cars.append(r.integer(QStringLiteral("id")));
    return cars;
}

// Returns assembled part ids whose car has its latest finalproduct row for the family (highest id)
// still "Assembled", oldest first. A car that was re-recorded after inspection is counted by its
// newest row only.
QVector<qint64> partsAwaitingInspection(Db &db, int limit)
{
    QVector<qint64> parts;
    for (const Row &r : db.query(QStringLiteral(
             "SELECT jd.id AS id FROM jig_detail jd JOIN parts pt ON pt.code = jd.code "
             "JOIN finalproduct f ON f.sequence = jd.finalcar_id AND f.product = pt.generictype "
             "WHERE jd.status = 'Assembled' AND f.status = 'Assembled' AND NOT EXISTS ("
             "  SELECT 1 FROM finalproduct g WHERE g.sequence = f.sequence "
             "  AND g.product = f.product AND g.id > f.id) ORDER BY f.id LIMIT ?"),
             {limit}))
        parts.append(r.integer(QStringLiteral("id")));
    return parts;
}

// m_thread starts run as soon as it is constructed. The counts run reads must already be set,
// which C++ guarantees only for members declared before m_thread. config is captured by copy for
// the thread.
FloorFeeder::FloorFeeder(const DbConfig &config, int carsWithWorkKept, int carsAwaitingKept)
    : m_withWork(carsWithWorkKept), m_awaiting(carsAwaitingKept),
      m_thread([this, config] { run(config); })
{
}

// run checks m_stop once per round, so the join can wait up to one feedOnce plus the 20 ms pause.
FloorFeeder::~FloorFeeder()
{
    m_stop = true;
    m_thread.join();
}

// Empty until run ends on a std::exception; after that it holds the message.
QString FloorFeeder::failure() const
{
    return m_failure;
}

// Opens its own connection with Schema::AsItIs, then feeds every 20 ms until m_stop is set.
void FloorFeeder::run(DbConfig config)
{
    try {
        Db db(config, Db::Schema::AsItIs);
        FloorFigures figures;
        for (; !m_stop; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            try {
                feedOnce(db, figures);
            } catch (const Fault &e) {
                // A busy database is met again at the next round, as a station would.
                if (!e.message().contains(QLatin1String("busy")))
                    throw;
            }
        }
    } catch (const std::exception &e) {
        // Any other error ends the thread; the message is kept for failure().
        m_failure = QString::fromUtf8(e.what());
    }
}

// All rows of one round are written in one transaction and committed only at the end.
void FloorFeeder::feedOnce(Db &db, FloorFigures &figures)
{
    Transaction tx(db);
    // Numbering continues past the highest demand and car ids already stored, including those the
    // stations or earlier rounds added.
    const Recordset top = db.query(QStringLiteral(
        "SELECT (SELECT MAX(id) FROM demand) AS demand, "
        "(SELECT MAX(car_id) FROM demand) AS car"));
    qint64 demandId = top.first().integer(QStringLiteral("demand")) + 1;
    int car = int(top.first().integer(QStringLiteral("car"))) + 1;
    // Counted once per round and capped at 40 by the limit. If 3 * m_awaiting exceeds 40, a
    // completed car is therefore added every round.
    const int awaiting = int(partsAwaitingInspection(db, 40).size());
    for (const QString &family : assyFamilies) {
        const JigType &t = jigTypeOf(family);
        // Fixed from the first new car of the family, so all cars added for that family in one
        // round share a colour.
        const QString colour = colours.at(car % colours.size());
        // Starts from the cars that still have work. For example, with m_withWork 5 and 3 found,
        // two stock cars are added.
        for (qsizetype n = carsWithWork(db, family, m_withWork).size(); n < m_withWork;
             ++n) {
            addStockCar(db, t, car++, demandId, colour, false, false, Clock::now(),
                        figures, Clock::now());
            ++m_painted;
        }
        // A car has a few parts: the waiting parts tell roughly how many cars wait.
        if (awaiting < 3 * m_awaiting) {
            // One completed car per family whenever fewer than three parts per kept car wait. With
            // m_awaiting 4, that means under 12 parts.
            addStockCar(db, t, car++, demandId, colour, true, false, Clock::now(),
                        figures, Clock::now());
            ++m_completed;
        }
    }
    tx.commit();
}


// Products get a "trolley" jig type when they use a second column and "cam" otherwise. The two
// unavailable windows start 20 minutes and 3 hours from now.
void seedPlan(Db &plan, int batchesPerWeek, const QDateTime &now)
{
    Transaction tx(plan);
    seed::addPlanSetup(plan, planLine, planMinutesPerJig, 8, planFirstWeek);
    for (const PlanProduct &p : planProducts) {
        for (const QString &colour : planColours) {
            seed::addProduct(plan, {QLatin1String(p.description), colour, true, QVariant(),
                                    p.partsperjig, perJigOrEmpty(p.partsperjig2),
                                    QLatin1String(p.jigtype), QStringLiteral("J1"), QVariant()});
        }
        seed::addJigType(plan, QLatin1String(p.jigtype),
                         p.partsperjig2 > 0 ? QStringLiteral("trolley") : QStringLiteral("cam"));
    }
    for (const char *reason : {"No parts in stock", "Jig damaged"})
        seed::addEmptyReason(plan, QLatin1String(reason));
    for (const char *reason : {"Colour change", "Planning change"})
        seed::addChangeReason(plan, QLatin1String(reason));
    seed::addUnavailableHours(plan, planLine, now.addSecs(20 * 60), 0.5);
    seed::addUnavailableHours(plan, planLine, now.addSecs(3 * 3600), 2);

    // 3 minutes a jig gives 180 seconds.
    const qint64 step = qRound64(planMinutesPerJig * 60);
    qint64 urn = 1000;
    for (int w = 0; w < 52; ++w) {
        // Weeks wrap after 52. For example, with planFirstWeek 40, w = 20 gives (39 + 20) % 52 + 1
        // = 8.
        const int week = (planFirstWeek - 1 + w) % 52 + 1;
        int jig = 1;
        for (int b = 0; b < batchesPerWeek; ++b) {
            // Four batches a cycle; the jigs of each cycle are numbered from 1.
            if (b % 4 == 0)
                jig = 1;
            // Products repeat every five batches, and every sixth batch (b % 6 == 5) is an empty
            // one without a colour.
            const PlanProduct &p = planProducts[b % std::size(planProducts)];
            const bool empty = b % 6 == 5;
            // Between 1 and 5 jigs. For example, w = 0 and b = 2 gives 1 + 6 % 5 = 2.
            const int jigs = 1 + (b * 3 + w) % 5;
            seed::PlanRow row;
            row.planUrn = urn;
            row.line = planLine;
            // Four batches a cycle, so in week 8 batch b = 5 is in cycle 8002, matching the jig
            // number reset above.
            row.cycle = week * 1000 + 1 + b / 4;
            row.jignumber = jig;
            row.jigtype = QLatin1String(p.jigtype);
            row.description = empty ? QStringLiteral("Empty") : QLatin1String(p.description);
            row.colour = empty ? QString() : planColours.at((w + b) % planColours.size());
            row.partsperjig = p.partsperjig;
            row.partsperjig2 = perJigOrEmpty(p.partsperjig2);
            row.partsperjig3 = perJigOrEmpty(p.partsperjig3);
            if (b % 7 == 3)
                row.specialinstruction = QStringLiteral("KEEP CLEAR");
            // Times run on from now by urn, 180 s per jig. The out time is eight jigs later, which
            // matches the 8 passed to addPlanSetup.
            row.fcastin = now.addSecs((urn - 1000) * step);
            row.fcastout = now.addSecs((urn - 1000) * step + 8 * step);
            seed::addPlanBatch(plan, row, jigs);
            // The first two batches of the first week are marked loaded, 1800 s and 900 s before
            // now.
            if (w == 0 && b < 2)
                markLoaded(plan, urn, jigs, now.addSecs((b - 2) * 5 * step));
            // Each batch takes `jigs` consecutive urns from 1000 on, which is the range markLoaded
            // updates.
            urn += jigs;
            jig += jigs;
        }
    }
    tx.commit();
}

// Grows by one batch per 150 actions. For example, 3000 actions gives 28.
int planBatchesFor(int totalActions)
{
    return 8 + totalActions / 150;
}

// Repeats the 12-entry order. For example, n = 14 gives all 12, then load and unload again.
QVector<StationPlace> stationLineUp(int n)
{
    const QVector<StationPlace> order = {
        {"load", floorCell},  {"unload", floorCell}, {"status", stockCell}, {"assy", assyCell},
        {"inspect", inspectCell}, {"status", reworkCell}, {"load", floorCell},
        {"unload", floorCell}, {"load", floorCell}, {"assy", assyCell},
        {"status", stockCell}, {"inspect", inspectCell}};
    QVector<StationPlace> places;
    for (int i = 0; i < n; ++i)
        places.append(order.at(i % order.size()));
    return places;
}

// Two planners on the plan line and one board.
QVector<StationPlace> besideTheLine()
{
    return {{"planner", planLine}, {"planner", planLine}, {"board", boardCell}};
}

// Checks run in order. An unload is the unload location at any cell. Any kind at the stock cell is
// "Stock area", so ("status", stockCell) gives the stock area and ("status", reworkCell) gives the
// rework area. Load, planner, board and any unknown kind fall through to the load location.
QString cellLocation(const QString &kind, const QString &cell)
{
    if (kind == QLatin1String("unload"))
        return QStringLiteral("Paint line 1 unload");
    if (cell == stockCell)
        return QStringLiteral("Stock area");
    if (kind == QLatin1String("assy"))
        return QStringLiteral("Assembly area");
    if (kind == QLatin1String("inspect"))
        return QStringLiteral("Final inspection");
    if (kind == QLatin1String("status"))
        return QStringLiteral("Rework area");
    return QStringLiteral("Paint line 1 load");
}

// seedFloor writes each reason as a row of fplossreasons.
QStringList floorReasons()
{
    return {"No part available", "Part damaged", "Jig damaged", "Other"};
}

// One extra stock round per 100 actions. For example, 2000 actions gives 40.
int stockCarsFor(int totalActions)
{
    return 20 + totalActions / 100;
}

// For example, 4000 actions gives 100 + 250 = 350 planned jigs.
int plannedJigsFor(int totalActions)
{
    // Loads take about a fifth of the actions' jigs off the queue and adding and replacing
    // puts most of them back; this keeps a queue of a few hundred jigs in a long run.
    return 100 + totalActions / 16;
}

// Everything up to the stock cars is written in one transaction, and the returned figures count
// what was added.
FloorFigures seedFloor(Db &db, int plannedJigs, const QDateTime &now, int stockCars)
{
    FloorFigures figures;
    Transaction tx(db);
    seed::addSettings(db, floorCell, floorInterval, true, 10);
    seed::addLocation(db, floorCell, false);
    db.insert(QStringLiteral("cells"), {{"cell", floorCell}, {"default_runrate", 95}});
    seed::addColour(db, "RED", "R01", "GREY PRIMER", 5);
    seed::addColour(db, "BLUE", "B07", "GREY PRIMER", 0);
    seed::addColour(db, "WHITE", "W02", "WHITE PRIMER", 3);
    seed::addColour(db, "BLACK", "K01", "GREY PRIMER", 0);
    seed::addColour(db, "GREY PRIMER", "P01", "NA", 0);
    for (const QString &r : floorReasons())
        db.insert(QStringLiteral("fplossreasons"), {{"reason", r}});
    db.insert(QStringLiteral("dcheckstatus"), {{"status", floorAuditStatus},
                                               {"previousstatus", "Unloaded"}});
    db.insert(QStringLiteral("dcheckstatus"), {{"status", floorAuditStatus},
                                               {"previousstatus", "Rework"}});
    // A stop of the line half an hour from now, so recalculated times step over a window.
    db.insert(QStringLiteral("unavailabletime"),
              {{"starttime", now.addSecs(30 * 60)}, {"endtime", now.addSecs(40 * 60)},
               {"line", floorCell}});

    for (const JigType &t : jigTypes()) {
        int partsPerJig = 0;
        for (const SetupLine &s : t.setup) {
            seed::addPart(db, s.code, s.code.toLower(), s.description, t.family);
            seed::addPartSetup(db, s.code, s.description, t.jig, floorCell,
                               QStringLiteral("All"), QStringLiteral("Body"), 1, s.numonjig,
                               true);
            partsPerJig += s.numonjig;
        }
        seed::addJigSetup(db, t.jig, t.description, t.batchtype,
                          QStringLiteral("OP10 ") + t.description, partsPerJig);
        // A run rate is given only for RED; jigs of other colours get no jigspeed row.
        db.insert(QStringLiteral("jigspeed"),
                  {{"jigname", t.jig}, {"colour", "RED"}, {"line", floorCell}, {"runrate", 80}});
    }

    for (const QString &cell : {stockCell, reworkCell, assyCell, inspectCell})
        seed::addLocation(db, cell, false);
    // Users are numbered from 9001 up to 9000 + floorUsers.
    for (int n = 1; n <= floorUsers; ++n)
        seed::addUser(db, QString::number(9000 + n), QStringLiteral("Station"),
                      QString::number(n), QStringLiteral("-"), QStringLiteral("Y"));
    for (const char *defect : {"Scratch", "Run", "Dirt"})
        db.insert(QStringLiteral("defects"), {{"defectdesc", defect}, {"sequence", 1}});
    addQuestions(db, now);

    // Planned jigs use car numbers from 7000 and stock cars from 6000. Demand ids run on from 1000
    // across both, so they never collide.
    qint64 demandId = 1000;
    int car = 7000;
    // The first jig is ten minutes overdue, and each later one is due floorInterval after the
    // previous.
    QDateTime due = now.addSecs(-10 * 60);
    for (int j = 0; j < plannedJigs; ++j) {
        // Cycles the four jig types, so JIG-Q always lands on j % 4 == 2 and JIG-M on j % 4 == 3.
        const JigType &t = jigTypes().at(j % jigTypes().size());
        const bool positionMode = t.batchtype == QLatin1String("1p");
        seed::Jig jig;
        jig.line = floorCell;
        jig.jigcode = t.jig;
        jig.description = t.description;
        // The colour changes every second jig: j = 0 and 1 are RED, j = 2 and 3 are BLUE.
        jig.colour = colours.at((j / 2) % colours.size());
        jig.batchtype = t.batchtype;
        jig.runrate = 90;
        jig.fcastin = due;
        if (j % 9 == 4)
            jig.planComment = QStringLiteral("Customer waiting");
        for (const SetupLine &s : t.setup) {
            const bool batch = t.batchtype == QLatin1String("batch");
            // JIG-Q gets one position per set-up row holding 12 or 20 parts. JIG-M gets four
            // positions of one part each.
            const int positions = batch ? 1 : s.numonjig;
            for (int k = 0; k < positions; ++k) {
                seed::Position p;
                p.code = s.code;
                p.parts = batch ? s.numonjig : 1;
                p.lastprocess = true;
                // Every position-mode part fills a demand of its own; half the counted
                // positions do, so a counted position left empty keeps a real link.
                if (positionMode || (j + k) % 2 == 0) {
                    // Since JIG-Q's j is always even and k is 0, every JIG-Q position gets a
                    // demand. JIG-M's j is odd, so only k = 1 and 3 get one: 2 of its 4 positions.
                    seed::addDemand(db, demandId, car, s.code, jig.colour,
                                    jig.colour.left(1) + QStringLiteral("01"), customerOf(car));
                    p.demandId = demandId++;
                    ++figures.demandRows;
                }
                jig.positions.append(p);
                ++figures.positions;
            }
        }
        seed::addJig(db, jig);
        ++(positionMode ? figures.positionModeJigs : figures.quantityModeJigs);
        ++figures.plannedJigs;
        // One car per jig, so all demands of a jig belong to the same car.
        ++car;
        due = due.addSecs(floorInterval);
    }
    int stockCar = 6000;
    // Each round adds one car for each position-mode type (JIG-A and JIG-B), each car holding one
    // jig.
    for (int c = 0; c < stockCars; ++c) {
        for (const JigType &t : jigTypes()) {
            if (t.batchtype != QLatin1String("1p"))
                continue;
            // Rounds with c % 5 == 1 are completed an hour ago, and rounds with c % 5 == 3 have
            // one part missing, so no car is both.
            const bool completed = c % 5 == 1;
            addStockCar(db, t, stockCar++, demandId, colours.at(c % colours.size()), completed,
                        c % 5 == 3, now, figures, now.addSecs(-3600));
            ++(completed ? figures.carsCompleted : figures.carsInStock);
        }
    }
    tx.commit();
    // A plant's database has its planner statistics; a freshly filled one has none until the
    // server's next automatic analysis, and the plan queries are then far slower.
    if (db.isPostgres())
        db.exec(QStringLiteral("ANALYZE"));
    return figures;
}

} // namespace stress
