/*
 * Reads the message rows of one location for a set of part codes in one statement, then answers
 * each part's lookup from memory. Each order is a list of steps, from the most specific to the
 * most general. find tries the steps against the kept rows and returns the rows of the first step
 * that matches any. findMessages does both for a single part.
 */
#include "messagelookup.h"

#include "platform/sqllists.h"

#include <QVector>
#include <optional>

namespace {

const QString allColours = QStringLiteral("All");

// One query of an order: the route and the colour it asks for; none means any.
struct Step
{
    std::optional<qint64> route;
    std::optional<QString> exclusion;
};

QVector<Step> stepsOf(MessageOrder order, const MessageKey &key)
{
    switch (order) {
    case MessageOrder::RouteThenColour:
        // For route 3 and colour Red the steps are (3, Red), (3, All), (0, Red), (0, All), where
        // route 0 rows are the general ones.
        return {{key.route, key.colour}, {key.route, allColours},
                {0, key.colour}, {0, allColours}};
    case MessageOrder::ColourOnly:
        return {{std::nullopt, key.colour}, {std::nullopt, allColours}};
    case MessageOrder::RouteOnly:
        // The second step compares neither route nor colour, so any kept row of the code answers
        // when no row has the route.
        return {{key.route, std::nullopt}, {std::nullopt, std::nullopt}};
    }
    return {};
}

} // namespace

MessageBook::MessageBook(Db &db, const QString &table, const QString &location,
                         const QStringList &codes, const QDateTime &openAfter)
{
    // Each code is bound once, however often it is passed.
    QStringList unique;
    for (const QString &code : codes) {
        if (!unique.contains(textParam(code)))
            unique.append(textParam(code));
    }
    // With no codes, no statement runs and every find returns no rows.
    if (unique.isEmpty())
        return;
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE location=? AND code IN (%2)")
                      .arg(table, valueMarks(unique.size()));
    QVariantList params{textParam(location)};
    for (const QString &code : std::as_const(unique))
        params.append(code);
    if (openAfter.isValid()) {
        sql += QStringLiteral(" AND closedate>?");
        params.append(openAfter);
    }
    sql += QStringLiteral(" ORDER BY id");
    m_rows = db.query(sql, params);
}

// A row answers a step as the step's query would: its code, route and colour equal to the
// ones asked, where the step asks for them; an empty field equals nothing.
Recordset MessageBook::find(const MessageKey &key, MessageOrder order) const
{
    const QString code = textParam(key.code);
    for (const Step &step : stepsOf(order, key)) {
        Recordset found;
        for (const Row &row : m_rows) {
            if (row.isNull(QStringLiteral("code")) || row.text(QStringLiteral("code")) != code)
                continue;
            // A row whose route or colour is null never matches a step that asks for one.
            if (step.route
                && (row.isNull(QStringLiteral("route"))
                    || row.integer(QStringLiteral("route")) != *step.route))
                continue;
            if (step.exclusion
                && (row.isNull(QStringLiteral("exclusion"))
                    || row.text(QStringLiteral("exclusion")) != textParam(*step.exclusion)))
                continue;
            found.rows.append(row);
        }
        // Once a step finds rows, the more general steps are not tried.
        if (!found.isEmpty())
            return found;
    }
    return {};
}

Recordset findMessages(Db &db, const QString &table, const MessageKey &key, MessageOrder order,
                       const QDateTime &openAfter)
{
    return MessageBook(db, table, key.location, {textParam(key.code)}, openAfter)
        .find(key, order);
}
