/*
 * Turns typed or scanned texts into numbers, and numbers and dates into the shop's fixed texts,
 * and reads dates back. Both number readers share one pattern; leadingNumber first drops every
 * blank. The rounding helpers share one range check that gives an empty value rather than a
 * wrapped one. The date formatters and the parser use one English month table, so the parser reads
 * the month names the formatters write.
 */
#include "convert.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

double numberAtStart(const QString &text)
{
    // Accepts "12", "12.", ".5" and "1e3"; from "-3.5x" the capture is "-3.5".
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // A value too large for a double, as in "1e400", reads as infinite and gives 0.
    if (!ok || !std::isfinite(value))
        return 0.0;
    return value;
}

double leadingNumber(const QString &text)
{
    QString packed;
    packed.reserve(text.size());
    // Every blank is removed, so "1 2" is read as "12".
    for (const QChar ch : text) {
        if (!ch.isSpace())
            packed.append(ch);
    }
    return numberAtStart(packed);
}

template<typename Int>
static std::optional<Int> toInt(double value)
{
    // The check comes before the cast because converting an out-of-range double is undefined:
    // 40000.0 exceeds 32767 and gives empty, and NaN fails isfinite.
    if (!std::isfinite(value) || value < std::numeric_limits<Int>::min()
        || value > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(value);
}

std::optional<qint16> roundToInt16(double value)
{
    // Rounding before the check means 32767.5 rounds to 32768 and is refused.
    return toInt<qint16>(std::nearbyint(value)); // default rounding mode: half to even
}

std::optional<qint32> roundToInt32(double value)
{
    return toInt<qint32>(std::nearbyint(value));
}

std::optional<qint16> floorToInt16(double value)
{
    return toInt<qint16>(std::floor(value));
}

QString plainNumber(double value)
{
    // Whole values below 1e15 are written through qint64, so 3.0 gives "3"; others get 15
    // significant digits, so 0.1 gives "0.1".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

std::optional<qint64> wholeNumber(const QString &text)
{
    // At most 18 digits, so any match fits qint64; a 19-digit text is refused rather than
    // overflowing.
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?\\d{1,18})\\s*$"));
    const QRegularExpressionMatch match = whole.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

// The names the shop's dates use, always three letters, whatever the system's language (the
// English locales of Qt write "Sept" for September).
const char *const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const dayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QString monthName(const QDate &date)
{
    // month() runs from 1 to 12 and dayOfWeek() from 1 (Monday) to 7, so both index their tables
    // after subtracting 1; each caller checks that the date is valid first.
    return QLatin1String(monthNames[date.month() - 1]);
}

QString dayName(const QDate &date)
{
    return QLatin1String(dayNames[date.dayOfWeek() - 1]);
}

QString twoDigits(int value)
{
    // Pads to two digits: 5 gives "05".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatDdMmmYyyy(const QDateTime &moment)
{
    const QDate date = moment.date();
    if (!date.isValid())
        return {};
    return twoDigits(date.day()) + QLatin1Char('-') + monthName(date) + QLatin1Char('-')
        + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString formatDdMmmYyyyTime(const QDateTime &moment)
{
    return formatDdMmmYyyy(moment) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm:ss"));
}

QString formatDayTime(const QDateTime &moment)
{
    if (!moment.date().isValid())
        return {};
    return dayName(moment.date()) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm"));
}

QString formatDayDateTime(const QDateTime &moment)
{
    const QDate date = moment.date();
    if (!date.isValid())
        return {};
    return dayName(date) + QLatin1Char(' ') + twoDigits(date.day()) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm"));
}

QDateTime parseDdMmmYyyyTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{2})-([A-Za-z]{3})-(\\d{4}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    int month = 0;
    // The comparison ignores case, so "mar" gives 3; month stays 0 when no name matches.
    for (int m = 0; m < 12 && month == 0; ++m) {
        if (match.captured(2).compare(QLatin1String(monthNames[m]), Qt::CaseInsensitive) == 0)
            month = m + 1;
    }
    const QDate date(match.captured(3).toInt(), month, match.captured(1).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    // A well-formed text naming an impossible date, such as "31-Feb-2024 10:00:00", gives an
    // invalid date and so an empty result.
    if (month == 0 || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QString signedNumber(qint64 value)
{
    const QString digits = QString::number(value);
    // 10 gives " 10" and -3 gives "-3", so signed numbers line up in the messages.
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

int fontFit(const QString &text, double fit, int cap, int floor, int emptySize)
{
    if (text.isEmpty())
        return emptySize;
    // For a 7-character text with fit 10, floor(14 × 10 / 7) is 20, which the default cap lowers
    // to 18; for a 20-character text it is 7, which a floor of 8 raises to 8.
    int size = static_cast<int>(std::floor(14.0 * (fit / text.length())));
    if (cap > 0 && size > cap)
        size = cap;
    if (floor > 0 && size < floor)
        size = floor;
    return size;
}
