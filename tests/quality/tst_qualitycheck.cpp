/*
 * Qt Test cases for the quality-check dialog that runQualityCheck shows, driven through a
 * ModalScript that runs queued handlers against each modal dialog as it opens. Each test builds
 * questions with handOver, queues one handler per expected showing through expectDialog, calls
 * runQualityCheck with a TestStation's settings, then checks the returned pass flag and that no
 * queued handler is left pending. Message lines and confirm buttons are found by object name, and
 * a line's state is read from its filled background colour. The QualityCheck model is also checked
 * on its own for how many message slots it keeps.
 */
#include "teststation.h"

#include "quality/qualitycheck.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Background colours the tests read off message lines: red for a line not yet confirmed, green for
// one confirmed.
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);

// Messages are numbered from 1 while lines are zero-based, so message n lands on line n-1; with
// count 0 the list stays empty but the heading is still set.
QualityQuestions handOver(int count)
{
    QualityQuestions questions;
    for (int n = 1; n <= count; ++n)
        questions.qcmsg.append(QStringLiteral("Message %1: check the mounting clips").arg(n));
    questions.qcheading = QStringLiteral("B100  Front bumper  Red");
    return questions;
}

// Returns null when the dialog has no such child, which allRed checks before using it.
QLabel *line(QDialog *d, int k)
{
    return d->findChild<QLabel *>(QStringLiteral("Label5_%1").arg(k));
}

QPushButton *confirmButton(QDialog *d, int k)
{
    return d->findChild<QPushButton *>(QStringLiteral("Command1_%1").arg(k));
}

QColor background(const QLabel *label)
{
    // A label that does not paint its own background yields an invalid QColor, which equals
    // neither red nor green.
    return label->autoFillBackground() ? label->palette().color(QPalette::Window) : QColor();
}

// True when every shown message line is red, as a fresh showing must be.
bool allRed(QDialog *d, int count)
{
    for (int k = 0; k < count; ++k) {
        // The first missing, hidden or non-red line ends the check with false.
        if (!line(d, k) || !line(d, k)->isVisible() || background(line(d, k)) != red)
            return false;
    }
    return true;
}

// Runs the checks on the shown dialog; a failed check must not leave the modal open.
void expectDialog(ModalScript &script, const ModalScript::Handler &handler)
{
    script.expect([handler](QDialog *d) {
        handler(d);
        // A failing QVERIFY or QCOMPARE returns from the handler at once, so OK is never clicked;
        // reject then ends the dialog's event loop so runQualityCheck can return.
        if (d->isVisible())
            d->reject();
    });
}

// Confirms the first `count` lines, then OK.
ModalScript::Handler confirmAllAndOk(int count)
{
    // count is captured by value because the handler is stored in the script and runs after this
    // function has returned.
    return [count](QDialog *d) {
        for (int k = 0; k < count; ++k)
            ModalScript::click(d, QStringLiteral("Command1_%1").arg(k));
        ModalScript::click(d, QStringLiteral("Command2"));
    };
}

} // namespace

class TestQualityCheck : public QObject
{
    Q_OBJECT

private slots:
    void okAnswersWhetherEveryLineIsConfirmed_data();
    void okAnswersWhetherEveryLineIsConfirmed();
    void linesShowTheHandOver();
    void reShowStartsAllRed();
    void closeBoxIsNotPassedAfterAnEarlierPass();
    void tenLinesAreAllReachableOnTheStationScreen();
    void handOverCountIsKeptWithinTheSlots_data();
    void handOverCountIsKeptWithinTheSlots();
    void noMessagesKeepTheFirstLineAndPass_data();
    void noMessagesKeepTheFirstLineAndPass();
    void screenStartFailureEndsTheProgram();
};

// Each row gives the number of lines shown, the line indexes clicked in order, and whether OK
// should report a pass; a line clicked twice still counts once.
void TestQualityCheck::okAnswersWhetherEveryLineIsConfirmed_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("passed");
    QTest::newRow("three, two confirmed") << 3 << QList<int>{0, 2} << false;
    QTest::newRow("three, all confirmed") << 3 << QList<int>{0, 1, 2} << true;
    QTest::newRow("any order, twice on one") << 3 << QList<int>{2, 0, 2, 1} << true;
    QTest::newRow("none confirmed") << 1 << QList<int>{} << false;
    QTest::newRow("ten, the last left") << 10 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << false;
    QTest::newRow("ten, all confirmed") << 10 << QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}
                                        << true;
}

void TestQualityCheck::okAnswersWhetherEveryLineIsConfirmed()
{
    QFETCH(int, count);
    QFETCH(QList<int>, clicks);
    QFETCH(bool, passed);

    TestStation ts;
    const QualityQuestions questions = handOver(count);
    ModalScript script;
    // One letter per line, G or R, taken after the clicks and before OK, for comparison once the
    // dialog has closed.
    QString colours;
    expectDialog(script, [&](QDialog *d) {
        QVERIFY2(allRed(d, count), "a fresh showing starts with every line red");
        for (int k : clicks)
            ModalScript::click(d, QStringLiteral("Command1_%1").arg(k));
        for (int k = 0; k < count; ++k)
            colours += background(line(d, k)) == green ? QLatin1Char('G') : QLatin1Char('R');
        ModalScript::click(d, QStringLiteral("Command2"));
    });

    QCOMPARE(runQualityCheck(ts.settings(), questions), passed);
    QCOMPARE(script.pending(), 0);
    // For three lines and clicks {2, 0, 2, 1} this gives "GGG"; for clicks {0, 2} it gives "GRG",
    // so a second click on a line leaves it green.
    QString expected(count, QLatin1Char('R'));
    for (int k : clicks)
        expected[k] = QLatin1Char('G');
    QCOMPARE(colours, expected);
}

void TestQualityCheck::linesShowTheHandOver()
{
    TestStation ts;
    const QualityQuestions questions = handOver(3);
    ts.settings().mylocation = QStringLiteral("Paint line unload");
    // The cell name is read again from the cell file when the dialog loads.
    ts.writeSetting(QStringLiteral("mycell.txt"), "LINE7\r\nPaint line load\r\nMezzanine\r\n");
    ModalScript script;
    expectDialog(script, [&](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("qc"));
        QCOMPARE(d->windowTitle(), ts.config().caption());
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("Label1"))->text(), questions.qcheading);
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("Label3"))->text(),
                 QStringLiteral("Location :"));
        // Label4 joins the cell file's first line with mylocation from the settings; the cell
        // file's second line is not shown.
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("Label4"))->text(),
                 QStringLiteral("LINE7 Paint line unload"));
        // Only the slots with a message, here the first three, and their buttons are visible; each
        // shown line sits on its button's row.
        for (int k = 0; k < 10; ++k) {
            const bool shown = k < 3;
            QCOMPARE(line(d, k)->isVisible(), shown);
            QCOMPARE(confirmButton(d, k)->isVisible(), shown);
            if (shown) {
                QCOMPARE(line(d, k)->text(), questions.qcmsg.at(k));
                QCOMPARE(confirmButton(d, k)->text(), QStringLiteral("Confirm"));
                QCOMPARE(line(d, k)->y(), confirmButton(d, k)->y());
            }
        }
        QVERIFY(line(d, 0)->y() < line(d, 1)->y() && line(d, 1)->y() < line(d, 2)->y());
        // The second line is set in the form's face and stands a little taller.
        QVERIFY(line(d, 1)->height() > line(d, 0)->height());
        QVERIFY(line(d, 1)->font().bold() && line(d, 0)->font().bold());
        QVERIFY(line(d, 1)->font().family() != line(d, 0)->font().family());
        QCOMPARE(line(d, 2)->font(), line(d, 0)->font());
        d->close();
    });
    // Closing the window instead of pressing OK returns false.
    QCOMPARE(runQualityCheck(ts.settings(), questions), false);
    QCOMPARE(script.pending(), 0);
}

// Two showings of the same questions: the first passes, the second must start red again and fail
// when OK is pressed at once.
void TestQualityCheck::reShowStartsAllRed()
{
    TestStation ts;
    const QualityQuestions questions = handOver(4);
    ModalScript script;
    expectDialog(script, confirmAllAndOk(4));
    bool redAgain = false;
    expectDialog(script, [&](QDialog *d) {
        redAgain = allRed(d, 4);
        ModalScript::click(d, QStringLiteral("Command2"));
    });
    QCOMPARE(runQualityCheck(ts.settings(), questions), true);
    QCOMPARE(runQualityCheck(ts.settings(), questions), false);
    QVERIFY2(redAgain, "the second showing kept lines confirmed in the first");
}

// Confirming every line and then closing the window returns false, even though the earlier call
// passed.
void TestQualityCheck::closeBoxIsNotPassedAfterAnEarlierPass()
{
    TestStation ts;
    const QualityQuestions questions = handOver(2);
    ModalScript script;
    expectDialog(script, confirmAllAndOk(2));
    // Every line confirmed, then the window closed without OK.
    expectDialog(script, [](QDialog *d) {
        ModalScript::click(d, QStringLiteral("Command1_0"));
        ModalScript::click(d, QStringLiteral("Command1_1"));
        d->close();
    });
    QCOMPARE(runQualityCheck(ts.settings(), questions), true);
    QCOMPARE(runQualityCheck(ts.settings(), questions), false);
    QCOMPARE(script.pending(), 0);
}

// Ten lines, the most the dialog has slots for, must fit a 1024 x 768 screen with every control
// visible and unobstructed.
void TestQualityCheck::tenLinesAreAllReachableOnTheStationScreen()
{
    TestStation ts;
    const QualityQuestions questions = handOver(10);
    ModalScript script;
    expectDialog(script, [](QDialog *d) {
        // Room is left for the title bar and border of the window.
        QVERIFY2(d->frameGeometry().width() <= 1024 && d->height() + 40 <= 768,
                 qPrintable(QStringLiteral("dialog of %1 x %2 pixels")
                                .arg(d->width()).arg(d->height())));
        QList<QWidget *> shown;
        for (QWidget *w : d->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible())
                shown.append(w);
        }
        QCOMPARE(shown.size(), 10 + 10 + 5);   // lines, buttons, Label1/3/4, Picture2, OK
        // Each shown widget must lie inside the dialog and overlap no other; the nested loop
        // compares every pair.
        for (QWidget *w : shown) {
            QVERIFY2(d->rect().contains(w->geometry()), qPrintable(w->objectName()));
            for (QWidget *other : shown) {
                QVERIFY2(w == other || !w->geometry().intersects(other->geometry()),
                         qPrintable(w->objectName() + QStringLiteral(" covers ")
                                    + other->objectName()));
            }
        }
        for (int k = 0; k < 10; ++k) {
            QPushButton *button = confirmButton(d, k);
            // childAt at a button's centre must return the button itself, so nothing stacked above
            // it takes the click.
            QCOMPARE(d->childAt(button->geometry().center()), button);
            QVERIFY(line(d, k)->isVisible());
        }
        confirmAllAndOk(10)(d);
    });
    QCOMPARE(runQualityCheck(ts.settings(), questions), true);
}

// qccount is the number of messages handed over and lines the number the model keeps; twelve are
// cut to the ten slots.
void TestQualityCheck::handOverCountIsKeptWithinTheSlots_data()
{
    QTest::addColumn<int>("qccount");
    QTest::addColumn<int>("lines");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("beyond the last slot") << 12 << 10;
}

void TestQualityCheck::handOverCountIsKeptWithinTheSlots()
{
    QFETCH(int, qccount);
    QFETCH(int, lines);
    const QualityQuestions questions = handOver(qccount);
    // The model is built straight from the message list, with no dialog shown.
    QualityCheck check(questions.qcmsg);
    QCOMPARE(check.count(), lines);
    // With no lines the test expects message(-1) to give an empty QString.
    QCOMPARE(check.message(lines - 1), lines ? questions.qcmsg.at(lines - 1) : QString());
    // Nothing to confirm passes; the callers never show the dialog then.
    QCOMPARE(check.passed(), lines == 0);
    for (int k = 0; k < lines; ++k)
        check.confirm(k);
    // One past the last slot, for example confirm(10) with ten lines; the test expects it to leave
    // the pass in place.
    check.confirm(lines);
    QVERIFY(check.passed());
}

void TestQualityCheck::noMessagesKeepTheFirstLineAndPass_data()
{
    QTest::addColumn<bool>("confirmFirst");
    QTest::newRow("OK at once") << false;
    QTest::newRow("Confirm, then OK") << true;
}

// With no messages the dialog keeps its first, empty line and OK still passes.
void TestQualityCheck::noMessagesKeepTheFirstLineAndPass()
{
    QFETCH(bool, confirmFirst);
    TestStation ts;
    const QualityQuestions questions = handOver(0);
    ModalScript script;
    QColor afterConfirm;
    expectDialog(script, [&](QDialog *d) {
        // The form's own first line and its "Confirm" stay; the second line and the rest do
        // not show.
        QVERIFY(line(d, 0)->isVisible());
        QVERIFY(confirmButton(d, 0)->isVisible());
        QCOMPARE(line(d, 0)->text(), QString());
        QCOMPARE(line(d, 0)->y(), confirmButton(d, 0)->y());
        // Unlike a shown message line, this line does not start red.
        QVERIFY(background(line(d, 0)) != red);
        for (int k = 1; k < 10; ++k) {
            QVERIFY(!line(d, k)->isVisible());
            QVERIFY(!confirmButton(d, k)->isVisible());
        }
        if (confirmFirst) {
            ModalScript::click(d, QStringLiteral("Command1_0"));
            afterConfirm = background(line(d, 0));
        }
        ModalScript::click(d, QStringLiteral("Command2"));
    });
    QCOMPARE(runQualityCheck(ts.settings(), questions), true);
    QCOMPARE(script.pending(), 0);
    // Confirming the empty first line still turns it green.
    if (confirmFirst)
        QCOMPARE(afterConfirm, green);
}

void TestQualityCheck::screenStartFailureEndsTheProgram()
{
    TestStation ts;
    const QualityQuestions questions = handOver(1);
    // With this settings file removed, runQualityCheck must fail fatally before any dialog opens,
    // so no handler is queued and none runs unexpected.
    ts.removeSetting(QStringLiteral("veskdrive.txt"));
    ModalScript script;
    QVERIFY(failsFatally([&] { runQualityCheck(ts.settings(), questions); }));
    QVERIFY(script.unexpected().isEmpty());
}

QTEST_MAIN(TestQualityCheck)
#include "tst_qualitycheck.moc"
