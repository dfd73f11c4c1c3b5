/*
 * Tests the "Correct Colour" frame of the unload dialog: a ColourCorrection loads the colour list,
 * start() begins a showing, touch() picks a row and select() applies that colour to the jig open
 * in an UnloadDialogRules. Each test builds a Fixture on a fresh TestStation database, reads the
 * frame through shownFrame and checks the outcome together with the jig's colour, every part's
 * demand/history link and the demand slots. Most tests run once per engine through the "engine"
 * column, and changes made elsewhere are staged through a second connection to the same station
 * database.
 */
#include "advisorygate.h"
#include "demandslots.h"
#include "teststation.h"

#include "seed.h"
#include "unloading/colourcorrection.h"
#include "unloading/unloaddialogrules.h"

#include <QTest>

#include <atomic>

namespace {

// demand_id/history_id of a part.
QString linksOf(Db &db, qint64 partId)
{
    // A null history_id is written as "-", so a part never taken off a demand reads like "1500/-".
    const Row r = db.query("SELECT * FROM jig_detail WHERE id=?", {partId}).first();
    return QStringLiteral("%1/%2").arg(r.integer("demand_id")).arg(
        r.isNull("history_id") ? QStringLiteral("-") : QString::number(r.integer("history_id")));
}

QString jigColour(Db &db, qint64 jigId)
{
    return db.query("SELECT colour FROM jig_header WHERE id=?", {jigId}).first().text("colour");
}

// The jig of the tests, in the line and open in the unload dialog: painted at route step
// `route`, its parts linked to two demands, to a demand row that is gone, to no demand (999)
// and detached (0).
struct Fixture
{
    seed::JigIds jig;
    seed::JigIds other;
    UnloadDialogRules dialog;

    Fixture(Db &db, int route) : dialog(db, QStringLiteral("LINE1"))
    {
        // Flame Red/R1 is added twice with a different third value, so the list read by load() can
        // be checked to hold each colour/code pair only once.
        seed::addColour(db, "Black", "K1", "NA");
        seed::addColour(db, "Flame Red", "R1", "NA");
        seed::addColour(db, "Flame Red", "R1", "Grey primer");
        seed::addColour(db, "Hunter's Green", "", "NA");
        addDemandWithSlots(db, 1500);
        addDemandWithSlots(db, 1501);
        addDemandWithSlots(db, 1502);
        seed::Jig j;
        j.line = "LINE1";
        j.jigcode = "J100";
        j.colour = "Flame Red";
        j.route = route;
        j.fcastin = QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC);
        j.planStatus = 2;
        // Links are read back in partIds order, which follows these positions; untouchedLinks
        // lists them in the same order.
        j.positions = {{"B100", 1500}, {"B100", 1501}, {"B100", 4242}, {"B100", 999},
                       {"B100", 0}};
        jig = seed::addJig(db, j);
        // Parts 3 and 4 get a history_id beforehand, so the tests can see that a correction leaves
        // both fields of the parts without a live demand as they were.
        db.exec("UPDATE jig_detail SET history_id=? WHERE id=?", {7, jig.partIds.at(3)});
        db.exec("UPDATE jig_detail SET history_id=? WHERE id=?", {1400, jig.partIds.at(4)});
        // A second jig of the same colour on demand 1502 must come out unchanged, which shows that
        // a correction reaches only the open jig.
        j.positions = {{"B100", 1502}};
        other = seed::addJig(db, j);
        dialog.open({jig.planId, jig.jigId, QStringLiteral("1p"), QString()});
    }

    QStringList links(Db &db) const
    {
        QStringList all;
        for (qint64 id : jig.partIds)
            all.append(linksOf(db, id));
        return all;
    }
};

// Fixture's parts in partIds order, as the Fixture writes them.
const QStringList untouchedLinks = {"1500/-", "1501/-", "4242/-", "999/7", "0/1400"};
// Demand slots as addDemandWithSlots leaves them, compared for 1500, 1501 and 1502.
const QStringList untouchedSlots = {"p1", "p2", "p3", "p4"};

// The colour frame as "Correct Colour" shows it over the list read at the screen's load.
ColourCorrection shownFrame(Db &db)
{
    // Load reads the list and start begins a showing; select only counts a row touched after the
    // last start.
    ColourCorrection correction(db);
    correction.load();
    correction.start();
    return correction;
}

int rowOf(const ColourCorrection &correction, const QString &colour)
{
    // -1 when the colour is not in the loaded list.
    for (int k = 0; k < correction.colours().size(); ++k) {
        if (correction.colours().at(k).colour == colour)
            return k;
    }
    return -1;
}

} // namespace

class TestColourCorrection : public QObject
{
    Q_OBJECT
private slots:
    void colourListHasEachPairOnce();
    void nothingWithoutATouchedColour_data() { addEngineColumn(); addEngineRows(); }
    void nothingWithoutATouchedColour();
    void sameColourChangesNothing_data() { addEngineColumn(); addEngineRows(); }
    void sameColourChangesNothing();
    void newColourTakesThePartsOffTheirDemands_data();
    void newColourTakesThePartsOffTheirDemands();
    void changedAtAnotherStation_data();
    void changedAtAnotherStation();
    void stockCellWriteUnderWay_data() { addEngineColumn(); addEngineRows(); }
    void stockCellWriteUnderWay();
    void paging();
};

void TestColourCorrection::colourListHasEachPairOnce()
{
    TestStation ts;
    auto db = ts.openDb();
    Fixture f(*db, 2);
    ColourCorrection correction(*db);

    const QVector<ColourLine> colours = correction.load();

    QStringList seen;
    for (const ColourLine &line : colours)
        seen.append(line.colour + QLatin1Char(':') + line.code);
    // Three lines come back for four added colours, because the two Flame Red/R1 rows give one
    // line.
    QCOMPARE(seen, QStringList({"Black:K1", "Flame Red:R1", "Hunter's Green:"}));
}

void TestColourCorrection::nothingWithoutATouchedColour()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    Fixture f(*db, 2);
    ColourCorrection correction = shownFrame(*db);

    QCOMPARE(correction.select(f.dialog), ColourCorrection::Outcome::NoColour);
    QCOMPARE(ColourCorrection::noColourMessage(), QStringLiteral("Please seelct a colour"));
    QCOMPARE(ColourCorrection::messageTitle(), QStringLiteral("Unload"));

    // A colour touched in an earlier showing of the frame is no choice in this one.
    correction.touch(rowOf(correction, "Black"));
    // A new start forgets the touch, so select again finds no colour and the database stays as the
    // Fixture left it.
    correction.start();
    QCOMPARE(correction.select(f.dialog), ColourCorrection::Outcome::NoColour);
    QCOMPARE(jigColour(*db, f.jig.jigId), QStringLiteral("Flame Red"));
    QCOMPARE(f.links(*db), untouchedLinks);
    QCOMPARE(slotsOf(*db, 1500), untouchedSlots);
}

void TestColourCorrection::sameColourChangesNothing()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    Fixture f(*db, 2);
    ColourCorrection correction = shownFrame(*db);
    correction.touch(rowOf(correction, "Flame Red"));

    // Flame Red is already the jig's colour, so select writes nothing.
    QCOMPARE(correction.select(f.dialog), ColourCorrection::Outcome::Unchanged);

    QCOMPARE(f.links(*db), untouchedLinks);
    QCOMPARE(slotsOf(*db, 1500), untouchedSlots);
    QCOMPARE(slotsOf(*db, 1501), untouchedSlots);
    // A jig that is gone is nothing to correct either.
    UnloadDialogRules gone(*db, QStringLiteral("LINE1"));
    // An id 100 past the jig's own names no jig, and select treats it as unchanged rather than as
    // an error.
    gone.open({f.jig.planId, f.jig.jigId + 100, QStringLiteral("1p"), QString()});
    QCOMPARE(correction.select(gone), ColourCorrection::Outcome::Unchanged);
}

void TestColourCorrection::newColourTakesThePartsOffTheirDemands_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("route");
    // Each engine runs with route step 2 and with route step 5; only step 2 changes a slot, as
    // checked below.
    addEngineRowsWith({"2", "5"});
}

void TestColourCorrection::newColourTakesThePartsOffTheirDemands()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, route);
    TestStation ts(engine);
    auto db = ts.openDb();
    Fixture f(*db, route.toInt());
    ColourCorrection correction = shownFrame(*db);
    correction.touch(rowOf(correction, "Hunter's Green"));

    QCOMPARE(correction.select(f.dialog), ColourCorrection::Outcome::Corrected);

    QCOMPARE(jigColour(*db, f.jig.jigId), QStringLiteral("Hunter's Green"));
    QCOMPARE(jigColour(*db, f.other.jigId), QStringLiteral("Flame Red"));
    // Parts that filled a demand keep it in history_id; 999 and 0 keep what they had.
    QCOMPARE(f.links(*db), QStringList({"999/1500", "999/1501", "999/4242", "999/7", "0/1400"}));
    QStringList expected = untouchedSlots;
    // At route step 2 the second slot of each demand the jig filled becomes "Unallocated"; at step
    // 5 the slots stay, e.g. 1500 reads p1, Unallocated, p3, p4 at step 2 and p1, p2, p3, p4 at
    // step 5.
    if (route == QLatin1String("2"))
        expected[1] = QStringLiteral("Unallocated");
    QCOMPARE(slotsOf(*db, 1500), expected);
    QCOMPARE(slotsOf(*db, 1501), expected);
    QCOMPARE(slotsOf(*db, 1502), untouchedSlots);
    QCOMPARE(linksOf(*db, f.other.partIds.first()), QStringLiteral("1502/-"));
    // A correction leaves no rows in demand_audit.
    QCOMPARE(db->query("SELECT id FROM demand_audit").size(), 0);
}

void TestColourCorrection::changedAtAnotherStation_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("outcome");
    // Each change gives one row per engine holding its name and the outcome it expects as an int,
    // so the column type does not depend on the enum.
    const auto add = [](const char *change, ColourCorrection::Outcome outcome) {
        addEngineRowsNamed(change, [&](QTestData &row) {
            row << QString::fromLatin1(change) << int(outcome);
        });
    };
    add("unloaded", ColourCorrection::Outcome::AlreadyUnloaded);
    add("demand link", ColourCorrection::Outcome::PartsChanged);
    add("status", ColourCorrection::Outcome::PartsChanged);
    add("part added", ColourCorrection::Outcome::PartsChanged);
}

// The jig was opened here; before "Select" another station changed it.
void TestColourCorrection::changedAtAnotherStation()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, change);
    QFETCH(int, outcome);
    TestStation ts(engine);
    auto db = ts.openDb();
    Fixture f(*db, 2);
    ColourCorrection correction = shownFrame(*db);
    correction.touch(rowOf(correction, "Hunter's Green"));
    auto other = ts.openDb();
    const qint64 first = f.jig.partIds.first();
    if (change == QLatin1String("unloaded")) {
        other->exec("UPDATE plan SET status=3 WHERE id=?", {f.jig.planId});
        other->exec("UPDATE jig_detail SET status='Unloaded' WHERE jig_id=?", {f.jig.jigId});
        other->exec("UPDATE demand SET jig2status='Unloaded' WHERE id IN (1500, 1501)");
    } else if (change == QLatin1String("demand link")) {
        other->exec("UPDATE jig_detail SET demand_id=0, history_id=1500 WHERE id=?", {first});
    } else if (change == QLatin1String("status")) {
        other->exec("UPDATE jig_detail SET status='Rework' WHERE id=?", {first});
    } else {
        other->insert("jig_detail", {{"jig_id", f.jig.jigId}, {"code", "B100"},
                                     {"status", "Loaded"}, {"demand_id", 1502}});
    }
    // The snapshot is taken after the other station's change and before select, so the comparisons
    // below show that select itself wrote nothing.
    const QStringList links = f.links(*db);
    const QStringList slots1500 = slotsOf(*db, 1500);

    QCOMPARE(int(correction.select(f.dialog)), outcome);
    QCOMPARE(jigColour(*db, f.jig.jigId), QStringLiteral("Flame Red"));
    QCOMPARE(f.links(*db), links);
    QCOMPARE(slotsOf(*db, 1500), slots1500);
    QCOMPARE(slotsOf(*db, 1502), untouchedSlots);
    QVERIFY(!ColourCorrection::partsChangedMessage().isEmpty());
}

// A stock cell sends a part of the open jig to rework while "Select" corrects the jig's
// colour: on SQLite the stock cell's write ends first; on a database server the correction
// comes while it is under way, waits for the part, and finds it changed, as after it.
void TestColourCorrection::stockCellWriteUnderWay()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    Fixture f(*db, 2);
    const qint64 first = f.jig.partIds.first();
    const QStringList slots1500 = slotsOf(*db, 1500);
    // Starts at -1, which matches no outcome, so a select that never ran fails the comparison.
    std::atomic<int> outcome = -1;
    const auto sendToRework = [&](Db &at) {
        Transaction tx(at);
        at.exec("UPDATE jig_detail SET status='Rework' WHERE id=?", {first});
        tx.commit();
    };
    const auto select = [&](Db &at) {
        ColourCorrection correction = shownFrame(at);
        correction.touch(rowOf(correction, "Hunter's Green"));
        outcome = int(correction.select(f.dialog));
    };
    // SQLite runs the stock cell's write to the end on its own connection before select, so select
    // finds the part already changed.
    if (engine == TestStation::Engine::SQLite) {
        sendToRework(*ts.openDb());
        select(*db);
    } else {
        // The gate fires on a jig_detail update that changes status, so runInterleaved can hold
        // the stock cell's write open while the correction runs against the same part.
        AdvisoryGate gate(ts, "jig_detail", "UPDATE", "OLD.status IS DISTINCT FROM NEW.status");
        QVERIFY(runInterleaved(gate, ts.config(), sendToRework, select));
    }

    QCOMPARE(outcome.load(), int(ColourCorrection::Outcome::PartsChanged));
    QCOMPARE(jigColour(*db, f.jig.jigId), QStringLiteral("Flame Red"));
    QCOMPARE(f.links(*db), untouchedLinks);
    QCOMPARE(slotsOf(*db, 1500), slots1500);
}

void TestColourCorrection::paging()
{
    TestStation ts;
    auto db = ts.openDb();
    // Names padded to two digits, "Colour 00" to "Colour 13", give 14 rows.
    for (int k = 0; k < 14; ++k)
        seed::addColour(*db, QStringLiteral("Colour %1").arg(k, 2, 10, QLatin1Char('0')), "",
                        "NA");
    ColourCorrection correction(*db);
    correction.load();

    // Rows count from 1 and each page moves the top row by 6, clamped to the list: 1+6=7, 7+6=13,
    // 13+6=19 clamped to 14, then 14-6=8, 8-6=2, and 2-6=-4 clamped to 1.
    QCOMPARE(correction.topRow(), 1);
    QCOMPARE(correction.pageDown(), 7);
    QCOMPARE(correction.pageDown(), 13);
    QCOMPARE(correction.pageDown(), 14);
    QCOMPARE(correction.pageUp(), 8);
    QCOMPARE(correction.pageUp(), 2);
    QCOMPARE(correction.pageUp(), 1);
}

QTEST_MAIN(TestColourCorrection)
#include "tst_colourcorrection.moc"
