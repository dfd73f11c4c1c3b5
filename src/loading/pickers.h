#pragma once

#include "loading/plangrid.h"
#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class FlexGrid;
class QWidget;

// The part and colour pickers of the screens that make or change a part (adding jigs,
// relabelling): a parts grid of the cell's jig configurations and a colour grid filled from
// the picked part's paint type. The sources (what is read) and the grid fills (how it is
// shown) are separate, so a screen with other sources fills the same grids.

// One line of the parts grid: a partsetup row of the cell with its jig's set-up.
struct PartLine
{
    QString jig;               // partsetup.jig
    bool hasJigSetup = false;  // a jigsetup row exists for the jig
    QString description;       // jigsetup.description
    QString exclusion;         // partsetup.exclusion, shown as "Applies to"
    QString route;             // partsetup.route_sequence, as text
    QString painttype;         // partsetup.colour: "Primer", "Body" or a colour name
    QString batchtype;         // jigsetup.batchtype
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
    QString selroute;
    QString selpainttype;
    QString selbatchtype;
    qint16 selrunrate = 0;     // the hidden "runrate" column, which no fill writes
};

// Paint types with a colour list of their own; any other text names a colour.
inline const QString PaintPrimer = QStringLiteral("Primer");
inline const QString PaintBody = QStringLiteral("Body");

// ---- sources ----

// The cell's part set-ups in part-code and route order, one line per partsetup row.
QVector<PartLine> cellPartLines(Db &db, const QString &cell);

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

// ---- grid fills ----

// getparts: the parts grid rebuilt from the lines, redraw off while it is built.
void getparts(FlexGrid &grid, const QVector<PartLine> &lines);

// fillcolours: the colour grid rebuilt from the lines, redraw off while it is built.
void fillcolours(FlexGrid &grid, const QVector<ColourLine> &lines);

// allcolours: the lines appended to the colour grid as it stands.
void allcolours(FlexGrid &grid, const QVector<ColourLine> &lines);

// ---- picks ----

// pickpart: the part of a row of the parts grid.
PartPick pickpart(const FlexGrid &grid, int row);
// The same pick from the line the row was filled with.
PartPick partPickOf(const PartLine &line);

// pickcolour: the colour of a row of the colour grid.
QString pickcolour(const FlexGrid &grid, int row);

// The choice line: jig, description and colour joined by ":", and its font size (the
// description's fit, with no upper limit).
QString choiceLine(const PartPick &part, const QString &colour);
int choiceLineFontSize(const QString &text);

// A press on a grid picks its row only when it hit a data row; a press on a header cell
// or beside the cells picks nothing.
bool pressedDataRow(const FlexGrid &grid);

// ---- showing and paging ----

// The picker grids of a screen lie on top of each other; one "Up" and "Down" pair pages the
// one shown. Each grid keeps its own page position and page size.
class PickerPages
{
public:
    // Grids in the order they are asked when paging: the first one shown is paged, and the
    // last is paged when none is shown. The position stays 0 until the grid's first fill.
    void add(FlexGrid *grid, int pageSize);
    // After a fill: position 1 and the grid on its first row.
    void reset(FlexGrid *grid);
    int position(const FlexGrid *grid) const;
    void up();
    void down();

private:
    struct Entry
    {
        FlexGrid *grid;
        GridPager pager;
    };
    Entry *paged();
    QList<Entry> m_entries;
};

// showpicker: shows one grid, hides the others and shows the paging buttons. No grid is
// refilled.
void showpicker(FlexGrid *shown, const QList<FlexGrid *> &grids,
                const QList<QWidget *> &pageButtons);
