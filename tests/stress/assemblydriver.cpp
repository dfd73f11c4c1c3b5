#include "stationdriver.h"

#include "stressfloor.h"

#include "assembly/assyrules.h"
#include "floor/partstatus.h"
#include "quality/scrapanalysis.h"

#include <QThread>

namespace stress {

namespace {

QString outcomeName(CarScan::Outcome o)
{
    switch (o) {
    case CarScan::Outcome::NotANumber: return QStringLiteral("NotANumber");
    case CarScan::Outcome::OutOfRange: return QStringLiteral("OutOfRange");
    case CarScan::Outcome::AlreadyAccepted: return QStringLiteral("AlreadyAccepted");
    case CarScan::Outcome::NoParts: return QStringLiteral("NoParts");
    case CarScan::Outcome::Loaded: return QStringLiteral("Loaded");
    }
    return QStringLiteral("?");
}

QString outcomeName(CompletePress::Outcome o)
{
    switch (o) {
    case CompletePress::Outcome::MissingPart: return QStringLiteral("MissingPart");
    case CompletePress::Outcome::PartNotFound: return QStringLiteral("PartNotFound");
    case CompletePress::Outcome::NoPart: return QStringLiteral("NoPart");
    case CompletePress::Outcome::CountedPosition: return QStringLiteral("CountedPosition");
    case CompletePress::Outcome::AlreadyAssembled: return QStringLiteral("AlreadyAssembled");
    case CompletePress::Outcome::PartChanged: return QStringLiteral("PartChanged");
    case CompletePress::Outcome::DemandAssembled: return QStringLiteral("DemandAssembled");
    case CompletePress::Outcome::ChangedElsewhere: return QStringLiteral("ChangedElsewhere");
    case CompletePress::Outcome::NotPassed: return QStringLiteral("NotPassed");
    case CompletePress::Outcome::Completed: return QStringLiteral("Completed");
    }
    return QStringLiteral("?");
}

QString outcomeName(ScrapOutcome::Outcome o)
{
    switch (o) {
    case ScrapOutcome::Outcome::NotOnCar: return QStringLiteral("NotOnCar");
    case ScrapOutcome::Outcome::NoDefect: return QStringLiteral("NoDefect");
    case ScrapOutcome::Outcome::PartGone: return QStringLiteral("PartGone");
    case ScrapOutcome::Outcome::ChangedElsewhere: return QStringLiteral("ChangedElsewhere");
    case ScrapOutcome::Outcome::Written: return QStringLiteral("Written");
    }
    return QStringLiteral("?");
}

// The part painted for a demand, in stock.
const QString plannedPartSql = QStringLiteral(
    "SELECT id FROM jig_detail WHERE demand_id = ? AND status = ? AND lastprocess <> 0");
// Parts of a code, colour and status: in stock, what the operator finds on the rack.
const QString rackSql = QStringLiteral(
    "SELECT id FROM jig_detailwithlinecolour2 WHERE code = ? AND colour = ? AND status = ? "
    "AND lastprocess <> 0 ORDER BY id LIMIT 20");

} // namespace

// The assembly screen: the operator picks a family, scans the next car, scans a part from
// the rack onto each row (the one painted for the row's demand, or another of its code and
// colour), accepts a row without a part by its green mark, sends a scanned part to scrap or
// rework by the picture button, and completes the car or cancels it.
class AssemblyDriver : public StationDriver
{
public:
    AssemblyDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
        : StationDriver(db, options, log),
          m_rules(db, options.folder, options.cell, m_settings, m_operator, m_badges)
    {
    }

private:
    QString nextAction() override
    {
        return weightedPick({{&ActionKind::Assemble, 80}, {&ActionKind::AssyScrap, 12},
                             {&ActionKind::Badge, 8}});
    }

    QStringList runAction(const QString &kind) override
    {
        if (kind == ActionKind::Badge)
            return scanBadge([this](const QString &t) { return m_rules.scanBadge(t); });
        // Each action starts on a car of its own: the screen as the last one left it.
        m_rules.cancel();
        if (chance(20))
            m_rules.nextType();
        else if (chance(20))
            m_rules.previousType();
        const qint64 car = nextCar();
        if (car == 0)
            return {QStringLiteral("NoCar"), m_rules.assyType()};
        const QString carText = chance(3) ? QStringLiteral("abc") : scanText(car);
        const CarScan scan = m_rules.loadcar(carText);
        if (scan.outcome != CarScan::Outcome::Loaded)
            return {outcomeName(scan.outcome), scan.carText};
        pause();
        if (!placeParts())
            return {QStringLiteral("Cancelled"), scan.carText, m_rules.assyType()};
        pause();
        if (kind == ActionKind::AssyScrap)
            return scrapOrRework();
        if (chance(15))
            return {QStringLiteral("Cancelled"), scan.carText, m_rules.assyType()};
        // Every row is completed, with a history row each; the car box's text is the car.
        const QString rows = QString::number(m_rules.panel().rows().size());
        const QString family = m_rules.assyType();
        const std::optional<CompletePress> pressed = completeCar();
        if (!pressed)
            return {QStringLiteral("Cancelled"), scan.carText, family};
        const CompletePress &done = *pressed;
        if (done.outcome != CompletePress::Outcome::Completed)
            return {outcomeName(done.outcome), scan.carText, family};
        return {QStringLiteral("Completed"), scan.carText, family, rows};
    }

    // The next car with work, the first in build order most of the time; with none about the
    // operator waits a moment for the next.
    qint64 nextCar()
    {
        for (int wait = 0; wait < 20; ++wait) {
            const QVector<qint64> cars = carsWithWork(m_db, m_rules.assyType(), 8);
            if (!cars.isEmpty())
                return chance(50) ? cars.first() : anyOf(cars);
            QThread::msleep(5);
        }
        return 0;
    }

    // "Complete"; a refusal that names a row (no part, a part no longer to be had) has the
    // operator scan a part for it and press again, then mark it green if the scan did not
    // fill it (the part went onto an earlier row of its code); a collision, press again. None
    // when the operator cancelled the car.
    std::optional<CompletePress> completeCar()
    {
        CompletePress done;
        for (int press = 0; press < 4; ++press) {
            done = writing([this] {
                return m_rules.complete([this](const QString &h, const QStringList &q) {
                    return answerQuestions(h, q);
                });
            });
            using O = CompletePress::Outcome;
            if (done.outcome == O::MissingPart || done.outcome == O::PartNotFound
                || done.outcome == O::NoPart || done.outcome == O::CountedPosition
                || done.outcome == O::AlreadyAssembled) {
                if (!placeRow(done.row, press == 0 ? below(90) : 95))
                    return std::nullopt;
            } else if (done.outcome != O::ChangedElsewhere)
                break;
            pause();
        }
        return done;
    }

    // Each row gets the part painted for it most of the time; else another of the rack, a
    // green mark, or nothing. False when the operator gave the car up (see placeRow).
    bool placeParts()
    {
        const int rows = int(m_rules.panel().rows().size());
        for (int k = 0; k < rows; ++k) {
            if (!placeRow(k, below(100)))
                return false;
        }
        return true;
    }

    // Row k by the draw `n` below 100: under 70 the part painted for its demand, else (or when
    // there is none) under 90 another of the rack; without a part, under 97 a green mark. Now
    // and then the operator takes a part sent to rework instead, the one of the row's demand
    // (whose repaint may be planned already) or another of its code: the screen takes a part
    // of any status.
    // The rack is looked at a moment before the scan: a part another station scrapped in
    // between has gone to the scrap bin and was never in the operator's hand. The scan shows
    // it scrapped; the operator, who cannot take a part off a row, cancels the car (false).
    bool placeRow(int k, int n)
    {
        if (k < 0 || k >= m_rules.panel().rows().size())
            return true;
        const PartRow row = m_rules.panel().rows().at(k);
        qint64 part = 0;
        if (chance(4)) {
            part = anyOf(ids(plannedPartSql, {row.demandId, PartWord::Rework}));
            if (part == 0)
                part = anyOf(ids(rackSql, {row.code, row.colour, PartWord::Rework}));
        }
        if (part == 0 && n < 70)
            part = anyOf(ids(plannedPartSql, {row.demandId, stockStatus}));
        if (part == 0 && n < 90)
            part = anyOf(ids(rackSql, {row.code, row.colour, stockStatus}));
        if (part != 0) {
            const PartScan scan = m_rules.placepart(scanText(part));
            if (scan.outcome == PartScan::Outcome::Placed && scrapped(scan.row)) {
                m_rules.cancel();
                return false;
            }
        } else if (n < 97 && !row.greenMark) {
            m_rules.toggleGreenMark(k);
        }
        return true;
    }

    bool scrapped(int k) const
    {
        const std::optional<ScannedPart> &part = m_rules.panel().row(k).scanned;
        return part && part->status == PartWord::Rejected;
    }

    QStringList scrapOrRework()
    {
        // The part to scrap is scanned again, then the picture button.
        const QVector<PartRow> &rows = m_rules.panel().rows();
        if (!rows.isEmpty()) {
            const PartRow &row = rows.at(below(int(rows.size())));
            if (row.placedPart)
                m_rules.placepart(QString::number(*row.placedPart));
        }
        const ScrapMode mode = chance(50) ? ScrapMode::Scrap : ScrapMode::Rework;
        ScrapResult defect;
        defect.recorded = !chance(10);
        defect.position = {float(below(100)) / 100.f, float(below(100)) / 100.f};
        defect.defect = QStringLiteral("Run");
        const std::optional<qint32> part = m_rules.lastScannedPart();
        pause();
        const ScrapOutcome outcome =
            writing([&] { return m_rules.scrapOrRework(mode, defect); });
        return {outcomeName(outcome.outcome), AssyRules::scrapModeText(mode),
                QString::number(part.value_or(0))};
    }

    AssyRules m_rules;
};

std::unique_ptr<StationDriver> makeAssemblyDriver(Db &db, const DriverOptions &options,
                                                  StationLogWriter &log)
{
    return std::make_unique<AssemblyDriver>(db, options, log);
}

} // namespace stress
