#include "stationdriver.h"

#include "stressfloor.h"

#include "floor/partstatus.h"
#include "status/relabelrules.h"
#include "status/statuschangerules.h"

namespace stress {

namespace {

QString outcomeName(StatusPress::Outcome o)
{
    switch (o) {
    case StatusPress::Outcome::NotFound: return QStringLiteral("NotFound");
    case StatusPress::Outcome::NoPart: return QStringLiteral("NoPart");
    case StatusPress::Outcome::NotPassed: return QStringLiteral("NotPassed");
    case StatusPress::Outcome::ChangedElsewhere: return QStringLiteral("ChangedElsewhere");
    case StatusPress::Outcome::Booked: return QStringLiteral("Booked");
    }
    return QStringLiteral("?");
}

QString buttonName(StatusButton b)
{
    switch (b) {
    case StatusButton::OK: return QStringLiteral("OK");
    case StatusButton::Scrap: return QStringLiteral("Scrap");
    case StatusButton::Rework: return QStringLiteral("Rework");
    }
    return QStringLiteral("?");
}

// The newest parts of a status, as they pile up at a cell.
const QString partsOfStatusSql = QStringLiteral(
    "SELECT id FROM jig_detail WHERE status=? ORDER BY id DESC LIMIT 60");
// The parts of jigs of one part a position in the line, the newest loaded first.
const QString inLinePartsSql = QStringLiteral(
    "SELECT jd.id AS id FROM jig_detail jd JOIN jig_header h ON h.id = jd.jig_id "
    "WHERE jd.status=? AND h.batchtype=? ORDER BY jd.id DESC LIMIT 60");
// The spares on the racks (parts of no demand in stock): what the assembly screens put on
// the rows of the cars they complete.
const QString sparesSql = QStringLiteral(
    "SELECT id FROM jig_detail WHERE status=? AND demand_id=? AND lastprocess<>0 "
    "ORDER BY id DESC LIMIT 60");

} // namespace

// The status-change screen of a cell down the line. At the stock area ("Mezzanine") parts come
// from the unloading and the rework cells and are booked in as soon as they are scanned; at a
// rework cell a scanned part is booked in, scrapped or sent to rework, and parts are
// relabelled. Operators scan their badges now and then.
class StatusDriver : public StationDriver
{
public:
    StatusDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
        : StationDriver(db, options, log),
          m_rules(db, options.cell, m_settings, m_operator, m_badges)
    {
    }

private:
    QString nextAction() override
    {
        if (m_rules.booksInOnLookUp())
            return weightedPick({{&ActionKind::Book, 92}, {&ActionKind::Badge, 8}});
        return weightedPick({{&ActionKind::Book, 72}, {&ActionKind::Relabel, 20},
                             {&ActionKind::Badge, 8}});
    }

    QStringList runAction(const QString &kind) override
    {
        if (kind == ActionKind::Badge)
            return scanBadge([this](const QString &t) { return m_rules.scanBadge(t); });
        if (kind == ActionKind::Relabel)
            return relabel();
        return book();
    }

    // The part an operator of this cell scans: the parts that come to it, now and then one
    // that should not be here, or the old label of a part relabelled. At a rework cell, now
    // and then a spare from the racks, which an assembly screen may have on a car's row at
    // that moment, or a part of a jig still in the line ("Loaded"), relabelled or scrapped
    // before its jig is unloaded.
    qint64 scannedPart()
    {
        QString status;
        const int n = below(100);
        if (m_rules.booksInOnLookUp()) {
            status = n < 75 ? PartWord::Unloaded
                     : n < 85 ? reworkCell
                     : n < 93 ? PartWord::Rework
                     : n < 97 ? QStringLiteral("Assembled")
                              : PartWord::MisLabel;
        } else {
            if (n >= 60 && n < 75) {
                if (const qint64 spare = anyOf(ids(sparesSql, {stockStatus, NoDemand})))
                    return spare;
            }
            status = n < 35 ? PartWord::Rework
                     : n < 75 ? PartWord::Unloaded
                     : n < 88 ? stockStatus
                     : n < 92 ? QStringLiteral("Rejected")
                     : n < 95 ? PartWord::MisLabel
                              : PartWord::Loaded;
        }
        const qint64 part = status == PartWord::Loaded
                                ? anyOf(ids(inLinePartsSql, {status, BatchKind::OnePerPosition}))
                                : anyOf(ids(partsOfStatusSql, {status}));
        // Nothing of that kind about: the cell's own stock is always at hand.
        return part != 0 ? part : anyOf(ids(partsOfStatusSql, {stockStatus}));
    }

    QStringList book()
    {
        const qint64 part = scannedPart();
        const QString scan = scanText(part);
        const QString shown = StatusChangeRules::normalisedPartId(scan);
        StatusButton button = StatusButton::OK;
        if (!m_rules.booksInOnLookUp()) {
            // The part is looked up first, then the operator decides.
            if (!m_rules.lookUp(shown))
                return {QStringLiteral("NotFound"), QStringLiteral("-"), shown};
            pause();
            const int n = below(100);
            button = n < 50 ? StatusButton::OK
                     : n < 70 ? StatusButton::Scrap
                              : StatusButton::Rework;
        }
        const StatusPress press = writing([&] {
            return m_rules.press(button, shown, [this](const QString &h, const QStringList &q) {
                return answerQuestions(h, q);
            });
        });
        return {outcomeName(press.outcome), buttonName(button), shown};
    }

    QStringList relabel()
    {
        const qint64 part = scannedPart();
        if (part == 0)
            return {QStringLiteral("NoPart")};
        RelabelRules rules(m_db, m_options.cell, m_settings, m_operator, qint32(part));
        rules.readParts();
        rules.readOldJigId();
        pause();
        if (!rules.parts().isEmpty() && !chance(4))
            rules.pickPart(below(int(rules.parts().size())));
        if (rules.readPartColours().isEmpty() || chance(20))
            rules.readAllColours();
        if (!rules.colours().isEmpty() && !chance(4))
            rules.pickColour(below(int(rules.colours().size())));
        pause();
        const RelabelResult result = writing([&rules] { return rules.printLabel(); });
        if (!result.done())
            return {QStringLiteral("Refused"), QString::number(part), result.refusal};
        return {QStringLiteral("Relabelled"), QString::number(part),
                QString::number(result.newPartId), QString::number(result.newJigId)};
    }

    StatusChangeRules m_rules;
};

std::unique_ptr<StationDriver> makeStatusDriver(Db &db, const DriverOptions &options,
                                                StationLogWriter &log)
{
    return std::make_unique<StatusDriver>(db, options, log);
}

} // namespace stress
