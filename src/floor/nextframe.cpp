/*
 * Builds and fills the next-step frame: a white frame whose upper part, down to the top of "OK",
 * is a scroll area of label pairs, a boxed part line on yellow above each message line. The
 * constructor places everything from a NextFrameLayout, makes the first pairs and hides the frame.
 * setEntries grows the pairs when a list is longer than any before and shows one pair per entry.
 * It then fits each line to its text and makes the scrolled content tall enough to reach the last
 * shown message plus a margin.
 */
#include "nextframe.h"

#include "platform/controls.h"
#include "platform/screenunits.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

const QColor partLineBack(255, 255, 128);
// Room under the last entry, so that its line does not end on the frame's edge.
constexpr int bottomMargin = 120;
constexpr LabelOptions textOptions = LabelOption::PlainText | LabelOption::WordWrap;

} // namespace

// Keeps every struct default except the frame and the button, so this layout has part lines and
// one message pair per entry.
NextFrameLayout NextFrameLayout::unloading()
{
    NextFrameLayout l;
    l.frame = QRect(240, 120, 18735, 10815);
    l.okName = QStringLiteral("Command9");
    l.ok = QRect(16560, 9240, 1935, 1215);
    return l;
}

NextFrameLayout NextFrameLayout::statusChange()
{
    NextFrameLayout l;
    l.frame = QRect(240, 120, 14415, 7215);
    l.okName = QStringLiteral("Command2");
    l.ok = QRect(11640, 5640, 1935, 1215);
    // No part lines and a single line named "nextlabel": setEntries shows at most the first
    // entry's message.
    l.partLines = false;
    l.oneMessage = true;
    l.messageLeft = 720;
    l.messageTop = 1200;
    l.messageWidth = 13095;
    l.messageHeight = 3135;
    l.messageFontSize = 24;
    return l;
}

NextFrame::NextFrame(QWidget *parent, const NextFrameLayout &layout)
    : QFrame(parent), m_layout(layout)
{
    setObjectName(QStringLiteral("nextframe"));
    makeWhite(this);
    const QRect &f = m_layout.frame;
    placeControl(this, f.left(), f.top(), f.width(), f.height());

    // The entries scroll in the part of the frame above "OK".
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("nextentries"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeWhite(m_area);
    // The area runs from the frame's top to the top of "OK", so the button never lies under
    // scrolled entries.
    placeControl(m_area, 0, 0, f.width(), m_layout.ok.top());
    m_content = new QWidget;
    makeWhite(m_content);
    m_area->setWidget(m_content);
    // The content starts exactly as tall as the area, so no scroll bar shows until setEntries
    // makes it taller.
    m_content->resize(contentWidth(), m_area->height());

    QPushButton *ok = addButton(this, m_layout.okName, QStringLiteral("OK"),
                                stationFont(QStringLiteral("Arial"), 18, true), m_layout.ok);
    // The frame hides before the signal goes out, so a handler that shows it again leaves it
    // shown.
    connect(ok, &QPushButton::clicked, this, [this] {
        hide();
        emit okPressed();
    });

    // Two pairs of lines are there from the start; further ones are made as entries need
    // them.
    addPair();
    // A one-message frame never needs a second pair, because its setEntries shows at most one
    // entry.
    if (!m_layout.oneMessage)
        addPair();
    hide();
}

// The entries keep their width whether or not the scroll bar shows beside them.
int NextFrame::contentWidth() const
{
    return m_area->width() - m_area->verticalScrollBar()->sizeHint().width();
}

QFont NextFrame::messageFont() const
{
    QFont font = stationFont(QStringLiteral("Arial"), m_layout.messageFontSize, true);
    font.setItalic(true);
    return font;
}

void NextFrame::addPair()
{
    // k is the index of the new pair; part and message lists grow together, so k indexes both.
    // With pitch 1500, pair k=2 has its message at 1080 + 3000 = 4080.
    const int k = int(m_messageLines.size());
    const int shift = m_layout.pitch * k;
    if (m_layout.partLines) {
        QLabel *part = addLabel(m_content, QStringLiteral("myunloadedmessage_%1").arg(k),
                                QString(), std::nullopt, textOptions);
        part->setFrameStyle(QFrame::Box | QFrame::Plain);
        part->setLineWidth(1);
        setColours(part, Qt::black, partLineBack);
        placeControl(part, m_layout.partLeft, m_layout.partTop + shift, m_layout.partWidth,
                     m_layout.partHeight);
        part->hide();
        m_partLines.append(part);
    }
    // A one-message frame only ever makes pair 0, so the fixed name stays unique.
    const QString name = m_layout.oneMessage ? QStringLiteral("nextlabel")
                                             : QStringLiteral("nextlabel_%1").arg(k);
    QLabel *message = addLabel(m_content, name, QString(), messageFont(), textOptions);
    makeWhite(message);
    placeControl(message, m_layout.messageLeft, m_layout.messageTop + shift,
                 m_layout.messageWidth,
                 k == 1 ? m_layout.secondMessageHeight : m_layout.messageHeight);
    message->hide();
    m_messageLines.append(message);
}

void NextFrame::setEntries(const QVector<NextStepEntry> &entries)
{
    // For a one-message frame an empty list gives 0 and a list of five gives 1; otherwise every
    // entry is shown.
    m_shown = m_layout.oneMessage ? int(qMin<qsizetype>(entries.size(), 1))
                                  : int(entries.size());
    while (m_messageLines.size() < m_shown)
        addPair();
    int bottom = 0;
    // Every existing pair is visited, not just the shown ones, so lines left from a longer earlier
    // list are hidden.
    for (int k = 0; k < m_messageLines.size(); ++k) {
        QLabel *message = m_messageLines.at(k);
        QLabel *part = m_layout.partLines ? m_partLines.at(k) : nullptr;
        const bool used = k < m_shown;
        message->setVisible(used);
        if (part)
            part->setVisible(used);
        if (!used)
            continue;
        // A line takes its layout font again before it is fitted to its new text.
        message->setText(entries.at(k).message);
        message->setFont(formFont(message, messageFont()));
        fitCaption(message);
        // Only message lines set the content's bottom; it ends as the last shown message's bottom
        // edge.
        bottom = message->geometry().bottom();
        if (part) {
            part->setText(entries.at(k).partLine);
            // The part line goes back to the default font before fitting, as the message does
            // above.
            part->setFont(QFont());
            fitCaption(part);
        }
    }
    // If the last message ends at pixel 699, the content is 700 pixels plus the margin high. It is
    // never shorter than the area, so a short list shows no scroll bar.
    const int height = qMax(m_area->height(),
                            bottom + 1 + twipsToPixels(this, bottomMargin));
    m_content->resize(contentWidth(), height);
    // A new list always opens at its first entry.
    m_area->verticalScrollBar()->setValue(0);
}
