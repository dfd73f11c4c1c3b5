#include "stationdriver.h"

#include "batchplanner/batchplanrules.h"
#include "batchplanner/planplace.h"

#include <memory>

namespace stress {

namespace {

// The count buttons of each column of the counts panel: the second and third columns' are
// shown only when the batch uses the column.
constexpr int columnButtons[CountsPanel::columns][4] = {{0, 1, 4, 5}, {2, 3, 6, 7},
                                                        {8, 9, 10, 11}};

PlanPlace placeOf(const DriverOptions &options)
{
    // The planner machine's files lie under its drive root.
    if (!options.driveRoot.isEmpty())
        qputenv("FLOORTRACKER_DRIVE_ROOT", options.driveRoot.toLocal8Bit());
    return readPlanPlace();
}

// The batch at the head of the grid as the planner sees it, and the counts in its panel.
struct Seen
{
    qint64 urn = 0;
    QString description;
    QString colour;
    qint64 jigs = 0;
    qint64 parts = 0;   // the first column's parts over the batch
    CountsPanel counts;

    bool sameBatch(const Seen &o) const
    {
        return urn == o.urn && description == o.description && colour == o.colour
            && jigs == o.jigs && counts.batchparts == o.counts.batchparts;
    }
};

} // namespace

// The batch planner of the line: two of them work on one plan database, each with its own
// grid, which it reads again only after its own actions, the menu or the timer, as the screen
// does; so one planner often acts on a batch the other has loaded, taken back or changed.
class PlannerDriver : public StationDriver
{
public:
    PlannerDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
        : StationDriver(db, options, log), m_place(placeOf(options)),
          m_plan(openPlanDb(m_place.folder)), m_rules(*m_plan, m_place.myline)
    {
        m_start = m_rules.start();
        if (!m_start.noData)
            m_rules.getnextjigs();
    }

private:
    QString nextAction() override
    {
        return weightedPick({{&ActionKind::PlanLoad, 45}, {&ActionKind::PlanBack, 10},
                             {&ActionKind::PlanPart, 14}, {&ActionKind::PlanWeek, 3},
                             {&ActionKind::PlanRecalc, 6}, {&ActionKind::PlanRead, 8}});
    }

    QStringList runAction(const QString &kind) override
    {
        if (kind == ActionKind::PlanLoad)
            return load();
        if (kind == ActionKind::PlanBack)
            return goBack();
        if (kind == ActionKind::PlanPart)
            return changePart();
        if (kind == ActionKind::PlanWeek)
            return moveWeek();
        if (kind == ActionKind::PlanRecalc) {
            const bool done = writing([this] { return m_rules.recalcintimes(); });
            return {done ? QStringLiteral("Recalculated") : QStringLiteral("NothingToCount")};
        }
        // The menu "Number of jigs to show": the grid read again over that many positions.
        m_rules.setNumjigstoshow(BatchPlanRules::jigsToShow[size_t(
            below(int(BatchPlanRules::jigsToShow.size())))]);
        if (m_rules.positioned())
            m_rules.getnextjigs();
        return {QStringLiteral("Read"), QString::number(m_rules.batches().size())};
    }

    Seen seen() const
    {
        Seen s;
        s.counts = m_rules.panel();
        if (m_rules.batches().isEmpty())
            return s;
        const BatchRow &head = m_rules.batches().first();
        s.urn = head.planUrn;
        s.description = head.description;
        s.colour = head.colour;
        s.jigs = s.counts.nojigs;
        s.parts = s.counts.batchparts[0];
        return s;
    }

    // Load or Go back; after a database message the screen reads the plan again, as another
    // planner may have moved it.
    template <typename F>
    auto readAgainAfterFault(F &&f)
    {
        try {
            return f();
        } catch (const Fault &e) {
            if (!e.endsProgram()) {
                try {
                    m_rules.readPlanAgain();
                } catch (const Fault &) {
                    // The message of the action is the one the planner sees.
                }
            }
            throw;
        }
    }

    void aim(const QStringList &fields) { m_log.write(LogEventName::Aim, fields); }

    // The minute timer, ticking while the planner works: every tenth tick recalculates and
    // reads the plan again. True when it did; `newHead` tells whether a read found another
    // batch at the head, for which the screen starts the planner's choices afresh.
    bool ticks(int n, bool &newHead)
    {
        bool read = false;
        for (int i = 0; i < n; ++i) {
            if (m_rules.tick() && m_rules.recalcOnTimer()) {
                read = true;
                newHead = newHead || m_rules.headIsNew();
            }
        }
        return read;
    }

    QString anyOf(const QStringList &texts) { return texts.at(below(int(texts.size()))); }

    QStringList load()
    {
        // Counts changed on the shown columns, the reasons chosen.
        const int presses = chance(40) ? below(7) : 0;
        for (int i = 0; i < presses; ++i) {
            const CountsPanel &panel = m_rules.panel();
            const int column = panel.column2Shown && chance(30) ? 2
                               : panel.column1Shown && chance(40) ? 1
                                                                  : 0;
            m_rules.changenumber(columnButtons[column][below(4)]);
        }
        LoadChoice choice;
        choice.emptyReason = m_rules.hasEmpties() && !chance(10) ? anyOf(m_start.emptyreasons)
                                                                 : BatchPlanRules::none;
        choice.changed = chance(10);
        choice.changeReason = choice.changed ? anyOf(m_start.changereasons) : BatchPlanRules::none;
        const Seen set = seen();
        bool newHead = false;
        const bool timerRead = chance(30) && ticks(1 + below(4), newHead);
        if (newHead) {
            // The screen clears the reasons and "Changed load" with the counts.
            choice.emptyReason = BatchPlanRules::none;
            choice.changed = false;
        }
        pause();
        // What the planner set is what the Load is to write, while the head of the grid is
        // the batch he set it for; else what the panel shows now.
        const Seen shown = seen();
        const CountsPanel &counts = shown.sameBatch(set) ? set.counts : shown.counts;
        if (shown.urn != 0)
            aim({QString::number(shown.urn)});
        const PlanAction a =
            readAgainAfterFault([&] { return writing([&] { return m_rules.load(choice); }); });
        if (a.outcome == PlanAction::Outcome::Refused)
            return {QStringLiteral("Refused"), QString::number(shown.urn), a.message};
        const PlanLoadReport report{shown.urn,     shown.jigs,    shown.parts,
                                    counts.virgin, counts.rework, timerRead,
                                    shown.colour,  shown.description};
        return QStringList{QStringLiteral("Loaded")} + report.fields();
    }

    QStringList goBack()
    {
        // Past the end of the plan, and without a position, the last batch can still go
        // back, as on the screen. "Return to previous batch?"
        if (chance(10))
            return {QStringLiteral("Cancelled")};
        pause();
        const qint64 head = !m_rules.batches().isEmpty() ? m_rules.batches().first().planUrn
                            : m_rules.positioned()       ? m_rules.currenturn()
                                                         : 0;
        if (head != 0)
            aim({QString::number(head)});
        const PlanAction a =
            readAgainAfterFault([this] { return writing([this] { return m_rules.goBack(); }); });
        if (a.outcome == PlanAction::Outcome::Refused)
            return {QStringLiteral("Refused"), QString::number(head), a.message};
        return {QStringLiteral("Returned"), QString::number(head),
                QString::number(m_rules.currenturn())};
    }

    QStringList changePart()
    {
        // "Are you sure you want to modify the part on this position?"
        if (chance(10))
            return {QStringLiteral("Cancelled")};
        // The product from the list, now and then the placeholder left; a colour it is
        // offered in, now and then none.
        const qsizetype products = m_start.parts.size() - 1;
        const QString description = products < 1 || chance(5)
            ? BatchPlanRules::choosePart
            : m_start.parts.at(1 + below(int(products)));
        QString colour = BatchPlanRules::chooseColour;
        if (description != BatchPlanRules::choosePart) {
            const ProductChoice choice = m_rules.chooseProduct(description);
            const qsizetype colours = choice.colours.size() - 1;
            if (colours > 0 && !chance(5))
                colour = choice.colours.at(1 + below(int(colours)));
        }
        if (!BatchPlanRules::partAndColourChosen(description, colour))
            return {QStringLiteral("Refused"), BatchPlanRules::choosePartAndColour};
        if (chance(10))
            return {QStringLiteral("Cancelled")};
        pause();
        const qint64 head = m_rules.batches().isEmpty() ? 0 : m_rules.batches().first().planUrn;
        if (head != 0)
            aim({QString::number(head)});
        const PlanAction a = writing([&] { return m_rules.changePart(description, colour); });
        if (a.outcome == PlanAction::Outcome::Refused)
            return {QStringLiteral("Refused"), QString::number(head), a.message};
        return {QStringLiteral("Changed"), QString::number(head), colour, description};
    }

    // "Move to next week": the week after the one the screen shows; from week 51 the planner
    // says whether week 52 is planned.
    QStringList moveWeek()
    {
        if (chance(10))
            return {QStringLiteral("Cancelled")};
        pause();
        const qint64 shown = m_rules.week();
        qint64 to = BatchPlanRules::weekAfter(shown);
        if (BatchPlanRules::asksForWeek52(shown))
            to = chance(50) ? 1 : 52;
        aim({QString::number(shown)});
        const WeekMove move = writing([&] { return m_rules.moveToWeek(to); });
        if (!move.moved)
            return {QStringLiteral("Refused"), QString::number(shown), move.message};
        return {QStringLiteral("Moved"), QString::number(shown), QString::number(to),
                move.noData ? QStringLiteral("NoData") : QStringLiteral("Plan")};
    }

    PlanPlace m_place;
    std::unique_ptr<Db> m_plan;
    BatchPlanRules m_rules;
    PlannerStart m_start;
};

std::unique_ptr<StationDriver> makePlannerDriver(Db &db, const DriverOptions &options,
                                                 StationLogWriter &log)
{
    return std::make_unique<PlannerDriver>(db, options, log);
}

} // namespace stress
