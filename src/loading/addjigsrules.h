#pragma once

#include "loading/pickers.h"
#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// The plan row after which new jigs go, as the position grid shows it.
struct PlanRowChoice
{
    QString loadtime;      // "Loadtime": fcastin as "dd-mmm-yyyy hh:mm:ss"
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
    QString count = QStringLiteral("1");   // the text of the count box
};

// The rules of the add-jigs screen: the count box, the checks before anything is written,
// and the writing of new jigs into the cell's plan. Runs on the screen's connection.
class AddJigsRules
{
public:
    AddJigsRules(Db &db, const QString &cell);

    // The cell's settings row; a cell without one is not set up for loading.
    bool cellHasSettings();

    // Count box: "<" stops at 1, ">" has no upper limit; a text that starts with no number
    // counts as 0.
    static QString countDown(const QString &text);
    static QString countUp(const QString &text);
    // The number of whole jigs the text asks for (0 when none).
    static qint64 jigCount(const QString &text);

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
