#pragma once

#include "nextstep.h"

#include <QFrame>
#include <QList>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;

// Where the parts of a next-step frame lie, in twips. Entry k (from 0) has its part line at
// partTop + pitch x k and its message line at messageTop + pitch x k.
struct NextFrameLayout
{
    QRect frame;                 // the frame where it shows, inside its screen or dialog
    QString okName;
    QRect ok;
    bool partLines = true;       // each message under the line of the part it is for
    bool oneMessage = false;     // a single message line named "nextlabel", no entry list
    int partLeft = 240;
    int partTop = 360;
    int partWidth = 17055;
    int partHeight = 615;
    int messageLeft = 360;
    int messageTop = 1080;
    int messageWidth = 17055;
    int messageHeight = 615;
    int secondMessageHeight = 735;   // the second message line has always been a little taller
    double messageFontSize = 18;
    int pitch = 1500;

    // The unloading dialog's frame: the list of one Unload.
    static NextFrameLayout unloading();
    // The status-change screen's frame: one message.
    static NextFrameLayout statusChange();
};

// The next-step frame `nextframe`: a white frame with the entries of a next-step list, part
// lines `myunloadedmessage_N` on light yellow and message lines `nextlabel_N`, and its "OK".
// Entries that do not fit above "OK" are reached by scrolling, so none lies out of sight.
// The frame starts hidden; show() brings it up at its place.
class NextFrame : public QFrame
{
    Q_OBJECT

public:
    explicit NextFrame(QWidget *parent,
                       const NextFrameLayout &layout = NextFrameLayout::unloading());

    // Fills the lines from the entries, hiding the lines of earlier, longer lists. A frame of
    // one message shows the first entry's message alone.
    void setEntries(const QVector<NextStepEntry> &entries);
    int shownEntries() const { return m_shown; }
    QScrollArea *scrollArea() const { return m_area; }

signals:
    // "OK": the frame has hidden itself; the screen goes on as its own rules say.
    void okPressed();

private:
    void addPair();
    QFont messageFont() const;
    int contentWidth() const;

    NextFrameLayout m_layout;
    QScrollArea *m_area = nullptr;
    QWidget *m_content = nullptr;
    QList<QLabel *> m_partLines;
    QList<QLabel *> m_messageLines;
    int m_shown = 0;
};
