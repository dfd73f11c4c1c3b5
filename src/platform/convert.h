#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Number and date conversions that the screens share, with the station's own rules.

// The leading number of a typed or scanned text (a part id, a user code, a jig or trolley
// number): blanks anywhere in the text are skipped, then the number it starts with is read
// ("12abc" gives 12, " 7" gives 7, "1 2" gives 12, "-3.5x" gives -3.5); a text that starts
// with no number gives 0.
double leadingNumber(const QString &text);

// The number at the start of a text, blanks before it skipped but none inside it ("1 2" gives
// 1); a text that starts with no number gives 0. The loading cell's count box and the route
// steps the program hands on are read so.
double numberAtStart(const QString &text);

// Rounding to a 16-bit whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Empty when the value does not fit 16 bits.
std::optional<qint16> roundToInt16(double value);

// The same rounding to a 32-bit whole number; empty when the value does not fit 32 bits.
std::optional<qint32> roundToInt32(double value);

// The whole part rounded down (12.7 -> 12, -0.5 -> -1), as a 16-bit number; empty when it
// does not fit.
std::optional<qint16> floorToInt16(double value);

// A number written plainly: no blanks, no leading zeros, no decimals for whole values.
QString plainNumber(double value);

// A whole number as the station's messages write it: a blank in the place of the sign of a
// number not below 0 (" 10", "-3").
QString signedNumber(qint64 value);

// A strict parse of a whole number (digits with an optional sign, surrounding blanks
// allowed); used where a scanned or typed id must be a whole number or nothing.
std::optional<qint64> wholeNumber(const QString &text);

// Date and time texts in the fixed English forms the shop uses.
QString formatDdMmmYyyy(const QDateTime &moment);          // 05-Mar-2024
QString formatDdMmmYyyyTime(const QDateTime &moment);      // 05-Mar-2024 14:03:09
QString formatDayTime(const QDateTime &moment);            // Tue 14:03
QString formatDayDateTime(const QDateTime &moment);        // Tue 05 14:03
// Reads back "dd-mmm-yyyy hh:mm:ss" (English month names); invalid when it does not match.
QDateTime parseDdMmmYyyyTime(const QString &text);

// The font size that fits a text into a grid cell: the whole part of 14 x (fit / length),
// capped at `cap` (no cap when cap <= 0) and raised to `floor` (no floor when floor <= 0).
// An empty text keeps `emptySize`.
int fontFit(const QString &text, double fit, int cap = 18, int floor = 0, int emptySize = 18);
