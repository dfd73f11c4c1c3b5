#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// The part and colour pickers of the screens that make or change a part (adding jigs,
// relabelling): a parts grid (adding jigs: the cell's jig configurations; relabelling: every
// part code) and a colour grid filled for the picked part (adding jigs: by its paint type;
// relabelling: the colours its demand holds). The sources (what is read, here) and the grid
// fills (how it is shown, pickergrids.h) are separate, so a screen with other sources fills
// the same grids; a touch on a grid picks from the lines it was filled with.

// One line of the parts grid: a partsetup row of the cell with its jig's set-up.
struct PartLine
{
    QString jig;               // partsetup.jig
    bool hasJigSetup = false;  // a jigsetup row exists for the jig
    QString description;       // jigsetup.description
    QString exclusion;         // partsetup.exclusion, shown as "Applies to"
    std::optional<qint64> route;   // partsetup.route_sequence
    QString painttype;         // partsetup.colour: "Primer", "Body" or a colour name
    QString batchtype;         // jigsetup.batchtype
};

// One line of a parts grid that lists part codes (the relabel screen): a code of the part
// set-ups with one of its descriptions.
struct PartCodeLine
{
    QString code;
    QString description;
};

// One line of a colour grid. Only sources that know colour codes show a code.
struct ColourLine
{
    QString colour;
    QString code;
    bool hasCode = false;
};

// The part picked from the parts grid; jig and description are one blank until a pick.
struct PartPick
{
    QString seljig = QStringLiteral(" ");
    QString seldescription = QStringLiteral(" ");
    QString selexclusion;
    std::optional<qint64> selroute;   // the route step; none until a pick
    QString selpainttype;
    QString selbatchtype;
    qint16 selrunrate = 0;     // the hidden "runrate" column, which no fill writes: 0
};

// Paint types with a colour list of their own; any other text names a colour.
inline const QString PaintPrimer = QStringLiteral("Primer");
inline const QString PaintBody = QStringLiteral("Body");

// ---- sources ----

// The cell's part set-ups in part-code and route order, one line per partsetup row.
QVector<PartLine> cellPartLines(Db &db, const QString &cell);

// Every code and description of the part set-ups of all cells, each pair once, by code.
QVector<PartCodeLine> partCodeLines(Db &db);

// "Primer": every primer ("NA" is none) when the part applies to "All", else the primers
// used under the colour it applies to; each once.
QVector<ColourLine> primerLines(Db &db, const QString &exclusion);

// "Body": the part codes that the jig carries in any cell ...
QStringList jigPartCodes(Db &db, const QString &jig);
// ... and the colours, with their codes, that demand holds for those codes.
QVector<ColourLine> demandColourLines(Db &db, const QStringList &codes);

// A paint type that names a colour: the primers listed for that colour, "NA" included.
QVector<ColourLine> namedPaintLines(Db &db, const QString &colour);

// "Show all colours": every colour with its code.
QVector<ColourLine> allColourLines(Db &db);

// The caption while the colours of a "Body" part are read.
QString bodyColoursCaption(const QStringList &codes);

// The colour lines for a picked part, by its paint type (compared exactly). A "Body" part
// first names its part codes through `showCaption`.
QVector<ColourLine> paintTypeColourLines(Db &db, const PartPick &part,
                                         const std::function<void(const QString &)> &showCaption);

// ---- picks ----

// pickpart: the part of row `index` of the parts lines (0 is the grid's first data row);
// none past the lines.
std::optional<PartPick> pickpart(const QVector<PartLine> &lines, int index);

// The part code of row `index` of the part-code lines; none past the lines.
std::optional<PartCodeLine> pickpartcode(const QVector<PartCodeLine> &lines, int index);

// pickcolour: the colour of row `index` of the colour lines; none past the lines.
std::optional<QString> pickcolour(const QVector<ColourLine> &lines, int index);
// The lines of a colour grid before its first fill: the grid's first layout shows one empty
// line, and a touch on it picks an empty colour.
QVector<ColourLine> unfilledColourLines();

// The choice line: jig (or part code), description and colour joined by ":", and its font
// size (the description's fit, with no upper limit).
QString choiceLine(const QString &first, const QString &description, const QString &colour);
QString choiceLine(const PartPick &part, const QString &colour);
int choiceLineFontSize(const QString &text);
