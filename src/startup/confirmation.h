#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The one message dialog of the program: a text, "OK" and, for a question, "Cancel".
// The answer goes into the hand-over value myanswer (1 for OK, 2 for Cancel).
class ConfirmationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfirmationDialog(QWidget *parent = nullptr);
    void setMessage(const QString &text, bool showCancel);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void answer(int index);
    QLabel *m_label;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// A plain message: the text with "OK" only.
void plainMessage(const QString &text);

// A question: true when the operator pressed "OK".
bool askOkCancel(const QString &text);
