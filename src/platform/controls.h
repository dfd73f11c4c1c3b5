#pragma once

#include <QDialog>
#include <QFlags>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>

class QColor;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The small builders every station form uses for its labels, buttons and colours, so that a
// control looks and behaves the same on each screen. A control's place is given in twips, as
// the layouts were drawn, and a font as the layouts give it (stationFont): both are taken at the
// scale of the form the control lies on. An empty place leaves the geometry to the caller.
// Without a font a control takes its parent's.

// Paints the widget's background in the colour; the text colour stays as it is.
void setBackground(QWidget *w, const QColor &colour);
// The white background of the station forms and their frames.
void makeWhite(QWidget *w);

// Whether setColours gives the button face the background colour as well.
enum class ButtonFace { Kept, Painted };

// Sets the text and background colours and paints the background. A painted button face
// reaches, through the palette, the buttons on the widget too.
void setColours(QWidget *w, const QColor &text, const QColor &back,
                ButtonFace face = ButtonFace::Kept);
// Sets only the text colour; the background is the parent's.
void setTextColour(QWidget *w, const QColor &text);

enum class LabelOption {
    // The text is shown as it is, never read as rich text.
    PlainText = 0x1,
    // Long texts break into lines from the top left corner.
    WordWrap = 0x2,
};
Q_DECLARE_FLAGS(LabelOptions, LabelOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LabelOptions)

QLabel *addLabel(QWidget *parent, const QString &name, const QString &text,
                 const std::optional<QFont> &font = std::nullopt, LabelOptions options = {},
                 const QRect &twips = QRect());

// A caption: a label showing its text as it is, in the colour given, on white.
QLabel *addCaption(QWidget *parent, const QString &name, const QString &text, const QFont &font,
                   const QColor &colour, const QRect &twips);

// Shows a text of the moment in a caption: the label takes its layout font again and is then
// fitted to the text, so that a long text shrinks only as far as it must.
void setCaptionText(QLabel *label, const QString &text, const QFont &layoutFont);

// A text box of a form.
QLineEdit *addTextBox(QWidget *parent, const QString &name, const QRect &twips);

// The logo picture "Picture2" that the forms keep at their left edge, top in twips.
QLabel *addLogoPicture(QWidget *parent, int top);

// The button is never an auto-default one: Enter in a text box, or on whichever button last
// had focus, must not press a button for the operator.
QPushButton *addButton(QWidget *parent, const QString &name, const QString &caption,
                       const std::optional<QFont> &font = std::nullopt,
                       const QRect &twips = QRect());

// A dialog that Esc does not close: no button answers for it, so the dialog ends through its
// own buttons or the window's close box.
class NoEscapeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NoEscapeDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
