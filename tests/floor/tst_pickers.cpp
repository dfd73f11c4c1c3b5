/*
 * Checks the pickers for a jig, its colour and the plan position. Query functions read seeded
 * colour, set-up and demand rows into line lists, and fill functions lay those lists into a
 * FlexGrid under one fixed header row. pickpart, pickcolour and choiceLine turn a picked row into
 * the selection and its one-line summary. PickerPages pages each registered grid by its own step
 * and follows whichever grid showpicker left shown. The grid cases read back texts, widths, font
 * sizes, alignment and raised cells.
 */
#include "teststation.h"

#include "floor/pickergrids.h"
#include "floor/pickers.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "seed.h"

#include <QPushButton>
#include <QtTest>

namespace {

// Texts of column c in the data rows only, below the fixed header rows.
QStringList column(const FlexGrid &grid, int c)
{
    QStringList texts;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        texts.append(grid.text(r, c));
    return texts;
}

// Colours with their primers ("NA": none), demand for the part codes of the jigs, and
// jigs whose set-ups name the codes in more than one cell.
void seedColours(Db &db)
{
    // Name, code and primer for each colour: RED has two codes, two primers are NA, and the last
    // row has neither name nor code.
    const char *colours[][3] = {{"RED", "C-RED", "GREY PRIMER"},
                                {"RED", "C-RED2", "NA"},
                                {"BLUE", "C-BLU", "WHITE PRIMER"},
                                {"BLACK", "C-BLK", "GREY PRIMER"},
                                {"WHITE", "C-WHT", "NA"},
                                {"", "", "BARE PRIMER"}};
    for (const auto &c : colours)
        seed::addColour(db, QString::fromLatin1(c[0]), QString::fromLatin1(c[1]),
                        QString::fromLatin1(c[2]));
    seed::addPartSetup(db, QStringLiteral("B"), QStringLiteral("Bumper B"), QStringLiteral("JB"),
                       QStringLiteral("LINE2"), QStringLiteral("All"), QStringLiteral("Body"), 1,
                       1, true);
    seed::addPartSetup(db, QStringLiteral("A"), QStringLiteral("Bumper A"), QStringLiteral("JB"),
                       QStringLiteral("LINE1"), QStringLiteral("All"), QStringLiteral("Body"), 1,
                       2, true);
    // Demand ids 1001 to 1004 go to cars 1 to 4. A is demanded twice in RED, and Z is on no jig,
    // so its BLACK must not show for JB.
    const char *demand[][3] = {{"A", "RED", "C-RED"},
                               {"A", "RED", "C-RED"},
                               {"B", "BLUE", "C-BLU"},
                               {"Z", "BLACK", "C-BLK"}};
    int car = 0;
    for (const auto &d : demand) {
        ++car;
        seed::addDemand(db, 1000 + car, car, QString::fromLatin1(d[0]), QString::fromLatin1(d[1]),
                        QString::fromLatin1(d[2]));
    }
}

PartPick part(const QString &jig, const QString &exclusion, const QString &painttype)
{
    PartPick p;
    p.seljig = jig;
    p.selexclusion = exclusion;
    p.selpainttype = painttype;
    return p;
}

// A parts grid of `n` jigs, each in a row of its own.
void fillParts(FlexGrid &grid, int n)
{
    QVector<PartLine> lines;
    for (int i = 0; i < n; ++i)
        lines.append({QStringLiteral("J%1").arg(i), true, QStringLiteral("Jig %1").arg(i),
                      QStringLiteral("All"), 1, QStringLiteral("Primer"), QStringLiteral("1p")});
    getparts(grid, lines);
}

} // namespace

class TestPickers : public QObject
{
    Q_OBJECT
private slots:
    void colourListsByPaintType_data() { addEngineColumn(); addEngineRows(); }
    void colourListsByPaintType();
    void colourRowsAreFormatted();
    void allColoursAppend_data() { addEngineColumn(); addEngineRows(); }
    void allColoursAppend();
    void partsGridFromSetups_data() { addEngineColumn(); addEngineRows(); }
    void partsGridFromSetups();
    void fontFits_data();
    void fontFits();
    void picksAndChoiceLine();
    void pagingParts();
    void pagingFollowsShownGrid();
    void pressOnHeaderPicksNothing();
};

void TestPickers::colourListsByPaintType()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    seedColours(*db);

    struct Case
    {
        const char *name;
        PartPick part;
        QStringList colours;
        QStringList codes;
        QString caption;
    };
    // How the cases read: Primer with All lists every distinct primer of any colour, sorted and
    // without NA. An exclusion narrows that to one colour's primer, and a colour whose primer is
    // NA gives none. Body lists the demand colours of the jig's codes once each, from both cells.
    // A colour name as paint type lists its primers with NA kept, and an empty exclusion and paint
    // type give the nameless colour's BARE PRIMER.
    const QList<Case> cases = {
        {"primer for all colours", part("JP", "All", "Primer"),
         {"BARE PRIMER", "GREY PRIMER", "WHITE PRIMER"}, {"", "", ""}, {}},
        {"primer for one colour", part("JP", "BLUE", "Primer"), {"WHITE PRIMER"}, {""}, {}},
        {"primer of a colour without one", part("JP", "WHITE", "Primer"), {}, {}, {}},
        {"body: demand colours of the jig's codes in every cell", part("JB", "All", "Body"),
         {"BLUE", "RED"}, {"C-BLU", "C-RED"}, "Getting colours for part codes A, B"},
        {"body: a jig without codes", part("JNONE", "All", "Body"), {}, {},
         "Getting colours: the jig carries no part codes"},
        {"a colour name lists its primers, none included", part("JR", "All", "RED"),
         {"GREY PRIMER", "NA"}, {"", ""}, {}},
        {"paint type compared exactly", part("JP", "All", "primer"), {}, {}, {}},
        {"a part without set-up: colours of no name", part("JQ", QString(), QString()),
         {"BARE PRIMER"}, {""}, {}},
    };
    for (const Case &c : cases) {
        QString caption;
        const QVector<ColourLine> lines = paintTypeColourLines(
            *db, c.part, [&caption](const QString &text) { caption = text; });
        FlexGrid grid;
        fillcolours(grid, lines);
        // One header row sits above the data rows, also when the list is empty.
        QCOMPARE(grid.rows(), int(c.colours.size()) + 1);
        QVERIFY2(column(grid, 0) == c.colours, c.name);
        QVERIFY2(column(grid, 1) == c.codes, c.name);
        // The caption is set only through the callback and stays empty for the non-body cases.
        QVERIFY2(caption == c.caption, qPrintable(QString::fromLatin1(c.name) + ": " + caption));
    }
}

void TestPickers::colourRowsAreFormatted()
{
    FlexGrid grid;
    fillcolours(grid, {{QStringLiteral("METALLIC RED"), QStringLiteral("12345678"), true},
                       {QStringLiteral("GREY PRIMER"), QString(), false}});
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.fixedCols(), 0);
    QCOMPARE(grid.cols(), 2);
    QCOMPARE(grid.text(0, 0), QStringLiteral("Colour"));
    QCOMPARE(grid.text(0, 1), QStringLiteral("Code"));
    QCOMPARE(grid.colWidth(0), 14000);
    QCOMPARE(grid.colWidth(1), 3000);
    QCOMPARE(grid.gridFontSize(), 18.0);
    QCOMPARE(grid.rowHeight(1), 1000);
    QVERIFY(grid.cellRaised(1, 0));
    QCOMPARE(grid.cellFontSize(1, 0), 18.0);
    // An 8-character code: 14 x 10 / 8 = 17.5.
    QCOMPARE(grid.cellFontSize(1, 1), 17.0);
    QVERIFY(grid.cellRaised(1, 1));
    QCOMPARE(grid.cellAlignment(1, 1), Qt::AlignLeft | Qt::AlignTop);
    // A row without a code leaves its code cell as it is.
    QVERIFY(!grid.cellRaised(2, 1));
    QVERIFY(grid.redraw());
}

void TestPickers::allColoursAppend()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    seedColours(*db);
    // Every colour name, sorted, with the nameless one first and RED once per code; nothing is
    // merged.
    const QStringList every = {"", "BLACK", "BLUE", "RED", "RED", "WHITE"};

    // Before any part pick the grid is in its first layout, with one empty row.
    FlexGrid fresh;
    allcolours(fresh, allColourLines(*db));
    // The fresh grid keeps its one empty row above the list, so data row 6 is the second RED, the
    // one carrying C-RED2 after C-RED.
    QCOMPARE(column(fresh, 0), QStringList{""} + every);
    QCOMPARE(fresh.text(6, 1), QStringLiteral("C-RED2"));

    // Pressed twice, every colour is listed twice until the next part pick.
    FlexGrid grid;
    fillcolours(grid, primerLines(*db, QStringLiteral("BLUE")));
    allcolours(grid, allColourLines(*db));
    allcolours(grid, allColourLines(*db));
    // allcolours appends after the rows already there, while fillcolours starts the grid again, as
    // the last check shows.
    QCOMPARE(column(grid, 0), QStringList{"WHITE PRIMER"} + every + every);
    fillcolours(grid, primerLines(*db, QStringLiteral("BLUE")));
    QCOMPARE(column(grid, 0), QStringList{"WHITE PRIMER"});
}

void TestPickers::partsGridFromSetups()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Part codes out of order, a jig with two codes, a jig entered twice in jigsetup, a jig
    // without jigsetup, an empty exclusion and another cell's set-up.
    seed::addJigSetup(*db, QStringLiteral("JIG0000010"), QString(60, QLatin1Char('d')),
                      QStringLiteral("batch"), QStringLiteral("OP1"), 4);
    seed::addJigSetup(*db, QStringLiteral("JIG0000010"), QStringLiteral("second entry"),
                      QStringLiteral("1p"), QStringLiteral("OP1"), 4);
    seed::addJigSetup(*db, QStringLiteral("JIG000000012"), QStringLiteral("Wing"),
                      QStringLiteral("1p"), QStringLiteral("OP2"), 2);
    seed::addPartSetup(*db, QStringLiteral("C"), QString(), QStringLiteral("JIG0000010"),
                       QStringLiteral("LINE1"), QStringLiteral("RED"), QStringLiteral("Primer"), 2,
                       1, false);
    seed::addPartSetup(*db, QStringLiteral("A"), QString(), QStringLiteral("JIG0000010"),
                       QStringLiteral("LINE1"), QStringLiteral("All"), QStringLiteral("Body"), 1,
                       2, false);
    seed::addPartSetup(*db, QStringLiteral("B"), QString(), QStringLiteral("JIG000000012"),
                       QStringLiteral("LINE1"), QString(), QStringLiteral("BLUE"), 3, 1, true);
    seed::addPartSetup(*db, QStringLiteral("D"), QString(), QStringLiteral("JIG00008"),
                       QStringLiteral("LINE1"), QStringLiteral("All"), QStringLiteral("Body"), 1, 1,
                       true);
    seed::addPartSetup(*db, QStringLiteral("A"), QString(), QStringLiteral("OTHER"),
                       QStringLiteral("LINE2"), QStringLiteral("All"), QStringLiteral("Body"), 1, 1,
                       true);

    FlexGrid grid;
    // Rows follow the part codes A, B, C, D rather than the jigs, so JIG0000010 appears once for
    // each of its codes. A jig entered twice in jigsetup takes its description and batch type from
    // its first entry. The LINE2 set-up is left out. JIG00008, which has no jigsetup, shows only
    // its name, even though its part set-up has an exclusion, route and paint type.
    getparts(grid, cellPartLines(*db, QStringLiteral("LINE1")));
    QCOMPARE(grid.cols(), 7);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.fixedCols(), 0);
    const QStringList headers = {"Code", "Description", "Applies to", "Route", "Paint type",
                                 "Batch?", "runrate"};
    // The runrate column is kept at width 0 and stays empty.
    const int widths[] = {4000, 7500, 3000, 1500, 2000, 2000, 0};
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(grid.text(0, c), headers.at(c));
        QCOMPARE(grid.colWidth(c), widths[c]);
    }
    QCOMPARE(column(grid, 0),
             (QStringList{"JIG0000010", "JIG000000012", "JIG0000010", "JIG00008"}));
    QCOMPARE(column(grid, 1), (QStringList{QString(60, QLatin1Char('d')), "Wing",
                                           QString(60, QLatin1Char('d')), ""}));
    QCOMPARE(column(grid, 2), (QStringList{"All", "", "RED", ""}));
    QCOMPARE(column(grid, 3), (QStringList{"1", "3", "2", ""}));
    QCOMPARE(column(grid, 4), (QStringList{"Body", "BLUE", "Primer", ""}));
    QCOMPARE(column(grid, 5), (QStringList{"batch", "1p", "batch", ""}));
    QCOMPARE(column(grid, 6), (QStringList{"", "", "", ""}));

    QCOMPARE(grid.rowHeight(1), 1000);
    QCOMPARE(grid.cellFontSize(1, 0), 16.0);   // 10 characters
    QCOMPARE(grid.cellFontSize(2, 0), 14.0);   // 12 characters
    QCOMPARE(grid.cellFontSize(4, 0), 18.0);   // 8 characters: the fit gives 21
    QCOMPARE(grid.cellFontSize(1, 1), 12.0);   // a 60-character description
    // Descriptions are left-aligned and vertically centred, while the applies-to and route columns
    // are centred.
    QCOMPARE(grid.cellAlignment(1, 1), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(grid.cellAlignment(1, 2), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(grid.cellAlignment(1, 3), Qt::Alignment(Qt::AlignCenter));
    for (int c = 1; c <= 5; ++c)
        QVERIFY(grid.cellRaised(1, c));
    // A jig without a set-up shows its name alone.
    QVERIFY(grid.cellRaised(4, 1));
    QVERIFY(!grid.cellRaised(4, 2));
    QVERIFY(grid.redraw());
}

void TestPickers::fontFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    // The fit gives 25 for 30 characters and 68 for 11; the third row is also 11 characters long
    // and gets the same size.
    QTest::newRow("30 characters") << QString(30, QLatin1Char('x')) << 25;
    QTest::newRow("11 characters: no upper limit") << QString(11, QLatin1Char('x')) << 68;
    QTest::newRow("after a part pick") << QStringLiteral("JX:Bumper: ") << 68;
}

void TestPickers::fontFits()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QCOMPARE(choiceLineFontSize(text), size);
}

void TestPickers::picksAndChoiceLine()
{
    // JY has its set-up flag false and every other field empty, so picking it must give a
    // selection with only the jig filled.
    const QVector<PartLine> parts = {{QStringLiteral("JX"), true, QStringLiteral("Front bumper"),
                                      QStringLiteral("All"), 2, QStringLiteral("Body"),
                                      QStringLiteral("batch")},
                                     {QStringLiteral("JY"), false, {}, {}, {}, {}, {}}};
    FlexGrid grid;
    getparts(grid, parts);
    const PartPick picked = *pickpart(parts, 0);
    QCOMPARE(picked.seljig, QStringLiteral("JX"));
    QCOMPARE(picked.seldescription, QStringLiteral("Front bumper"));
    QCOMPARE(picked.selexclusion, QStringLiteral("All"));
    QCOMPARE(picked.selroute, std::optional<qint64>(2));
    QCOMPARE(picked.selpainttype, QStringLiteral("Body"));
    QCOMPARE(picked.selbatchtype, QStringLiteral("batch"));
    // PartLine carries no run rate, so it comes out as 0.
    QCOMPARE(picked.selrunrate, qint16(0));
    // choiceLine joins jig, description and colour with colons; a single space is passed as the
    // colour before any colour is picked.
    QCOMPARE(choiceLine(picked, QStringLiteral(" ")), QStringLiteral("JX:Front bumper: "));

    const PartPick bare = *pickpart(parts, 1);
    QCOMPARE(bare.seljig, QStringLiteral("JY"));
    QVERIFY(bare.seldescription.isEmpty() && !bare.selroute
            && bare.selpainttype.isEmpty() && bare.selbatchtype.isEmpty());

    const QVector<ColourLine> colourLines = {
        {QStringLiteral("RED"), QStringLiteral("C-RED"), true}};
    FlexGrid colours;
    fillcolours(colours, colourLines);
    const QString colour = *pickcolour(colourLines, 0);
    QCOMPARE(colour, QStringLiteral("RED"));
    QCOMPARE(choiceLine(picked, colour), QStringLiteral("JX:Front bumper:RED"));
}

void TestPickers::pagingParts()
{
    FlexGrid grid;
    grid.resize(twipsRect(0, 0, 18015, 6855).size());
    PickerPages pages;
    // Each step is 6 rows for this grid. The position is 0 until reset, which moves it to the
    // first data row.
    pages.add(&grid, 6);
    QCOMPARE(pages.position(&grid), 0);
    fillParts(grid, 20);
    pages.reset(&grid);
    QCOMPARE(pages.position(&grid), 1);
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        pages.down();
        seen.append(pages.position(&grid));
    }
    // Twenty data rows are rows 1 to 20, so down goes 1, 7, 13, 19 and then stops at the last row,
    // 20.
    QCOMPARE(seen, (QList<int>{7, 13, 19, 20, 20}));
    pages.up();
    // Up from 20 goes to 14, then 8 and 2, and stops at row 1, where the grid's top row is also
    // back.
    QCOMPARE(pages.position(&grid), 14);
    for (int i = 0; i < 4; ++i)
        pages.up();
    QCOMPARE(pages.position(&grid), 1);
    QCOMPARE(grid.topRow(), 1);
}

void TestPickers::pagingFollowsShownGrid()
{
    QWidget screen;
    auto *parts = new FlexGrid(&screen);
    auto *colours = new FlexGrid(&screen);
    auto *plan = new FlexGrid(&screen);
    auto *up = new QPushButton(&screen);
    auto *down = new QPushButton(&screen);
    up->hide();
    down->hide();
    PickerPages pages;
    pages.add(parts, 6);
    pages.add(colours, 6);
    pages.add(plan, 11);
    fillParts(*parts, 20);
    fillParts(*plan, 30);
    pages.reset(parts);
    pages.reset(plan);
    const QList<FlexGrid *> grids = {parts, colours, plan};

    // showpicker shows only the given grid of the three, together with the paging buttons.
    showpicker(colours, grids, {up, down});
    QVERIFY(parts->isHidden() && !colours->isHidden() && plan->isHidden());
    QVERIFY(!up->isHidden() && !down->isHidden());
    // The colour grid in its first layout: its one empty row is as far as it goes.
    pages.down();
    QCOMPARE(pages.position(colours), 1);
    QCOMPARE(pages.position(parts), 1);

    showpicker(parts, grids, {up, down});
    QVERIFY(!parts->isHidden() && colours->isHidden() && plan->isHidden());
    pages.down();
    QCOMPARE(pages.position(parts), 7);

    // With no grid shown the position grid is paged.
    parts->hide();
    pages.down();
    // The plan grid pages by 11, from 1 to 12, while parts stays at 7.
    QCOMPARE(pages.position(plan), 12);
    QCOMPARE(pages.position(parts), 7);

    // A grid without data rows does not move.
    FlexGrid empty;
    PickerPages single;
    single.add(&empty, 6);
    fillcolours(empty, {});
    single.reset(&empty);
    single.down();
    QCOMPARE(single.position(&empty), 1);
}

void TestPickers::pressOnHeaderPicksNothing()
{
    FlexGrid grid;
    grid.resize(twipsRect(0, 0, 18015, 6855).size());
    fillParts(grid, 3);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // touchedIndex gives a value for a press on a data row and none for a press on header row 0.
    QVERIFY(grid.touch(2, 0));
    QVERIFY(touchedIndex(grid));
    QCOMPARE(grid.mouseRow(), 2);
    QVERIFY(grid.touch(0, 1));
    QVERIFY(!touchedIndex(grid));
}

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
