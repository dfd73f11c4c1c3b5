#include "statusaudit.h"

#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/db.h"
#include "platform/dbsettings.h"
#include "platform/screenstart.h"
#include "platform/station.h"

#include <QCoreApplication>
#include <memory>

namespace {

const QString rulesSql =
    QStringLiteral("SELECT previousstatus FROM dcheckstatus WHERE status=?");
const QString partSql = QStringLiteral("SELECT status, demand_id FROM jig_detail WHERE id=?");

// The number value of the route step text; a value no route field can hold is left empty.
QVariant routeValue(const QString &myseq)
{
    const std::optional<qint32> value = roundToInt32(numberAtStart(myseq));
    if (!value)
        return QVariant(QMetaType(QMetaType::LongLong));
    return qint64(*value);
}

// The audit's own connection, kept from one call to the next: the status-change screen audits
// every OK, Scrap and Rework, and a new connection to a database server costs many times the
// audit itself.
std::unique_ptr<Db> &auditDb()
{
    static std::unique_ptr<Db> db;
    return db;
}

// The connection for this call. The database folder, the cell name and the database settings
// are read again as every screen start reads them; the kept connection serves while they
// name the same database, else a new one is opened. A settings file that cannot be read or a
// database that cannot be reached throws a fatal Fault. `kept` tells whether the connection
// was opened by an earlier call; `mycell` takes the cell name read.
Db &auditConnection(const StationSettings &settings, QString &mycell, bool &kept)
{
    const ScreenSettings read = rereadScreenSettings(settings);
    mycell = read.mycell;
    std::unique_ptr<Db> &db = auditDb();
    kept = db && db->config() == readDbConfig(settings.mypath, read.dbdrive);
    if (!kept) {
        db.reset();
        db = openDatabase(settings, read.dbdrive);
        static const bool closedAtEnd = (qAddPostRoutine(closeStatusAudit), true);
        Q_UNUSED(closedAtEnd);
    }
    return *db;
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
    for (int attempt = 1;; ++attempt) {
        bool kept = false;
        QString cell;
        Db &db = auditConnection(settings, cell, kept);
        try {
            return checkPstatusOn(db, cell, signedOn, cstatus, mypcid, myseq);
        } catch (const Fault &e) {
            // A failed connection is not kept. One kept from an earlier call may have been
            // lost since (a restarted server): the call is made once more on a new one, as a
            // connection of its own would have served it.
            closeStatusAudit();
            if (kept && attempt == 1)
                continue;
            if (error)
                *error = e.message();
            return StatusAudit::Failed;
        }
    }
}

void closeStatusAudit()
{
    auditDb().reset();
}
