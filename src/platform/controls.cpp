/*
 * Builds the labels, buttons, text boxes and logo of the station forms, and sets their colours
 * through the widget palette. Each add function creates its control with the parent given, so Qt's
 * parent ownership frees it with the form. The font and place then go through one shared helper. A
 * caption is a plain-text label coloured on white that setCaptionText later refills.
 */
#include "platform/controls.h"

#include "platform/screenunits.h"

#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

void setFontAndPlace(QWidget *w, const std::optional<QFont> &font, const QRect &twips)
{
    // With no font the control keeps the one it inherits from its parent.
    if (font)
        w->setFont(formFont(w, *font));
    // A null rectangle, such as the default QRect(), leaves the geometry to the caller.
    if (!twips.isNull())
        placeControl(w, twips.left(), twips.top(), twips.width(), twips.height());
}

} // namespace

void setBackground(QWidget *w, const QColor &colour)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    // A plain widget or label paints no Window colour unless it fills its background itself, so
    // the palette change alone would not show.
    w->setAutoFillBackground(true);
}

void makeWhite(QWidget *w)
{
    setBackground(w, Qt::white);
}

void setColours(QWidget *w, const QColor &text, const QColor &back, ButtonFace face)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, back);
    // Only a painted face also changes the Button role, which child buttons read from the palette
    // they inherit.
    if (face == ButtonFace::Painted)
        palette.setColor(QPalette::Button, back);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget *w, const QColor &text)
{
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, text);
    // Autofill is left unset, so the parent's background shows through.
    w->setPalette(palette);
}

QLabel *addLabel(QWidget *parent, const QString &name, const QString &text,
                 const std::optional<QFont> &font, LabelOptions options, const QRect &twips)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text keeps a text that starts with a tag from being shown as rich text.
    if (options.testFlag(LabelOption::PlainText))
        label->setTextFormat(Qt::PlainText);
    if (options.testFlag(LabelOption::WordWrap)) {
        label->setWordWrap(true);
        // Top alignment keeps the first wrapped line at the top of the label rather than centring
        // the block.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    setFontAndPlace(label, font, twips);
    return label;
}

QLabel *addCaption(QWidget *parent, const QString &name, const QString &text, const QFont &font,
                   const QColor &colour, const QRect &twips)
{
    QLabel *label = addLabel(parent, name, text, font, LabelOption::PlainText, twips);
    setColours(label, colour, Qt::white);
    return label;
}

void setCaptionText(QLabel *label, const QString &text, const QFont &layoutFont)
{
    label->setText(text);
    // The layout font is set again before fitting, so a size shrunk for an earlier long text does
    // not carry over to a shorter one.
    label->setFont(formFont(label, layoutFont));
    fitCaption(label);
}

QLineEdit *addTextBox(QWidget *parent, const QString &name, const QRect &twips)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    placeControl(box, twips.left(), twips.top(), twips.width(), twips.height());
    return box;
}

QLabel *addLogoPicture(QWidget *parent, int top)
{
    auto *logo = new QLabel(parent);
    logo->setObjectName(QStringLiteral("Picture2"));
    placeControl(logo, 120, top, 3495, 855);
    return logo;
}

QPushButton *addButton(QWidget *parent, const QString &name, const QString &caption,
                       const std::optional<QFont> &font, const QRect &twips)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Auto-default would let Enter press the button that last had focus.
    button->setAutoDefault(false);
    setFontAndPlace(button, font, twips);
    return button;
}

NoEscapeDialog::NoEscapeDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
}

void NoEscapeDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting Esc here stops QDialog from rejecting the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
