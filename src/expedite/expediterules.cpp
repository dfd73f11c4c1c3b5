#include "expediterules.h"

#include "platform/clock.h"
#include "platform/sqllists.h"
#include "platform/textorder.h"
#include "platform/timerwork.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <deque>

const std::array<QString, ExpediteBoard::familyCount> ExpediteBoard::families = {
    QStringLiteral("Rear"),       QStringLiteral("Front"), QStringLiteral("Rad"),
    QStringLiteral("Grille"),     QStringLiteral("Sill"),  QStringLiteral("Windscreen"),
    QStringLiteral("Chmsl"),      QStringLiteral("Cover Moulding"),
    QStringLiteral("Mirror"),
};
const QString ExpediteBoard::firstCustomer = QStringLiteral("ORV_STD");
const QString ExpediteBoard::secondCustomer = QStringLiteral("ZN");

namespace {

QString calculatingCaption(const QString &family, const QString &demandtype)
{
    return QStringLiteral("Calculating assembly requirements - %1 %2").arg(family, demandtype);
}

QString notCalculatedCaption(const QString &reason)
{
    return QStringLiteral("Assembly requirements not calculated: ") + reason;
}

} // namespace

// A car in demand for a family, as the cars' query lists it.
struct ExpediteBoard::Car
{
    QString family;
    qint64 carId = 0;
    qint64 sequence = 0;
    QString colour;
};

// A part a car needs, assembled on the line (not excluded).
struct ExpediteBoard::Demanded
{
    qint64 carId = 0;
    QString family;
    QString code;
    QString colour;
};

// The free units of the snapshot by code and colour, each area's oldest first. A unit taken
// is no longer offered: the earlier car keeps it.
class ExpediteBoard::UnitPool
{
public:
    explicit UnitPool(const QVector<StockUnit> &units)
    {
        for (const StockUnit &u : units)
            m_free[{u.code, u.colour}][static_cast<int>(u.area)].push_back(u.id);
    }

    // The first area, in the order asked, with a free unit of the code and colour; a part
    // with no code or no colour finds none.
    std::optional<StockArea> take(const QString &code, const QString &colour)
    {
        if (code.isEmpty() || colour.isEmpty())
            return std::nullopt;
        const auto it = m_free.find({code, colour});
        if (it == m_free.end())
            return std::nullopt;
        for (int a = 0; a < stockAreaCount; ++a) {
            std::deque<qint64> &units = (*it)[a];
            if (!units.empty()) {
                m_taken.append(units.front());
                units.pop_front();
                return static_cast<StockArea>(a);
            }
        }
        return std::nullopt;
    }

    const QVector<qint64> &taken() const { return m_taken; }

private:
    QHash<QPair<QString, QString>, std::array<std::deque<qint64>, stockAreaCount>> m_free;
    QVector<qint64> m_taken;
};

ExpediteBoard::ExpediteBoard(Db &db, const QString &station)
    : m_db(db), m_stock(db, station), m_demandtype(firstCustomer)
{
    for (int k = 0; k < familyCount; ++k)
        m_grids[k].family = families[k];
}

QString ExpediteBoard::otherCustomer(const QString &demandtype)
{
    return demandtype == firstCustomer ? secondCustomer : firstCustomer;
}

void ExpediteBoard::load()
{
    m_demandtype = firstCustomer;
    m_tickcount = 0;
    request(Request::Build);
}

void ExpediteBoard::switchCustomer()
{
    request(Request::Switch);
}

void ExpediteBoard::tick()
{
    request(Request::Tick);
}

void ExpediteBoard::moveLeft()
{
    m_gridoffset -= gridStep;
}

void ExpediteBoard::moveRight()
{
    m_gridoffset = qMin(m_gridoffset + gridStep, maxOffset);
}

void ExpediteBoard::stop()
{
    m_stopped = true;
    m_held.clear();
}

std::array<std::optional<int>, ExpediteBoard::familyCount> ExpediteBoard::placegrids() const
{
    std::array<std::optional<int>, familyCount> lefts;
    int shown = 0;
    for (int k = 0; k < familyCount; ++k) {
        if (m_grids[k].rows() > 3)
            lefts[k] = gridSpacing * shown++ + m_gridoffset;
    }
    return lefts;
}

// The progress of a rebuild lets the screen take touches and ticks: a rebuild asked for then
// waits for the running one, whose reads and writes it would otherwise overtake.
void ExpediteBoard::request(Request r)
{
    if (m_stopped)
        return;
    m_held.append(r);
    if (m_running)
        return;
    m_running = true;
    struct Done
    {
        ExpediteBoard &board;
        ~Done()
        {
            board.m_running = false;
            board.m_held.clear();
        }
    } done{*this};
    while (!m_held.isEmpty() && !m_stopped)
        perform(m_held.takeFirst());
}

void ExpediteBoard::perform(Request r)
{
    const QString demandtype = m_demandtype;
    const int currentgrid = m_currentgrid;
    try {
        switch (r) {
        case Request::Build:
            buildboard();
            break;
        case Request::Switch:
            m_demandtype = otherCustomer(m_demandtype);
            buildboard();
            break;
        case Request::Tick:
            if (++m_tickcount != ticksPerRefresh)
                return;
            if (++m_currentgrid == familyCount) {
                m_currentgrid = 0;
                m_demandtype = otherCustomer(m_demandtype);
            }
            m_tickcount = 0;
            runTimerWork({}, [this] { refreshFamily(); });
            break;
        }
    } catch (const Fault &e) {
        if (e.endsProgram())
            throw;
        // The board stays as the last good rebuild left it; the caption, and the board itself
        // until a rebuild succeeds, say why it did not change.
        m_demandtype = demandtype;
        m_currentgrid = currentgrid;
        m_staleReason = e.message();
        m_caption = notCalculatedCaption(e.message());
    }
}

std::optional<QString> ExpediteBoard::staleNotice() const
{
    if (!m_staleReason)
        return std::nullopt;
    return QStringLiteral("The figures shown are not current. ")
        + notCalculatedCaption(*m_staleReason);
}

// Every family from one stock snapshot, so that a unit taken for one family's car is not
// offered to a later family.
void ExpediteBoard::buildboard()
{
    QVector<int> all;
    for (int k = 0; k < familyCount; ++k)
        all.append(k);
    rebuild(all);
    m_currentgrid = familyCount - 1;
}

void ExpediteBoard::refreshFamily()
{
    rebuild({m_currentgrid});
}

void ExpediteBoard::rebuild(const QVector<int> &grids)
{
    QStringList names;
    for (int k : grids)
        names.append(families[k]);
    m_caption = calculatingCaption(names.first(), m_demandtype);
    if (m_progress)
        m_progress();

    const QVector<Car> cars = readCars(names);
    DemandsByCar demands;
    // Of each code, as many units per area as parts of it in one colour are demanded.
    QVector<StockNeed> needs;
    QHash<QString, qsizetype> needOf;
    QHash<QPair<QString, QString>, int> demanded;
    for (const Demanded &d : readDemands(cars, names)) {
        demands[{d.carId, d.family}].append(d);
        if (d.code.isEmpty() || d.colour.isEmpty())
            continue;
        const qsizetype at = needOf.value(d.code, needs.size());
        if (at == needs.size()) {
            needOf.insert(d.code, at);
            needs.append({d.code, 0});
        }
        needs[at].units = qMax(needs[at].units, ++demanded[{d.code, d.colour}]);
    }

    std::array<QVector<BoardLine>, familyCount> filled;
    {
        Transaction tx(m_db);
        m_stock.calculate(needs);
        UnitPool pool(m_stock.freeUnits());
        for (int k : grids) {
            QVector<Car> mine;
            for (const Car &c : cars) {
                if (c.family == families[k])
                    mine.append(c);
            }
            filled[k] = fillFamily(mine, demands, pool);
        }
        m_stock.markUtilised(pool.taken());
        tx.commit();
    }
    for (int k : grids) {
        m_grids[k].lines = filled[k];
        m_grids[k].demandtype = m_demandtype;
        ++m_grids[k].revision;
    }
    m_label = QStringLiteral("Showing ") + m_demandtype;
    m_staleReason.reset();
    m_caption = calculatingCaption(names.last(), m_demandtype) + QStringLiteral(" complete ")
        + Clock::now().toString(QStringLiteral("hh:mm:ss"));
}

// The first cars of each family in build order; a car without a place in it comes last.
QVector<ExpediteBoard::Car> ExpediteBoard::readCars(const QStringList &names)
{
    QVariantList params{m_demandtype};
    for (const QString &f : names)
        params.append(f);
    params.append(maxCars);
    const Recordset rs = m_db.query(
        QStringLiteral(
            "SELECT generictype, firstofcolourx, car_id, sequence FROM "
            "(SELECT m.generictype AS generictype, m.firstofcolourx AS firstofcolourx, "
            "m.car_id AS car_id, m.sequence AS sequence, ROW_NUMBER() OVER "
            "(PARTITION BY m.generictype ORDER BY CASE WHEN m.sequence IS NULL THEN 1 "
            "ELSE 0 END, m.sequence, m.car_id) AS place "
            "FROM master_demandwithstatus_generic m "
            "WHERE m.demand_type=? AND m.generictype IN (%1)) c "
            "WHERE c.place <= ? ORDER BY c.generictype, c.place")
            .arg(valueMarks(names.size())),
        params);
    QVector<Car> cars;
    for (const Row &r : rs) {
        cars.append({r.text(QStringLiteral("generictype")), r.integer(QStringLiteral("car_id")),
                     r.integer(QStringLiteral("sequence")),
                     r.text(QStringLiteral("firstofcolourx"))});
    }
    return cars;
}

// The parts the cars need, of the families, assembled on the line; in the order the demands
// were made, so that parts of one code keep that order.
QVector<ExpediteBoard::Demanded> ExpediteBoard::readDemands(const QVector<Car> &cars,
                                                             const QStringList &names)
{
    QVector<Demanded> demands;
    if (cars.isEmpty())
        return demands;
    QVariantList params;
    QSet<qint64> carIds;
    for (const Car &c : cars) {
        if (!carIds.contains(c.carId)) {
            carIds.insert(c.carId);
            params.append(c.carId);
        }
    }
    const qsizetype carCount = params.size();
    for (const QString &f : names)
        params.append(f);
    const Recordset rs = m_db.query(
        QStringLiteral("SELECT car_id, generictype, code, colour FROM demandbycarwithfg "
                       "WHERE car_id IN (%1) AND generictype IN (%2) AND excludefromassy=0 "
                       "ORDER BY id")
            .arg(valueMarks(carCount), valueMarks(names.size())),
        params);
    for (const Row &r : rs) {
        demands.append({r.integer(QStringLiteral("car_id")), r.text(QStringLiteral("generictype")),
                        r.text(QStringLiteral("code")), r.text(QStringLiteral("colour"))});
    }
    return demands;
}

// getdata: each car, then its parts in the car's colour by code, then each part in another
// colour by code under a row of its colour; each part takes the first free unit it finds.
QVector<BoardLine> ExpediteBoard::fillFamily(const QVector<Car> &cars,
                                             const DemandsByCar &demands, UnitPool &pool) const
{
    QVector<BoardLine> lines;
    for (const Car &car : cars) {
        BoardLine carLine;
        carLine.kind = BoardLine::Kind::Car;
        carLine.text = car.colour;
        carLine.carId = car.carId;
        carLine.sequence = car.sequence;
        lines.append(carLine);

        QVector<Demanded> main, other;
        for (const Demanded &d : demands.value({car.carId, car.family}))
            (d.colour == car.colour ? main : other).append(d);
        const auto byCode = [](const Demanded &d) { return d.code; };
        sortCaseBlind(main, byCode);
        sortCaseBlind(other, byCode);
        const auto addPart = [&](const Demanded &d) {
            BoardLine part;
            part.kind = BoardLine::Kind::Part;
            part.text = d.code;
            part.area = pool.take(d.code, d.colour);
            lines.append(part);
        };
        for (const Demanded &d : main)
            addPart(d);
        for (const Demanded &d : other) {
            BoardLine colour;
            colour.kind = BoardLine::Kind::Colour;
            colour.text = d.colour;
            lines.append(colour);
            addPart(d);
        }
    }
    return lines;
}
