/*
 * Runs a modal on-screen keyboard. KeyboardEditor holds the text as the parts left and right of a
 * cursor and applies each key index to them. KeyboardForm lays out 42 buttons from keyPlaces,
 * sends each click through keyPressed to the editor, and redraws the edit and mask lines after
 * each press. runKeyboard builds the form, runs it modally, and returns the editor's text only
 * when the form was accepted after OK. The editor refuses every press once OK has been taken, so
 * the text read afterwards is the text as it stood at OK.
 */
#include "keyboard.h"

#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/screenunits.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QChar cursorMark = QLatin1Char('_');

struct KeyPlace
{
    int key;
    int left;
    int top;
    // The width of the plain letter and digit keys; the wider keys give their own.
    int width = 855;
};

// Where each key sits on the form, in twips; every key is 615 twips high.
QVector<KeyPlace> keyPlaces()
{
    QVector<KeyPlace> places = {
        {KeyboardEditor::Left, 480, 2040},
        {KeyboardEditor::Right, 1560, 2040},
        {KeyboardEditor::Space, 3240, 2040, 3975},
        {KeyboardEditor::BackSpace, 8280, 2040, 1695},
        {KeyboardEditor::Ok, 8520, 4440, 1695},
        {KeyboardEditor::Zero, 10920, 4680, 1815},
        {KeyboardEditor::Del, 12840, 4680},
    };
    // The letters in the rows of a typewriter keyboard, one key pitch (960 twips) apart.
    const struct
    {
        const char *letters;
        int left;
        int top;
    } letterRows[] = {{"QWERTYUIOP", 360, 3000}, {"ASDFGHJKL", 840, 3720}, {"ZXCVBNM", 1320, 4440}};
    for (const auto &row : letterRows) {
        for (int i = 0; row.letters[i]; ++i) {
            // The key index is the letter's offset from "A": "Q" is key 16 at left 360, and "W" is
            // key 22 at left 1320, one pitch further.
            places.append({KeyboardEditor::FirstLetter + (row.letters[i] - 'A'),
                           row.left + 960 * i, row.top});
        }
    }
    // The digit block: 7 8 9 / 4 5 6 / 1 2 3, columns at 10920, 11880 and 12840.
    const int digitTops[] = {3840, 3000, 2160};   // rows of 1-3, 4-6, 7-9
    for (int d = 1; d <= 9; ++d) {
        // Digit d is key 25 + d. For 5 that is key 30, in column (5-1)%3 = 1 at left 11880 and row
        // (5-1)/3 = 1 at top 3000.
        places.append({KeyboardEditor::FirstDigit + d - 1, 10920 + 960 * ((d - 1) % 3),
                       digitTops[(d - 1) / 3]});
    }
    return places;
}

} // namespace

// All of the starting text goes left of the cursor, so typing carries on at its end.
KeyboardEditor::KeyboardEditor(KeyboardMode mode, const QString &text)
    : m_mode(mode), m_left(text)
{
}

bool KeyboardEditor::press(int key)
{
    // A key out of range, or any key after OK, changes nothing and returns false.
    if (key < 0 || key >= KeyCount || m_finished)
        return false;
    // Only the letter keys are refused in DigitsOnly mode; the digits, Zero, Space and the editing
    // keys all stay usable.
    const bool letter = key < FirstDigit;
    if (letter && m_mode == KeyboardMode::DigitsOnly)
        return false;

    if (key == Ok) {
        m_finished = true;
        return true;
    }
    // Typing keys append at the cursor. The editing keys move one character across the cursor or
    // drop the one on either side, and do nothing at an end of the text; chop on an empty left
    // part leaves it empty.
    if (const std::optional<QChar> typed = character(key)) {
        m_left.append(*typed);
    } else if (key == Left) {
        if (!m_left.isEmpty()) {
            m_right.prepend(m_left.back());
            m_left.chop(1);
        }
    } else if (key == Right) {
        if (!m_right.isEmpty()) {
            m_left.append(m_right.front());
            m_right.remove(0, 1);
        }
    } else if (key == Del) {
        if (!m_right.isEmpty())
            m_right.remove(0, 1);
    } else if (key == BackSpace) {
        m_left.chop(1);
    }
    return false;
}

QString KeyboardEditor::editLine() const
{
    return m_left + cursorMark + m_right;
}

QString KeyboardEditor::maskLine() const
{
    // Only the lengths are used, so a masked password never shows: a left part "ab" and a right
    // part "c" give "**_*".
    return QString(m_left.size(), QLatin1Char('*')) + cursorMark
        + QString(m_right.size(), QLatin1Char('*'));
}

QString KeyboardEditor::caption(int key)
{
    // Adding the index to "A" works because FirstLetter is 0, so a letter key's index is its
    // offset from "A".
    if (key >= FirstLetter && key < FirstDigit)
        return QString(QChar(u'A' + key));
    if (key >= FirstDigit && key < Zero)
        return QString(QChar(u'1' + (key - FirstDigit)));
    switch (key) {
    case Zero: return QStringLiteral("0");
    case Del: return QStringLiteral("Del");
    case BackSpace: return QStringLiteral("<-BackS");
    case Left: return QStringLiteral("<<");
    case Right: return QStringLiteral(">>");
    case Space: return QStringLiteral("Space");
    case Ok: return QStringLiteral("OK");
    default: return QString();
    }
}

std::optional<QChar> KeyboardEditor::character(int key)
{
    if (key >= FirstLetter && key < FirstDigit)
        return QChar(u'a' + key);
    if (key >= FirstDigit && key < Zero)
        return QChar(u'1' + (key - FirstDigit));
    if (key == Zero)
        return QLatin1Char('0');
    if (key == Space)
        return QLatin1Char(' ');
    return std::nullopt;
}

bool KeyboardEditor::types(QChar c)
{
    // Tries every key, so the answer follows character(): true only for a to z, 0 to 9 and the
    // blank.
    for (int key = 0; key < KeyCount; ++key) {
        if (character(key) == c)
            return true;
    }
    return false;
}

QString KeyboardEditor::typedCharacters()
{
    return QObject::tr("small letters (a to z), digits (0 to 9) and blanks");
}

KeyboardForm::KeyboardForm(const KeyboardRequest &request, QWidget *parent)
    : QDialog(parent), m_editor(request.mode, request.text)
{
    setObjectName(QStringLiteral("keyb"));
    setWindowTitle(QStringLiteral("Keyboard"));
    setModal(true);
    sizeForm(this, 14535, 5565, FormSize::Fixed);

    const QFont lineFont = stationFont(this, QStringLiteral("MS Sans Serif"), 12);
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    // Both lines take the same rectangle; raising Text2 lets the mask line cover the edit line
    // when a password is shown.
    for (QLineEdit *line : {m_text1, m_text2}) {
        line->setReadOnly(true);
        line->setFocusPolicy(Qt::NoFocus);
        line->setFont(lineFont);
        placeControl(line, 600, 240, 13215, 1575);
    }
    m_text2->raise();
    m_text2->setVisible(request.masked);

    const QFont keyFont = stationFont(QStringLiteral("MS Sans Serif"), 18, true);
    // Each button's object name carries its key index, and the lambda captures that index by
    // value, so each click reports its own key.
    for (const KeyPlace &place : keyPlaces()) {
        QPushButton *button =
            addButton(this, QStringLiteral("Command1_%1").arg(place.key),
                      KeyboardEditor::caption(place.key), keyFont,
                      {place.left, place.top, place.width, 615});
        button->setFocusPolicy(Qt::NoFocus);
        const int key = place.key;
        connect(button, &QPushButton::clicked, this, [this, key] { keyPressed(key); });
    }
    showLines();
}

void KeyboardForm::keyPressed(int key)
{
    // OK closes the form as accepted; any other press only redraws both lines from the editor.
    if (m_editor.press(key)) {
        m_text2->hide();
        accept();
        return;
    }
    showLines();
}

void KeyboardForm::showLines()
{
    m_text1->setText(m_editor.editLine());
    m_text2->setText(m_editor.maskLine());
}

std::optional<QString> runKeyboard(const KeyboardRequest &request, QWidget *parent)
{
    // Without a parent, the dialog is parented to the application's active window, if there is
    // one.
    KeyboardForm form(request, parent ? parent : QApplication::activeWindow());
    // Closing with the close box leaves the form unaccepted and the editor unfinished, so both are
    // checked before any text is returned.
    if (execModal(form) != QDialog::Accepted || !form.editor().finished())
        return std::nullopt;
    return form.editor().text();
}
