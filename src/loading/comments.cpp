/*
 * Writes an operator's comment on a chosen jig position into the comments table, and provides the
 * pieces that gather it. currentPartId reads the part id from the chosen row of a grid. CommentBox
 * is a text box that opens the on-screen keyboard when it is touched. addcomment returns a refusal
 * string for the screen to show, or nothing once the row is written.
 */
#include "comments.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "startup/keyboard.h"

#include <QMouseEvent>

std::optional<QString> addcomment(Db &db, const QString &location,
                                  std::optional<qint64> partId, const QString &comment)
{
    // The checks run before the station is read, so a refusal writes nothing. A missing row is
    // reported ahead of an empty comment.
    if (!partId)
        return QStringLiteral("Please select a row");
    // A comment of blanks is still the operator's comment; only an empty box is refused.
    if (comment.isEmpty())
        return QStringLiteral("No comment entered");
    // The user and cell come from the station's own settings, not from the caller.
    const Station &s = station();
    db.insert(QStringLiteral("comments"), {{QStringLiteral("location"), location},
                                           {QStringLiteral("user_id"), s.myuser},
                                           {QStringLiteral("jigdetail_id"), *partId},
                                           {QStringLiteral("timestamp"), Clock::now()},
                                           {QStringLiteral("line"), s.mycell},
                                           {QStringLiteral("comment"), comment}});
    // No value means the row was written, so callers show only a returned string.
    return std::nullopt;
}

std::optional<qint64> currentPartId(const FlexGrid &grid, int idColumn)
{
    const int r = grid.row();
    // Header rows, rows past the end and row 0 all count as nothing chosen. The r < 1 test also
    // covers a grid with no fixed rows.
    if (r < grid.fixedRows() || r >= grid.rows() || r < 1)
        return std::nullopt;
    // The id is taken from the cell text in idColumn through leadingNumber and widened to qint64.
    return static_cast<qint64>(leadingNumber(grid.text(r, idColumn)));
}

CommentBox::CommentBox(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("mycomment"));
}

void CommentBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The base handler runs first. The keyboard starts from the box's current text, and when it
    // gives no value the text is left unchanged.
    const auto typed = runKeyboard(KeyboardRequest{KeyboardMode::Full, text()}, window());
    if (typed)
        setText(*typed);
}
