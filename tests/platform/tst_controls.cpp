/*
 * Checks two keyboard rules of the dialog helpers: Enter typed in a line edit must not click a
 * button made by addButton, and Esc must not close a NoEscapeDialog. Each test also runs a row
 * with a plain Qt button or plain QDialog, which shows the key would act if the helper did not
 * stop it.
 */
#include "platform/controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void enterInATextBoxPressesNoButton_data();
    void enterInATextBoxPressesNoButton();
    void escLeavesTheDialogOpen_data();
    void escLeavesTheDialogOpen();
};

void TestControls::enterInATextBoxPressesNoButton_data()
{
    QTest::addColumn<bool>("stationButton");
    QTest::addColumn<int>("clicks");
    // A plain button shows that Enter would reach it.
    QTest::newRow("plain button") << false << 1;
    QTest::newRow("station button") << true << 0;
}

void TestControls::enterInATextBoxPressesNoButton()
{
    QFETCH(bool, stationButton);
    QFETCH(int, clicks);

    QDialog dialog;
    auto *box = new QLineEdit(&dialog);
    // Only the station row builds its button through addButton; both buttons are children of the
    // dialog, so the spy counts whatever Enter in the box sets off.
    QPushButton *button = stationButton
        ? addButton(&dialog, QStringLiteral("Command1"), QStringLiteral("OK"))
        : new QPushButton(QStringLiteral("OK"), &dialog);
    QSignalSpy clicked(button, &QPushButton::clicked);
    dialog.show();
    // The dialog must be exposed before focus is set, or the key click could reach a widget that
    // is not yet active.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    box->setFocus();

    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(clicked.count(), clicks);
}

void TestControls::escLeavesTheDialogOpen_data()
{
    QTest::addColumn<bool>("noEscape");
    // A plain dialog shows that Esc would close it.
    QTest::newRow("plain dialog") << false;
    QTest::newRow("no-escape dialog") << true;
}

void TestControls::escLeavesTheDialogOpen()
{
    QFETCH(bool, noEscape);

    // The dialog is owned by a unique_ptr because its type depends on the row; addButton accepts
    // either kind, since NoEscapeDialog is passed where a QDialog is expected.
    std::unique_ptr<QDialog> dialog(noEscape ? new NoEscapeDialog : new QDialog);
    QPushButton *button =
        addButton(dialog.get(), QStringLiteral("Command2"), QStringLiteral("OK"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    button->setFocus();

    // The key goes to the focused button first and reaches the dialog from there.
    QTest::keyClick(button, Qt::Key_Escape);
    // The dialog is expected to still be visible after Esc only in the no-escape row; the plain
    // dialog closes.
    QCOMPARE(dialog->isVisible(), noEscape);
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
