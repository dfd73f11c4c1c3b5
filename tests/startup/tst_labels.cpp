#include "fulldisk.h"
#include "imitatedprinting.h"
#include "privatecups.h"
#include "scopedenv.h"
#include "teststation.h"

#include "platform/clock.h"
#include "platform/printers.h"
#include "platform/station.h"
#include "startup/labels.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPageSize>
#include <QSizeF>
#include <QRegularExpression>
#include <QtEndian>
#include <QTest>

namespace {

const QDateTime fifthOfMarch = QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9));

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The station as the sign-in load and Log in leave it, with the test's label folder and a
// printer.
void signIn(TestStation &ts)
{
    ts.settings().labeldrive = ts.labelFolder() + QLatin1Char('/');
    ts.settings().myprinter = QStringLiteral("TestPrinter");
    ts.settings().printsToPdf = false;
    readLabelLayout(ts.settings());
    readPrintFolder(ts.settings());
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The rows (top, bottom) and the leftmost column that hold ink within rows [from, to).
struct Ink
{
    int top = -1;
    int bottom = -1;
    int left = -1;
};

Ink inkBetween(const QImage &image, int from, int to)
{
    Ink ink;
    for (int y = from; y < to && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
            if (ink.left < 0 || x < ink.left)
                ink.left = x;
        }
    }
    return ink;
}


// The bodies of a PDF's streams, inflated where they are compressed (the zlib data of a
// FlateDecode stream, given the length prefix that qUncompress reads).
QList<QByteArray> pdfStreams(const QByteArray &pdf)
{
    static const QRegularExpression start(QStringLiteral("stream\\r?\\n"));
    QList<QByteArray> streams;
    const QString text = QString::fromLatin1(pdf);
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() >= 3 && text.mid(m.capturedStart() - 3, 3) == QLatin1String("end"))
            continue;
        const qsizetype from = m.capturedEnd();
        const qsizetype to = pdf.indexOf("endstream", from);
        if (to < 0)
            break;
        const QByteArray body = pdf.mid(from, to - from);
        if (!body.startsWith('\x78')) {   // no zlib header: written plain
            streams.append(body);
            continue;
        }
        QByteArray sized(4, '\0');
        qToBigEndian<quint32>(quint32(body.size() * 8 + 1024), sized.data());
        streams.append(qUncompress(sized + body));
    }
    return streams;
}

// One run of text on a PDF page: what it says, its size and where its baseline starts, in
// the page's device units.
struct PdfText
{
    QString text;
    double size = 0;
    double x = 0;
    double y = 0;
};

// The text runs of a PDF as Qt writes them: each BT ... ET block sets its font and size with
// Tf, moves with Td and shows two-byte glyph codes with Tj; the codes are read back through
// the ToUnicode maps (one font family on the page, so their codes do not clash).
QList<PdfText> pdfTextRuns(const QByteArray &pdf)
{
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]{4})>\\s*<([0-9A-Fa-f]{4})>\\s*\\[([^\\]]*)\\]"));
    static const QRegularExpression single(
        QStringLiteral("<([0-9A-Fa-f]{4})>\\s*<([0-9A-Fa-f]{4})>\\s*<([0-9A-Fa-f]{4})>"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    static const QRegularExpression block(QStringLiteral("BT(.*?)ET"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression font(QStringLiteral("/\\S+ ([0-9.]+) Tf"));
    static const QRegularExpression move(QStringLiteral("(-?[0-9.]+) (-?[0-9.]+) Td"));
    static const QRegularExpression shown(QStringLiteral("<([0-9A-Fa-f]+)> Tj"));

    QHash<uint, QChar> unicode;
    const QList<QByteArray> streams = pdfStreams(pdf);
    for (const QByteArray &stream : streams) {
        const QString cmap = QString::fromLatin1(stream);
        if (!cmap.contains(QLatin1String("begincmap")))
            continue;
        for (auto it = single.globalMatch(cmap); it.hasNext();) {
            const auto m = it.next();
            const uint first = m.captured(1).toUInt(nullptr, 16);
            const uint last = m.captured(2).toUInt(nullptr, 16);
            for (uint code = first; code <= last; ++code)
                unicode.insert(code, QChar(m.captured(3).toUInt(nullptr, 16) + code - first));
        }
        for (auto it = range.globalMatch(cmap); it.hasNext();) {
            const auto m = it.next();
            uint code = m.captured(1).toUInt(nullptr, 16);
            for (auto each = hex.globalMatch(m.captured(3)); each.hasNext(); ++code)
                unicode.insert(code, QChar(each.next().captured(1).toUInt(nullptr, 16)));
        }
    }
    QList<PdfText> runs;
    for (const QByteArray &stream : streams) {
        const QString content = QString::fromLatin1(stream);
        for (auto it = block.globalMatch(content); it.hasNext();) {
            const QString body = it.next().captured(1);
            PdfText run;
            run.size = font.match(body).captured(1).toDouble();
            const QRegularExpressionMatch at = move.match(body);
            run.x = at.captured(1).toDouble();
            run.y = -at.captured(2).toDouble();   // Qt writes the page upside down (Tm 1 0 0 -1)
            for (auto glyphs = shown.globalMatch(body); glyphs.hasNext();) {
                const QString codes = glyphs.next().captured(1);
                for (int i = 0; i + 4 <= codes.size(); i += 4)
                    run.text.append(unicode.value(codes.mid(i, 4).toUInt(nullptr, 16), '?'));
            }
            // The blank's glyph is mapped back to a tab, the first character that shares it.
            run.text.replace(QLatin1Char('\t'), QLatin1Char(' '));
            runs.append(run);
        }
    }
    return runs;
}
} // namespace

class TestLabels : public QObject
{
    Q_OBJECT
private slots:

    void jobLine_data();
    void jobLine();
    void jobFileNameAndBytes();
    void windowsFormLabelFolder();
    void printerNameIsMadeSafe_data();
    void printerNameIsMadeSafe();
    void secondJobReplacesTheFirst();
    void jobErrors_data();
    void jobErrors();
    void jobNotWrittenNamesEveryPart_data();
    void jobNotWrittenNamesEveryPart();
    void numberText();
    void labelLayoutOnThePage();
    void printCapturedAsPdf();
    void printWithoutPrinterGoesToPrintFolder();
    void printErrors();
    void unknownPrinterIsNotChosen();
    void printerAnswers_data();
    void printerAnswers();
    void printerLookedUpOncePerSignIn();
    void silentServerWaitedForOncePerAction_data();
    void silentServerWaitedForOncePerAction();
    void printedOnTheQueuesOwnPaper();
    void fullDiskKeepsEarlierFiles();
};

void TestLabels::jobLine_data()
{
    QTest::addColumn<QStringList>("fields");   // id, description, colour, marker, code
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("line");
    const QDate march = fifthOfMarch.date();
    QTest::newRow("unloaded part") << QStringList{"1234", "Door LH", "Red", "", "5678"} << march
                                   << "1234|Door LH|Red||05-Mar-2024|5678";
    QTest::newRow("relabelled part")
        << QStringList{"77", "Bumper", "Blue", "****RL****", "B-1"} << march
        << "77|Bumper|Blue|****RL****|05-Mar-2024|B-1";
    QTest::newRow("| in a field cannot add a field")
        << QStringList{"1234", "Door|LH", "Red", "", "56|78"} << march
        << "1234|Door/LH|Red||05-Mar-2024|56/78";
    QTest::newRow("line breaks cannot add a line")
        << QStringList{"1234", "Door\r\nLH", "Red\nBlue", "", "5678\r"} << march
        << "1234|Door LH|Red Blue||05-Mar-2024|5678 ";
    QTest::newRow("empty fields") << QStringList{"1", "", "", "", ""} << march
                                  << "1||||05-Mar-2024|";
    // Three letters in every month, September too.
    QTest::newRow("September") << QStringList{"1234", "Door LH", "Red", "", "5678"}
                               << QDate(2024, 9, 5) << "1234|Door LH|Red||05-Sep-2024|5678";
    QTest::newRow("December") << QStringList{"9", "Sill", "Red", "", "S1"}
                              << QDate(2023, 12, 31) << "9|Sill|Red||31-Dec-2023|S1";
}

void TestLabels::jobLine()
{
    QFETCH(QStringList, fields);
    QFETCH(QDate, day);
    QFETCH(QString, line);
    Clock::pin(QDateTime(day, fifthOfMarch.time()));
    LabelJob job;
    job.writelabel(fields[0], fields[1], fields[2], fields[3], fields[4]);
    Clock::release();
    QCOMPARE(job.lines(), QStringList{line});
}

void TestLabels::jobFileNameAndBytes()
{
    TestStation ts;
    signIn(ts);
    Clock::pin(fifthOfMarch);
    LabelJob job;
    job.writelabel(QStringLiteral("1234"), QStringLiteral("Door LH"), QStringLiteral("Red"),
                   QString(), QStringLiteral("5678"));
    job.writelabel(QStringLiteral("1235"), QStringLiteral("Door RH"),
                   QString::fromUtf8("Crème"), QString(), QStringLiteral("5679"));
    const LabelResult result = job.save(ts.settings(), QStringLiteral("1234"));
    QVERIFY2(result.ok(), qPrintable(result.error));

    const QString expected =
        QDir(ts.labelFolder()).filePath(QStringLiteral("TestPrinter_1234.txt"));
    QCOMPARE(QDir::cleanPath(result.file), expected);
    // Windows-1252, CR LF after every line, and no temporary file left beside it.
    QCOMPARE(readFile(expected), QByteArray("1234|Door LH|Red||05-Mar-2024|5678\r\n"
                                            "1235|Door RH|Cr\xe8me||05-Mar-2024|5679\r\n"));
    QCOMPARE(filesIn(ts.labelFolder()), QStringList{"TestPrinter_1234.txt"});
}

void TestLabels::windowsFormLabelFolder()
{
    TestStation ts;
    const ScopedEnv driveRoot("FLOORTRACKER_DRIVE_ROOT", ts.root().toUtf8());
    QDir(ts.root()).mkpath(QStringLiteral("c/labels"));
    LabelJob job;
    job.writelabel(QStringLiteral("9"), QStringLiteral("Mirror"), QStringLiteral("Red"),
                   QString(), QStringLiteral("M1"));
    // With and without the final separator the file lands in the label folder itself.
    const LabelResult withSeparator = job.save(QStringLiteral("C:\\labels\\"),
                                               QStringLiteral("HP1"), QStringLiteral("9"));
    const LabelResult withoutSeparator = job.save(QStringLiteral("C:\\labels"),
                                                  QStringLiteral("HP2"), QStringLiteral("9"));
    QVERIFY2(withSeparator.ok(), qPrintable(withSeparator.error));
    QVERIFY2(withoutSeparator.ok(), qPrintable(withoutSeparator.error));
    QCOMPARE(filesIn(ts.root() + QStringLiteral("/c/labels")),
             (QStringList{"HP1_9.txt", "HP2_9.txt"}));
}

void TestLabels::printerNameIsMadeSafe_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Zebra 1" << "Zebra 1_55.txt";
    QTest::newRow("climbs out") << "..\\..\\settings" << ".._.._settings_55.txt";
    QTest::newRow("host path") << "/etc/passwd" << "_etc_passwd_55.txt";
    QTest::newRow("network printer") << "\\\\server\\Zebra" << "__server_Zebra_55.txt";
    QTest::newRow("drive and wildcards") << "C:*?\"<>|" << "C________55.txt";
    QTest::newRow("control characters") << "a\tb\nc" << "a_b_c_55.txt";
}

void TestLabels::printerNameIsMadeSafe()
{
    QFETCH(QString, printer);
    QFETCH(QString, fileName);
    TestStation ts;
    signIn(ts);
    QCOMPARE(labelJobFileName(QStringLiteral("C:\\labels\\"), printer, QStringLiteral("55")),
             QStringLiteral("C:\\labels\\") + fileName);

    LabelJob job;
    job.writelabel(QStringLiteral("55"), QStringLiteral("Sill"), QStringLiteral("Red"), QString(),
                   QStringLiteral("S1"));
    const LabelResult result = job.save(ts.settings().labeldrive, printer, QStringLiteral("55"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(filesIn(ts.labelFolder()), QStringList{fileName});
}

void TestLabels::secondJobReplacesTheFirst()
{
    TestStation ts;
    signIn(ts);
    Clock::pin(fifthOfMarch);
    LabelJob first;
    first.writelabel(QStringLiteral("1234"), QStringLiteral("Door LH"), QStringLiteral("Red"),
                     QString(), QStringLiteral("5678"));
    first.writelabel(QStringLiteral("1235"), QStringLiteral("Door RH"), QStringLiteral("Red"),
                     QString(), QStringLiteral("5679"));
    QVERIFY(first.save(ts.settings(), QStringLiteral("1234")).ok());

    Clock::pin(fifthOfMarch.addDays(1));
    LabelJob second;
    second.writelabel(QStringLiteral("1234"), QStringLiteral("Door LH"), QStringLiteral("Blue"),
                      QString(), QStringLiteral("5678"));
    const LabelResult result = second.save(ts.settings(), QStringLiteral("1234"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(readFile(result.file), QByteArray("1234|Door LH|Blue||06-Mar-2024|5678\r\n"));
    QCOMPARE(filesIn(ts.labelFolder()).size(), 1);
}

void TestLabels::jobErrors_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("messagePart");   // "<root>": the station's folder
    QTest::newRow("no label folder set") << "empty" << "no label folder";
    QTest::newRow("label folder missing")
        << "missing" << "the label folder \"<root>/nolabels\" was not found";
    // The file is named as it was opened, not as the settings' form joined to a host path.
    QTest::newRow("file cannot be written")
        << "blocked" << "the file \"<root>/labels/TestPrinter_1234.txt\" could not be written (";
    QTest::newRow("file cannot be written, label folder without its separator")
        << "blocked, no separator"
        << "the file \"<root>/labels/TestPrinter_1234.txt\" could not be written (";
    QTest::newRow("file cannot be written, Windows-form label folder")
        << "blocked, C:\\labels"
        << "the file \"<root>/c/labels/TestPrinter_1234.txt\" "
           "(C:\\labels\\TestPrinter_1234.txt) could not be written (";
}

void TestLabels::jobErrors()
{
    QFETCH(QString, problem);
    QFETCH(QString, messagePart);
    TestStation ts;
    signIn(ts);
    const ScopedEnv driveRoot("FLOORTRACKER_DRIVE_ROOT", ts.root().toUtf8());
    messagePart.replace(QStringLiteral("<root>"), ts.root());
    QString labels = ts.labelFolder();
    if (problem == QLatin1String("empty")) {
        ts.settings().labeldrive.clear();
    } else if (problem == QLatin1String("missing")) {
        ts.settings().labeldrive = ts.root() + QStringLiteral("/nolabels/");
    } else {
        if (problem.endsWith(QLatin1String("C:\\labels"))) {
            labels = ts.root() + QStringLiteral("/c/labels");
            QVERIFY(QDir().mkpath(labels));
            ts.settings().labeldrive = QStringLiteral("C:\\labels");
        } else if (problem.endsWith(QLatin1String("no separator"))) {
            ts.settings().labeldrive = labels;
        }
        // A folder in the place of the file: the rename into place must fail.
        QVERIFY(QDir(labels).mkdir(QStringLiteral("TestPrinter_1234.txt")));
    }

    LabelJob job;
    job.writelabel(QStringLiteral("1234"), QStringLiteral("Door LH"), QStringLiteral("Red"),
                   QString(), QStringLiteral("5678"));
    const LabelResult result = job.save(ts.settings(), QStringLiteral("1234"));
    QVERIFY(!result.ok());
    QVERIFY2(result.error.contains(messagePart), qPrintable(result.error));
    QVERIFY2(result.error.contains(QLatin1String("1234")), qPrintable(result.error));
    // Nothing half-written is left in the label folder.
    const QStringList left = filesIn(labels);
    QVERIFY2(left.isEmpty() || left == QStringList{"TestPrinter_1234.txt"},
             qPrintable(left.join(QLatin1Char(','))));
    QVERIFY(!QFileInfo(QDir(labels).filePath("TestPrinter_1234.txt")).isFile());
}

void TestLabels::jobNotWrittenNamesEveryPart_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("opening");
    QTest::newRow("one part") << QStringList{"3"} << "The label for part 3 was not written";
    QTest::newRow("two parts") << QStringList{"3", "4"}
                               << "The 2 labels for parts 3 and 4 were not written";
    QTest::newRow("three apart") << QStringList{"3", "5", "9"}
                                 << "The 3 labels for parts 3, 5 and 9 were not written";
    QTest::newRow("a run") << QStringList{"3", "4", "5"}
                           << "The 3 labels for parts 3 to 5 were not written";
    QTest::newRow("parts and runs")
        << QStringList{"3", "4", "7", "8", "9", "10", "12", "20", "21", "22"}
        << "The 10 labels for parts 3, 4, 7 to 10, 12 and 20 to 22 were not written";
    QStringList longJig;
    for (int id = 101; id <= 124; ++id)
        longJig.append(QString::number(id));
    QTest::newRow("a long jig")
        << longJig << "The 24 labels for parts 101 to 124 were not written";
}

// A job that could not be written names every part whose line it would have held: each of
// them still needs its label.
void TestLabels::jobNotWrittenNamesEveryPart()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, opening);
    TestStation ts;
    signIn(ts);
    ts.settings().labeldrive = ts.root() + QStringLiteral("/nolabels/");
    LabelJob job;
    for (const QString &id : parts)
        job.writelabel(id, QStringLiteral("Door LH"), QStringLiteral("Red"), QString(),
                       QStringLiteral("5678"));
    const LabelResult result = job.save(ts.settings(), parts.first());
    QCOMPARE(result.error, QStringLiteral("%1: the label folder \"%2/nolabels\" was not found.")
                               .arg(opening, ts.root()));
}

void TestLabels::numberText()
{
    QCOMPARE(labelNumberText(1234), QStringLiteral(" 1234 "));
    QCOMPARE(labelNumberText(0), QStringLiteral(" 0 "));
    QCOMPARE(labelNumberText(-5), QStringLiteral("-5 "));
}

void TestLabels::labelLayoutOnThePage()
{
    TestStation ts;
    signIn(ts);   // Arial 28 at 300,300 twips; Arial 14 at 300,1100 twips
    QCOMPARE(ts.settings().labelLayout.labelsize1, qint16(28));
    QCOMPARE(ts.settings().labelLayout.labely2, qint16(1100));

    // 144 dots to the inch: 10 twips a dot.
    const int dpi = 144;
    QImage page(600, 300, QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(dpi / 0.0254));
    page.setDotsPerMeterY(qRound(dpi / 0.0254));
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        drawLabel(painter, dpi, ts.settings().labelLayout, 1234, QStringLiteral("Door LH"));
    }
    const Ink number = inkBetween(page, 0, 105);
    const Ink text = inkBetween(page, 105, page.height());
    QVERIFY(number.top >= 30 && number.top < 50);   // starts at 300 twips
    QVERIFY(text.top >= 110 && text.top < 125);     // starts at 1100 twips
    // 28 points are 56 dots, 14 points 28 dots: the digits are about twice as tall.
    const int numberHeight = number.bottom - number.top;
    const int textHeight = text.bottom - text.top;
    QVERIFY2(numberHeight > textHeight * 3 / 2, qPrintable(QString::number(numberHeight)));
    // The number begins with a blank: its ink starts well to the right of the text's.
    QVERIFY2(number.left > text.left + 8,
             qPrintable(QStringLiteral("%1 %2").arg(number.left).arg(text.left)));
}

void TestLabels::printCapturedAsPdf()
{
    TestStation ts;
    signIn(ts);   // Arial 28 at 300,300 twips; Arial 14 at 300,1100 twips
    const QPageLayout page(QPageSize(QSizeF(100, 50), QPageSize::Millimeter),
                           QPageLayout::Portrait, QMarginsF());
    const QByteArray bytes =
        labelPdf(page, ts.settings().labelLayout, 1234, QStringLiteral("Door LH Red"));
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY2(bytes.contains("/MediaBox [0 0 283"), bytes.left(2000).constData());
    // One label, one page.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r")
                 + bytes.count("/Type /Page "),
             1);

    // Both lines on it, in their sizes, from their places: the number with a blank before
    // and after it.
    const QList<PdfText> runs = pdfTextRuns(bytes);
    QStringList texts;
    for (const PdfText &run : runs)
        texts.append(run.text);
    QCOMPARE(texts, (QStringList{" 1234 ", "Door LH Red"}));
    const double dotsPerPoint = 1200 / 72.0;
    const double dotsPerTwip = 1200 / 1440.0;
    QVERIFY2(qAbs(runs[0].size / dotsPerPoint - 28) < 0.5,
             qPrintable(QString::number(runs[0].size)));
    QVERIFY2(qAbs(runs[1].size / dotsPerPoint - 14) < 0.5,
             qPrintable(QString::number(runs[1].size)));
    for (const PdfText &run : runs)
        QVERIFY2(qAbs(run.x - 300 * dotsPerTwip) < 1, qPrintable(QString::number(run.x)));
    // The baselines lie one ascent below the tops, 300 and 1100 twips.
    QVERIFY(runs[0].y > 300 * dotsPerTwip && runs[0].y < 300 * dotsPerTwip + runs[0].size);
    QVERIFY(runs[1].y > 1100 * dotsPerTwip && runs[1].y < 1100 * dotsPerTwip + runs[1].size);
}

void TestLabels::printWithoutPrinterGoesToPrintFolder()
{
    TestStation ts;
    signIn(ts);
    ts.settings().printsToPdf = true;
    // The print server is not asked: the printer file says there is no printer.
    ImitatedPrinting printing;
    printing->server = PrintAnswer::ServerDown;
    Clock::pin(fifthOfMarch);

    // Default: the folder "printed" beside the label folder, one file per label.
    QVERIFY(printlabel(ts.settings(), 1234, QStringLiteral("Door LH")).ok());
    const LabelResult second = printlabel(ts.settings(), 1234, QStringLiteral("Door LH"));
    QVERIFY2(second.ok(), qPrintable(second.error));
    const QString printed = QDir(ts.root()).filePath(QStringLiteral("printed"));
    QCOMPARE(QFileInfo(second.file).absolutePath(), printed);
    QCOMPARE(filesIn(printed).size(), 2);
    const QByteArray bytes = readFile(second.file);
    QVERIFY(bytes.startsWith("%PDF"));
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
    QCOMPARE(printing->lookUps, 0);

    // The setting names another folder.
    const QString other = QDir(ts.root()).filePath(QStringLiteral("labelprints"));
    ts.writeSetting(QStringLiteral("printfolder.txt"), other.toUtf8() + "\r\n");
    readPrintFolder(ts.settings());
    const LabelResult third = printlabel(ts.settings(), 77, QStringLiteral("Bumper"));
    QVERIFY2(third.ok(), qPrintable(third.error));
    QCOMPARE(QFileInfo(third.file).absolutePath(), other);
    QVERIFY(QFileInfo(third.file).size() > 0);
}

void TestLabels::printErrors()
{
    TestStation ts;
    signIn(ts);
    ImitatedPrinting printing;

    ts.settings().noprint = true;
    const LabelResult skipped = printlabel(ts.settings(), 1, QStringLiteral("x"));
    QVERIFY(skipped.ok());
    QVERIFY(skipped.file.isEmpty());
    ts.settings().noprint = false;

    // No "label.txt" at Log in: no fonts, no sizes.
    ts.removeSetting(QStringLiteral("label.txt"));
    readLabelLayout(ts.settings());
    const LabelResult noLayout = printlabel(ts.settings(), 1234, QStringLiteral("Door LH"));
    QVERIFY(!noLayout.ok());
    QVERIFY2(noLayout.error.contains(QLatin1String("label.txt")), qPrintable(noLayout.error));
    QVERIFY2(noLayout.error.contains(QLatin1String("1234")), qPrintable(noLayout.error));
    QVERIFY(!QDir(QDir(ts.root()).filePath(QStringLiteral("printed"))).exists());

    // Neither a printer nor anywhere to put the stand-in.
    ts.writeSetting(QStringLiteral("label.txt"), "Arial,28,Arial,14,300,300,300,1100\r\n");
    readLabelLayout(ts.settings());
    ts.settings().labeldrive.clear();
    for (const bool pdfStation : {true, false}) {
        ts.settings().printsToPdf = pdfStation;
        const LabelResult nowhere = printlabel(ts.settings(), 1234, QStringLiteral("Door LH"));
        QVERIFY(!nowhere.ok());
        QVERIFY2(nowhere.error.contains(QLatin1String("no print folder")),
                 qPrintable(nowhere.error));
        QVERIFY2(nowhere.error.contains(QLatin1String("1234")), qPrintable(nowhere.error));
    }
}

void TestLabels::unknownPrinterIsNotChosen()
{
    ImitatedPrinting printing;
    printing->printers = QStringList{QStringLiteral("Zebra"), QStringLiteral("Laser")};
    printing->defaultPrinter = QStringLiteral("Laser");
    QCOMPARE(currentPrinter().name, QStringLiteral("Laser"));
    QCOMPARE(currentPrinterName(), QStringLiteral("Laser"));
    QCOMPARE(setCurrentPrinter(QStringLiteral("No such printer here")).answer,
             PrintAnswer::Gone);
    QCOMPARE(currentPrinterName(), QStringLiteral("Laser"));
    QCOMPARE(setCurrentPrinter(QStringLiteral("Zebra")).answer, PrintAnswer::Done);
    QCOMPARE(currentPrinterName(), QStringLiteral("Zebra"));
    QCOMPARE(currentPrinter().name, QStringLiteral("Zebra"));
}

void TestLabels::printerAnswers_data()
{
    QTest::addColumn<PrintAnswer>("server");
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<PrintAnswer>("jobs");
    QTest::addColumn<QString>("why");   // empty: printed, and no PDF file

    const QStringList zebra{QStringLiteral("Zebra")};
    QTest::newRow("taken") << PrintAnswer::Done << zebra << PrintAnswer::Done << QString();
    QTest::newRow("not accepting jobs")
        << PrintAnswer::Done << zebra << PrintAnswer::Refused
        << "the printer \"Zebra\" did not take it (Destination \"Zebra\" is not accepting "
           "jobs)";
    QTest::newRow("printer gone") << PrintAnswer::Done << QStringList{} << PrintAnswer::Done
                                  << "the printer \"Zebra\" is not installed at this station";
    QTest::newRow("server down") << PrintAnswer::ServerDown << zebra << PrintAnswer::Done
                                 << "the print server cannot be reached (Connection refused)";
    QTest::newRow("no answer") << PrintAnswer::NoAnswer << zebra << PrintAnswer::Done
                               << "the print server did not answer within 3.5 seconds";
}

// A label that does not reach the printer is told with the part's number and why, and goes
// to a PDF file in the print folder.
void TestLabels::printerAnswers()
{
    QFETCH(PrintAnswer, server);
    QFETCH(QStringList, printers);
    QFETCH(PrintAnswer, jobs);
    QFETCH(QString, why);
    TestStation ts;
    signIn(ts);
    ImitatedPrinting printing;
    printing->printers = printers;
    printing->defaultPrinter = QStringLiteral("Zebra");
    printing->server = server;
    printing->serverReason = QStringLiteral("Connection refused");
    printing->jobs = jobs;
    printing->jobReason = QStringLiteral("Destination \"Zebra\" is not accepting jobs.");

    const LabelResult result = printlabel(ts.settings(), 1234, QStringLiteral("Door LH"));
    const QString printed = QDir(ts.root()).filePath(QStringLiteral("printed"));
    if (why.isEmpty()) {
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(printing->taken.size(), 1);
        QCOMPARE(printing->taken.first().printer, QStringLiteral("Zebra"));
        QCOMPARE(printing->taken.first().title, QStringLiteral("Label 1234"));
        // On the printer's own paper.
        QVERIFY(printing->taken.first().pdf.contains("/MediaBox [0 0 283"));
        QVERIFY(filesIn(printed).isEmpty());
        return;
    }
    QVERIFY(printing->taken.isEmpty());
    QCOMPARE(result.error, QStringLiteral("The label for part 1234 was not printed: %1. It was "
                                          "written as a PDF file into \"%2\".")
                               .arg(why, QDir::toNativeSeparators(printed)));
    QCOMPARE(filesIn(printed).size(), 1);
    QCOMPARE(QFileInfo(result.file).absolutePath(), printed);
    QVERIFY(readFile(result.file).startsWith("%PDF"));
}

// Asking the print server can take seconds: the printer is looked up at the first label of a
// sign-in and when a printer is chosen, not for every label.
void TestLabels::printerLookedUpOncePerSignIn()
{
    TestStation ts;
    signIn(ts);
    ImitatedPrinting printing;
    printing->printers = QStringList{QStringLiteral("Laser"), QStringLiteral("Zebra")};
    printing->defaultPrinter = QStringLiteral("Laser");
    for (qint32 number : {1, 2, 3})
        QVERIFY(printlabel(ts.settings(), number, QStringLiteral("Door")).ok());
    QCOMPARE(printing->lookUps, 1);

    // A printer is chosen: one more look.
    QCOMPARE(setCurrentPrinter(QStringLiteral("Zebra")).answer, PrintAnswer::Done);
    for (qint32 number : {4, 5})
        QVERIFY(printlabel(ts.settings(), number, QStringLiteral("Door")).ok());
    QCOMPARE(printing->lookUps, 2);
    QCOMPARE(printing->taken.size(), 5);
    QCOMPARE(printing->taken.last().printer, QStringLiteral("Zebra"));

    // A new sign-in looks again, at its first label.
    forgetCurrentPrinter();
    QCOMPARE(printing->lookUps, 2);
    QVERIFY(printlabel(ts.settings(), 6, QStringLiteral("Door")).ok());
    QVERIFY(printlabel(ts.settings(), 7, QStringLiteral("Door")).ok());
    QCOMPARE(printing->lookUps, 3);
}

void TestLabels::silentServerWaitedForOncePerAction_data()
{
    QTest::addColumn<PrintAnswer>("server");   // lookups
    QTest::addColumn<PrintAnswer>("jobs");
    QTest::addColumn<int>("asks");             // lookups and jobs sent in the silent action
    QTest::newRow("silent at the lookup") << PrintAnswer::NoAnswer << PrintAnswer::Done << 1;
    QTest::newRow("silent at the first job") << PrintAnswer::Done << PrintAnswer::NoAnswer << 2;
}

// Each label of an operator action would wait for a silent print server again: once it has
// not answered, the rest of the action's labels go to PDF files at once, told as the first
// one. The next action asks again.
void TestLabels::silentServerWaitedForOncePerAction()
{
    QFETCH(PrintAnswer, server);
    QFETCH(PrintAnswer, jobs);
    QFETCH(int, asks);
    TestStation ts;
    signIn(ts);
    ImitatedPrinting printing;
    printing->printers = QStringList{QStringLiteral("Zebra")};
    printing->defaultPrinter = QStringLiteral("Zebra");
    printing->server = server;
    printing->jobs = jobs;
    const QString printed = QDir::toNativeSeparators(QDir(ts.root()).filePath("printed"));
    {
        const PrintAction unload;
        for (qint32 number : {1, 2, 3}) {
            const LabelResult result = printlabel(ts.settings(), number, QStringLiteral("Door"));
            QCOMPARE(result.error,
                     QStringLiteral("The label for part %1 was not printed: the print server "
                                    "did not answer within 3.5 seconds. It was written as a PDF "
                                    "file into \"%2\".")
                         .arg(number)
                         .arg(printed));
        }
        QCOMPARE(printing->lookUps + printing->submits, asks);
        QCOMPARE(filesIn(printed).size(), 3);
    }

    // The server answers again: the next action asks it, and its label is printed.
    printing->server = PrintAnswer::Done;
    printing->jobs = PrintAnswer::Done;
    const int before = printing->lookUps + printing->submits;
    {
        const PrintAction next;
        const LabelResult result = printlabel(ts.settings(), 4, QStringLiteral("Door"));
        QVERIFY2(result.ok(), qPrintable(result.error));
    }
    QCOMPARE(printing->taken.size(), 1);
    // A lookup the server left unanswered is asked again; one it answered is kept.
    QCOMPARE(printing->lookUps + printing->submits - before,
             server == PrintAnswer::NoAnswer ? 2 : 1);
    QCOMPARE(filesIn(printed).size(), 3);
}

// A real print server whose queue defaults to A4: the label is laid out on A4, the paper the
// job is printed on, not on the library's Letter.
void TestLabels::printedOnTheQueuesOwnPaper()
{
    TestStation ts;
    signIn(ts);
    const PrivateCups cups({{QStringLiteral("Labels"), QStringLiteral("A4"), true, true}});
    QVERIFY2(cups.error().isEmpty(), qPrintable(cups.error()));
    setPrintSystem(nullptr);   // the system's print server, looked up afresh

    const LabelResult result = printlabel(ts.settings(), 1234, QStringLiteral("Door LH"));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(currentPrinterName(), QStringLiteral("Labels"));
    const QList<QByteArray> documents = cups.documents();
    QCOMPARE(documents.size(), 1);
    static const QRegularExpression mediaBox(
        QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch box = mediaBox.match(QString::fromLatin1(documents.first()));
    QVERIFY2(box.hasMatch(), documents.first().left(2000).constData());
    // A4 in points.
    QVERIFY2(qAbs(box.captured(1).toDouble() - 595) < 1
                 && qAbs(box.captured(2).toDouble() - 842) < 1,
             qPrintable(box.captured(0)));
    QCOMPARE(pdfTextRuns(documents.first()).size(), 2);
}

// A full disk: the label job and the PDF stand-in are written whole or not at all, an
// earlier file of the same name stays, and the operator is told.
void TestLabels::fullDiskKeepsEarlierFiles()
{
    TestStation ts;
    signIn(ts);
    ts.settings().printsToPdf = true;
    Clock::pin(fifthOfMarch);
    const QString jobFile = QDir(ts.labelFolder()).filePath(QStringLiteral("TestPrinter_1234.txt"));
    LabelJob earlier;
    earlier.writelabel(QStringLiteral("1234"), QStringLiteral("Door LH"), QStringLiteral("Red"),
                       QString(), QStringLiteral("5678"));
    QVERIFY(earlier.save(ts.settings(), QStringLiteral("1234")).ok());
    const QByteArray before = readFile(jobFile);
    const QString printed = QDir(ts.root()).filePath(QStringLiteral("printed"));
    QVERIFY(QDir().mkpath(printed));

    LabelJob job;
    job.writelabel(QStringLiteral("1234"), QStringLiteral("Door LH"), QStringLiteral("Blue"),
                   QString(), QStringLiteral("5678"));
    LabelResult saved;
    LabelResult pdf;
    {
        FullDisk full;
        saved = job.save(ts.settings(), QStringLiteral("1234"));
        pdf = printlabel(ts.settings(), 1234, QStringLiteral("Door LH"));
    }
    QVERIFY(!saved.ok());
    QVERIFY2(saved.error.startsWith(QLatin1String("The label for part 1234 was not written: "
                                                  "the file \""))
                 && saved.error.contains(QLatin1String("could not be written (")),
             qPrintable(saved.error));
    QCOMPARE(readFile(jobFile), before);
    QCOMPARE(filesIn(ts.labelFolder()), QStringList{"TestPrinter_1234.txt"});

    QVERIFY(!pdf.ok());
    QVERIFY2(pdf.error.startsWith(QLatin1String("The label for part 1234 was not printed: "
                                                "the file \""))
                 && pdf.error.contains(QLatin1String("could not be written (")),
             qPrintable(pdf.error));
    QVERIFY(filesIn(printed).isEmpty());

    // A label the printer did not take, with no room for its PDF either.
    ts.settings().printsToPdf = false;
    ImitatedPrinting printing;
    printing->server = PrintAnswer::ServerDown;
    FullDisk full;
    const LabelResult lost = printlabel(ts.settings(), 1234, QStringLiteral("Door LH"));
    QVERIFY2(lost.error.startsWith(QLatin1String("The label for part 1234 was not printed: the "
                                                 "print server cannot be reached; nor could it "
                                                 "be written as a PDF file: the file \"")),
             qPrintable(lost.error));
    QVERIFY(filesIn(printed).isEmpty());
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
