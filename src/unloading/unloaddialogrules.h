#pragma once

#include "platform/db.h"
#include "platform/paging.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

struct Operator;

// The jig of the line list that the operator opens in the unload dialog.
struct UnloadPick
{
    qint64 planId = 0;
    qint64 jigId = 0;           // jig_header id
    QString batchtype;
    QString plannerComment;
    QString jig;                // "Jig" as the line list shows it
};

// A part of the open jig as the opening read it. What acts on the jig (the Unload, the colour
// correction) goes ahead only while every part row still has this demand link and status:
// another station may have moved a part since.
struct PartAsRead
{
    qint64 partId = 0;
    QString code;
    std::optional<qint64> demandId;   // none: the row had no link at all
    std::optional<QString> status;    // none: the row had no status
};

// The first of `read` that the part rows as they stand now (`found`, by id) no longer show as
// read: gone, or with another demand link or status. None when every one is as read.
std::optional<PartAsRead> firstChangedPart(const QVector<PartAsRead> &read,
                                           const QHash<qint64, Row> &found);

// Inside a transaction that moves the parts of `read`: the demands they carried as read, then
// the part rows, held in that order as every write that moves parts off demands holds them. A
// part whose demand changed meanwhile is then found changed, and a stock cell's booking of a
// part that is under way is waited for and found; one begun later waits for this transaction.
void holdPartsAsRead(Db &db, const QVector<PartAsRead> &read);

// Whether a part of a jig in the line is as the loading left it: "Loaded", or "Empty" for a
// position missed (or loaded with no parts) at loading. Any other status was given by another
// cell while the jig was in the line (relabelled, scrapped, booked in), and the Unload leaves
// the part as that cell left it.
bool asLoaded(const QString &status);

// What the operator says a part came off the line as. `Kept`: another cell moved the part
// while its jig was in the line (relabelled or scrapped at a stock cell): its result is not
// the operator's to give, and the Unload leaves the part as it is.
enum class UnloadResult { OK, NG, Rework, Empty, Kept };

// "OK", "NG", "Rework" or "Empty"; nothing for `Kept`.
QString resultWord(UnloadResult result);

// Position mode (one part a position): one part of the open jig.
struct UnloadPosition
{
    QString code;
    QString description;
    QString colour;
    UnloadResult result = UnloadResult::OK;
    std::optional<qint64> demandId;   // none when the part has no link at all
    qint64 partId = 0;
    qint64 route = 0;
    bool label = false;     // a label line is due when the part comes off OK, NG or Rework
    bool assembly = true;   // false: the part is excluded from assembly ("P-Assy" when good)
    QString status;         // the part's status as the opening read it
};

// The result a position's row shows: its result, or the status of a part it keeps.
QString shownResult(const UnloadPosition &position);

// Quantity mode: one position of the open jig and the operator's counts of its parts.
struct UnloadCountRow
{
    QString code;
    QString description;
    QString colour;
    std::optional<qint64> loaded;   // none when the load recorded no count
    std::optional<qint64> shown;    // the "Loaded" cell: loaded, then the OK count once checked
    qint64 demandId = 0;
    qint64 partId = 0;
    qint64 route = 0;
    bool label = false;     // the parts are at their last route step
    qint64 ok = 0;
    qint64 ng = 0;
    qint64 rework = 0;
    bool confirmed = false;   // its check passed with these counts (changed counts: false)
    QString status;           // the position's status as the opening read it
    // Another cell moved the position while its jig was in the line: its counts are not the
    // operator's to give (they stay 0), and the Unload leaves it as it is.
    bool kept = false;
};

// The "Loaded" cell of a counted row: its loaded count, its OK count once checked, or the
// status of a position it keeps.
QString shownCount(const UnloadCountRow &row);

// The rules of the unload dialog: opening a jig in position or quantity mode, the operator's
// results and counts, the row check of a counted row, the jig and trolley numbers, the
// comment and the paging of the part grid. Row indexes count the jig's parts from 0; the
// paging counts grid rows, the header being row 0. Nothing here writes but "Add Comment".
class UnloadDialogRules
{
public:
    static inline const QString commentLocation = QStringLiteral("paint unload");
    static constexpr int pageSize = 13;

    UnloadDialogRules(Db &db, QString cell);

    // Opening: position mode only for batch type exactly "1p". Reads the jig's parts (and, in
    // position mode, their demands' last route steps in one go); the results, counts, number
    // boxes and the touched row start afresh, and the paging on the jig's first page.
    void open(const UnloadPick &pick);
    bool hasJig() const { return m_hasJig; }
    const UnloadPick &pick() const { return m_pick; }
    // The batch-jig flag.
    bool quantityMode() const { return m_quantityMode; }
    const QVector<UnloadPosition> &positions() const { return m_positions; }
    const QVector<UnloadCountRow> &countRows() const { return m_countRows; }
    // Every part of the jig as the opening read it, in the order of its rows.
    const QVector<PartAsRead> &partsAsRead() const { return m_partsRead; }
    int rowCount() const;

    // A touch on a part's row: the row "Add Comment" is for. Every operation on a row below
    // touches it too.
    void touch(int index);
    std::optional<int> touchedRow() const { return m_touched; }

    // Position mode: OK -> NG -> Rework -> Empty -> OK. A kept part's result stays.
    void cycleResult(int index);

    // Quantity mode: the one-row view of a row (its counts, their "-" and "+", its check),
    // until its check passes. A kept row's counts are not shown or changed, and it has no
    // check to pass.
    enum class Count { Ok, Ng, Rework };
    void showOneRow(int index);
    std::optional<int> oneRowView() const { return m_oneRow; }
    // "-" takes one, never below 0; "+" adds one, without limit.
    void lowerCount(int index, Count count);
    void raiseCount(int index, Count count);

    // The row check of a counted row: its counts against the parts loaded.
    struct RowCheck
    {
        enum class Kind { Passes, TooMany, TooFew };
        Kind kind = Kind::Passes;
        QString message;   // TooMany: a plain message; TooFew: the question
    };
    RowCheck rowCheck(int index) const;
    // The check cell: a row with too many parts is refused through `tell`; a row with too
    // few passes when `ask` is answered OK (the rest are its empty parts); a row that adds
    // up passes. A row that passes shows its OK count as loaded and the list view is back.
    // Returns true when the row passed.
    bool checkRow(int index, const std::function<bool(const QString &)> &ask,
                  const std::function<void(const QString &)> &tell);

    // The jig and trolley number boxes take the leading number of the text typed on the
    // keyboard: 007 gives 7; 0 or nothing leaves the box empty.
    static QString numberBoxText(const QString &typed);
    void typeJigNumber(const QString &typed);
    void typeTrolleyNumber(const QString &typed);
    const QString &jigNumber() const { return m_jigNumber; }
    const QString &trolleyNumber() const { return m_trolleyNumber; }

    // "Add Comment" for the row touched since the opening, by the operator signed on now.
    // Returns the refusal to show ("Please select a row", "No comment entered"), or nothing
    // when the comment was written (the box is then cleared).
    std::optional<QString> addComment(const Operator &signedOn, const QString &comment);

    // "Down" and "Up": the grid row to show first, 1 after each opening.
    int topRow() const { return m_page.position(); }
    int pageDown() { return m_page.down(rowCount()); }
    int pageUp() { return m_page.up(); }

private:
    void readPositions();
    void readCountRows();
    bool validIndex(int index) const;
    qint64 &countOf(UnloadCountRow &row, Count count);

    Db &m_db;
    QString m_cell;
    bool m_hasJig = false;
    UnloadPick m_pick;
    bool m_quantityMode = false;
    QVector<UnloadPosition> m_positions;
    QVector<UnloadCountRow> m_countRows;
    QVector<PartAsRead> m_partsRead;
    std::optional<int> m_touched;
    std::optional<int> m_oneRow;
    QString m_jigNumber;
    QString m_trolleyNumber;
    PagePosition m_page{pageSize};
};
