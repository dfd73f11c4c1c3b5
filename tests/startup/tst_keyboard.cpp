/*
 * Tests the on-screen keyboard. It covers KeyboardEditor's response to key presses by index, where
 * KeyboardForm places its buttons and lines in twips, and how runKeyboard shows the form modally
 * and hands back the typed text or nothing. Keys are named by caption and turned into indexes
 * through KeyboardEditor::caption, then into the form's "Command1_<index>" object names. editLine
 * shows the text with "_" at the cursor. maskLine shows one "*" per character with the cursor in
 * the same place.
 */
#include "teststation.h"

#include "platform/screenunits.h"
#include "startup/keyboard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Keys by their captions, as an operator would name them.
int keyIndex(const QString &caption)
{
    // This is a linear search over all KeyCount captions. An unknown caption aborts the run
    // through qFatal, so a misspelt key cannot pass silently.
    for (int key = 0; key < KeyboardEditor::KeyCount; ++key) {
        if (KeyboardEditor::caption(key) == caption)
            return key;
    }
    qFatal("no key %s", qPrintable(caption));
    return -1;
}

QString keyName(const QString &caption)
{
    return QStringLiteral("Command1_%1").arg(keyIndex(caption));
}

QString lineText(QDialog *dialog, const char *name)
{
    auto *line = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
    // A missing line yields "<no Text1>" or similar, so the comparison fails naming the missing
    // line instead of dereferencing null.
    return line ? line->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void keySequences_data();
    void keySequences();
    void keysAfterOkDoNothing();
    void formLayout_data();
    void formLayout();
    void passwordOnTheForm();
    void commentOnTheForm();
    void closeBoxHandsNothingBack();
};

void TestKeyboard::keySequences_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("editLine");
    QTest::addColumn<QString>("maskLine");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("text");

    const int full = int(KeyboardMode::Full);
    const int digits = int(KeyboardMode::DigitsOnly);
    // On opening, the cursor sits after the last character: "ab" shows as "ab_".
    QTest::newRow("opened on ab") << full << "ab" << QStringList{} << "ab_" << "**_" << false
                                  << "ab";
    QTest::newRow("<< moves left") << full << "ab" << QStringList{"<<"} << "a_b" << "*_*"
                                   << false << "ab";
    QTest::newRow("X inserts x") << full << "ab" << QStringList{"<<", "X"} << "ax_b" << "**_*"
                                 << false << "axb";
    QTest::newRow(">> moves right") << full << "ab" << QStringList{"<<", "X", ">>"} << "axb_"
                                    << "***_" << false << "axb";
    QTest::newRow("OK hands back") << full << "ab" << QStringList{"<<", "X", ">>", "OK"}
                                   << "axb_" << "***_" << true << "axb";
    // Moving past either end and deleting past either end leave the text and cursor unchanged.
    QTest::newRow("<< at start") << full << "ab" << QStringList{"<<", "<<", "<<"} << "_ab"
                                 << "_**" << false << "ab";
    QTest::newRow(">> at end") << full << "ab" << QStringList{">>"} << "ab_" << "**_" << false
                               << "ab";
    QTest::newRow("Del at end") << full << "ab" << QStringList{"Del"} << "ab_" << "**_"
                                << false << "ab";
    QTest::newRow("BackS at start") << full << "ab" << QStringList{"<<", "<<", "<-BackS"}
                                    << "_ab" << "_**" << false << "ab";
    QTest::newRow("Del in the middle") << full << "abc" << QStringList{"<<", "<<", "Del"}
                                       << "a_c" << "*_*" << false << "ac";
    QTest::newRow("BackS in the middle") << full << "abc" << QStringList{"<<", "<-BackS"}
                                         << "a_c" << "*_*" << false << "ac";
    QTest::newRow("digit before 0") << full << "a0" << QStringList{"<<", "5"} << "a5_0"
                                    << "**_*" << false << "a50";
    QTest::newRow("letter before bc") << full << "abc" << QStringList{"<<", "<<", "X"}
                                      << "ax_bc" << "**_**" << false << "axbc";
    // Letter keys insert lower case, so A then Z type "az".
    QTest::newRow("A and Z are small") << full << "" << QStringList{"A", "Z"} << "az_" << "**_"
                                       << false << "az";
    QTest::newRow("every digit and Space") << full << ""
                                           << QStringList{"1", "2", "3", "4", "5", "6", "7",
                                                          "8", "9", "0", "Space"}
                                           << "1234567890 _" << "***********_" << false
                                           << "1234567890 ";
    // In digits mode, the letter keys A, Q and Z are ignored while the digits, Space and OK still
    // work, so the result is "1 0".
    QTest::newRow("digits mode ignores letters")
        << digits << "" << QStringList{"A", "1", "Q", "Space", "0", "Z", "OK"} << "1 0_"
        << "***_" << true << "1 0";
    QTest::newRow("digits mode still edits") << digits << "12" << QStringList{"<<", "<-BackS"}
                                             << "_2" << "_*" << false << "2";
    QTest::newRow("OK on empty") << full << "" << QStringList{"OK"} << "_" << "_" << true << "";
    // A typed "_" looks like the cursor in editLine "a_x_b". The mask "***_*" shows the cursor is
    // the second one.
    QTest::newRow("text holding _") << full << "a_b" << QStringList{"<<", "X", "OK"} << "a_x_b"
                                    << "***_*" << true << "a_xb";
}

void TestKeyboard::keySequences()
{
    QFETCH(int, mode);
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QString, editLine);
    QFETCH(QString, maskLine);
    QFETCH(bool, finished);
    QFETCH(QString, text);

    KeyboardEditor editor(KeyboardMode(mode), start);
    bool okPressed = false;
    for (const QString &key : keys)
        okPressed = editor.press(keyIndex(key)) || okPressed;
    QCOMPARE(editor.editLine(), editLine);
    QCOMPARE(editor.maskLine(), maskLine);
    QCOMPARE(editor.finished(), finished);
    QCOMPARE(okPressed, finished);
    QCOMPARE(editor.text(), text);
}

void TestKeyboard::keysAfterOkDoNothing()
{
    KeyboardEditor editor(KeyboardMode::Full, QStringLiteral("ab"));
    // Only the OK press returns true. After it, letters, BackSpace and the out-of-range index
    // KeyCount all return false and leave the text unchanged.
    QVERIFY(editor.press(KeyboardEditor::Ok));
    QVERIFY(!editor.press(keyIndex(QStringLiteral("C"))));
    QVERIFY(!editor.press(KeyboardEditor::BackSpace));
    QVERIFY(!editor.press(KeyboardEditor::KeyCount));   // no such key
    QCOMPARE(editor.text(), QStringLiteral("ab"));
}

void TestKeyboard::formLayout_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    // The rows sample the ends of each key row. Rectangles are x, y, width, height in twips.
    QTest::newRow("<<") << "<<" << QRect(480, 2040, 855, 615);
    QTest::newRow("Space") << "Space" << QRect(3240, 2040, 3975, 615);
    QTest::newRow("<-BackS") << "<-BackS" << QRect(8280, 2040, 1695, 615);
    QTest::newRow("7") << "7" << QRect(10920, 2160, 855, 615);
    QTest::newRow("9") << "9" << QRect(12840, 2160, 855, 615);
    QTest::newRow("Q") << "Q" << QRect(360, 3000, 855, 615);
    QTest::newRow("P") << "P" << QRect(9000, 3000, 855, 615);
    QTest::newRow("5") << "5" << QRect(11880, 3000, 855, 615);
    QTest::newRow("A") << "A" << QRect(840, 3720, 855, 615);
    QTest::newRow("L") << "L" << QRect(8520, 3720, 855, 615);
    QTest::newRow("1") << "1" << QRect(10920, 3840, 855, 615);
    QTest::newRow("Z") << "Z" << QRect(1320, 4440, 855, 615);
    QTest::newRow("M") << "M" << QRect(7080, 4440, 855, 615);
    QTest::newRow("OK") << "OK" << QRect(8520, 4440, 1695, 615);
    QTest::newRow("0") << "0" << QRect(10920, 4680, 1815, 615);
    QTest::newRow("Del") << "Del" << QRect(12840, 4680, 855, 615);
}

void TestKeyboard::formLayout()
{
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    KeyboardForm form(KeyboardRequest{});
    QCOMPARE(form.objectName(), QStringLiteral("keyb"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Keyboard"));
    // The form has one push button per key and no others.
    QCOMPARE(form.findChildren<QPushButton *>().size(), KeyboardEditor::KeyCount);
    auto *key = form.findChild<QPushButton *>(keyName(caption));
    QVERIFY2(key, qPrintable(caption));
    QCOMPARE(key->text(), caption);
    QCOMPARE(key->geometry(),
             twipsRect(&form, twips.x(), twips.y(), twips.width(), twips.height()));
    auto *text1 = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *text2 = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
    QVERIFY(text1 && text2);
    QVERIFY(text1->isReadOnly());
    QCOMPARE(text1->geometry(), twipsRect(&form, 600, 240, 13215, 1575));
    // Text2, the mask line, lies exactly over Text1.
    QCOMPARE(text2->geometry(), text1->geometry());
}

void TestKeyboard::passwordOnTheForm()
{
    ModalScript script;
    QString firstMask;
    QString editLine;
    QString maskLine;
    bool maskShown = false;
    script.expect([&](QDialog *d) {
        // A password started empty shows just the cursor in its mask.
        firstMask = lineText(d, "Text2");
        ModalScript::click(d, keyName(QStringLiteral("H")));
        ModalScript::click(d, keyName(QStringLiteral("I")));
        editLine = lineText(d, "Text1");
        maskLine = lineText(d, "Text2");
        maskShown = d->findChild<QLineEdit *>(QStringLiteral("Text2"))->isVisible();
        ModalScript::click(d, keyName(QStringLiteral("OK")));
    });
    const std::optional<QString> typed =
        runKeyboard(KeyboardRequest{KeyboardMode::Full, QString(), true});
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(typed, std::optional<QString>(QStringLiteral("hi")));
    QCOMPARE(firstMask, QStringLiteral("_"));
    QCOMPARE(editLine, QStringLiteral("hi_"));
    QCOMPARE(maskLine, QStringLiteral("**_"));
    QVERIFY(maskShown);
}

void TestKeyboard::commentOnTheForm()
{
    ModalScript script;
    QString firstLine;
    bool maskShown = true;
    script.expect([&](QDialog *d) {
        firstLine = lineText(d, "Text1");
        maskShown = d->findChild<QLineEdit *>(QStringLiteral("Text2"))->isVisible();
        for (const char *key : {"<<", "X", ">>", "OK"})
            ModalScript::click(d, keyName(QString::fromLatin1(key)));
    });
    const std::optional<QString> typed =
        runKeyboard(KeyboardRequest{KeyboardMode::Full, QStringLiteral("ab"), false});
    QCOMPARE(firstLine, QStringLiteral("ab_"));
    QVERIFY(!maskShown);
    QCOMPARE(typed, std::optional<QString>(QStringLiteral("axb")));
}

void TestKeyboard::closeBoxHandsNothingBack()
{
    ModalScript script;
    script.expect([](QDialog *d) {
        ModalScript::click(d, keyName(QStringLiteral("5")));
        // Leaving through the close box, even after typing "5", hands back nothing rather than
        // "125".
        d->close();
    });
    const std::optional<QString> typed =
        runKeyboard(KeyboardRequest{KeyboardMode::DigitsOnly, QStringLiteral("12"), false});
    QVERIFY(!typed);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
