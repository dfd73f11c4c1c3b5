/*
 * Tests loading a planned jig. LoadDialogRules and LoadScreenRules are tested on their own, then
 * LoadScreen and its load dialog are driven by touches and button clicks. The Floor fixture seeds
 * LINE1's settings, loss and downtime reasons and jigs, and pick() returns a queue row as the
 * screen picks it, which LoadDialogRules::open takes. A dialog holds its decisions and answers
 * until load(), which writes the plan, part, demand, history, loss and count rows together, or
 * none of them when it fails or collides. Several tests use a second connection or a thread to act
 * as another station during the dialog or during the load.
 */
#include "advisorygate.h"
#include "testfloor.h"
#include "teststation.h"

#include "floor/comments.h"
#include "floor/recalc.h"
#include "loading/loaddialog.h"
#include "loading/loadscreen.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "seed.h"
#include "startup/actions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <thread>

// Rules tests build LoadDialogRules and LoadScreenRules directly; screen tests open a LoadScreen
// and use ModalScript for its message boxes.
class TestLoadDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    // Rules, without the window.
    void positionModeWithTwoMissed_data() { addEngineColumn(); addEngineRows(); }
    void positionModeWithTwoMissed();
    void quantityModeCounts_data() { addEngineColumn(); addEngineRows(); }
    void quantityModeCounts();
    void batchTypeChoosesMode_data();
    void batchTypeChoosesMode();
    void secondStationFindsJigLoaded_data() { addEngineColumn(); addEngineRows(); }
    void secondStationFindsJigLoaded();
    void failedLoadWritesNothing_data();
    void failedLoadWritesNothing();
    void lossRowsOnlyWithTheLoad();
    void outOfSequenceAsked_data();
    void outOfSequenceAsked();
    void outOfSequenceRowOnlyWithTheLoad();
    void vanishedPartIsNamedAndSkipped();
    void partRowAsItStandsAtTheLoad_data() { addEngineColumn(); addEngineRows(); }
    void partRowAsItStandsAtTheLoad();
    void partOfACodeWithTwoPartsRows_data() { addEngineColumn(); addEngineRows(); }
    void partOfACodeWithTwoPartsRows();
    void partSavedDuringTheLoad_data();
    void partSavedDuringTheLoad();
    void hungStationDoesNotHoldTheLoad_data();
    void hungStationDoesNotHoldTheLoad();
    void jigWithoutPositionsWritesNothing();
    void downtimeCheck_data();
    void downtimeCheck();
    void commentRefusalsAndRow();

    // The dialog on the loading screen.
    void positionModeOnTheScreen();
    void quantityModeAndPagingOnTheScreen();
    void outOfSequenceOnTheScreen();
    void commentsOnTheScreen();
    void recalcTimesMessages();
    void alreadyLoadedOnTheScreen();
    void loadKeepsThePageAndNamesVanishedParts();
    void closingWithTheDialogOpenWritesNothing_data();
    void closingWithTheDialogOpenWritesNothing();
    void closingWithTheDowntimeQuestionOpen_data();
    void closingWithTheDowntimeQuestionOpen();
    void touchPicksFromTheRowsAsFilled();
    void noButtonPressCrashes();
};

namespace {

// The default load time of seeded jigs, and the moment given to LoadScreenRules from which
// downtimeCheck measures a stop.
const QDateTime base = wallClock(QDate(2024, 3, 5), QTime(10, 0));
// Cell colours in the jig grid for a position to load (green) and a missed one (red).
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);

// A TestFloor with a signed-on operator and LINE1 as this station's cell. Unless withSettings is
// false, it also adds a settings row with 120, skipcheck, and 10 as dtmins. The two loss reasons
// are inserted in this order, which fixes the list rows the screen tests choose.
struct Floor : TestFloor
{
    explicit Floor(TestStation::Engine engine = TestStation::Engine::SQLite,
                   bool skipcheck = false, bool withSettings = true)
        : TestFloor(engine)
    {
        st.signedOn() = Operator{QStringLiteral("Ann Lee - 1042"), true};
        st.settings().mycell = QStringLiteral("LINE1");
        st.settings().gridmode = 1;
        if (withSettings)
            seed::addSettings(*db, "LINE1", 120, skipcheck, 10);
        for (const char *r : {"Jig damaged", "Part damaged"})
            db->insert("fplossreasons", {{"reason", r}});
        db->insert("downtimereasons", {{"dtdesc", "Conveyor stopped"}, {"sequence", 1}});
    }

    // Seeds one jig on LINE1 with route step 2, runrate 90, colour RED and the plan comment the
    // dialog shows; fcastin orders the queue.
    seed::JigIds addJig(const QVector<seed::Position> &positions,
                        const QString &batchtype = QStringLiteral("1p"),
                        const QDateTime &fcastin = base, const QString &jigcode = "JIG-A")
    {
        seed::Jig jig;
        jig.line = QStringLiteral("LINE1");
        jig.jigcode = jigcode;
        jig.description = QStringLiteral("Front bumper");
        jig.colour = QStringLiteral("RED");
        jig.batchtype = batchtype;
        jig.route = 2;
        jig.runrate = 90;
        jig.fcastin = fcastin;
        jig.planComment = QStringLiteral("handle with care");
        jig.positions = positions;
        return seed::addJig(*db, jig);
    }

    // The jig of plan grid row `row`, picked as the screen picks it.
    PlanPick pick(int row)
    {
        // A fresh LoadScreenRules per call reads the queue as it is now. pick takes a zero-based
        // index, so row 1 is the first jig, and the result is dereferenced, so the row must exist.
        LoadScreenRules screen(*db, QStringLiteral("LINE1"), st.signedOn(), base, 1);
        screen.readQueue();
        return *screen.pick(row - 1);
    }

};

// One position with demand 999, 1 part and status Planned by default; no test adds 999 as a demand
// row.
seed::Position position(const QString &code, qint64 demand = 999, int parts = 1,
                        const QString &status = QStringLiteral("Planned"))
{
    seed::Position p;
    p.code = code;
    p.demandId = demand;
    p.parts = parts;
    p.status = status;
    return p;
}

// These helpers find controls on the screen by object name through control<>.
void click(QWidget *s, const QString &button) { control<QPushButton>(s, button)->click(); }
FlexGrid *jiggrid(QWidget *s) { return control<FlexGrid>(s, "jiggrid"); }
bool shown(QWidget *s, const QString &frame) { return control<QWidget>(s, frame)->isVisible(); }
void choose(QWidget *s, const QString &list, int row)
{
    control<QListWidget>(s, list)->setCurrentRow(row);
}

// The screen is shown so that frame visibility can be tested.
LoadScreen *openScreen(Floor &floor)
{
    auto *s = new LoadScreen(floor.st.context());
    s->show();
    return s;
}

} // namespace

// Closes any screens a test left open, so none carries over to the next test.
void TestLoadDialog::cleanup()
{
    closeAllScreens();
}

// Position mode with two of four positions missed. The load writes demand slots, part links,
// history and loss rows together, and the losses are stamped at the moment of the answer.
void TestLoadDialog::positionModeWithTwoMissed()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    for (qint64 id : {1001, 1002, 1003})
        seed::addDemand(*floor.db, id, 7, "BMP-F01", "RED", "R01");
    seed::addPartSetup(*floor.db, "MIR-L01", "Mirror left", "JIG-A", "LINE1", "All", "Body", 2,
                       1, false);
    const auto jig = floor.addJig({position("BMP-F01", 1001), position("BMP-F01", 1002, 2),
                                   position("MIR-L01", 999), position("BMP-F01", 1003)});
    // Answers are given at base + 30 minutes and the load 45 seconds later, so loss times and
    // history times can be told apart.
    const QDateTime answered = base.addSecs(1800);
    Clock::pin(answered);

    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    QVERIFY(!rules.quantityMode());
    QCOMPARE(rules.positions().size(), 4);
    // toggle returns true when the position becomes missed, and each missed position must then be
    // answered with a reason.
    QVERIFY(rules.toggle(1));
    QVERIFY(rules.answerMissed(1, "Part damaged"));
    QVERIFY(rules.toggle(2));
    QVERIFY(rules.answerMissed(2, "Jig damaged"));
    // The answers are held by the dialog: nothing is written before the Load.
    QCOMPARE(floor.count("fitpointlosses"), 0);
    const QDateTime now = answered.addSecs(45);
    Clock::pin(now);
    const auto result = rules.load();
    QCOMPARE(result.outcome, LoadDialogRules::LoadOutcome::Loaded);
    QVERIFY(result.missingParts.isEmpty());

    // Demand slots of route step 2.
    const QStringList slotWords = {"Loaded", "Empty", "Loaded"};
    // The route step is 2, so jig2status is written and jig1status is left alone; 1002, the missed
    // position's demand, becomes Empty.
    for (int i = 0; i < 3; ++i) {
        const Row d = floor.db->query("SELECT * FROM demand WHERE id=?", {1001 + i}).first();
        QCOMPARE(d.text("jig2status"), slotWords.at(i));
        QVERIFY(d.isNull("jig1status"));
    }
    // Part rows: the missed ones leave their demand and keep the former link.
    const QStringList statuses = {"Loaded", "Empty", "Empty", "Loaded"};
    const QList<qint64> links = {1001, 0, 0, 1003};
    // 1002 and 999 are kept in history_id as former links, and the loaded positions show 0.
    const QList<qint64> former = {0, 1002, 999, 0};
    for (int i = 0; i < 4; ++i) {
        const Row p = floor.part(jig.partIds.at(i));
        QCOMPARE(p.text("status"), statuses.at(i));
        QCOMPARE(p.integer("demand_id"), links.at(i));
        QCOMPARE(p.integer("history_id"), former.at(i));
    }
    // One history row per position, with the link as listed.
    const Recordset h = floor.history();
    QCOMPARE(h.size(), 4);
    // The history demand_id keeps the listed link, also for detached positions, and parts is the
    // listed count, 2 for position 1.
    const QList<qint64> listed = {1001, 1002, 999, 1003};
    const QList<qint64> parts = {1, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const Row &r = h.at(i);
        QCOMPARE(r.integer("demand_id"), listed.at(i));
        QCOMPARE(r.text("location"), QStringLiteral("tovrane"));
        QCOMPARE(r.text("status"), statuses.at(i));
        QCOMPARE(r.text("user_id"), QStringLiteral("Ann Lee - 1042"));
        QCOMPARE(r.integer("jig_detail_id"), jig.partIds.at(i));
        QCOMPARE(r.integer("route_sequence"), 2);
        QCOMPARE(r.text("line"), QStringLiteral("LINE1"));
        QCOMPARE(r.integer("parts"), parts.at(i));
        QCOMPARE(r.dateTime("timestamp"), now);
    }
    // The loss rows of the two missed positions, written with the Load, stamped with the
    // moment of the answer.
    const Recordset losses = floor.db->query("SELECT * FROM fitpointlosses ORDER BY id");
    QCOMPARE(losses.size(), 2);
    QCOMPARE(losses.at(0).integer("jig_detail_id"), jig.partIds.at(1));
    QCOMPARE(losses.at(0).text("reason"), QStringLiteral("Part damaged"));
    QCOMPARE(losses.at(0).text("code"), QStringLiteral("BMP-F01"));
    QCOMPARE(losses.at(1).integer("jig_detail_id"), jig.partIds.at(2));
    QCOMPARE(losses.at(1).text("reason"), QStringLiteral("Jig damaged"));
    QCOMPARE(losses.at(1).text("code"), QStringLiteral("MIR-L01"));
    QCOMPARE(losses.at(1).text("description"), QStringLiteral("Mirror left"));
    for (const Row &loss : losses.rows) {
        QCOMPARE(loss.dateTime("timestamp"), answered);
        QCOMPARE(loss.text("colour"), QStringLiteral("RED"));
        QCOMPARE(loss.integer("qty"), 1);
        QCOMPARE(loss.text("cell"), QStringLiteral("LINE1"));
        QCOMPARE(loss.text("user_id"), QStringLiteral("Ann Lee - 1042"));
    }
    // The plan row, written once.
    const Row plan = floor.plan(jig.planId);
    // Status 2, with fcastin at the load and fcastout 90 minutes later, matching the jig's runrate
    // of 90.
    QCOMPARE(plan.integer("status"), 2);
    QCOMPARE(plan.dateTime("fcastin"), now);
    QCOMPARE(plan.dateTime("fcastout"), now.addSecs(90 * 60));
    // Position mode writes no count rows, and the first jig is never out of sequence.
    QCOMPARE(floor.count("jig_detail_parts"), 0);
    QCOMPARE(floor.count("loadoutofsequence"), 0);
}

// Quantity mode: counts rise without an upper limit and stop at 0, a blank count starts at 0, and
// only raised counts get a jig_detail_parts row.
void TestLoadDialog::quantityModeCounts()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    seed::addDemand(*floor.db, 1001, 7, "CLP-001", "RED", "R01");
    const auto jig = floor.addJig({position("CLP-001", 1001, 5), position("CLP-001", 999, 3),
                                   position("GRL-F01", 999, 4)},
                                  "batch");
    // parts NULL makes the third position's count blank.
    floor.db->exec("UPDATE jig_detail SET parts=NULL WHERE id=?", {jig.partIds.at(2)});

    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    QVERIFY(rules.quantityMode());
    QCOMPARE(rules.positions().at(0).count, 5);
    QVERIFY(rules.positions().at(2).countBlank);
    rules.raise(0);                 // past the position's parts: no limit
    for (int i = 0; i < 4; ++i)
        rules.lower(1);             // down to 0 and no further
    QCOMPARE(rules.positions().at(1).count, 0);
    rules.raise(2);                 // a blank count starts from 0
    QCOMPARE(rules.positions().at(2).count, 1);
    QVERIFY(!rules.toggle(0));      // decisions are counts here
    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::Loaded);

    // Quantity mode writes no demand slot.
    const Row demand = floor.db->query("SELECT * FROM demand WHERE id=1001").first();
    QVERIFY(demand.isNull("jig2status"));
    QCOMPARE(floor.part(jig.partIds.at(0)).integer("demand_id"), 1001);
    QCOMPARE(floor.part(jig.partIds.at(0)).text("status"), QStringLiteral("Loaded"));
    // A count of 0 makes a position Empty without detaching it, so it keeps 999.
    QCOMPARE(floor.part(jig.partIds.at(1)).text("status"), QStringLiteral("Empty"));
    QCOMPARE(floor.part(jig.partIds.at(1)).integer("demand_id"), 999);
    QCOMPARE(floor.part(jig.partIds.at(2)).text("status"), QStringLiteral("Loaded"));

    // Rows exist only for the raised counts. 5 to 6 stores loaded 6 and empty -1, that is 5 - 6;
    // blank to 1 stores loaded 1 and a NULL empty. The position lowered to 0 gets no row.
    const Recordset counts = floor.db->query("SELECT * FROM jig_detail_parts ORDER BY id");
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.at(0).integer("jig_detail_id"), jig.partIds.at(0));
    QCOMPARE(counts.at(0).integer("loaded"), 6);
    QCOMPARE(counts.at(0).integer("empty"), -1);
    QCOMPARE(counts.at(1).integer("jig_detail_id"), jig.partIds.at(2));
    QCOMPARE(counts.at(1).integer("loaded"), 1);
    QVERIFY(counts.at(1).isNull("empty"));

    const Recordset h = floor.history();
    // History parts: the new count 6, the listed 3 for the Empty position, then 1.
    QCOMPARE(h.size(), 3);
    QCOMPARE(h.at(0).text("status"), QStringLiteral("Loaded"));
    QCOMPARE(h.at(0).integer("parts"), 6);
    QCOMPARE(h.at(1).text("status"), QStringLiteral("Empty"));
    QCOMPARE(h.at(1).integer("parts"), 3);
    QCOMPARE(h.at(2).integer("parts"), 1);
}

// Only the exact batch type 1p gives position mode; 1P, batch and an empty type all give quantity
// mode.
void TestLoadDialog::batchTypeChoosesMode_data()
{
    QTest::addColumn<QString>("batchtype");
    QTest::addColumn<bool>("quantity");
    QTest::newRow("1p") << "1p" << false;
    QTest::newRow("1P") << "1P" << true;
    QTest::newRow("batch") << "batch" << true;
    QTest::newRow("empty") << "" << true;
}

void TestLoadDialog::batchTypeChoosesMode()
{
    QFETCH(QString, batchtype);
    QFETCH(bool, quantity);
    Floor floor;
    floor.addJig({position("BMP-F01")}, batchtype);
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    QCOMPARE(rules.quantityMode(), quantity);
}

// Two connections open the same jig. The first load wins, and the second, despite its missed
// answer, writes nothing.
void TestLoadDialog::secondStationFindsJigLoaded()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    const auto jig = floor.addJig({position("BMP-F01"), position("BMP-F01")});
    auto otherDb = floor.st.openDb();
    LoadDialogRules here(*floor.db, "LINE1", floor.st.signedOn());
    LoadDialogRules there(*otherDb, "LINE1", floor.st.signedOn());
    here.open(floor.pick(1), false);
    there.open(floor.pick(1), false);
    QVERIFY(there.toggle(0));
    QVERIFY(there.answerMissed(0, "Part damaged"));

    QCOMPARE(here.load().outcome, LoadDialogRules::LoadOutcome::Loaded);
    // AlreadyLoaded drops the second dialog's missed position and loss, so part 0 stays Loaded on
    // 999 and there is no loss row.
    QCOMPARE(there.load().outcome, LoadDialogRules::LoadOutcome::AlreadyLoaded);

    // Two history rows, both from the first load.
    QCOMPARE(floor.history().size(), 2);
    QCOMPARE(floor.part(jig.partIds.at(0)).text("status"), QStringLiteral("Loaded"));
    QCOMPARE(floor.part(jig.partIds.at(0)).integer("demand_id"), 999);
    QCOMPARE(floor.count("fitpointlosses"), 0);
    QCOMPARE(floor.plan(jig.planId).integer("status"), 2);
}

void TestLoadDialog::failedLoadWritesNothing_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("mode");
    // Quantity mode fails at its count rows; position mode at its loss rows, its last write.
    addEngineRowsWith({QStringLiteral("quantity"), QStringLiteral("position")});
}

// Makes the last table a load writes unreachable, so the load throws. Then checks that every
// earlier write was rolled back and that the still-open dialog can load again.
void TestLoadDialog::failedLoadWritesNothing()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, mode);
    const bool quantity = mode == QLatin1String("quantity");
    Floor floor(engine);
    const auto jig = floor.addJig({position("CLP-001", 999, 4), position("CLP-001", 999, 4)},
                                  quantity ? "batch" : "1p");
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    if (!quantity) {
        for (int i = 0; i < 2; ++i) {
            QVERIFY(rules.toggle(i));
            QVERIFY(rules.answerMissed(i, "Part damaged"));
        }
    }
    // The last rows cannot be written: the rows before them must not stay behind.
    const QString table = quantity ? "jig_detail_parts" : "fitpointlosses";
    // Renaming the table makes its insert fail inside the load's transaction; the table is renamed
    // back before the checks.
    floor.db->exec("ALTER TABLE " + table + " RENAME TO away");
    QVERIFY_THROWS_EXCEPTION(Fault, rules.load());
    floor.db->exec("ALTER TABLE away RENAME TO " + table);

    // Plan still status 1, part still Planned, no history and no losses: nothing of the failed
    // load stayed.
    QCOMPARE(floor.plan(jig.planId).integer("status"), 1);
    QCOMPARE(floor.part(jig.partIds.at(0)).text("status"), QStringLiteral("Planned"));
    QCOMPARE(floor.history().size(), 0);
    QCOMPARE(floor.count("fitpointlosses"), 0);
    // The dialog is still open with its answers; a second try loads the jig.
    QVERIFY(rules.isOpen());
    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::Loaded);
    QCOMPARE(floor.history().size(), 2);
    // Losses appear only in position mode: two, for the two answers kept through the failed try.
    QCOMPARE(floor.count("fitpointlosses"), quantity ? 0 : 2);
}

// Toggle and answer rules in position mode, and the rule that loss rows appear only with a load,
// never with an answer or a cancel.
void TestLoadDialog::lossRowsOnlyWithTheLoad()
{
    Floor floor;
    const auto jig = floor.addJig({position("BMP-F01", 999, 1, "Empty"), position("BMP-F01"),
                                   position("MIR-L01")});
    // A loss recorded when the jig was loaded before.
    const qint64 earlier = floor.db->insert(
        "fitpointlosses",
        {{"jig_detail_id", jig.partIds.at(0)}, {"reason", "earlier"}, {"qty", 1}});
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    // A position listed Empty opens red.
    QVERIFY(rules.positions().at(0).red);   // listed "Empty"

    // Red to green and back: the earlier loss stays, the reason given last is kept.
    QVERIFY(!rules.toggle(0));
    QVERIFY(rules.toggle(0));
    // answerMissed returns false and keeps nothing when the reason is empty.
    QVERIFY(!rules.answerMissed(0, QString()));   // no reason: nothing kept
    QVERIFY(rules.answerMissed(0, "Jig damaged"));
    QVERIFY(!rules.toggle(0));
    // Going back to green clears the reason.
    QVERIFY(rules.positions().at(0).lossReason.isEmpty());
    QVERIFY(rules.toggle(0));
    QVERIFY(rules.answerMissed(0, "Part damaged"));
    // The question cancelled: green again, nothing kept.
    QVERIFY(rules.toggle(1));
    rules.cancelMissed(1);
    QVERIFY(!rules.positions().at(1).red);
    // Missed, then back to green with its reason given.
    QVERIFY(rules.toggle(2));
    QVERIFY(rules.answerMissed(2, "Part damaged"));
    // Back to green after an answer; a later answer to a green position is then refused.
    QVERIFY(!rules.toggle(2));
    QVERIFY(!rules.answerMissed(2, "Part damaged"));   // only a red position is missed

    // "Cancel": nothing written, nothing of an earlier load touched.
    rules.cancel();
    // Only the earlier row remains, because cancel closed the dialog without writing.
    QCOMPARE(floor.db->query("SELECT id FROM fitpointlosses").size(), 1);
    QCOMPARE(floor.plan(jig.planId).integer("status"), 1);

    // Opened again, the same answers and a Load: one new loss row, the later reason.
    rules.open(floor.pick(1), false);
    QVERIFY(rules.positions().at(0).lossReason.isEmpty());   // not carried over
    QVERIFY(!rules.toggle(0));
    QVERIFY(rules.toggle(0));
    QVERIFY(rules.answerMissed(0, "Jig damaged"));
    QVERIFY(!rules.toggle(0));
    QVERIFY(rules.toggle(0));
    QVERIFY(rules.answerMissed(0, "Part damaged"));
    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::Loaded);
    const Recordset losses = floor.db->query("SELECT * FROM fitpointlosses ORDER BY id");
    QCOMPARE(losses.size(), 2);
    // The earlier loss keeps its id and its reason.
    QCOMPARE(losses.at(0).integer("id"), earlier);
    QCOMPARE(losses.at(0).text("reason"), QStringLiteral("earlier"));
    QCOMPARE(losses.at(1).integer("jig_detail_id"), jig.partIds.at(0));
    QCOMPARE(losses.at(1).text("reason"), QStringLiteral("Part damaged"));
}

// skipcheck here is the second argument of open; the settings row Floor adds has it false. The
// jigs are one minute apart, so the jig in row 3 has two jigs ahead of it.
void TestLoadDialog::outOfSequenceAsked_data()
{
    QTest::addColumn<bool>("skipcheck");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("asked");
    QTest::newRow("first jig") << true << 1 << false;
    QTest::newRow("third jig") << true << 3 << true;
    QTest::newRow("third jig, no check") << false << 3 << false;
}

// Whether open asks for an out-of-sequence reason, depending on the queue row and open's flag.
void TestLoadDialog::outOfSequenceAsked()
{
    QFETCH(bool, skipcheck);
    QFETCH(int, row);
    QFETCH(bool, asked);
    Floor floor;
    for (int i = 0; i < 3; ++i)
        floor.addJig({position("BMP-F01")}, "1p", base.addSecs(60 * i));
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(row), skipcheck);
    QCOMPARE(rules.asksOutOfSequence(), asked);
}

// The out-of-sequence answer is written only by a load, stamped with the time of the answer and
// with the plan row's id in jig_id.
void TestLoadDialog::outOfSequenceRowOnlyWithTheLoad()
{
    Floor floor(TestStation::Engine::SQLite, true);
    // The extra header shifts jig ids away from plan ids, so jig_id matching planId below shows
    // that the plan id is stored.
    floor.db->insert("jig_header", {{"jigcode", "JIG-OLD"}});   // jig ids differ from plan ids
    floor.addJig({position("BMP-F01")}, "1p", base);
    floor.addJig({position("BMP-F01")}, "1p", base.addSecs(60));
    const auto third = floor.addJig({position("BMP-F01")}, "1p", base.addSecs(120), "JIG-C");
    // Answers happen at base + 10 minutes, and the load runs 30 seconds later.
    Clock::pin(base.addSecs(600));

    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(3), true);
    // An empty reason is refused.
    QVERIFY(!rules.answerOutOfSequence(QString()));
    QVERIFY(rules.answerOutOfSequence("Jig damaged"));
    rules.cancel();                                   // answered, then cancelled
    QCOMPARE(floor.count("loadoutofsequence"), 0);

    rules.open(floor.pick(3), true);
    QVERIFY(rules.answerOutOfSequence("Part damaged"));
    QCOMPARE(floor.count("loadoutofsequence"), 0);    // not before the load
    Clock::advance(30);
    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::Loaded);
    const Recordset rows = floor.db->query("SELECT * FROM loadoutofsequence");
    QCOMPARE(rows.size(), 1);
    const Row &r = rows.first();
    QCOMPARE(r.integer("jig_id"), third.planId);      // the plan row's id
    QVERIFY(third.planId != third.jigId);
    QCOMPARE(r.text("reason"), QStringLiteral("Part damaged"));
    QCOMPARE(r.text("code"), QStringLiteral("JIG-C"));
    QCOMPARE(r.text("colour"), QStringLiteral("RED"));
    QCOMPARE(r.text("description"), QStringLiteral("Front bumper"));
    QCOMPARE(r.text("cell"), QStringLiteral("LINE1"));
    QCOMPARE(r.text("user_id"), QStringLiteral("Ann Lee - 1042"));
    // JIG-C is third in the queue, so two jigs are ahead of it.
    QCOMPARE(r.integer("jigsahead"), 2);
    // Stamped at the answer, not at the load 30 seconds later.
    QCOMPARE(r.dateTime("timestamp"), base.addSecs(600));
}

// A part row removed after it was answered as missed is named in missingParts and skipped
// entirely, while the rest of the jig loads.
void TestLoadDialog::vanishedPartIsNamedAndSkipped()
{
    Floor floor;
    seed::addDemand(*floor.db, 1001, 7, "BMP-F01", "RED", "R01");
    const auto jig = floor.addJig({position("BMP-F01", 1001), position("MIR-L01")});
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    QVERIFY(rules.toggle(0));
    QVERIFY(rules.answerMissed(0, "Part damaged"));
    floor.db->remove("jig_detail", jig.partIds.at(0));

    const auto result = rules.load();
    QCOMPARE(result.outcome, LoadDialogRules::LoadOutcome::Loaded);
    // Named as its part id followed by its code.
    QCOMPARE(result.missingParts,
             QStringList({QStringLiteral("%1 BMP-F01").arg(jig.partIds.at(0))}));
    const Recordset h = floor.history();
    QCOMPARE(h.size(), 1);
    QCOMPARE(h.first().integer("jig_detail_id"), jig.partIds.at(1));
    // Its demand 1001 gets no slot.
    QVERIFY(floor.db->query("SELECT * FROM demand WHERE id=1001").first().isNull("jig2status"));
    QCOMPARE(floor.plan(jig.planId).integer("status"), 2);
    QCOMPARE(floor.count("fitpointlosses"), 0);   // nor a loss row
    QVERIFY(LoadDialogRules::missingPartsMessage(result.missingParts).contains("BMP-F01"));
}

// Another station saves both part rows after open but before load. The load uses those rows as
// they now stand, while the demand slot and the history follow the dialog's listing.
void TestLoadDialog::partRowAsItStandsAtTheLoad()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    for (qint64 id : {1001, 1002})
        seed::addDemand(*floor.db, id, 7, "BMP-F01", "RED", "R01");
    const auto jig = floor.addJig({position("BMP-F01", 1001), position("MIR-L01", 999, 2)});
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    // Another station saves both part rows while the dialog is open.
    auto other = floor.st.openDb();
    // rowver is bumped as a station's save would bump it. Because this happens before load, the
    // load reads the new version and still returns Loaded.
    other->exec("UPDATE jig_detail SET demand_id=1002, rowver=rowver+1 WHERE id=?",
                {jig.partIds.at(0)});
    other->exec("UPDATE jig_detail SET parts=7, rowver=rowver+1 WHERE id=?", {jig.partIds.at(1)});
    QVERIFY(rules.toggle(0));
    QVERIFY(rules.answerMissed(0, "Part damaged"));

    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::Loaded);
    // The detach keeps the link the row has at the load; slot and history follow the listing.
    const Row missed = floor.part(jig.partIds.at(0));
    QCOMPARE(missed.text("status"), QStringLiteral("Empty"));
    QCOMPARE(missed.integer("demand_id"), 0);
    // history_id keeps 1002, the link at the load, while the slot written is 1001's and 1002 gets
    // none.
    QCOMPARE(missed.integer("history_id"), 1002);
    const Row loadedRow = floor.part(jig.partIds.at(1));
    QCOMPARE(loadedRow.text("status"), QStringLiteral("Loaded"));
    QCOMPARE(loadedRow.integer("demand_id"), 999);
    QCOMPARE(loadedRow.integer("parts"), 7);
    QCOMPARE(floor.db->query("SELECT * FROM demand WHERE id=1001").first().text("jig2status"),
             QStringLiteral("Empty"));
    QVERIFY(floor.db->query("SELECT * FROM demand WHERE id=1002").first().isNull("jig2status"));
    const Recordset h = floor.history();
    QCOMPARE(h.size(), 2);
    QCOMPARE(h.at(0).integer("demand_id"), 1001);
    QCOMPARE(h.at(1).integer("parts"), 7);
}

// Two parts rows share the code BMP-F01, yet the positions stay one per jig_detail row, in order,
// and the load handles each of them once.
void TestLoadDialog::partOfACodeWithTwoPartsRows()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    seed::addDemand(*floor.db, 1001, 7, "BMP-F01", "RED", "R01");
    // Two parts rows with one code: the jig's part row is still listed once.
    for (int i = 0; i < 2; ++i)
        seed::addPart(*floor.db, "BMP-F01", "bmp", "Front bumper");
    const auto jig = floor.addJig({position("BMP-F01", 1001), position("MIR-L01")});
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    QCOMPARE(rules.positions().size(), 2);
    QCOMPARE(rules.positions().at(0).partId, jig.partIds.at(0));
    QCOMPARE(rules.positions().at(1).partId, jig.partIds.at(1));
    QVERIFY(rules.toggle(0));
    QVERIFY(rules.answerMissed(0, "Part damaged"));

    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::Loaded);
    const Row part = floor.part(jig.partIds.at(0));
    QCOMPARE(part.text("status"), QStringLiteral("Empty"));
    QCOMPARE(part.integer("demand_id"), 0);
    QCOMPARE(part.integer("history_id"), 1001);
    QCOMPARE(floor.part(jig.partIds.at(1)).text("status"), QStringLiteral("Loaded"));
    const Recordset h = floor.history();
    QCOMPARE(h.size(), 2);
    const QStringList statuses = {"Empty", "Loaded"};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(h.at(i).text("status"), statuses.at(i));
        QCOMPARE(h.at(i).integer("jig_detail_id"), jig.partIds.at(i));
    }
}

void TestLoadDialog::partSavedDuringTheLoad_data()
{
    // The other station sees the Load wait for its row lock in PostgreSQL's activity view.
    addEngineColumn();
    // Only a PostgreSQL row is added, by hand, under the engine column.
    QTest::newRow("postgresql") << TestStation::Engine::PostgreSQL;
}

// Another station holds an uncommitted update to a part row the load must write. The load waits on
// that row lock; once the other station commits, the load throws DbCollision, writes nothing and
// leaves the dialog open.
void TestLoadDialog::partSavedDuringTheLoad()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    seed::addDemand(*floor.db, 1001, 7, "BMP-F01", "RED", "R01");
    const auto jig = floor.addJig({position("BMP-F01", 1001), position("MIR-L01")});
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);

    // Another station saves the second part row after the Load has read it: it holds the row
    // until the Load waits for it, then commits.
    const DbConfig config = floor.st.config();
    const qint64 partId = jig.partIds.at(1);
    std::atomic<bool> holding = false;
    std::atomic<bool> sawWait = false;
    std::thread other([&] {
        Db db(config, Db::Schema::AsItIs);
        // The transaction keeps the row locked until commit.
        Transaction tx(db);
        db.exec("UPDATE jig_detail SET parts=5, rowver=rowver+1 WHERE id=?", {partId});
        holding = true;
        // sawWait records whether the other station saw a session wait, which here should be the
        // load blocked on this row.
        sawWait = waitForLockWait(db);
        tx.commit();
    });
    // If a check returns early, the guard joins the thread; destroying a joinable std::thread
    // would terminate the program.
    auto joinOther = qScopeGuard([&] { other.join(); });
    // The load starts only once the other station holds the row.
    QTRY_VERIFY_WITH_TIMEOUT(holding, 30000);
    QString message;
    try {
        rules.load();
    } catch (const DbCollision &e) {
        message = e.message();
    }
    // The guard is dismissed and the thread joined directly, so the other station's result can be
    // checked.
    joinOther.dismiss();
    other.join();
    QVERIFY(sawWait);
    // The collision message, checked by its opening words.
    QVERIFY2(message.startsWith("Another station changed this record"), qPrintable(message));

    // Nothing of the Load stays; the other station's save does.
    QCOMPARE(floor.plan(jig.planId).integer("status"), 1);
    QCOMPARE(floor.history().size(), 0);
    QCOMPARE(floor.part(jig.partIds.at(0)).text("status"), QStringLiteral("Planned"));
    QCOMPARE(floor.part(partId).integer("parts"), 5);
    QVERIFY(floor.db->query("SELECT * FROM demand WHERE id=1001").first().isNull("jig2status"));
    QVERIFY(rules.isOpen());
}

void TestLoadDialog::hungStationDoesNotHoldTheLoad_data()
{
    // Only a database server lets one station's transaction stop while others go on.
    addEngineColumn();
    QTest::newRow("postgresql") << TestStation::Engine::PostgreSQL;
}

// Another station's recalculation stops inside its transaction, holding the queued plan rows
// it has rewritten. The Load waits only as long as the station's lock wait (shortened here from
// its 30 seconds), says the database is busy and writes nothing; once the other station goes
// on, both complete.
void TestLoadDialog::hungStationDoesNotHoldTheLoad()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    for (qint64 id : {1001, 1002})
        seed::addDemand(*floor.db, id, 7, "BMP-F01", "RED", "R01");
    const auto first = floor.addJig({position("BMP-F01", 1001)});
    floor.addJig({position("BMP-F01", 1002)}, "1p", base.addSecs(120));
    // The recalculation's rewrite stops once it has written the queue's rows; a Load, which
    // changes a row's status, would pass.
    AdvisoryGate gate(floor.st, "plan", "UPDATE", "OLD.status = NEW.status");
    const DbConfig config = floor.st.config();
    // -1 until the thread's recalctimes returns.
    std::atomic<int> recalculated = -1;
    std::thread hung([&] {
        Db db(config, Db::Schema::AsItIs);
        recalculated = int(ExpectedTimes::forLine(db, "LINE1").recalctimes());
    });
    // On an early return the gate is opened and the thread joined, so the thread never outlives
    // the test.
    auto release = qScopeGuard([&] {
        gate.open();
        hung.join();
    });
    // The recalculation is now held at the gate, with the queue rows it rewrote locked.
    QVERIFY(gate.waitForWaiting(1));

    DbConfig quick = config;
    // A 500 ms lock wait makes the busy refusal come quickly.
    quick.lockWaitMs = 500;
    Db station(quick);
    LoadDialogRules rules(station, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    QString message;
    try {
        rules.load();
    } catch (const Fault &e) {
        message = e.message();
    }
    // After the lock wait the load gives up with this message and writes nothing.
    QCOMPARE(message,
             QStringLiteral("The database is busy at another station; please try again."));
    QCOMPARE(floor.plan(first.planId).integer("status"), 1);
    QCOMPARE(floor.history().size(), 0);
    QCOMPARE(floor.part(first.partIds.at(0)).text("status"), QStringLiteral("Planned"));

    release.dismiss();
    // The recalculation is let go on, and then both complete: it returns Done and the same dialog
    // loads.
    gate.open();
    hung.join();
    QCOMPARE(recalculated.load(), int(RecalcResult::Done));
    QVERIFY(rules.isOpen());
    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::Loaded);
    QCOMPARE(floor.plan(first.planId).integer("status"), 2);
    QCOMPARE(floor.part(first.partIds.at(0)).text("status"), QStringLiteral("Loaded"));
}

// A jig with no positions lists none and loads as NothingToLoad, leaving the plan row at status 1.
void TestLoadDialog::jigWithoutPositionsWritesNothing()
{
    Floor floor;
    const auto jig = floor.addJig({});
    LoadDialogRules rules(*floor.db, "LINE1", floor.st.signedOn());
    rules.open(floor.pick(1), false);
    QVERIFY(rules.positions().isEmpty());
    QCOMPARE(rules.load().outcome, LoadDialogRules::LoadOutcome::NothingToLoad);
    QCOMPARE(floor.plan(jig.planId).integer("status"), 1);
    QCOMPARE(floor.history().size(), 0);
}

void TestLoadDialog::downtimeCheck_data()
{
    // The line is due 120 seconds after base, at 10:02, so a load at 10:20 is 18 minutes late. A
    // stop is asked about only when it exceeds dtmins: exactly 10 minutes is not, and 10 minutes
    // and one second is, shown as 10. Minutes are rounded: 17.6 gives 18, and with dtmins 0, 30
    // seconds gives 1.
    QTest::addColumn<int>("dtmins");
    QTest::addColumn<QTime>("loadAt");
    QTest::addColumn<QString>("caption");   // empty: nothing asked
    QTest::newRow("20 minutes after") << 10 << QTime(10, 20) << "18 minutes lost";
    QTest::newRow("exactly the limit") << 10 << QTime(10, 12) << "";
    QTest::newRow("a second past it") << 10 << QTime(10, 12, 1) << "10 minutes lost";
    QTest::newRow("17.6 minutes show as 18") << 10 << QTime(10, 19, 36) << "18 minutes lost";
    QTest::newRow("dtmins 0") << 0 << QTime(10, 2, 30) << "1 minutes lost";
    QTest::newRow("dtmins 0, within the interval") << 0 << QTime(10, 2) << "";
}

// jigLoaded records the load time and returns a question when the line stood. recordDowntime then
// writes a row from 10:02 to the load.
void TestLoadDialog::downtimeCheck()
{
    QFETCH(int, dtmins);
    QFETCH(QTime, loadAt);
    QFETCH(QString, caption);
    Floor floor(TestStation::Engine::SQLite, false, false);
    seed::addSettings(*floor.db, "LINE1", 120, false, dtmins);
    LoadScreenRules screen(*floor.db, "LINE1", floor.st.signedOn(), base, 1);
    // readSettings loads the row seeded just above, with this dtmins.
    QVERIFY(screen.readSettings());

    const QDateTime now = wallClock(base.date(), loadAt);
    const auto question = screen.jigLoaded(now);
    // lastLoad moves to each load, whether or not a question was asked.
    QCOMPARE(screen.lastLoad(), now);
    QCOMPARE(question.has_value(), !caption.isEmpty());
    if (!question)
        return;
    QCOMPARE(question->caption, caption);
    screen.recordDowntime("Conveyor stopped");
    const Recordset rows = floor.db->query("SELECT * FROM downtime");
    QCOMPARE(rows.size(), 1);
    const Row &r = rows.first();
    QCOMPARE(r.dateTime("timestart"), base.addSecs(120));
    QCOMPARE(r.dateTime("timeend"), now);
    QCOMPARE(r.text("dtdesc"), QStringLiteral("Conveyor stopped"));
    // mins holds the exact fraction, not the rounded figure of the caption.
    QCOMPARE(float(r.number("mins")), float(base.addSecs(120).secsTo(now) / 60.0));
    QCOMPARE(r.text("cell"), QStringLiteral("LINE1"));
    QCOMPARE(r.text("user_id"), QStringLiteral("Ann Lee - 1042"));
    // The next load is measured from this one.
    QVERIFY(!screen.jigLoaded(now.addSecs(60)));
}

// addcomment refuses without a row or with empty text and returns the message; otherwise it writes
// the row and returns nullopt.
void TestLoadDialog::commentRefusalsAndRow()
{
    Floor floor;
    Clock::pin(base);
    auto comment = [&](std::optional<qint64> partId, const QString &text) {
        return addcomment(*floor.db, "LINE1", floor.st.signedOn(), "tovrane", partId, text);
    };
    QCOMPARE(comment(std::nullopt, "scratch"), std::optional<QString>("Please select a row"));
    QCOMPARE(comment(41, QString()), std::optional<QString>("No comment entered"));
    QCOMPARE(floor.count("comments"), 0);
    QCOMPARE(comment(41, "  "), std::nullopt);   // blanks are a comment
    const Row r = floor.db->query("SELECT * FROM comments").first();
    QCOMPARE(r.text("location"), QStringLiteral("tovrane"));
    QCOMPARE(r.text("user_id"), QStringLiteral("Ann Lee - 1042"));
    QCOMPARE(r.integer("jigdetail_id"), 41);
    QCOMPARE(r.dateTime("timestamp"), base);
    QCOMPARE(r.text("line"), QStringLiteral("LINE1"));
    // Stored as typed, blanks included.
    QCOMPARE(r.text("comment"), QStringLiteral("  "));
}

// Position mode on the screen: the dialog opened from the plan grid, the missed-position question
// with and without a reason, a load, and the downtime question the load raises.
void TestLoadDialog::positionModeOnTheScreen()
{
    Floor floor;
    // A 68-character description, to check the font fitted into its cell.
    seed::addPartSetup(*floor.db, "BMP-F01", QString(68, QLatin1Char('D')), "JIG-A", "LINE1",
                       "All", "Body", 2, 2, false);
    const auto jig = floor.addJig({position("BMP-F01"), position("MIR-L01"),
                                   position("SPL-R01", 999, 1, "Empty")});
    floor.addJig({position("BMP-F01")}, "1p", base.addSecs(60), "JIG-B");
    Clock::pin(base);
    ModalScript modals;
    LoadScreen *s = openScreen(floor);
    QVERIFY(s->planGrid()->touch(1, PlanCol::Description));
    QVERIFY(shown(s, "loadframe"));
    QVERIFY(!shown(s, "outosframe"));
    // Text1 shows the plan comment of the chosen jig.
    QCOMPARE(control<QLineEdit>(s, "Text1")->text(), QStringLiteral("handle with care"));
    QVERIFY(s->planGrid()->touch(2, PlanCol::Jig));   // under the open dialog: no other jig
    QCOMPARE(control<LoadDialog>(s, "loadframe")->rules().pick().planId, jig.planId);

    FlexGrid *g = jiggrid(s);
    // A header plus three positions. Column 5 is zero width and holds the part id.
    QCOMPARE(g->rows(), 4);
    QCOMPARE(g->cols(), 7);
    QCOMPARE(g->text(0, 3), QStringLiteral("LOAD ?"));
    QCOMPARE(g->colWidth(0), 3000);
    QCOMPARE(g->colWidth(5), 0);
    QCOMPARE(g->cellFontSize(1, 1), 7.0);   // a 68-character description
    QCOMPARE(g->cellBackColor(1, 3), green);
    QCOMPARE(g->cellBackColor(3, 3), red);
    QCOMPARE(g->text(2, 5).toLongLong(), jig.partIds.at(1));

    // Missed: the question, first without a reason.
    QVERIFY(g->touch(1, 3));
    QCOMPARE(g->cellBackColor(1, 3), red);
    QVERIFY(shown(s, "fplframe"));
    QCOMPARE(control<QLabel>(s, "fplpart")->text(), QString(68, QLatin1Char('D')) + " RED");
    modals.expectOk();
    click(s, "Command10");
    QCOMPARE(modals.messages(), QStringList({"Please select a reason from the list"}));
    QVERIFY(shown(s, "fplframe"));
    // Row 1 of the reason list is Part damaged, the second reason Floor inserts.
    choose(s, "fpllist", 1);
    click(s, "Command10");
    QVERIFY(!shown(s, "fplframe"));
    QCOMPARE(floor.count("fitpointlosses"), 0);   // written with the Load

    // A touch by mistake, stepped back from.
    QVERIFY(g->touch(2, 3));
    QVERIFY(shown(s, "fplframe"));
    click(s, "fplcancel");
    QVERIFY(!shown(s, "fplframe"));
    QCOMPARE(g->cellBackColor(2, 3), green);
    // The position listed "Empty" is loaded after all.
    QVERIFY(g->touch(3, 3));
    QCOMPARE(g->cellBackColor(3, 3), green);
    QVERIFY(!shown(s, "fplframe"));

    // Twenty minutes after the screen opened: the line stood still.
    Clock::advance(20 * 60);
    click(s, "Command4");
    QVERIFY(!shown(s, "loadframe"));
    // The header plus JIG-B, because the loaded jig has left the queue.
    QCOMPARE(s->planGrid()->rows(), 2);
    QCOMPARE(floor.part(jig.partIds.at(0)).text("status"), QStringLiteral("Empty"));
    QCOMPARE(floor.part(jig.partIds.at(2)).text("status"), QStringLiteral("Loaded"));
    const Recordset losses = floor.db->query("SELECT * FROM fitpointlosses");
    QCOMPARE(losses.size(), 1);
    QCOMPARE(losses.first().integer("jig_detail_id"), jig.partIds.at(0));
    QCOMPARE(losses.first().text("reason"), QStringLiteral("Part damaged"));
    QVERIFY(shown(s, "dtframe"));
    // Twenty minutes since base, less the 120-second interval, leaves 18 minutes.
    QCOMPARE(control<QLabel>(s, "dtmins")->text(), QStringLiteral("18 minutes lost"));
    modals.expectOk();
    click(s, "Command15");
    QCOMPARE(modals.messages().last(),
             QStringLiteral("Please select a downtime reason from the list"));
    QVERIFY(shown(s, "dtframe"));
    choose(s, "dtlist", 0);
    click(s, "Command15");
    QVERIFY(!shown(s, "dtframe"));
    QCOMPARE(floor.count("downtime"), 1);
    // Every expected message was shown.
    QCOMPARE(modals.pending(), 0);
    QVERIFY(modals.unexpected().isEmpty());
}

// Quantity mode on the screen: counts moved with the << and >> cells, and the jig grid paged
// twelve rows at a time.
void TestLoadDialog::quantityModeAndPagingOnTheScreen()
{
    Floor floor;
    QVector<seed::Position> positions;
    for (int i = 0; i < 40; ++i)
        positions.append(position("AB12", 999, 2));
    floor.addJig(positions, "batch");
    LoadScreen *s = openScreen(floor);
    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    FlexGrid *g = jiggrid(s);
    QCOMPARE(g->cols(), 9);
    // Columns 7 and 8 lower and raise the count shown in column 3.
    QCOMPARE(g->text(0, 7), QStringLiteral(" << "));
    QCOMPARE(g->text(0, 8), QStringLiteral(" >> "));
    QCOMPARE(g->colWidth(0), 1500);
    QCOMPARE(g->cellFontSize(1, 0), 28.0);   // a counted jig's code is not capped
    QCOMPARE(g->text(1, 3), QStringLiteral("2"));

    QVERIFY(g->touch(1, 8));
    QCOMPARE(g->text(1, 3), QStringLiteral("3"));
    for (int i = 0; i < 4; ++i)
        QVERIFY(g->touch(1, 7));
    QCOMPARE(g->text(1, 3), QStringLiteral("0"));
    QVERIFY(g->touch(2, 3));                 // the count cell itself changes nothing
    QCOMPARE(g->text(2, 3), QStringLiteral("2"));
    QCOMPARE(g->cellBackColor(2, 3), green);

    // Command6 pages down and Command7 pages up, by 12 rows: 1, 13, 26, then back to 13.
    click(s, "Command6");
    QCOMPARE(g->topRow(), 13);
    click(s, "Command6");
    QCOMPARE(g->topRow(), 26);
    click(s, "Command7");
    QCOMPARE(g->topRow(), 13);
    // Command5 closes the dialog.
    click(s, "Command5");
    QVERIFY(!shown(s, "loadframe"));

    // Opened again, the jig starts on its first page and its counts as listed.
    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    QCOMPARE(g->topRow(), 1);
    QCOMPARE(g->text(1, 3), QStringLiteral("2"));
    click(s, "Command6");
    QCOMPARE(g->topRow(), 13);
}

// With out-of-sequence checking on in the settings, the second jig asks for a reason over the
// dialog. Closing the question closes the dialog too, and an answer is kept only until the dialog
// closes without a load.
void TestLoadDialog::outOfSequenceOnTheScreen()
{
    Floor floor(TestStation::Engine::SQLite, true);
    floor.addJig({position("BMP-F01")}, "1p", base);
    floor.addJig({position("BMP-F01")}, "1p", base.addSecs(60));
    ModalScript modals;
    LoadScreen *s = openScreen(floor);

    QVERIFY(s->planGrid()->touch(2, PlanCol::Jig));
    QVERIFY(shown(s, "loadframe"));
    QVERIFY(shown(s, "outosframe"));
    QCOMPARE(control<QLabel>(s, "ospart")->text(), QStringLiteral("Front bumper RED"));
    QCOMPARE(jiggrid(s)->rows(), 2);   // filled beneath the question
    modals.expectOk();
    // Command11 answers the question; with no reason chosen it only shows a message.
    click(s, "Command11");
    QCOMPARE(modals.messages(), QStringList({"Please select a reason from the list"}));
    QVERIFY(shown(s, "outosframe"));
    // Command12 closes the question and the dialog and refreshes the plan grid.
    click(s, "Command12");
    QVERIFY(!shown(s, "loadframe"));
    QCOMPARE(s->planGrid()->rows(), 3);

    QVERIFY(s->planGrid()->touch(2, PlanCol::Jig));
    choose(s, "oufoslist", 0);
    click(s, "Command11");
    QVERIFY(!shown(s, "outosframe"));
    QVERIFY(shown(s, "loadframe"));
    click(s, "Command5");
    // Closed without a load, so the answer is dropped.
    QCOMPARE(floor.count("loadoutofsequence"), 0);

    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    // The first jig is never out of sequence.
    QVERIFY(!shown(s, "outosframe"));
    QCOMPARE(modals.pending(), 0);
}

// Comments from the screen: the empty-box refusal, text typed on the on-screen keyboard, the
// default position, and a jig with no positions.
void TestLoadDialog::commentsOnTheScreen()
{
    Floor floor;
    const auto jig = floor.addJig({position("BMP-F01"), position("MIR-L01")});
    floor.addJig({}, "1p", base.addSecs(60), "JIG-E");
    ModalScript modals;
    LoadScreen *s = openScreen(floor);
    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    auto *box = control<QLineEdit>(s, "mycomment");

    modals.expectOk();
    click(s, "Command8");
    QCOMPARE(modals.messages(), QStringList({"No comment entered"}));

    // The keyboard's text comes back to the box.
    modals.expect([](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("keyb"));
        // Three key buttons of the keyboard dialog, which leave the text checked below.
        for (const char *key : {"Command1_7", "Command1_8", "Command1_41"})
            ModalScript::click(d, QString::fromLatin1(key));
    });
    QTest::mousePress(box, Qt::LeftButton);
    QCOMPARE(box->text(), QStringLiteral("hi"));

    click(s, "Command8");   // no row touched: the last position
    QVERIFY(jiggrid(s)->touch(1, 2));
    click(s, "Command8");
    const Recordset rows = floor.db->query("SELECT * FROM comments ORDER BY id");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).integer("jigdetail_id"), jig.partIds.at(1));
    // The first comment went to the last position, and the second to the touched row 1.
    QCOMPARE(rows.at(1).integer("jigdetail_id"), jig.partIds.at(0));
    QCOMPARE(rows.at(1).text("comment"), QStringLiteral("hi"));
    QCOMPARE(rows.at(1).text("location"), QStringLiteral("tovrane"));

    // A jig without positions has no row to comment on; the box keeps its text.
    click(s, "Command5");
    QVERIFY(s->planGrid()->touch(2, PlanCol::Jig));
    QCOMPARE(jiggrid(s)->rows(), 1);
    modals.expectOk();
    click(s, "Command8");
    QCOMPARE(modals.messages().last(), QStringLiteral("Please select a row"));
    QCOMPARE(box->text(), QStringLiteral("hi"));
    QCOMPARE(floor.count("comments"), 2);
    QCOMPARE(modals.pending(), 0);
}

// Command13 recalculates times. A lock taken a minute ago reports another station, a day-old lock
// says nothing, and a line without settings reports the missing cell.
void TestLoadDialog::recalcTimesMessages()
{
    {
        Floor floor;
        floor.addJig({position("BMP-F01")});
        Clock::pin(base);
        // A lock time one minute before the pinned clock makes Command13 report another station.
        floor.setLockedtime(base.addSecs(-60));
        ModalScript modals;
        LoadScreen *s = openScreen(floor);
        QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
        modals.expectOk();
        click(s, "Command13");
        QCOMPARE(modals.messages().size(), 1);
        QVERIFY(modals.messages().first().contains("Another station"));

        floor.setLockedtime(base.addDays(-1));
        click(s, "Command13");   // the line was free: nothing to say
        QCOMPARE(modals.messages().size(), 1);
        // Deleted inside the block, before the Floor it was opened on goes out of scope.
        delete s;
    }
    Floor floor(TestStation::Engine::SQLite, false, false);
    floor.addJig({position("BMP-F01")});
    ModalScript modals;
    // The first message comes from opening the screen, the second from Command13.
    modals.expectOk();
    LoadScreen *s = openScreen(floor);
    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    modals.expectOk();
    click(s, "Command13");
    QCOMPARE(modals.messages(), QStringList({"Cell LINE1 not found", "Cell LINE1 not found"}));
}

// Another station loads the jig while the dialog is open. Command4 then shows the already-loaded
// message, closes the dialog, asks nothing about downtime and refreshes the grid.
void TestLoadDialog::alreadyLoadedOnTheScreen()
{
    Floor floor;
    const auto jig = floor.addJig({position("BMP-F01")});
    ModalScript modals;
    LoadScreen *s = openScreen(floor);
    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    auto other = floor.st.openDb();
    other->exec("UPDATE plan SET status=2 WHERE id=?", {jig.planId});
    modals.expectOk();
    click(s, "Command4");
    QCOMPARE(modals.messages(), QStringList({LoadDialogRules::alreadyLoadedMessage()}));
    QVERIFY(!shown(s, "loadframe"));
    QVERIFY(!shown(s, "dtframe"));
    // Only the header row is left, because the refresh drops the jig loaded elsewhere.
    QCOMPARE(s->planGrid()->rows(), 1);
    QCOMPARE(floor.history().size(), 0);
    QCOMPARE(floor.part(jig.partIds.at(0)).text("status"), QStringLiteral("Planned"));
}

// A load from the second page after another station removed one of the jig's parts: the message
// names the part and the grid stays on the same page.
void TestLoadDialog::loadKeepsThePageAndNamesVanishedParts()
{
    Floor floor;
    QVector<seed::JigIds> jigs;
    for (int i = 0; i < 30; ++i)
        jigs.append(floor.addJig({position("BMP-F01"), position("MIR-L01")}, "1p",
                                 base.addSecs(60 * i), QStringLiteral("JIG-%1").arg(i + 1)));
    Clock::pin(base);
    ModalScript modals;
    LoadScreen *s = openScreen(floor);
    auto *caption = control<QLabel>(s, "Label1");
    // Thirty jigs at eleven a page make three pages; Command3 goes to the next page.
    QCOMPARE(caption->text(), QStringLiteral("Page 1 of 3"));
    click(s, "Command3");
    // Page two starts at row 12.
    QCOMPARE(s->planGrid()->topRow(), 12);
    QCOMPARE(caption->text(), QStringLiteral("Page 2 of 3"));

    // The thirteenth jig, one of whose parts another station removes while it is open.
    QVERIFY(s->planGrid()->touch(13, PlanCol::Jig));
    const seed::JigIds &chosen = jigs.at(12);
    QCOMPARE(control<LoadDialog>(s, "loadframe")->rules().pick().planId, chosen.planId);
    floor.st.openDb()->remove("jig_detail", chosen.partIds.at(1));
    modals.expectOk();
    click(s, "Command4");
    QCOMPARE(modals.messages(),
             QStringList({QStringLiteral("These parts no longer exist and were not loaded: "
                                         "%1 MIR-L01").arg(chosen.partIds.at(1))}));
    QVERIFY(!shown(s, "loadframe"));
    QCOMPARE(floor.plan(chosen.planId).integer("status"), 2);
    QCOMPARE(floor.history().size(), 1);

    // The grid is refilled without the jig, on the page it was chosen from, under the caption
    // the page had.
    QCOMPARE(s->planGrid()->rows(), 30);
    QCOMPARE(s->planGrid()->text(13, PlanCol::Jig), QStringLiteral("JIG-14"));
    QCOMPARE(s->planGrid()->topRow(), 12);
    QCOMPARE(caption->text(), QStringLiteral("Page 2 of 3"));
    // Paging goes on from there.
    click(s, "Command2");
    QCOMPARE(s->planGrid()->topRow(), 1);
    QCOMPARE(caption->text(), QStringLiteral("Page 1 of 3"));
    QCOMPARE(modals.pending(), 0);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestLoadDialog::closingWithTheDialogOpenWritesNothing_data()
{
    QTest::addColumn<bool>("logOff");
    QTest::newRow("Log off") << true;
    QTest::newRow("screen closed") << false;
}

// Answers given to both questions go with the screen when it is closed or deleted, and nothing is
// written.
void TestLoadDialog::closingWithTheDialogOpenWritesNothing()
{
    QFETCH(bool, logOff);
    Floor floor(TestStation::Engine::SQLite, true);
    floor.addJig({position("BMP-F01")}, "1p", base);
    const auto jig = floor.addJig({position("BMP-F01"), position("MIR-L01")}, "1p",
                                  base.addSecs(60));
    // The QPointer becomes null when the screen is destroyed, whichever way that happens.
    QPointer<LoadScreen> s = openScreen(floor);
    QVERIFY(s->planGrid()->touch(2, PlanCol::Jig));
    choose(s, "oufoslist", 0);
    click(s, "Command11");
    QVERIFY(jiggrid(s)->touch(1, 3));
    choose(s, "fpllist", 0);
    click(s, "Command10");
    QVERIFY(!shown(s, "fplframe"));
    QVERIFY(shown(s, "loadframe"));

    // The station leaves the screen with the answers given: they go with it.
    if (logOff)
        s->close();
    else
        delete s;
    // QTRY_VERIFY waits for the destruction in case closing does not finish it at once.
    QTRY_VERIFY(!s);
    QCOMPARE(floor.count("fitpointlosses"), 0);
    QCOMPARE(floor.count("loadoutofsequence"), 0);
    QCOMPARE(floor.plan(jig.planId).integer("status"), 1);
    QCOMPARE(floor.part(jig.partIds.at(0)).text("status"), QStringLiteral("Planned"));
}

void TestLoadDialog::closingWithTheDowntimeQuestionOpen_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("answered, then closed") << true << "Conveyor stopped";
    QTest::newRow("closed unanswered") << false << "Other";
}

// Closing the screen with the downtime question open still records the measured stop once: with
// the chosen reason, or with Other when it was not answered.
void TestLoadDialog::closingWithTheDowntimeQuestionOpen()
{
    QFETCH(bool, answered);
    QFETCH(QString, recorded);
    Floor floor;
    floor.addJig({position("BMP-F01")});
    Clock::pin(base);
    QPointer<LoadScreen> s = openScreen(floor);
    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    Clock::advance(20 * 60);
    click(s, "Command4");
    QVERIFY(shown(s, "dtframe"));
    if (answered) {
        choose(s, "dtlist", 0);
        click(s, "Command15");
    }

    // The screen cannot refuse to close; the stop it measured is recorded once either way.
    s->close();
    QTRY_VERIFY(!s);
    const Recordset rows = floor.db->query("SELECT * FROM downtime");
    QCOMPARE(rows.size(), 1);
    const Row &r = rows.first();
    QCOMPARE(r.text("dtdesc"), recorded);
    QCOMPARE(r.dateTime("timestart"), base.addSecs(120));
    QCOMPARE(r.dateTime("timeend"), base.addSecs(20 * 60));
    // Twenty minutes less the 120-second interval gives 18.
    QCOMPARE(float(r.number("mins")), 18.0f);
}

// Touches pick from the rows as they were last filled, not from the queue as it is now; a refresh
// brings in a jig another station planned ahead.
void TestLoadDialog::touchPicksFromTheRowsAsFilled()
{
    Floor floor;
    QVector<seed::JigIds> jigs;
    for (int i = 0; i < 30; ++i)
        jigs.append(floor.addJig({position("BMP-F01")}, "1p", base.addSecs(60 * i),
                                 QStringLiteral("JIG-%1").arg(i + 1)));
    LoadScreen *s = openScreen(floor);
    auto *dialog = control<LoadDialog>(s, "loadframe");
    // Returns -1 when the touch opens no dialog. Otherwise returns the picked plan id and closes
    // the dialog with Command5.
    const auto picked = [s, dialog](int row) {
        if (!s->planGrid()->touch(row, PlanCol::Jig) || !dialog->isVisible())
            return qint64(-1);
        const qint64 planId = dialog->rules().pick().planId;
        click(s, "Command5");
        return planId;
    };
    click(s, "Command3");   // the second page
    QCOMPARE(s->planGrid()->topRow(), 12);
    QCOMPARE(picked(13), jigs.at(12).planId);

    // Another station plans a jig ahead of the queue. Until the grid is refreshed its rows
    // are the ones it shows.
    const auto ahead = floor.addJig({position("BMP-F01")}, "1p", base.addSecs(-60), "JIG-0");
    QCOMPARE(picked(13), jigs.at(12).planId);
    // Refreshed, the same row of the grid is the jig before it.
    click(s, "Command1");
    click(s, "Command3");
    // After Command1 refreshes the grid, JIG-0 comes first, so row 13 is JIG-12, at index 11.
    QCOMPARE(picked(13), jigs.at(11).planId);
    QCOMPARE(picked(1), ahead.planId);
}

// Presses every button in each state it can reach and checks that the screen stays usable.
void TestLoadDialog::noButtonPressCrashes()
{
    Floor floor;
    floor.addJig({position("BMP-F01"), position("MIR-L01")});
    floor.addJig({position("AB12", 999, 2)}, "batch", base.addSecs(60), "JIG-Q");
    ModalScript modals;   // every message is closed as it comes
    LoadScreen *s = openScreen(floor);
    auto *dialog = control<LoadDialog>(s, "loadframe");

    // The missed-position "Cancel" before any decision: nothing to step back from.
    QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
    click(s, "fplcancel");
    QVERIFY(!shown(s, "fplframe"));
    // The header cell has no background colour of its own.
    QVERIFY(!jiggrid(s)->cellBackColor(0, 3).isValid());   // the header is left alone
    QCOMPARE(jiggrid(s)->text(0, 3), QStringLiteral("LOAD ?"));
    QCOMPARE(jiggrid(s)->cellBackColor(1, 3), green);
    QCOMPARE(jiggrid(s)->cellBackColor(2, 3), green);
    // Nor after the question was answered: the position stays missed.
    QVERIFY(jiggrid(s)->touch(1, 3));
    choose(s, "fpllist", 0);
    click(s, "Command10");
    click(s, "fplcancel");
    QCOMPARE(jiggrid(s)->cellBackColor(1, 3), red);
    // Row 0 of the reason list is Jig damaged, the first reason Floor inserts.
    QCOMPARE(dialog->rules().positions().at(0).lossReason, QStringLiteral("Jig damaged"));
    click(s, "Command5");

    // Every button of the screen and its frames, shown or not: with no jig open, and with a
    // jig of each mode open. "Log off" closes the screen.
    const auto pressAll = [s] {
        for (QPushButton *button : s->findChildren<QPushButton *>()) {
            if (button->objectName() != QLatin1String("Command16"))
                button->click();
        }
    };
    pressAll();
    for (const char *mode : {"1p", "batch"}) {
        QVERIFY(s->planGrid()->touch(1, PlanCol::Jig));
        // The batch jig is first after the pass made with the 1p jig open, so that pass loaded the
        // 1p jig.
        QCOMPARE(dialog->rules().pick().batchtype, QString::fromLatin1(mode));
        pressAll();
    }
    // The screen is still there and usable.
    QVERIFY(s->isVisible());
    // Only the header row is left, because both jigs were loaded along the way.
    QCOMPARE(s->planGrid()->rows(), 1);
}

QTEST_MAIN(TestLoadDialog)
#include "tst_loaddialog.moc"
