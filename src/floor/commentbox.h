#pragma once

#include <QLineEdit>

// The comment box `mycomment`: a touch opens the on-screen keyboard with the box's text, and
// what the keyboard hands back after "OK" goes into this box only.
class CommentBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit CommentBox(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
