/*
 * Reads the lists that the part and colour pickers' grids show, and turns the index of a touched
 * row into the picked value. Each source runs one query and maps its rows into PartLine,
 * PartCodeLine or ColourLine. paintTypeColourLines sends a picked part to the primer, body-demand
 * or named-paint source, depending on its paint type. The pick functions read only from the
 * vectors passed in, so an index must be taken against the same lines the grid was filled with,
 * and an index outside them gives no pick. choiceLine and choiceLineFontSize build the summary
 * line for a picked part and colour.
 */
#include "pickers.h"

#include "platform/convert.h"
#include "platform/sqllists.h"

namespace {

// The font fit of the choice line, as of a description in the parts grid.
constexpr double descriptionFit = 54;

// A primer of "NA" means the colour goes on without one.
const QString noPrimer = QStringLiteral("NA");

// The jig's set-up is taken from its first jigsetup row, so a jig entered twice by the
// planning office still lists each of its part set-ups once.
const QString cellPartsQuery = QStringLiteral(
    "SELECT ps.jig AS jig, ps.route_sequence AS route_sequence, ps.exclusion AS exclusion, "
    "ps.colour AS colour, js.id AS jigsetup_id, js.description AS description, "
    "js.batchtype AS batchtype "
    "FROM partsetup ps "
    "LEFT JOIN jigsetup js ON js.id = (SELECT MIN(j.id) FROM jigsetup j WHERE j.jigname = ps.jig) "
    "WHERE ps.cell = ? ORDER BY ps.code, ps.route_sequence, ps.id");

// Grouping on both columns gives one line for each distinct pair, so a code kept with two
// descriptions is listed twice.
const QString partCodesQuery = QStringLiteral(
    "SELECT code, description FROM partsetup GROUP BY code, description "
    "ORDER BY code, description");

// "NA" is bound as a parameter rather than written into the SQL, and grouping lists a primer used
// under several colours only once.
const QString allPrimersQuery = QStringLiteral(
    "SELECT primer FROM colours WHERE primer <> ? GROUP BY primer ORDER BY primer");
const QString colourPrimersQuery = QStringLiteral(
    "SELECT primer FROM colours WHERE colour = ? AND primer <> ? GROUP BY primer "
    "ORDER BY primer");
// Not filtered by cell, so the codes come from the jig's part set-ups in every cell.
const QString jigCodesQuery = QStringLiteral(
    "SELECT code FROM partsetup WHERE jig = ? GROUP BY code ORDER BY code");
// %1 is filled with the marks that valueMarks builds for the number of codes, and the codes
// themselves are bound as parameters.
const QString demandColoursQuery = QStringLiteral(
    "SELECT colour, colour_code FROM demand WHERE code IN (%1) GROUP BY colour, colour_code "
    "ORDER BY colour, colour_code");
// Unlike the primer queries, this one keeps "NA" and does not group, so a primer kept twice for a
// colour is listed twice.
const QString namedPaintQuery = QStringLiteral(
    "SELECT primer FROM colours WHERE colour = ? ORDER BY primer, id");
const QString allColoursQuery = QStringLiteral(
    "SELECT colour, colour_code FROM colours GROUP BY colour, colour_code "
    "ORDER BY colour, colour_code");

// Primer-only lines have no code, and hasCode is false.
QVector<ColourLine> primersOf(const Recordset &rows)
{
    QVector<ColourLine> lines;
    for (const Row &row : rows)
        lines.append({row.text(QStringLiteral("primer")), QString(), false});
    return lines;
}

// hasCode is set to true even when the row's colour_code text is empty.
QVector<ColourLine> coloursWithCodes(const Recordset &rows)
{
    QVector<ColourLine> lines;
    for (const Row &row : rows)
        lines.append({row.text(QStringLiteral("colour")), row.text(QStringLiteral("colour_code")),
                      true});
    return lines;
}

} // namespace

// ---- sources ----

QVector<PartLine> cellPartLines(Db &db, const QString &cell)
{
    QVector<PartLine> lines;
    // The LEFT JOIN keeps partsetup rows that have no jigsetup, so the grid still lists them.
    for (const Row &row : db.query(cellPartsQuery, {textParam(cell)})) {
        PartLine line;
        line.jig = row.text(QStringLiteral("jig"));
        // jigsetup_id is null only when the join found no jigsetup row. Such a line keeps its jig
        // but leaves every other field empty, including the exclusion and paint type that come
        // from partsetup.
        line.hasJigSetup = !row.isNull(QStringLiteral("jigsetup_id"));
        if (line.hasJigSetup) {
            line.description = row.text(QStringLiteral("description"));
            line.exclusion = row.text(QStringLiteral("exclusion"));
            // route stays empty rather than 0 when route_sequence is null.
            if (!row.isNull(QStringLiteral("route_sequence")))
                line.route = row.integer(QStringLiteral("route_sequence"));
            line.painttype = row.text(QStringLiteral("colour"));
            line.batchtype = row.text(QStringLiteral("batchtype"));
        }
        lines.append(line);
    }
    return lines;
}

QVector<PartCodeLine> partCodeLines(Db &db)
{
    QVector<PartCodeLine> lines;
    for (const Row &row : db.query(partCodesQuery))
        lines.append({row.text(QStringLiteral("code")), row.text(QStringLiteral("description"))});
    return lines;
}

QVector<ColourLine> primerLines(Db &db, const QString &exclusion)
{
    // The comparison is exact, and any other exclusion is taken as the colour the part applies to.
    if (exclusion == QLatin1String("All"))
        return primersOf(db.query(allPrimersQuery, {noPrimer}));
    return primersOf(db.query(colourPrimersQuery, {textParam(exclusion), noPrimer}));
}

QStringList jigPartCodes(Db &db, const QString &jig)
{
    QStringList codes;
    for (const Row &row : db.query(jigCodesQuery, {textParam(jig)}))
        codes.append(row.text(QStringLiteral("code")));
    return codes;
}

QVector<ColourLine> demandColourLines(Db &db, const QStringList &codes)
{
    // With no codes, nothing is queried, so no statement with an empty IN list is ever run.
    if (codes.isEmpty())
        return {};
    QVariantList params;
    for (const QString &code : codes)
        params.append(textParam(code));
    // One statement for all the codes: the colours come back once each and in order.
    return coloursWithCodes(db.query(demandColoursQuery.arg(valueMarks(codes.size())), params));
}

QVector<ColourLine> namedPaintLines(Db &db, const QString &colour)
{
    return primersOf(db.query(namedPaintQuery, {textParam(colour)}));
}

QVector<ColourLine> allColourLines(Db &db)
{
    return coloursWithCodes(db.query(allColoursQuery));
}

// For example, codes {"A1", "B2"} give "Getting colours for part codes A1, B2".
QString bodyColoursCaption(const QStringList &codes)
{
    if (codes.isEmpty())
        return QStringLiteral("Getting colours: the jig carries no part codes");
    return QStringLiteral("Getting colours for part codes ") + codes.join(QStringLiteral(", "));
}

QVector<ColourLine> paintTypeColourLines(Db &db, const PartPick &part,
                                         const std::function<void(const QString &)> &showCaption)
{
    // A paint type of "primer" in lower case does not match here and falls through as a colour
    // name.
    if (part.selpainttype == PaintPrimer)
        return primerLines(db, part.selexclusion);
    if (part.selpainttype == PaintBody) {
        // The caption is shown before the demand query runs, so it stays up while the colours are
        // read.
        const QStringList codes = jigPartCodes(db, part.seljig);
        if (showCaption)
            showCaption(bodyColoursCaption(codes));
        return demandColourLines(db, codes);
    }
    // Any other text, including an empty paint type, is looked up as a colour name.
    return namedPaintLines(db, part.selpainttype);
}

// ---- picks ----

std::optional<PartPick> pickpart(const QVector<PartLine> &lines, int index)
{
    if (index < 0 || index >= lines.size())
        return std::nullopt;
    const PartLine &line = lines.at(index);
    // selrunrate keeps its default of 0, and a line without a jig set-up passes on empty
    // description, batch type and route.
    PartPick pick;
    pick.seljig = line.jig;
    pick.seldescription = line.description;
    pick.selexclusion = line.exclusion;
    pick.selroute = line.route;
    pick.selpainttype = line.painttype;
    pick.selbatchtype = line.batchtype;
    return pick;
}

std::optional<PartCodeLine> pickpartcode(const QVector<PartCodeLine> &lines, int index)
{
    if (index < 0 || index >= lines.size())
        return std::nullopt;
    return lines.at(index);
}

std::optional<QString> pickcolour(const QVector<ColourLine> &lines, int index)
{
    if (index < 0 || index >= lines.size())
        return std::nullopt;
    return lines.at(index).colour;
}

QVector<ColourLine> unfilledColourLines()
{
    // This is one default ColourLine with empty colour and code, so pickcolour(lines, 0) returns
    // an empty string rather than none.
    return {ColourLine{}};
}

QString choiceLine(const QString &first, const QString &description, const QString &colour)
{
    // For example, ("J12", "Bumper", "Red") gives "J12:Bumper:Red".
    return first + QLatin1Char(':') + description + QLatin1Char(':') + colour;
}

QString choiceLine(const PartPick &part, const QString &colour)
{
    return choiceLine(part.seljig, part.seldescription, colour);
}

int choiceLineFontSize(const QString &text)
{
    return fontFit(text, descriptionFit, 0);
}
