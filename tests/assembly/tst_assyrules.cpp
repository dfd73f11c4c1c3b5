/*
 * Tests the assembly rules without a screen. Each slot builds a CarFloor, an AssemblyFloor holding
 * car 5001 with its bumper demands, and takes an AssyRules from floor.rules(). It then drives the
 * rules through the family selector, loadcar, placepart, panel paging, badge scans and
 * scrapOrRework. It checks both the outcomes they return and what the database holds afterwards.
 * Slots with an engine column run once for each database engine, through addEngineRows or
 * addEngineRowsNamed. Scan order matters throughout: placepart fills rows in the order parts are
 * scanned, and scrapOrRework acts on the part scanned last.
 */
#include "assemblyfloor.h"
#include "demandslots.h"
#include "seed.h"
#include "testfloor.h"
#include "teststation.h"

#include "assembly/assyrules.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"

#include <QtTest>

namespace {

// Car 5001 and three of its demand ids. With the BUMPER family, loading the car gives three rows,
// in the order front (2001), rear (2002), second front (2005).
constexpr int car = 5001;
constexpr qint64 frontDemand = 2001;
constexpr qint64 rearDemand = 2002;
constexpr qint64 secondFrontDemand = 2005;

const QString red = QStringLiteral("RED");
// The in-stock status word of the floor; passed to addPaintedPart to make a spare part that sits
// in stock.
const QString stock = AssemblyFloor::stockStatus;

// The bumper car 5001 (demands 2001 to 2005) on an assembly cell.
struct CarFloor : AssemblyFloor
{
    // addBumperCar seeds the car with its demands and returns the part painted for the front
    // demand. That part is kept in frontPart so slots can scan it onto row 0.
    explicit CarFloor(TestStation::Engine engine = TestStation::Engine::SQLite)
        : AssemblyFloor(engine), frontPart(addBumperCar(car, frontDemand).frontPart)
    {
    }

    qint64 frontPart = 0;
};

// Gives a car or part id as the plain text a scan box would hold.
QString id(qint64 partId)
{
    return QString::number(partId);
}

// A defect picked in the scrap analysis.
ScrapResult pickedDefect()
{
    // A found defect: the flag is true, the position lies inside the picture, and "Scratch" ends
    // up in defectsfound.defect. A default ScrapResult{} is read as no defect instead, which gives
    // NoDefect.
    return ScrapResult{true, DefectPosition{0.25f, 0.5f}, QStringLiteral("Scratch")};
}

// What the floor holds that a picture-button press writes.
struct Written
{
    // Snapshot of everything a picture-button press can change: the demand_audit and defectsfound
    // row counts, plus the part's status, demand_id and history_id. A refused press can then be
    // compared with the state before it, field by field.
    qint64 history;
    qint64 defects;
    QString status;
    QString demandLink;
    QString historyLink;
};

// The two counts cover whole tables, not just this part, so a history or defect row written for
// any part would also show up as a change.
Written written(TestFloor &floor, qint64 partId)
{
    const Row part = floor.part(partId);
    return {floor.count("demand_audit"), floor.count("defectsfound"), part.text("status"),
            part.text("demand_id"), part.text("history_id")};
}

// A failing QCOMPARE here returns from this helper only. The failure is still recorded, but the
// calling slot goes on to its next line.
void compareUnchanged(const Written &after, const Written &before)
{
    QCOMPARE(after.history, before.history);
    QCOMPARE(after.defects, before.defects);
    QCOMPARE(after.status, before.status);
    QCOMPARE(after.demandLink, before.demandLink);
    QCOMPARE(after.historyLink, before.historyLink);
}

} // namespace

class TestAssyRules : public QObject
{
    Q_OBJECT
private slots:
    void familiesFromTheCellFile_data();
    void familiesFromTheCellFile();
    void familySelectorStopsAtTheEnds();
    // Only the engine column, so the slot runs once per database engine and takes no other data.
    void carRows_data() { addEngineColumn(); addEngineRows(); }
    void carRows();
    void acceptedAtInspection_data();
    void acceptedAtInspection();
    void refusedCarScans_data();
    void refusedCarScans();
    void placingParts_data() { addEngineColumn(); addEngineRows(); }
    void placingParts();
    void thirteenRowsThenAShorterCar();
    void theLoadedCarStaysWhileFamilyAndBadgeChange();
    void scrapOrRework_data();
    void scrapOrRework();
    void scrapOrReworkRefusals_data() { addEngineColumn(); addEngineRows(); }
    void scrapOrReworkRefusals();
};

// sixty holds sixty CRLF-ended lines, F1 to F60. fifty keeps only those up to
// AssyRules::maxAssyTypes, so the last row checks that readAssyTypes drops every family past that
// limit, whatever the limit is.
void TestAssyRules::familiesFromTheCellFile_data()
{
    QTest::addColumn<QByteArray>("content");   // empty: no file
    QTest::addColumn<QStringList>("families");
    QByteArray sixty;
    QStringList fifty;
    for (int n = 1; n <= 60; ++n) {
        sixty += "F" + QByteArray::number(n) + "\r\n";
        if (n <= AssyRules::maxAssyTypes)
            fifty.append(QStringLiteral("F%1").arg(n));
    }
    // Commas split families just as line ends do, blank lines are dropped, and spaces around a
    // name are trimmed. "BUMPER,MIRROR", "" and " SPOILER " give three families.
    QTest::newRow("lines and commas") << QByteArray("BUMPER,MIRROR\r\n\r\n SPOILER \r\n")
                                      << QStringList{"BUMPER", "MIRROR", "SPOILER"};
    // A file holding only a line end gives an empty list, and so does a missing file.
    QTest::newRow("empty file") << QByteArray("\r\n") << QStringList{};
    QTest::newRow("no file") << QByteArray() << QStringList{};
    QTest::newRow("more than fifty") << sixty << fifty;
}

void TestAssyRules::familiesFromTheCellFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, families);
    TestStation st;
    // An empty content stands for no file at all, so the setting is removed rather than written
    // empty.
    if (content.isEmpty())
        st.removeSetting("myassy.txt");
    else
        st.writeSetting("myassy.txt", content);
    QCOMPARE(AssyRules::readAssyTypes(st.settings()), families);
}

// The floor's families are BUMPER then MIRROR. previousType on the first family and nextType on
// the last leave the choice unchanged, so the selector does not wrap around.
void TestAssyRules::familySelectorStopsAtTheEnds()
{
    CarFloor floor;
    AssyRules rules = floor.rules();
    QCOMPARE(rules.assyType(), QStringLiteral("BUMPER"));
    rules.previousType();
    QCOMPARE(rules.assyType(), QStringLiteral("BUMPER"));
    rules.nextType();
    QCOMPARE(rules.assyType(), QStringLiteral("MIRROR"));
    rules.nextType();
    QCOMPARE(rules.assyType(), QStringLiteral("MIRROR"));

    // A cell without families finds no car.
    floor.st.writeSetting("myassy.txt", "");
    AssyRules none = floor.rules();
    QCOMPARE(none.assyType(), QString());
    none.nextType();
    QCOMPARE(none.assyType(), QString());
    QCOMPARE(none.loadcar(id(car)).outcome, CarScan::Outcome::NoParts);
}

// Spares of other colours or statuses, and a second parts row of the same code, are added around
// the car. This checks which parts the rows count and which they ignore.
void TestAssyRules::carRows()
{
    QFETCH(TestStation::Engine, engine);
    CarFloor floor(engine);
    floor.addPaintedPart("BMP-F01", red, stock);          // spare front bumper in stock
    floor.addPaintedPart("BMP-F01", "BLUE", stock);       // in another colour
    floor.addPaintedPart("BMP-F01", red, "Rework");       // not in stock
    floor.addPaintedPart("BMP-R01", red, stock);          // spare rear bumper in stock
    // The rear bumper painted for the car went to rework and its repaint is in stock: the
    // repaint fills the demand.
    floor.db->exec("UPDATE jig_detail SET status='Rework' WHERE demand_id=?", {rearDemand});
    floor.addPaintedPart("BMP-R01", red, stock, rearDemand);
    // A second parts row of the front bumper's code, in another family.
    seed::addPart(*floor.db, "BMP-F01", "bmp-f01", "Front bumper, old", "FRONT", false);
    AssyRules rules = floor.rules();

    // A leading space and zeros and a trailing non-digit are dropped: " 05001x" loads car 5001,
    // and carText gives it back as "5001".
    const CarScan scan = rules.loadcar(QStringLiteral(" 05001x"));
    QCOMPARE(scan.outcome, CarScan::Outcome::Loaded);
    QCOMPARE(scan.carText, QStringLiteral("5001"));
    QVERIFY(rules.loadedCar());
    QCOMPARE(rules.loadedCar()->carId, car);
    QCOMPARE(rules.loadedCar()->cartype, QStringLiteral("BUMPER"));
    QCOMPARE(rules.loadedCar()->carcolour, red);

    // Every row in the car's colour; the bracket and the mirror cap get none.
    const PartRowPanel &panel = rules.panel();
    // lastrow is the index of the last row, so 2 means three rows: demands 2001, 2002 and 2005 of
    // the BUMPER family.
    QCOMPARE(panel.lastrow(), 2);
    // The row caption is code, " : ", description, five spaces, then colour. Both front rows share
    // code BMP-F01 and so show the same stock, 3. A row shown as "no plan" has plannedOk false.
    const struct
    {
        qint64 demand;
        const char *caption, *planned;
        bool ok;
        qint64 stock;
    } expected[] = {
        {frontDemand, "BMP-F01 : Front bumper     RED", "Mezzanine", true, 3},
        {rearDemand, "BMP-R01 : Rear bumper     RED", "Mezzanine", true, 2},
        {secondFrontDemand, "BMP-F01 : Front bumper     RED", "no plan", false, 3},
    };
    // Every row starts with no placed part and without the green mark.
    for (int k = 0; k < 3; ++k) {
        const PartRow &row = panel.row(k);
        QCOMPARE(row.demandId, expected[k].demand);
        QCOMPARE(row.caption(), QString::fromLatin1(expected[k].caption));
        QCOMPARE(row.plannedStatus, QString::fromLatin1(expected[k].planned));
        QCOMPARE(row.plannedOk, expected[k].ok);
        QCOMPARE(row.stock, std::optional<qint64>(expected[k].stock));
        QVERIFY(row.isEmpty());
        QVERIFY(!row.greenMark);
    }

    // After nextType switches to MIRROR, loading the same car again replaces the rows with that
    // family's. That is one mirror-cap row, with stock present but 0, since no spare of that part
    // was painted.
    rules.nextType();
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    QCOMPARE(panel.lastrow(), 0);
    QCOMPARE(panel.row(0).caption(), QStringLiteral("MIR-L01 : Mirror cap LH     RED"));
    QCOMPARE(panel.row(0).plannedStatus, QStringLiteral("no plan"));
    QCOMPARE(panel.row(0).stock, std::optional<qint64>(0));
}

// Completions are added in list order, one minute apart. The car is refused only when its latest
// BUMPER completion is Stock. A reject after an accept lets it load again, and neither Assembled
// nor another family's Stock refuses it.
void TestAssyRules::acceptedAtInspection_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QStringList>("completions");   // "family:status", oldest first
    QTest::addColumn<bool>("refused");
    const struct
    {
        const char *name;
        QStringList completions;
        bool refused;
    } cases[] = {
        {"none", {}, false},
        {"assembled", {"BUMPER:Assembled"}, false},
        {"accepted", {"BUMPER:Stock"}, true},
        {"accepted, then rejected", {"BUMPER:Stock", "BUMPER:Rejected QC"}, false},
        {"rejected, then accepted", {"BUMPER:Rejected QC", "BUMPER:Stock"}, true},
        {"another family accepted", {"MIRROR:Stock"}, false},
    };
    for (const auto &c : cases) {
        addEngineRowsNamed(c.name,
                           [&](QTestData &row) { row << c.completions << c.refused; });
    }
}

void TestAssyRules::acceptedAtInspection()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QStringList, completions);
    QFETCH(bool, refused);
    CarFloor floor(engine);
    // Completion n is stamped 08:00 plus n minutes, so the list order becomes the time order of
    // the rows.
    for (qsizetype n = 0; n < completions.size(); ++n) {
        const QStringList c = completions.at(n).split(':');
        floor.addCompletion(car, c.at(0), c.at(1), testDayAt("08:00").addSecs(60 * n));
    }
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(car)).outcome,
             refused ? CarScan::Outcome::AlreadyAccepted : CarScan::Outcome::Loaded);
    // A refused scan leaves no car loaded.
    QCOMPARE(rules.loadedCar().has_value(), !refused);
}

// Each row gives the scanned text, the outcome, and the carText read back. Text without digits
// reads as car 0, and a negative number is kept as it is; both give NoParts, as does a car with no
// demands. A fraction or a number beyond 32 bits gives NotANumber, and carText echoes the text.
void TestAssyRules::refusedCarScans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CarScan::Outcome>("outcome");
    QTest::addColumn<QString>("carText");
    QTest::newRow("empty box: car 0") << "" << CarScan::Outcome::NoParts << "0";
    QTest::newRow("no digits: car 0") << "abc" << CarScan::Outcome::NoParts << "0";
    QTest::newRow("negative") << "-5001" << CarScan::Outcome::NoParts << "-5001";
    QTest::newRow("car without demands") << "7777" << CarScan::Outcome::NoParts << "7777";
    QTest::newRow("fraction") << "5001.5" << CarScan::Outcome::NotANumber << "5001.5";
    QTest::newRow("beyond 32 bits") << "99999999999" << CarScan::Outcome::NotANumber
                                    << "99999999999";
}

void TestAssyRules::refusedCarScans()
{
    QFETCH(QString, text);
    QFETCH(CarScan::Outcome, outcome);
    QFETCH(QString, carText);
    CarFloor floor;
    AssyRules rules = floor.rules();
    // Car 5001 is loaded and row 1 is marked first. Each refused scan can then be shown to leave
    // that car, its three rows and the mark untouched.
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    rules.panel().toggleGreenMark(1);

    const CarScan scan = rules.loadcar(text);
    QCOMPARE(scan.outcome, outcome);
    QCOMPARE(scan.carText, carText);
    // The car loaded before stays, with its rows as they were.
    QCOMPARE(rules.loadedCar()->carId, car);
    QCOMPARE(rules.panel().lastrow(), 2);
    QVERIFY(rules.panel().row(1).greenMark);
}

void TestAssyRules::placingParts()
{
    QFETCH(TestStation::Engine, engine);
    CarFloor floor(engine);
    const qint64 spare = floor.addPaintedPart("BMP-F01", red, stock);
    const qint64 third = floor.addPaintedPart("BMP-F01", red, "Rework");
    const qint64 blue = floor.addPaintedPart("BMP-F01", "BLUE", stock);
    const qint64 rear = floor.addPaintedPart("BMP-R01", red, stock);
    AssyRules rules = floor.rules();

    // Before a car, a part is found but goes on no row.
    PartScan scan = rules.placepart(id(floor.frontPart));
    QCOMPARE(scan.outcome, PartScan::Outcome::NoRow);
    // The scan still reports the part's caption, which is single-spaced, unlike the five spaces of
    // a row caption.
    QCOMPARE(scan.caption, QStringLiteral("BMP-F01 : Front bumper RED"));

    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    // The order of entries matters because rows fill in scan order. third takes row 2, the
    // second-front row, even though it is in Rework with no demand. That leaves spare no free
    // BMP-F01 RED row. A trailing "x" is still read as the id, but ".5" makes the text NotFound.
    const struct
    {
        QString text;
        PartScan::Outcome outcome;
        int row;
    } scans[] = {
        {id(floor.frontPart), PartScan::Outcome::Placed, 0},
        // The same id again goes on no second row.
        {QStringLiteral(" 00") + id(floor.frontPart), PartScan::Outcome::AlreadyPlaced, 0},
        // Right code, other colour: no row.
        {id(blue), PartScan::Outcome::NoRow, -1},
        // Whatever its status or demand, a part of the code and colour goes on the next row.
        {id(third), PartScan::Outcome::Placed, 2},
        {id(spare), PartScan::Outcome::NoRow, -1},
        {id(rear) + QStringLiteral("x"), PartScan::Outcome::Placed, 1},
        {QStringLiteral("999999"), PartScan::Outcome::NotFound, -1},
        {QStringLiteral("abc"), PartScan::Outcome::NotFound, -1},
        {id(spare) + QStringLiteral(".5"), PartScan::Outcome::NotFound, -1},
    };
    for (const auto &s : scans) {
        scan = rules.placepart(s.text);
        // QVERIFY2 puts the scanned text into the failure message, so a failure names the entry
        // that failed.
        QVERIFY2(scan.outcome == s.outcome, qPrintable(s.text));
        QCOMPARE(scan.row, s.row);
    }
    const PartRowPanel &panel = rules.panel();
    QCOMPARE(panel.row(0).placedPart, std::optional<qint64>(floor.frontPart));
    QCOMPARE(panel.row(1).placedPart, std::optional<qint64>(rear));
    QCOMPARE(panel.row(2).placedPart, std::optional<qint64>(third));
    // A part scan writes nothing.
    QCOMPARE(floor.count("demand_audit"), 0);

    // cancel unloads the car and empties the panel. From then on a part scan finds no row.
    rules.cancel();
    QVERIFY(!rules.loadedCar());
    QVERIFY(!panel.hasRows());
    QCOMPARE(rules.placepart(id(spare)).outcome, PartScan::Outcome::NoRow);
}

void TestAssyRules::thirteenRowsThenAShorterCar()
{
    CarFloor floor;
    // Thirteen BMP-F01 RED demands, 3000 to 3012, all for car 6001.
    for (int n = 0; n < 13; ++n)
        floor.addDemand(3000 + n, 6001, "BMP-F01", red);
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar("6001").outcome, CarScan::Outcome::Loaded);
    PartRowPanel &panel = rules.panel();
    QCOMPARE(panel.lastrow(), 12);
    QCOMPARE(panel.row(12).demandId, 3012);
    // With nothing scrolled, row n's top is 1360 + n × 960, so row 12 sits at 1360 + 11520 =
    // 12880.
    QCOMPARE(panel.top(0), 1360);
    QCOMPARE(panel.top(12), 1360 + 12 * 960);

    // "DOWN" takes one more leading row out of sight each time; "UP" stops at the start.
    panel.down();
    panel.down();
    // After two downs, rows 0 and 1 are at hiddenTop and every later row moves up two places. Row
    // 2 sits at 1360 and row 12 at 1360 + 10 × 960.
    QCOMPARE(panel.top(0), PartRowPanel::hiddenTop);
    QCOMPARE(panel.top(1), PartRowPanel::hiddenTop);
    QCOMPARE(panel.top(2), 1360);
    QCOMPARE(panel.top(12), 1360 + 10 * 960);
    // Five ups after two downs: the last three stop at the start, so rowbase is back at 1360.
    for (int n = 0; n < 5; ++n)
        panel.up();
    QCOMPARE(panel.rowbase(), 1360);

    // The last rows take parts and marks like the first.
    for (int n = 0; n < 13; ++n)
        QCOMPARE(rules.placepart(id(floor.addPaintedPart("BMP-F01", red, stock))).row, n);
    // The two toggles mark rows 12 and 0. With the scroll below, the panel is left marked and
    // scrolled, so the next load can show that it resets both.
    rules.toggleGreenMark(12);
    rules.toggleGreenMark(0);
    QVERIFY(panel.row(12).greenMark);
    panel.down();

    // A shorter car: its own rows only, none taken, none marked, at the top.
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    QCOMPARE(panel.lastrow(), 2);
    for (const PartRow &row : panel.rows()) {
        QVERIFY(row.isEmpty());
        QVERIFY(!row.greenMark);
    }
    // The new load also puts rowbase back at the start.
    QCOMPARE(panel.rowbase(), 1360);
}

void TestAssyRules::theLoadedCarStaysWhileFamilyAndBadgeChange()
{
    CarFloor floor;
    // Badge 7 maps to clock 1077. Its users row gives the signed-on text "first last - clock".
    floor.db->insert("users", {{"clock", "1077"}, {"first", "Bob"}, {"last", "Grant"}});
    floor.st.session().badges.setUserCode(7, "1077");
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    QCOMPARE(rules.placepart(id(floor.frontPart)).outcome, PartScan::Outcome::Placed);

    // nextType moves the selector to MIRROR, yet the loaded car keeps cartype BUMPER and its three
    // rows. The new family only applies at the next loadcar.
    rules.nextType();
    QCOMPARE(rules.scanBadge("7"), BadgeScan::Accepted);
    QCOMPARE(floor.st.signedOn().myuser, QStringLiteral("Bob Grant - 1077"));
    QCOMPARE(rules.loadedCar()->cartype, QStringLiteral("BUMPER"));
    QCOMPARE(rules.panel().lastrow(), 2);

    // The picture button still acts on the car loaded, as the operator now signed on.
    QCOMPARE(rules.scrapOrRework(ScrapMode::Rework, pickedDefect()).outcome,
             ScrapOutcome::Outcome::Written);
    // The history row carries the operator signed on at the moment of the press, not the one
    // signed on when the car was loaded.
    QCOMPARE(floor.history().first().text("user_id"), QStringLiteral("Bob Grant - 1077"));
}

void TestAssyRules::scrapOrRework_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("demandLink");   // the part's before the press
    QTest::addColumn<QString>("historyLink"); // its history_id before; "" none
    QTest::addColumn<int>("route");           // its jig's; 0: the jig is gone
    QTest::addColumn<QStringList>("slotWords");   // of the front demand afterwards
    QTest::addColumn<QString>("historyAfter");
    QTest::addColumn<QString>("auditDemand"); // the history row's demand; "" none
    QTest::addColumn<int>("auditRoute");
    // Scrap writes "Rejected" and rework writes "Rework" into the front demand's slot numbered by
    // the jig's route. Route 1 scrap makes slot 1 Rejected, and route 3 rework makes slot 3
    // Rework. With the jig deleted, slot 2 and audit route 2 are used. Link 999 has no demand row,
    // so the slots stay and the audit gets no demand, yet history_id becomes 999. A part already
    // off its demand keeps its history_id.
    const struct
    {
        const char *name;
        ScrapMode mode;
        qint64 link;
        const char *historyBefore;
        int route;
        QStringList slotWords;
        const char *historyAfter, *auditDemand;
        int auditRoute;
    } cases[] = {
        {"scrap, real demand", ScrapMode::Scrap, frontDemand, "", 1,
         {"Rejected", "p2", "p3", "p4"}, "2001", "2001", 1},
        {"rework, real demand, route 3", ScrapMode::Rework, frontDemand, "", 3,
         {"p1", "p2", "Rework", "p4"}, "2001", "2001", 3},
        {"scrap, jig gone", ScrapMode::Scrap, frontDemand, "", 0,
         {"p1", "Rejected", "p3", "p4"}, "2001", "2001", 2},
        {"scrap, no demand row", ScrapMode::Scrap, 999, "", 1, {"p1", "p2", "p3", "p4"},
         "999", "", 1},
        // A part taken off its demand before keeps the demand it left then.
        {"rework, taken off before", ScrapMode::Rework, 0, "2001", 1, {"p1", "p2", "p3", "p4"},
         "2001", "", 1},
    };
    for (const auto &c : cases) {
        addEngineRowsNamed(c.name, [&](QTestData &row) {
            row << int(c.mode) << c.link << QString::fromLatin1(c.historyBefore) << c.route
                << c.slotWords << QString::fromLatin1(c.historyAfter)
                << QString::fromLatin1(c.auditDemand) << c.auditRoute;
        });
    }
}

void TestAssyRules::scrapOrRework()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, mode);
    QFETCH(qint64, demandLink);
    QFETCH(QString, historyLink);
    QFETCH(int, route);
    QFETCH(QStringList, slotWords);
    QFETCH(QString, historyAfter);
    QFETCH(QString, auditDemand);
    QFETCH(int, auditRoute);
    CarFloor floor(engine);
    // qMax(route, 1) means the part is always made on a real jig. Route 0 only marks the case
    // whose jig is deleted after the scan.
    const qint64 part = floor.addPaintedPart("BMP-F01", red, stock, demandLink, true,
                                             qMax(route, 1));
    // history_id is written only for the case that starts with one.
    if (!historyLink.isEmpty())
        floor.db->update("jig_detail", part, {{"history_id", historyLink.toLongLong()}});
    AssyRules rules = floor.rules();
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    QCOMPARE(rules.placepart(id(part)).outcome, PartScan::Outcome::Placed);
    // The jig is deleted after the part is placed, so the press meets a part whose jig no longer
    // exists.
    if (route == 0)
        floor.db->exec("DELETE FROM jig_header WHERE id=?", {floor.part(part).integer("jig_id")});
    const ScrapMode scrapMode = ScrapMode(mode);
    QCOMPARE(rules.scrapOrRework(scrapMode, pickedDefect()).outcome,
             ScrapOutcome::Outcome::Written);

    const QString word = scrapMode == ScrapMode::Scrap ? "Rejected" : "Rework";
    const Row row = floor.part(part);
    QCOMPARE(row.text("status"), word);
    // demand_id is cleared to 0 in every case. history_id takes the demand the part left, or keeps
    // its earlier value when it was on none.
    QCOMPARE(row.integer("demand_id"), 0);
    QCOMPARE(row.text("history_id"), historyAfter);
    QCOMPARE(slotsOf(*floor.db, frontDemand), slotWords);

    const Recordset history = floor.history();
    // There is exactly one history row. It names the part and one part, carries the cell as both
    // location and line, and is stamped with the floor's clock time of 10:00.
    QCOMPARE(history.size(), 1);
    const Row &audit = history.first();
    QCOMPARE(audit.text("demand_id"), auditDemand);
    QCOMPARE(audit.text("status"), word);
    QCOMPARE(audit.text("location"), AssemblyFloor::cell);
    QCOMPARE(audit.text("line"), AssemblyFloor::cell);
    QCOMPARE(audit.text("user_id"), AssemblyFloor::user);
    QCOMPARE(audit.integer("jig_detail_id"), part);
    QCOMPARE(audit.integer("route_sequence"), auditRoute);
    QCOMPARE(audit.integer("parts"), 1);
    QCOMPARE(audit.dateTime("timestamp"), testDayAt("10:00"));

    const Recordset defects = floor.db->query("SELECT * FROM defectsfound");
    QCOMPARE(defects.size(), 1);
    QCOMPARE(defects.first().integer("jig_detail_id"), part);
    QCOMPARE(defects.first().text("defect"), QStringLiteral("Scratch"));
    // The defect's condition is the mode's text, the same word AssyRules::scrapModeText gives for
    // this mode.
    QCOMPARE(defects.first().text("condition"), AssyRules::scrapModeText(scrapMode));
    QCOMPARE(defects.first().text("location"), AssemblyFloor::cell);

    // The part has left the car's rows, and a second press finds it no longer on the car.
    QVERIFY(!rules.panel().rowHolding(part));
    QCOMPARE(rules.scrapOrRework(scrapMode, pickedDefect()).outcome,
             ScrapOutcome::Outcome::NotOnCar);
    // The refused second press adds no second history row.
    QCOMPARE(floor.count("demand_audit"), 1);
}

void TestAssyRules::scrapOrReworkRefusals()
{
    QFETCH(TestStation::Engine, engine);
    CarFloor floor(engine);
    const qint64 blue = floor.addPaintedPart("BMP-F01", "BLUE", stock);
    AssyRules rules = floor.rules();
    const qint64 part = floor.frontPart;
    // before is taken once, and each refused press below is compared with it, so any write made by
    // a refused press would show.
    const Written before = written(floor, part);

    // Nothing scanned, no car, a part on no row of the car.
    QVERIFY(!rules.anyPartScanned());
    QCOMPARE(rules.scrapOrRework(ScrapMode::Scrap, pickedDefect()).outcome,
             ScrapOutcome::Outcome::NotOnCar);
    // A part scanned with no car loaded still counts as scanned, but it is on no car.
    rules.placepart(id(part));
    QVERIFY(rules.anyPartScanned());
    QCOMPARE(rules.scrapOrRework(ScrapMode::Scrap, pickedDefect()).outcome,
             ScrapOutcome::Outcome::NotOnCar);
    QCOMPARE(rules.loadcar(id(car)).outcome, CarScan::Outcome::Loaded);
    // The blue part fits no row, so the press refuses it. The front part scanned after it becomes
    // the part the next press acts on.
    rules.placepart(id(blue));
    QCOMPARE(rules.scrapOrRework(ScrapMode::Scrap, pickedDefect()).outcome,
             ScrapOutcome::Outcome::NotOnCar);

    // On the car, but the scrap analysis closed without a defect.
    rules.placepart(id(part));
    QCOMPARE(rules.scrapOrRework(ScrapMode::Scrap, ScrapResult{}).outcome,
             ScrapOutcome::Outcome::NoDefect);
    compareUnchanged(written(floor, part), before);

    // Another station moved the part since its scan: nothing of the press stands, not even
    // the defect.
    floor.db->update("jig_detail", part, {{"status", "Assembled"}});
    QCOMPARE(rules.scrapOrRework(ScrapMode::Scrap, pickedDefect()).outcome,
             ScrapOutcome::Outcome::ChangedElsewhere);
    Written moved = before;
    moved.status = QStringLiteral("Assembled");
    compareUnchanged(written(floor, part), moved);
    QCOMPARE(slotsOf(*floor.db, frontDemand), (QStringList{"p1", "p2", "p3", "p4"}));

    // With the part row deleted the press gives PartGone. The zero counts show that none of the
    // refused presses wrote a history or defect row.
    floor.db->exec("DELETE FROM jig_detail WHERE id=?", {part});
    QCOMPARE(rules.scrapOrRework(ScrapMode::Scrap, pickedDefect()).outcome,
             ScrapOutcome::Outcome::PartGone);
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(floor.count("defectsfound"), 0);

    // After Cancel no car is loaded.
    rules.cancel();
    QCOMPARE(rules.scrapOrRework(ScrapMode::Scrap, pickedDefect()).outcome,
             ScrapOutcome::Outcome::NotOnCar);
}

QTEST_MAIN(TestAssyRules)
#include "tst_assyrules.moc"
