#include "stationdriver.h"

#include "stressfloor.h"

#include "loading/addjigsrules.h"
#include "floor/comments.h"
#include "loading/emptiesrules.h"
#include "loading/loaddialogrules.h"
#include "floor/partstatus.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "loading/loadscreenrules.h"
#include "startup/statusaudit.h"

namespace stress {

namespace {

// The plan grid's jigs as far as an operator pages through them.
constexpr int pagedJigs = 40;
// Positions of jigs on the line, for comments and scans.
const QString partsSql = QStringLiteral(
    "SELECT jd.id AS id FROM jig_detail jd JOIN plan p ON p.jig_id = jd.jig_id "
    "WHERE p.line=? AND p.status=? ORDER BY p.fcastin DESC, jd.id LIMIT 60");

QString outcomeName(LoadDialogRules::LoadOutcome o)
{
    switch (o) {
    case LoadDialogRules::LoadOutcome::Loaded: return QStringLiteral("Loaded");
    case LoadDialogRules::LoadOutcome::NothingToLoad: return QStringLiteral("NothingToLoad");
    case LoadDialogRules::LoadOutcome::AlreadyLoaded: return QStringLiteral("AlreadyLoaded");
    }
    return QStringLiteral("?");
}

QString outcomeName(StatusAudit a)
{
    switch (a) {
    case StatusAudit::NotAudited: return QStringLiteral("NotAudited");
    case StatusAudit::NotAPart: return QStringLiteral("NotAPart");
    case StatusAudit::NoSuchPart: return QStringLiteral("NoSuchPart");
    case StatusAudit::Allowed: return QStringLiteral("Allowed");
    case StatusAudit::Recorded: return QStringLiteral("Recorded");
    case StatusAudit::Failed: return QStringLiteral("Failed");
    }
    return QStringLiteral("?");
}

} // namespace

// The loading cell: loads planned jigs in either mode (missed positions with reasons, lowered
// and raised counts, out-of-sequence reasons, cancels), recalculates the expected times, holds
// the line lock for a moment, adds jigs, replaces empty jigs, writes comments and runs the
// transition audit on parts.
class LoadingDriver : public StationDriver
{
public:
    LoadingDriver(Db &db, const DriverOptions &options, StationLogWriter &log);

private:
    QString nextAction() override;
    QStringList runAction(const QString &kind) override;
    QStringList load();
    QStringList recalc();
    QStringList holdLock();
    QStringList addJigs();
    QStringList replan();
    QStringList comment();
    QStringList audit();

    QString randomReason();
    // The rows of a grid as far as an operator pages through them.
    static int pagedRows(qsizetype rows);
    qint64 randomPartId();

    // What the loading screen reads at its load: the settings, the reasons, the recalculation.
    LoadScreenRules m_screen;
};

LoadingDriver::LoadingDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
    : StationDriver(db, options, log),
      m_screen(db, options.cell, m_operator, Clock::now(), StationSettings().gridmode)
{
    m_screen.readSettings();
}

QString LoadingDriver::nextAction()
{
    // Loading is the cell's main work.
    return weightedPick({{&ActionKind::Load, 34}, {&ActionKind::Recalc, 5},
                         {&ActionKind::Lock, 6}, {&ActionKind::AddJigs, 9},
                         {&ActionKind::Replan, 9}, {&ActionKind::Comment, 19},
                         {&ActionKind::Audit, 18}});
}

QStringList LoadingDriver::runAction(const QString &kind)
{
    if (kind == ActionKind::Load)
        return load();
    if (kind == ActionKind::Recalc)
        return recalc();
    if (kind == ActionKind::Lock)
        return holdLock();
    if (kind == ActionKind::AddJigs)
        return addJigs();
    if (kind == ActionKind::Replan)
        return replan();
    if (kind == ActionKind::Comment)
        return comment();
    return audit();
}

QStringList LoadingDriver::load()
{
    const int listed = pagedRows(m_screen.readQueue().size());
    if (listed == 0)
        return {QStringLiteral("EmptyQueue")};
    // The next jig due most of the time, else one further down the grid.
    const PlanPick pick = *m_screen.pick(chance(50) ? 0 : below(listed));
    const QString planId = QString::number(pick.planId);

    LoadDialogRules rules(m_db, m_options.cell, m_operator);
    rules.open(pick, m_screen.settings().skipcheck);
    pause();
    if (rules.asksOutOfSequence()) {
        if (chance(15)) {
            rules.cancel();
            return {QStringLiteral("Cancelled"), planId};
        }
        rules.answerOutOfSequence(randomReason());
    }
    const int n = int(rules.positions().size());
    if (!rules.quantityMode()) {
        for (int i = 0; i < n; ++i) {
            if (!chance(20))
                continue;
            if (rules.toggle(i)) {
                pause();
                if (chance(85))
                    rules.answerMissed(i, randomReason());
                else
                    rules.cancelMissed(i);
            }
            // Touched by mistake: back to green, which drops the reason given.
            if (rules.positions().at(i).red && chance(10))
                rules.toggle(i);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (chance(30)) {
                const int times = below(rules.positions().at(i).count + 2);
                for (int k = 0; k < times; ++k)
                    rules.lower(i);
            } else if (chance(15)) {
                rules.raise(i);
            }
        }
    }
    pause();
    if (chance(8)) {
        rules.cancel();
        return {QStringLiteral("Cancelled"), planId};
    }
    int red = 0;
    int losses = 0;   // the missed positions with a reason: a loss row each, with the Load
    for (const JigPosition &p : rules.positions()) {
        red += (rules.quantityMode() ? p.count == 0 : p.red) ? 1 : 0;
        losses += p.red && !p.lossReason.isEmpty() ? 1 : 0;
    }
    // After a failed Load the operator reads the message and closes the dialog with "Cancel",
    // which writes nothing.
    const LoadDialogRules::LoadResult result = writing([&rules] { return rules.load(); });
    return {outcomeName(result.outcome), planId,
            rules.quantityMode() ? QStringLiteral("quantity") : QStringLiteral("position"),
            QString::number(red), QString::number(pick.row), QString::number(losses)};
}

QStringList LoadingDriver::recalc()
{
    return {outcomeName(writing([this] { return m_screen.recalctimes(); }))};
}

QStringList LoadingDriver::holdLock()
{
    LineLock lock(m_db, m_options.cell);
    if (!writing([&lock] { return lock.lockline(); }))
        return {QStringLiteral("Refused")};
    // Logged after the lock is taken and before it is freed: the logged span lies inside the
    // span in which this station really holds it.
    m_log.write(LogEventName::LockTaken);
    pause();
    m_log.write(LogEventName::LockFreeing);
    writing([&lock] { lock.unlockline(); });
    return {QStringLiteral("Held")};
}

QStringList LoadingDriver::addJigs()
{
    AddJigsRules rules(m_db, m_options.cell, m_operator);
    const int listed = pagedRows(rules.readPositions().size());
    if (listed == 0)
        return {QStringLiteral("EmptyQueue")};
    const int after = below(listed);
    const QVector<PartLine> &parts = rules.readParts();
    if (parts.isEmpty())
        return {QStringLiteral("NoParts")};
    rules.pickPart(below(int(parts.size())));
    // The part's colours; when it has none, "Show all colours".
    if (rules.readColours({}).isEmpty())
        rules.addAllColours();
    if (!rules.colours().isEmpty())
        rules.pickColour(below(int(rules.colours().size())));
    const QString count = QString::number(1 + below(3));
    pause();
    const AddJigsRequest request = rules.request(count, after);
    const QString refusal = AddJigsRules::refusal(request);
    if (!refusal.isEmpty())
        return {QStringLiteral("Refused"), refusal};
    const QVector<qint64> ids = writing([&] { return rules.addToPlan(request); });
    QStringList fields{QStringLiteral("Added"), QString::number(ids.size())};
    for (qint64 id : ids)
        fields.append(QString::number(id));
    return fields;
}

QStringList LoadingDriver::replan()
{
    EmptiesRules rules(m_db, m_options.cell);
    const int listed = int(rules.refill(Clock::now()).size());
    if (listed == 0)
        return {QStringLiteral("NoEmpties")};
    // The newest ones are at the top of the review, where operators look first.
    const EmptyJigLine line = *rules.pick(chance(50) ? 0 : below(listed));
    pause();
    const int interval = m_screen.settings().interval;
    return {outcomeName(writing([&] { return rules.add(line, interval); })),
            QString::number(line.planId)};
}

QStringList LoadingDriver::comment()
{
    const qint64 partId = randomPartId();
    const QStringList texts = driverCommentTexts();
    const QString text = texts.at(below(int(texts.size())));
    const std::optional<qint64> chosen =
        partId > 0 ? std::optional<qint64>(partId) : std::nullopt;
    const auto refusal = writing([&] {
        return addcomment(m_db, m_options.cell, m_operator, LoadDialogRules::location, chosen,
                          text);
    });
    if (refusal)
        return {QStringLiteral("Refused"), *refusal};
    return {QStringLiteral("Written"), QString::number(partId)};
}

QStringList LoadingDriver::audit()
{
    QString scan;
    if (chance(80)) {
        scan = QString::number(randomPartId());
    } else {
        const QStringList junk = driverJunkScans();
        scan = junk.at(below(int(junk.size())));
    }
    const QString route = chance(90) ? QStringLiteral("1") : QStringLiteral("x'--");
    return {outcomeName(writing([&] {
                return checkPstatusOn(m_db, m_options.cell, m_operator, floorAuditStatus, scan,
                                      route);
            })),
            scan};
}

QString LoadingDriver::randomReason()
{
    const QStringList &reasons = m_screen.lossReasons();
    return reasons.at(below(int(reasons.size())));
}

int LoadingDriver::pagedRows(qsizetype rows)
{
    return int(std::min<qsizetype>(rows, pagedJigs));
}

qint64 LoadingDriver::randomPartId()
{
    const Recordset rs = m_db.query(
        partsSql, {m_options.cell, chance(50) ? PlanStatus::Planned : PlanStatus::Loaded});
    if (rs.isEmpty())
        return 0;
    return rs.at(below(int(rs.size()))).integer(QStringLiteral("id"));
}

std::unique_ptr<StationDriver> makeLoadingDriver(Db &db, const DriverOptions &options,
                                                 StationLogWriter &log)
{
    return std::make_unique<LoadingDriver>(db, options, log);
}

} // namespace stress
