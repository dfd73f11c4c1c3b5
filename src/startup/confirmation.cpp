#include "confirmation.h"

#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/screenunits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The form and its message as drawn, in twips.
constexpr QSize formTwips(7770, 3690);
constexpr QRect messageTwips(600, 1920, 6735, 1335);

// The width of the longest word of the text: a line can break only between words.
int longestWord(const QString &text, const QFontMetrics &metrics)
{
    int longest = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
        longest = qMax(longest, metrics.horizontalAdvance(word));
    return longest;
}

} // namespace

ConfirmationDialog::ConfirmationDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("confirmation"));
    setWindowTitle(QStringLiteral("Confirmation"));
    setModal(true);
    sizeForm(this, formTwips.width(), formTwips.height(), FormSize::Fixed);

    const QFont buttonFont = stationFont(QStringLiteral("MS Sans Serif"), 24, true);
    m_ok = addButton(this, QStringLiteral("Command1_0"), QStringLiteral("OK"), buttonFont,
                     {720, 480, 2175, 1095});
    m_cancel = addButton(this, QStringLiteral("Command1_1"), QStringLiteral("Cancel"), buttonFont,
                         {4560, 480, 2175, 1095});
    m_label = addLabel(this, QStringLiteral("Label1"), QStringLiteral("Label1"),
                       stationFont(QStringLiteral("MS Sans Serif"), 12, true),
                       LabelOption::WordWrap, messageTwips);
    // The label holds the whole message; the area shows what the dialog has room for.
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("messagearea"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setGeometry(m_label->geometry());
    m_area->setWidget(m_label);

    connect(m_ok, &QPushButton::clicked, this, [this] { answer(0); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(1); });
}

void ConfirmationDialog::setMessage(const QString &text, bool showCancel)
{
    m_label->setText(text);
    m_cancel->setVisible(showCancel);
    fitMessage();
}

// A message that the label as drawn cannot hold makes the dialog higher, within the screen,
// and then wider, so that fewer lines are needed; what the screen still cannot hold scrolls.
// The buttons keep their places.
void ConfirmationDialog::fitMessage()
{
    const QRect drawn = twipsRect(this, messageTwips.left(), messageTwips.top(),
                                  messageTwips.width(), messageTwips.height());
    const QSize around =
        QSize(twipsToPixels(this, formTwips.width()), twipsToPixels(this, formTwips.height()))
        - drawn.size();
    const QSize most = (formRoom(this) - around).expandedTo(drawn.size());
    const int word = longestWord(m_label->text(), m_label->fontMetrics());

    int width = qBound(drawn.width(), word, most.width());
    int height = m_label->heightForWidth(width);
    while (height > most.height() && width < most.width()) {
        width = qMin(most.width(), width + width / 4);
        height = m_label->heightForWidth(width);
    }
    const QSize shown(width, qBound(drawn.height(), height, most.height()));
    setFixedSize(shown + around);
    m_area->setGeometry(QRect(drawn.topLeft(), shown));

    QSize label(width, qMax(height, shown.height()));
    if (height > shown.height()) {
        // The scroll bar takes its width from the lines.
        label.setWidth(width - m_area->verticalScrollBar()->sizeHint().width());
        label.setHeight(m_label->heightForWidth(label.width()));
    }
    // A word wider than the screen is read by scrolling sideways.
    label.setWidth(qMax(label.width(), word));
    m_label->resize(label);
}

void ConfirmationDialog::answer(int index)
{
    m_answer = static_cast<qint16>(index + 1);
    accept();
}

void ConfirmationDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc is the "Cancel" button; it does nothing while "Cancel" is hidden, so a plain
    // message is always acknowledged with "OK".
    if (event->key() == Qt::Key_Escape) {
        if (m_cancel->isVisible())
            answer(1);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ConfirmationDialog::closeEvent(QCloseEvent *event)
{
    // The dialog has no close box; it is left through its buttons only.
    event->ignore();
}

static qint16 showConfirmation(const QString &text, bool showCancel)
{
    ConfirmationDialog dialog(QApplication::activeWindow());
    dialog.setMessage(text, showCancel);
    execModal(dialog);
    return dialog.myanswer();
}

void plainMessage(const QString &text)
{
    showConfirmation(text, false);
}

bool askOkCancel(const QString &text)
{
    return showConfirmation(text, true) == 1;
}

static QMessageBox::StandardButton showMessageBox(const QString &title, const QString &text,
                                                  QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, buttons, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("msgbox"));
    execModal(box);
    return box.standardButton(box.clickedButton());
}

void messageBox(const QString &title, const QString &text)
{
    showMessageBox(title, text, QMessageBox::Ok);
}

bool messageBoxOkCancel(const QString &title, const QString &text)
{
    return showMessageBox(title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}
