#include "convert.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

double leadingNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.0;
    return value;
}

static std::optional<qint16> toInt16(double value)
{
    if (!std::isfinite(value) || value < std::numeric_limits<qint16>::min()
        || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(value);
}

std::optional<qint16> roundToInt16(double value)
{
    return toInt16(std::nearbyint(value)); // default rounding mode: half to even
}

std::optional<qint16> floorToInt16(double value)
{
    return toInt16(std::floor(value));
}

QString plainNumber(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

std::optional<qint64> wholeNumber(const QString &text)
{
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

static const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

QString formatDdMmmYyyy(const QDateTime &moment)
{
    return english().toString(moment.date(), QStringLiteral("dd-MMM-yyyy"));
}

QString formatDdMmmYyyyTime(const QDateTime &moment)
{
    return formatDdMmmYyyy(moment) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm:ss"));
}

QString formatDayTime(const QDateTime &moment)
{
    return english().toString(moment.date(), QStringLiteral("ddd")) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm"));
}

QString formatDayDateTime(const QDateTime &moment)
{
    return english().toString(moment.date(), QStringLiteral("ddd dd")) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm"));
}

QDateTime parseDdMmmYyyyTime(const QString &text)
{
    const QDateTime parsed =
        english().toDateTime(text.trimmed(), QStringLiteral("dd-MMM-yyyy HH:mm:ss"));
    if (!parsed.isValid())
        return {};
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
}

int fontFit(const QString &text, double fit, int cap, int floor, int emptySize)
{
    if (text.isEmpty())
        return emptySize;
    int size = static_cast<int>(std::floor(14.0 * (fit / text.length())));
    if (cap > 0 && size > cap)
        size = cap;
    if (floor > 0 && size < floor)
        size = floor;
    return size;
}
