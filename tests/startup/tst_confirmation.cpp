/*
 * Tests the Confirmation dialog and its helpers. It covers the form's twips geometry and fonts,
 * the answers given through askOkCancel and plainMessage, and how ConfirmationDialog and
 * MessageBox grow and scroll for long texts. It also covers plainMessageWhile retrying work
 * beneath an open message. ModalScript callbacks run while each dialog is shown modally, so they
 * record what they see into locals such as Seen, and the test checks those after the call returns.
 * Both layout tests share checkReadWhole and stop early when it fails.
 */
#include "scopedenv.h"
#include "teststation.h"

#include "platform/fault.h"
#include "platform/modal.h"
#include "platform/screenunits.h"
#include "startup/confirmation.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Controls are found by their form object names. Command1_0 is OK and Command1_1 is Cancel, as
// formAndTexts checks through their captions.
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
    // This is read right after the action, before the callback's own closing click. It stays -1 if
    // the callback never reaches that point.
    qint16 answerDuringShow = -1;
    qint16 answer = -1;   // the dialog's answer as it closed
};

// A text of `count` words.
QString words(int count)
{
    // words(3) gives "word0 word1 word2", so the text grows with count without any word too wide
    // to wrap.
    QStringList text;
    for (int i = 0; i < count; ++i)
        text.append(QStringLiteral("word%1").arg(i));
    return text.join(QLatin1Char(' '));
}

qint16 answerOf(QDialog *d)
{
    auto *confirmation = qobject_cast<ConfirmationDialog *>(d);
    // -1 matches no expected answer, so a dialog of another type fails the comparisons.
    return confirmation ? confirmation->myanswer() : qint16(-1);
}

// A message read whole: the label holds the whole text, the area reaches every part of it,
// and the dialog, with the area inside it, stays within its screen.
void checkReadWhole(QDialog *dialog, QLabel *label, QScrollArea *area)
{
    // On failure, the label's width x height is printed.
    QVERIFY2(captionFits(label), qPrintable(QStringLiteral("%1x%2")
                                                .arg(label->width())
                                                .arg(label->height())));
    const QWidget *view = area->viewport();
    // Each scroll range must equal how far the label overflows the viewport, clamped at zero. For
    // example, a 300-pixel label in a 200-pixel viewport gives a vertical maximum of 100.
    QCOMPARE(area->verticalScrollBar()->maximum(), qMax(0, label->height() - view->height()));
    QCOMPARE(area->horizontalScrollBar()->maximum(), qMax(0, label->width() - view->width()));
    // formRoom is the room the dialog may take on its screen. The dialog must fit inside it in
    // both directions.
    const QSize room = formRoom(dialog);
    QVERIFY2(dialog->width() <= room.width() && dialog->height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(dialog->width()).arg(dialog->height())));
    QVERIFY(dialog->rect().contains(area->geometry()));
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
    void longMessageIsReadWhole_data();
    void longMessageIsReadWhole();
    void messageBoxIsReadWhole_data();
    void messageBoxIsReadWhole();
    void messageWaitsForItsWork_data();
    void messageWaitsForItsWork();
};

void TestConfirmation::formAndTexts()
{
    ConfirmationDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("confirmation"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirmation"));
    // The drawn form is 7770 x 3690 twips, converted to pixels for this dialog.
    QCOMPARE(dialog.size(), QSize(twipsToPixels(&dialog, 7770), twipsToPixels(&dialog, 3690)));
    // No close box: the dialog is left through its buttons only.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    // Qt honours a cleared close-button hint only when CustomizeWindowHint is set with it.
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);

    QCOMPARE(okButton(&dialog)->text(), QStringLiteral("OK"));
    QCOMPARE(cancelButton(&dialog)->text(), QStringLiteral("Cancel"));
    // Before any message is set, the label still shows its design-time caption.
    QCOMPARE(message(&dialog)->text(), QStringLiteral("Label1"));
    for (QPushButton *button : {okButton(&dialog), cancelButton(&dialog)}) {
        QVERIFY(button->font().bold());
        // Button text uses 24 points and the message uses 12 points, both scaled by formFontScale.
        QCOMPARE(button->font().pointSizeF(), 24.0 * formFontScale(&dialog));
        // Enter presses no button.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    // The full geometry of Cancel is checked in longMessageIsReadWhole; here only its position is
    // checked.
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
    // A plain message stays up on Esc. Its answer of 1 comes from the callback's own OK click.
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
    // The callback first checks that OK is visible and notes whether Cancel is, since only a
    // question shows Cancel.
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
            // Return goes to the focused OK button and Enter goes to the dialog. This covers both
            // keys on both targets, and neither may close the dialog.
            QTest::keyClick(okButton(d), Qt::Key_Return);
            QTest::keyClick(d, Qt::Key_Enter);
        } else {
            d->close();
        }
        seen.openAfterAction = d->isVisible();
        seen.answerDuringShow = answerOf(d);
        // A dialog still open is closed with OK so the modal call can return. That is why every
        // staysOpen row expects answer 1.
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

    // Exactly one modal appeared, carrying the text passed in.
    QCOMPARE(modals.messages(), QStringList{text});
    QVERIFY(modals.unexpected().isEmpty());
    QCOMPARE(seen.cancelShown, question);
    QCOMPARE(seen.openAfterAction, staysOpen);
    // No button pressed yet: no answer.
    if (staysOpen)
        QCOMPARE(seen.answerDuringShow, qint16(0));
    QCOMPARE(seen.answer, qint16(answer));
    // The question's result is true only when the closing answer is 1 (OK). Cancel gives 2 and
    // false.
    if (question)
        QCOMPARE(result, answer == 1);
}

void TestConfirmation::eachShowStartsWithoutAnswer()
{
    ModalScript modals;
    // The first question is answered Cancel, which leaves answer 2 behind, to test that the next
    // show does not inherit it.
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
    // The answer reads 0 while the message is up, so each show starts without an answer.
    QCOMPARE(duringMessage, qint16(0));
    QVERIFY(!cancelShown);
    QCOMPARE(afterOk, qint16(1));
}

void TestConfirmation::longMessageIsReadWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");   // "as drawn", "grown", "scrolled" or "sideways"
    // 10 words fit the drawn label, 150 make the dialog grow, and 5000 exceed the screen. The
    // 400-character word cannot wrap, so it forces sideways scrolling.
    QTest::newRow("a few lines: the dialog as drawn") << words(10) << "as drawn";
    QTest::newRow("more lines than the label holds: the dialog grows") << words(150) << "grown";
    QTest::newRow("more than the screen holds: it scrolls") << words(5000) << "scrolled";
    QTest::newRow("a word wider than the screen: it scrolls sideways")
        << QStringLiteral("The file %1 is gone").arg(QString(400, QLatin1Char('x')))
        << "sideways";
}

// A message is never cut off: a longer one than the label as drawn holds makes the dialog
// grow within its screen, and what the screen cannot hold scrolls. The buttons keep their
// places.
void TestConfirmation::longMessageIsReadWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ConfirmationDialog dialog;
    dialog.setMessage(text, true);
    dialog.show();
    // Geometry is checked only after the window is exposed, when its layout has settled.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QLabel *label = message(&dialog);
    auto *area = control<QScrollArea>(&dialog, QStringLiteral("messagearea"));
    QVERIFY(label->wordWrap());
    QVERIFY(label->alignment() & Qt::AlignTop);
    checkReadWhole(&dialog, label, area);
    // A failed QVERIFY inside checkReadWhole returns only from the helper, so the test stops here
    // itself.
    if (QTest::currentTestFailed())
        return;
    const QSize room = formRoom(&dialog);
    QCOMPARE(okButton(&dialog)->geometry(), twipsRect(&dialog, 720, 480, 2175, 1095));
    QCOMPARE(cancelButton(&dialog)->geometry(), twipsRect(&dialog, 4560, 480, 2175, 1095));

    // The message area starts at 600,1920 twips with a size of 6735 x 1335. Its top-left stays
    // there in every row, and only its size changes.
    const QRect drawn = twipsRect(&dialog, 600, 1920, 6735, 1335);
    const QSize drawnForm(twipsToPixels(&dialog, 7770), twipsToPixels(&dialog, 3690));
    QCOMPARE(area->geometry().topLeft(), drawn.topLeft());
    if (shown == QLatin1String("as drawn")) {
        QCOMPARE(area->geometry(), drawn);
        QCOMPARE(dialog.size(), drawnForm);
    } else if (shown == QLatin1String("grown")) {
        QVERIFY2(dialog.height() > drawnForm.height(),
                 qPrintable(QString::number(dialog.height())));
        QVERIFY(dialog.height() < room.height());
        QVERIFY(!area->verticalScrollBar()->isVisible());
    } else if (shown == QLatin1String("scrolled")) {
        // Text that overflows fills the whole room in both directions.
        QCOMPARE(dialog.height(), room.height());
        QCOMPARE(dialog.width(), room.width());
        QVERIFY(area->verticalScrollBar()->isVisible());
        // Wrapped words never need the horizontal bar.
        QVERIFY(!area->horizontalScrollBar()->isVisible());
    } else {
        QCOMPARE(dialog.width(), room.width());
        QVERIFY(area->horizontalScrollBar()->isVisible());
    }
}

void TestConfirmation::messageBoxIsReadWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("question");    // "OK" and "Cancel", else "OK" and the fault's icon
    QTest::addColumn<QString>("shown");    // "one line", "grown", "scrolled" or "sideways"
    QTest::addColumn<int>("key");          // the key pressed then
    QTest::addColumn<int>("answer");       // the button it answers

    // The answer column holds QDialogButtonBox standard-button values as ints, compared with
    // box.answer() at the end.
    const int ok = QDialogButtonBox::Ok;
    const int cancel = QDialogButtonBox::Cancel;
    // Esc answers OK when OK is the only button, but answers Cancel on a question. Enter and
    // Return answer OK in both cases.
    QTest::newRow("a short message: one line, Esc is OK")
        << QStringLiteral("Load times re-calculated") << false << "one line"
        << int(Qt::Key_Escape) << ok;
    QTest::newRow("a question of some lines: the box grows, Esc is Cancel")
        << words(150) << true << "grown" << int(Qt::Key_Escape) << cancel;
    QTest::newRow("more than the screen holds: it scrolls, Enter is OK")
        << words(5000) << false << "scrolled" << int(Qt::Key_Return) << ok;
    QTest::newRow("a question more than the screen holds: it scrolls, Enter is OK")
        << words(5000) << true << "scrolled" << int(Qt::Key_Enter) << ok;
    QTest::newRow("a word wider than the screen: it scrolls sideways")
        << QStringLiteral("The file %1 is gone").arg(QString(400, QLatin1Char('x'))) << false
        << "sideways" << int(Qt::Key_Escape) << ok;
}

// The message box of the system's own kind, whatever its text: its buttons on the screen and
// the text read whole, by scrolling what the screen cannot hold; its keys answer as ever.
void TestConfirmation::messageBoxIsReadWhole()
{
    QFETCH(QString, text);
    QFETCH(bool, question);
    QFETCH(QString, shown);
    QFETCH(int, key);
    QFETCH(int, answer);
    MessageBox box(QStringLiteral("Kessivar"), text,
                   question ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                            : QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok),
                   question ? MessageBox::Icon::None : MessageBox::Icon::Critical);
    QCOMPARE(box.objectName(), QStringLiteral("msgbox"));
    QCOMPARE(box.windowTitle(), QStringLiteral("Kessivar"));
    QCOMPARE(box.text(), text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    auto *label = control<QLabel>(&box, QStringLiteral("messagetext"));
    auto *area = control<QScrollArea>(&box, QStringLiteral("messagearea"));
    checkReadWhole(&box, label, area);
    if (QTest::currentTestFailed())
        return;
    const QSize room = formRoom(&box);
    QStringList buttons;
    // Every push button must be visible and lie wholly inside the box. Their captions are
    // collected in child order for the comparison below.
    for (const QPushButton *button : box.findChildren<QPushButton *>()) {
        buttons.append(button->text());
        QVERIFY(button->isVisible());
        QVERIFY(box.rect().contains(QRect(button->mapTo(&box, QPoint(0, 0)), button->size())));
    }
    const QStringList expected = question ? QStringList{"OK", "Cancel"} : QStringList{"OK"};
    QCOMPARE(buttons, expected);

    const int line = label->fontMetrics().height();
    if (shown == QLatin1String("one line")) {
        // "One line" means the label's height at its current width equals one font line.
        QCOMPARE(label->heightForWidth(label->width()), line);
        QVERIFY(!area->verticalScrollBar()->isVisible());
    } else if (shown == QLatin1String("grown")) {
        // "Grown" means more than two lines shown without scrolling, while still shorter than the
        // room.
        QVERIFY(label->height() > 2 * line);
        QVERIFY(box.height() < room.height());
        QVERIFY(!area->verticalScrollBar()->isVisible());
    } else if (shown == QLatin1String("scrolled")) {
        QCOMPARE(box.height(), room.height());
        QVERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());
    } else {
        QCOMPARE(box.width(), room.width());
        QVERIFY(area->horizontalScrollBar()->isVisible());
    }

    // The key must close the box and give the answer listed in the row.
    QTest::keyClick(&box, Qt::Key(key));
    QVERIFY(!box.isVisible());
    QCOMPARE(int(box.answer()), answer);
}

void TestConfirmation::messageWaitsForItsWork_data()
{
    QTest::addColumn<int>("succeedsAt");   // the try whose work succeeds; 0: none
    QTest::addColumn<bool>("pressOk");     // OK is pressed while it waits
    QTest::addColumn<bool>("otherFault");  // the second try fails otherwise
    QTest::addColumn<bool>("done");
    QTest::newRow("the work succeeds at the third try: the message closes by itself")
        << 3 << false << false << true;
    QTest::newRow("OK before the work succeeds") << 0 << true << false << false;
    QTest::newRow("a try that fails otherwise closes the message, its fault thrown on")
        << 0 << false << true << false;
}

// A message over work that failed tries the work again under it, one try at a time, and
// closes by itself once the work succeeds; OK still closes it.
void TestConfirmation::messageWaitsForItsWork()
{
    QFETCH(int, succeedsAt);
    QFETCH(bool, pressOk);
    QFETCH(bool, otherFault);
    QFETCH(bool, done);
    // The retry variable is set before plainMessageWhile runs, so its retries use the test's
    // setting.
    const ScopedEnv retry(RetryRules::testRetryVariable, "10");
    int tries = 0;
    bool openDuringTries = true;
    QDialog *shown = nullptr;
    ModalScript modals;
    modals.expect([&](QDialog *d) {
        shown = d;
        if (pressOk) {
            // OK is pressed only after at least two tries, which shows the tries really run while
            // the message is up.
            QVERIFY(QTest::qWaitFor([&] { return tries >= 2; }));
            okButton(d)->click();
        }
    });
    const auto work = [&] {
        ++tries;
        // This stays true only if every try runs while the dialog exists and is visible. A try
        // made before the dialog is shown turns it false.
        openDuringTries = openDuringTries && shown && shown->isVisible();
        // In the otherFault row, the second try throws, and the Fault must leave plainMessageWhile
        // with its message unchanged.
        if (otherFault && tries == 2)
            throw Fault(QStringLiteral("The line has no settings row."));
        // tries starts counting at 1, so a succeedsAt of 0 never succeeds.
        return tries == succeedsAt;
    };
    bool result = false;
    QString fault;
    try {
        result = plainMessageWhile(QStringLiteral("The times could not be recalculated."), work);
    } catch (const Fault &e) {
        fault = e.message();
    }
    QCOMPARE(result, done);
    QCOMPARE(modals.messages(), QStringList{"The times could not be recalculated."});
    QVERIFY(modals.unexpected().isEmpty());
    QVERIFY(openDuringTries);
    QCOMPARE(fault, otherFault ? QStringLiteral("The line has no settings row.") : QString());
    // The work must stop at its first success, and after the Fault in the other row, with no
    // further tries.
    if (succeedsAt)
        QCOMPARE(tries, succeedsAt);
    if (otherFault)
        QCOMPARE(tries, 2);
}

QTEST_MAIN(TestConfirmation)
#include "tst_confirmation.moc"
