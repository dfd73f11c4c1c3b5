#include "countedpositions.h"
#include "testfloor.h"
#include "teststation.h"

#include "app/stationscreens.h"
#include "expedite/expediterules.h"
#include "expedite/expeditescreens.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "seed.h"
#include "startup/router.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

const QString board = QStringLiteral("EXPEDITE");
const QString orv = QStringLiteral("ORV_STD");
const QString zn = QStringLiteral("ZN");

// An expedite cell whose parts belong to the Rear, Front and Mirror families; "RR-CLIP" is a
// Rear part that is not assembled on the line.
struct BoardFloor : TestFloor
{
    explicit BoardFloor(TestStation::Engine engine)
        : TestFloor(engine, board, QStringLiteral("EX"))
    {
        Clock::pin(testDayAt("10:00"));
        for (const char *code : {"RR-1", "RR-2", "RR-3"})
            seed::addPart(*db, code, "rear", "Rear part", "Rear");
        seed::addPart(*db, "RR-CLIP", "clip", "Rear clip", "Rear", true);
        seed::addPart(*db, "FR-1", "front", "Front part", "Front");
        seed::addPart(*db, "MR-1", "mirror", "Mirror", "Mirror");
    }

    // A part that car `car` needs; the car's place in the build order is its number.
    qint64 need(int car, const QString &code, const QString &colour, const QString &type = orv)
    {
        return seed::addDemand(*db, nextDemand++, car, code, colour, QStringLiteral("C1"), type);
    }

    // A part in the shop, alone on a jig of its colour.
    qint64 unit(const QString &code, const QString &colour, const QString &status)
    {
        seed::Jig jig;
        jig.line = QStringLiteral("LINE1");
        jig.jigcode = QStringLiteral("JIG-") + code;
        jig.description = code;
        jig.colour = colour;
        jig.fcastin = testDayAt("08:00");
        jig.planStatus = 3;
        jig.positions = {seed::Position{code, 999, 1, status, true}};
        return seed::addJig(*db, jig).partIds.first();
    }

    // The station's stock rows as "part:utilised", by part.
    QStringList stock(const QString &station = board) const
    {
        QStringList rows;
        for (const Row &r : db->query(QStringLiteral("SELECT id, utilised FROM expstock "
                                                     "WHERE station=? ORDER BY id"),
                                      {station}))
            rows.append(r.text("id") + QLatin1Char(':') + r.text("utilised"));
        return rows;
    }

    QWidget *openScreen()
    {
        QWidget *screen = createExpediteScreen(st.context());
        screen->show();
        return screen;
    }

    qint64 nextDemand = 1000;
};

QString unitRow(qint64 part, int utilised)
{
    return QStringLiteral("%1:%2").arg(part).arg(utilised);
}

// A grid's rows below its header as the board holds them: "car <colour> <car>", "colour
// <colour>", "<code> <area>" ("-" when no area has a unit).
QStringList lines(const FamilyGrid &grid)
{
    static const char *const areas[] = {"Mz", "Be", "Po", "Ld"};
    QStringList out;
    for (const BoardLine &l : grid.lines) {
        switch (l.kind) {
        case BoardLine::Kind::Car:
            out.append(QStringLiteral("car %1 %2").arg(l.text).arg(l.carId));
            break;
        case BoardLine::Kind::Colour:
            out.append(QStringLiteral("colour ") + l.text);
            break;
        case BoardLine::Kind::Part:
            out.append(l.text + QLatin1Char(' ')
                       + QLatin1String(l.area ? areas[int(*l.area)] : "-"));
            break;
        }
    }
    return out;
}

FlexGrid *grid(QWidget *screen, int k)
{
    return control<FlexGrid>(screen, QStringLiteral("exgrid_%1").arg(k));
}

QString label1(QWidget *screen)
{
    return control<QLabel>(screen, QStringLiteral("Label1"))->text();
}

// Whether the grid stands at the Left given in twips on its form.
bool standsAt(FlexGrid *g, int twips)
{
    return g->x() == twipsToPixels(g, twips);
}

QString completeCaption(const QString &type)
{
    return QStringLiteral("Calculating assembly requirements - Mirror %1 complete 10:00:00")
        .arg(type);
}

} // namespace

class TestExpedite : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void familyGrid_data() { addEngineColumn(); addEngineRows(); }
    void familyGrid();
    void buildOrder_data();
    void buildOrder();
    void carsInDemand_data() { addEngineColumn(); addEngineRows(); }
    void carsInDemand();
    void switchCustomer_data() { addEngineColumn(); addEngineRows(); }
    void switchCustomer();
    void timerRefreshesOneFamily_data() { addEngineColumn(); addEngineRows(); }
    void timerRefreshesOneFamily();
    void twoStationsOnOneDatabase_data() { addEngineColumn(); addEngineRows(); }
    void twoStationsOnOneDatabase();
    void failedRebuildKeepsTheLastGood_data() { addEngineColumn(); addEngineRows(); }
    void failedRebuildKeepsTheLastGood();
    void timerMeetsARestartedServer_data() { ServerRestart::addRows(); }
    void timerMeetsARestartedServer();
    void boardShowsThroughAnOutage_data();
    void boardShowsThroughAnOutage();

    void rebuildAskedForDuringARebuildWaits();
    void gridsPlacedAndMoved();
    void closingEndsTheProgram();
    void countedPositionsAreNotOffered_data() { addCountedRows(); }
    void countedPositionsAreNotOffered();
};

void TestExpedite::initTestCase()
{
    registerStationScreens();
}

void TestExpedite::cleanup()
{
    closeAllScreens();
    Clock::release();
}

// Three cars served from the mezzanine, polishing, unloaded and the line, one that finds
// nothing; each unit serves one part, and only units in a stock area count.
void TestExpedite::familyGrid()
{
    QFETCH(TestStation::Engine, engine);
    BoardFloor floor(engine);
    floor.need(101, "RR-2", "RED");
    floor.need(101, "RR-1", "RED");
    floor.need(101, "RR-CLIP", "RED");
    floor.need(102, "RR-1", "RED");
    floor.need(103, "RR-1", "BLUE");
    floor.need(103, "RR-3", "BLACK");
    floor.need(103, "RR-2", "BLACK");
    floor.need(104, "RR-1", "WHITE");
    const qint64 inLine = floor.unit("RR-1", "RED", "Loaded");
    const qint64 mezzanine = floor.unit("RR-1", "RED", "Mezzanine");
    const qint64 polished = floor.unit("RR-2", "RED", "Polishing 2");
    const qint64 unloaded = floor.unit("RR-1", "RED", "Unloaded");
    const qint64 blue = floor.unit("RR-1", "BLUE", "Loaded");
    floor.unit("RR-1", "WHITE", "Rework");
    floor.unit("RR-1", "WHITE", "Planned");
    floor.unit("RR-2", "BLACK", "Assembled");

    QPointer<QWidget> screen = floor.openScreen();
    FlexGrid *rear = grid(screen, 0);
    const QStringList expected = {
        "car RED 101",  "RR-1 Mz",      "RR-2 Be",     "car RED 102",  "RR-1 Po",
        "car BLUE 103", "RR-1 Ld",      "colour BLACK", "RR-2 -",      "colour BLACK",
        "RR-3 -",       "car WHITE 104", "RR-1 -"};
    QCOMPARE(rear->rows(), 2 + int(expected.size()));
    QCOMPARE(rear->fixedRows(), 2);
    QCOMPARE(rear->fixedCols(), 0);
    QCOMPARE(rear->text(0, 0), QStringLiteral("Rear"));
    const QStringList header = {"Colour", "Mz", "Be", "Po", "Ld"};
    for (int c = 0; c < header.size(); ++c)
        QCOMPARE(rear->text(1, c), header.at(c));
    QCOMPARE(rear->colWidth(5), 0);
    QCOMPARE(rear->colWidth(6), 0);

    const QColor yellow(255, 255, 0), cyan(0, 255, 255), red(255, 0, 0), green(0, 255, 0);
    for (int i = 0; i < expected.size(); ++i) {
        const int r = i + 2;
        const QStringList words = expected.at(i).split(QLatin1Char(' '));
        if (words.first() == QLatin1String("car")) {
            QCOMPARE(rear->text(r, 0), words.at(1));
            QCOMPARE(rear->cellBackColor(r, 0), yellow);
            QCOMPARE(rear->text(r, 5), words.at(2));
            QCOMPARE(rear->text(r, 6), words.at(2));
        } else if (words.first() == QLatin1String("colour")) {
            QCOMPARE(rear->text(r, 0), words.at(1));
            QCOMPARE(rear->cellBackColor(r, 0), cyan);
        } else {
            QCOMPARE(rear->text(r, 0), words.at(0));
            QVERIFY(!rear->cellBackColor(r, 0).isValid());
            for (int c = 1; c <= 4; ++c) {
                const bool taken = rear->text(1, c) == words.at(1);
                QVERIFY2(rear->cellBackColor(r, c) == (taken ? green : red),
                         qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
            }
        }
    }

    // The spare unit in the line stays free for a later car; parts being reworked, planned or
    // already assembled are no stock.
    QCOMPARE(floor.stock(),
             (QStringList{unitRow(inLine, 0), unitRow(mezzanine, 1), unitRow(polished, 1),
                          unitRow(unloaded, 1), unitRow(blue, 1)}));

    QVERIFY(rear->isVisible());
    QVERIFY(standsAt(rear, 0));
    for (int k = 1; k < ExpediteBoard::familyCount; ++k)
        QVERIFY(!grid(screen, k)->isVisible());
    QCOMPARE(label1(screen), QStringLiteral("Showing ORV_STD"));
    QCOMPARE(screen->windowTitle(), completeCaption(orv));
    auto *refresh = control<QPushButton>(screen, QStringLiteral("Command4"));
    QVERIFY(refresh->isVisible());
    QVERIFY(!refresh->isEnabled());
}

void TestExpedite::buildOrder_data()
{
    addEngineColumn();
    // The cars as their demands are made: "car" or "car:sequence" ("car:" has no place in
    // the build order; a bare car's place is its number).
    QTest::addColumn<QStringList>("cars");
    QTest::addColumn<QList<int>>("listed");
    addEngineRowsNamed("demands made against the build order", [](QTestData &r) {
        QStringList cars;
        QList<int> listed;
        for (int car = 222; car >= 201; --car)
            cars.append(QString::number(car));
        for (int car = 201; car <= 220; ++car)
            listed.append(car);
        r << cars << listed;
    });
    addEngineRowsNamed("sequence against car number", [](QTestData &r) {
        r << QStringList{"301:3", "302:1", "303:2"} << QList<int>{302, 303, 301};
    });
    addEngineRowsNamed("car without a sequence", [](QTestData &r) {
        r << QStringList{"401:", "402:5", "403:2"} << QList<int>{403, 402, 401};
    });
}

// Cars take units in build order, not in the order of their numbers or of their demands; a car
// without a place in it comes last, and a family lists the first twenty only.
void TestExpedite::buildOrder()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QStringList, cars);
    QFETCH(QList<int>, listed);
    BoardFloor floor(engine);
    for (const QString &car : cars) {
        const QStringList parts = car.split(QLatin1Char(':'));
        const qint64 demand = floor.need(parts.first().toInt(), "FR-1", "RED");
        if (parts.size() > 1) {
            floor.db->exec("UPDATE demand SET sequence=? WHERE id=?",
                           {parts.last().isEmpty() ? QVariant() : QVariant(parts.last().toInt()),
                            demand});
        }
    }
    floor.need(200, "FR-1", "RED", zn);   // another customer's car, earlier still
    floor.unit("FR-1", "RED", "Loaded");

    ExpediteBoard rules(*floor.db, board);
    rules.load();
    QStringList expected;
    for (int car : listed) {
        expected << QStringLiteral("car RED %1").arg(car)
                 << QLatin1String(car == listed.first() ? "FR-1 Ld" : "FR-1 -");
    }
    QCOMPARE(lines(rules.grid(1)), expected);
}

// Which cars the board lists: those with a part of the family still to assemble, in the
// colour of their first such demand; a car assembled, or needing only parts that are not
// assembled on the line, is not in demand.
void TestExpedite::carsInDemand()
{
    QFETCH(TestStation::Engine, engine);
    BoardFloor floor(engine);
    floor.need(101, "RR-1", "WHITE");
    floor.need(101, "RR-2", "RED");
    floor.need(101, "MR-1", "BLACK");
    const qint64 done = floor.need(102, "RR-1", "RED");
    floor.db->update("demand", done, {{"jig1status", "Assembled"}});
    floor.need(103, "RR-CLIP", "RED");
    const qint64 laterRoute = floor.need(104, "RR-1", "BLUE");
    floor.db->update("demand", laterRoute, {{"lastprocess", 2}, {"jig1status", "Assembled"}});

    const Recordset rs = floor.db->query(
        "SELECT generictype, car_id, firstofcolourx, sequence FROM "
        "master_demandwithstatus_generic WHERE demand_type=? ORDER BY generictype, car_id",
        {orv});
    QStringList cars;
    for (const Row &r : rs) {
        cars.append(QStringLiteral("%1 %2 %3 %4").arg(r.text("generictype"), r.text("car_id"),
                                                      r.text("firstofcolourx"),
                                                      r.text("sequence")));
    }
    QCOMPARE(cars, (QStringList{"Mirror 101 BLACK 101", "Rear 101 WHITE 101",
                                "Rear 104 BLUE 104"}));
}

void TestExpedite::switchCustomer()
{
    QFETCH(TestStation::Engine, engine);
    BoardFloor floor(engine);
    floor.need(101, "RR-1", "RED");
    floor.need(301, "FR-1", "RED", zn);
    floor.unit("FR-1", "RED", "Mezzanine");

    QPointer<QWidget> screen = floor.openScreen();
    auto *switchButton = control<QPushButton>(screen, QStringLiteral("Command5"));
    QVERIFY(grid(screen, 0)->isVisible());
    QVERIFY(!grid(screen, 1)->isVisible());

    switchButton->click();
    QCOMPARE(label1(screen), QStringLiteral("Showing ZN"));
    QCOMPARE(screen->windowTitle(), completeCaption(zn));
    QVERIFY(!grid(screen, 0)->isVisible());
    QVERIFY(grid(screen, 1)->isVisible());
    QVERIFY(standsAt(grid(screen, 1), 0));
    QCOMPARE(grid(screen, 1)->text(3, 0), QStringLiteral("FR-1"));
    QCOMPARE(grid(screen, 1)->cellBackColor(3, 1), QColor(0, 255, 0));

    switchButton->click();
    QCOMPARE(label1(screen), QStringLiteral("Showing ORV_STD"));
    QVERIFY(grid(screen, 0)->isVisible());
    QVERIFY(!grid(screen, 1)->isVisible());
}

// Every second tick rebuilds the next family; after the last family the customer changes.
// The refreshed family starts from fresh stock: the unit another family's car took is free
// for it again.
void TestExpedite::timerRefreshesOneFamily()
{
    QFETCH(TestStation::Engine, engine);
    BoardFloor floor(engine);
    floor.need(101, "RR-1", "RED");
    floor.need(102, "FR-1", "RED");
    floor.need(301, "RR-1", "RED", zn);
    const qint64 rear = floor.unit("RR-1", "RED", "Mezzanine");
    floor.unit("FR-1", "RED", "Unloaded");

    QPointer<QWidget> screen = floor.openScreen();
    auto *timer = control<QTimer>(screen, QStringLiteral("Timer1"));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 60000);
    QCOMPARE(grid(screen, 1)->text(3, 0), QStringLiteral("FR-1"));

    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(grid(screen, 0)->text(2, 5), QStringLiteral("101"));
    QCOMPARE(label1(screen), QStringLiteral("Showing ORV_STD"));

    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(grid(screen, 0)->text(2, 5), QStringLiteral("301"));
    QCOMPARE(grid(screen, 0)->cellBackColor(3, 1), QColor(0, 255, 0));
    QCOMPARE(label1(screen), QStringLiteral("Showing ZN"));
    QCOMPARE(screen->windowTitle(),
             QStringLiteral("Calculating assembly requirements - Rear ZN complete 10:00:00"));
    // The other families still show the first customer.
    QCOMPARE(grid(screen, 1)->text(2, 5), QStringLiteral("102"));
    QCOMPARE(grid(screen, 1)->cellBackColor(3, 3), QColor(0, 255, 0));
    // The stock holds what the refresh read: the Rear family's units only.
    QCOMPARE(floor.stock(), QStringList{unitRow(rear, 1)});
}

// Each board keeps its own stock rows: one board's rebuild neither empties nor frees the
// other's.
void TestExpedite::twoStationsOnOneDatabase()
{
    QFETCH(TestStation::Engine, engine);
    BoardFloor floor(engine);
    floor.need(101, "RR-1", "RED");
    const qint64 unit = floor.unit("RR-1", "RED", "Mezzanine");
    std::unique_ptr<Db> other = floor.st.openDb();

    ExpediteBoard first(*floor.db, QStringLiteral("EX-A"));
    ExpediteBoard second(*other, QStringLiteral("EX-B"));
    first.load();
    second.load();
    // Both boards offer the one unit: each counts the stock for its own screen.
    QCOMPARE(lines(first.grid(0)), (QStringList{"car RED 101", "RR-1 Mz"}));
    QCOMPARE(lines(second.grid(0)), (QStringList{"car RED 101", "RR-1 Mz"}));
    QCOMPARE(floor.stock("EX-A"), QStringList{unitRow(unit, 1)});
    QCOMPARE(floor.stock("EX-B"), QStringList{unitRow(unit, 1)});

    first.switchCustomer();   // no ZN car needs a part: the first board's stock is empty
    QCOMPARE(floor.stock("EX-A"), QStringList());
    QCOMPARE(floor.stock("EX-B"), QStringList{unitRow(unit, 1)});
    second.switchCustomer();
    second.switchCustomer();
    QCOMPARE(floor.stock("EX-B"), QStringList{unitRow(unit, 1)});
    QCOMPARE(lines(second.grid(0)), (QStringList{"car RED 101", "RR-1 Mz"}));
}

// A rebuild that fails changes nothing: the grids, the customer, the stock rows and their
// marks stay as the last good rebuild left them, and the caption says why. The board also
// says on itself that its figures are not current, and why, until a rebuild succeeds.
void TestExpedite::failedRebuildKeepsTheLastGood()
{
    QFETCH(TestStation::Engine, engine);
    BoardFloor floor(engine);
    floor.need(101, "RR-1", "RED");
    floor.need(301, "RR-1", "RED", zn);
    const qint64 unit = floor.unit("RR-1", "RED", "Mezzanine");
    ExpediteBoard rules(*floor.db, board);
    rules.load();
    const int revision = rules.grid(0).revision;
    QCOMPARE(rules.staleNotice(), std::nullopt);

    if (engine == TestStation::Engine::PostgreSQL) {
        floor.db->exec("CREATE FUNCTION expstock_fails() RETURNS trigger AS $$ BEGIN "
                       "RAISE EXCEPTION 'stock table unavailable'; END $$ LANGUAGE plpgsql");
        floor.db->exec("CREATE TRIGGER expstock_fails BEFORE INSERT ON expstock "
                       "FOR EACH ROW EXECUTE FUNCTION expstock_fails()");
    } else {
        floor.db->exec("CREATE TRIGGER expstock_fails BEFORE INSERT ON expstock BEGIN "
                       "SELECT RAISE(ABORT, 'stock table unavailable'); END");
    }
    rules.switchCustomer();
    QVERIFY2(rules.caption().startsWith("Assembly requirements not calculated: "),
             qPrintable(rules.caption()));
    QVERIFY2(rules.caption().contains("stock table unavailable"), qPrintable(rules.caption()));
    QCOMPARE(rules.staleNotice(),
             QStringLiteral("The figures shown are not current. ") + rules.caption());
    QCOMPARE(rules.demandtype(), orv);
    QCOMPARE(rules.currentgrid(), 8);
    QCOMPARE(rules.grid(0).revision, revision);
    QCOMPARE(lines(rules.grid(0)), (QStringList{"car RED 101", "RR-1 Mz"}));
    QCOMPARE(floor.stock(), QStringList{unitRow(unit, 1)});

    // A tick's refresh that fails leaves the family it was to rebuild for the next one.
    rules.tick();
    rules.tick();
    QCOMPARE(rules.currentgrid(), 8);
    QCOMPARE(rules.demandtype(), orv);
    QCOMPARE(rules.tickcount(), 0);
    QVERIFY(rules.staleReason());

    // A tick that rebuilds nothing leaves the figures as old as they were; the next refresh
    // that succeeds makes them current.
    floor.db->exec(engine == TestStation::Engine::PostgreSQL
                       ? "DROP TRIGGER expstock_fails ON expstock"
                       : "DROP TRIGGER expstock_fails");
    rules.tick();
    QVERIFY(rules.staleReason());
    rules.tick();
    QCOMPARE(rules.staleReason(), std::nullopt);
    QCOMPARE(rules.staleNotice(), std::nullopt);
    QCOMPARE(lines(rules.grid(0)), (QStringList{"car RED 301", "RR-1 Mz"}));
}

// The board's timer meets a restarted server as the other screens' timers do: its refresh
// goes on, on a new connection; while the server is still away, the caption says so in a
// timer's words and the board stays as it was.
void TestExpedite::timerMeetsARestartedServer()
{
    QFETCH(bool, serverBack);
    BoardFloor floor(TestStation::Engine::PostgreSQL);
    floor.need(101, "RR-1", "RED");
    floor.need(301, "RR-1", "RED", zn);
    floor.unit("RR-1", "RED", "Mezzanine");
    const std::unique_ptr<Db> boardDb = floor.st.openDb();
    ExpediteBoard rules(*boardDb, board);
    rules.load();

    const ServerRestart restart(*floor.db, ServerRestart::server(serverBack));
    rules.tick();
    rules.tick();
    if (serverBack) {
        QCOMPARE(rules.caption(),
                 QStringLiteral("Calculating assembly requirements - Rear ZN complete 10:00:00"));
        QCOMPARE(lines(rules.grid(0)), (QStringList{"car RED 301", "RR-1 Mz"}));
    } else {
        QCOMPARE(rules.caption(), QStringLiteral("Assembly requirements not calculated: The "
                                                 "database server cannot be reached."));
        QCOMPARE(lines(rules.grid(0)), (QStringList{"car RED 101", "RR-1 Mz"}));
    }
}

void TestExpedite::boardShowsThroughAnOutage_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::newRow("postgresql") << TestStation::Engine::PostgreSQL;
}

// A display without a title bar shows no caption: while the server is away the board itself
// says that its figures are not current and why, above its grids, which stay whole below it;
// once the server is back the next rebuild takes the notice away and the grids their place.
void TestExpedite::boardShowsThroughAnOutage()
{
    QFETCH(TestStation::Engine, engine);
    BoardFloor floor(engine);
    floor.need(101, "RR-1", "RED");
    floor.need(301, "RR-1", "RED", zn);
    floor.unit("RR-1", "RED", "Mezzanine");
    QPointer<QWidget> screen = floor.openScreen();
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    auto *notice = control<QLabel>(screen, QStringLiteral("stalenotice"));
    auto *timer = control<QTimer>(screen, QStringLiteral("Timer1"));
    auto *label = control<QLabel>(screen, QStringLiteral("Label1"));
    FlexGrid *rear = grid(screen, 0);
    const QRect current = rear->geometry();
    QVERIFY(!notice->isVisible());

    const auto standsWhole = [&] {
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(),
                 QStringLiteral("The figures shown are not current. ") + screen->windowTitle());
        QVERIFY2(captionFits(notice), qPrintable(notice->text()));
        QVERIFY(screen->rect().contains(notice->geometry()));
        QVERIFY(rear->isVisible());
        QVERIFY(rear->y() > notice->geometry().bottom());
        QCOMPARE(rear->geometry().bottom(), current.bottom());
        QVERIFY(!notice->geometry().intersects(label->geometry()));
        QCOMPARE(rear->text(2, 5), QStringLiteral("101"));
    };
    {
        const ServerRestart away(*floor.db, ServerRestart::Server::StillAway);
        QMetaObject::invokeMethod(timer, "timeout");
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(screen->windowTitle(), QStringLiteral("Assembly requirements not calculated: "
                                                       "The database server cannot be reached."));
        standsWhole();
        if (QTest::currentTestFailed())
            return;
        // The operator's switch meets the server away too, with the longer reason of a
        // connection that cannot be opened.
        control<QPushButton>(screen, QStringLiteral("Command5"))->click();
        QVERIFY2(screen->windowTitle().contains("cannot be opened"),
                 qPrintable(screen->windowTitle()));
        standsWhole();
        if (QTest::currentTestFailed())
            return;
    }
    QMetaObject::invokeMethod(timer, "timeout");
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(screen->windowTitle(),
             QStringLiteral("Calculating assembly requirements - Rear ZN complete 10:00:00"));
    QVERIFY(!notice->isVisible());
    QCOMPARE(rear->geometry(), current);
    QCOMPARE(rear->text(2, 5), QStringLiteral("301"));
}

// A switch and a tick that come while a rebuild runs (its progress lets them in) wait for it
// and then run in the order they came.
void TestExpedite::rebuildAskedForDuringARebuildWaits()
{
    BoardFloor floor(TestStation::Engine::SQLite);
    floor.need(101, "RR-1", "RED");
    floor.need(301, "RR-1", "RED", zn);
    ExpediteBoard rules(*floor.db, board);
    QStringList seen;
    bool asked = false;
    rules.setProgress([&] {
        seen.append(rules.caption());
        if (!asked) {
            asked = true;
            rules.switchCustomer();
            rules.tick();
            rules.tick();
            QCOMPARE(rules.demandtype(), orv);
            QVERIFY(rules.rebuilding());
        }
    });
    rules.load();
    QVERIFY(!rules.rebuilding());
    // The load (ORV_STD), the switch (ZN), then the second tick's refresh of Rear: the full
    // rebuild left the board at its last family, so the customer changes back.
    const QString starting = QStringLiteral("Calculating assembly requirements - Rear %1");
    QCOMPARE(seen, (QStringList{starting.arg(orv), starting.arg(zn), starting.arg(orv)}));
    QCOMPARE(rules.caption(), starting.arg(orv) + QStringLiteral(" complete 10:00:00"));
    QCOMPARE(rules.currentgrid(), 0);
    QCOMPARE(rules.grid(0).demandtype, orv);
    QCOMPARE(rules.grid(1).demandtype, zn);
}

// Grids with more than a car row are shown side by side, 3400 twips apart, from the offset
// that "<<" and ">>" move; the offset stops at 100 to the right.
void TestExpedite::gridsPlacedAndMoved()
{
    BoardFloor floor(TestStation::Engine::SQLite);
    floor.need(101, "RR-1", "RED");
    floor.need(102, "FR-1", "RED");
    floor.need(103, "MR-1", "RED");
    QPointer<QWidget> screen = floor.openScreen();
    auto *left = control<QPushButton>(screen, QStringLiteral("Command3_0"));
    auto *right = control<QPushButton>(screen, QStringLiteral("Command3_1"));
    const auto standAt = [&](const QList<int> &twips) {
        const QList<int> shown = {0, 1, 8};
        for (int i = 0; i < shown.size(); ++i) {
            if (!standsAt(grid(screen, shown.at(i)), twips.at(i)))
                return false;
        }
        return true;
    };
    QVERIFY(standAt({0, 3400, 6800}));

    right->click();
    QVERIFY(standAt({100, 3500, 6900}));
    left->click();
    left->click();
    QVERIFY(standAt({100 - 6510, 3500 - 6510, 6900 - 6510}));
    // A grid with no car of the customer, or whose car needs no part of the family, is
    // hidden, and the others close up.
    floor.db->exec("DELETE FROM demand WHERE car_id=102");
    control<QPushButton>(screen, QStringLiteral("Command5"))->click();
    control<QPushButton>(screen, QStringLiteral("Command5"))->click();
    QVERIFY(!grid(screen, 1)->isVisible());
    QVERIFY(standsAt(grid(screen, 8), 3400 - 6410));
}

void TestExpedite::closingEndsTheProgram()
{
    BoardFloor floor(TestStation::Engine::SQLite);
    QPointer<QWidget> screen = ScreenRouter::openScreen(QStringLiteral("expedite"));
    QVERIFY(screen);
    QCOMPARE(screen->objectName(), QStringLiteral("expedite"));
    QVERIFY(!ScreenRouter::returnsToSignIn(QStringLiteral("expedite")));
    QPointer<QTimer> timer = control<QTimer>(screen, QStringLiteral("Timer1"));
    QVERIFY(timer->isActive());
    screen->close();
    QTRY_VERIFY(!screen);
    QVERIFY(!timer);
    QCOMPARE(visibleScreens(), QStringList());

    // Closed while a rebuild runs (its progress lets the close in): the rebuild ends first,
    // then the screen goes.
    screen = ScreenRouter::openScreen(QStringLiteral("expedite"));
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    QTimer::singleShot(0, screen, [&] { screen->close(); });
    QTest::mouseClick(control<QPushButton>(screen, QStringLiteral("Command5")), Qt::LeftButton);
    QVERIFY(screen);
    QVERIFY(!screen->isVisible());
    QCOMPARE(screen->windowTitle(), completeCaption(zn));
    QTRY_VERIFY(!screen);
    QCOMPARE(visibleScreens(), QStringList());
}

// Three cars need a rear part, and a counted position of it stands in the line or unloaded,
// whatever its counts: it serves none of them and the board keeps no stock row of it. A part
// of a jig of one part a position serves the first car.
void TestExpedite::countedPositionsAreNotOffered()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, counted);
    BoardFloor floor(engine);
    for (int car : {101, 102, 103})
        floor.need(car, "RR-1", "RED");
    addCountedPosition(*floor.db, countedCases().at(counted), "RR-1", "RED");
    const qint64 single = floor.unit("RR-1", "RED", "Mezzanine");

    ExpediteBoard rules(*floor.db, board);
    rules.load();
    QCOMPARE(lines(rules.grid(0)), (QStringList{"car RED 101", "RR-1 Mz", "car RED 102",
                                                "RR-1 -", "car RED 103", "RR-1 -"}));
    QCOMPARE(floor.stock(), QStringList{unitRow(single, 1)});
}

QTEST_MAIN(TestExpedite)
#include "tst_expedite.moc"
