#include "stationdriver.h"

#include "expedite/expediterules.h"

namespace stress {

namespace {

int rebuilds(const ExpediteBoard &board)
{
    int n = 0;
    for (int k = 0; k < ExpediteBoard::familyCount; ++k)
        n += board.grid(k).revision;
    return n;
}

} // namespace

// The expedite board: opened, the customer switched now and then, the minute timer ticking
// (every second tick rebuilds the next family), while the line's stations move the parts it
// counts. While a rebuild runs the screen takes touches: now and then a tick comes in then,
// which the board holds until the rebuild is done.
class BoardDriver : public StationDriver
{
public:
    BoardDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
        : StationDriver(db, options, log), m_board(db, options.cell)
    {
        m_board.setProgress([this] {
            if (chance(5))
                m_board.tick();
        });
    }

private:
    QString nextAction() override
    {
        if (!m_opened)
            return ActionKind::BoardLoad;
        return weightedPick({{&ActionKind::BoardTick, 75}, {&ActionKind::BoardSwitch, 20},
                             {&ActionKind::BoardLoad, 5}});
    }

    QStringList runAction(const QString &kind) override
    {
        const int before = rebuilds(m_board);
        // A tick rebuilds a family only when it is the second since the last refresh.
        bool rebuilding = true;
        if (kind == ActionKind::BoardLoad) {
            m_opened = true;
            writing([this] { m_board.load(); });
        } else if (kind == ActionKind::BoardSwitch) {
            writing([this] { m_board.switchCustomer(); });
        } else {
            rebuilding = m_board.tickcount() + 1 == ExpediteBoard::ticksPerRefresh;
            writing([this] { m_board.tick(); });
        }
        if (rebuilds(m_board) == before) {
            // The board keeps its grids and says in its caption why it did not rebuild.
            if (rebuilding)
                throw Fault(m_board.caption());
            return {QStringLiteral("Waiting")};
        }
        int cars = 0;
        int parts = 0;
        int served = 0;
        for (int k = 0; k < ExpediteBoard::familyCount; ++k) {
            for (const BoardLine &line : m_board.grid(k).lines) {
                cars += line.kind == BoardLine::Kind::Car;
                parts += line.kind == BoardLine::Kind::Part;
                served += line.kind == BoardLine::Kind::Part && line.area.has_value();
            }
        }
        return {QStringLiteral("Rebuilt"), m_board.demandtype(), QString::number(cars),
                QString::number(parts), QString::number(served)};
    }

    ExpediteBoard m_board;
    bool m_opened = false;
};

std::unique_ptr<StationDriver> makeBoardDriver(Db &db, const DriverOptions &options,
                                               StationLogWriter &log)
{
    return std::make_unique<BoardDriver>(db, options, log);
}

} // namespace stress
