// The number conversions of typed and scanned texts: the number at the start of a text, the
// strict whole number of a scan, the 16-bit roundings and the font fit of a grid cell.
#include "platform/convert.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void checkRoundings(double v)
{
    const auto rounded = roundToInt16(v);
    const double r = std::nearbyint(v);
    require(rounded.has_value() == (std::isfinite(v) && r >= -32768 && r <= 32767));
    if (rounded)
        require(*rounded == r);
    const auto floored = floorToInt16(v);
    const double f = std::floor(v);
    require(floored.has_value() == (std::isfinite(v) && f >= -32768 && f <= 32767));
    if (floored)
        require(*floored == f);
}

void checkText(const QString &text, double fit, int cap, int floor, int emptySize)
{
    const double v = leadingNumber(text);
    require(std::isfinite(v));
    checkRoundings(v);
    require(std::isfinite(numberAtStart(text)));

    // A plain number reads back as the same number.
    const QString plain = plainNumber(v);
    require(!plain.contains(u' '));
    if (std::fabs(v) < 1e15 && v == std::floor(v))
        require(leadingNumber(plain) == v);

    if (const auto whole = wholeNumber(text))
        require(wholeNumber(QString::number(*whole)) == whole);

    const int size = fontFit(text, fit, cap, floor, emptySize);
    if (text.isEmpty())
        require(size == emptySize);
    else if (cap > 0 && (floor <= 0 || floor <= cap))
        require(size <= cap || size == floor);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first bytes choose the font-fit arguments within what the screens pass (a cell
    // width of a few dozen characters, sizes of a few dozen points); the rest is the text.
    double raw = 0;
    int8_t small[3] = {0, 0, 0};
    if (size >= sizeof raw + sizeof small) {
        std::memcpy(&raw, data, sizeof raw);
        std::memcpy(small, data + sizeof raw, sizeof small);
        data += sizeof raw + sizeof small;
        size -= sizeof raw + sizeof small;
    }
    checkRoundings(raw);
    const double fit = std::isfinite(raw) ? std::fmod(std::fabs(raw), 100.0) : 15.0;
    const auto *chars = reinterpret_cast<const char *>(data);
    const qsizetype n = qsizetype(size);
    checkText(QString::fromUtf8(chars, n), fit, small[0], small[1], small[2]);
    checkText(QString::fromLatin1(chars, n), fit, small[0], small[1], small[2]);
    return 0;
}
