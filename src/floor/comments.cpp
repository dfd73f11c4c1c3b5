/*
 * Checks and writes one operator comment row for a jig position, returning the refusal for the
 * screen, or nothing once the row is written.
 */
#include "comments.h"

#include "platform/clock.h"
#include "platform/station.h"

std::optional<QString> addcomment(Db &db, const QString &mycell, const Operator &signedOn,
                                  const QString &location, std::optional<qint64> partId,
                                  const QString &comment)
{
    // The position is checked first, so with neither a row nor a comment the operator sees "Please
    // select a row".
    if (!partId)
        return QStringLiteral("Please select a row");
    // A comment of blanks is still the operator's comment; only an empty box is refused.
    if (comment.isEmpty())
        return QStringLiteral("No comment entered");
    // The moment comes from Clock::now(), and the cell goes into the line column.
    db.insert(QStringLiteral("comments"), {{QStringLiteral("location"), location},
                                           {QStringLiteral("user_id"), signedOn.myuser},
                                           {QStringLiteral("jigdetail_id"), *partId},
                                           {QStringLiteral("timestamp"), Clock::now()},
                                           {QStringLiteral("line"), mycell},
                                           {QStringLiteral("comment"), comment}});
    return std::nullopt;
}
