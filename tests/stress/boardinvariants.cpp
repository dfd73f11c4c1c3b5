// The expedite board's rule: a unit of stock is offered once. Checked over a rebuild of the
// board that the checker runs itself on the line as the stations left it.
#include "invariants.h"
#include "invariantsupport.h"

#include "expedite/expediterules.h"

#include <QMap>

namespace stress {

namespace {

// The checker's own board: the owner of its rows in the stock table.
const QString checkerBoard = QStringLiteral("CHECKER");

using Offers = QMap<std::pair<QString, int>, qint64>;   // (code, area) -> units

QString offersText(const Offers &offers)
{
    QStringList items;
    for (auto it = offers.cbegin(); it != offers.cend(); ++it)
        items.append(QStringLiteral("%1 in area %2 x%3").arg(it.key().first)
                         .arg(it.key().second).arg(it.value()));
    return items.join(QStringLiteral(", "));
}

// Every family of one customer rebuilt: the part lines given a unit are as many as the units
// marked given, of the same codes and areas.
void compareRebuild(Db &db, const ExpediteBoard &board, RuleRows &once, InvariantReport &r)
{
    if (board.label() != QStringLiteral("Showing ") + board.demandtype()) {
        r.violation(QStringLiteral("the expedite board rebuilds"), board.caption());
        return;
    }
    Offers lines;
    for (int k = 0; k < ExpediteBoard::familyCount; ++k) {
        for (const BoardLine &l : board.grid(k).lines) {
            if (l.kind == BoardLine::Kind::Part && l.area)
                lines[{l.text, int(*l.area)}] += 1;
        }
    }
    Offers units;
    for (const Row &u : db.query(QStringLiteral(
             "SELECT code, status FROM expstock WHERE station = ? AND utilised <> 0"),
             {checkerBoard})) {
        const std::optional<StockArea> area = stockAreaOf(u.text("status"));
        units[{u.text("code"), area ? int(*area) : -1}] += 1;
    }
    qint64 offered = 0;
    for (qint64 n : std::as_const(lines))
        offered += n;
    r.add(QStringLiteral("units the board offered at the end (%1)").arg(board.demandtype()),
          offered);
    if (lines != units)
        once.add(QStringLiteral("%1: part lines given a unit: %2; units given: %3")
                     .arg(board.demandtype(), offersText(lines), offersText(units)));
}

} // namespace

void checkBoard(Db &db, const CheckOptions &o, InvariantReport &r)
{
    RuleRows once(r, QStringLiteral("the expedite board never offers one unit twice"));
    ExpediteBoard board(db, checkerBoard);
    board.load();
    if (o.afterBoardRebuild)
        o.afterBoardRebuild(db, checkerBoard);
    compareRebuild(db, board, once, r);
    board.switchCustomer();
    compareRebuild(db, board, once, r);
}

} // namespace stress
