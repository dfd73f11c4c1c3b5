#include "operations.h"

#include "benchkit.h"
#include "floors.h"
#include "scale.h"
#include "seed.h"

#include "app/stationscreens.h"
#include "loading/loaddialogrules.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/modal.h"
#include "startup/actions.h"
#include "startup/router.h"
#include "startup/session.h"
#include "startup/statusaudit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <tuple>

using namespace benchkit;

namespace {

// Demand ids of the benchmark's own jigs, above the history's.
constexpr qint64 freshDemandBase = 50000000;
const QString userClock = QStringLiteral("1042");
const QString userPassword = QStringLiteral("1234");
const QString missedReason = QStringLiteral("Part damaged");

} // namespace

OperationBench::OperationBench(Db &db, Db &planDb, Setup setup)
    : m_db(db), m_planDb(planDb), m_setup(std::move(setup)), m_nextDemand(freshDemandBase)
{
}

OperationBench::~OperationBench()
{
    setModalHook({});
    delete m_screen;
}

void OperationBench::keep(Timing &t, int run, double ms) const
{
    if (run >= m_setup.warmup)
        t.ms.append(ms);
}

// A jig of the benchmark's line at `fcastin`: a 12-position "1p" jig whose positions each
// fill a demand row, or a 4-position quantity jig of 10 parts a position. A jig in the paint
// line has its parts loaded, their demand slots saying so, and the count rows of a counted
// jig.
OperationBench::FreshJig OperationBench::planFreshJig(bool positionMode, const QDateTime &fcastin,
                                                      int planStatus)
{
    using namespace benchjigs;
    const int k = ++m_freshJigs;
    const bool inLine = planStatus == 2;
    const QString status = inLine ? QStringLiteral("Loaded") : QStringLiteral("Planned");
    FreshJig fresh;
    seed::Jig jig;
    jig.line = m_setup.line;
    jig.jigcode = positionMode ? positions12 : quantity4;
    jig.description =
        positionMode ? QStringLiteral("Door handle jig") : QStringLiteral("Clip rack");
    jig.colour = QStringLiteral("RED");
    jig.batchtype = positionMode ? QStringLiteral("1p") : QStringLiteral("batch");
    jig.fcastin = fcastin;
    jig.planStatus = planStatus;
    Transaction tx(m_db);
    for (int i = 0; i < (positionMode ? 12 : 4); ++i) {
        seed::Position p;
        p.lastprocess = true;
        p.status = status;
        if (positionMode) {
            p.code = code12;
            p.demandId = m_nextDemand++;
            seed::addDemand(m_db, p.demandId, 900000 + k, p.code, jig.colour,
                            QStringLiteral("R01"));
            fresh.demandIds.append(p.demandId);
        } else {
            p.code = codes4.at(i);
            p.parts = partsPerClip;
        }
        jig.positions.append(p);
    }
    fresh.ids = seed::addJig(m_db, jig);
    if (inLine && positionMode) {
        m_db.exec(QStringLiteral("UPDATE demand SET jig1status=? WHERE id>=? AND id<=?"),
                  {status, fresh.demandIds.first(), fresh.demandIds.last()});
    } else if (inLine) {
        for (const qint64 part : std::as_const(fresh.ids.partIds)) {
            m_db.insert(QStringLiteral("jig_detail_parts"),
                        {{"jig_detail_id", part}, {"loaded", partsPerClip}, {"empty", 0}});
        }
    }
    tx.commit();
    return fresh;
}

// Tops the line's queue up to `wanted` planned jigs, as a busy line's queue stands.
void OperationBench::completeQueue(int wanted)
{
    const Recordset rs = m_db.query(
        QStringLiteral("SELECT COUNT(*) AS n FROM plan WHERE status=? AND line=?"),
        {1, m_setup.line});
    for (qint64 have = rs.first().integer(QStringLiteral("n")); have < wanted; ++have)
        planFreshJig(true, m_setup.now.addSecs(86400 + 60 * m_freshJigs));
}

// Brings the jigs in the paint line to `wanted`: the jigs loaded last (those the loading
// cell's runs loaded) go out, and fresh ones loaded in the last hours come in.
void OperationBench::completeLine(int wanted)
{
    const Recordset inLine = m_db.query(
        QStringLiteral("SELECT id FROM plan WHERE status=? AND line=? ORDER BY fcastin, id"),
        {2, m_setup.line});
    for (qsizetype i = wanted; i < inLine.size(); ++i) {
        m_db.exec(QStringLiteral("UPDATE plan SET status=? WHERE id=?"),
                  {3, inLine.at(i).integer(QStringLiteral("id"))});
    }
    const Recordset rs = m_db.query(
        QStringLiteral("SELECT COUNT(*) AS n FROM plan WHERE status=? AND line=?"),
        {2, m_setup.line});
    for (qint64 have = rs.first().integer(QStringLiteral("n")); have < wanted; ++have)
        planFreshJig(have % 3 != 0, m_setup.now.addSecs(-3600 + 60 * int(have)), 2);
}

QVector<qint64> OperationBench::partsOf(qint64 jigId)
{
    QVector<qint64> ids;
    for (const Row &row : m_db.query(
             QStringLiteral("SELECT id FROM jig_detail WHERE jig_id=? ORDER BY id"), {jigId}))
        ids.append(row.integer(QStringLiteral("id")));
    return ids;
}

qint64 OperationBench::lastPlanId()
{
    return m_db.query(QStringLiteral("SELECT MAX(id) AS id FROM plan"))
        .first().integer(QStringLiteral("id"));
}

// The jigs a timed run planned after `planId` leave the queue as if they had run.
void OperationBench::retirePlannedAfter(qint64 planId)
{
    m_db.exec(QStringLiteral("UPDATE plan SET status=? WHERE status=? AND line=? AND id>?"),
              {3, 1, m_setup.line, planId});
}

// Signs on at the sign-in screen of the station folder `root` as a user with the relabel
// right; the station's function opens `screenName`. Its minute timer is stopped, so that no
// recalculation or refresh of its own falls into a timed run.
QWidget *OperationBench::signInAt(const QString &root, Session &session,
                                  const QString &screenName)
{
    QDir::setCurrent(root);
    session = Session();
    ScreenRouter::useSession(&session);
    QWidget *signin = ScreenRouter::showSignIn();
    if (!signin || programStopped())
        fail(QStringLiteral("the sign-in screen did not load"));
    auto *users = named<QComboBox>(signin, "userlist");
    users->setCurrentIndex(users->findData(userClock));
    named<QLineEdit>(signin, "mypassword")->setText(userPassword);
    press(signin, "Command1");
    QCoreApplication::processEvents();
    checkNoMessage();
    QWidget *screen = shownScreen(screenName);
    if (auto *timer = screen->findChild<QTimer *>(QStringLiteral("Timer1")))
        timer->stop();
    return screen;
}

QWidget *OperationBench::signInCell(const QString &name, const seed::StationFiles &files,
                                    Session &session, const QString &screenName)
{
    return signInAt(m_setup.station(name, files), session, screenName);
}

// The loading screen of the line's loading cell.
void OperationBench::signIn()
{
    m_screen = signInAt(m_setup.stationRoot, m_session, QStringLiteral("load1"));
}

// After another cell's screens: the loading cell's folder and session again.
void OperationBench::backToLoading()
{
    QDir::setCurrent(m_setup.stationRoot);
    ScreenRouter::useSession(&m_session);
}

void OperationBench::onModal(QDialog *dialog)
{
    const auto answer = m_answers.constFind(dialog->objectName());
    if (answer != m_answers.cend()) {
        (*answer)(dialog);
        return;
    }
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    m_messages.append(dialog->objectName() + QStringLiteral(": ")
                      + texts.join(QLatin1Char(' ')).simplified());
    dialog->reject();
}

// An action that showed a message did not do its work: the run fails with the message.
void OperationBench::checkNoMessage()
{
    if (!m_messages.isEmpty())
        fail(QStringLiteral("the screen said ") + m_messages.join(QStringLiteral("; ")));
}

QVector<Timing> OperationBench::timeQueueRefresh()
{
    Timing refresh = timing("refresh", QStringLiteral("Refresh (30 jigs)"), actionMs);
    Timing paint = timing("paint_load", QStringLiteral("  the whole screen painted again"));
    auto *grid = named<FlexGrid>(m_screen, "loadgrid");
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer t;
        startClock(t);
        press(m_screen, "Command1");
        keep(refresh, run, paintedMs(t, m_screen));
        expectRows(grid, 31);
        startClock(t);
        paintWhole(m_screen);
        keep(paint, run, elapsedMs(t));
    }
    checkNoMessage();
    return {refresh, paint};
}

// "Recalc times" in the load dialog, open on the next jig due.
Timing OperationBench::timeRecalc()
{
    Timing t = timing("recalc30", QStringLiteral("Recalc times (30 queued jigs)"), actionMs);
    touchRow(named<FlexGrid>(m_screen, "loadgrid"), 1);
    auto *dialog = named<QWidget>(m_screen, "loadframe");
    if (!dialog->isVisible())
        fail(QStringLiteral("the load dialog did not open"));
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer timer;
        startClock(timer);
        press(dialog, "Command13");
        keep(t, run, paintedMs(timer, m_screen));
    }
    press(dialog, "Command5");
    checkNoMessage();
    return t;
}

// A touch on the next jig due opens the load dialog; the operator marks a missed position
// (position mode) or changes two counts, and "Load" loads the jig and leaves the refilled
// queue on the screen. The floor then makes the same writes by hand for a jig of its own
// and refreshes the same screen; both meet a queue of 30 jigs after their load.
QVector<Timing> OperationBench::timeLoad(bool positionMode)
{
    Timing open = positionMode
        ? timing("open12", QStringLiteral("touch on a jig: load dialog (12 positions)"),
                 actionMs)
        : timing("open4", QStringLiteral("touch on a jig: load dialog (4 positions)"),
                 actionMs);
    Timing load = positionMode
        ? timing("load12", QStringLiteral("Load, 12 positions, one missed"), actionMs)
        : timing("load4", QStringLiteral("Load, 4 positions by quantity"), actionMs);
    Timing floor = positionMode
        ? timing("load12_floor", QStringLiteral("  floor: same writes by hand, Refresh"))
        : timing("load4_floor", QStringLiteral("  floor: same writes by hand, Refresh"));
    // Due before every queued jig: the next one due, so no out-of-sequence question.
    const QDateTime due = m_setup.now.addSecs(-2 * 3600);
    auto *grid = named<FlexGrid>(m_screen, "loadgrid");
    auto *dialog = named<QWidget>(m_screen, "loadframe");
    auto *jigGrid = named<FlexGrid>(dialog, "jiggrid");
    HandWritten handWritten(m_db, m_setup.line, user);
    constexpr int missed = 5;
    constexpr int decisionCol = 3, lowerCol = 7, raiseCol = 8;
    const int positions = positionMode ? 12 : 4;
    for (int run = 0; run < total(); ++run) {
        const FreshJig real = planFreshJig(positionMode, due);
        press(m_screen, "Command1");
        if (grid->text(1, 0) != QString::number(real.ids.planId))
            fail(QStringLiteral("the new jig is not the next one due"));
        QElapsedTimer timer;
        startClock(timer);
        touchRow(grid, 1);
        keep(open, run, paintedMs(timer, m_screen));
        if (!dialog->isVisible())
            fail(QStringLiteral("the load dialog did not open"));
        expectRows(jigGrid, positions + 1);
        if (positionMode) {
            touchCell(jigGrid, missed + 1, decisionCol);
            auto *reasons = named<QListWidget>(dialog, "fpllist");
            const QList<QListWidgetItem *> found =
                reasons->findItems(missedReason, Qt::MatchExactly);
            if (found.isEmpty())
                fail(QStringLiteral("no reason \"%1\" to choose").arg(missedReason));
            reasons->setCurrentItem(found.first());
            press(named<QWidget>(dialog, "fplframe"), "Command10");
        } else {
            touchCell(jigGrid, 1, lowerCol);
            touchCell(jigGrid, 2, raiseCol);
        }
        startClock(timer);
        press(dialog, "Command4");
        keep(load, run, paintedMs(timer, m_screen));
        checkNoMessage();
        const Recordset moved = m_db.query(QStringLiteral("SELECT status FROM plan WHERE id=?"),
                                           {real.ids.planId});
        if (dialog->isVisible() || moved.first().integer(QStringLiteral("status")) != 2)
            fail(QStringLiteral("Load did not load the jig"));
        expectRows(grid, 31);

        const FreshJig other = planFreshJig(positionMode, due);
        startClock(timer);
        if (positionMode) {
            handWritten.loadPositions(other.ids.planId, other.ids.partIds, other.demandIds,
                                      missed, missedReason, Clock::now());
        } else {
            handWritten.loadCounts(other.ids.planId, other.ids.partIds,
                                   {benchjigs::partsPerClip - 1, benchjigs::partsPerClip + 1,
                                    benchjigs::partsPerClip, benchjigs::partsPerClip},
                                   benchjigs::partsPerClip, Clock::now());
        }
        press(m_screen, "Command1");
        keep(floor, run, paintedMs(timer, m_screen));
        expectRows(grid, 31);
    }
    checkNoMessage();
    return {open, load, floor};
}

// "Review Empties" to the filled review.
Timing OperationBench::timeEmpties()
{
    Timing t = timing("empties", QStringLiteral("Review Empties"), actionMs);
    auto *review = named<QWidget>(m_screen, "emptiesframe");
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer timer;
        startClock(timer);
        press(m_screen, "Command17");
        keep(t, run, paintedMs(timer, m_screen));
        if (named<FlexGrid>(review, "emptiesgrid")->rows() < 2)
            fail(QStringLiteral("the empties review lists nothing"));
        press(review, "Command21");
    }
    checkNoMessage();
    return t;
}

// "Add" in the empties review on a line of it, to the refilled review. Each run brings a
// jig of the history into the review first (loaded on the line just now, its first
// position empty), and puts it back afterwards.
Timing OperationBench::timeReplan()
{
    Timing t = timing("replan", QStringLiteral("Add in the review (replanjig, 12 positions)"),
                      actionMs);
    auto *review = named<QWidget>(m_screen, "emptiesframe");
    auto *grid = named<FlexGrid>(review, "emptiesgrid");
    const QString replacementParts = QStringLiteral(
        "SELECT COUNT(*) AS n FROM jig_detail WHERE jig_id = "
        "(SELECT replaced_by FROM plan WHERE id=?)");
    const QString moveSql =
        QStringLiteral("UPDATE plan SET line=?, fcastin=? WHERE id=?");
    const QString partSql = QStringLiteral("UPDATE jig_detail SET status=? WHERE id=?");
    // The history's plan rows carry their jig's id; every third jig is a batch jig.
    qint64 jig = m_setup.historyJigs;
    for (int run = 0; run < total(); ++run, --jig) {
        if (jig % 3 == 0)
            --jig;
        const qint64 firstPart = (jig - 1) * 12 + 1;
        const Row was = m_db.query(QStringLiteral("SELECT p.line, p.fcastin, d.status FROM plan p "
                                                  "JOIN jig_detail d ON d.id=? WHERE p.id=?"),
                                   {firstPart, jig}).first();
        {
            Transaction tx(m_db);
            m_db.exec(moveSql, {m_setup.line, Clock::now(), jig});
            m_db.exec(partSql, {QStringLiteral("Empty"), firstPart});
            tx.commit();
        }
        press(m_screen, "Command17");
        touchRow(grid, rowReading(grid, 0, QString::number(jig)));
        const qint64 planned = lastPlanId();
        QElapsedTimer timer;
        startClock(timer);
        press(review, "Command18");
        keep(t, run, paintedMs(timer, m_screen));
        checkNoMessage();
        if (m_db.query(replacementParts, {jig}).first().integer(QStringLiteral("n")) != 12)
            fail(QStringLiteral("replanjig did not plan the jig %1").arg(jig));
        Transaction tx(m_db);
        m_db.exec(moveSql, {was.value(QStringLiteral("line")),
                            was.value(QStringLiteral("fcastin")), jig});
        m_db.exec(partSql, {was.value(QStringLiteral("status")), firstPart});
        retirePlannedAfter(planned);
        tx.commit();
        press(review, "Command21");
    }
    return t;
}

// "Add to plan" on the add-jigs screen, opened by "Add Jigs": one 12-position jig after the
// next jig due, its confirmation answered at once, to the refilled position grid.
Timing OperationBench::timeAddToPlan()
{
    Timing t = timing("addjig", QStringLiteral("Add to plan (one 12-position jig)"), actionMs);
    std::exception_ptr failure;
    m_answers.insert(QStringLiteral("confirmation"),
                     [](QDialog *d) { press(d, "Command1_0"); });
    m_answers.insert(QStringLiteral("addjigs"), [&](QDialog *d) {
        // A failure must not pass through the dialog's event loop: it is thrown once the
        // screen is closed.
        try {
            timeAddToPlanIn(d, t);
        } catch (...) {
            failure = std::current_exception();
        }
        press(d, "Command10");
    });
    press(m_screen, "Command14");
    m_answers.clear();
    if (failure)
        std::rethrow_exception(failure);
    checkNoMessage();
    if (t.ms.size() != m_setup.runs)
        fail(QStringLiteral("the add-jigs screen did not open"));
    return t;
}

void OperationBench::timeAddToPlanIn(QDialog *addJigs, Timing &t)
{
    press(addJigs, "Command3");
    auto *parts = named<FlexGrid>(addJigs, "partsgrid");
    touchRow(parts, rowReading(parts, 0, benchjigs::positions12));
    press(addJigs, "Command4");
    auto *colours = named<FlexGrid>(addJigs, "coloursgrid");
    touchRow(colours, rowReading(colours, 0, QStringLiteral("RED")));
    press(addJigs, "Command1");
    auto *positions = named<FlexGrid>(addJigs, "loadgrid");
    const QString jigParts = QStringLiteral(
        "SELECT COUNT(*) AS n FROM jig_detail d JOIN plan p ON p.jig_id=d.jig_id WHERE p.id=?");
    for (int run = 0; run < total(); ++run) {
        touchRow(positions, 1);
        const qint64 planned = lastPlanId();
        QElapsedTimer timer;
        startClock(timer);
        press(addJigs, "Command2");
        keep(t, run, paintedMs(timer, addJigs));
        checkNoMessage();
        const qint64 added = lastPlanId();
        if (added != planned + 1
            || m_db.query(jigParts, {added}).first().integer(QStringLiteral("n")) != 12)
            fail(QStringLiteral("Add to plan wrote no jig"));
        expectRows(positions, 32);
        retirePlannedAfter(planned);
    }
}

// The status-transition audit on a connection of its own, read again at every call as a
// screen start reads it.
Timing OperationBench::timeStatusAudit()
{
    Timing t = timing("checkpstatus", QStringLiteral("checkPstatus (transition recorded)"));
    // Parts of the history that went in empty (every 97th from the first): moving one to the
    // mezzanine is recorded.
    qint64 part = ((m_setup.historyJigs * 12 - 1) / 97) * 97 + 1;
    for (int run = 0; run < total(); ++run, part -= 97) {
        QElapsedTimer timer;
        startClock(timer);
        const StatusAudit result = checkPstatus(m_session.settings, m_session.signedOn,
                                                QStringLiteral("Mezzanine"),
                                                QString::number(part), QStringLiteral("1"));
        keep(t, run, elapsedMs(timer));
        if (result != StatusAudit::Recorded)
            fail(QStringLiteral("checkPstatus recorded nothing for part %1").arg(part));
    }
    closeStatusAudit();
    return t;
}

// "Add Comment" in the load dialog, on the first position of the next jig due.
Timing OperationBench::timeComment()
{
    Timing t = timing("comment", QStringLiteral("Add Comment"), actionMs);
    touchRow(named<FlexGrid>(m_screen, "loadgrid"), 1);
    auto *dialog = named<QWidget>(m_screen, "loadframe");
    named<QLineEdit>(dialog, "mycomment")->setText(QStringLiteral("Scratch on the left edge"));
    touchCell(named<FlexGrid>(dialog, "jiggrid"), 1, 1);
    const QString count = QStringLiteral("SELECT COUNT(*) AS n FROM comments");
    const qint64 before = m_db.query(count).first().integer(QStringLiteral("n"));
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer timer;
        startClock(timer);
        press(dialog, "Command8");
        keep(t, run, paintedMs(timer, m_screen));
    }
    press(dialog, "Command5");
    checkNoMessage();
    if (m_db.query(count).first().integer(QStringLiteral("n")) != before + total())
        fail(QStringLiteral("Add Comment wrote no comment"));
    return t;
}

// The expedite board of an "EX" cell, signed on there: "Switch Customer" to the board rebuilt
// for the other customer (stock snapshot, the nine families' cars, parts and units, grids
// filled and placed), and the timer's refresh of one family, which comes with every second
// tick.
QVector<Timing> OperationBench::timeBoard()
{
    Timing full = timing("board", QStringLiteral("expedite: Switch Customer (9 families)"), 100);
    Timing family = timing("board_family", QStringLiteral("expedite: timer refresh (1 family)"),
                           actionMs);
    seed::StationFiles files;
    files.function = QStringLiteral("EX");
    files.cell = benchboard::cell;
    QPointer<QWidget> board = signInCell(QStringLiteral("station-ex"), files, m_otherSession,
                                         QStringLiteral("expedite"));
    auto *timer = named<QTimer>(board, "Timer1");
    // Each rebuild ends with its caption saying so, and every family of the plant's data
    // has cars of both customers to list.
    const auto rebuilt = [&](int k) {
        if (!board->windowTitle().contains(QStringLiteral(" complete ")))
            fail(QStringLiteral("the board was not rebuilt: ") + board->windowTitle());
        if (named<FlexGrid>(board, qPrintable(QStringLiteral("exgrid_%1").arg(k)))->rows() <= 3)
            fail(QStringLiteral("the board lists no car in family %1").arg(k));
    };
    rebuilt(0);
    for (int run = 0; run < total(); ++run) {
        QElapsedTimer t;
        startClock(t);
        press(board, "Command5");
        keep(full, run, paintedMs(t, board));
        rebuilt(run % 9);
    }
    for (int run = 0; run < total(); ++run) {
        QMetaObject::invokeMethod(timer, "timeout");
        QElapsedTimer t;
        startClock(t);
        QMetaObject::invokeMethod(timer, "timeout");
        keep(family, run, paintedMs(t, board));
        rebuilt(run % 9);
    }
    checkNoMessage();
    delete board;
    backToLoading();
    return {full, family};
}

QVector<Timing> OperationBench::timeSignIn()
{
    Timing inProcess = timing("signin", QStringLiteral("sign-in screen, load and show"), 500);
    Timing process =
        timing("signin_process", QStringLiteral("program start to sign-in screen"), 500);
    delete m_screen;
    QDir::setCurrent(m_setup.stationRoot);
    for (int run = 0; run < total(); ++run) {
        Session session;
        ScreenRouter::useSession(&session);
        QElapsedTimer timer;
        startClock(timer);
        QWidget *screen = ScreenRouter::showSignIn();
        if (!screen || programStopped())
            fail(QStringLiteral("the sign-in screen did not load"));
        keep(inProcess, run, paintedMs(timer, screen));
        delete screen;
        QCoreApplication::processEvents();
        ScreenRouter::useSession(nullptr);
    }
    for (int run = 0; run < total(); ++run) {
        QProcess child;
        child.setProgram(m_setup.program);
        child.setArguments({QStringLiteral("--signin-child")});
        child.setWorkingDirectory(m_setup.stationRoot);
        QElapsedTimer timer;
        startClock(timer);
        child.start();
        bool ready = false;
        while (!ready && child.waitForReadyRead(30000))
            ready = child.readAllStandardOutput().contains("ready");
        const double ms = elapsedMs(timer);
        child.waitForFinished(30000);
        if (!ready)
            fail(QStringLiteral("the program did not show its sign-in screen: ")
                 + QString::fromLocal8Bit(child.readAllStandardError()));
        keep(process, run, ms);
    }
    return {inProcess, process};
}

QVector<Timing> OperationBench::runAll(const std::function<void(const QString &)> &progress)
{
    // The screens run in the station folder; the caller's folder is entered again at the end.
    const QString previous = QDir::currentPath();
    Clock::pin(m_setup.now);
    completeQueue(30);
    registerStationScreens();
    setModalHook([this](QDialog *dialog) { onModal(dialog); });

    // Each group: the name --only picks it by, what progress says, whether it works on the
    // loading screen, and its timing. The other groups sign on at cells of their own.
    struct Group
    {
        const char *name;
        const char *caption;
        bool onLoadingScreen;
        std::function<QVector<Timing>()> time;
    };
    const QVector<Group> groups = {
        {"refresh", "queue refresh", true, [&] { return timeQueueRefresh(); }},
        {"recalc", "recalctimes", true, [&] { return QVector{timeRecalc()}; }},
        {"load12", "Load, position mode", true, [&] { return timeLoad(true); }},
        {"load4", "Load, quantity mode", true, [&] { return timeLoad(false); }},
        {"empties", "empties", true, [&] { return QVector{timeEmpties()}; }},
        {"replan", "replanjig", true, [&] { return QVector{timeReplan()}; }},
        {"addjig", "Add to plan", true, [&] { return QVector{timeAddToPlan()}; }},
        {"checkpstatus", "checkPstatus", true, [&] { return QVector{timeStatusAudit()}; }},
        {"comment", "addcomment", true, [&] { return QVector{timeComment()}; }},
        {"unload", "unloading cell", false, [&] { return timeUnloading(); }},
        {"status", "status-change cell", false, [&] { return timeStatusChange(); }},
        {"assembly", "assembly and inspection", false, [&] { return timeAssembly(); }},
        {"board", "expedite board", false, [&] { return timeBoard(); }},
        {"planner", "batch planner", false, [&] { return timePlanner(); }},
        {"signin", "sign-in", false, [&] { return timeSignIn(); }},
    };
    QVector<Timing> all;
    for (const Group &group : groups) {
        if (!m_setup.only.isEmpty() && !m_setup.only.contains(QLatin1String(group.name)))
            continue;
        if (group.onLoadingScreen && !m_screen)
            signIn();
        progress(QString::fromLatin1(group.caption));
        all += group.time();
    }
    setModalHook({});
    Clock::release();
    ScreenRouter::useSession(nullptr);
    QDir::setCurrent(previous);
    return all;
}

int signInChild(int argc, char **argv)
{
    Session session;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("floortracker"));
    ScreenRouter::useSession(&session);
    registerStationScreens();
    QWidget *screen = ScreenRouter::showSignIn();
    if (!screen || programStopped())
        return 1;
    benchkit::paintNow(screen);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return 0;
}
