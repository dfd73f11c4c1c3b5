/*
 * Tests the relabel of a mis-labelled part at a stock cell. RelabelRules reads the part set-ups,
 * colours and the old part's jig, and takes a picked code and colour. printLabel then marks the
 * old part "Mis-label" and makes a one-part "Reprint" jig holding the new part. It also writes two
 * history rows, may change the old demand's route slot, and writes one label file. RelabelFloor
 * seeds a shared floor for each engine and pins the clock to 10:00 of the test day; rules() reads
 * it in the order readParts, readAllColours, readOldJigId, and choose() then picks a code and
 * colour. Other tests cover refusals, a part relabelled twice, a transaction failing half way, the
 * RelabelScreen's grids and font, and opening the screen from the status change screen through
 * ModalScript.
 */
#include "demandslots.h"
#include "testfloor.h"
#include "teststation.h"

#include "floor/pickers.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "seed.h"
#include "status/relabel.h"
#include "status/statuschangerules.h"
#include "status/statusscreens.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

namespace {

const QString stores = QStringLiteral("Stores");
const QString annLee = QStringLiteral("Ann Lee - 1042");
constexpr qint64 oldDemand = 1500;

// A stock cell with the part set-ups of three codes (the grille's last route step kept for
// one colour, then again for it, then for every colour), colours, the grille's demands, and a
// demand whose slots hold "p1" .. "p4" for the part to relabel.
struct RelabelFloor : TestFloor
{
    // Labels go to the station's label folder with a trailing slash, and the printer name is the
    // label file's prefix, "TestPrinter_<new part id>.txt". The operator signed on may relabel, so
    // presses succeed unless a test takes the right away.
    explicit RelabelFloor(TestStation::Engine engine = TestStation::Engine::SQLite)
        : TestFloor(engine, stores, QStringLiteral("STATUS"))
    {
        Clock::pin(testDayAt("10:00"));
        st.settings().labeldrive = st.labelFolder() + QLatin1Char('/');
        st.settings().myprinter = QStringLiteral("TestPrinter");
        st.signedOn() = Operator{annLee, true};
        seed::addPartSetup(*db, "BMP-F01", "Front bumper", "JX", "LINE1", "All", "Body", 2, 1,
                           true);
        seed::addPartSetup(*db, "BMP-F01", "Front bumper LH", "JX", "LINE2", "All", "Body", 2,
                           1, true);
        seed::addPartSetup(*db, "GRL-01", "Grille", "JG", "LINE1", "Black", "Body", 1, 1, false);
        // The second Black set-up of GRL-01 on LINE1 is entered after the first; the relabel table
        // expects route 3 for Black and 4 for any other colour.
        seed::addPartSetup(*db, "GRL-01", "Grille", "JG", "LINE1", "Black", "Body", 2, 1, true);
        seed::addPartSetup(*db, "GRL-01", "Grille", "JG", "LINE2", "Black", "Body", 3, 1, true);
        seed::addPartSetup(*db, "GRL-01", "Grille", "JG", "LINE2", "All", "Body", 4, 1, true);
        seed::addPartSetup(*db, "SPL-01", "Spoiler", "JS", "LINE2", "All", "Body", 1, 1, false);
        seed::addColour(*db, "Black", "B1", "NA");
        seed::addColour(*db, "White", "W1", "NA");
        // Flame red has no code, so the colour grid shows an empty code cell for it.
        seed::addColour(*db, "Flame red", QString(), "NA");
        // GRL-01's demands are only in Black and White, so picking it narrows the colour grid to
        // those two.
        seed::addDemand(*db, 1001, 1, "GRL-01", "Black", "B1");
        seed::addDemand(*db, 1002, 2, "GRL-01", "White", "W1");
        seed::addDemand(*db, 1003, 3, "GRL-01", "Black", "B1");
        addDemandWithSlots(*db, oldDemand);
    }

    // A jig of three bumpers; the middle one is the part to relabel. Route 0: none.
    qint64 addOldPart(qint64 demandId, int route = 3)
    {
        // Index 1 is the middle of the three positions, the part to relabel.
        return addOldJig(demandId, route).partIds.at(1);
    }

    seed::JigIds addOldJig(qint64 demandId, int route = 3)
    {
        seed::Jig j;
        j.line = QStringLiteral("LINE1");
        j.jigcode = QStringLiteral("JX");
        j.description = QStringLiteral("Front bumper");
        j.colour = QStringLiteral("Flame red");
        j.route = route;
        j.fcastin = testDayAt("08:00");
        j.planStatus = 3;
        // The outer two parts belong to demand 999 and the middle one to demandId; all three start
        // as "Unloaded".
        for (const qint64 demand : {qint64(999), demandId, qint64(999)})
            j.positions.append(seed::Position{"BMP-F01", demand, 1, "Unloaded", true});
        const seed::JigIds ids = seed::addJig(*db, j);
        // Route 0 stands for no route, so the header's route_sequence is set to NULL after
        // seeding.
        if (route == 0)
            db->exec("UPDATE jig_header SET route_sequence=NULL WHERE id=?", {ids.jigId});
        // Kept so that tests can compare it with rules.oldJigId() and the jigcheck rows.
        oldJigId = ids.jigId;
        return ids;
    }

    RelabelRules rules(qint32 partId)
    {
        RelabelRules r(*db, stores, st.settings(), st.signedOn(), partId);
        r.readParts();
        r.readAllColours();
        r.readOldJigId();
        return r;
    }

    QList<qint64> counts()
    {
        // Row counts of the four tables a relabel writes; tests compare them before and after a
        // press to show that nothing was written.
        return {count("jig_header"), count("jig_detail"), count("demand_audit"), count("plan")};
    }

    QStringList labelFiles() const
    {
        return QDir(st.labelFolder()).entryList(QDir::Files);
    }

    qint64 oldJigId = 0;
};

// Index in rules.parts(), or -1 when the code is absent; choose then fails its QVERIFY on
// pickPart.
int partIndex(const RelabelRules &rules, const QString &code)
{
    for (int i = 0; i < rules.parts().size(); ++i) {
        if (rules.parts().at(i).code == code)
            return i;
    }
    return -1;
}

int colourIndex(const RelabelRules &rules, const QString &colour)
{
    for (int i = 0; i < rules.colours().size(); ++i) {
        if (rules.colours().at(i).colour == colour)
            return i;
    }
    return -1;
}

// The part, then a colour of its demands, else of all colours.
void choose(RelabelRules &rules, const QString &code, const QString &colour)
{
    QVERIFY(rules.pickPart(partIndex(rules, code)));
    // Narrows the colours to the part's demands; if the wanted colour is not among them, all
    // colours are read again. For example, SPL-01 has no demands, so "White" is found only in the
    // full list.
    rules.readPartColours();
    if (colourIndex(rules, colour) < 0)
        rules.readAllColours();
    QVERIFY(rules.pickColour(colourIndex(rules, colour)));
}

// Includes row 0, the grid's header, so lists start with the column title.
QStringList columnTexts(const FlexGrid &grid, int c)
{
    QStringList texts;
    for (int r = 0; r < grid.rows(); ++r)
        texts.append(grid.text(r, c));
    return texts;
}

FlexGrid *grid(QWidget *s, const char *name)
{
    return control<FlexGrid>(s, QString::fromLatin1(name));
}

QPushButton *button(QWidget *s, const char *name)
{
    return control<QPushButton>(s, QString::fromLatin1(name));
}

QLabel *label(QWidget *s, const char *name)
{
    return control<QLabel>(s, QString::fromLatin1(name));
}

int rowOf(const FlexGrid &grid, const QString &text)
{
    // Row number in the grid, header included, for passing to touch; -1 when the text is not in
    // column 0.
    return int(columnTexts(grid, 0).indexOf(text));
}

} // namespace

class TestRelabel : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void relabel_data();
    void relabel();
    void refused_data();
    void refused();
    void relabelledOnce_data();
    void relabelledOnce();
    void failureHalfWayLeavesNothing_data() { addEngineColumn(); addEngineRows(); }
    void failureHalfWayLeavesNothing();
    void showAllColoursTwice();
    void touchesThatPickNothing();
    void choiceLineFont_data();
    void choiceLineFont();
    void fromTheStatusChangeScreen();
};

void TestRelabel::cleanup()
{
    closeAllScreens();
}

void TestRelabel::relabel_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<int>("oldRoute");          // 0: the old part's jig has none
    QTest::addColumn<qint64>("demandId");       // the old part's
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<qint64>("route");
    QTest::addColumn<qint64>("historyDemand");  // the old part's history row
    QTest::addColumn<QString>("slot");          // route step 3 of the old demand afterwards
    const struct
    {
        const char *name;
        int oldRoute;
        qint64 demandId;
        const char *code, *colour;
        qint64 route, historyDemand;
        const char *slot;
    } cases[] = {
        // The set-ups would give 4: the old part's own route wins.
        {"route of the old part", 3, oldDemand, "GRL-01", "White", 3, oldDemand, "Mis-label"},
        {"set-up of the colour, latest entered", 0, 999, "GRL-01", "Black", 3, 999, "p3"},
        {"set-up of any colour", 0, 0, "GRL-01", "White", 4, 999, "p3"},
        {"no set-up of a last step", 0, 999, "SPL-01", "White", 2, 999, "p3"},
        // Without a route the old demand's row is saved unchanged.
        {"real demand without route", 0, oldDemand, "GRL-01", "Black", 3, oldDemand, "p3"},
    };
    for (const auto &c : cases) {
        // Adds every case once per engine, named after the case.
        addEngineRowsNamed(c.name, [&](QTestData &row) {
            row << c.oldRoute << c.demandId << QString::fromLatin1(c.code)
                << QString::fromLatin1(c.colour) << c.route << c.historyDemand
                << QString::fromLatin1(c.slot);
        });
    }
}

void TestRelabel::relabel()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, oldRoute);
    QFETCH(qint64, demandId);
    QFETCH(QString, code);
    QFETCH(QString, colour);
    QFETCH(qint64, route);
    QFETCH(qint64, historyDemand);
    QFETCH(QString, slot);
    RelabelFloor floor(engine);
    const seed::JigIds oldJig = floor.addOldJig(demandId, oldRoute);
    const qint64 oldId = oldJig.partIds.at(1);
    // The plan row count before the press; the reprint jig must add none.
    const qint64 plans = floor.count("plan");
    RelabelRules rules = floor.rules(qint32(oldId));
    QCOMPARE(rules.oldJigId(), floor.oldJigId);
    choose(rules, code, colour);
    const QString description = rules.description();

    const RelabelResult result = rules.printLabel();
    QVERIFY2(result.done(), qPrintable(result.refusal));
    QCOMPARE(result.route, route);

    QCOMPARE(floor.part(oldId).text("status"), QStringLiteral("Mis-label"));
    // Route step 3 of the old demand becomes "Mis-label" only in the first case, where the old
    // part belongs to that demand and its jig has route 3; in all other cases the slots keep "p1"
    // to "p4".
    QCOMPARE(slotsOf(*floor.db, oldDemand), (QStringList{"p1", "p2", slot, "p4"}));
    const Row jig = floor.db->query("SELECT * FROM jig_header WHERE id=?", {result.newJigId})
                        .first();
    QCOMPARE((QStringList{jig.text("jigcode"), jig.text("status"), jig.text("description"),
                          jig.text("colour"), jig.text("line"), jig.text("batchtype")}),
             (QStringList{"Reprint", "Mis-label", description, colour, "Reprint", "1p"}));
    QCOMPARE(jig.integer("route_sequence"), route);
    QCOMPARE(jig.number("runrate"), 1.0);
    QCOMPARE(floor.count("plan"), plans);   // the reprint jig is never planned
    const Row part = floor.part(result.newPartId);
    QCOMPARE(part.integer("jig_id"), result.newJigId);
    QCOMPARE(part.text("code"), code);
    QCOMPARE(part.text("status"), stores);
    // The new part's demand is 999 in every case, whatever the old part's demand was.
    QCOMPARE(part.integer("demand_id"), 999);
    QVERIFY(part.flag("lastprocess"));
    QCOMPARE(part.integer("parts"), 1);

    const Recordset history = floor.history();
    QCOMPARE(history.size(), 2);
    // The new part's "OK" row at "Stores reprint" comes first, then the old part's "Mis-label" row
    // at the cell; both carry the relabel's route.
    const QList<std::tuple<qint64, QString, QString, qint64>> expected = {
        {999, "Stores reprint", "OK", result.newPartId},
        {historyDemand, stores, "Mis-label", oldId}};
    for (int i = 0; i < 2; ++i) {
        const Row &r = history.at(i);
        const auto &[demand, location, status, partId] = expected.at(i);
        QCOMPARE(r.integer("demand_id"), demand);
        QCOMPARE(r.text("location"), location);
        QCOMPARE(r.text("status"), status);
        QCOMPARE(r.integer("jig_detail_id"), partId);
        QCOMPARE(r.text("user_id"), annLee);
        QCOMPARE(r.integer("route_sequence"), route);
        QCOMPARE(r.text("line"), stores);
        QCOMPARE(r.integer("parts"), 1);
        QCOMPARE(r.dateTime("timestamp"), testDayAt("10:00"));
    }

    // One label line for the new part, in a file named after it.
    QVERIFY2(result.label.ok(), qPrintable(result.label.error));
    // The file is named after the printer and the new part's id, and it holds a single CRLF-ended
    // line.
    const QString name = QStringLiteral("TestPrinter_%1.txt").arg(result.newPartId);
    QCOMPARE(floor.labelFiles(), QStringList{name});
    QFile file(QDir(floor.st.labelFolder()).filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
             QStringList{QStringLiteral("%1|%2|%3|****RL****|05-Mar-2024|%4")
                             .arg(result.newPartId).arg(description, colour, code)});

    // The old jig's parts in their order, the relabelled one among them.
    const QVector<JigCheckRow> check = rules.jigcheck();
    QStringList checked;
    for (const JigCheckRow &row : check) {
        QCOMPARE(row.jigId, floor.oldJigId);
        checked.append(QStringLiteral("%1 %2 %3").arg(row.partId).arg(row.description,
                                                                      row.status));
    }
    QCOMPARE(checked, (QStringList{
                          QStringLiteral("%1 Front bumper Unloaded").arg(oldJig.partIds.at(0)),
                          QStringLiteral("%1 Front bumper Mis-label").arg(oldId),
                          QStringLiteral("%1 Front bumper Unloaded").arg(oldJig.partIds.at(2))}));

    // The new part, looked up at a stock cell, has its code's description though its reprint
    // jig's line has no set-up.
    StatusChangeRules lookup(*floor.db, stores, floor.st.settings(), floor.st.signedOn(),
                             floor.st.session().badges);
    // A lookup by the new part's id as text, the same way a stock cell finds a typed part.
    const std::optional<StatusPart> found = lookup.lookUp(QString::number(result.newPartId));
    QVERIFY(found);
    QCOMPARE(found->caption(), description + QLatin1Char(' ') + colour);

    // The part handed over is let go: a second press makes nothing.
    const QList<qint64> before = floor.counts();
    // After a successful press the rules hold no part, so a second press is refused as not found
    // and no table count changes.
    QCOMPARE(rules.printLabel().refusal, StatusChangeRules::notFoundMessage);
    QCOMPARE(floor.counts(), before);
}

void TestRelabel::refused_data()
{
    QTest::addColumn<QString>("handedOver");   // "part", "0" or "987"
    QTest::addColumn<QString>("code");         // picked; empty: none
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("canrelabel");      // of whoever is signed on at the press
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no right") << "part" << "GRL-01" << "Black" << false
                              << RelabelRules::noRightMessage;
    QTest::newRow("nothing picked") << "part" << "" << "" << true
                                    << RelabelRules::selectPartMessage;
    QTest::newRow("no colour") << "part" << "GRL-01" << "" << true
                               << RelabelRules::selectColourMessage;
    QTest::newRow("no part handed over") << "0" << "GRL-01" << "Black" << true
                                         << StatusChangeRules::notFoundMessage;
    QTest::newRow("unknown part") << "987" << "GRL-01" << "Black" << true
                                  << StatusChangeRules::notFoundMessage;
}

void TestRelabel::refused()
{
    QFETCH(QString, handedOver);
    QFETCH(QString, code);
    QFETCH(QString, colour);
    QFETCH(bool, canrelabel);
    QFETCH(QString, refusal);
    RelabelFloor floor;
    const qint64 oldId = floor.addOldPart(oldDemand);
    // "0" and "987" are handed over as ids that match no seeded part.
    const qint32 partId = handedOver == QLatin1String("part") ? qint32(oldId)
                                                              : qint32(handedOver.toInt());
    RelabelRules rules = floor.rules(partId);
    if (!code.isEmpty()) {
        QVERIFY(rules.pickPart(partIndex(rules, code)));
        rules.readPartColours();
        if (!colour.isEmpty())
            QVERIFY(rules.pickColour(colourIndex(rules, colour)));
    }
    // The right is the one of the operator signed on now, not at the screen's opening.
    floor.st.signedOn().canrelabel = canrelabel;
    // Counts taken before the press; a refused press must leave them, the old part's status, the
    // slots and the label folder as they were.
    const QList<qint64> before = floor.counts();
    QCOMPARE(rules.printLabel().refusal, refusal);
    QCOMPARE(floor.counts(), before);
    QCOMPARE(floor.part(oldId).text("status"), QStringLiteral("Unloaded"));
    QCOMPARE(slotsOf(*floor.db, oldDemand), (QStringList{"p1", "p2", "p3", "p4"}));
    QCOMPARE(floor.labelFiles(), QStringList{});
}

void TestRelabel::relabelledOnce_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("before");
    addEngineRowsWith({"at another station", "before the opening"});
}

// One physical part gets one new label: a part relabelled at another station since this
// screen read it, or relabelled before, is refused and nothing is written.
void TestRelabel::relabelledOnce()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, before);
    RelabelFloor floor(engine);
    const qint64 oldId = floor.addOldPart(oldDemand);
    // A second connection with its own RelabelRules stands for another station relabelling the
    // same part.
    auto other = floor.st.openDb();
    RelabelRules theirs(*other, stores, floor.st.settings(), floor.st.signedOn(), qint32(oldId));
    theirs.readParts();
    theirs.readAllColours();
    theirs.readOldJigId();
    choose(theirs, "GRL-01", "Black");
    const bool elsewhere = before == QLatin1String("at another station");
    RelabelResult made;
    // "before the opening": the other station prints before this screen reads the part.
    if (!elsewhere)
        made = theirs.printLabel();
    RelabelRules rules = floor.rules(qint32(oldId));
    choose(rules, "GRL-01", "White");
    // "at another station": the other station prints after this screen read the part but before
    // its press.
    if (elsewhere)
        made = theirs.printLabel();
    QVERIFY(made.done());
    const QList<qint64> counts = floor.counts();
    const QStringList files = floor.labelFiles();

    // Refused before: the refusal names the part made in its place.
    QCOMPARE(rules.printLabel().refusal,
             elsewhere ? RelabelRules::changedElsewhereMessage
                       : QStringLiteral("This part has already been relabelled as part %1.")
                             .arg(made.newPartId));
    QCOMPARE(floor.counts(), counts);
    QCOMPARE(floor.labelFiles(), files);
    // Exactly one "Mis-label" history row exists, the one from the successful relabel.
    QCOMPARE(rowCount(*floor.db, "demand_audit", "status = 'Mis-label'"), 1);
    QCOMPARE(floor.part(oldId).text("status"), QStringLiteral("Mis-label"));
}

// "Print Label" is one transaction: a write that fails half way leaves nothing of it.
void TestRelabel::failureHalfWayLeavesNothing()
{
    QFETCH(TestStation::Engine, engine);
    RelabelFloor floor(engine);
    const qint64 oldId = floor.addOldPart(oldDemand);
    // The history takes one row per part and word: the old part has its "Mis-label" row
    // already, so the last statement of the relabel fails.
    floor.db->exec("CREATE UNIQUE INDEX test_once ON demand_audit (jig_detail_id, status)");
    // A prior "Mis-label" row for the old part makes the relabel's own insert break the unique
    // index.
    floor.db->insert("demand_audit", {{"jig_detail_id", oldId}, {"status", "Mis-label"},
                                      {"location", "earlier"}});
    RelabelRules rules = floor.rules(qint32(oldId));
    choose(rules, "GRL-01", "White");
    const QList<qint64> counts = floor.counts();

    // printLabel throws Fault instead of returning a refusal, and nothing written before the
    // failure remains.
    QVERIFY_THROWS_EXCEPTION(Fault, rules.printLabel());
    QCOMPARE(floor.counts(), counts);
    QCOMPARE(floor.part(oldId).text("status"), QStringLiteral("Unloaded"));
    QCOMPARE(slotsOf(*floor.db, oldDemand), (QStringList{"p1", "p2", "p3", "p4"}));
    QCOMPARE(floor.labelFiles(), QStringList{});
    // The connection goes on working, and the part can be relabelled.
    floor.db->exec("DROP INDEX test_once");
    floor.db->exec("DELETE FROM demand_audit");
    QVERIFY(rules.printLabel().done());
    QCOMPARE(floor.part(oldId).text("status"), QStringLiteral("Mis-label"));
}

void TestRelabel::showAllColoursTwice()
{
    RelabelFloor floor;
    const qint64 oldId = floor.addOldPart(oldDemand);
    RelabelScreen screen(floor.st.context(), qint32(oldId), QStringLiteral("Front bumper"));
    screen.show();
    FlexGrid *colours = grid(&screen, "coloursgrid");
    // All colours are listed as Black, Flame red, White, which is not the order they were seeded
    // in.
    const QStringList all{"Colour", "Black", "Flame red", "White"};
    QCOMPARE(columnTexts(*colours, 0), all);
    QCOMPARE(columnTexts(*colours, 1), (QStringList{"Code", "B1", "", "W1"}));

    // Command3 shows the parts grid; touching GRL-01 narrows the colour grid to its demands'
    // colours.
    button(&screen, "Command3")->click();
    FlexGrid *parts = grid(&screen, "partsgrid");
    QVERIFY(parts->touch(rowOf(*parts, QStringLiteral("GRL-01")), 0));
    QCOMPARE(columnTexts(*colours, 0), (QStringList{"Colour", "Black", "White"}));

    // Command8 refills the colour grid with every colour; pressing it twice still leaves all
    // colours, and the grid stays hidden while the parts grid is shown.
    button(&screen, "Command8")->click();
    button(&screen, "Command8")->click();
    QCOMPARE(columnTexts(*colours, 0), all);
    QVERIFY(colours->isHidden());   // not brought to the front
}

void TestRelabel::touchesThatPickNothing()
{
    RelabelFloor floor;
    const qint64 oldId = floor.addOldPart(oldDemand);
    RelabelScreen screen(floor.st.context(), qint32(oldId), QStringLiteral("Front bumper"));
    screen.show();
    FlexGrid *parts = grid(&screen, "partsgrid");
    FlexGrid *colours = grid(&screen, "coloursgrid");
    // Command3 shows the parts grid alone, together with the Command7 and Command6 buttons.
    button(&screen, "Command3")->click();
    QVERIFY(parts->isVisible() && !colours->isVisible());
    QVERIFY(button(&screen, "Command7")->isVisible() && button(&screen, "Command6")->isVisible());
    // Every code of every cell, once for each of its descriptions.
    QCOMPARE(columnTexts(*parts, 0),
             (QStringList{"Code", "BMP-F01", "BMP-F01", "GRL-01", "SPL-01"}));
    QCOMPARE(columnTexts(*parts, 1),
             (QStringList{"Description", "Front bumper", "Front bumper LH", "Grille", "Spoiler"}));
    // Width of the description column in the grid's own units.
    QCOMPARE(parts->colWidth(1), 12000);

    // The header is no part: nothing becomes "Code".
    QVERIFY(parts->touch(0, 0));
    QCOMPARE(label(&screen, "Label8")->text(), QString());
    // With nothing picked the code is a single blank, not an empty string.
    QCOMPARE(screen.rules().code(), QStringLiteral(" "));

    // A part without demands leaves an empty colour grid, whose touch picks nothing.
    QVERIFY(parts->touch(rowOf(*parts, QStringLiteral("SPL-01")), 1));
    QCOMPARE(label(&screen, "Label8")->text(), QStringLiteral("SPL-01:Spoiler: "));
    button(&screen, "Command4")->click();
    // One row means only the header, since SPL-01 has no demands.
    QCOMPARE(colours->rows(), 1);
    QVERIFY(colours->touch(0, 0));
    QCOMPARE(screen.rules().colour(), QStringLiteral(" "));
    QCOMPARE(label(&screen, "Label8")->text(), QStringLiteral("SPL-01:Spoiler: "));
}

void TestRelabel::choiceLineFont_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("fitted");   // the size of the line's fit, before the label's limit
    // "A:B:Black" is 9 characters (84 points), "...:Black" of 54 characters 14 points.
    QTest::newRow("short line") << "A" << 84;
    QTest::newRow("54 characters") << QString(33, QLatin1Char('C')) << 14;
}

void TestRelabel::choiceLineFont()
{
    QFETCH(QString, code);
    QFETCH(int, fitted);
    RelabelFloor floor;
    // For the long case the line is 33 "C" characters, ":", the 14 characters of "Long part name",
    // ":" and "Black": 33+1+14+1+5 = 54 characters.
    seed::addPartSetup(*floor.db, code, code == QLatin1String("A") ? "B" : "Long part name",
                       "JZ", "LINE1", "All", "Body", 1, 1, true);
    const qint64 oldId = floor.addOldPart(oldDemand);
    RelabelScreen screen(floor.st.context(), qint32(oldId), QStringLiteral("Front bumper"));
    screen.show();
    FlexGrid *parts = grid(&screen, "partsgrid");
    button(&screen, "Command3")->click();
    QVERIFY(parts->touch(rowOf(*parts, code), 0));
    // Command8 lists all colours, because the added code has no demands to narrow them.
    button(&screen, "Command8")->click();
    button(&screen, "Command4")->click();
    FlexGrid *colours = grid(&screen, "coloursgrid");
    QVERIFY(colours->touch(rowOf(*colours, QStringLiteral("Black")), 0));

    QLabel *line = label(&screen, "Label8");
    QCOMPARE(choiceLineFontSize(line->text()), fitted);
    const QFont fittedFont = stationFont(line, QStringLiteral("Arial"), fitted, true);
    QVERIFY(captionFits(line));
    // Up to 18 points the label uses the fitted size; above that, the label's own limit keeps the
    // font smaller.
    if (fitted <= 18)
        QCOMPARE(line->font().pointSizeF(), fittedFont.pointSizeF());
    else
        QVERIFY(line->font().pointSizeF() < fittedFont.pointSizeF());
}

void TestRelabel::fromTheStatusChangeScreen()
{
    RelabelFloor floor;
    // The location text differs from the cell name; the relabel screen's location label must still
    // show the cell.
    floor.st.settings().mylocation = QStringLiteral("Stores area");
    const qint64 oldId = floor.addOldPart(oldDemand);
    // A second part, opened after the first relabel to show that the screen starts afresh.
    const qint64 other = floor.addOldPart(999);
    ModalScript modals;
    QWidget *status = createStatusChangeScreen(floor.st.context());
    status->show();
    auto *myid = control<QLineEdit>(status, QStringLiteral("myid"));
    myid->setText(QString::number(oldId));
    // Return loads the typed part into the status change screen before the relabel button is
    // pressed.
    QTest::keyClick(myid, Qt::Key_Return);

    qint64 newPart = 0;
    modals.expect([&](QDialog *s) {
        // Rejects the dialog even when a check fails, so the modal loop ends and the test goes on.
        const auto closeIt = qScopeGuard([s] { s->reject(); });
        QCOMPARE(s->objectName(), QStringLiteral("relabel"));
        QCOMPARE(label(s, "Label5")->text(), QStringLiteral("Front bumper Flame red"));
        QCOMPARE(label(s, "Label4")->text(), stores);
        QCOMPARE(label(s, "Label1")->text(), annLee);
        QCOMPARE(control<QLineEdit>(s, QStringLiteral("myid"))->text(), QString::number(oldId));
        QVERIFY(grid(s, "partsgrid")->isHidden() && grid(s, "coloursgrid")->isHidden());
        QVERIFY(button(s, "Command7")->isHidden() && button(s, "Command6")->isHidden());

        button(s, "Command3")->click();
        FlexGrid *parts = grid(s, "partsgrid");
        QVERIFY(parts->touch(rowOf(*parts, QStringLiteral("GRL-01")), 1));
        button(s, "Command4")->click();
        FlexGrid *colours = grid(s, "coloursgrid");
        QVERIFY(colours->isVisible());
        QVERIFY(colours->touch(rowOf(*colours, QStringLiteral("White")), 0));
        QCOMPARE(label(s, "Label8")->text(), QStringLiteral("GRL-01:Grille:White"));

        // Command2 prints the label. Afterwards it is disabled, the id field is cleared, the
        // picking grids are hidden and the jig check grid is shown.
        button(s, "Command2")->click();
        QVERIFY(!button(s, "Command2")->isEnabled());
        QCOMPARE(control<QLineEdit>(s, QStringLiteral("myid"))->text(), QString());
        QVERIFY(parts->isHidden() && colours->isHidden());
        FlexGrid *check = grid(s, "checkgrid");
        QVERIFY(check->isVisible() && button(s, "Command6")->isVisible());
        // Two fixed header rows and the jig's three parts; row 3 is the middle, relabelled part.
        QCOMPARE(check->rows(), 5);
        QCOMPARE(check->fixedRows(), 2);
        QCOMPARE(check->text(0, 2), QStringLiteral("Items on this jig :"));
        QCOMPARE(check->text(1, 4), QStringLiteral("Status"));
        QCOMPARE(check->text(3, 1), QString::number(oldId));
        QCOMPARE(check->text(3, 4), QStringLiteral("Mis-label"));
        // The highest part id is the new part, read before the dialog is closed.
        newPart = floor.db->query("SELECT MAX(id) AS id FROM jig_detail").first().integer("id");
        button(s, "Command5")->click();
    });
    // Command1_4 opens the relabel dialog for the part loaded on the status change screen.
    QVERIFY(control<QPushButton>(status, QStringLiteral("Command1_4"))->isEnabled());
    control<QPushButton>(status, QStringLiteral("Command1_4"))->click();
    QCOMPARE(modals.pending(), 0);
    // The new part was made after both seeded parts, so its id is above the second one.
    QVERIFY(newPart > other);
    QCOMPARE(floor.part(newPart).text("code"), QStringLiteral("GRL-01"));
    QCOMPARE(myid->text(), QString());
    QCOMPARE(floor.labelFiles(), QStringList{QStringLiteral("TestPrinter_%1.txt").arg(newPart)});

    // The next opening is afresh, for its own part.
    myid->setText(QString::number(other));
    modals.expect([&](QDialog *s) {
        const auto closeIt = qScopeGuard([s] { s->reject(); });
        // The new dialog shows the second part's id, with the print button enabled again and no
        // earlier choice line.
        QCOMPARE(control<QLineEdit>(s, QStringLiteral("myid"))->text(), QString::number(other));
        QVERIFY(button(s, "Command2")->isEnabled());
        QCOMPARE(label(s, "Label8")->text(), QString());
        button(s, "Command5")->click();
    });
    control<QPushButton>(status, QStringLiteral("Command1_4"))->click();
    QCOMPARE(modals.pending(), 0);
    QVERIFY(modals.unexpected().isEmpty());
}

QTEST_MAIN(TestRelabel)
#include "tst_relabel.moc"
