/*
 * Table-driven checks of the number readers, rounding, date formatting and parsing, font sizing
 * and the pinnable clock. Each _data slot lists inputs with expected results, and its paired slot
 * compares the helpers against every row. The date checks also feed the printed text back through
 * parseDdMmmYyyyTime, so formatting and parsing have to agree to the second.
 */
#include "platform/clock.h"
#include "platform/convert.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestConvert : public QObject
{
    Q_OBJECT
private slots:
    void leadingNumbers_data();
    void leadingNumbers();
    void rounding_data();
    void rounding();
    void roundingTo32Bits_data();
    void roundingTo32Bits();
    void wholeNumbers();
    void dateForms_data();
    void dateForms();
    void threeLetterNamesInEveryMonth();
    void unreadableDates_data();
    void unreadableDates();
    void fontFits_data();
    void fontFits();
    void pinnedClock();
};

// leadingNumber drops blanks inside the number, so "- 3. 5" gives -3.5 and " 0 0 7 x9" gives 7,
// while numberAtStart stops at the first inner blank: "1 2" gives 1 and "- 3. 5" gives 0. Text
// with no number, blanks only, and "1e999" (beyond the range of a double) give 0 from both.
void TestConvert::leadingNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("atStart");   // blanks inside the number not skipped
    QTest::newRow("digits") << "200" << 200.0 << 200.0;
    QTest::newRow("digits then text") << "12abc" << 12.0 << 12.0;
    QTest::newRow("blank first") << "  7" << 7.0 << 7.0;
    QTest::newRow("fraction") << "12.7" << 12.7 << 12.7;
    QTest::newRow("negative") << "-0.5" << -0.5 << -0.5;
    QTest::newRow("no number") << "abc" << 0.0 << 0.0;
    QTest::newRow("empty") << "" << 0.0 << 0.0;
    QTest::newRow("huge") << "1e999" << 0.0 << 0.0;
    QTest::newRow("blank inside") << "1 2" << 12.0 << 1.0;
    QTest::newRow("blanks everywhere") << " 0 0 7 x9" << 7.0 << 0.0;
    QTest::newRow("blank after the sign") << "- 3. 5" << -3.5 << 0.0;
    QTest::newRow("tab inside") << "4\t2" << 42.0 << 4.0;
    QTest::newRow("blanks only") << "   " << 0.0 << 0.0;
}

void TestConvert::leadingNumbers()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(double, atStart);
    QCOMPARE(leadingNumber(text), value);
    QCOMPARE(numberAtStart(text), atStart);
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, 200.5 gives 200 and -0.5 gives 0;
// flooring goes down, so -0.5 gives -1.
void TestConvert::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::addColumn<int>("floored");
    QTest::newRow("12.7") << 12.7 << 13 << 12;
    QTest::newRow("-0.5") << -0.5 << 0 << -1;
    QTest::newRow("2.5 to even") << 2.5 << 2 << 2;
    QTest::newRow("3.5 to even") << 3.5 << 4 << 3;
    QTest::newRow("200.5") << 200.5 << 200 << 200;
}

void TestConvert::rounding()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QFETCH(int, floored);
    QCOMPARE(int(*roundToInt16(value)), rounded);
    QCOMPARE(int(*floorToInt16(value)), floored);
    // A result outside the 16-bit range gives an empty optional: 40000 is above 32767 and -40000
    // is below -32768.
    QVERIFY(!roundToInt16(40000.0));
    QVERIFY(!floorToInt16(-40000.0));
}

// The even-rounding rule also decides the edge: 2147483647.4 rounds to the largest qint32, but
// 2147483647.5 rounds to even 2147483648, one past it, so no value is expected. Anything below the
// smallest, and NaN, give none either.
void TestConvert::roundingTo32Bits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint32>("rounded");
    QTest::newRow("past 16 bits") << 40000.5 << true << 40000;
    QTest::newRow("largest") << 2147483647.4 << true << std::numeric_limits<qint32>::max();
    QTest::newRow("half past the largest, to even") << 2147483647.5 << false << 0;
    QTest::newRow("smallest") << -2147483648.0 << true << std::numeric_limits<qint32>::min();
    QTest::newRow("below the smallest") << -2147483649.0 << false << 0;
    QTest::newRow("not a number") << std::nan("") << false << 0;
}

void TestConvert::roundingTo32Bits()
{
    QFETCH(double, value);
    QFETCH(bool, fits);
    QFETCH(qint32, rounded);
    const std::optional<qint32> result = roundToInt32(value);
    QCOMPARE(result.has_value(), fits);
    // The result is read only when the row expects a value, since dereferencing an empty optional
    // is undefined.
    if (fits)
        QCOMPARE(*result, rounded);
}

// wholeNumber accepts digits with blanks around them and nothing else: trailing letters, an
// appended SQL clause, empty text and a 23-digit number that fits no integer type give no value.
// plainNumber prints a whole double with no fraction part.
void TestConvert::wholeNumbers()
{
    QCOMPARE(*wholeNumber(" 1234 "), 1234);
    QVERIFY(!wholeNumber("12a"));
    QVERIFY(!wholeNumber("1 OR 1=1"));
    QVERIFY(!wholeNumber(""));
    QVERIFY(!wholeNumber("99999999999999999999999"));
    QCOMPARE(plainNumber(7.0), QStringLiteral("7"));
    QCOMPARE(plainNumber(-3.0), QStringLiteral("-3"));
}

// Each row gives one UTC moment and its three printed forms: day-month-year with a three-letter
// month, the weekday with hh:mm, and the weekday with day of month and hh:mm.
void TestConvert::dateForms_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dayTime");
    QTest::addColumn<QString>("dayDateTime");
    QTest::newRow("March") << QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::UTC)
                           << "05-Mar-2024" << "Tue 14:03" << "Tue 05 14:03";
    QTest::newRow("September") << QDateTime(QDate(2024, 9, 5), QTime(7, 0, 59), Qt::UTC)
                               << "05-Sep-2024" << "Thu 07:00" << "Thu 05 07:00";
    QTest::newRow("end of September") << QDateTime(QDate(2024, 9, 30), QTime(23, 59, 0), Qt::UTC)
                                      << "30-Sep-2024" << "Mon 23:59" << "Mon 30 23:59";
    QTest::newRow("June, a Sunday") << QDateTime(QDate(2025, 6, 1), QTime(0, 0, 0), Qt::UTC)
                                    << "01-Jun-2025" << "Sun 00:00" << "Sun 01 00:00";
}

void TestConvert::dateForms()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, date);
    QFETCH(QString, dayTime);
    QFETCH(QString, dayDateTime);
    // The expected date-and-time text is the date column plus the moment's own time, so only the
    // date is written out by hand in each row.
    const QString withTime = date + moment.time().toString(QStringLiteral(" HH:mm:ss"));
    QCOMPARE(formatDdMmmYyyy(moment), date);
    QCOMPARE(formatDdMmmYyyyTime(moment), withTime);
    QCOMPARE(formatDayTime(moment), dayTime);
    QCOMPARE(formatDayDateTime(moment), dayDateTime);
    // Parsing the printed text must give back the same UTC moment, seconds included.
    QCOMPARE(parseDdMmmYyyyTime(withTime), moment);
}

// Days 1 to 7 of each month of 2024 cover every month name and all seven weekday names, and each
// day is also round-tripped through the parser.
void TestConvert::threeLetterNamesInEveryMonth()
{
    const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= 7; ++day) {
            const QDateTime moment(QDate(2024, month, day), QTime(8, 30, 0), Qt::UTC);
            const QString text = formatDdMmmYyyyTime(moment);
            // Splitting "05-Mar-2024 08:30:00" on '-' leaves "Mar" as section 1.
            QCOMPARE(text.section(QLatin1Char('-'), 1, 1), months.at(month - 1));
            // QDate::dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the -1 to index days.
            QCOMPARE(formatDayTime(moment).left(4), days.at(moment.date().dayOfWeek() - 1) + ' ');
            QCOMPARE(parseDdMmmYyyyTime(text), moment);
        }
    }
}

// Parsing is strict: the day needs two digits, the month exactly three letters, the time must
// follow, and a day or hour that does not exist gives an invalid QDateTime rather than rolling
// over.
void TestConvert::unreadableDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("four-letter month") << "05-Sept-2024 14:03:09";
    QTest::newRow("no such month") << "05-Xyz-2024 14:03:09";
    QTest::newRow("no such day") << "31-Sep-2024 14:03:09";
    QTest::newRow("no such hour") << "05-Mar-2024 24:03:09";
    QTest::newRow("no time") << "05-Mar-2024";
    QTest::newRow("one-digit day") << "5-Mar-2024 14:03:09";
}

void TestConvert::unreadableDates()
{
    QFETCH(QString, text);
    QVERIFY(!parseDdMmmYyyyTime(text).isValid());
}

// Columns: the text, a fit value, a cap (0 for none) and a floor. Longer text gets a smaller size
// (13 characters give 12, 20 give 8 at the same fit); a short text that would exceed the cap is
// held at 18, a long description that would go below its floor is raised to 12, and empty text
// keeps the cap.
void TestConvert::fontFits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fit");
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("floor");
    QTest::addColumn<int>("size");
    QTest::newRow("jig 13") << QString(13, 'x') << 12.0 << 18 << 0 << 12;
    QTest::newRow("jig 20") << QString(20, 'x') << 12.0 << 18 << 0 << 8;
    QTest::newRow("jig 8 capped") << QString(8, 'x') << 12.0 << 18 << 0 << 18;
    QTest::newRow("description 30") << QString(30, 'x') << 34.0 << 18 << 12 << 15;
    QTest::newRow("description 40 floored") << QString(40, 'x') << 34.0 << 18 << 12 << 12;
    QTest::newRow("colour 12") << QString(12, 'x') << 15.0 << 18 << 0 << 17;
    QTest::newRow("empty keeps grid size") << QString() << 15.0 << 18 << 0 << 18;
    QTest::newRow("no cap") << QString(4, 'x') << 8.0 << 0 << 0 << 28;
}

void TestConvert::fontFits()
{
    QFETCH(QString, text);
    QFETCH(double, fit);
    QFETCH(int, cap);
    QFETCH(int, floor);
    QFETCH(int, size);
    QCOMPARE(fontFit(text, fit, cap, floor), size);
}

// pin freezes now() at a set moment and advance moves it by whole seconds; after release, now()
// follows the system clock and is expected to carry no milliseconds.
void TestConvert::pinnedClock()
{
    const QDateTime t(QDate(2024, 3, 14), QTime(10, 15, 0), Qt::UTC);
    Clock::pin(t);
    QCOMPARE(Clock::now(), t);
    Clock::advance(61);
    QCOMPARE(Clock::now(), t.addSecs(61));
    Clock::release();
    QVERIFY(!Clock::pinned());
    QCOMPARE(Clock::now().time().msec(), 0);
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
