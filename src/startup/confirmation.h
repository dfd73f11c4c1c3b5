#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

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
    QScrollArea *m_area;
    QLabel *m_label;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    qint16 m_answer = 0;
};

// A plain message: the text with "OK" only.
void plainMessage(const QString &text);

// A question: true when the operator pressed "OK".
bool askOkCancel(const QString &text);

// A plain message box of the system's own kind, with a title and "OK" only (object name
// "msgbox"); some screens say their warnings so rather than in the confirmation dialog.
void messageBox(const QString &title, const QString &text);
// The same with "OK" and "Cancel": true when the operator pressed "OK".
bool messageBoxOkCancel(const QString &title, const QString &text);
