// The stock cell's status-change screen: "OK", "Scrap" and "Rework" for a scanned part, and
// the relabel screen's "Print Label", each with its floor.

#include "operations.h"

#include "benchkit.h"
#include "floors.h"
#include "scale.h"

#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "quality/scrapanalysis.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

using namespace benchkit;

namespace {

// A stock cell of the plant, where the unloaded parts are booked in; its moves are checked
// against the statuses a part may come from.
const QString stockCell = QStringLiteral("Stores");
const QString unloadedWord = QStringLiteral("Unloaded");

struct ButtonCase
{
    const char *key;
    const char *floorKey;
    const char *caption;
    const char *control;
    const char *scrapMode;   // the scrap analysis that follows; none for "OK"
};

const ButtonCase buttonCases[] = {
    {"status_ok", "status_ok_floor", "status change: OK (booked into stock)", "Command1_0",
     nullptr},
    {"status_scrap", "status_scrap_floor", "status change: Scrap (to scrap analysis)",
     "Command1_1", "Scrap"},
    {"status_rework", "status_rework_floor", "status change: Rework (to scrap analysis)",
     "Command1_2", "Rework"},
};

} // namespace

// Parts that came off the line good, each filling a demand, as the stock cell scans them.
QVector<qint64> OperationBench::unloadedParts(int count)
{
    QVector<qint64> parts;
    while (parts.size() < count) {
        const FreshJig jig = planFreshJig(true, m_setup.now.addSecs(-4 * 3600), 3);
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("UPDATE jig_detail SET status=? WHERE jig_id=?"),
                  {unloadedWord, jig.ids.jigId});
        m_db.exec(QStringLiteral("UPDATE demand SET jig1status=? WHERE id>=? AND id<=?"),
                  {unloadedWord, jig.demandIds.first(), jig.demandIds.last()});
        tx.commit();
        parts += jig.ids.partIds;
    }
    parts.resize(count);
    return parts;
}

QVector<Timing> OperationBench::timeStatusChange()
{
    seed::StationFiles files;
    files.function = QStringLiteral("STOCK");
    files.cell = stockCell;
    files.location = QStringLiteral("Stores");
    files.cellstatus = stockCell;
    {
        Transaction tx(m_db);
        for (const QString &to : {stockCell, QStringLiteral("Rejected"), QStringLiteral("Rework")}) {
            m_db.insert(QStringLiteral("dcheckstatus"),
                        {{"status", to}, {"previousstatus", unloadedWord}});
        }
        seed::addLocation(m_db, stockCell, false);
        tx.commit();
    }
    QPointer<QWidget> screen = signInCell(QStringLiteral("station-stock"), files,
                                          m_otherSession, QStringLiteral("statuschange"));
    QVector<Timing> all;
    for (int button = 0; button < 3; ++button)
        all += timeStatusButton(screen, button);
    all += timeRelabel(screen);
    checkNoMessage();
    delete screen;
    backToLoading();
    return all;
}

// The part's number in the part box, and a press of the button: the part booked, and the
// screen painted with its status line, or the scrap analysis of the part painted over it.
// The floor writes the same rows for another part and shows what the press showed.
QVector<Timing> OperationBench::timeStatusButton(QWidget *screen, int button)
{
    const ButtonCase &c = buttonCases[button];
    Timing t = timing(c.key, QString::fromLatin1(c.caption), actionMs);
    Timing floor = timing(c.floorKey, QStringLiteral("  floor: same writes by hand"));
    const bool analysed = c.scrapMode != nullptr;
    const QString word = button == 0 ? stockCell
        : button == 1                ? QStringLiteral("Rejected")
                                     : QStringLiteral("Rework");
    const QString history = button == 0 ? QStringLiteral("OK") : word;
    auto *box = named<QLineEdit>(screen, "myid");
    HandWritten handWritten(m_db, stockCell, user);
    QElapsedTimer timer;
    double painted = -1;
    m_answers.insert(QStringLiteral("scrapanaly"), [&](QDialog *d) {
        painted = paintedMs(timer, d);
        d->reject();
    });
    const QVector<qint64> parts = unloadedParts(2 * total());
    const auto statusOf = [this](qint64 part) {
        return m_db.query(QStringLiteral("SELECT status FROM jig_detail WHERE id=?"), {part})
            .first().text(QStringLiteral("status"));
    };
    for (int run = 0; run < total(); ++run) {
        const qint64 part = parts.at(2 * run);
        box->setText(QString::number(part));
        painted = -1;
        startClock(timer);
        press(screen, c.control);
        keep(t, run, analysed ? painted : paintedMs(timer, screen));
        checkNoMessage();
        if (statusOf(part) != word || (analysed && painted < 0))
            fail(QStringLiteral("the part %1 was not booked as %2").arg(part).arg(word));

        const qint64 other = parts.at(2 * run + 1);
        const qint64 demand = m_db.query(QStringLiteral("SELECT demand_id FROM jig_detail "
                                                        "WHERE id=?"), {other})
                                  .first().integer(QStringLiteral("demand_id"));
        painted = -1;
        startClock(timer);
        handWritten.bookPart(other, demand, unloadedWord, word, history, button == 1);
        if (analysed) {
            runScrapAnalysis(m_otherSession.settings, m_otherSession.signedOn,
                             ScrapRequest{qint32(other), QString::fromLatin1(c.scrapMode)},
                             screen);
            keep(floor, run, painted);
        } else {
            keep(floor, run, paintedMs(timer, screen));
        }
        if (statusOf(other) != word)
            fail(QStringLiteral("floor: the part %1 was not booked").arg(other));
    }
    m_answers.clear();
    checkNoMessage();
    return {t, floor};
}

// "Re-label" for a part opens the relabel screen; a part code and a colour touched, "Print
// Label" makes the new part and its label and leaves the jig check of the old part's jig on
// the screen. The floor writes the same rows for another part of the same jig, then fills
// the same jig check.
QVector<Timing> OperationBench::timeRelabel(QWidget *screen)
{
    Timing t = timing("relabel", QStringLiteral("relabel: Print Label (to the jig check)"),
                      actionMs);
    Timing floor = timing("relabel_floor", QStringLiteral("  floor: same writes, jig check"));
    auto *box = named<QLineEdit>(screen, "myid");
    HandWritten handWritten(m_db, stockCell, user);
    const QString colour = QStringLiteral("RED");
    std::exception_ptr failure;
    qint64 part = 0;
    qint64 other = 0;
    int run = 0;
    m_answers.insert(QStringLiteral("relabel"), [&](QDialog *d) {
        // A failure must not pass through the screen's event loop: it is thrown once the
        // screen is closed.
        try {
            auto *parts = named<FlexGrid>(d, "partsgrid");
            touchRow(parts, rowReading(parts, 0, benchjigs::code12));
            auto *colours = named<FlexGrid>(d, "coloursgrid");
            touchRow(colours, rowReading(colours, 0, colour));
            QElapsedTimer timer;
            startClock(timer);
            press(d, "Command2");
            keep(t, run, paintedMs(timer, d));
            checkNoMessage();
            auto *check = named<FlexGrid>(d, "checkgrid");
            const int checked = check->rows();
            const Recordset demand = m_db.query(
                QStringLiteral("SELECT demand_id, jig_id FROM jig_detail WHERE id=?"), {other});
            startClock(timer);
            handWritten.relabel(other, demand.first().integer(QStringLiteral("demand_id")),
                                unloadedWord, benchjigs::code12, QStringLiteral("Door handle"),
                                colour);
            press(d, "Command9");
            keep(floor, run, paintedMs(timer, d));
            expectRows(check, checked);
        } catch (...) {
            failure = std::current_exception();
        }
        press(d, "Command5");
    });
    const QVector<qint64> parts = unloadedParts(2 * total());
    const auto statusOf = [this](qint64 id) {
        return m_db.query(QStringLiteral("SELECT status FROM jig_detail WHERE id=?"), {id})
            .first().text(QStringLiteral("status"));
    };
    for (run = 0; run < total(); ++run) {
        // Two parts of one jig: the old part's jig is the one checked.
        part = parts.at(2 * run);
        other = parts.at(2 * run + 1);
        box->setText(QString::number(part));
        press(screen, "Command1_4");
        if (failure)
            std::rethrow_exception(failure);
        if (statusOf(part) != QStringLiteral("Mis-label")
            || statusOf(other) != QStringLiteral("Mis-label"))
            fail(QStringLiteral("the part %1 was not relabelled").arg(part));
    }
    m_answers.clear();
    if (t.ms.size() != m_setup.runs)
        fail(QStringLiteral("the relabel screen did not open"));
    return {t, floor};
}
