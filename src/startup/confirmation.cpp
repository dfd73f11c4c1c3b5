/*
 * Draws the program's two message dialogs and sizes them to their text. ConfirmationDialog is laid
 * out in twips at fixed places and grows from its drawn label rectangle. MessageBox puts its icon,
 * text and buttons in a grid and takes a least size of one line of text. Both hand their sizing to
 * MessageArea::fit, which widens the wrapped label step by step until it fits the room, and lets
 * the scroll area show the rest. The free functions build a dialog over the active window, run it
 * through execModal and turn its answer into a bool or nothing.
 */
#include "confirmation.h"

#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/screenunits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>

namespace {

// The form and its message as drawn, in twips.
constexpr QSize formTwips(7770, 3690);
// The label's rectangle in the form; fitMessage keeps its top left corner and its distances to the
// form's edges.
constexpr QRect messageTwips(600, 1920, 6735, 1335);

// The width of the longest word of the text: a line can break only between words.
int longestWord(const QString &text, const QFontMetrics &metrics)
{
    int longest = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The text is split on runs of white space with empty pieces dropped, so a text of blanks only
    // gives 0.
    for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
        longest = qMax(longest, metrics.horizontalAdvance(word));
    return longest;
}

} // namespace

MessageArea::MessageArea(QLabel *label, QWidget *parent) : QScrollArea(parent), m_label(label)
{
    setObjectName(QStringLiteral("messagearea"));
    setFrameShape(QFrame::NoFrame);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_label);
}

QSize MessageArea::fit(const QSize &least, const QSize &room)
{
    // The room never shrinks below least, so a small screen still gets the least size and its text
    // scrolls.
    const QSize most = room.expandedTo(least);
    const int word = longestWord(m_label->text(), m_label->fontMetrics());

    // Starts at the longest word, kept between the least and the most widths; anything narrower
    // would have to break inside a word.
    int width = qBound(least.width(), word, most.width());
    int height = m_label->heightForWidth(width);
    // Each step widens by a quarter, for example 400, 500, 625, 781 px, capped at the most width.
    // It stops once the height fits or no width is left.
    while (height > most.height() && width < most.width()) {
        width = qMin(most.width(), width + width / 4);
        height = m_label->heightForWidth(width);
    }
    // The area never gets lower than least or higher than most; a taller label scrolls inside it.
    const QSize shown(width, qBound(least.height(), height, most.height()));
    resize(shown);

    QSize label(width, qMax(height, shown.height()));
    // When the text overflows, a vertical scroll bar takes room inside the area. The label narrows
    // by the bar's width and is measured again, which can add lines.
    if (height > shown.height()) {
        // The scroll bar takes its width from the lines.
        label.setWidth(width - verticalScrollBar()->sizeHint().width());
        label.setHeight(m_label->heightForWidth(label.width()));
    }
    // A word wider than the room is read by scrolling sideways.
    label.setWidth(qMax(label.width(), word));
    m_label->resize(label);
    return shown;
}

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
    // The geometry is read before MessageArea takes the label as its widget; the area then stands
    // where the label was drawn.
    const QRect drawn = m_label->geometry();
    m_area = new MessageArea(m_label, this);
    m_area->setGeometry(drawn);

    // answer stores the index plus one: OK gives 1 and Cancel gives 2.
    connect(m_ok, &QPushButton::clicked, this, [this] { answer(0); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(1); });
}

void ConfirmationDialog::setMessage(const QString &text, bool showCancel)
{
    m_label->setText(text);
    m_cancel->setVisible(showCancel);
    // Refits each time, because the dialog's size depends on the text.
    fitMessage();
}

// A message that the label as drawn cannot hold makes the dialog higher, within the screen,
// and then wider (MessageArea::fit). The buttons keep their places.
void ConfirmationDialog::fitMessage()
{
    const QRect drawn = twipsRect(this, messageTwips.left(), messageTwips.top(),
                                  messageTwips.width(), messageTwips.height());
    // What the form holds besides the message: its margins and the band with the buttons, kept the
    // same whatever the text.
    const QSize around =
        QSize(twipsToPixels(this, formTwips.width()), twipsToPixels(this, formTwips.height()))
        - drawn.size();
    const QSize shown = m_area->fit(drawn.size(), formRoom(this) - around);
    // For example, a message area that grows 100 px higher makes the dialog 100 px higher, and the
    // buttons drawn above it stay in place.
    setFixedSize(shown + around);
    m_area->move(drawn.topLeft());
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
    // The dialog lives on the stack with the active window as its parent, and is gone when the
    // function returns.
    ConfirmationDialog dialog(QApplication::activeWindow());
    dialog.setMessage(text, showCancel);
    execModal(dialog);
    return dialog.myanswer();
}

void plainMessage(const QString &text)
{
    showConfirmation(text, false);
}

bool plainMessageWhile(const QString &text, const std::function<bool()> &retry)
{
    ConfirmationDialog dialog(QApplication::activeWindow());
    dialog.setMessage(text, false);
    // The result is execModalRetrying's: true when a retry succeeded before "OK" was pressed.
    return execModalRetrying(dialog, retry);
}

bool askOkCancel(const QString &text)
{
    // Any answer other than 1 counts as no.
    return showConfirmation(text, true) == 1;
}

MessageBox::MessageBox(const QString &title, const QString &text,
                       QDialogButtonBox::StandardButtons buttons, Icon icon, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("msgbox"));
    setWindowTitle(title);
    setModal(true);

    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("messagetext"));
    // Shown as plain text, so characters that look like markup in a fault's message appear as
    // typed.
    m_label->setTextFormat(Qt::PlainText);
    m_area = new MessageArea(m_label, this);
    m_buttons = new QDialogButtonBox(buttons, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("msgbuttons"));
    // The buttons are centred or not, as the current style's message boxes are.
    m_buttons->setCenterButtons(style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr,
                                                   this));
    if (QPushButton *ok = button(QDialogButtonBox::Ok))
        ok->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton *pressed) {
        m_answer = m_buttons->standardButton(pressed);
        // Only OK accepts, and every other button rejects. m_answer is set first, so reject()
        // keeps the button that was pressed.
        done(m_answer == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
    });

    QLabel *iconLabel = nullptr;
    if (icon == Icon::Critical) {
        iconLabel = new QLabel(this);
        iconLabel->setObjectName(QStringLiteral("msgicon"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                                 .pixmap(size, size));
    }
    fitMessage(iconLabel);
}

// The text's lines as they stand, up to a width that reads well; a longer text makes the box
// higher within its screen, then wider (MessageArea::fit). The icon stands left of the text,
// the buttons below both.
void MessageBox::fitMessage(QWidget *icon)
{
    auto *grid = new QGridLayout(this);
    // With a fixed size constraint the box takes its layout's size, which follows the area's fixed
    // size.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const int spacing =
        qMax(6, style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    grid->setSpacing(spacing);
    const QFontMetrics metrics = m_label->fontMetrics();
    const int iconWidth = icon ? icon->sizeHint().width() + spacing : 0;
    const QMargins margins = grid->contentsMargins();
    // Everything but the text: the margins, the icon column with its spacing, and the button row
    // with its spacing.
    const QSize around(margins.left() + margins.right() + iconWidth,
                       margins.top() + margins.bottom() + spacing
                           + m_buttons->sizeHint().height());
    // At least one line, beside the icon, and as wide as the buttons below.
    QSize least(qMin(metrics.size(0, m_label->text()).width(), metrics.averageCharWidth() * 60),
                metrics.height());
    // When the buttons are wider than the text, the text area spans the button row less the icon
    // column.
    least.setWidth(qMax(least.width(), m_buttons->sizeHint().width() - iconWidth));
    int column = 0;
    if (icon) {
        grid->addWidget(icon, 0, column++, Qt::AlignTop);
        // Next to the icon, the text area is at least as high as the icon.
        least.setHeight(qMax(least.height(), icon->sizeHint().height()));
    }
    grid->addWidget(m_area, 0, column);
    // The buttons span every column of the second row, under both the icon and the text.
    grid->addWidget(m_buttons, 1, 0, 1, column + 1);
    m_area->setFixedSize(m_area->fit(least, formRoom(this) - around));
}

QString MessageBox::text() const
{
    return m_label->text();
}

QPushButton *MessageBox::button(QDialogButtonBox::StandardButton which) const
{
    return m_buttons->button(which);
}

void MessageBox::reject()
{
    // Esc and the window's close answer "Cancel", or "OK" where there is none.
    if (m_answer == QDialogButtonBox::NoButton)
        m_answer = button(QDialogButtonBox::Cancel) ? QDialogButtonBox::Cancel
                                                    : QDialogButtonBox::Ok;
    QDialog::reject();
}

static QDialogButtonBox::StandardButton showMessageBox(const QString &title, const QString &text,
                                                       QDialogButtonBox::StandardButtons buttons)
{
    MessageBox box(title, text, buttons, MessageBox::Icon::None, QApplication::activeWindow());
    execModal(box);
    // NoButton when the box closed without a button; messageBoxOkCancel counts only Ok as yes.
    return box.answer();
}

void messageBox(const QString &title, const QString &text)
{
    showMessageBox(title, text, QDialogButtonBox::Ok);
}

bool messageBoxOkCancel(const QString &title, const QString &text)
{
    return showMessageBox(title, text, QDialogButtonBox::Ok | QDialogButtonBox::Cancel)
        == QDialogButtonBox::Ok;
}
