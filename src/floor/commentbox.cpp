/*
 * A line edit that opens the full on-screen keyboard over its window on each press, seeded with
 * its text.
 */
#include "commentbox.h"

#include "startup/keyboard.h"

#include <QMouseEvent>

CommentBox::CommentBox(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("mycomment"));
}

void CommentBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // An empty result leaves the text as it was.
    const auto typed = runKeyboard(KeyboardRequest{KeyboardMode::Full, text()}, window());
    if (typed)
        setText(*typed);
}
