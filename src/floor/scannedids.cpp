/*
 * Turns the number a box's text begins with into a 32-bit whole number; whole32 refuses anything
 * outside the qint32 range, and partIdNumber also refuses anything below 1.
 */
#include "scannedids.h"

#include "platform/convert.h"

#include <limits>

namespace {

std::optional<qint32> whole32(const QString &text)
{
    const std::optional<qint64> value = wholeNumber(numericText(text));
    // A value outside qint32, such as 3000000000, gives none instead of a wrapped number.
    if (!value || *value < std::numeric_limits<qint32>::min()
        || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*value);
}

} // namespace

QString numericText(const QString &text)
{
    return plainNumber(leadingNumber(text));
}

std::optional<qint32> carNumber(const QString &text)
{
    return whole32(text);
}

std::optional<qint32> partIdNumber(const QString &text)
{
    // Labels carry 32-bit part ids; 0, a negative number and a fraction are no part.
    const std::optional<qint32> value = whole32(text);
    if (!value || *value < 1)
        return std::nullopt;
    return value;
}
