/*
 * Tests the loading screen against a seeded database: a Floor fixture gives LINE1 its settings,
 * loss and downtime reasons and jigs, and each test builds a LoadScreen from the station context,
 * or opens "load1" through ScreenRouter, and checks its grid, reason lists, page captions, timer
 * and buttons. Timer ticks are fired by invoking Timer1's timeout directly, so no test waits a
 * minute. ModalScript records message boxes and answers the ones a test scripts. initTestCase
 * registers the screens the router opens, and cleanup closes every screen after each test so none
 * leaks into the next.
 */
#include "testfloor.h"
#include "teststation.h"

#include "app/stationscreens.h"
#include "loading/loadscreen.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "seed.h"
#include "startup/actions.h"
#include "startup/router.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestLoadScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    // The engine column and rows run this test once for each database engine the data helpers
    // list.
    void loadFillsTheScreen_data() { addEngineColumn(); addEngineRows(); }
    void loadFillsTheScreen();
    void reasonListIgnoresCase_data() { addEngineColumn(); addEngineRows(); }
    void reasonListIgnoresCase();
    void relabelRightAndSettingsRow_data();
    void relabelRightAndSettingsRow();
    void pageCaptions_data();
    void pageCaptions();
    void timerCountsAndRecalculatesEveryFifthTick();
    void lockHeldElsewhereWritesNothingAtTheTick();
    // One row with the server back before the fifth tick and one with it still away, as the
    // serverBack column in the test reads.
    void timerMeetsARestartedServer_data() { ServerRestart::addRows(); }
    void timerMeetsARestartedServer();
    void timerWaitsForTheServer_data() { addServerBackUnderTheMessageRow(); }
    void timerWaitsForTheServer();
    void touchOnHeaderOrEmptyGridChoosesNothing();
    void buttonsForOtherScreensRaiseTheirHooks();
    void buttonsOpenTheirScreens();
    void closingReturnsToSignIn_data();
    void closingReturnsToSignIn();
};

namespace {

// Fixed wall-clock anchor for every seeded time, pinned as the clock by plannedAfterALoad so
// expected times can be compared exactly.
const QDateTime base = wallClock(QDate(2024, 3, 5), QTime(10, 0));

// A loading cell with its line's reference tables.
struct Floor : TestFloor
{
    // With withSettings false, LINE1 has no settings row, which the screen reports as "Cell LINE1
    // not found" and then runs without its timer.
    explicit Floor(TestStation::Engine engine = TestStation::Engine::SQLite,
                   bool withSettings = true)
        : TestFloor(engine)
    {
        st.signedOn() = Operator{QStringLiteral("Ann Lee - 1042"), true};
        st.settings().gridmode = 2;
        if (withSettings)
            seed::addSettings(*db, "LINE1", 120, false, 10);
        // Reasons go in unsorted, so the alphabetical lists the tests expect must come from the
        // screen's query and not from insertion order.
        for (const char *r : {"Part damaged", "No part available", "Jig damaged"})
            db->insert("fplossreasons", {{"reason", r}});
        // "No jigs" is inserted first with sequence 2, so "Conveyor stopped" (sequence 1) leading
        // the downtime list does not follow insertion order.
        db->insert("downtimereasons", {{"dtdesc", "No jigs"}, {"sequence", 2}});
        db->insert("downtimereasons", {{"dtdesc", "Conveyor stopped"}, {"sequence", 1}});
    }

    // Each jig has a single position; planStatus 1 puts it in the queue, while the tests pass 2
    // for a jig already loaded, which the queue grid leaves out.
    seed::JigIds addJig(const QDateTime &fcastin, const QString &line = "LINE1",
                        int planStatus = 1)
    {
        seed::Jig jig;
        jig.line = line;
        jig.jigcode = QStringLiteral("JIG-A");
        jig.description = QStringLiteral("Front bumper");
        jig.colour = QStringLiteral("RED");
        jig.fcastin = fcastin;
        jig.planStatus = planStatus;
        jig.positions = {{QStringLiteral("BMP-F01")}};
        return seed::addJig(*db, jig);
    }

    // Re-reads the plan row on each call, so a test sees what the timer's recalculation wrote
    // after the screen was built.
    QDateTime fcastin(qint64 planId) { return plan(planId).dateTime("fcastin"); }

    // The clock at `base`, a jig loaded a minute before and one planned a day after: a
    // recalculation brings the planned jig's load time to one interval after the load.
    qint64 plannedAfterALoad()
    {
        // Pinned before seeding, so the recalculation measures from `base`: load at base-60 s plus
        // the 120 s interval moves the planned jig from base+1 day to base+60 s.
        Clock::pin(base);
        addJig(base.addSecs(-60), "LINE1", 2);
        return addJig(base.addDays(1)).planId;
    }
};

// Controls are found by objectName; the names are the screen's own widget names.
QString pageCaption(QWidget *s) { return control<QLabel>(s, "Label1")->text(); }
FlexGrid *loadgrid(QWidget *s) { return control<FlexGrid>(s, "loadgrid"); }

QStringList entries(QWidget *s, const QString &list)
{
    QStringList all;
    auto *w = control<QListWidget>(s, list);
    for (int i = 0; i < w->count(); ++i)
        all.append(w->item(i)->text());
    return all;
}

// Emits the timeout signal by hand; each call counts as one tick of the screen's one-minute timer.
void tick(QWidget *s)
{
    QMetaObject::invokeMethod(control<QTimer>(s, "Timer1"), "timeout");
}

} // namespace

void TestLoadScreen::initTestCase()
{
    registerStationScreens();
}

void TestLoadScreen::cleanup()
{
    closeAllScreens();
}

void TestLoadScreen::loadFillsTheScreen()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    // Added out of time order so the grid's order must come from fcastin: `first` (base) is listed
    // before `second` (base+120 s).
    const auto second = floor.addJig(base.addSecs(120));
    const auto first = floor.addJig(base);
    // A LINE2 jig and a status-2 jig are seeded so the grid's three rows prove both are filtered
    // out.
    floor.addJig(base, "LINE2");
    floor.addJig(base.addSecs(-600), "LINE1", 2);

    ModalScript modals;
    auto *s = new LoadScreen(floor.st.context());
    QCOMPARE(s->objectName(), QStringLiteral("load1"));
    QCOMPARE(s->windowTitle(), floor.st.config().caption());
    FlexGrid *grid = loadgrid(s);
    // Row 0 is the header (see the touch test), so three rows hold the two queued LINE1 jigs.
    QCOMPARE(grid->rows(), 3);
    QCOMPARE(grid->text(1, PlanCol::Id).toLongLong(), first.planId);
    QCOMPARE(grid->text(2, PlanCol::Id).toLongLong(), second.planId);
    QCOMPARE(pageCaption(s), QStringLiteral("Page 1 of 1"));

    // The three seeded reasons sorted, with "Other" appended last as a fixed choice.
    const QStringList losses = {"Jig damaged", "No part available", "Part damaged", "Other"};
    QCOMPARE(entries(s, "fpllist"), losses);
    QCOMPARE(entries(s, "oufoslist"), losses);
    QCOMPARE(entries(s, "dtlist"), QStringList({"Conveyor stopped", "No jigs", "Other"}));
    QCOMPARE(s->lineSettings().interval, 120);
    QCOMPARE(s->lineSettings().dtmins, 10);

    auto *timer = control<QTimer>(s, "Timer1");
    QVERIFY(timer->isActive());
    // 60000 ms: the timer fires once a minute.
    QCOMPARE(timer->interval(), 60000);
    for (const char *hidden : {"loadframe", "dtframe"})
        QVERIFY(!control<QWidget>(s, hidden)->isVisible());
    QVERIFY(modals.messages().isEmpty());
    delete s;
}

void TestLoadScreen::reasonListIgnoresCase()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    // Lower-case rows, one of them a case variant of the seeded "Jig damaged", test how the list
    // orders differing case.
    for (const char *r : {"part missing", "bent clip", "jig damaged"})
        floor.db->insert("fplossreasons", {{"reason", r}});
    auto *s = new LoadScreen(floor.st.context());
    // As the stations' first database sorted text: small and capital letters alike.
    const QStringList losses = {"bent clip",    "Jig damaged",  "jig damaged", "No part available",
                                "Part damaged", "part missing", "Other"};
    QCOMPARE(entries(s, "fpllist"), losses);
    QCOMPARE(entries(s, "oufoslist"), losses);
    delete s;
}

void TestLoadScreen::relabelRightAndSettingsRow_data()
{
    QTest::addColumn<bool>("canrelabel");
    QTest::addColumn<bool>("withSettings");
    QTest::newRow("relabel right, settings") << true << true;
    QTest::newRow("no relabel right, settings") << false << true;
    QTest::newRow("relabel right, no settings") << true << false;
    QTest::newRow("no relabel right, no settings") << false << false;
}

void TestLoadScreen::relabelRightAndSettingsRow()
{
    QFETCH(bool, canrelabel);
    QFETCH(bool, withSettings);
    Floor floor(TestStation::Engine::SQLite, withSettings);
    floor.addJig(base);
    floor.st.signedOn().canrelabel = canrelabel;

    ModalScript modals;
    // Scripted before construction, because the missing-settings message appears while the
    // constructor runs.
    if (!withSettings)
        modals.expectOk();
    auto *s = new LoadScreen(floor.st.context());
    s->show();

    QCOMPARE(control<QPushButton>(s, "Command14")->isEnabled(), canrelabel);
    // With no settings row the queue still loads; only the timer and the reason lists are
    // affected.
    QCOMPARE(loadgrid(s)->rows(), 2);   // the queue is listed either way
    QCOMPARE(control<QTimer>(s, "Timer1")->isActive(), withSettings);
    if (withSettings) {
        QVERIFY(modals.messages().isEmpty());
        QCOMPARE(entries(s, "fpllist").size(), 4);
    } else {
        QCOMPARE(modals.messages(), QStringList({"Cell LINE1 not found"}));
        // Every question keeps an answer.
        for (const char *list : {"fpllist", "oufoslist", "dtlist"})
            QCOMPARE(entries(s, list), QStringList({"Other"}));
        QCOMPARE(s->lineSettings().interval, 0);
        QCOMPARE(s->lineSettings().skipcheck, false);
    }
    // Every scripted answer was used, so the constructor showed exactly the expected message.
    QCOMPARE(modals.pending(), 0);
}

void TestLoadScreen::pageCaptions_data()
{
    QTest::addColumn<int>("jigs");
    QTest::addColumn<QStringList>("downs");   // captions after each "Down"
    QTest::addColumn<QStringList>("ups");     // then after each "Up"
    // "Down" stops at the last page, so extra presses repeat the last caption, and "Up" likewise
    // stops at page 1.
    QTest::newRow("0") << 0 << QStringList{"Page 1 of 1"} << QStringList{"Page 1 of 1"};
    QTest::newRow("10") << 10 << QStringList{"Page 1 of 1"} << QStringList{"Page 1 of 1"};
    QTest::newRow("11") << 11 << QStringList{"Page 2 of 2", "Page 2 of 2"}
                        << QStringList{"Page 1 of 2", "Page 1 of 2"};
    QTest::newRow("22") << 22 << QStringList{"Page 2 of 3", "Page 3 of 3", "Page 3 of 3"}
                        << QStringList{"Page 2 of 3", "Page 1 of 3", "Page 1 of 3"};
}

void TestLoadScreen::pageCaptions()
{
    QFETCH(int, jigs);
    QFETCH(QStringList, downs);
    QFETCH(QStringList, ups);
    Floor floor;
    for (int i = 0; i < jigs; ++i)
        floor.addJig(base.addSecs(60 * i));
    auto *s = new LoadScreen(floor.st.context());
    s->show();
    // Eleven grid rows per page, header included: 22 jigs make 23 rows and (23 + 10) / 11 = 3
    // pages; 10 jigs make 11 rows, one page.
    const int pages = jigs + 1 > 11 ? (jigs + 1 + 10) / 11 : 1;
    const QString firstPage = QStringLiteral("Page 1 of %1").arg(pages);
    QCOMPARE(pageCaption(s), firstPage);
    for (const QString &caption : downs) {
        control<QPushButton>(s, "Command3")->click();
        QCOMPARE(pageCaption(s), caption);
    }
    control<QPushButton>(s, "Command1")->click();   // "Refresh" goes back to the first page
    QCOMPARE(pageCaption(s), firstPage);
    // Walks down again without checking, so the "Up" presses start from the page the "downs" end
    // on.
    for (const QString &caption : downs) {
        Q_UNUSED(caption);
        control<QPushButton>(s, "Command3")->click();
    }
    for (const QString &caption : ups) {
        control<QPushButton>(s, "Command2")->click();
        QCOMPARE(pageCaption(s), caption);
    }
}

void TestLoadScreen::timerCountsAndRecalculatesEveryFifthTick()
{
    Floor floor;
    const qint64 queued = floor.plannedAfterALoad();
    auto *s = new LoadScreen(floor.st.context());
    const QDateTime planned = floor.fcastin(queued);

    // Ticks one to four only show the count in the title; the expected time stays as seeded.
    for (int i = 1; i <= 4; ++i) {
        tick(s);
        QCOMPARE(s->windowTitle(), QString::number(i));
    }
    QCOMPARE(floor.fcastin(queued), planned);
    // The fifth tick recalculates and resets the count, so the sixth tick's title starts again at
    // "1".
    tick(s);
    QCOMPARE(s->windowTitle(), QStringLiteral("5"));
    // Spaced one interval after the last load.
    QCOMPARE(floor.fcastin(queued), base.addSecs(60));
    QCOMPARE(s->rules().tickCount(), 0);
    tick(s);
    QCOMPARE(s->windowTitle(), QStringLiteral("1"));
}

void TestLoadScreen::lockHeldElsewhereWritesNothingAtTheTick()
{
    Floor floor;
    // A lock time a minute before base stands for a lock held elsewhere: the fifth tick then
    // leaves the plan row untouched and shows no message.
    floor.setLockedtime(base.addSecs(-60));
    const qint64 queued = floor.plannedAfterALoad();
    ModalScript modals;
    auto *s = new LoadScreen(floor.st.context());
    for (int i = 0; i < 5; ++i)
        tick(s);
    QCOMPARE(floor.fcastin(queued), base.addDays(1));
    QVERIFY(modals.messages().isEmpty());
    QVERIFY(modals.unexpected().isEmpty());
}

// The loading screen's timer meets a restarted server as the unloading screen's does: a new
// connection without a word, or a timer's words while the server is still away.
void TestLoadScreen::timerMeetsARestartedServer()
{
    QFETCH(bool, serverBack);
    Floor floor(TestStation::Engine::PostgreSQL);
    const qint64 queued = floor.plannedAfterALoad();
    ModalScript modals;
    auto *s = new LoadScreen(floor.st.context());
    // Four ticks here make the tick inside the helper the fifth, the one that recalculates.
    for (int i = 0; i < 4; ++i)
        tick(s);
    QCOMPARE(timerMessagesAfterRestart(*floor.db, serverBack, modals, [s] { tick(s); }),
             serverBack ? QStringList()
                        : QStringList{"The line's expected times could not be recalculated: the "
                                      "database server cannot be reached."});
    QVERIFY(modals.unexpected().isEmpty());
    // Server back: the recalculation ran (base+60 s); still away: the row keeps its seeded base+1
    // day.
    QCOMPARE(floor.fcastin(queued), serverBack ? base.addSecs(60) : base.addDays(1));
}

// The server is away when the timer recalculates and comes back while its message stands:
// the message closes by itself and the times are recalculated, with nobody to press OK.
void TestLoadScreen::timerWaitsForTheServer()
{
    Floor floor(TestStation::Engine::PostgreSQL);
    const qint64 queued = floor.plannedAfterALoad();
    ModalScript modals;
    auto *s = new LoadScreen(floor.st.context());
    // As above, the helper's tick is the fifth and meets the server away.
    for (int i = 0; i < 4; ++i)
        tick(s);
    const TimerWait wait = serverBackUnderTheMessage(*floor.db, modals, [s] { tick(s); });
    QCOMPARE(wait.messages, QStringList{"The line's expected times could not be recalculated: "
                                        "the database server cannot be reached."});
    QVERIFY(wait.closedByItself);
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(floor.fcastin(queued), base.addSecs(60));
}

void TestLoadScreen::touchOnHeaderOrEmptyGridChoosesNothing()
{
    Floor floor;
    auto *s = new LoadScreen(floor.st.context());
    s->show();
    auto *dialog = control<QWidget>(s, "loadframe");
    // A touch is accepted on an empty grid and on the header, but neither opens the load dialog.
    QVERIFY(loadgrid(s)->touch(0, PlanCol::Jig));
    QVERIFY(!dialog->isVisible());
    // Rebuilt after seeding, since the grid is filled when the screen is constructed.
    delete s;

    floor.addJig(base);
    s = new LoadScreen(floor.st.context());
    s->show();
    dialog = control<QWidget>(s, "loadframe");
    QVERIFY(loadgrid(s)->touch(0, PlanCol::Description));
    QVERIFY(!dialog->isVisible());
    // Row 1 is the first jig, the only touch here that opens the dialog.
    QVERIFY(loadgrid(s)->touch(1, PlanCol::Description));
    QVERIFY(dialog->isVisible());
}

void TestLoadScreen::buttonsForOtherScreensRaiseTheirHooks()
{
    Floor floor;
    auto *s = new LoadScreen(floor.st.context());
    // On a screen built directly, these buttons only emit signals; the router's handlers are
    // tested below.
    QSignalSpy addJigs(s, &LoadScreen::addJigsRequested);
    QSignalSpy empties(s, &LoadScreen::reviewEmptiesRequested);
    control<QPushButton>(s, "Command14")->click();
    control<QPushButton>(s, "Command17")->click();
    QCOMPARE(addJigs.count(), 1);
    QCOMPARE(empties.count(), 1);
}

void TestLoadScreen::buttonsOpenTheirScreens()
{
    Floor floor;
    ModalScript modals;
    // Opened through the router, so the buttons' signals reach the handlers that show the empties
    // frame and the add-jigs dialog.
    QPointer<QWidget> s = ScreenRouter::openScreen("load1");
    QVERIFY(s);
    auto *empties = control<QWidget>(s, "emptiesframe");
    QVERIFY(!empties->isVisible());
    control<QPushButton>(s, "Command17")->click();
    QVERIFY(empties->isVisible());
    QCOMPARE(empties->parentWidget(), s.data());

    QString opened;
    // The add-jigs dialog is modal; the script records its name and closes it with its Command10
    // button.
    modals.expect([&opened](QDialog *d) {
        opened = d->objectName();
        ModalScript::click(d, QStringLiteral("Command10"));
    });
    control<QPushButton>(s, "Command14")->click();
    QCOMPARE(opened, QStringLiteral("addjigs"));
    QCOMPARE(modals.pending(), 0);
    QVERIFY(modals.unexpected().isEmpty());
    QVERIFY(s && s->isVisible());   // the line has its settings row: the screen stays
}

void TestLoadScreen::closingReturnsToSignIn_data()
{
    QTest::addColumn<bool>("logOff");
    QTest::newRow("Log off") << true;
    QTest::newRow("close box") << false;
}

void TestLoadScreen::closingReturnsToSignIn()
{
    QFETCH(bool, logOff);
    Floor floor;
    // The user matches the signed-on operator's number 1042, and LINE1 gets a location row, both
    // in the database when sign-in comes back.
    seed::addUser(*floor.db, "1042", "Ann", "Lee", "x");
    seed::addLocation(*floor.db, "LINE1", false);
    ModalScript modals;
    QPointer<QWidget> s = ScreenRouter::openScreen("load1");
    QVERIFY(s);
    QCOMPARE(s->objectName(), QStringLiteral("load1"));
    if (logOff)
        control<QPushButton>(s, "Command16")->click();
    else
        s->close();
    // Polled through the event loop, because the screen may be deleted and sign-in shown only
    // after close returns.
    QTRY_VERIFY(!s);
    QTRY_VERIFY(visibleScreens().contains(QStringLiteral("passscreen")));
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.messages().join(',')));
}

QTEST_MAIN(TestLoadScreen)
#include "tst_loadscreen.moc"
