#include "statusaudit.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/screenstart.h"
#include "platform/station.h"

namespace {

const QString rulesSql =
    QStringLiteral("SELECT previousstatus FROM dcheckstatus WHERE status=?");
const QString partSql = QStringLiteral("SELECT status, demand_id FROM jig_detail WHERE id=?");

// The number value of the route step text; a value no route field can hold is left empty.
QVariant routeValue(const QString &myseq)
{
    const std::optional<qint32> value = roundToInt32(leadingNumber(myseq));
    if (!value)
        return QVariant(QMetaType(QMetaType::LongLong));
    return qint64(*value);
}

} // namespace

StatusAudit checkPstatusOn(Db &db, const QString &mycell, const Operator &signedOn,
                           const QString &cstatus, const QString &mypcid, const QString &myseq)
{
    const Recordset rules = db.query(rulesSql, {cstatus});
    if (rules.isEmpty())
        return StatusAudit::NotAudited;

    // A mistyped scan is no part at all; the calling screen reports the missing part.
    const std::optional<qint64> partId = wholeNumber(mypcid);
    if (!partId)
        return StatusAudit::NotAPart;
    const Recordset parts = db.query(partSql, {*partId});
    if (parts.isEmpty())
        return StatusAudit::NoSuchPart;
    const Row &part = parts.first();

    // Statuses are compared exactly: case counts and blanks are not trimmed. A part with no
    // status matches no rule.
    const QString present = part.text(QStringLiteral("status"));
    if (!part.isNull(QStringLiteral("status"))) {
        for (const Row &rule : rules) {
            if (!rule.isNull(QStringLiteral("previousstatus"))
                && rule.text(QStringLiteral("previousstatus")) == present) {
                return StatusAudit::Allowed;
            }
        }
    }

    db.insert(QStringLiteral("demand_audit"),
              {{QStringLiteral("demand_id"), part.value(QStringLiteral("demand_id"))},
               {QStringLiteral("location"), mycell},
               {QStringLiteral("status"), present + QLatin1Char('>') + cstatus},
               {QStringLiteral("user_id"), signedOn.myuser},
               {QStringLiteral("jig_detail_id"), *partId},
               {QStringLiteral("timestamp"), Clock::now()},
               {QStringLiteral("route_sequence"), routeValue(myseq)},
               {QStringLiteral("line"), mycell},
               {QStringLiteral("parts"), 1}});
    return StatusAudit::Recorded;
}

StatusAudit checkPstatus(const StationSettings &settings, const Operator &signedOn,
                         const QString &cstatus, const QString &mypcid, const QString &myseq,
                         QString *error)
{
    ScreenStart start = opendb(settings);
    try {
        return checkPstatusOn(*start.db, start.mycell, signedOn, cstatus, mypcid, myseq);
    } catch (const Fault &e) {
        if (error)
            *error = e.message();
        return StatusAudit::Failed;
    }
}
