#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

// The on-screen keyboard. A touch field opens it with its starting text and mode; the text
// typed goes back to that field only (the field that asked gets the result; no other
// field can pick it up later).
enum class KeyboardMode { Full = 1, DigitsOnly = 2 };

struct KeyboardRequest
{
    KeyboardMode mode = KeyboardMode::Full;
    QString text;            // starting text (the cursor goes after it)
    bool masked = false;     // password: the mask line is shown, the text is not kept
};

// Shows the keyboard modally. Returns the typed text after "OK", or nothing when the
// keyboard was closed with its close box.
std::optional<QString> runKeyboard(const KeyboardRequest &request, QWidget *parent = nullptr);

// ---------------------------------------------------------------------------------------------
// The editing rules of the keyboard, without widgets. The text is kept as the part left of the
// cursor and the part right of it; the cursor itself is never part of the text, so a text that
// holds "_" comes back as it went in.

class KeyboardEditor
{
public:
    // Keys by index, as the key array of the form numbers them.
    static constexpr int FirstLetter = 0;     // 0 "A" .. 25 "Z"
    static constexpr int FirstDigit = 26;     // 26 "1" .. 34 "9"
    static constexpr int Zero = 35;
    static constexpr int Del = 36;
    static constexpr int BackSpace = 37;
    static constexpr int Left = 38;
    static constexpr int Right = 39;
    static constexpr int Space = 40;
    static constexpr int Ok = 41;
    static constexpr int KeyCount = 42;

    explicit KeyboardEditor(KeyboardMode mode = KeyboardMode::Full, const QString &text = {});

    // Presses key `key`. True when it was "OK": the text is then final.
    bool press(int key);

    QString text() const { return m_left + m_right; }
    bool finished() const { return m_finished; }

    // The edit line: the text with "_" at the cursor.
    QString editLine() const;
    // The mask line of a password: "*" for every character, "_" at the cursor.
    QString maskLine() const;

    // The caption on key `key` ("A", "7", "Del", "<-BackS", "<<", ">>", "Space", "OK").
    static QString caption(int key);

    // The character key `key` types: the small letter of a letter key, the digit of a digit
    // key, a blank for "Space"; nothing for the keys that edit.
    static std::optional<QChar> character(int key);
    // Whether a key of the keyboard types `c`: it types small letters, digits and blanks only,
    // so a text with any other character (a password with a capital, say) cannot be typed on
    // it.
    static bool types(QChar c);
    // Those characters in words, for a message.
    static QString typedCharacters();

private:
    KeyboardMode m_mode;
    QString m_left;
    QString m_right;
    bool m_finished = false;
};

// The form `keyb`: the edit line `Text1`, the mask line `Text2` over it (shown only for a
// password) and the key array `Command1_0` .. `Command1_41`. It only shows the editor.
class KeyboardForm : public QDialog
{
    Q_OBJECT
public:
    explicit KeyboardForm(const KeyboardRequest &request, QWidget *parent = nullptr);

    const KeyboardEditor &editor() const { return m_editor; }

private:
    void keyPressed(int key);
    void showLines();

    KeyboardEditor m_editor;
    QLineEdit *m_text1;
    QLineEdit *m_text2;
};
