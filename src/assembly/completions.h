#pragma once

#include "platform/db.h"

#include <QString>
#include <optional>

// The completion rows of cars (finalproduct): one row each time the assembly screen completes
// a car's part family, "Assembled" then; final inspection turns it into "Stock" when it accepts
// the car, or "Rejected QC" when it rejects it, after which the car is completed again.

namespace CompletionWord {
inline const QString Assembled = QStringLiteral("Assembled");
inline const QString Stock = QStringLiteral("Stock");
inline const QString RejectedQC = QStringLiteral("Rejected QC");
}

struct Completion
{
    qint64 id = 0;
    QString status;
    QString colour;   // the car's colour
};

// The car's latest completion of the family: the newest by its time, of two at the same time
// the one written last. Empty when the car was never completed in the family.
std::optional<Completion> latestCompletion(Db &db, qint32 carId, const QString &family);

// The latest, by the same order, of those not rejected at inspection.
std::optional<Completion> latestUnrejectedCompletion(Db &db, qint32 carId,
                                                     const QString &family);
