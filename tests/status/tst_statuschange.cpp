/*
 * Tests how a stock cell changes a part's status, both through StatusChangeRules::press and
 * through the status-change screen. Each test builds a StatusFloor. The floor pins the clock,
 * signs an operator on, and seeds two part set-ups, demand 1001 with four slots, and the cell's
 * transition rules. The test then adds parts and presses a button or scans into a box. The checks
 * read the part row, the demand's slots, the history and audit tables, and the screen's labels,
 * focus and message boxes. Data functions give most tests one row per database engine, and cleanup
 * closes every screen after each test so no widget reaches the next.
 */
#include "countedpositions.h"
#include "demandslots.h"
#include "relabelling.h"
#include "testfloor.h"
#include "teststation.h"

#include "floor/demandfill.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "seed.h"
#include "status/statuschangerules.h"
#include "status/statusscreens.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The cell's name, which is also the status an "OK" booking writes to the part and to its filled
// slot, and the line every history row names.
const QString stores = QStringLiteral("Stores");
// The operator signed on by StatusFloor; history and audit rows must carry this exact text as
// user_id.
const QString annLee = QStringLiteral("Ann Lee - 1042");
// The station's location setting; questions and instructions are seeded with the same location so
// that the station finds them.
const QString areaLocation = QStringLiteral("Stores area");

// The only demand given slots ("p1" .. "p4"). Other demand ids used below, such as 999 and 0, have
// no slots seeded, so a part on them leaves these slots alone.
constexpr qint64 realDemand = 1001;

// A stock cell with the bumper's set-up, a demand whose slots hold "p1" .. "p4", and the
// transition rules of a cell that takes its parts only from the paint line's loading (so a
// part in "Unloaded" is audited).
struct StatusFloor : TestFloor
{
    // Defaults give a SQLite station at the Stores cell with badge scanning off. badgeScan sets
    // autologon, which makes the screen show the badge box and disable the part box.
    explicit StatusFloor(TestStation::Engine engine = TestStation::Engine::SQLite,
                         const QString &cell = stores, bool badgeScan = false)
        : TestFloor(engine, cell, QStringLiteral("STATUS")), cell(cell)
    {
        // Pinned so that every row written during a test carries 10:00 of the test day, which
        // buttons compares against.
        Clock::pin(testDayAt("10:00"));
        st.settings().mylocation = areaLocation;
        st.settings().autologon = badgeScan;
        // Ann Lee is signed on with the second field true; lookUpOnEnter expects the Re-label
        // button (Command1_4) to be enabled for her.
        st.signedOn() = Operator{annLee, true};
        // The bumper set-up is the default part code. The grille set-up serves as a second code in
        // pressLooksThePartUpAfresh and as the target of every relabel.
        seed::addPartSetup(*db, "BMP-F01", "Front bumper", "JX", "LINE1", "All", "Body", 2, 1,
                           true);
        seed::addPartSetup(*db, "GRL-01", "Grille", "JG", "LINE1", "All", "Body", 3, 1, true);
        // A part on route 2 fills the second slot, which is why every check below expects only the
        // second entry of the slot list to change.
        addDemandWithSlots(*db, realDemand);
        // One rule per status a button writes (the cell's own for OK, then Rejected and Rework),
        // each with "Loaded" as the previous status.
        for (const QString &status : {cell, QStringLiteral("Rejected"), QStringLiteral("Rework")})
            db->insert("dcheckstatus", {{"status", status}, {"previousstatus", "Loaded"}});
    }

    // Seeds a jig holding one position and returns the part id of that position. Pass lastprocess
    // false for a pass before the demand's last, and a status such as "Rework" or "Planned" to
    // stand for a part at another stage.
    qint64 addPart(qint64 demandId, int route = 2, const QString &code = "BMP-F01",
                   const QString &status = "Unloaded", bool lastprocess = true)
    {
        seed::Jig j;
        j.line = QStringLiteral("LINE1");
        j.jigcode = QStringLiteral("JX");
        j.description = code;
        j.colour = QStringLiteral("Flame red");
        j.route = route;
        // The jig's forecast time is 08:00, before the pinned clock of 10:00.
        j.fcastin = testDayAt("08:00");
        j.planStatus = 3;
        j.positions = {seed::Position{code, demandId, 1, status, lastprocess}};
        // The jig has a single position, so the first id is the only one.
        return seed::addJig(*db, j).partIds.first();
    }

    // Seeds an open quality question for route 2 and the given code at this station's location.
    // Its close date of 18:00 lies after the pinned 10:00. An "OK" press asks it, while Scrap and
    // Rework do not, as buttons checks.
    void addQuestion(const QString &message, const QString &code = "BMP-F01")
    {
        db->insert("qcmessages", {{"message", message}, {"closedate", testDayAt("18:00")},
                                  {"location", areaLocation}, {"route", 2}, {"code", code},
                                  {"exclusion", "All"}});
    }

    // Seeds a next-step instruction for the bumper. Route 0 and the exclusion column decide which
    // instruction nextStepMessage expects to be shown.
    void addInstruction(const QString &message, qint64 route, const QString &exclusion = "All")
    {
        db->insert("partsmessages", {{"message", message}, {"location", areaLocation},
                                     {"route", route}, {"code", "BMP-F01"},
                                     {"exclusion", exclusion}});
    }

    // Builds the rules on the floor's own connection. bookingWaitsWhileTheDemandIsHeld builds its
    // own rules on a second Db instead.
    StatusChangeRules rules()
    {
        return StatusChangeRules(*db, cell, st.settings(), st.signedOn(), st.session().badges);
    }

    // The status-change screen, shown and active.
    QWidget *openScreen()
    {
        // Waiting for activation lets the focus checks (inFocus) hold. A screen that never
        // activates only warns, and the test goes on.
        QWidget *screen = createStatusChangeScreen(st.context());
        screen->show();
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen))
            qWarning("The status-change screen did not become active");
        return screen;
    }

    // Kept so that a thread can build its own StatusChangeRules for the same cell.
    QString cell;
};

// Asks nothing: a part with open questions fails the test.
const QualityAsker noQuestions = [](const QString &, const QStringList &questions) {
    // Returning false reads as "not confirmed", and the warning names the questions so that the
    // failure shows what was asked.
    qWarning() << "Unexpected questions:" << questions;
    return false;
};

QLineEdit *box(QWidget *s, const char *name)
{
    // Finds the line edit by its object name through control.
    return control<QLineEdit>(s, QString::fromLatin1(name));
}

QString labelText(QWidget *s, const char *name)
{
    return control<QLabel>(s, QString::fromLatin1(name))->text();
}

void press(QWidget *s, const char *name)
{
    control<QPushButton>(s, QString::fromLatin1(name))->click();
}

QString partStatus(TestFloor &floor, qint64 id)
{
    // Re-reads the part row each time, so the result reflects what the last press wrote.
    return floor.part(id).text("status");
}

// The history rows as "status/demand/route/location" in the order written.
QStringList historyLines(TestFloor &floor)
{
    // For example, an "OK" booking of a part on demand 999 and route 2 at Stores reads
    // "OK/999/2/Stores". An audited move reads "Unloaded>Stores/999/2/Stores".
    QStringList lines;
    for (const Row &r : floor.history()) {
        lines.append(QStringLiteral("%1/%2/%3/%4")
                         .arg(r.text("status"), r.text("demand_id"), r.text("route_sequence"),
                              r.text("location")));
    }
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test. A slot named X_data fills the rows that QFETCH reads
// in X, and cleanup runs after every test function.
class TestStatusChange : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void buttons_data();
    void buttons();
    void notFoundWritesNothing_data();
    void notFoundWritesNothing();
    void nextStepMessage_data();
    void nextStepMessage();
    void reworkWithItsRepaintPlanned_data();
    void reworkWithItsRepaintPlanned();
    void noButtonWritesTheSlotOfARepaint_data();
    void noButtonWritesTheSlotOfARepaint();
    void rowsThatStandForNoPartAreRefused_data();
    void rowsThatStandForNoPartAreRefused();
    void changedAtAnotherStation_data();
    void changedAtAnotherStation();
    void bookingWaitsWhileTheDemandIsHeld_data();
    void bookingWaitsWhileTheDemandIsHeld();

    void lookUpOnEnter();
    void qualityQuestionLeftUnconfirmed();
    void pressLooksThePartUpAfresh();
    void badgeScan_data();
    void badgeScan();
    void badgeScanArmedAfterEveryBooking();
    void mezzanineBooksInOnLookUp_data();
    void mezzanineBooksInOnLookUp();
    void relabelNeedsAKnownPart();
    // Both counted-position tests share the rows from addCountedRows. Each row gives an engine and
    // an index into countedCases.
    void countedPositionsAreRefused_data() { addCountedRows(); }
    void countedPositionsAreRefused();
    void mezzanineRefusesACountedPosition_data() { addCountedRows(); }
    void mezzanineRefusesACountedPosition();
};

void TestStatusChange::cleanup()
{
    // Closing the screens here keeps a screen left open by a failed check from taking focus in the
    // next test.
    closeAllScreens();
}

void TestStatusChange::buttons_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<int>("button");
    QTest::addColumn<qint64>("demandId");
    QTest::addColumn<QString>("slot");         // the route-2 slot of the demand afterwards
    QTest::addColumn<QString>("status");       // the part row's
    QTest::addColumn<qint64>("partDemand");    // its demand link
    QTest::addColumn<QString>("historyId");    // its former link; "" for none
    QTest::addColumn<QString>("statusLine");
    // Each case names a button and the part's demand, then lists what must follow. That is the
    // route-2 slot of demand 1001, the part's status and demand link, its history_id, and the
    // status line's suffix.
    const struct
    {
        const char *name;
        StatusButton button;
        qint64 demandId;
        const char *slot, *status;
        qint64 partDemand;
        const char *historyId, *suffix;
    } cases[] = {
        {"OK real demand", StatusButton::OK, realDemand, "Stores", "Stores", realDemand, "",
         " OK"},
        {"OK 999", StatusButton::OK, 999, "p2", "Stores", 999, "", " OK"},
        {"OK 0", StatusButton::OK, 0, "p2", "Stores", 0, "1001", " OK"},
        {"Scrap real demand", StatusButton::Scrap, realDemand, "Rejected", "Rejected", 0,
         "1001", " Scrapped"},
        {"Scrap 999", StatusButton::Scrap, 999, "p2", "Rejected", 0, "999", " Scrapped"},
        // A part taken off its demand before keeps the link it had then.
        {"Scrap 0", StatusButton::Scrap, 0, "p2", "Rejected", 0, "1001", " Scrapped"},
        {"Rework real demand", StatusButton::Rework, realDemand, "Rework", "Rework", realDemand,
         "", " to rework"},
        {"Rework 999", StatusButton::Rework, 999, "p2", "Rework", 999, "", " to rework"},
        {"Rework 0", StatusButton::Rework, 0, "p2", "Rework", 0, "1001", " to rework"},
    };
    // addEngineRowsNamed turns each case into rows named after it, and the lambda appends the
    // case's values after the engine column.
    for (const auto &c : cases) {
        addEngineRowsNamed(c.name, [&](QTestData &row) {
            // The button travels as an int because the column is declared as int. The status line
            // is built from "Status : Stores" plus the suffix, so "Scrap 999" expects "Status :
            // Stores Scrapped".
            row << int(c.button) << c.demandId << QString::fromLatin1(c.slot)
                << QString::fromLatin1(c.status) << c.partDemand
                << QString::fromLatin1(c.historyId)
                << QStringLiteral("Status : Stores") + QString::fromLatin1(c.suffix);
        });
    }
}

void TestStatusChange::buttons()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, button);
    QFETCH(qint64, demandId);
    QFETCH(QString, slot);
    QFETCH(QString, status);
    QFETCH(qint64, partDemand);
    QFETCH(QString, historyId);
    QFETCH(QString, statusLine);
    StatusFloor floor(engine);
    // Case "Scrap 999": the part on 999 becomes Rejected and loses its demand link (0), and
    // history_id keeps 999. The slot stays "p2" because the part fills no slot of 1001.
    const qint64 id = floor.addPart(demandId);
    // A part on demand 0 is given a former link of 1001 first, so the cases show that a booking
    // keeps a history_id it already has.
    if (demandId == 0)
        floor.db->update("jig_detail", id, {{"history_id", realDemand}});
    floor.addQuestion(QStringLiteral("Check the fixings"));
    QStringList asked;
    // Confirms every question and records the questions it was shown.
    const QualityAsker confirmAll = [&asked](const QString &, const QStringList &questions) {
        asked += questions;
        return true;
    };

    StatusChangeRules rules = floor.rules();
    const StatusPress press =
        rules.press(StatusButton(button), StatusChangeRules::normalisedPartId(
                                               QStringLiteral(" 00%1").arg(id)), confirmAll);
    QCOMPARE(press.outcome, StatusPress::Outcome::Booked);
    QCOMPARE(press.statusLine, statusLine);
    QCOMPARE(press.part->caption(), QStringLiteral("Front bumper Flame red"));

    // Only the route-2 slot may change. It takes the new status only when the part was on demand
    // 1001.
    QCOMPARE(slotsOf(*floor.db, realDemand), (QStringList{"p1", slot, "p3", "p4"}));
    const Row part = floor.part(id);
    QCOMPARE(part.text("status"), status);
    QCOMPARE(part.integer("demand_id"), partDemand);
    QCOMPARE(part.text("history_id"), historyId);

    // The transition audit records the move to the button's own status, then the history
    // row the booking; both with the part's route and the demand link it had.
    const QString former = QString::number(demandId);
    // Two rows are written in order: the audit of the move, then the booking. For an "OK" on 1001
    // they read "Unloaded>Stores/1001/2/Stores" and "OK/1001/2/Stores". The second row says "OK"
    // rather than the status, and `button == 0` relies on OK being the enum's first value.
    QCOMPARE(historyLines(floor),
             (QStringList{QStringLiteral("Unloaded>%1/%2/2/Stores").arg(status, former),
                          QStringLiteral("%1/%2/2/Stores")
                              .arg(button == 0 ? QStringLiteral("OK") : status, former)}));
    // Both rows carry the part's id, the operator, the cell as line, one part, and the pinned
    // time.
    for (const Row &r : floor.history()) {
        QCOMPARE(r.integer("jig_detail_id"), id);
        QCOMPARE(r.text("user_id"), annLee);
        QCOMPARE(r.text("line"), stores);
        QCOMPARE(r.integer("parts"), 1);
        QCOMPARE(r.dateTime("timestamp"), testDayAt("10:00"));
    }
    // Only "OK" asks the questions; its record names the demand only where the part fills
    // one, and no demand for 999 or 0.
    const bool ok = StatusButton(button) == StatusButton::OK;
    QCOMPARE(asked, ok ? QStringList{"Check the fixings"} : QStringList());
    const Recordset audit = floor.db->query("SELECT * FROM qc_audit");
    QCOMPARE(audit.size(), ok ? 1 : 0);
    if (ok) {
        QCOMPARE(audit.first().isNull("demand_id"), demandId != realDemand);
        QCOMPARE(audit.first().integer("demand_id"), demandId == realDemand ? realDemand : 0);
    }
}

void TestStatusChange::notFoundWritesNothing_data()
{
    QTest::addColumn<QString>("typed");
    // The column holds what normalisedPartId returns, which the press then receives. Empty, zero
    // and non-numeric text become "0". Blanks inside are dropped ("987"). A fraction, a sign or a
    // number past 32 bits comes back as typed.
    QTest::addColumn<QString>("shown");   // the part box once read
    QTest::newRow("empty box") << "" << "0";
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("no number") << "abc" << "0";
    QTest::newRow("fraction") << "1.5" << "1.5";
    QTest::newRow("negative") << "-1" << "-1";
    QTest::newRow("no such part") << "987" << "987";
    QTest::newRow("blanks inside") << " 9 8 7" << "987";
    QTest::newRow("beyond any label") << "4294967297" << "4294967297";
}

// Every such text must be refused by all three buttons, with nothing written to the demand audit
// and the slots left as seeded.
void TestStatusChange::notFoundWritesNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    StatusFloor floor;
    floor.addPart(realDemand);
    StatusChangeRules rules = floor.rules();
    QCOMPARE(StatusChangeRules::normalisedPartId(typed), shown);
    for (StatusButton button : {StatusButton::OK, StatusButton::Scrap, StatusButton::Rework}) {
        const StatusPress press = rules.press(button, shown, noQuestions);
        QCOMPARE(press.outcome, StatusPress::Outcome::NotFound);
    }
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(slotsOf(*floor.db, realDemand), (QStringList{"p1", "p2", "p3", "p4"}));
}

void TestStatusChange::nextStepMessage_data()
{
    // Each entry reads "route:exclusion:message" and is split on the colons. Messages must
    // therefore contain no colon.
    QTest::addColumn<QStringList>("instructions");   // "route:exclusion:message"
    QTest::addColumn<QString>("shown");               // empty: none
    QTest::newRow("none") << QStringList{} << "";
    // The part is on route 2, so the route-0 row loses although it was inserted first. Of the two
    // route-2 rows, the one inserted first is shown even though its exclusion names Black and the
    // part is Flame red.
    QTest::newRow("the part's route first")
        << QStringList{"0:All:Any route", "2:Black:To the racks", "2:All:Second"}
        << "To the racks";
    // Whatever the colour, and then of any route.
    QTest::newRow("any route when none for its own")
        << QStringList{"3:Black:Route three", "0:All:Route nought"} << "Route three";
}

void TestStatusChange::nextStepMessage()
{
    QFETCH(QStringList, instructions);
    QFETCH(QString, shown);
    StatusFloor floor;
    // The part is on demand 999, so the booking touches no slot, and only the next-step message
    // matters here.
    const qint64 id = floor.addPart(999);
    for (const QString &text : instructions) {
        const QStringList parts = text.split(QLatin1Char(':'));
        floor.addInstruction(parts.at(2), parts.at(0).toInt(), parts.at(1));
    }
    StatusChangeRules rules = floor.rules();
    const StatusPress press = rules.press(StatusButton::OK, QString::number(id), noQuestions);
    QCOMPARE(press.outcome, StatusPress::Outcome::Booked);
    // An empty expected text means that nextMessage must hold no value at all, not an empty
    // string.
    QCOMPARE(press.nextMessage.value_or(QString()), shown);
    QCOMPARE(press.nextMessage.has_value(), !shown.isEmpty());
}

void TestStatusChange::reworkWithItsRepaintPlanned_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    // Each case gives the part's incoming status and whether it is its demand's last pass. It also
    // says whether a later "Planned" row also holds demand 1001, and what the part's link and the
    // slot become after "OK".
    QTest::addColumn<QString>("status");      // the part's as it comes to the cell
    QTest::addColumn<bool>("lastprocess");    // the part is its demand's last pass
    QTest::addColumn<bool>("repaint");        // a later part row holds its demand
    QTest::addColumn<qint64>("partDemand");   // its demand link after "OK"
    QTest::addColumn<QString>("slot");        // the demand's slot afterwards
    const struct
    {
        const char *name, *status;
        bool lastprocess, repaint;
        qint64 partDemand;
        const char *slot;
    } cases[] = {
        // A later part fills the demand (the repaint planned for it): the part comes back
        // without it, whatever its status.
        {"rework, repaint planned", "Rework", true, true, 0, "p2"},
        {"unloaded, later part row", "Unloaded", true, true, 0, "p2"},
        // Nobody else fills it: the part does once booked.
        {"rework, no repaint", "Rework", true, false, realDemand, "Stores"},
        // A pass before the last fills no demand and gives none up.
        {"earlier pass, later part row", "Unloaded", false, true, realDemand, "Stores"},
    };
    for (const auto &c : cases) {
        addEngineRowsNamed(c.name, [&](QTestData &row) {
            row << QString::fromLatin1(c.status) << c.lastprocess << c.repaint << c.partDemand
                << QString::fromLatin1(c.slot);
        });
    }
}

void TestStatusChange::reworkWithItsRepaintPlanned()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, status);
    QFETCH(bool, lastprocess);
    QFETCH(bool, repaint);
    QFETCH(qint64, partDemand);
    QFETCH(QString, slot);
    StatusFloor floor(engine);
    const qint64 id = floor.addPart(realDemand, 2, "BMP-F01", status, lastprocess);
    // The copy stands for the planned repaint. It is a second part row on demand 1001, added after
    // the part.
    const qint64 copy = repaint ? floor.addPart(realDemand, 2, "BMP-F01", "Planned") : 0;
    StatusChangeRules rules = floor.rules();
    QCOMPARE(rules.press(StatusButton::OK, QString::number(id), noQuestions).outcome,
             StatusPress::Outcome::Booked);
    const Row part = floor.part(id);
    QCOMPARE(part.text("status"), stores);
    QCOMPARE(part.integer("demand_id"), partDemand);
    // history_id is set to 1001 only when the part gives its demand up to the repaint. Otherwise
    // it stays empty.
    QCOMPARE(part.text("history_id"), partDemand == 0 ? QStringLiteral("1001") : QString());
    QCOMPARE(slotsOf(*floor.db, realDemand), (QStringList{"p1", slot, "p3", "p4"}));
    // Giving the demand up must not touch the repaint, which keeps demand 1001.
    if (repaint)
        QCOMPARE(floor.part(copy).integer("demand_id"), realDemand);
    // The history row names the demand the part came with.
    QCOMPARE(historyLines(floor).last(), QStringLiteral("OK/1001/2/Stores"));
}

void TestStatusChange::noButtonWritesTheSlotOfARepaint_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("action");   // "Scrap", "Rework" or "Re-label"
    QTest::addColumn<bool>("repaint");     // the part's repaint fills its demand
    QTest::addColumn<QString>("slot");     // the demand's slot afterwards
    const struct
    {
        const char *action;
        bool repaint;
        const char *slot;
    } cases[] = {
        {"Scrap", true, "p2"},     {"Rework", true, "p2"},      {"Re-label", true, "p2"},
        {"Scrap", false, "Rejected"}, {"Rework", false, "Rework"}, {"Re-label", false, "Mis-label"},
    };
    for (const auto &c : cases) {
        const QString name = QStringLiteral("%1, %2").arg(
            QString::fromLatin1(c.action), c.repaint ? "repaint fills" : "no repaint");
        addEngineRowsNamed(qPrintable(name), [&](QTestData &row) {
            row << QString::fromLatin1(c.action) << c.repaint << QString::fromLatin1(c.slot);
        });
    }
}

// A part sent to rework whose repaint fills its demand now is scrapped, sent to rework again
// or relabelled: the slot goes on telling the repaint's state. Without a repaint the part
// fills the demand, and its slot takes the word.
void TestStatusChange::noButtonWritesTheSlotOfARepaint()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, action);
    QFETCH(bool, repaint);
    QFETCH(QString, slot);
    StatusFloor floor(engine);
    // Seeds the colour the relabel paints the new label in.
    seed::addColour(*floor.db, "Black", "B1", "NA");
    const qint64 id = floor.addPart(realDemand, 2, "BMP-F01", "Rework");
    const qint64 copy = repaint ? floor.addPart(realDemand, 2, "BMP-F01", "Planned") : 0;
    // A relabel goes through relabelPart, not through press. refusal receives the reason when it
    // fails, and QVERIFY2 shows that reason.
    if (action == QLatin1String("Re-label")) {
        QString refusal;
        QVERIFY2(relabelPart(floor.st, *floor.db, stores, id, "GRL-01", "Black", &refusal),
                 qPrintable(refusal));
    } else {
        StatusChangeRules rules = floor.rules();
        const StatusButton button =
            action == QLatin1String("Scrap") ? StatusButton::Scrap : StatusButton::Rework;
        QCOMPARE(rules.press(button, QString::number(id), noQuestions).outcome,
                 StatusPress::Outcome::Booked);
    }
    QCOMPARE(slotsOf(*floor.db, realDemand), (QStringList{"p1", slot, "p3", "p4"}));
    if (repaint) {
        // The slot is left to the repaint, which must still be the demand's filler and keep its
        // "Planned" status.
        QCOMPARE(demandFiller(*floor.db, realDemand)->integer("id"), copy);
        QCOMPARE(partStatus(floor, copy), QStringLiteral("Planned"));
    }
}

void TestStatusChange::rowsThatStandForNoPartAreRefused_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("status");
    // One row per engine for each of the three statuses that stand for no part.
    addEngineRowsWith({"Mis-label", "Empty", "Reordered"});
}

// A row that stands for no part (a relabelled part, whose reprint now stands for it, a
// reordered part, a position that went into the line empty) is refused by every button, and
// nothing is written: it never becomes a live part beside the one that replaced it.
void TestStatusChange::rowsThatStandForNoPartAreRefused()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, status);
    StatusFloor floor(engine);
    seed::addColour(*floor.db, "Black", "B1", "NA");
    const bool relabelled = status == QLatin1String("Mis-label");
    // A "Mis-label" row is made by relabelling an Unloaded part. "Empty" and "Reordered" are
    // seeded directly as the part's status.
    const qint64 id = floor.addPart(realDemand, 2, "BMP-F01", relabelled ? "Unloaded" : status);
    QString reason = status == QLatin1String("Empty")
        ? QStringLiteral("This number stands for no part: its position went into the line empty.")
        : QStringLiteral("This number stands for no part: the part was reordered.");
    if (relabelled) {
        const qint64 reprint = relabelPart(floor.st, *floor.db, stores, id, "GRL-01", "Black");
        QVERIFY(reprint);
        // relabelPart returns the reprint's part id, which the refusal names.
        reason = QStringLiteral("This part has already been relabelled as part %1.").arg(reprint);
    }
    const Row before = floor.part(id);
    const QStringList slotsBefore = slotsOf(*floor.db, realDemand);
    const qint64 history = floor.count("demand_audit");
    StatusChangeRules rules = floor.rules();
    for (StatusButton button : {StatusButton::OK, StatusButton::Scrap, StatusButton::Rework}) {
        const StatusPress press = rules.press(button, QString::number(id), noQuestions);
        QCOMPARE(press.outcome, StatusPress::Outcome::NoPart);
        // All three buttons give the same refusal, with " Nothing was booked." appended to the
        // reason.
        QCOMPARE(press.refusal, reason + QStringLiteral(" Nothing was booked."));
    }
    const Row after = floor.part(id);
    // rowver is compared too, so even a write that left the other values equal would fail the
    // test.
    for (const char *column : {"status", "demand_id", "history_id", "rowver"})
        QCOMPARE(after.text(column), before.text(column));
    QCOMPARE(slotsOf(*floor.db, realDemand), slotsBefore);
    QCOMPARE(floor.count("demand_audit"), history);
}

void TestStatusChange::changedAtAnotherStation_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<QString>("column");   // what the other station changes on the part
    QTest::addColumn<QString>("value");
    addEngineRowsNamed("scrapped", [](QTestData &row) { row << "status" << "Rejected"; });
    addEngineRowsNamed("put on another demand",
                       [](QTestData &row) { row << "demand_id" << "1002"; });
}

void TestStatusChange::changedAtAnotherStation()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, column);
    QFETCH(QString, value);
    StatusFloor floor(engine);
    const qint64 id = floor.addPart(realDemand);
    floor.addQuestion(QStringLiteral("Check the fixings"));
    // A second connection, standing for another station's.
    auto other = floor.st.openDb();
    StatusChangeRules rules = floor.rules();
    // While the operator answers the questions another station moves the part.
    const QualityAsker asker = [&](const QString &, const QStringList &) {
        other->update("jig_detail", id, {{column, value}});
        return true;
    };
    const StatusPress press = rules.press(StatusButton::OK, QString::number(id), asker);
    QCOMPARE(press.outcome, StatusPress::Outcome::ChangedElsewhere);
    QCOMPARE(floor.part(id).text(column), value);
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(floor.count("qc_audit"), 0);
    QCOMPARE(slotsOf(*floor.db, realDemand), (QStringList{"p1", "p2", "p3", "p4"}));

    // Scanned again, the part is booked as it stands now.
    const Row now = floor.part(id);
    QCOMPARE(rules.press(StatusButton::OK, QString::number(id), [](auto &, auto &) {
        return true;
    }).outcome, StatusPress::Outcome::Booked);
    const QString demand = now.text("demand_id");
    // The "scrapped" case gives "Rejected>Stores/1001/2/Stores" then "OK/1001/2/Stores". The "put
    // on another demand" case names 1002 in both rows.
    QCOMPARE(historyLines(floor),
             (QStringList{now.text("status") + ">Stores/" + demand + "/2/Stores",
                          "OK/" + demand + "/2/Stores"}));
}

// Only a database server lets another station's write overlap the booking.
void TestStatusChange::bookingWaitsWhileTheDemandIsHeld_data()
{
    // The engine column is declared, then only a PostgreSQL row is added.
    addEngineColumn();
    QTest::newRow(qPrintable(TestStation::engineName(TestStation::Engine::PostgreSQL)))
        << TestStation::Engine::PostgreSQL;
}

// A part sent to rework is booked in while another station, holding its demand, gives that
// demand to a new part (its repaint): the booking waits for it, then finds the demand filled
// and books the part in without it.
void TestStatusChange::bookingWaitsWhileTheDemandIsHeld()
{
    QFETCH(TestStation::Engine, engine);
    StatusFloor floor(engine);
    const qint64 id = floor.addPart(realDemand, 2, "BMP-F01", "Rework");
    // watcher only observes. It lets the test see the station's press blocked on the lock.
    auto watcher = floor.st.openDb();
    auto holderDb = floor.st.openDb();
    // The holder's transaction locks demand 1001 and inserts the repaint row on that demand.
    // Neither is visible to others until the commit.
    auto hold = std::make_unique<Transaction>(*holderDb);
    holdDemands(*holderDb, {realDemand});
    const qint64 repaint = holderDb->insert(
        "jig_detail", {{"jig_id", floor.part(id).integer("jig_id")}, {"code", "BMP-F01"},
                       {"status", "Planned"}, {"demand_id", realDemand}, {"lastprocess", 1},
                       {"parts", 1}});

    // Atomic because the station thread writes the outcome while the main thread reads it after
    // the join. -1 marks "not yet set".
    std::atomic<int> outcome = -1;
    const DbConfig config = floor.st.config();
    std::thread station([&] {
        // The thread opens its own Db from the same config rather than using floor.db.
        Db db(config, Db::Schema::AsItIs);
        StatusChangeRules rules(db, floor.cell, floor.st.settings(), floor.st.signedOn(),
                                floor.st.session().badges);
        outcome = int(rules.press(StatusButton::OK, QString::number(id), noQuestions).outcome);
    });
    // If a check below returns early, the guard destroys the transaction and joins the thread. A
    // std::thread destroyed while still joinable would call std::terminate.
    auto release = qScopeGuard([&] {
        hold.reset();
        station.join();
    });
    // The commit happens only once the press is seen waiting on the lock. That way the booking
    // must find the repaint already holding the demand.
    QVERIFY(waitForLockWait(*watcher));
    hold->commit();
    // The normal path ends the transaction and joins by itself, so the guard is dismissed first.
    release.dismiss();
    hold.reset();
    station.join();
    QCOMPARE(outcome.load(), int(StatusPress::Outcome::Booked));
    // The part is booked without its demand and the repaint keeps it. The slots stay as seeded
    // because the part never filled one.
    QCOMPARE(floor.part(id).integer("demand_id"), 0);
    QCOMPARE(floor.part(repaint).integer("demand_id"), realDemand);
    QCOMPARE(slotsOf(*floor.db, realDemand), (QStringList{"p1", "p2", "p3", "p4"}));
}

void TestStatusChange::lookUpOnEnter()
{
    StatusFloor floor;
    const qint64 id = floor.addPart(realDemand);
    // Records the text of each message box the screen shows. Boxes are answered only as the test
    // arranges.
    ModalScript modals;
    QWidget *s = floor.openScreen();
    QLineEdit *myid = box(s, "myid");
    QTRY_VERIFY(inFocus(s, myid));
    // Label4 shows the cell and Label1 the signed-on operator. The badge box stays hidden because
    // badge scanning is off.
    QCOMPARE(labelText(s, "Label4"), stores);
    QCOMPARE(labelText(s, "Label1"), annLee);
    QVERIFY(control<QPushButton>(s, "Command1_4")->isEnabled());
    QVERIFY(!box(s, "myscanid")->isVisible());

    // Enter in an empty or blank box does nothing.
    enter(myid, QStringLiteral("   "));
    QCOMPARE(modals.messages(), QStringList{});

    // Leading blank and zeros and the trailing letters are dropped, so the box is rewritten with
    // the bare id.
    enter(myid, QStringLiteral(" 00%1xyz").arg(id));
    QCOMPARE(myid->text(), QString::number(id));
    QCOMPARE(labelText(s, "Label5"), QStringLiteral("Front bumper Flame red"));
    QCOMPARE(labelText(s, "Label6"), QString());
    // After a look-up, focus moves to the OK button (Command1_0), so a second Enter would press
    // it.
    QTRY_VERIFY(inFocus(s, control<QPushButton>(s, "Command1_0")));
    QCOMPARE(partStatus(floor, id), QStringLiteral("Unloaded"));   // only Mezzanine books

    // A miss keeps the part shown before.
    modals.expectOk();
    enter(myid, QStringLiteral("abc"));
    QCOMPARE(modals.messages(), QStringList{StatusChangeRules::notFoundMessage});
    // "abc" normalises to "0", and the caption still shows the bumper found before.
    QCOMPARE(myid->text(), QStringLiteral("0"));
    QCOMPARE(labelText(s, "Label5"), QStringLiteral("Front bumper Flame red"));
    QTRY_VERIFY(inFocus(s, myid));
    QCOMPARE(floor.count("demand_audit"), 0);
}

void TestStatusChange::qualityQuestionLeftUnconfirmed()
{
    StatusFloor floor;
    const qint64 id = floor.addPart(realDemand);
    for (const char *q : {"Check the fixings", "Mask the holes", "Wipe the edges"})
        floor.addQuestion(QString::fromLatin1(q));
    ModalScript modals;
    QWidget *s = floor.openScreen();
    QLineEdit *myid = box(s, "myid");
    enter(myid, QString::number(id));

    // Two of three confirmed: nothing is booked and the box keeps the part.
    QStringList heading;
    // The script clicks the first and third question buttons, skips Command1_1, then closes with
    // Command2. That leaves two of three questions confirmed.
    modals.expect([&](QDialog *qc) {
        heading.append(control<QLabel>(qc, "Label1")->text());
        ModalScript::click(qc, "Command1_0");
        ModalScript::click(qc, "Command1_2");
        ModalScript::click(qc, "Command2");
    });
    press(s, "Command1_0");
    // The heading joins code, description and colour with two blanks between each.
    QCOMPARE(heading, QStringList{"BMP-F01  Front bumper  Flame red"});
    QCOMPARE(modals.pending(), 0);
    QCOMPARE(floor.count("qc_audit"), 0);
    QCOMPARE(floor.count("demand_audit"), 0);
    QCOMPARE(partStatus(floor, id), QStringLiteral("Unloaded"));
    QCOMPARE(slotsOf(*floor.db, realDemand), (QStringList{"p1", "p2", "p3", "p4"}));
    QCOMPARE(labelText(s, "Label6"), QString());
    QCOMPARE(myid->text(), QString::number(id));

    // Asked again, all confirmed: the booking and one record per question.
    modals.expect([](QDialog *qc) {
        for (const char *button : {"Command1_0", "Command1_1", "Command1_2", "Command2"})
            ModalScript::click(qc, button);
    });
    press(s, "Command1_0");
    QCOMPARE(labelText(s, "Label6"), QStringLiteral("Status : Stores OK"));
    QCOMPARE(partStatus(floor, id), stores);
    const Recordset audit = floor.db->query("SELECT * FROM qc_audit ORDER BY id");
    // One audit row per question. Each has the location "paintunload" and the status "QC check"
    // rather than the station's own, plus demand 1001 and the part.
    QCOMPARE(audit.size(), 3);
    for (const Row &r : audit) {
        QCOMPARE(r.text("location"), QStringLiteral("paintunload"));
        QCOMPARE(r.text("status"), QStringLiteral("QC check"));
        QCOMPARE(r.integer("demand_id"), realDemand);
        QCOMPARE(r.integer("jig_detail_id"), id);
        QCOMPARE(r.text("line"), stores);
        QCOMPARE(r.text("user_id"), annLee);
    }
    // A booking clears the part box, ready for the next part.
    QCOMPARE(myid->text(), QString());
    QVERIFY(modals.unexpected().isEmpty());
}

void TestStatusChange::pressLooksThePartUpAfresh()
{
    StatusFloor floor;
    // Both parts are on 999, the bumper on route 1 and the grille on route 3. The route in the
    // history tells which part was booked.
    const qint64 bumper = floor.addPart(999, 1);
    const qint64 grille = floor.addPart(999, 3, QStringLiteral("GRL-01"));
    ModalScript modals;
    // Rejecting the dialog must still let the booking go through, as the history below shows.
    modals.expect([](QDialog *d) { d->reject(); });   // the scrap analysis
    QWidget *s = floor.openScreen();
    QLineEdit *myid = box(s, "myid");
    enter(myid, QString::number(bumper));
    // Another number typed without Enter: the press books that part, with its own route.
    myid->setText(QString::number(grille));
    press(s, "Command1_2");
    QCOMPARE(labelText(s, "Label5"), QStringLiteral("Grille Flame red"));
    QCOMPARE(labelText(s, "Label6"), QStringLiteral("Status : Stores to rework"));
    QCOMPARE(historyLines(floor),
             (QStringList{"Unloaded>Rework/999/3/Stores", "Rework/999/3/Stores"}));
    QCOMPARE(partStatus(floor, bumper), QStringLiteral("Unloaded"));
    QCOMPARE(myid->text(), QString());
    QTRY_VERIFY(inFocus(s, myid));
    QCOMPARE(modals.pending(), 0);
}

void TestStatusChange::badgeScan_data()
{
    QTest::addColumn<QString>("scanned");
    // An empty user means the badge must be refused with the given message.
    QTest::addColumn<QString>("user");      // signed on afterwards; empty: refused
    QTest::addColumn<QString>("message");
    const QString invalid = badgeScanMessage(BadgeScan::NotAUserCode);
    const QString unknown = badgeScanMessage(BadgeScan::UnknownUser);
    // Rows give the badge text and the expected result, and the users seeded in badgeScan give
    // them meaning. For example, "12abc" reaches slot 12's Del Twelve, "201" and "0.6" are refused
    // as no user code, and "5" names a slot given no user code.
    QTest::newRow("empty box") << "" << "" << invalid;
    QTest::newRow("0") << "0" << "" << invalid;
    QTest::newRow("1") << "1" << "Uma One - 1001" << "";
    QTest::newRow("200") << "200" << "Tom Last - 1200" << "";
    QTest::newRow("201") << "201" << "" << invalid;
    QTest::newRow("0.6") << "0.6" << "" << invalid;
    QTest::newRow("7.5") << "7.5" << "Eve Eight - 1008" << "";
    QTest::newRow("8.5") << "8.5" << "Eve Eight - 1008" << "";
    QTest::newRow("12abc") << "12abc" << "Del Twelve - 1012" << "";
    QTest::newRow("empty slot") << "5" << "" << unknown;
}

void TestStatusChange::badgeScan()
{
    QFETCH(QString, scanned);
    QFETCH(QString, user);
    QFETCH(QString, message);
    // The third argument turns badge scanning on.
    StatusFloor floor(TestStation::Engine::SQLite, stores, true);
    const struct
    {
        int slot;
        const char *clock, *first, *last, *relabel;
    } users[] = {{1, "1001", "Uma", "One", "Y"},      {200, "1200", "Tom", "Last", "N"},
                 {7, "1007", "Sam", "Seven", "Y"},    {8, "1008", "Eve", "Eight", "Y"},
                 {9, "1009", "Nia", "Nine", "Y"},     {12, "1012", "Del", "Twelve", "N"}};
    // Each user is seeded with a clock number and a relabel flag, and the session's badge slot is
    // mapped to that clock number.
    for (const auto &u : users) {
        seed::addUser(*floor.db, u.clock, u.first, u.last, QString(), u.relabel);
        floor.st.session().badges.setUserCode(u.slot, QString::fromLatin1(u.clock));
    }
    // A users row without a clock number matches no empty slot.
    seed::addUser(*floor.db, QString(QLatin1String("")), "No", "Clock", QString(), "Y");
    // A different operator is signed on first, so a refused badge can be shown to leave him signed
    // on.
    floor.st.signedOn() = Operator{QStringLiteral("Bob Grant - 1077"), false};

    ModalScript modals;
    QWidget *s = floor.openScreen();
    QLineEdit *myid = box(s, "myid");
    QLineEdit *myscanid = box(s, "myscanid");
    // The part box stays disabled and the badge box takes focus until a badge is accepted.
    QVERIFY(!myid->isEnabled());
    QVERIFY(myscanid->isVisible());
    QVERIFY(control<QLabel>(s, "Label7")->isVisible());
    QTRY_VERIFY(inFocus(s, myscanid));

    enter(myscanid, scanned);
    // On a refusal the message is shown, the earlier operator stays on, and the part box stays
    // disabled. The badge box keeps the scanned text.
    if (user.isEmpty()) {
        QCOMPARE(modals.messages(), QStringList{message});
        QCOMPARE(floor.st.signedOn().myuser, QStringLiteral("Bob Grant - 1077"));
        QCOMPARE(labelText(s, "Label1"), QStringLiteral("Bob Grant - 1077"));
        QVERIFY(!myid->isEnabled());
        QCOMPARE(myscanid->text(), scanned);
        return;
    }
    QCOMPARE(modals.messages(), QStringList{});
    QCOMPARE(floor.st.signedOn().myuser, user);
    QCOMPARE(labelText(s, "Label1"), user);
    QVERIFY(myid->isEnabled());
    QTRY_VERIFY(inFocus(s, myid));
    // "Re-label" follows the right of the operator who scanned.
    QCOMPARE(control<QPushButton>(s, "Command1_4")->isEnabled(), floor.st.signedOn().canrelabel);
    // Only Tom (slot 200) and Del (slot 12) were seeded with "N" for relabelling.
    QCOMPARE(floor.st.signedOn().canrelabel, !user.startsWith(QLatin1String("Tom"))
                                                 && !user.startsWith(QLatin1String("Del")));
}

void TestStatusChange::badgeScanArmedAfterEveryBooking()
{
    StatusFloor floor(TestStation::Engine::SQLite, stores, true);
    seed::addUser(*floor.db, "1001", "Uma", "One", QString(), "Y");
    floor.st.session().badges.setUserCode(1, QStringLiteral("1001"));
    const qint64 first = floor.addPart(999);
    const qint64 second = floor.addPart(999);
    floor.addInstruction(QStringLiteral("Take it to the racks"), 2);
    ModalScript modals;
    QWidget *s = floor.openScreen();
    QLineEdit *myid = box(s, "myid");
    QLineEdit *myscanid = box(s, "myscanid");
    // The frame holding the next-step message and its close button.
    auto *frame = s->findChild<QWidget *>(QStringLiteral("nextframe"));
    QVERIFY(frame);

    // Badge "1" signs Uma on and enables the part box.
    enter(myscanid, QStringLiteral("1"));
    enter(myid, QString::number(first));
    press(s, "Command1_0");
    QCOMPARE(partStatus(floor, first), stores);
    // The next step is shown and the badge box is armed beneath it already.
    QVERIFY(frame->isVisible());
    QCOMPARE(labelText(frame, "nextlabel"), QStringLiteral("Take it to the racks"));
    // After each booking the part box is disabled and cleared again. The next part needs a fresh
    // badge, even while the next-step frame is open.
    QVERIFY(!myid->isEnabled());
    QCOMPARE(myid->text(), QString());
    QTRY_VERIFY(inFocus(s, myscanid));
    QCOMPARE(myscanid->text(), QString());
    // Command2 inside the frame closes it, and focus stays on the badge box.
    press(frame, "Command2");
    QVERIFY(!frame->isVisible());
    QTRY_VERIFY(inFocus(s, myscanid));

    enter(myscanid, QStringLiteral("1"));
    enter(myid, QString::number(second));
    // Scrap raises the scrap analysis dialog. Rejecting it must still leave the part Rejected.
    modals.expect([](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("scrapanaly"));
        d->reject();
    });
    press(s, "Command1_1");
    QCOMPARE(partStatus(floor, second), QStringLiteral("Rejected"));
    QCOMPARE(modals.pending(), 0);
    QVERIFY(!myid->isEnabled());
    QTRY_VERIFY(inFocus(s, myscanid));
    QVERIFY(modals.unexpected().isEmpty());
}

void TestStatusChange::mezzanineBooksInOnLookUp_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("booksIn");
    // Only the exact name "Mezzanine" books on look-up. Another letter case or a trailing blank
    // does not.
    QTest::newRow("Mezzanine") << "Mezzanine" << true;
    QTest::newRow("other case") << "mezzanine" << false;
    QTest::newRow("trailing blank") << "Mezzanine " << false;
}

void TestStatusChange::mezzanineBooksInOnLookUp()
{
    QFETCH(QString, cell);
    QFETCH(bool, booksIn);
    StatusFloor floor(TestStation::Engine::SQLite, cell);
    const qint64 id = floor.addPart(realDemand);
    ModalScript modals;
    QWidget *s = floor.openScreen();
    QCOMPARE(labelText(s, "Label4"), cell);
    enter(box(s, "myid"), QString::number(id));
    QCOMPARE(partStatus(floor, id), booksIn ? cell : QStringLiteral("Unloaded"));
    // Two rows, the transition audit and the booking, as an "OK" press writes them.
    QCOMPARE(floor.count("demand_audit"), booksIn ? 2 : 0);
    QCOMPARE(labelText(s, "Label6"),
             booksIn ? QStringLiteral("Status : Mezzanine OK") : QString());
    // The box is cleared only when the look-up booked. Otherwise it keeps the part for a button
    // press.
    QCOMPARE(box(s, "myid")->text(), booksIn ? QString() : QString::number(id));
    QVERIFY(modals.unexpected().isEmpty());
}

void TestStatusChange::relabelNeedsAKnownPart()
{
    StatusFloor floor;
    floor.addPart(realDemand);
    ModalScript modals;
    QWidget *s = floor.openScreen();
    QLineEdit *myid = box(s, "myid");
    // Set without Enter, so the Re-label press must do the look-up itself. 987 is no part here.
    myid->setText(QStringLiteral("987"));
    modals.expectOk();
    press(s, "Command1_4");
    QCOMPARE(modals.messages(), QStringList{StatusChangeRules::notFoundMessage});
    // The refused number stays in the box.
    QCOMPARE(myid->text(), QStringLiteral("987"));
}

namespace {

// What a refused press or relabel must leave as it was: the part row, its demand's slots and
// every table a booking or a relabel writes.
struct Untouched
{
    // now snapshots the state at construction. A later Untouched built on the same part is
    // compared against it.
    Untouched(StatusFloor &floor, qint64 id) : floor(floor), id(id), now(read()) {}

    QStringList read() const
    {
        const Row part = floor.part(id);
        QStringList values;
        // rowver is included so that any write to the part row shows, even one leaving the values
        // equal.
        for (const char *column : {"status", "demand_id", "history_id", "rowver"})
            values.append(part.text(column));
        values += slotsOf(*floor.db, realDemand);
        // Row counts of each table a booking or relabel writes. A single added row anywhere breaks
        // the comparison.
        for (const char *table : {"demand_audit", "qc_audit", "jig_detail", "jig_header",
                                  "jig_detail_parts", "stock"})
            values.append(QString::number(floor.count(table)));
        return values;
    }

    StatusFloor &floor;
    qint64 id;
    QStringList now;
};

} // namespace

// A counted position stands for the parts of its counts, which its jig's load and unload book
// by count. No button books it as one part and no relabel makes one part of it, in the line or
// after the Unload, whatever its counts: each is refused with the position's jig and counts,
// and nothing is written, not even the transition audit's row.
void TestStatusChange::countedPositionsAreRefused()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, counted);
    // The case describes a counted position. Its says text must follow countedOpening(id) in every
    // refusal.
    const CountedCase &c = countedCases().at(counted);
    StatusFloor floor(engine);
    seed::addColour(*floor.db, "Black", "B1", "NA");
    // A transition rule from Unloaded to Stores is added beside the constructor's rule from
    // Loaded.
    floor.db->insert("dcheckstatus", {{"status", stores}, {"previousstatus", "Unloaded"}});
    // A question for the grille. If a press got as far as asking it, noQuestions would warn.
    floor.addQuestion("Check the grille clips", "GRL-01");
    const qint64 id = addCountedPosition(*floor.db, c, "GRL-01", "Flame red", realDemand, 2);
    const Untouched before(floor, id);

    StatusChangeRules rules = floor.rules();
    for (StatusButton button : {StatusButton::OK, StatusButton::Scrap, StatusButton::Rework}) {
        const StatusPress press = rules.press(button, QString::number(id), noQuestions);
        QCOMPARE(press.outcome, StatusPress::Outcome::NoPart);
        QVERIFY2(press.refusal.startsWith(countedOpening(id) + c.says),
                 qPrintable(press.refusal));
        QVERIFY2(press.refusal.endsWith(QStringLiteral(" Nothing was booked.")),
                 qPrintable(press.refusal));
    }
    QString refusal;
    // A refused relabel returns 0 rather than a reprint's id, and its refusal ends differently
    // from a press's.
    QCOMPARE(relabelPart(floor.st, *floor.db, stores, id, "BMP-F01", "Black", &refusal), 0);
    QVERIFY2(refusal.startsWith(countedOpening(id) + c.says), qPrintable(refusal));
    QVERIFY2(refusal.endsWith(QStringLiteral(" No label was made.")), qPrintable(refusal));
    QCOMPARE(Untouched(floor, id).now, before.now);

    // A part of a jig of one part a position is booked as before.
    const qint64 single = floor.addPart(realDemand);
    QCOMPARE(rules.press(StatusButton::OK, QString::number(single), noQuestions).outcome,
             StatusPress::Outcome::Booked);
}

// The mezzanine's booking on look-up refuses a counted position as "OK" does, with its
// message, and books nothing.
void TestStatusChange::mezzanineRefusesACountedPosition()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, counted);
    const CountedCase &c = countedCases().at(counted);
    // The screen's look-up books at this cell, so entering the number is enough to reach the
    // refusal.
    StatusFloor floor(engine, StatusChangeRules::mezzanineCell);
    const qint64 id = addCountedPosition(*floor.db, c, "GRL-01", "Flame red", realDemand, 2);
    const Untouched before(floor, id);
    ModalScript modals;
    modals.expectOk();
    QWidget *s = floor.openScreen();
    enter(box(s, "myid"), QString::number(id));
    // Waits until exactly one message box has been recorded, the refusal armed by expectOk.
    QTRY_COMPARE(modals.messages().size(), 1);
    QVERIFY2(modals.messages().first().startsWith(countedOpening(id) + c.says),
             qPrintable(modals.messages().first()));
    QVERIFY(modals.messages().first().endsWith(QStringLiteral(" Nothing was booked.")));
    QCOMPARE(Untouched(floor, id).now, before.now);
    QCOMPARE(labelText(s, "Label6"), QString());
    QVERIFY(modals.unexpected().isEmpty());
}

QTEST_MAIN(TestStatusChange)
#include "tst_statuschange.moc"
