#pragma once

#include "floor/pickers.h"
#include "floor/planqueue.h"
#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

struct Operator;

// The plan row after which new jigs go, as the position grid lists it.
struct PlanRowChoice
{
    QDateTime loadtime;    // "Loadtime": the row's expected load time, to the whole second
    QString jig;           // "Jig"
    QString description;   // "Description"
    QString colour;        // "Colour"
};

// What "Add to plan" is asked to write: the picks of the add-jigs screen.
struct AddJigsRequest
{
    std::optional<PlanRowChoice> after;   // empty: no plan row chosen
    PartPick part;
    QString colour = QStringLiteral(" ");  // selcolour
    int count = 1;                         // jigs to add, as the count box reads
};

// The rules of the add-jigs screen: the rows of its grids and the picks from them, the
// count box, the checks before anything is written, and the writing of new jigs into the
// cell's plan. Runs on the screen's connection.
class AddJigsRules
{
public:
    // `signedOn`: the operator the history rows of new jigs name.
    AddJigsRules(Db &db, const QString &cell, const Operator &signedOn);

    // The cell's settings row; a cell without one is not set up for loading.
    bool cellHasSettings();

    // The rows of the grids, each list replaced once it is read whole: the cell's part
    // set-ups (getparts), its planned jigs (the position grid's getgrid) and the colour
    // lines (one empty line in the colour grid's first layout).
    const QVector<PartLine> &readParts();
    const QVector<PlanRow> &readPositions();
    const QVector<PartLine> &parts() const { return m_parts; }
    const QVector<PlanRow> &positions() const { return m_positions.rows(); }
    const PlanGridStyle &positionStyle() const { return m_positions.style(); }
    const QVector<ColourLine> &colours() const { return m_colours; }

    // pickpart: the part of parts row `index`; the colour is picked afresh. False (nothing
    // changed) past the rows.
    bool pickPart(int index);
    // fillcolours' lines: the colours for the picked part's paint type replace the list. A
    // "Body" part first names its part codes through `showCaption`.
    const QVector<ColourLine> &
    readColours(const std::function<void(const QString &)> &showCaption);
    // allcolours' lines: every colour, appended to the list as it stands; returns them.
    QVector<ColourLine> addAllColours();
    // pickcolour: the colour of colour row `index`. False (nothing changed) past the rows.
    bool pickColour(int index);
    const PartPick &part() const { return m_part; }
    const QString &colour() const { return m_colour; }

    // The request of "Add to plan": the picks, the count box's text and the position grid's
    // row `position`, none when no row of it is chosen.
    AddJigsRequest request(const QString &countText, std::optional<int> position) const;

    // Count box: "<" stops at 1, ">" has no upper limit; a text that starts with no number
    // counts as 0.
    static QString countDown(const QString &text);
    static QString countUp(const QString &text);
    // The number of whole jigs the text asks for (0 when none).
    static int jigCount(const QString &text);

    // Why the request must not be written, in words for the operator; empty when it may.
    static QString refusal(const AddJigsRequest &request);
    // The same for what the cell's part set-up gives the picked part: a jig without a
    // position is never planned. Reads the set-up.
    QString setupRefusal(const PartPick &part);
    // The question put before writing.
    static QString confirmation(const AddJigsRequest &request);

    // Minutes a jig of that name and colour stays in the cell's line: the line's jig speed,
    // else the cell's default run rate, else 180.
    double runRate(const QString &jig, const QString &colour);

    // Writes the jigs, each with its header, positions, history rows and plan row in one
    // transaction, one second apart after the chosen row. Returns the new plan ids. A
    // request that refusal() or setupRefusal() turns down writes nothing. When a jig cannot
    // be written, the jigs before it stay and a Fault says how many were added.
    QVector<qint64> addToPlan(const AddJigsRequest &request);

private:
    struct NewPosition
    {
        QString code;
        bool islast = false;
        qint64 parts = 1;
    };
    QVector<NewPosition> newPositions(const PartPick &part);
    void addHistory(qint64 jigId, qint64 route, bool batch,
                    const QVector<NewPosition> &positions, const QVector<qint64> &partIds);
    qint64 addJig(const AddJigsRequest &request, const QVector<NewPosition> &positions,
                  double runrate, const QDateTime &fcastin);

    Db &m_db;
    QString m_cell;
    const Operator &m_operator;
    QVector<PartLine> m_parts;
    PlanQueue m_positions;
    QVector<ColourLine> m_colours = unfilledColourLines();
    PartPick m_part;
    QString m_colour = QStringLiteral(" ");
};

// Messages of the add-jigs screen.
namespace AddJigsText {
inline const QString NoPosition =
    QStringLiteral("Please select a line in the plan to add the jig after");
inline const QString NoLoadtime =
    QStringLiteral("The chosen line in the plan has no load time; please select another line");
inline const QString NoPart = QStringLiteral("Please select a part before adding jigs");
inline const QString NoColour = QStringLiteral("Please select a colour before adding jigs");
inline const QString NoCount = QStringLiteral("Please set the number of jigs to add (1 or more)");
inline const QString NoSetup = QStringLiteral(
    "The chosen part has no positions set up for this cell and route; no jigs were added");
}
