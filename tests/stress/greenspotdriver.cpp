/*
 * Drives the final-inspection station in the stress run. Each action either scans a badge or takes
 * a part of a completed car. It hands the part's scan text to GreenspotRules, which shows the car,
 * and then accepts the car, or toggles marks on its panel rows and rejects it. Both decisions run
 * inside writing(). Every action returns a list of strings: first an outcome word, then details
 * such as the car id, its cartype and the number of panel rows. The factory at the end creates the
 * driver behind the StationDriver interface.
 */
#include "stationdriver.h"

#include "stressfloor.h"

#include "assembly/greenspotrules.h"

#include <QThread>

namespace stress {

namespace {

// Maps a scan outcome to the word that opens the action's result; the "?" after the switch only
// comes back for a value outside the listed enumerators.
QString outcomeName(InspectionScan::Outcome o)
{
    switch (o) {
    case InspectionScan::Outcome::PartNotFound: return QStringLiteral("PartNotFound");
    case InspectionScan::Outcome::NotCompleted: return QStringLiteral("NotCompleted");
    case InspectionScan::Outcome::AlreadyRejected: return QStringLiteral("AlreadyRejected");
    case InspectionScan::Outcome::AlreadyAccepted: return QStringLiteral("AlreadyAccepted");
    case InspectionScan::Outcome::CarriesCounted: return QStringLiteral("CarriesCounted");
    case InspectionScan::Outcome::Shown: return QStringLiteral("Shown");
    }
    return QStringLiteral("?");
}

// Same for decision outcomes; runAction swaps Done for "Accepted" or "Rejected", so "Done" itself
// is never returned.
QString outcomeName(InspectionDecision::Outcome o)
{
    switch (o) {
    case InspectionDecision::Outcome::NoCar: return QStringLiteral("NoCar");
    case InspectionDecision::Outcome::NotFound: return QStringLiteral("NotFound");
    case InspectionDecision::Outcome::AlreadyAccepted: return QStringLiteral("AlreadyAccepted");
    case InspectionDecision::Outcome::AlreadyRejected: return QStringLiteral("AlreadyRejected");
    case InspectionDecision::Outcome::ChangedElsewhere: return QStringLiteral("ChangedElsewhere");
    case InspectionDecision::Outcome::CarChanged: return QStringLiteral("CarChanged");
    case InspectionDecision::Outcome::Done: return QStringLiteral("Done");
    }
    return QStringLiteral("?");
}

// Now and then the inspector scans a part of a car inspected already.
const QString assembledSql = QStringLiteral(
    "SELECT id FROM jig_detail WHERE status = 'Assembled' ORDER BY id DESC LIMIT 40");

} // namespace

// Final inspection: the inspector scans a part of a completed car and accepts the car, or
// marks its parts (rejected, back to stock, rework) and rejects it.
class InspectionDriver : public StationDriver
{
public:
    // m_rules is given references to m_settings, m_operator and m_badges, which belong to the
    // StationDriver base. The base is constructed before this class's members, so they exist when
    // GreenspotRules is built.
    InspectionDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
        : StationDriver(db, options, log),
          m_rules(db, options.cell, m_settings, m_operator, m_badges)
    {
    }

private:
    QString nextAction() override
    {
        // Inspections weigh 92 against 8 for badge scans, so most actions inspect a car.
        return weightedPick({{&ActionKind::Inspect, 92}, {&ActionKind::Badge, 8}});
    }

    QStringList runAction(const QString &kind) override
    {
        if (kind == ActionKind::Badge)
            return scanBadge([this](const QString &t) { return m_rules.scanBadge(t); });
        // Cancelling first means no car shown by an earlier action carries into this scan.
        m_rules.cancel();
        // 95 times in 100 the part comes from a car awaiting inspection. Otherwise it is one of
        // the 40 newest Assembled parts, which drives the already-accepted and already-rejected
        // outcomes. A result of 0 means no part was found.
        const qint64 part = chance(95) ? nextCar() : anyOf(ids(assembledSql));
        if (part == 0)
            return {QStringLiteral("NoCar")};
        // Only Shown leaves a car loaded in the rules. Any other outcome ends the action, with the
        // scanned text kept for the result.
        const InspectionScan scan = m_rules.loadit(scanText(part));
        if (scan.outcome != InspectionScan::Outcome::Shown)
            return {outcomeName(scan.outcome), scan.scanText};
        // The car is copied so its id and cartype are still at hand for the result after accept or
        // reject.
        const InspectedCar car = *m_rules.car();
        const QString carText = QString::number(car.carId);
        pause();
        // 55 times in 100 the car is accepted; the rest go through marking and rejection.
        if (chance(55)) {
            const InspectionDecision d = writing([this] { return m_rules.accept(); });
            return {d.outcome == InspectionDecision::Outcome::Done ? QStringLiteral("Accepted")
                                                                   : outcomeName(d.outcome),
                    carText, car.cartype};
        }
        // Each panel row is toggled a random small number of times, so some rows end marked and
        // others unmarked.
        const int rows = int(m_rules.panel().rows().size());
        for (int k = 0; k < rows; ++k) {
            const int times = below(4);
            for (int t = 0; t < times; ++t)
                m_rules.toggleMark(k);
        }
        // Half the rejections also call recoverNone before the reject is written.
        if (chance(50))
            m_rules.recoverNone();
        pause();
        // A reject that is not Done returns the decision's outcome word with the car's id and
        // cartype, without the row count.
        const InspectionDecision d = writing([this] { return m_rules.reject(); });
        if (d.outcome != InspectionDecision::Outcome::Done)
            return {outcomeName(d.outcome), carText, car.cartype};
        // One history row for each part the car showed.
        return {QStringLiteral("Rejected"), carText, car.cartype, QString::number(rows)};
    }

    // A part of a car waiting for inspection; with none the inspector waits a moment for the
    // next car to come from assembly.
    qint64 nextCar()
    {
        // Up to 40 tries 5 ms apart, about 200 ms in all, before giving up with 0, which runAction
        // reports as NoCar.
        for (int wait = 0; wait < 40; ++wait) {
            const qint64 part = anyOf(partsAwaitingInspection(m_db, 20));
            if (part != 0)
                return part;
            QThread::msleep(5);
        }
        return 0;
    }

    GreenspotRules m_rules;
};

// Hands the inspection driver out as a StationDriver owned by the caller.
std::unique_ptr<StationDriver> makeInspectionDriver(Db &db, const DriverOptions &options,
                                                    StationLogWriter &log)
{
    return std::make_unique<InspectionDriver>(db, options, log);
}

} // namespace stress
