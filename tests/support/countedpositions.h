#pragma once

#include "teststation.h"

#include "platform/db.h"

#include <QString>
#include <QVector>
#include <array>
#include <optional>

// The counted positions that the cells meet, each as the load and the batch unload leave it:
// its status, its count row (none for a position loaded with no parts) and its jig's plan row.
struct CountedCase
{
    const char *name;
    QString status;                             // "Loaded" in the line, then "Unloaded"
    std::optional<int> loaded;                  // none: no count row
    std::optional<std::array<int, 3>> counts;   // OK, NG, Rework; none before the Unload
    QString says;                               // what the refusal tells of its counts
    int planStatus = 2;                         // of its jig's plan row
};

// In the line with 10 parts; unloaded 7 OK and 3 NG; loaded with none; all NG; all Rework;
// in the plan, not loaded yet; moved by a stock cell (before counted positions were refused
// there) while in the line with 10 parts, and left so by its jig's unload.
const QVector<CountedCase> &countedCases();

// Which cases: all, or only those loaded on the line (a car can carry no other).
enum class CountedRows { All, Loaded };

// Rows "<engine> <case>" for each engine and case, the case's index in an int column
// "counted" after "engine".
void addCountedRows(CountedRows which = CountedRows::All);

// The jig code of the counted jigs these make.
inline const QString countedJigCode = QStringLiteral("JG-B");

// A jig "JG-B" of batch type "batch" on line "LINE1" in `colour` with one position of `code`
// on demand `demandId` at route step `route`, as case `c` leaves it; `status` replaces the
// case's (a position a stock cell booked before counted positions were refused there).
// Returns its part id.
qint64 addCountedPosition(Db &db, const CountedCase &c, const QString &code,
                          const QString &colour, qint64 demandId = 999, int route = 1,
                          const QString &status = QString());

// The refusal's opening for counted position `partId`, the first of its jig.
QString countedOpening(qint64 partId);
