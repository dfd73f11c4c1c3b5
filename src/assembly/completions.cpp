/*
 * Finds a car's newest finalproduct row for a part family, ordered by timestamp and then by id,
 * both descending, so that of two rows written at the same time the higher id wins. Both lookups
 * read at most one row and share firstOf to turn it into a Completion.
 */
#include "completions.h"

namespace {

const QString latestQuery = QStringLiteral(
    "SELECT id, status, colour FROM finalproduct WHERE sequence=? AND product=? "
    "ORDER BY \"timestamp\" DESC, id DESC LIMIT 1");
// The same order, but rows whose status equals the bound RejectedQC are skipped; by SQL's <> rule,
// a row with a null status is skipped as well.
const QString latestUnrejectedQuery = QStringLiteral(
    "SELECT id, status, colour FROM finalproduct WHERE sequence=? AND product=? "
    "AND status<>? ORDER BY \"timestamp\" DESC, id DESC LIMIT 1");

std::optional<Completion> firstOf(const Recordset &found)
{
    // No row means the car was never completed in the family.
    if (found.isEmpty())
        return std::nullopt;
    const Row &row = found.first();
    return Completion{row.integer(QStringLiteral("id")), row.text(QStringLiteral("status")),
                      row.text(QStringLiteral("colour"))};
}

} // namespace

std::optional<Completion> latestCompletion(Db &db, qint32 carId, const QString &family)
{
    return firstOf(db.query(latestQuery, {carId, family}));
}

std::optional<Completion> latestUnrejectedCompletion(Db &db, qint32 carId,
                                                     const QString &family)
{
    return firstOf(db.query(latestUnrejectedQuery, {carId, family, CompletionWord::RejectedQC}));
}
