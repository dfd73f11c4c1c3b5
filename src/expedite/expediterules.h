#pragma once

#include "expedite/expstock.h"

#include "platform/db.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

// The expedite board: for a customer's demand type, the next cars in build order that need
// parts of each of nine families, the parts each car needs and, for each part, the first stock
// area (mezzanine, polishing, unloaded, in the line) with a free unit of its code and colour.
// A unit serves only the earliest car that needs it. No widgets: the board's form, the tests
// and the benchmark call the same rules.

// A row of a family grid below its two header rows.
struct BoardLine
{
    enum class Kind { Car, Colour, Part };
    Kind kind = Kind::Car;
    QString text;                     // the car's colour, a part's colour, or the part code
    qint64 carId = 0;                 // car rows
    qint64 sequence = 0;              // car rows: the car's place in the build order
    std::optional<StockArea> area;    // part rows: the area whose unit the part takes
};

struct FamilyGrid
{
    QString family;
    QString demandtype;               // the customer of its last rebuild; empty before one
    QVector<BoardLine> lines;
    int revision = 0;                 // counts the rebuilds that replaced the lines

    // The grid's rows with its two header rows.
    int rows() const { return 2 + static_cast<int>(lines.size()); }
};

class ExpediteBoard
{
public:
    static constexpr int familyCount = 9;
    static constexpr int maxCars = 20;
    static constexpr int gridSpacing = 3400;   // twips between shown grids
    static constexpr int gridStep = 3255;      // twips "<<" and ">>" move the grids by
    static constexpr int maxOffset = 100;
    static constexpr int ticksPerRefresh = 2;
    static const std::array<QString, familyCount> families;
    static const QString firstCustomer;        // "ORV_STD"
    static const QString secondCustomer;       // "ZN"

    // `db` the board's connection, `station` the cell its screen start read: the owner of
    // the board's rows in the stock table.
    ExpediteBoard(Db &db, const QString &station);

    // Heard as each rebuild starts, its caption set: the screen shows it and takes in the
    // operator's touches and the timer meanwhile.
    void setProgress(std::function<void()> progress) { m_progress = std::move(progress); }

    // The board's events. A rebuild that another rebuild's progress calls for is held and
    // runs once that one has ended; a rebuild that fails leaves the grids, the customer and
    // the family last rebuilt as they were, and says so in the caption and, until a rebuild
    // succeeds, in staleNotice.
    void load();                  // "ORV_STD", every family rebuilt
    void switchCustomer();        // "Switch Customer": the other customer, every family
    // Timer1: every second tick rebuilds the next family, once more on a new connection when
    // the server had ended the board's (runTimerWork).
    void tick();
    void moveLeft();              // "<<"
    void moveRight();             // ">>"
    // The board closes: no rebuild starts any more, held ones are dropped.
    void stop();

    const FamilyGrid &grid(int k) const { return m_grids.at(k); }
    const QString &demandtype() const { return m_demandtype; }
    int currentgrid() const { return m_currentgrid; }
    int gridoffset() const { return m_gridoffset; }
    int tickcount() const { return m_tickcount; }
    const QString &caption() const { return m_caption; }
    // Why the grids do not show the stock and demand of now: the reason the last rebuild
    // failed, kept until a rebuild succeeds; none while the last rebuild succeeded.
    const std::optional<QString> &staleReason() const { return m_staleReason; }
    // What the board shows on itself while its figures are not current, with the caption's
    // reason: a station display without a title bar never shows the caption.
    std::optional<QString> staleNotice() const;
    const QString &label() const { return m_label; }    // Label1
    bool rebuilding() const { return m_running; }

    // placegrids: the Left in twips of each grid that is shown (more than three rows), the
    // shown grids side by side from `gridoffset`; none for a hidden grid.
    std::array<std::optional<int>, familyCount> placegrids() const;

private:
    enum class Request { Build, Switch, Tick };
    struct Car;
    struct Demanded;
    class UnitPool;
    // The parts each car needs, by car and family.
    using DemandsByCar = QHash<QPair<qint64, QString>, QVector<Demanded>>;

    void request(Request r);
    void perform(Request r);
    void buildboard();
    void refreshFamily();
    void rebuild(const QVector<int> &grids);
    QVector<Car> readCars(const QStringList &families);
    QVector<Demanded> readDemands(const QVector<Car> &cars, const QStringList &families);
    QVector<BoardLine> fillFamily(const QVector<Car> &cars, const DemandsByCar &demands,
                                  UnitPool &pool) const;
    static QString otherCustomer(const QString &demandtype);

    Db &m_db;
    StockTable m_stock;
    std::array<FamilyGrid, familyCount> m_grids;
    QString m_demandtype;
    int m_currentgrid = familyCount - 1;
    int m_gridoffset = 0;
    int m_tickcount = 0;
    QString m_caption;
    std::optional<QString> m_staleReason;
    QString m_label;
    std::function<void()> m_progress;
    QVector<Request> m_held;
    bool m_running = false;
    bool m_stopped = false;
};
