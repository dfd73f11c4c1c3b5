#include "testfloor.h"

#include "floor/plangrid.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "seed.h"
#include "app/stationscreens.h"
#include "startup/router.h"
#include "unloading/unloadscreen.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Engine = TestStation::Engine;

class TestUnloadScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void lineListFilterAndOrder_data() { addEngineColumn(); addEngineRows(); }
    void lineListFilterAndOrder();
    void cellsOfTheList_data();
    void cellsOfTheList();
    void pageCaptions_data();
    void pageCaptions();
    void relabelRightAndSettingsRow_data();
    void relabelRightAndSettingsRow();
    void pastUnloads_data();
    void pastUnloads();
    void pastUnloadsStopAtTheLatestThousand();
    void timerSkipsTicksWhileTheOperatorIsBusy();
    void tickCountOutlivesTheScreen();
    void timerMeetsARestartedServer_data() { ServerRestart::addRows(); }
    void timerMeetsARestartedServer();
    void timerWaitsForTheServer_data() { addServerBackUnderTheMessageRow(); }
    void timerWaitsForTheServer();
    void recalcTimesButton();
    void logOffReturnsToSignIn();
};

namespace {

const QDateTime base = testDayAt(QStringLiteral("10:00"));

// An unloading cell of LINE1 with its settings row.
struct Floor : TestFloor
{
    explicit Floor(Engine engine = Engine::SQLite, bool withSettings = true)
        : TestFloor(engine, QStringLiteral("LINE1"), QStringLiteral("UNLOAD"))
    {
        st.signedOn() = Operator{QStringLiteral("Ann Lee - 1042"), true};
        st.settings().gridmode = 2;
        if (withSettings)
            seed::addSettings(*db, "LINE1", 120, false, 10);
        seed::addJigSetup(*db, "JIG-A", "A jig", "1p", "Paint A", 4);
    }

    // A jig loaded at `fcastin` (invalid: no time), expected off the line 90 minutes later.
    // Its plan row says "Replace empties"; the jig itself has `comment`.
    seed::JigIds addJig(const QDateTime &fcastin, int planStatus = 2,
                        const QString &line = QStringLiteral("LINE1"),
                        const QString &comment = QString())
    {
        seed::Jig jig;
        jig.comment = comment;
        jig.planComment = QStringLiteral("Replace empties");
        jig.line = line;
        jig.jigcode = QStringLiteral("JIG-A");
        jig.description = QStringLiteral("Front bumper");
        jig.colour = QStringLiteral("RED");
        jig.fcastin = fcastin.isValid() ? fcastin : base;
        jig.planStatus = planStatus;
        jig.positions = {{QStringLiteral("BMP-F01")}, {QStringLiteral("BMP-F01")}};
        const seed::JigIds ids = seed::addJig(*db, jig);
        if (!fcastin.isValid())
            db->exec("UPDATE plan SET fcastin=NULL WHERE id=?", {ids.planId});
        return ids;
    }

    QDateTime fcastout(qint64 planId)
    {
        return db->query("SELECT fcastout FROM plan WHERE id=?", {planId}).first()
            .dateTime("fcastout");
    }

};

FlexGrid *loadgrid(QWidget *s) { return control<FlexGrid>(s, "loadgrid"); }
QString pageCaption(QWidget *s) { return control<QLabel>(s, "Label1")->text(); }
void click(QWidget *s, const char *button) { control<QPushButton>(s, button)->click(); }

void tick(QWidget *s)
{
    QMetaObject::invokeMethod(control<QTimer>(s, "Timer1"), "timeout");
}

QList<qint64> listedPlanIds(const FlexGrid *grid)
{
    QList<qint64> ids;
    for (int r = 1; r < grid->rows(); ++r)
        ids.append(grid->text(r, PlanCol::Id).toLongLong());
    return ids;
}

} // namespace

void TestUnloadScreen::initTestCase()
{
    registerStationScreens();
}

void TestUnloadScreen::cleanup()
{
    closeAllScreens();
}

void TestUnloadScreen::lineListFilterAndOrder()
{
    QFETCH(Engine, engine);
    Floor floor(engine);
    const auto third = floor.addJig(base.addSecs(-300));
    const auto second = floor.addJig(base.addSecs(-600), 2, "LINE1", "Handle with care");
    const auto untimed = floor.addJig(QDateTime());
    floor.addJig(base.addSecs(-900), 1);
    floor.addJig(base.addSecs(-900), 3);
    floor.addJig(base.addSecs(-900), 2, "LINE2");
    floor.db->exec("UPDATE settings SET trolleycheck=1 WHERE line=?", {"LINE1"});

    ModalScript modals;
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    QCOMPARE(s->objectName(), QStringLiteral("unload1"));
    QCOMPARE(s->windowTitle(), floor.st.config().caption());

    // The jigs in this line only, oldest load first; one without a load time first of all.
    FlexGrid *grid = loadgrid(s);
    QCOMPARE(listedPlanIds(grid), (QList<qint64>{untimed.planId, second.planId, third.planId}));
    QCOMPARE(pageCaption(s), QStringLiteral("Page 1 of 1"));
    QCOMPARE(s->listTopRow(), 1);

    const QStringList headers = {"ID", "CarID", "Jig", "Customer", "Description", "Colour",
                                 "Runtime", "No.Parts", "Un'ld time", "Comment", "Col code",
                                 "Jig ID", ""};
    const QList<int> widths = {0, 0, 2500, 0, 5500, 2500, 0, 1500, 2500, 5000, 0, 0, 0};
    QCOMPARE(grid->cols(), 13);
    for (int c = 0; c < 13; ++c) {
        QCOMPARE(grid->text(0, c), headers.at(c));
        QCOMPARE(grid->colWidth(c), widths.at(c));
    }
    QCOMPARE(grid->cellFontSize(0, PlanCol::Parts), 16.0);
    QCOMPARE(grid->gridFontName(), QStringLiteral("Arial"));
    QVERIFY(grid->gridFontBold());
    QCOMPARE(grid->gridFontSize(), 18.0);
    QCOMPARE(grid->rowHeight(2), 800);
    QCOMPARE(grid->text(2, PlanCol::Jig), QStringLiteral("Paint A"));
    QCOMPARE(grid->text(2, PlanCol::Unloadtime), QStringLiteral("Tue 11:20"));
    QCOMPARE(grid->text(2, PlanCol::Parts), QStringLiteral("2"));
    QCOMPARE(grid->text(2, PlanCol::JigId).toLongLong(), second.jigId);
    QCOMPARE(grid->text(2, PlanCol::BatchType), QStringLiteral("1p"));
    QCOMPARE(grid->text(2, PlanCol::Comment), QStringLiteral("Handle with care"));
    QCOMPARE(s->rules().pick(1)->comment, QStringLiteral("Handle with care"));
    QVERIFY(!grid->cellRaised(2, PlanCol::Description));

    QCOMPARE(s->rules().settings().interval, 120);
    QVERIFY(s->rules().settings().trolleycheck);
    auto *timer = control<QTimer>(s, "Timer1");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 60000);
    for (const char *hidden : {"loadframe", "rlframe"})
        QVERIFY(!control<QWidget>(s, hidden)->isVisible());
    QVERIFY(!control<QPushButton>(s, "Command15")->isEnabled());
    QCOMPARE(control<QLabel>(s, "Label6")->text(), QStringLiteral("paint"));
    QCOMPARE(control<QLabel>(s, "Label7")->text(), QStringLiteral("Unload"));
    QVERIFY(modals.messages().isEmpty());
    QVERIFY(modals.unexpected().isEmpty());
}

void TestUnloadScreen::cellsOfTheList_data()
{
    QTest::addColumn<QString>("field");     // what the jig has of the given length
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("gridmode");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("size");
    const int jig = PlanCol::Jig, desc = PlanCol::Description, colour = PlanCol::Colour;
    QTest::newRow("description of 26") << "description" << 26 << 2 << desc << 18.0;
    QTest::newRow("description of 27") << "description" << 27 << 2 << desc << 17.0;
    QTest::newRow("description of 34") << "description" << 34 << 2 << desc << 14.0;
    QTest::newRow("description of 68") << "description" << 68 << 2 << desc << 7.0;
    QTest::newRow("empty description") << "description" << 0 << 2 << desc << 18.0;
    QTest::newRow("colour of 14") << "colour" << 14 << 2 << colour << 14.0;
    QTest::newRow("colour of 28") << "colour" << 28 << 2 << colour << 7.0;
    QTest::newRow("empty colour") << "colour" << 0 << 2 << colour << 18.0;
    QTest::newRow("jig code of 14, gridmode 1") << "jigcode" << 14 << 1 << jig << 16.0;
    QTest::newRow("jig code of 32, gridmode 1") << "jigcode" << 32 << 1 << jig << 7.0;
    QTest::newRow("operation name of 28, gridmode 2") << "opname" << 28 << 2 << jig << 8.0;
}

void TestUnloadScreen::cellsOfTheList()
{
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(int, gridmode);
    QFETCH(int, column);
    QFETCH(double, size);
    Floor floor;
    const QString text(length, QLatin1Char('W'));
    floor.addJig(base);
    if (field == QLatin1String("opname"))
        floor.db->exec("UPDATE jigsetup SET opname=?", {text});
    else
        floor.db->exec(QStringLiteral("UPDATE jig_header SET %1=?").arg(field), {text});

    UnloadScreenRules rules(*floor.db, "LINE1", qint16(gridmode));
    FlexGrid grid;
    fillPlanGrid(grid, rules.readLineList(), rules.lineList().style());
    QCOMPARE(grid.text(1, column), text);
    QCOMPARE(grid.cellFontSize(1, column), size);
    // A jig of no car, customer, comment or colour code shows those cells empty.
    for (int c : {int(PlanCol::Car), int(PlanCol::Customer), int(PlanCol::Comment),
                  int(PlanCol::ColourCode)})
        QCOMPARE(grid.text(1, c), QString());
}

void TestUnloadScreen::pageCaptions_data()
{
    QTest::addColumn<int>("jigs");
    QTest::addColumn<QString>("presses");      // D: "Down", U: "Up"
    QTest::addColumn<QStringList>("captions");  // after each press
    QTest::addColumn<QList<int>>("topRows");
    QTest::newRow("no jig") << 0 << "DU" << QStringList{"Page 1 of 1", "Page 1 of 1"}
                            << QList<int>{1, 1};
    QTest::newRow("10 jigs") << 10 << "DDU"
                             << QStringList{"Page 1 of 1", "Page 1 of 1", "Page 1 of 1"}
                             << QList<int>{10, 10, 1};
    QTest::newRow("11 jigs") << 11 << "DDU"
                             << QStringList{"Page 2 of 2", "Page 2 of 2", "Page 1 of 2"}
                             << QList<int>{11, 11, 1};
    QTest::newRow("22 jigs") << 22 << "UDDDUU"
                             << QStringList{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3",
                                            "Page 3 of 3", "Page 2 of 3", "Page 1 of 3"}
                             << QList<int>{1, 12, 22, 22, 11, 1};
}

void TestUnloadScreen::pageCaptions()
{
    QFETCH(int, jigs);
    QFETCH(QString, presses);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, topRows);
    Floor floor;
    for (int i = 0; i < jigs; ++i)
        floor.addJig(base.addSecs(60 * i));
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    const QString firstPage = QStringLiteral("Page 1 of %1").arg(jigs < 11 ? 1 : jigs / 11 + 1);
    QCOMPARE(pageCaption(s), firstPage);
    for (int i = 0; i < presses.size(); ++i) {
        click(s, presses.at(i) == QLatin1Char('D') ? "Command3" : "Command2");
        QCOMPARE(pageCaption(s), captions.at(i));
        QCOMPARE(s->listTopRow(), topRows.at(i));
        // The jig the list was paged to is in view.
        if (jigs > 0)
            QVERIFY(!loadgrid(s)->cellRect(topRows.at(i), PlanCol::Jig).isEmpty());
    }
    // "Refresh" reads the list again and goes back to its first page.
    click(s, "Command3");
    floor.addJig(base.addSecs(-60));
    click(s, "Command1");
    QCOMPARE(s->listTopRow(), 1);
    QCOMPARE(loadgrid(s)->rows(), jigs + 2);
    const int pages = jigs + 1 < 11 ? 1 : (jigs + 1) / 11 + 1;
    QCOMPARE(pageCaption(s), QStringLiteral("Page 1 of %1").arg(pages));
}

void TestUnloadScreen::relabelRightAndSettingsRow_data()
{
    QTest::addColumn<bool>("canrelabel");
    QTest::addColumn<bool>("withSettings");
    QTest::newRow("relabel right, settings") << true << true;
    QTest::newRow("no relabel right, settings") << false << true;
    QTest::newRow("relabel right, no settings") << true << false;
}

void TestUnloadScreen::relabelRightAndSettingsRow()
{
    QFETCH(bool, canrelabel);
    QFETCH(bool, withSettings);
    Floor floor(Engine::SQLite, withSettings);
    const auto jig = floor.addJig(base);
    floor.st.signedOn().canrelabel = canrelabel;
    Clock::pin(base);

    ModalScript modals;
    if (!withSettings)
        modals.expectOk();
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    QCOMPARE(control<QPushButton>(s, "Command14")->isEnabled(), canrelabel);
    QCOMPARE(loadgrid(s)->rows(), 2);   // the line list is shown either way
    QCOMPARE(s->rules().settings().found, withSettings);
    QCOMPARE(modals.messages(),
             withSettings ? QStringList() : QStringList{"Cell LINE1 not found"});
    QCOMPARE(modals.pending(), 0);

    // Without the settings row the expected unload times are never recalculated.
    QCOMPARE(control<QTimer>(s, "Timer1")->isActive(), withSettings);
    for (int i = 0; i < 5; ++i)
        tick(s);
    QCOMPARE(floor.fcastout(jig.planId) == base.addSecs(90 * 60), !withSettings);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestUnloadScreen::pastUnloads_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<int>("unloaded");
    QTest::addColumn<QList<int>>("downs");   // the top row after each "Down"
    QTest::addColumn<QList<int>>("ups");     // then after each "Up"
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const QString name = TestStation::engineName(engine);
        QTest::addRow("%s 30 unloaded jigs", qPrintable(name))
            << engine << 30 << QList<int>{12, 23, 30, 30} << QList<int>{19, 8, 1, 1};
    }
    QTest::newRow("sqlite nothing unloaded") << Engine::SQLite << 0 << QList<int>{1}
                                             << QList<int>{1};
}

void TestUnloadScreen::pastUnloads()
{
    QFETCH(Engine, engine);
    QFETCH(int, unloaded);
    QFETCH(QList<int>, downs);
    QFETCH(QList<int>, ups);
    Floor floor(engine);
    // Unloaded in an order of their own: the list goes by the unload time alone.
    QList<qint64> newestFirst;
    for (int i = 0; i < unloaded; ++i) {
        const int minutes = (i * 7) % unloaded;
        const auto jig = floor.addJig(base.addSecs(60 * i), 3);
        floor.db->exec("UPDATE plan SET fcastout=? WHERE id=?",
                       {base.addDays(-1).addSecs(60 * minutes), jig.planId});
        newestFirst.append(jig.planId);
    }
    std::sort(newestFirst.begin(), newestFirst.end(), [&floor](qint64 a, qint64 b) {
        return floor.fcastout(a) > floor.fcastout(b);
    });
    floor.addJig(base, 2);
    floor.addJig(base, 3, "LINE2");

    ModalScript modals;
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    auto *frame = control<QWidget>(s, "rlframe");
    auto *grid = control<FlexGrid>(s, "rlgrid");
    click(s, "Command14");
    QVERIFY(frame->isVisible());
    QCOMPARE(listedPlanIds(grid), newestFirst);
    QCOMPARE(grid->fixedCols(), 5);
    QCOMPARE(grid->text(0, PlanCol::Unloadtime), QStringLiteral("Un'ld time"));
    if (unloaded > 0)
        QCOMPARE(grid->text(1, PlanCol::Unloadtime), QStringLiteral("Mon 10:29"));
    QCOMPARE(s->reprintTopRow(), 1);

    for (int top : downs) {
        click(frame, "Command17");
        QCOMPARE(s->reprintTopRow(), top);
    }
    for (int top : ups) {
        click(frame, "Command18");
        QCOMPARE(s->reprintTopRow(), top);
    }
    // The list screen's own buttons stay usable under the frame.
    click(s, "Command3");
    QVERIFY(frame->isVisible());

    click(frame, "Command19");
    QVERIFY(!frame->isVisible());
    // Each "Reprint" reads the list anew and starts it at its first row.
    click(frame, "Command17");
    const auto latest = floor.addJig(base, 3, "LINE1", "Handle with care");
    click(s, "Command14");
    QVERIFY(frame->isVisible());
    QCOMPARE(s->reprintTopRow(), 1);
    QCOMPARE(grid->rows(), unloaded + 2);
    QCOMPARE(grid->text(1, PlanCol::Id).toLongLong(), latest.planId);
    // The jig's own comment, cut at the list's right edge: the list scrolls sideways to it
    // and keeps the jig and its description in view.
    QCOMPARE(grid->text(1, PlanCol::Comment), QStringLiteral("Handle with care"));
    const int commentPixels = twipsToPixels(grid, grid->colWidth(PlanCol::Comment));
    QVERIFY(grid->cellRect(1, PlanCol::Comment).width() < commentPixels);
    const QRect description = grid->cellRect(1, PlanCol::Description);
    QVERIFY(grid->touch(1, PlanCol::Comment));
    QCOMPARE(grid->cellRect(1, PlanCol::Comment).width(), commentPixels);
    QCOMPARE(grid->cellRect(1, PlanCol::Description), description);
    QVERIFY(modals.unexpected().isEmpty());
}

// The server restarts while the screen stands idle. The timer's recalculation meets the
// connection the restart ended and goes on, on a new one, without a word; while the server
// is still away, the screen says so in a timer's words and nothing is written.
void TestUnloadScreen::timerMeetsARestartedServer()
{
    QFETCH(bool, serverBack);
    Floor floor(Engine::PostgreSQL);
    Clock::pin(base);
    const auto jig = floor.addJig(base.addSecs(-600));
    ModalScript modals;
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    // The next tick recalculates.
    while (s->rules().tickCount() != RecalcTicks::limit - 1)
        tick(s);
    const QDateTime before = base.addDays(-1);
    floor.db->exec("UPDATE plan SET fcastout=? WHERE id=?", {before, jig.planId});

    QCOMPARE(timerMessagesAfterRestart(*floor.db, serverBack, modals, [s] { tick(s); }),
             serverBack ? QStringList()
                        : QStringList{"The line's expected times could not be recalculated: the "
                                      "database server cannot be reached."});
    QVERIFY(modals.unexpected().isEmpty());
    // With the line standing, the jig in it is due now.
    QCOMPARE(floor.fcastout(jig.planId), serverBack ? base : before);
}

// The server is away when the timer recalculates and comes back while its message stands:
// the message closes by itself and the times are recalculated, with nobody to press OK.
void TestUnloadScreen::timerWaitsForTheServer()
{
    Floor floor(Engine::PostgreSQL);
    Clock::pin(base);
    const auto jig = floor.addJig(base.addSecs(-600));
    ModalScript modals;
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    while (s->rules().tickCount() != RecalcTicks::limit - 1)
        tick(s);
    floor.db->exec("UPDATE plan SET fcastout=? WHERE id=?", {base.addDays(-1), jig.planId});

    const TimerWait wait = serverBackUnderTheMessage(*floor.db, modals, [s] { tick(s); });
    QCOMPARE(wait.messages, QStringList{"The line's expected times could not be recalculated: "
                                        "the database server cannot be reached."});
    QVERIFY(wait.closedByItself);
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(floor.fcastout(jig.planId), base);
}

void TestUnloadScreen::pastUnloadsStopAtTheLatestThousand()
{
    // A line keeps years of unloaded jigs; the list shows as many as an operator could page
    // through, and a jig without an unload time has none to show.
    Floor floor;
    QVector<QVariantList> rows;
    for (int i = 0; i < 1001; ++i)
        rows.append({i + 1, base, base.addSecs(60 * i), 3, "LINE1"});
    floor.db->insertMany("plan", {"jig_id", "fcastin", "fcastout", "status", "line"}, rows);
    const auto untimed = floor.addJig(base, 3);
    floor.db->exec("UPDATE plan SET fcastout=NULL WHERE id=?", {untimed.planId});

    UnloadScreenRules rules(*floor.db, "LINE1", 2);
    const QVector<PlanRow> &listed = rules.readPastUnloads();
    QCOMPARE(listed.size(), 1000);
    QCOMPARE(listed.first().fcastout, base.addSecs(60 * 1000));
    QCOMPARE(listed.last().fcastout, base.addSecs(60));
}

void TestUnloadScreen::timerSkipsTicksWhileTheOperatorIsBusy()
{
    Floor floor;
    Clock::pin(base);
    const auto jig = floor.addJig(base.addSecs(-600));
    const QDateTime planned = floor.fcastout(jig.planId);
    ModalScript modals;
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    // The count goes on from the screen's last opening: run it round to a fresh count first.
    while (s->rules().tickCount() != 0)
        tick(s);
    floor.db->exec("UPDATE plan SET fcastout=? WHERE id=?", {planned, jig.planId});

    for (int i = 0; i < 4; ++i)
        tick(s);
    QCOMPARE(s->rules().tickCount(), 4);
    // While the unload dialog is open no tick counts.
    auto *dialog = control<QWidget>(s, "loadframe");
    dialog->show();
    for (int i = 0; i < 3; ++i)
        tick(s);
    QCOMPARE(s->rules().tickCount(), 4);
    QCOMPARE(floor.fcastout(jig.planId), planned);
    dialog->hide();
    tick(s);
    // Nothing unloaded yet: the jig comes off now.
    QCOMPARE(floor.fcastout(jig.planId), base);
    QCOMPARE(s->rules().tickCount(), 0);
    // The list shows the new time at the next Refresh.
    QCOMPARE(loadgrid(s)->text(1, PlanCol::Unloadtime), QStringLiteral("Tue 11:20"));
    click(s, "Command1");
    QCOMPARE(loadgrid(s)->text(1, PlanCol::Unloadtime), QStringLiteral("Tue 10:00"));

    // Another station holding the line lock: the fifth tick writes nothing and says nothing.
    floor.setLockedtime(base.addSecs(-60));
    floor.db->exec("UPDATE plan SET fcastout=? WHERE id=?", {planned, jig.planId});
    for (int i = 0; i < 5; ++i)
        tick(s);
    QCOMPARE(floor.fcastout(jig.planId), planned);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestUnloadScreen::tickCountOutlivesTheScreen()
{
    Floor floor;
    auto *first = new UnloadScreen(floor.st.context());
    const int before = first->rules().tickCount();
    tick(first);
    tick(first);
    delete first;
    // Signed in again, the screen goes on counting where the last one stopped.
    auto *second = new UnloadScreen(floor.st.context());
    QCOMPARE(second->rules().tickCount(), (before + 2) % RecalcTicks::limit);
    delete second;
}

void TestUnloadScreen::recalcTimesButton()
{
    Floor floor;
    Clock::pin(base);
    const auto jig = floor.addJig(base.addSecs(-600));
    floor.setLockedtime(base.addSecs(-60));
    ModalScript modals;
    auto *s = new UnloadScreen(floor.st.context());
    s->show();
    auto *dialog = control<QWidget>(s, "loadframe");
    dialog->show();

    modals.expectOk();
    click(dialog, "Command13");
    QCOMPARE(modals.messages(),
             QStringList{"Another station is recalculating the times of this line. "
                         "Please try again in a few minutes."});
    QCOMPARE(floor.fcastout(jig.planId), base.addSecs(80 * 60));

    // Once the lock is free again the press rewrites the times, and says nothing.
    Clock::pin(base.addSecs(5 * 60));
    click(dialog, "Command13");
    QCOMPARE(floor.fcastout(jig.planId), base.addSecs(5 * 60));
    QCOMPARE(modals.messages().size(), 1);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestUnloadScreen::logOffReturnsToSignIn()
{
    // The close box does the same (the sign-in screen's tests close every work screen).
    Floor floor;
    seed::addUser(*floor.db, "1042", "Ann", "Lee", "x");
    seed::addLocation(*floor.db, "LINE1", false);
    ModalScript modals;
    QPointer<QWidget> s = ScreenRouter::openScreen("unload1");
    QVERIFY(s);
    click(s, "Command16");
    QTRY_VERIFY(!s);
    QTRY_COMPARE(visibleScreens(), QStringList{"passscreen"});
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.messages().join(',')));
}

QTEST_MAIN(TestUnloadScreen)
#include "tst_unloadscreen.moc"
