// The unloading cell's actions: Unload of a jig position by position and by counts, the
// re-plan of its rework, and the colour correction, each with its floor.

#include "operations.h"

#include "benchkit.h"
#include "floors.h"
#include "scale.h"

#include "floor/plangrid.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "startup/labels.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

using namespace benchkit;

namespace {

// The jig's result cell in the unload dialog's part grid.
constexpr int resultCol = 3;
// The jigs the unloading list shows, as a busy line holds them.
constexpr int jigsInLine = 30;
const QString reworkQuestionAnswer = QStringLiteral("confirmation");

QString partStatus(Db &db, qint64 partId)
{
    return db.query(QStringLiteral("SELECT status FROM jig_detail WHERE id=?"), {partId})
        .first().text(QStringLiteral("status"));
}

qint64 planStatus(Db &db, qint64 planId)
{
    return db.query(QStringLiteral("SELECT status FROM plan WHERE id=?"), {planId})
        .first().integer(QStringLiteral("status"));
}

} // namespace

// Signs on at the line's unloading cell, whose list holds 30 jigs in the paint line.
QVector<Timing> OperationBench::timeUnloading()
{
    seed::StationFiles files;
    files.function = QStringLiteral("UNLOAD");
    files.cell = m_setup.line;
    files.location = QStringLiteral("Paint line 1 unload");
    completeLine(jigsInLine);
    QPointer<QWidget> screen = signInCell(QStringLiteral("station-un"), files, m_otherSession,
                                          QStringLiteral("unload1"));
    QVector<Timing> all;
    all += timeUnload(screen, true);
    all += timeUnload(screen, false);
    all += timeReworkReplan(screen);
    all += timeColourCorrection(screen);
    checkNoMessage();
    delete screen;
    backToLoading();
    return all;
}

// The list read again with the jig `planId` first, and a touch on it opens the dialog.
void OperationBench::openOnUnloadList(QWidget *screen, qint64 planId)
{
    auto *list = named<FlexGrid>(screen, "loadgrid");
    press(screen, "Command1");
    if (list->text(1, PlanCol::Id) != QString::number(planId))
        fail(QStringLiteral("the jig %1 is not first in the unloading list").arg(planId));
    touchRow(list, 1);
    if (!named<QWidget>(screen, "loadframe")->isVisible())
        fail(QStringLiteral("the unload dialog did not open"));
}

// A touch on the jig that came into the line first opens the unload dialog; "Unload" with
// every part good takes it off and leaves the list read again. The floor then makes the same
// writes by hand for a jig of its own and refreshes the same list.
QVector<Timing> OperationBench::timeUnload(QWidget *screen, bool positionMode)
{
    Timing open = positionMode
        ? timing("unopen12", QStringLiteral("touch on a jig: unload dialog (12 parts)"),
                 actionMs)
        : timing("unopen4", QStringLiteral("touch on a jig: unload dialog (4 counts)"),
                 actionMs);
    Timing unload = positionMode
        ? timing("unload12", QStringLiteral("Unload, 12 positions, all good"), actionMs)
        : timing("unload4", QStringLiteral("Unload, 4 positions by counts"), actionMs);
    Timing floor = positionMode
        ? timing("unload12_floor", QStringLiteral("  floor: same writes by hand, Refresh"))
        : timing("unload4_floor", QStringLiteral("  floor: same writes by hand, Refresh"));
    // A counted jig's Unload prints a label for each position; here, without a printer, as
    // PDF files.
    Timing labels = timing("unload4_labels", QStringLiteral("  of which its 4 labels printed"));
    // In the line before every other jig: the first of the list.
    const QDateTime due = m_setup.now.addSecs(-3 * 3600);
    auto *list = named<FlexGrid>(screen, "loadgrid");
    auto *dialog = named<QWidget>(screen, "loadframe");
    HandWritten handWritten(m_db, m_setup.line, user);
    QString goodStatus;
    for (int run = 0; run < total(); ++run) {
        const FreshJig real = planFreshJig(positionMode, due, 2);
        press(screen, "Command1");
        if (list->text(1, PlanCol::Id) != QString::number(real.ids.planId))
            fail(QStringLiteral("the new jig is not first in the unloading list"));
        QElapsedTimer timer;
        startClock(timer);
        touchRow(list, 1);
        keep(open, run, paintedMs(timer, screen));
        if (!dialog->isVisible())
            fail(QStringLiteral("the unload dialog did not open"));
        expectRows(named<FlexGrid>(dialog, "jiggrid"), (positionMode ? 12 : 4) + 1);
        startClock(timer);
        press(dialog, "Command4");
        keep(unload, run, paintedMs(timer, screen));
        checkNoMessage();
        if (dialog->isVisible() || planStatus(m_db, real.ids.planId) != 3)
            fail(QStringLiteral("Unload did not unload the jig"));
        expectRows(list, jigsInLine + 1);
        goodStatus = partStatus(m_db, real.ids.partIds.first());

        const FreshJig other = planFreshJig(positionMode, due, 2);
        const QDateTime now = Clock::now();
        if (positionMode) {
            startClock(timer);
            handWritten.unloadPositions(other.ids.planId, other.ids.partIds, other.demandIds,
                                        goodStatus, now);
        } else {
            QVector<qint64> countRows;
            for (const qint64 part : other.ids.partIds) {
                countRows.append(m_db.query(QStringLiteral("SELECT id FROM jig_detail_parts "
                                                           "WHERE jig_detail_id=?"), {part})
                                     .first().integer(QStringLiteral("id")));
            }
            startClock(timer);
            handWritten.unloadCounts(other.ids.planId, other.ids.partIds, countRows,
                                     benchjigs::codes4, benchjigs::partsPerClip,
                                     QStringLiteral("RED"), now);
        }
        press(screen, "Command1");
        keep(floor, run, paintedMs(timer, screen));
        expectRows(list, jigsInLine + 1);
        if (!positionMode) {
            startClock(timer);
            for (const qint64 part : other.ids.partIds) {
                const LabelResult printed =
                    printlabel(m_otherSession.settings, qint32(part), QStringLiteral("Clip"));
                if (!printed.ok())
                    fail(QStringLiteral("a label was not printed: ") + printed.error);
            }
            keep(labels, run, elapsedMs(timer));
        }
    }
    checkNoMessage();
    if (!positionMode)
        return {open, unload, floor, labels};
    return {open, unload, floor};
}

// An Unload of a 12-position jig with one part for rework: its scrap analysis is closed,
// and the question whether the rework goes back to the plan answered "OK". The time runs
// from that "OK" to the unloading screen painted with the re-plan written. The floor writes
// the same new jig by hand and paints the same screen.
QVector<Timing> OperationBench::timeReworkReplan(QWidget *screen)
{
    Timing t = timing("rework", QStringLiteral("rework back to the plan (OK: replanjig)"),
                      actionMs);
    Timing floor = timing("rework_floor", QStringLiteral("  floor: same writes by hand"));
    const QDateTime due = m_setup.now.addSecs(-3 * 3600);
    auto *dialog = named<QWidget>(screen, "loadframe");
    auto *parts = named<FlexGrid>(dialog, "jiggrid");
    HandWritten handWritten(m_db, m_setup.line, user);
    const qint64 interval =
        m_db.query(QStringLiteral("SELECT \"interval\" AS i FROM settings WHERE line=?"),
                   {m_setup.line}).first().integer(QStringLiteral("i"));
    QElapsedTimer timer;
    // Where the question stood over the screen: what it uncovers is painted again.
    QRect asked;
    m_answers.insert(QStringLiteral("scrapanaly"), [](QDialog *d) { d->reject(); });
    m_answers.insert(reworkQuestionAnswer, [&timer, &asked, screen](QDialog *d) {
        asked = QRect(screen->window()->mapFromGlobal(d->frameGeometry().topLeft()),
                      d->frameGeometry().size());
        startClock(timer);
        press(d, "Command1_0");
    });
    for (int run = 0; run < total(); ++run) {
        const FreshJig real = planFreshJig(true, due, 2);
        openOnUnloadList(screen, real.ids.planId);
        // OK, NG, Rework: the fourth part goes back for rework.
        touchCell(parts, 4, resultCol);
        touchCell(parts, 4, resultCol);
        if (parts->text(4, resultCol) != QStringLiteral("Rework"))
            fail(QStringLiteral("the part cannot be marked for rework"));
        const qint64 planned = lastPlanId();
        timer.invalidate();
        press(dialog, "Command4");
        if (!timer.isValid())
            fail(QStringLiteral("the rework question was not asked"));
        keep(t, run, paintedMs(timer, screen));
        checkNoMessage();
        if (lastPlanId() != planned + 1 || partsOf(real.ids.jigId).size() != 12
            || planStatus(m_db, real.ids.planId) != 3)
            fail(QStringLiteral("the rework was not planned again"));
        retirePlannedAfter(planned);

        const qint64 before = lastPlanId();
        startClock(timer);
        handWritten.replanRework(real.ids.jigId, int(interval), 90);
        screen->window()->update(asked);
        paintNow(screen);
        keep(floor, run, elapsedMs(timer));
        retirePlannedAfter(before);
    }
    m_answers.clear();
    checkNoMessage();
    return {t, floor};
}

// "Correct Colour" on a jig in the line, a colour touched, and "Select" to the list read
// again. The jig stays in the line with its new colour; it is taken out after the run.
QVector<Timing> OperationBench::timeColourCorrection(QWidget *screen)
{
    Timing t = timing("colour", QStringLiteral("Correct Colour: Select (12 parts)"), actionMs);
    Timing floor = timing("colour_floor", QStringLiteral("  floor: same writes by hand, Refresh"));
    const QDateTime due = m_setup.now.addSecs(-3 * 3600);
    const QString newColour = QStringLiteral("BLUE");
    auto *dialog = named<QWidget>(screen, "loadframe");
    auto *colours = named<FlexGrid>(dialog, "coloursgrid");
    HandWritten handWritten(m_db, m_setup.line, user);
    const auto takeOut = [this](qint64 planId) {
        m_db.exec(QStringLiteral("UPDATE plan SET status=? WHERE id=?"), {3, planId});
    };
    const auto colourOf = [this](qint64 jigId) {
        return m_db.query(QStringLiteral("SELECT colour FROM jig_header WHERE id=?"), {jigId})
            .first().text(QStringLiteral("colour"));
    };
    for (int run = 0; run < total(); ++run) {
        const FreshJig real = planFreshJig(true, due, 2);
        openOnUnloadList(screen, real.ids.planId);
        press(dialog, "Command11");
        touchRow(colours, rowReading(colours, 0, newColour));
        QElapsedTimer timer;
        startClock(timer);
        press(named<QWidget>(dialog, "colourframe"), "Command12_2");
        keep(t, run, paintedMs(timer, screen));
        checkNoMessage();
        if (dialog->isVisible() || colourOf(real.ids.jigId) != newColour)
            fail(QStringLiteral("the colour was not corrected"));
        takeOut(real.ids.planId);

        const FreshJig other = planFreshJig(true, due, 2);
        startClock(timer);
        handWritten.correctColour(other.ids.jigId, other.ids.partIds, other.demandIds,
                                  newColour);
        press(screen, "Command1");
        keep(floor, run, paintedMs(timer, screen));
        takeOut(other.ids.planId);
    }
    checkNoMessage();
    return {t, floor};
}
