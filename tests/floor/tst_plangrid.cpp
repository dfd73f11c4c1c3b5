/*
 * Tests how a plan queue fills a FlexGrid and how GridPager pages through it. Each test opens a
 * fresh station database and seeds jigs for LINE1 with planned(). It fills a grid through fill(),
 * which reads a PlanQueue and passes the rows and style to fillPlanGrid. It then checks the grid's
 * text, widths, fonts, alignment and raised cells. Tests with an engine column run once on SQLite
 * and once on PostgreSQL. One test pins the Clock so that recalctimes gives repeatable times, and
 * a scope guard releases it.
 */
#include "teststation.h"

#include "floor/plangrid.h"
#include "floor/recalc.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "seed.h"

#include <QScopeGuard>
#include <QTest>

// Each slot ending in _data supplies the rows for the slot of the same name; the inline ones give
// one row per database engine.
class TestPlanGrid : public QObject
{
    Q_OBJECT
private slots:
    void listsTheCellsQueueInExpectedTimeOrder_data() { addEngineColumn(); addEngineRows(); }
    void listsTheCellsQueueInExpectedTimeOrder();
    void jigsWithoutATimeComeFirst_data();
    void jigsWithoutATimeComeFirst();
    void jigColumnFollowsGridmode_data();
    void jigColumnFollowsGridmode();
    void fontFitOfCells_data();
    void fontFitOfCells();
    void missingValuesLeaveCellsEmpty();
    void positionGridDifferences();
    void refillReturnsToFirstRow();
    void pagerCaptions_data();
    void pagerCaptions();
};

namespace {

// Every seeded time is an offset from this moment, so the expected "Tue 10:00" style texts follow
// from it by adding the offset.
const QDateTime base = wallClock(QDate(2024, 3, 5), QTime(10, 0));   // a Tuesday

// Builds a jig planned at fcastin with fixed description, colour and comment and two positions of
// part BMP-F01; callers change single fields afterwards to make each case.
seed::Jig planned(const QString &jigcode, const QDateTime &fcastin,
                  const QString &line = QStringLiteral("LINE1"))
{
    seed::Jig jig;
    jig.line = line;
    jig.jigcode = jigcode;
    jig.description = QStringLiteral("Front bumper");
    jig.colour = QStringLiteral("RED");
    jig.fcastin = fcastin;
    jig.planComment = QStringLiteral("urgent");
    jig.positions = {{QStringLiteral("BMP-F01"), 999, 1}, {QStringLiteral("BMP-F01"), 999, 2}};
    return jig;
}

// Grid and queue always use LINE1, so jigs seeded on other lines never appear; with the default
// gridmode 2 the plan grid's Jig column shows the setup's operation name rather than the jig code.
void fill(FlexGrid &grid, Db &db, bool positionGrid = false, qint16 gridmode = 2)
{
    const PlanList list = positionGrid ? PlanList::Positions : PlanList::Queue;
    PlanQueue queue(db, QStringLiteral("LINE1"), PlanGridStyle{list, gridmode});
    fillPlanGrid(grid, queue.read(), queue.style());
}

} // namespace

// Seeds the jigs out of order and adds two that must not be listed, so both the filter and the
// time order are checked.
void TestPlanGrid::listsTheCellsQueueInExpectedTimeOrder()
{
    QFETCH(TestStation::Engine, engine);
    TestStation st(engine);
    auto db = st.openDb();
    seed::addJigSetup(*db, "JIG-C", "C jig", "1p", "Paint C", 4);
    const qint64 demand = seed::addDemand(*db, 1200, 77, "BMP-F01", "RED", "R01", "OEM");
    const auto later = seed::addJig(*db, planned("JIG-B", base.addSecs(600)));
    seed::Jig withDemand = planned("JIG-C", base.addSecs(-300));
    withDemand.positions[0].demandId = demand;
    const auto first = seed::addJig(*db, withDemand);
    const auto second = seed::addJig(*db, planned("JIG-A", base));
    seed::Jig loaded = planned("JIG-L", base.addSecs(-900));
    // A jig with planStatus 2 is planned earliest (-900 s) yet is not listed, so the queue leaves
    // it out whatever its time.
    loaded.planStatus = 2;
    seed::addJig(*db, loaded);
    seed::addJig(*db, planned("JIG-X", base.addSecs(-900), "LINE2"));

    FlexGrid grid;
    fill(grid, *db);

    // Four rows are one header row plus JIG-C, JIG-A and JIG-B; the status-2 jig and the LINE2 jig
    // are not counted.
    QCOMPARE(grid.rows(), 4);
    QCOMPARE(grid.cols(), 13);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.fixedCols(), 1);
    QVERIFY(grid.wordWrap());
    const QStringList headers = {"ID", "CarID", "Jig", "Customer", "Description", "Colour",
                                 "Runtime", "No.Parts", "Loadtime", "Comment", "Col code",
                                 "Jig ID", "Batch type"};
    // The columns with width 0 are ID, CarID, Customer, Runtime, Col code, Jig ID and Batch type.
    const QList<int> widths = {0, 0, 2500, 0, 5500, 2500, 0, 1500, 2500, 5000, 0, 0, 0};
    for (int c = 0; c < 13; ++c) {
        QCOMPARE(grid.text(0, c), headers.at(c));
        QCOMPARE(grid.colWidth(c), widths.at(c));
    }
    // The header of the parts column has its own font size of 16, unlike the fitted sizes of the
    // data cells.
    QCOMPARE(grid.cellFontSize(0, PlanCol::Parts), 16.0);

    // Rows follow fcastin: JIG-C at -300 s, JIG-A at 0, JIG-B at +600 s, so the insertion order
    // (B, C, A) is not the listed order.
    const QList<qint64> planIds = {first.planId, second.planId, later.planId};
    for (int r = 1; r <= 3; ++r) {
        QCOMPARE(grid.text(r, PlanCol::Id).toLongLong(), planIds.at(r - 1));
        QCOMPARE(grid.rowHeight(r), 800);
    }
    // Row 1 is JIG-C, the only jig with a setup and a demand, so only this row can show operation
    // name, car, customer and colour code.
    QCOMPARE(grid.text(1, PlanCol::JigId).toLongLong(), first.jigId);
    QCOMPARE(grid.text(1, PlanCol::Jig), QStringLiteral("Paint C"));   // gridmode 2: opname
    QCOMPARE(grid.text(1, PlanCol::Car), QStringLiteral("77"));
    QCOMPARE(grid.text(1, PlanCol::Customer), QStringLiteral("OEM"));
    QCOMPARE(grid.text(1, PlanCol::ColourCode), QStringLiteral("R01"));
    QCOMPARE(grid.text(1, PlanCol::Description), QStringLiteral("Front bumper"));
    QCOMPARE(grid.text(1, PlanCol::Colour), QStringLiteral("RED"));
    QCOMPARE(grid.text(1, PlanCol::Runtime), QStringLiteral("90"));
    QCOMPARE(grid.text(1, PlanCol::Parts), QStringLiteral("3"));
    // base minus 300 s is 09:55 on a Tuesday, shown as short weekday plus hours and minutes; row 2
    // sits exactly on base.
    QCOMPARE(grid.text(1, PlanCol::Loadtime), QStringLiteral("Tue 09:55"));
    QCOMPARE(grid.text(2, PlanCol::Loadtime), QStringLiteral("Tue 10:00"));
    QCOMPARE(grid.text(1, PlanCol::Comment), QStringLiteral("urgent"));
    QCOMPARE(grid.text(1, PlanCol::BatchType), QStringLiteral("1p"));

    // Only these eight data columns are drawn raised; the header row is never raised.
    const QList<int> raised = {PlanCol::Car, PlanCol::Customer, PlanCol::Description,
                               PlanCol::Colour, PlanCol::Runtime, PlanCol::Parts,
                               PlanCol::Loadtime, PlanCol::ColourCode};
    for (int c = 0; c < 13; ++c)
        QVERIFY2(grid.cellRaised(1, c) == raised.contains(c), qPrintable(headers.at(c)));
    for (int c = 0; c < 13; ++c)
        QVERIFY(!grid.cellRaised(0, c));
    QCOMPARE(grid.cellAlignment(1, PlanCol::Description), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(grid.cellAlignment(1, PlanCol::ColourCode), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(grid.redraw());
}

// Four rows: each engine paired with the plan grid and with the position grid.
void TestPlanGrid::jigsWithoutATimeComeFirst_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("positionGrid");
    for (const bool positionGrid : {false, true}) {
        const char *grid = positionGrid ? "position grid" : "plan grid";
        QTest::addRow("SQLite %s", grid) << TestStation::Engine::SQLite << positionGrid;
        QTest::addRow("PostgreSQL %s", grid) << TestStation::Engine::PostgreSQL << positionGrid;
    }
}

void TestPlanGrid::jigsWithoutATimeComeFirst()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(bool, positionGrid);
    TestStation st(engine);
    auto db = st.openDb();
    // Gives LINE1 its settings rows before the recalculation below runs.
    seed::addSettings(*db, "LINE1", 120, false, 10);
    const auto later = seed::addJig(*db, planned("JIG-B", base));
    const auto untimed = seed::addJig(*db, planned("JIG-N", base));
    // planned() always sets a time, so the time is cleared after insert to make a jig with none.
    db->exec("UPDATE plan SET fcastin=NULL WHERE id=?", {untimed.planId});
    const auto earlier = seed::addJig(*db, planned("JIG-A", base.addSecs(-600)));

    // Either engine, either grid: the order in which the recalculation times the queue.
    FlexGrid grid;
    // Gridmode 1 makes the Jig column show the jig code, which lets the listed order be read by
    // code.
    fill(grid, *db, positionGrid, 1);
    const QStringList listed = {grid.text(1, PlanCol::Jig), grid.text(2, PlanCol::Jig),
                                grid.text(3, PlanCol::Jig)};
    QCOMPARE(listed, (QStringList{"JIG-N", "JIG-A", "JIG-B"}));
    // A jig with no time shows an empty load time rather than a formatted default.
    QCOMPARE(grid.text(1, PlanCol::Loadtime), QString());

    // Pinning makes the recalculated times depend only on base; the guard releases the clock even
    // when a QCOMPARE below fails and returns early.
    Clock::pin(base);
    const auto release = qScopeGuard([] { Clock::release(); });
    QCOMPARE(ExpectedTimes::forLine(*db, "LINE1").recalctimes(), RecalcResult::Done);
    const auto fcastin = [&db](qint64 planId) {
        return db->query("SELECT fcastin FROM plan WHERE id=?", {planId}).first()
            .dateTime("fcastin");
    };
    // After recalculation the stored times keep the order the grid listed: the untimed jig first,
    // then A, then B.
    QVERIFY(fcastin(untimed.planId) < fcastin(earlier.planId));
    QVERIFY(fcastin(earlier.planId) < fcastin(later.planId));
}

// The operation name replaces the jig code only in the plan grid with gridmode 2; the position
// grid shows the code even then.
void TestPlanGrid::jigColumnFollowsGridmode_data()
{
    QTest::addColumn<bool>("positionGrid");
    QTest::addColumn<int>("gridmode");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plan grid, gridmode 1") << false << 1 << "JIG-A";
    QTest::newRow("plan grid, gridmode 2") << false << 2 << "Paint A";
    QTest::newRow("position grid, gridmode 2") << true << 2 << "JIG-A";
}

void TestPlanGrid::jigColumnFollowsGridmode()
{
    QFETCH(bool, positionGrid);
    QFETCH(int, gridmode);
    QFETCH(QString, shown);
    TestStation st;
    auto db = st.openDb();
    seed::addJigSetup(*db, "JIG-A", "A jig", "1p", "Paint A", 4);
    seed::addJig(*db, planned("JIG-A", base));
    FlexGrid grid;
    fill(grid, *db, positionGrid, static_cast<qint16>(gridmode));
    QCOMPARE(grid.text(1, PlanCol::Jig), shown);
}

// Each row makes one column's text a given length and states the font size the cell gets. Sizes
// never go above 18: 8 jig characters would fit 21 but get 18. In the plan grid a description
// never goes below 12, so 40 and 68 characters both give 12. The position grid has no such floor
// and gives 11 and 7. An empty colour keeps the default 18.
void TestPlanGrid::fontFitOfCells_data()
{
    QTest::addColumn<bool>("positionGrid");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("size");
    const int jig = PlanCol::Jig, desc = PlanCol::Description, colour = PlanCol::Colour;
    QTest::newRow("jig 8 chars: fit 21, capped") << false << jig << 8 << 18.0;
    QTest::newRow("jig 13 chars") << false << jig << 13 << 12.0;
    QTest::newRow("jig 14 chars") << false << jig << 14 << 12.0;
    QTest::newRow("jig 20 chars") << false << jig << 20 << 8.0;
    QTest::newRow("description 30 chars") << false << desc << 30 << 15.0;
    QTest::newRow("description 40 chars: raised to 12") << false << desc << 40 << 12.0;
    QTest::newRow("description 68 chars: raised to 12") << false << desc << 68 << 12.0;
    QTest::newRow("position grid description 40") << true << desc << 40 << 11.0;
    QTest::newRow("position grid description 68") << true << desc << 68 << 7.0;
    QTest::newRow("colour 12 chars") << false << colour << 12 << 17.0;
    QTest::newRow("colour 15 chars") << false << colour << 15 << 14.0;
    QTest::newRow("empty colour keeps 18") << false << colour << 0 << 18.0;
}

void TestPlanGrid::fontFitOfCells()
{
    QFETCH(bool, positionGrid);
    QFETCH(int, column);
    QFETCH(int, length);
    QFETCH(double, size);
    TestStation st;
    auto db = st.openDb();
    // A run of one repeated letter makes the fitted size depend on the length alone.
    const QString text(length, QLatin1Char('W'));
    seed::Jig jig = planned(QStringLiteral("JIG-A"), base);
    // Only the column under test gets the long text; the others keep planned()'s values.
    if (column == PlanCol::Jig)
        jig.jigcode = text;
    else if (column == PlanCol::Description)
        jig.description = text;
    else
        jig.colour = text;
    seed::addJig(*db, jig);
    FlexGrid grid;
    fill(grid, *db, positionGrid, 1);
    QCOMPARE(grid.text(1, column), text);
    QCOMPARE(grid.cellFontSize(1, column), size);
}

void TestPlanGrid::missingValuesLeaveCellsEmpty()
{
    TestStation st;
    auto db = st.openDb();
    seed::Jig jig = planned(QStringLiteral("JIG-A"), base);
    jig.planComment = QString();   // no comment
    jig.colour = QString();
    seed::addJig(*db, jig);        // positions fill no demand: no car, customer or colour code
    FlexGrid grid;
    fill(grid, *db);
    // One header row plus the single jig.
    QCOMPARE(grid.rows(), 2);
    // The Jig column is empty too: with gridmode 2 the cell shows an operation name, and this jig
    // has no setup.
    for (int c : {int(PlanCol::Car), int(PlanCol::Customer), int(PlanCol::Comment),
                  int(PlanCol::ColourCode), int(PlanCol::Jig), int(PlanCol::Colour)})
        QCOMPARE(grid.text(1, c), QString());
    // Empty cells keep the default 18, as no text is fitted.
    QCOMPARE(grid.cellFontSize(1, PlanCol::Colour), 18.0);
    QCOMPARE(grid.cellFontSize(1, PlanCol::Jig), 18.0);
}

void TestPlanGrid::positionGridDifferences()
{
    TestStation st;
    auto db = st.openDb();
    seed::addJigSetup(*db, "JIG-A", "A jig", "1p", "Paint A", 6);
    // The 7 extra seconds show up only in the position grid's full date, while the plan grid drops
    // seconds.
    seed::addJig(*db, planned("JIG-A", base.addSecs(7)));
    FlexGrid plan;
    fill(plan, *db);
    FlexGrid position;
    fill(position, *db, true);

    // Same jig, two grids: the plan grid shows the jig's part total, the position grid the setup's
    // parts per jig (6).
    QCOMPARE(plan.text(1, PlanCol::Parts), QStringLiteral("3"));        // sumparts
    QCOMPARE(position.text(1, PlanCol::Parts), QStringLiteral("6"));    // parts_per_jig
    QCOMPARE(plan.text(1, PlanCol::Loadtime), QStringLiteral("Tue 10:00"));
    QCOMPARE(position.text(1, PlanCol::Loadtime), QStringLiteral("05-Mar-2024 10:00:07"));
    // The longer full-date text gets a smaller font (10) than the plan grid's short load time
    // (18).
    QCOMPARE(position.cellFontSize(1, PlanCol::Loadtime), 10.0);
    QCOMPARE(plan.cellFontSize(1, PlanCol::Loadtime), 18.0);
    QCOMPARE(plan.colWidth(PlanCol::Comment), 5000);
    QCOMPARE(position.colWidth(PlanCol::Comment), 3000);
}

void TestPlanGrid::refillReturnsToFirstRow()
{
    TestStation st;
    auto db = st.openDb();
    // Thirty jigs, one minute apart, are more than two pages of 11 rows.
    for (int i = 0; i < 30; ++i)
        seed::addJig(*db, planned(QStringLiteral("J%1").arg(i), base.addSecs(60 * i)));
    FlexGrid grid;
    grid.resize(1000, 400);
    grid.show();
    fill(grid, *db);
    GridPager pager(11);
    pager.reset(grid);
    pager.down(grid);
    // One Down from top row 1 with a page of 11 rows moves the top to 1 + 11 = 12.
    QCOMPARE(grid.topRow(), 12);
    fill(grid, *db);
    pager.reset(grid);
    // Filling again does not by itself bring the view back; reset after the refill puts top row
    // and pager position on row 1.
    QCOMPARE(grid.topRow(), 1);
    QCOMPARE(pager.position(), 1);
    QCOMPARE(grid.row(), 30);   // the last jig listed is the current row
}

// Each row gives the jig count, the presses in order, and the caption and pager position expected
// after each press. Positions stay within 1..jigs: with 22 jigs, Down from 12 stops at 22 and a
// further Down stays there. Up then steps back by 11, to 11 and then to 1. With no jig the
// position stays at 1.
void TestPlanGrid::pagerCaptions_data()
{
    // Presses: U = "Up", D = "Down"; the captions after each press.
    QTest::addColumn<int>("jigs");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("no jig") << 0 << "DU" << QStringList{"Page 1 of 1", "Page 1 of 1"}
                            << QList<int>{1, 1};
    QTest::newRow("10 jigs") << 10 << "DU" << QStringList{"Page 1 of 1", "Page 1 of 1"}
                             << QList<int>{10, 1};
    QTest::newRow("11 jigs") << 11 << "DDU"
                             << QStringList{"Page 2 of 2", "Page 2 of 2", "Page 1 of 2"}
                             << QList<int>{11, 11, 1};
    QTest::newRow("22 jigs") << 22 << "UDDDUU"
                             << QStringList{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3",
                                            "Page 3 of 3", "Page 2 of 3", "Page 1 of 3"}
                             << QList<int>{1, 12, 22, 22, 11, 1};
}

void TestPlanGrid::pagerCaptions()
{
    QFETCH(int, jigs);
    QFETCH(QString, presses);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, positions);
    FlexGrid grid;
    // One extra row holds the header, which is fixed so that jig rows run from 1 to jigs.
    grid.setRows(jigs + 1);
    grid.setFixedRows(1);
    GridPager pager(11);
    pager.reset(grid);
    // Expected first caption: 22 jigs give 22/11 + 1 = 3 pages, 11 give 2, and ten or fewer give
    // one page.
    QCOMPARE(pager.caption(grid), jigs > 10 ? QStringLiteral("Page 1 of %1").arg(jigs / 11 + 1)
                                            : QStringLiteral("Page 1 of 1"));
    for (int i = 0; i < presses.size(); ++i) {
        if (presses.at(i) == QLatin1Char('D'))
            pager.down(grid);
        else
            pager.up(grid);
        QCOMPARE(pager.position(), positions.at(i));
        QCOMPARE(pager.caption(grid), captions.at(i));
    }
}

QTEST_MAIN(TestPlanGrid)
#include "tst_plangrid.moc"
