#include "teststation.h"

#include "platform/screenunits.h"
#include "startup/confirmation.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

QPushButton *okButton(QWidget *d) { return control<QPushButton>(d, QStringLiteral("Command1_0")); }
QPushButton *cancelButton(QWidget *d)
{
    return control<QPushButton>(d, QStringLiteral("Command1_1"));
}
QLabel *message(QWidget *d) { return control<QLabel>(d, QStringLiteral("Label1")); }

// What the dialog looked like while it was up, and whether it was still up after the
// operator's action.
struct Seen
{
    bool cancelShown = false;
    bool openAfterAction = false;
    qint16 answerDuringShow = -1;
    qint16 answer = -1;   // the dialog's answer as it closed
};

qint16 answerOf(QDialog *d)
{
    auto *confirmation = qobject_cast<ConfirmationDialog *>(d);
    return confirmation ? confirmation->myanswer() : qint16(-1);
}

} // namespace

class TestConfirmation : public QObject
{
    Q_OBJECT
private slots:
    void formAndTexts();
    void answers_data();
    void answers();
    void eachShowStartsWithoutAnswer();
    void longMessageWrapsInsideItsLabel();
};

void TestConfirmation::formAndTexts()
{
    ConfirmationDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("confirmation"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirmation"));
    QCOMPARE(dialog.size(), QSize(twipsToPixels(&dialog, 7770), twipsToPixels(&dialog, 3690)));
    // No close box: the dialog is left through its buttons only.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);

    QCOMPARE(okButton(&dialog)->text(), QStringLiteral("OK"));
    QCOMPARE(cancelButton(&dialog)->text(), QStringLiteral("Cancel"));
    QCOMPARE(message(&dialog)->text(), QStringLiteral("Label1"));
    for (QPushButton *button : {okButton(&dialog), cancelButton(&dialog)}) {
        QVERIFY(button->font().bold());
        QCOMPARE(button->font().pointSizeF(), 24.0 * formFontScale(&dialog));
        // Enter presses no button.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    QCOMPARE(okButton(&dialog)->geometry(), twipsRect(&dialog, 720, 480, 2175, 1095));
    QCOMPARE(cancelButton(&dialog)->geometry().topLeft(),
             QPoint(twipsToPixels(&dialog, 4560), twipsToPixels(&dialog, 480)));
    QVERIFY(message(&dialog)->font().bold());
    QCOMPARE(message(&dialog)->font().pointSizeF(), 12.0 * formFontScale(&dialog));
}

void TestConfirmation::answers_data()
{
    QTest::addColumn<bool>("question");      // askOkCancel, else plainMessage
    QTest::addColumn<QString>("action");     // "OK", "Cancel", "Esc", "Enter", "close"
    QTest::addColumn<bool>("staysOpen");     // the action leaves the dialog up (OK ends it)
    QTest::addColumn<int>("answer");         // myanswer as the dialog closes; the question's
                                             // result is answer == 1

    QTest::newRow("message, OK") << false << "OK" << false << 1;
    QTest::newRow("question, OK") << true << "OK" << false << 1;
    QTest::newRow("question, Cancel") << true << "Cancel" << false << 2;
    QTest::newRow("question, Esc is Cancel") << true << "Esc" << false << 2;
    QTest::newRow("message, Esc does nothing") << false << "Esc" << true << 1;
    QTest::newRow("question, Enter presses nothing") << true << "Enter" << true << 1;
    QTest::newRow("message, close is ignored") << false << "close" << true << 1;
    QTest::newRow("question, close is ignored") << true << "close" << true << 1;
}

void TestConfirmation::answers()
{
    QFETCH(bool, question);
    QFETCH(QString, action);
    QFETCH(bool, staysOpen);
    QFETCH(int, answer);

    Seen seen;
    ModalScript modals;
    modals.expect([&](QDialog *d) {
        seen.cancelShown = cancelButton(d)->isVisible();
        QVERIFY(okButton(d)->isVisible());
        if (action == QLatin1String("OK")) {
            okButton(d)->click();
        } else if (action == QLatin1String("Cancel")) {
            cancelButton(d)->click();
        } else if (action == QLatin1String("Esc")) {
            QTest::keyClick(d, Qt::Key_Escape);
        } else if (action == QLatin1String("Enter")) {
            okButton(d)->setFocus();
            QTest::keyClick(okButton(d), Qt::Key_Return);
            QTest::keyClick(d, Qt::Key_Enter);
        } else {
            d->close();
        }
        seen.openAfterAction = d->isVisible();
        seen.answerDuringShow = answerOf(d);
        if (d->isVisible())
            okButton(d)->click();
        seen.answer = answerOf(d);
    });
    const QString text = QStringLiteral("Scrap this part?");
    bool result = false;
    if (question)
        result = askOkCancel(text);
    else
        plainMessage(text);

    QCOMPARE(modals.messages(), QStringList{text});
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(seen.cancelShown, question);
    QCOMPARE(seen.openAfterAction, staysOpen);
    // No button pressed yet: no answer.
    if (staysOpen)
        QCOMPARE(seen.answerDuringShow, qint16(0));
    QCOMPARE(seen.answer, qint16(answer));
    if (question)
        QCOMPARE(result, answer == 1);
}

void TestConfirmation::eachShowStartsWithoutAnswer()
{
    ModalScript modals;
    modals.expectCancel();
    QVERIFY(!askOkCancel(QStringLiteral("Scrap this part?")));
    qint16 duringMessage = -1;
    qint16 afterOk = -1;
    bool cancelShown = true;
    modals.expect([&](QDialog *d) {
        duringMessage = answerOf(d);
        cancelShown = cancelButton(d)->isVisible();
        okButton(d)->click();
        afterOk = answerOf(d);
    });
    // The next message hides "Cancel" again; the Cancel before is no answer to it.
    plainMessage(QStringLiteral("The part is scrapped."));
    QCOMPARE(duringMessage, qint16(0));
    QVERIFY(!cancelShown);
    QCOMPARE(afterOk, qint16(1));
}

void TestConfirmation::longMessageWrapsInsideItsLabel()
{
    ConfirmationDialog dialog;
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    dialog.setMessage(text.trimmed(), false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QLabel *label = message(&dialog);
    QVERIFY(label->wordWrap());
    // The label keeps its place and size inside the dialog: the text wraps to its width and
    // what does not fit below is cut off, the label does not grow.
    const QRect place = twipsRect(&dialog, 600, 1920, 6735, 1335);
    QCOMPARE(label->geometry(), place);
    QVERIFY(dialog.rect().contains(place));
    QCOMPARE(dialog.size(), QSize(twipsToPixels(&dialog, 7770), twipsToPixels(&dialog, 3690)));
    const int lineHeight = label->fontMetrics().height();
    QVERIFY2(label->heightForWidth(place.width()) > place.height(),
             qPrintable(QString::number(label->heightForWidth(place.width()))));
    QVERIFY(label->heightForWidth(place.width()) > 2 * lineHeight);
    QVERIFY(label->alignment() & Qt::AlignTop);
}

QTEST_MAIN(TestConfirmation)
#include "tst_confirmation.moc"
