#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

// The paint line that the station drivers work on: one line with its settings row, colours
// with cleaning times, loss reasons, the transition rules of the stock area, the part and jig
// set-ups that adding jigs needs, demand of two customers, and a queue of planned jigs of both
// loading modes. Beside it, the batch planner's plan database with a year of weekly plans.
namespace stress {

inline const QString floorCell = QStringLiteral("LINE1");
inline const QString floorAuditStatus = QStringLiteral("Mezzanine");
constexpr int floorInterval = 60;

// The cells down the line from the paint line: the stock area, whose status-change screen
// books a part in as soon as it is scanned; a rework cell that scraps, reworks and relabels;
// an assembly cell counting the stock area's parts as its stock; final inspection.
inline const QString stockCell = QStringLiteral("Mezzanine");
inline const QString reworkCell = QStringLiteral("REWORK1");
inline const QString assyCell = QStringLiteral("ASSY1");
inline const QString inspectCell = QStringLiteral("GREENSPOT1");
// The expedite board's cell: the owner of its rows in the stock table.
inline const QString boardCell = QStringLiteral("EX1");
inline const QString stockStatus = stockCell;
// The part families the assembly cell assembles ("myassy.txt"), two of the expedite board's
// families; the clips are not assembled.
inline const QStringList assyFamilies = {QStringLiteral("Rear"), QStringLiteral("Mirror")};
// The customers the cars are built for, the expedite board's two demand types.
inline const QStringList customers = {QStringLiteral("ORV_STD"), QStringLiteral("ZN")};
// The line on which the parts in stock at the start were painted.
inline const QString earlierLine = QStringLiteral("LINE0");

// Where a station of a run works: its kind (see StationKind) and its cell.
struct StationPlace
{
    QString kind;
    QString cell;
};
// The stations of a run of `n`: every kind of cell once before any comes twice, loading and
// unloading most often, so that parts keep coming down the line.
QVector<StationPlace> stationLineUp(int n);
// The stations beside the line that every run has besides: two batch planners on one plan
// database and an expedite board.
QVector<StationPlace> besideTheLine();

// The location text a station of that kind and cell writes into its history rows.
QString cellLocation(const QString &kind, const QString &cell);

// The stations' operators, one users row each (clock 9001 up, with the relabel right), so
// that a badge scan signs the station's own operator on again.
constexpr int floorUsers = 32;

struct FloorFigures
{
    int plannedJigs = 0;
    int positionModeJigs = 0;
    int quantityModeJigs = 0;
    int positions = 0;
    int demandRows = 0;
    int carsInStock = 0;       // cars whose parts are painted and in stock at the start
    int carsCompleted = 0;     // cars completed and waiting for final inspection
};

// Seeds an empty database. `plannedJigs` jigs are queued from `now` minus ten minutes, one
// interval apart, cycling through two position-mode ("1p") and two quantity-mode jig types;
// every position-mode jig carries the parts of one car. Besides, `stockCars` cars of each
// assembled family have their parts painted on an earlier line and booked into stock (a few
// demands without one), and a fifth of them are completed, waiting for final inspection.
FloorFigures seedFloor(Db &db, int plannedJigs, const QDateTime &now, int stockCars = 0);

// The loss and out-of-sequence reasons on the floor (what an operator picks from).
QStringList floorReasons();

// How many planned jigs a run of `totalActions` station actions should start with, so that
// the queue does not run dry.
int plannedJigsFor(int totalActions);
// How many cars of each family should start in stock for a run of that many actions.
int stockCarsFor(int totalActions);

// The cars of `family` that have work at assembly: a part painted for one of their demands is
// in stock, and no completion of theirs in the family waits for inspection or was accepted
// there. The next `limit` cars in build order.
QVector<qint64> carsWithWork(Db &db, const QString &family, int limit);

// The parts of the cars whose latest completion waits for final inspection, the cars completed
// first at the head.
QVector<qint64> partsAwaitingInspection(Db &db, int limit);

// The rest of the plant while the stations work: the earlier line keeps painting cars of both
// assembled families into stock, so that the assembly cell always finds a few cars with work,
// and the other assembly lines keep handing completed cars to final inspection. It works on a
// connection and a thread of its own from its start until it is destroyed.
class FloorFeeder
{
public:
    FloorFeeder(const DbConfig &config, int carsWithWorkKept, int carsAwaitingKept);
    ~FloorFeeder();
    FloorFeeder(const FloorFeeder &) = delete;
    FloorFeeder &operator=(const FloorFeeder &) = delete;

    int carsPainted() const { return m_painted; }
    int carsCompleted() const { return m_completed; }
    QString failure() const;   // what stopped it, if anything did

private:
    void run(DbConfig config);
    void feedOnce(Db &db, FloorFigures &figures);
    int m_withWork;
    int m_awaiting;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_painted{0};
    std::atomic<int> m_completed{0};
    QString m_failure;   // written by the thread before it ends, read after
    std::thread m_thread;
};

// The batch planner's line and the week its plan stands at when a run starts: two weeks
// before the year's end, so that a run's week moves go round from week 52 to week 1.
inline const QString planLine = QStringLiteral("1");
constexpr int planFirstWeek = 50;

// Seeds the plan tables of an empty plan database: the line's setup at `planFirstWeek`, the
// products, jig types and reason lists, two stops of the line, and `batchesPerWeek` batches of
// one to five jigs in each of the 52 weeks from that week on (every sixth of empty jigs), the
// first week's first two batches loaded already.
void seedPlan(Db &plan, int batchesPerWeek, const QDateTime &now);
// How many batches each week of the plan should have for a run of that many actions.
int planBatchesFor(int totalActions);

} // namespace stress
