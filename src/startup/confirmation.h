#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QScrollArea>
#include <functional>

class QLabel;
class QPushButton;

// A message read whole, in the confirmation dialog and in the message box: the label holds the
// whole text, and this area ("messagearea") shows what its dialog has room for.
class MessageArea : public QScrollArea
{
    Q_OBJECT
public:
    MessageArea(QLabel *label, QWidget *parent);
    // Sizes the area for the label's text, from `least` up to `room`: first higher, then wider,
    // so that fewer lines are needed; what `room` still cannot hold scrolls, and a word wider
    // than it scrolls sideways. Returns the area's size.
    QSize fit(const QSize &least, const QSize &room);

private:
    QLabel *m_label;
};

// The one message dialog of the program: a text, "OK" and, for a question, "Cancel".
// Its answer `myanswer` is 1 for OK and 2 for Cancel; 0 until a button is pressed.
// A message longer than the dialog as drawn holds is read whole: the dialog grows within
// its screen, and what the screen cannot hold scrolls.
class ConfirmationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfirmationDialog(QWidget *parent = nullptr);
    void setMessage(const QString &text, bool showCancel);
    qint16 myanswer() const { return m_answer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void answer(int index);
    void fitMessage();
    MessageArea *m_area;
    QLabel *m_label;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    qint16 m_answer = 0;
};

// A plain message: the text with "OK" only.
void plainMessage(const QString &text);

// A plain message that waits for work to succeed: `retry` is tried under it every few seconds
// (execModalRetrying), and the message closes by itself once a try returns true. True when the
// work succeeded, false when "OK" closed the message first.
bool plainMessageWhile(const QString &text, const std::function<bool()> &retry);

// A question: true when the operator pressed "OK".
bool askOkCancel(const QString &text);

// The message box of the system's own kind ("msgbox" unless named otherwise): a title, the
// text, and "OK", or "OK" and "Cancel", below it; the box of a fault that ends the program
// shows the critical icon. Esc answers "Cancel", or "OK" where there is no "Cancel"; Enter
// presses "OK". Whatever its text, the buttons stay on the screen and the text is read whole:
// the box grows within its screen, and what the screen cannot hold scrolls, as in the
// confirmation dialog.
class MessageBox : public QDialog
{
    Q_OBJECT
public:
    enum class Icon { None, Critical };
    MessageBox(const QString &title, const QString &text,
               QDialogButtonBox::StandardButtons buttons, Icon icon = Icon::None,
               QWidget *parent = nullptr);

    QString text() const;
    QPushButton *button(QDialogButtonBox::StandardButton which) const;
    // The button that closed the box; NoButton until one has (or when its work closed it).
    QDialogButtonBox::StandardButton answer() const { return m_answer; }

    void reject() override;

private:
    void fitMessage(QWidget *icon);
    QLabel *m_label;
    MessageArea *m_area;
    QDialogButtonBox *m_buttons;
    QDialogButtonBox::StandardButton m_answer = QDialogButtonBox::NoButton;
};

// A plain message box with a title and "OK" only; some screens say their warnings so rather
// than in the confirmation dialog.
void messageBox(const QString &title, const QString &text);
// The same with "OK" and "Cancel": true when the operator pressed "OK".
bool messageBoxOkCancel(const QString &title, const QString &text);
