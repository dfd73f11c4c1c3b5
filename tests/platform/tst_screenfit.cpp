// Every form and frame of the station on the screen it opens on: ctest runs this once per
// screen size, each time on an offscreen screen of that size (see tests/CMakeLists.txt).

#include "planfolder.h"
#include "planseed.h"
#include "testfloor.h"
#include "teststation.h"

#include "app/stationscreens.h"
#include "batchplanner/tovranebatch.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/modal.h"
#include "platform/screenunits.h"
#include "quality/qualitycheck.h"
#include "quality/scrapanalysis.h"
#include "seed.h"
#include "startup/actions.h"
#include "startup/confirmation.h"
#include "startup/keyboard.h"
#include "startup/router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>

using Opener = std::function<void(TestStation &)>;
Q_DECLARE_METATYPE(Opener)
// What is done on a dialog before it is checked: its work brought to a state (none: as it
// opens).
using DialogWork = std::function<void(QDialog *)>;
Q_DECLARE_METATYPE(DialogWork)

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void screensFit_data();
    void screensFit();
    void dialogsFit_data();
    void dialogsFit();
    void screensAtWorkFit_data();
    void screensAtWorkFit();
    void batchPlannerFits();
};

namespace {

// A message of the confirmation dialog as long as the station's longest.
const QString longMessage = QStringLiteral(
    "These parts no longer exist and were not loaded: 104233 BMP-F01, 104234 BMP-F02, "
    "104235 BMP-R01");

// A message as long as the longest the station says in the run of its work: a database that
// cannot be opened, in the client library's words and with the settings that named it.
const QString unreachableMessage = QStringLiteral(
    "The database Provider=PostgreSQL;Data Source=localhost:5432/trelm_sf; User=station cannot "
    "be opened: connection to server at \"localhost\" (::1), port 5432 failed: Connection "
    "refused\n\tIs the server running on that host and accepting TCP/IP connections?\n"
    "connection to server at \"localhost\" (127.0.0.1), port 5432 failed: Connection refused"
    "\n\tIs the server running on that host and accepting TCP/IP connections?\n"
    "The server, database and user (\"station\") are those of "
    "/home/station/floortracker/settings/station/database.txt; the password was the one of "
    "the password file /home/station/floortracker/settings/station/pgpass.conf.");

// A message no screen can hold whole, in the confirmation dialog's font or the message
// box's: it must scroll.
QString endlessMessage()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines.append(unreachableMessage);
    return lines.join(QLatin1Char('\n'));
}

// A demo station: the loading cell with its queue, parts, pictures and reasons.
struct Floor : TestFloor
{
    Floor()
    {
        seed::seedDemoDatabase(*db, QStringLiteral("LINE1"), Clock::now());
        QStringList pictures;
        for (const Row &row : db->query(QStringLiteral("SELECT DISTINCT bmp FROM parts")))
            pictures.append(row.text(QStringLiteral("bmp")));
        seed::writeDemoPictures(st.dbFolder() + QStringLiteral("/bmp"), pictures);
        st.signedOn() = Operator{QStringLiteral("Ann Lee - 1042"), true};
        st.settings().mylocation = QStringLiteral("Paint line load");
        st.settings().gridmode = 2;
    }
};

QString screenSizeName()
{
    const QSize size = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The controls of a form: its named widgets, not the inner parts of a composite control
// (those Qt names itself, or leaves unnamed) and not the windows it opens.
QList<QWidget *> controlsOf(QWidget *form)
{
    QList<QWidget *> controls;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (w->window() == form && !w->objectName().isEmpty()
            && !w->objectName().startsWith(QLatin1String("qt_")))
            controls.append(w);
    }
    return controls;
}

// A frame holds controls; what it shows is its controls, which are checked themselves (the
// empties review lies a little above the screen's top edge by design, its controls do not).
bool isFrame(const QWidget *w, const QList<QWidget *> &controls)
{
    for (const QWidget *c : controls) {
        if (c->parentWidget() == w)
            return true;
    }
    return false;
}

// The scroll area that shows the widget, when it lies in one.
QScrollArea *scrollAreaOf(const QWidget *w)
{
    const QWidget *viewport = w->parentWidget();
    auto *area = viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport ? area : nullptr;
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(),
                                         QString::fromLatin1(w->metaObject()->className()));
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The headings of a grid (its fixed rows) that its columns cut at the grid's font.
QStringList cutHeadings(const FlexGrid *grid)
{
    QStringList cut;
    for (int r = 0; r < grid->fixedRows(); ++r) {
        for (int c = 0; c < grid->cols(); ++c) {
            if (!grid->cellFits(r, c)) {
                cut.append(QStringLiteral("%1 cuts the heading \"%2\" of column %3")
                               .arg(describe(grid), grid->text(r, c))
                               .arg(c));
            }
        }
    }
    return cut;
}

struct FormCheck
{
    QStringList misplaced;   // off the screen, outside the window, or with a cut caption
    QStringList duplicates;  // control names used twice on the form
};

// Checks every control of the form as it would show: hidden ones too, since a frame or a grid
// hidden now is shown at the same place later.
FormCheck checkForm(QWidget *form)
{
    FormCheck check;
    const QRect screen = form->screen()->availableGeometry();
    if (!screen.contains(form->frameGeometry())) {
        check.misplaced.append(QStringLiteral("the window %1 of %2 leaves the screen %3")
                                   .arg(rectText(form->frameGeometry()), form->objectName(),
                                        rectText(screen)));
    }
    const QList<QWidget *> controls = controlsOf(form);
    QHash<QString, int> names;
    for (QWidget *c : controls) {
        if (++names[c->objectName()] == 2)
            check.duplicates.append(c->objectName());
        if (isFrame(c, controls))
            continue;
        // A control in a scroll area is read by scrolling: the area must let it be reached
        // whole, and the area itself fit its window.
        if (auto *area = scrollAreaOf(c)) {
            if (area->verticalScrollBar()->maximum() < c->height() - area->viewport()->height()
                || area->horizontalScrollBar()->maximum()
                    < c->width() - area->viewport()->width()) {
                check.misplaced.append(
                    QStringLiteral("%1 cannot be scrolled whole into view").arg(describe(c)));
            }
            if (!captionFits(c))
                check.misplaced.append(QStringLiteral("%1 cuts \"%2\"")
                                           .arg(describe(c), c->property("text").toString()));
            continue;
        }
        const QRect place(c->mapTo(form, QPoint(0, 0)), c->size());
        // Controls the operator moves sideways into view (the expedite board's grids, by "<<"
        // and ">>") may stand beyond the window's sides; their top and bottom must fit.
        const QRect room = c->property("movesSideways").toBool()
            ? QRect(place.left(), 0, place.width(), form->height())
            : form->rect();
        if (!room.contains(place)) {
            check.misplaced.append(QStringLiteral("%1 at %2 lies outside its window %3")
                                       .arg(describe(c), rectText(place),
                                            rectText(form->rect())));
        }
        if (!captionFits(c))
            check.misplaced.append(QStringLiteral("%1 cuts \"%2\"")
                                       .arg(describe(c), c->property("text").toString()));
        if (auto *grid = qobject_cast<FlexGrid *>(c))
            check.misplaced += cutHeadings(grid);
    }
    return check;
}

// With FLOORTRACKER_SCREENSHOTS naming a folder, each form is saved there as it was checked.
void saveScreenshot(QWidget *form, const QString &name)
{
    const QString folder = qEnvironmentVariable("FLOORTRACKER_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    form->grab().save(QDir(folder).filePath(screenSizeName() + QLatin1Char('-') + name
                                            + QStringLiteral(".png")));
}

// Shows each frame of the screen in turn (with the frames it lies in) and checks the screen
// with it.
void checkFrames(QWidget *form, FormCheck &check)
{
    const QList<QWidget *> controls = controlsOf(form);
    for (QWidget *frame : controls) {
        if (!isFrame(frame, controls) || !frame->isHidden())
            continue;
        QList<QWidget *> shown;
        for (QWidget *w = frame; w && w != form; w = w->parentWidget()) {
            if (w->isHidden()) {
                w->show();
                shown.append(w);
            }
            w->raise();
        }
        QCoreApplication::processEvents();
        const FormCheck withFrame = checkForm(form);
        check.misplaced += withFrame.misplaced;
        saveScreenshot(form, form->objectName() + QLatin1Char('-') + frame->objectName());
        for (QWidget *w : shown)
            w->hide();
    }
}

} // namespace

void TestScreenFit::initTestCase()
{
    // ctest names the screen each run is for; a run on another screen proves nothing.
    const QString wanted = qEnvironmentVariable("FLOORTRACKER_SCREEN");
    if (!wanted.isEmpty())
        QCOMPARE(screenSizeName(), wanted);
    QCOMPARE(formScaling(), FormScaling::FitScreen);
    registerStationScreens();
}

void TestScreenFit::cleanup()
{
    setModalHook({});
    closeAllScreens();
}

void TestScreenFit::screensFit_data()
{
    QTest::addColumn<QString>("screenName");
    // Every screen the station can open, as registered: a new screen is checked here too.
    for (const QString &name : ScreenRouter::screenNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestScreenFit::screensFit()
{
    QFETCH(QString, screenName);
    Floor floor;
    ModalScript script;   // a message at the screen's load is answered with OK
    QPointer<QWidget> screen = ScreenRouter::openScreen(screenName);
    QVERIFY2(screen, qPrintable(screenName + QStringLiteral(" did not open")));
    QVERIFY(QTest::qWaitForWindowExposed(screen));
    QCoreApplication::processEvents();

    FormCheck check = checkForm(screen);
    saveScreenshot(screen, screenName);
    checkFrames(screen, check);
    check.misplaced.removeDuplicates();
    QVERIFY2(check.misplaced.isEmpty(), qPrintable(check.misplaced.join(QLatin1Char('\n'))));
    QVERIFY2(check.duplicates.isEmpty(), qPrintable(check.duplicates.join(QLatin1Char(' '))));
}

void TestScreenFit::dialogsFit_data()
{
    // The modal dialogs and screens that a screen opens, and how each is opened.
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<Opener>("open");
    QTest::addColumn<DialogWork>("work");
    QTest::newRow("addjigs") << QStringLiteral("addjigs") << Opener([](TestStation &) {
        QWidget *load = ScreenRouter::openScreen(QStringLiteral("load1"));
        QVERIFY(load);
        control<QAbstractButton>(load, QStringLiteral("Command14"))->click();
    }) << DialogWork();
    QTest::newRow("confirmation") << QStringLiteral("confirmation")
                                  << Opener([](TestStation &) { askOkCancel(longMessage); })
                                  << DialogWork();
    // A long message is read whole: the dialog grows to show it, and scrolls what no screen
    // holds. So are the message boxes of the system's own kind, their buttons on the screen.
    const auto messageShownWhole = [](const char *scrolls) {
        return DialogWork([scrolls](QDialog *d) {
            auto *area = d->findChild<QScrollArea *>(QStringLiteral("messagearea"));
            QVERIFY2(area, "the message is not in a scroll area");
            QCOMPARE(area->verticalScrollBar()->isVisible(), qstrcmp(scrolls, "scrolls") == 0);
        });
    };
    QTest::newRow("confirmation with a long message")
        << QStringLiteral("confirmation")
        << Opener([](TestStation &) { plainMessage(unreachableMessage); })
        << messageShownWhole("whole in view");
    QTest::newRow("confirmation with a message no screen holds")
        << QStringLiteral("confirmation")
        << Opener([](TestStation &) { plainMessage(endlessMessage()); })
        << messageShownWhole("scrolls");
    QTest::newRow("msgbox with a long message")
        << QStringLiteral("msgbox") << Opener([](TestStation &) {
               messageBox(QStringLiteral("Kessivar"), unreachableMessage);
           }) << messageShownWhole("whole in view");
    QTest::newRow("msgbox with a message no screen holds")
        << QStringLiteral("msgbox") << Opener([](TestStation &) {
               messageBoxOkCancel(QStringLiteral("Kessivar"), endlessMessage());
           }) << messageShownWhole("scrolls");
    QTest::newRow("fatalerror with a long message")
        << QStringLiteral("fatalerror")
        << Opener([](TestStation &) { fatalStop(unreachableMessage); })
        << messageShownWhole("whole in view");
    QTest::newRow("fatalerror with a message no screen holds")
        << QStringLiteral("fatalerror")
        << Opener([](TestStation &) { fatalStop(endlessMessage()); })
        << messageShownWhole("scrolls");
    QTest::newRow("keyb") << QStringLiteral("keyb") << Opener([](TestStation &) {
        runKeyboard(KeyboardRequest{KeyboardMode::Full, QStringLiteral("JIG-FRONT"), true});
    }) << DialogWork();
    QTest::newRow("qc") << QStringLiteral("qc") << Opener([](TestStation &st) {
        QualityQuestions questions;
        for (int n = 1; n <= QualityCheck::maxMessages; ++n) {
            questions.qcmsg.append(
                QStringLiteral("Check %1: mask the fixing holes before painting").arg(n));
        }
        questions.qcheading = QStringLiteral("BMP-F01  Front bumper  Flame red");
        runQualityCheck(st.settings(), questions, nullptr);
    }) << DialogWork();
    QTest::newRow("relabel") << QStringLiteral("relabel") << Opener([](TestStation &st) {
        auto db = st.openDb();
        const Recordset parts = db->query(QStringLiteral("SELECT MIN(id) AS id FROM jig_detail"));
        QWidget *status = ScreenRouter::openScreen(QStringLiteral("statuschange"));
        QVERIFY(status);
        control<QLineEdit>(status, QStringLiteral("myid"))
            ->setText(parts.first().text(QStringLiteral("id")));
        control<QAbstractButton>(status, QStringLiteral("Command1_4"))->click();
    }) << DialogWork();
    QTest::newRow("scrapanaly") << QStringLiteral("scrapanaly") << Opener([](TestStation &st) {
        auto db = st.openDb();
        const Recordset parts = db->query(QStringLiteral("SELECT MIN(id) AS id FROM jig_detail"));
        const ScrapRequest request{qint32(parts.first().integer(QStringLiteral("id"))),
                                   QStringLiteral("Scrap")};
        runScrapAnalysis(st.settings(), st.signedOn(), request, nullptr);
    }) << DialogWork();
    // The aftermarket and bespoke screens the assembly screen opens, as they open and with a
    // car: the aftermarket screen a car of the demo, the bespoke screen one of its own.
    const auto openFromAssy = [](const char *button) {
        return Opener([button](TestStation &st) {
            st.settings().cellstatus = QStringLiteral("Mezzanine");
            auto db = st.openDb();
            for (const char *code : {"BMP-F01", "BMP-R01", "MIR-L01", "MIR-R01", "SPL-R01"}) {
                const qint64 id =
                    db->query(QStringLiteral("SELECT MAX(id) + 1 AS id FROM demand"))
                        .first()
                        .integer(QStringLiteral("id"));
                seed::addDemand(*db, id, 25001, QString::fromLatin1(code),
                                QStringLiteral("Bespoke Primer"), QStringLiteral("BP1"));
            }
            QWidget *assy = ScreenRouter::openScreen(QStringLiteral("assy"));
            QVERIFY(assy);
            control<QAbstractButton>(assy, QString::fromLatin1(button))->click();
        });
    };
    const auto scanCar = [](const char *car) {
        return DialogWork([car](QDialog *d) {
            enter(control<QLineEdit>(d, QStringLiteral("myid")), QString::fromLatin1(car));
            QVERIFY(control<QLabel>(d, QStringLiteral("Label5_4"))->isVisible());
        });
    };
    QTest::newRow("aftermarket") << QStringLiteral("aftermarket") << openFromAssy("Command7_0")
                                 << DialogWork();
    QTest::newRow("aftermarket with a car") << QStringLiteral("aftermarket")
                                            << openFromAssy("Command7_0") << scanCar("5030");
    QTest::newRow("obespoke") << QStringLiteral("obespoke") << openFromAssy("Command7_1")
                              << DialogWork();
    QTest::newRow("obespoke with a car") << QStringLiteral("obespoke")
                                         << openFromAssy("Command7_1") << scanCar("25001");
}

void TestScreenFit::dialogsFit()
{
    QFETCH(QString, dialogName);
    QFETCH(Opener, open);
    QFETCH(DialogWork, work);
    Floor floor;
    QStringList seen;
    FormCheck check;
    setModalHook([&](QDialog *dialog) {
        seen.append(dialog->objectName());
        if (dialog->objectName() == dialogName && QTest::qWaitForWindowExposed(dialog)) {
            if (work)
                work(dialog);
            QCoreApplication::processEvents();
            const FormCheck found = checkForm(dialog);
            check.misplaced += found.misplaced;
            check.duplicates += found.duplicates;
            saveScreenshot(dialog, dialogName);
        }
        dialog->reject();
    });
    open(floor.st);
    QVERIFY2(seen.contains(dialogName), qPrintable(seen.join(QLatin1Char(' '))));
    QVERIFY2(check.misplaced.isEmpty(), qPrintable(check.misplaced.join(QLatin1Char('\n'))));
    QVERIFY2(check.duplicates.isEmpty(), qPrintable(check.duplicates.join(QLatin1Char(' '))));
}

void TestScreenFit::screensAtWorkFit_data()
{
    // Screens whose controls change with the work: each opened and brought to that state.
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<Opener>("open");
    QTest::newRow("assy with a car") << QStringLiteral("assy") << Opener([](TestStation &st) {
        st.settings().cellstatus = QStringLiteral("Mezzanine");
        QWidget *assy = ScreenRouter::openScreen(QStringLiteral("assy"));
        QVERIFY(assy);
        // The mirror caps of a demo car whose parts are in stock, one of them scanned.
        for (int n = 0; n < 2; ++n)
            control<QAbstractButton>(assy, QStringLiteral("Command4"))->click();
        auto db = st.openDb();
        const Recordset part = db->query(QStringLiteral(
            "SELECT MIN(j.id) AS id FROM jig_detail j JOIN demand d ON d.id = j.demand_id "
            "WHERE d.car_id = 5030 AND d.code = 'MIR-L01'"));
        enter(control<QLineEdit>(assy, QStringLiteral("myid")), QStringLiteral("5030"));
        enter(control<QLineEdit>(assy, QStringLiteral("scanitem")),
              part.first().text(QStringLiteral("id")));
        QVERIFY(control<QLabel>(assy, QStringLiteral("Label5_1"))->isVisible());
    });
    QTest::newRow("greenspot with a car") << QStringLiteral("greenspot")
                                          << Opener([](TestStation &st) {
        // The mirror caps of a demo car, assembled into it and waiting for inspection.
        auto db = st.openDb();
        const Recordset parts = db->query(QStringLiteral(
            "SELECT j.id AS id, p.generictype AS generictype FROM jig_detail j "
            "JOIN demand d ON d.id = j.demand_id JOIN parts p ON p.code = j.code "
            "WHERE d.car_id = 5030 AND d.code = 'MIR-L01' ORDER BY j.id"));
        QVERIFY(!parts.isEmpty());
        for (const Row &part : parts) {
            db->exec(QStringLiteral("UPDATE jig_detail SET status='Assembled', finalcar_id=5030 "
                                    "WHERE id=?"),
                     {part.integer(QStringLiteral("id"))});
        }
        db->insert(QStringLiteral("finalproduct"),
                   {{QStringLiteral("sequence"), 5030},
                    {QStringLiteral("product"), parts.first().text(QStringLiteral("generictype"))},
                    {QStringLiteral("timestamp"), Clock::now()},
                    {QStringLiteral("status"), QStringLiteral("Assembled")},
                    {QStringLiteral("colour"), QStringLiteral("RED")}});
        QWidget *greenspot = ScreenRouter::openScreen(QStringLiteral("greenspot"));
        QVERIFY(greenspot);
        enter(control<QLineEdit>(greenspot, QStringLiteral("scanitem")),
              parts.first().text(QStringLiteral("id")));
        QVERIFY(control<QLabel>(greenspot, QStringLiteral("Label5_0"))->isVisible());
    });
    // A car of the first customer in every family, the longest family name among them, so
    // that each grid shows its headings over a car.
    const auto addBoardCars = [](Db &db) {
        seed::addPart(db, QStringLiteral("CVM-01"), QStringLiteral("cover"),
                      QStringLiteral("Cover moulding"), QStringLiteral("Cover Moulding"));
        qint64 demand =
            db.query(QStringLiteral("SELECT MAX(id) + 1 AS id FROM demand"))
                .first()
                .integer(QStringLiteral("id"));
        for (const char *code : {"BMP-F01", "BMP-R01", "MIR-L01", "CVM-01"}) {
            seed::addDemand(db, demand++, 26001, QString::fromLatin1(code),
                            QStringLiteral("Flame red"), QStringLiteral("R01"),
                            QStringLiteral("ORV_STD"));
        }
    };
    QTest::newRow("expedite with cars") << QStringLiteral("expedite")
                                        << Opener([addBoardCars](TestStation &st) {
        addBoardCars(*st.openDb());
        QVERIFY(ScreenRouter::openScreen(QStringLiteral("expedite")));
    });
    QTest::newRow("expedite with its figures not current")
        << QStringLiteral("expedite") << Opener([addBoardCars](TestStation &st) {
        auto db = st.openDb();
        addBoardCars(*db);
        // A car of the other customer that a part in the mezzanine serves: the board's stock
        // takes a row for it.
        const Row unit = db->query(QStringLiteral(
            "SELECT j.code AS code, h.colour AS colour FROM jig_detail j "
            "JOIN jig_header h ON h.id = j.jig_id WHERE j.status = 'Mezzanine' "
            "ORDER BY j.id")).first();
        const qint64 demand = db->query(QStringLiteral("SELECT MAX(id) + 1 AS id FROM demand"))
                                  .first()
                                  .integer(QStringLiteral("id"));
        seed::addDemand(*db, demand, 26002, unit.text(QStringLiteral("code")),
                        unit.text(QStringLiteral("colour")), QStringLiteral("R01"),
                        QStringLiteral("ZN"));
        QWidget *board = ScreenRouter::openScreen(QStringLiteral("expedite"));
        QVERIFY(board);
        // Its next rebuild fails for as long a reason as the station gives: a server that
        // cannot be reached, in the client library's words (the message of a trigger is part
        // of its text; this one holds no quote).
        db->exec(QStringLiteral("CREATE TRIGGER expstock_refused BEFORE INSERT ON expstock "
                                "BEGIN SELECT RAISE(ABORT, '%1'); END")
                     .arg(unreachableMessage));
        control<QAbstractButton>(board, QStringLiteral("Command5"))->click();
        QVERIFY(control<QLabel>(board, QStringLiteral("stalenotice"))->isVisible());
        QVERIFY(control<FlexGrid>(board, QStringLiteral("exgrid_0"))->isVisible());
    });
}

void TestScreenFit::screensAtWorkFit()
{
    QFETCH(QString, screenName);
    QFETCH(Opener, open);
    Floor floor;
    ModalScript script;
    open(floor.st);
    QPointer<QWidget> screen;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == screenName && w->isVisible())
            screen = w;
    }
    QVERIFY2(screen, qPrintable(screenName + QStringLiteral(" is not shown")));
    QCoreApplication::processEvents();
    FormCheck check = checkForm(screen);
    saveScreenshot(screen, screenName + QStringLiteral("-at-work"));
    QVERIFY2(check.misplaced.isEmpty(), qPrintable(check.misplaced.join(QLatin1Char('\n'))));
    QVERIFY2(check.duplicates.isEmpty(), qPrintable(check.duplicates.join(QLatin1Char(' '))));
    QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.messages().join(QLatin1Char(','))));
}

// The batch planner is a program of its own: its screen on the demo's week of plan.
void TestScreenFit::batchPlannerFits()
{
    TestPlanFolder plan;
    seed::seedDemoPlan(*plan.db, QStringLiteral("1"), Clock::now());
    ModalScript script;
    QPointer<QWidget> planner = TovraneBatch::open();
    QVERIFY(planner);
    planner->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(planner));
    QCoreApplication::processEvents();

    FormCheck check = checkForm(planner);
    saveScreenshot(planner, planner->objectName());
    checkFrames(planner, check);
    check.misplaced.removeDuplicates();
    QVERIFY2(check.misplaced.isEmpty(), qPrintable(check.misplaced.join(QLatin1Char('\n'))));
    QVERIFY2(check.duplicates.isEmpty(), qPrintable(check.duplicates.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
