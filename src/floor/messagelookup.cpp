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
        return {{key.route, key.colour}, {key.route, allColours},
                {0, key.colour}, {0, allColours}};
    case MessageOrder::ColourOnly:
        return {{std::nullopt, key.colour}, {std::nullopt, allColours}};
    case MessageOrder::RouteOnly:
        return {{key.route, std::nullopt}, {std::nullopt, std::nullopt}};
    }
    return {};
}

} // namespace

Recordset findMessages(Db &db, const QString &table, const MessageKey &key, MessageOrder order,
                       const QDateTime &openAfter)
{
    for (const Step &step : stepsOf(order, key)) {
        QString sql = QStringLiteral("SELECT * FROM %1 WHERE location=? AND code=?").arg(table);
        QVariantList params{textParam(key.location), textParam(key.code)};
        if (openAfter.isValid()) {
            sql += QStringLiteral(" AND closedate>?");
            params.append(openAfter);
        }
        if (step.route) {
            sql += QStringLiteral(" AND route=?");
            params.append(*step.route);
        }
        if (step.exclusion) {
            sql += QStringLiteral(" AND exclusion=?");
            params.append(textParam(*step.exclusion));
        }
        sql += QStringLiteral(" ORDER BY id");
        Recordset rows = db.query(sql, params);
        if (!rows.isEmpty())
            return rows;
    }
    return {};
}
