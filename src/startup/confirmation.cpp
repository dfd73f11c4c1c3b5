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

ConfirmationDialog::ConfirmationDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("confirmation"));
    setWindowTitle(QStringLiteral("Confirmation"));
    setModal(true);
    sizeForm(this, 7770, 3690, FormSize::Fixed);

    const QFont buttonFont = stationFont(QStringLiteral("MS Sans Serif"), 24, true);
    m_ok = addButton(this, QStringLiteral("Command1_0"), QStringLiteral("OK"), buttonFont,
                     {720, 480, 2175, 1095});
    m_cancel = addButton(this, QStringLiteral("Command1_1"), QStringLiteral("Cancel"), buttonFont,
                         {4560, 480, 2175, 1095});
    m_label = addLabel(this, QStringLiteral("Label1"), QStringLiteral("Label1"),
                       stationFont(QStringLiteral("MS Sans Serif"), 12, true),
                       LabelOption::WordWrap, {600, 1920, 6735, 1335});

    connect(m_ok, &QPushButton::clicked, this, [this] { answer(0); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(1); });
}

void ConfirmationDialog::setMessage(const QString &text, bool showCancel)
{
    m_label->setText(text);
    m_cancel->setVisible(showCancel);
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
