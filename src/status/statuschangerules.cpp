#include "statuschangerules.h"

#include "floor/countedposition.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "platform/convert.h"
#include "platform/station.h"
#include "startup/statusaudit.h"
#include "floor/nextstep.h"
#include "floor/scannedids.h"

const QString StatusChangeRules::notFoundMessage =
    QStringLiteral("Item not found please scan again or type in the number");
const QString StatusChangeRules::changedElsewhereMessage = QStringLiteral(
    "This part was changed at another station while you worked on it. Nothing was booked: "
    "please scan it again.");
const QString StatusChangeRules::mezzanineCell = QStringLiteral("Mezzanine");

namespace {

const QString lookUpQuery =
    QStringLiteral("SELECT * FROM jig_detailwithlinecolour2 WHERE id=?");

const QString rejectedWord = QStringLiteral("Rejected");
const QString reworkWord = QStringLiteral("Rework");

// The word a button writes into the part row and the demand slot, and the status the
// transition audit checks the move against: "OK" books the part into the cell.
QString statusWord(StatusButton button, const QString &cell)
{
    switch (button) {
    case StatusButton::OK: return cell;
    case StatusButton::Scrap: return rejectedWord;
    case StatusButton::Rework: return reworkWord;
    }
    return {};
}

// The status of the button's history row.
QString historyStatus(StatusButton button)
{
    switch (button) {
    case StatusButton::OK: return QStringLiteral("OK");
    case StatusButton::Scrap: return rejectedWord;
    case StatusButton::Rework: return reworkWord;
    }
    return {};
}

// What the status line adds after the cell.
QString statusSuffix(StatusButton button)
{
    switch (button) {
    case StatusButton::OK: return QStringLiteral(" OK");
    case StatusButton::Scrap: return QStringLiteral(" Scrapped");
    case StatusButton::Rework: return QStringLiteral(" to rework");
    }
    return {};
}

StatusPart partOf(const Row &row)
{
    StatusPart part;
    part.id = row.integer(QStringLiteral("id"));
    part.code = row.text(QStringLiteral("code"));
    part.description = row.text(QStringLiteral("partsetup_description"));
    part.colour = row.text(QStringLiteral("colour"));
    if (!row.isNull(QStringLiteral("status")))
        part.status = row.text(QStringLiteral("status"));
    // A route step no 16-bit number holds is taken as no route step.
    part.route = roundToInt16(row.number(QStringLiteral("route_sequence"))).value_or(0);
    if (!row.isNull(QStringLiteral("demand_id")))
        part.demandId = row.integer(QStringLiteral("demand_id"));
    part.row = row;
    return part;
}

} // namespace

bool StatusPart::hasRealDemand() const
{
    return demandId && isRealDemand(*demandId);
}

QString StatusPart::caption() const
{
    return description + QLatin1Char(' ') + colour;
}

StatusChangeRules::StatusChangeRules(Db &db, const QString &mycell,
                                     const StationSettings &settings, Operator &signedOn,
                                     const BadgeCodes &badges)
    : m_db(db), m_cell(mycell), m_settings(settings), m_signedOn(signedOn), m_badges(badges)
{
}

QString StatusChangeRules::normalisedPartId(const QString &text)
{
    return numericText(text);
}

std::optional<StatusPart> StatusChangeRules::lookUp(const QString &partId)
{
    const std::optional<qint32> id = partIdNumber(partId);
    if (!id)
        return std::nullopt;
    const Recordset rows = m_db.query(lookUpQuery, {*id});
    if (rows.isEmpty())
        return std::nullopt;
    return partOf(rows.first());
}

BadgeScan StatusChangeRules::scanBadge(const QString &text)
{
    return scanlogin(m_db, m_badges, text, m_signedOn);
}

QualityPart StatusChangeRules::qualityPart(const StatusPart &part) const
{
    QualityPart q;
    q.partId = part.id;
    q.code = part.code;
    q.description = part.description;
    q.colour = part.colour;
    q.route = part.route;
    if (part.hasRealDemand())
        q.demandId = part.demandId;
    return q;
}

StatusPress StatusChangeRules::press(StatusButton button, const QString &partId,
                                     const QualityAsker &asker)
{
    StatusPress result;
    result.part = lookUp(partId);
    if (!result.part)
        return result;
    const StatusPart &part = *result.part;
    // Its jig's unload books a counted position's parts by count; a press for one part would
    // record one of them and move them all.
    if (const std::optional<CountedPart> counted = countedPosition(m_db, part.id)) {
        result.outcome = StatusPress::Outcome::NoPart;
        result.refusal = counted->reason() + QStringLiteral(" Nothing was booked.");
        return result;
    }
    if (DemandFill::standsForNoPart(part.status)) {
        result.outcome = StatusPress::Outcome::NoPart;
        result.refusal =
            noPartReason(m_db, part.id, *part.status) + QStringLiteral(" Nothing was booked.");
        return result;
    }

    // The questions are all answered before anything is written.
    QVector<QcAuditRow> audit;
    if (button == StatusButton::OK) {
        const QualityContext context{m_settings.mylocation, MessageOrder::RouteThenColour,
                                     m_cell, m_signedOn.myuser};
        const QualityOutcome quality = askqc(m_db, context, qualityPart(part), asker);
        if (!quality.passed) {
            result.outcome = StatusPress::Outcome::NotPassed;
            return result;
        }
        audit = quality.audit;
    }

    if (!writeBooking(button, part, audit)) {
        result.outcome = StatusPress::Outcome::ChangedElsewhere;
        return result;
    }
    result.outcome = StatusPress::Outcome::Booked;
    result.statusLine = QStringLiteral("Status : ") + m_cell + statusSuffix(button);
    if (button == StatusButton::OK) {
        result.nextMessage =
            shownext(m_db, MessageKey{m_settings.mylocation, part.code, part.colour, part.route},
                     MessageOrder::RouteOnly);
    }
    return result;
}

bool StatusChangeRules::writeBooking(StatusButton button, const StatusPart &part,
                                     const QVector<QcAuditRow> &audit)
{
    const QString word = statusWord(button, m_cell);
    Transaction tx(m_db);
    // The move is audited against the status the part has before this booking.
    checkPstatusOn(m_db, m_cell, m_signedOn, word, QString::number(part.id),
                   QString::number(part.route));
    writeQcAudit(m_db, audit);
    if (!holdAsRead(part))
        return false;   // the guard undoes what was written
    // The slot tells the state of the part that fills the demand: a part that does not (the
    // part behind its repaint) leaves it as it is, whatever the button, and "OK" books it in
    // without the demand.
    const bool another = part.hasRealDemand() && filledByAnother(part);
    const bool leavesDemand = button == StatusButton::OK && another;
    if (part.hasRealDemand() && !another)
        setjigstatus(m_db, *part.demandId, part.route, word);
    if (!writePartRow(button, part, leavesDemand))
        return false;
    addaudit(m_db, m_cell, m_signedOn, part.demandId.value_or(Detached), m_cell,
             historyStatus(button), part.id, part.route, 1);
    tx.commit();
    return true;
}

// The part's demand is held first, so that no other station gives it to a part or takes it
// away until this booking is over; then the part row, so that a re-plan copying its jig has
// finished, or waits and copies the part as booked. The part is booked only while it still
// has the status and demand link that the press read.
bool StatusChangeRules::holdAsRead(const StatusPart &part)
{
    if (part.hasRealDemand())
        holdDemands(m_db, {*part.demandId});
    m_db.exec(QStringLiteral("UPDATE jig_detail SET rowver=rowver WHERE id=?"), {part.id});
    const Recordset now = m_db.query(lookUpQuery, {part.id});
    if (now.isEmpty())
        return false;
    const StatusPart held = partOf(now.first());
    return held.status == part.status && held.demandId == part.demandId;
}

// Whether another part fills the demand of the part booked (the repaint of a part sent to
// rework, one painted for it since): the demand's slot stays the other part's, and a part
// booked in comes back good without the demand.
bool StatusChangeRules::filledByAnother(const StatusPart &part)
{
    return ::filledByAnother(m_db, *part.demandId, part.id,
                             part.row.integer(QStringLiteral("lastprocess")) != 0);
}

bool StatusChangeRules::writePartRow(StatusButton button, const StatusPart &part,
                                     bool leavesDemand)
{
    Fields fields{{QStringLiteral("status"), statusWord(button, m_cell)}};
    if (button == StatusButton::Scrap || leavesDemand)
        fields += detachpart(part.row);
    // Written only while the part still has the status this press read: a part that another
    // station moved meanwhile is not booked over its move.
    return savePartWhileStatus(m_db, part.id, part.status, fields);
}
