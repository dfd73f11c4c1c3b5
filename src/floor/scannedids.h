#pragma once

#include <QString>
#include <optional>

// Car numbers and part ids come from a scanner or the keyboard. A box shows what was read as
// the number its text begins with, and only a whole number reaches the database: a part id
// from 1 up to the largest id a label carries, a car number any whole number the car column
// holds.

// The number a text begins with, written plainly (" 0042" gives "42", "12abc" "12", "abc"
// and an empty text "0", "12.5x" "12.5").
QString numericText(const QString &text);

// The car number of a box's text; empty when the numeric value is no 32-bit whole number.
std::optional<qint32> carNumber(const QString &text);

// The part id of a box's text; empty when the numeric value is no whole number from 1 up to
// the largest 32-bit id.
std::optional<qint32> partIdNumber(const QString &text);
