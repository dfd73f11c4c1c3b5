#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

// The batch planner's rules: the load of the planner screen, the plan grid and the counts
// panel of the batch to load next. No widgets: the screen and the tests call the same rules.
//
// A batch is a run of `ofnumber` consecutive plan positions (`plan_urn`) of one line, a plan
// row per jig; its product, colour and parts per jig are those of its first row.
//
// The plan holds every week of every year, and a week's cycles (week x 1000 + n) are the same
// numbers each year. A week's rows are this year's when they come after the line's last loaded
// jig of any other week; the rows of the same week before it are last year's.
//
// A batch belongs to the week of its first jig (BatchPlanRules::weekOfBatch), also when its
// jigs run on into the next week. The screen of that week shows it, and the next week's
// screen stands on it first while it waits; Load loads it from either; Go back returns it
// only while the line is in the week it belongs to; a batch of a week the line has moved past
// left waiting before the head does not stop a Load; and its jigs are compared for a jig-type
// change with this year's rows of its week.

// How the jigs of a batch change type against the same jigs one cycle earlier.
enum class JigChange { None, Cam, Trolley };

// A row of the plan grid: a batch, from its first plan row. Empty numbers read 0 and empty
// texts blank.
struct BatchRow
{
    QString description;
    qint64 ofnumber = 0;
    qint64 parts = 0;           // the batch's parts over all its columns; 0 without a colour
    QString colour;
    qint64 jignumber = 0;
    qint64 cycle = 0;
    QString instructions;       // special instruction and the product's loading instructions
    JigChange change = JigChange::None;
    QDateTime fcastin;          // invalid when the row has none
    qint64 planUrn = 0;

    // The Instructions cell: " change cam" or " change trolley" in place of the instructions
    // when the batch changes jig type.
    QString instructionsCell() const;
    // The forecast as the grid shows it: day name, day of the month, hours and minutes
    // ("Tue-05 14:03"); blank without one.
    QString fcastinText() const;
};

// The counts panel of the batch at the current position: its parts in three columns ("LH",
// "RH", "RH"; one per parts-per-jig field), split into virgin, rework and empty.
struct CountsPanel
{
    static constexpr int columns = 3;
    qint64 nojigs = 0;
    QString plandescription;
    QString colour;
    QString instructions;
    std::array<qint64, columns> virgin{};
    std::array<qint64, columns> rework{};
    std::array<qint64, columns> empty{};
    // The parts of each column over the whole batch (batchparts, batchparts2, batchparts3).
    std::array<qint64, columns> batchparts{};
    // Whether the second and third columns are shown; the first always is.
    bool column1Shown = false;
    bool column2Shown = false;

    // Whether the panel shows a batch: a panel of no batch (the screen stands on none) has
    // no jigs, no parts and no texts.
    bool showsBatch() const { return nojigs > 0; }
};

// A jig of the batch at the head of the grid, or the jig just before it, as the grid read it:
// Load, Go back and "Save new part" act only while the plan still holds it so, since another
// planner may load, return or change it meanwhile. Empty numbers read as none.
struct PlanJig
{
    qint64 planUrn = 0;
    qint64 status = 0;
    qint64 cycle = 0;
    qint64 ofnumber = 0;
    QString description;
    QString colour;
    QString jigtype;
    std::array<std::optional<qint64>, 3> partsperjig{};

    static PlanJig of(const Row &row);
    bool operator==(const PlanJig &) const = default;
    // Whether `other`, the first jig of a batch, heads the same batch as the counts panel
    // shows it: the same first position, number of jigs, product, colour and parts per jig
    // (an empty one read as 0). Its status and jig type may differ.
    bool sameBatchAs(const PlanJig &other) const;
};

// What the screen's load found: the lists it offers and whether the week has a position.
struct PlannerStart
{
    qint64 week = 0;
    QStringList emptyreasons;    // "None", then the reasons for empty places
    QStringList changereasons;   // "None", then the reasons for a changed load
    QStringList parts;           // "Choose a part", then every product of the catalogue
    // The message for a week without a planned row of the line; none when positioned.
    std::optional<QString> noData;
};

// The operator's choices beside the counts when he loads a batch.
struct LoadChoice
{
    bool changed = false;   // "Changed load" ticked
    QString changeReason;   // the text of the change-reason list
    QString emptyReason;    // the text of the empty-reason list
};

// What a press of "Load", "Go back" or "Save new part" came to.
struct PlanAction
{
    enum class Outcome {
        Refused,   // `message` says why; nothing written
        Done,      // written, and the grid and panel read again
    };
    Outcome outcome = Outcome::Refused;
    QString message;       // the message of a refusal
    QString confirmtext;   // a load's confirmation: "3 jigs of Door mirror Flame red loaded"
    // A refusal because the plan is no longer as the screen read it: the plan was read again,
    // from the line's week as it is stored now.
    bool readAgain = false;
};

// What "Move to next week" came to.
struct WeekMove
{
    bool moved = false;
    QString message;                // why the move was refused
    std::optional<QString> noData;  // the message of a week without a plan, where it stands
};

// A product chosen in the change-part frame: its colours on offer and its jig type.
struct ProductChoice
{
    bool found = false;   // the catalogue has the product
    QString jigtype;      // the jig type of its first row; "None" when it has none
    QStringList colours;  // "Choose a colour", then the colours on offer
};

class BatchPlanRules
{
public:
    static const QString title;         // "Kessivar": the title of the planner's messages
    static const QString none;          // "None": no reason chosen
    static const QString choosePart;    // "Choose a part": no product chosen
    static const QString emptyBatch;    // "Empty": the description of a batch of empty jigs
    static const QString chooseColour;  // "Choose a colour": no colour chosen
    static const QString noJig;         // "None": the jig type of a product without one
    static const QString planNotFound;  // "Plan URN not found - contact planning"
    static const QString partNotFound;  // "Part not found"
    static const QString noJigSetup;    // "No jig setup for this part"
    static const QString choosePartAndColour;   // "Please choose a part and colour"
    static const QString emptyReasonMessage;    // "Please select an empty jigs reason"
    static const QString changeReasonMessage;   // "Please select a CHANGE load reason"
    static const QString recalculated;          // "Load times re-calculated"
    // Another planner loaded, returned or changed the jigs acted on after this screen read them.
    static const QString changedByAnotherPlanner;
    // Another planner moved the line to week `storedWeek` after this screen read the plan.
    static QString lineWeekMoved(qint64 storedWeek);
    static const QString noBatchBefore;   // Go back at the first batch of the line's plan
    static const QString planEnds;        // Load with no batch left in the line's plan
    static QString negativeParts(const QString &description);
    // Load or Go back of a batch some of whose jigs are not as the action needs them.
    static QString notAllWaiting(qint64 waiting, qint64 jigs);
    static QString notAllLoaded(qint64 loaded, qint64 jigs);
    // Load of a batch whose jigs in the plan do not all belong to it.
    static QString notOneBatch(qint64 first, qint64 jigs);
    // Go back of a batch that belongs to another week than the line's.
    static QString otherWeek(qint64 lineWeek, qint64 batchWeek);
    static QString weekMovedElsewhere(qint64 storedWeek);
    // The choices of the menu "Number of jigs to show", and the one checked at the start.
    static const std::array<int, 6> jigsToShow;
    static constexpr int defaultJigsToShow = 40;

    // `db` the planner's connection to the plan database, `myline` the line it plans.
    BatchPlanRules(Db &db, const QString &myline);

    const QString &myline() const { return m_myline; }

    // The load: the line's setup row, the lists and the week's position (the lowest planned
    // position of the week's cycles). Throws a Fault when the line has no setup row.
    PlannerStart start();

    // The week of a plan cycle, week x 1000 + the cycle of the week.
    static constexpr qint64 cyclesPerWeek = 1000;
    static qint64 weekOf(qint64 cycle) { return cycle / cyclesPerWeek; }
    // The week a batch belongs to, from its first jig: the week it begins in, whichever week
    // its later jigs run into. Every rule that asks a batch's week asks here.
    static qint64 weekOfBatch(const PlanJig &firstJig) { return weekOf(firstJig.cycle); }
    // The first jig of the batch whose last jig is `lastJig`: a batch's jigs have consecutive
    // plan positions.
    static qint64 firstJigOf(const PlanJig &lastJig);

    // "No data for week <week>. Check with IT department or planning"
    static QString noDataMessage(qint64 week);

    // Whether the screen stands on a plan position; false after a load that found no
    // planned row in the week.
    bool positioned() const { return m_positioned; }
    // The plan week the screen shows.
    qint64 week() const { return m_week; }
    qint64 currenturn() const { return m_currenturn; }
    // The minutes a jig spends in the paint line, jigsinpaint x minutesperjig rounded
    // (halves to the even number).
    qint16 minutesinpaint() const { return m_minutesinpaint; }

    int numjigstoshow() const { return m_numjigstoshow; }
    void setNumjigstoshow(int positions) { m_numjigstoshow = positions; }

    // getnextjigs: reads the batches whose first rows lie in the `numjigstoshow` plan
    // positions from the current one and fills the counts panel from the first. A read that
    // finds no batch (no position, or none in the grid) empties the panel: the screen stands
    // on no batch, so it offers none. While the head is the same batch as the panel shows it
    // (PlanJig::sameBatchAs), the rework and empty counts the planner set stay, even when
    // another planner loaded, returned or saved it again meanwhile: only another batch at the
    // head starts afresh.
    void getnextjigs();
    const QVector<BatchRow> &batches() const { return m_batches; }
    const CountsPanel &panel() const { return m_panel; }
    // Whether the last getnextjigs found another head batch than the one before (or none),
    // so that the planner's choices beside the counts (the reasons, "Changed load") start
    // afresh too.
    bool headIsNew() const { return m_headIsNew; }

    // Reads the plan again where it stands now: the line's stored week and its first planned
    // jig, then the grid. For a screen whose plan another planner may have moved on; the
    // message of a week without a plan when it has none.
    std::optional<QString> readPlanAgain();

    // One press of the count button changenumber(index): "<" takes one off the rework or
    // empty count of its column ("<" on 0 first goes round to the column's total less its
    // other count), ">" adds one while the column has virgin parts left; then every column's
    // virgin count is its total less rework and empty. False when the press changed nothing.
    bool changenumber(int index);
    // Whether the panel holds empty places, which need a reason.
    bool hasEmpties() const;

    // "Load": the batch at the head of the grid, each of its jigs written as loaded with its
    // share of the counts, the reasons and its times, as one transaction. The line's setup row
    // is held first, then the line's jig before the batch and the batch's rows, in plan
    // order; the batch is loaded only while the line's week and last loaded jig, the jig
    // before and the batch are as the grid read them, the batch all planned and one batch,
    // and no batch of the line's week waiting just before it (batches enter the line in plan
    // order). Else nothing is written and the plan is read again. The screen then stands on
    // the line's next batch, past positions the plan skips and other lines' rows. On a screen
    // that stands on no batch (no position, or none in the grid) nothing is loaded and the
    // plan is read again; the refusal says that another planner moved the week or loaded or
    // returned a batch when the held line is no longer as read, else that the plan has ended,
    // or without a position what the read found.
    PlanAction load(const LoadChoice &choice);
    // "Go back": the line's last loaded batch, when it lies before the head of the grid, is
    // planned again with its counts cleared, as one transaction. The setup row is held first,
    // then the batch's rows and the head batch's, in plan order; it acts only while the
    // line's week and last loaded jig, the head batch and the jig before it are as the grid
    // read them and the head all waiting. A batch that belongs to another week than the
    // line's stays loaded. Without a position (the week's rows all loaded, a Load past the
    // plan's end) the line's last loaded batch goes back all the same. Returns all of that
    // batch's rows of the line or none (then the plan is read again).
    PlanAction goBack();

    // recalcintimes: the forecast times of the line's week, taken as the screen and Load take
    // its batches: the batch the week's position stands on first and whole (also when its
    // jigs run into the next week, or it began in the week before), then the batches after it
    // that belong to the week (weekOfBatch), each planned jig one jig step after the one
    // before, from the last loaded jig; a time in the hours the line stands moves to their
    // end, and the first jig with a fixed start ends the walk. One transaction, after which
    // the grid is read again. The line's setup row is held first, as Load and Go back hold
    // it, so that a Load or Go back under way ends before the position is read, then the
    // walked jigs in plan order. False, with nothing changed, without a batch in the grid or
    // a loaded jig on the line.
    bool recalcintimes();
    // The timer's recalcintimes: once more on a new connection when it met one the server
    // had ended; when the server cannot be reached, a Fault says the load times could not be
    // recalculated (runTimerWork).
    bool recalcOnTimer();
    // A tick of the minute timer: true on every tenth, when the times are recalculated.
    bool tick();
    // The caption after a timed recalculation at `moment`.
    static QString recalculatedCaption(const QDateTime &moment);

    // The line's plan week as the setup row holds it now.
    qint64 currentweek();
    // The week after `week`: 1 after 52. Week 51 asks whether week 52 is planned.
    static qint64 weekAfter(qint64 week);
    static bool asksForWeek52(qint64 week) { return week == 51; }
    // Moves the line from the week the screen shows to week `to` and positions the screen on
    // the new week's first planned jig, reading the grid again (a week without a plan leaves
    // the screen without a position). When the stored week is no longer the one the screen
    // shows, another planner moved it: nothing is written and the screen reads the plan again
    // at the stored week.
    WeekMove moveToWeek(qint64 to);

    // The change-part frame: a product chosen, and "Save new part" for the plan row at the
    // head of the grid.
    ProductChoice chooseProduct(const QString &description);
    // False while either list shows its placeholder ("Please choose a part and colour").
    static bool partAndColourChosen(const QString &description, const QString &colour);
    PlanAction changePart(const QString &description, const QString &colour);

private:
    // The line's rows around the head of the grid, held: those before the head batch, the
    // head batch's, and the last of those before it (none when the line has no row there).
    struct HeldPlan
    {
        Recordset before;
        Recordset head;
        std::optional<PlanJig> jigBefore;
        std::optional<qint64> lastLoaded;   // the line's last loaded jig, as held
    };

    std::optional<QString> positionOnWeek(qint64 week);
    // Where this year's planned jigs of a week lie: `head`, the first jig of the batch the
    // week's position stands on (the batch that holds the week's lowest planned position),
    // and `end`, past the batch its last planned jig lies in.
    struct WeekSpan
    {
        qint64 head;
        qint64 end;
    };
    // None when the week has no planned jig.
    std::optional<WeekSpan> weekSpan(qint64 week);
    // The plan position after which the rows of `week` are this year's.
    qint64 thisYearFrom(qint64 week);
    // The line's last loaded jig, none when the line has none (before `before` when given).
    std::optional<qint64> lastLoadedJig(std::optional<qint64> before = std::nullopt);
    // The load time (`fcastin`) of the line's last loaded jig; invalid without one.
    QDateTime lastLoadTime();
    // The first jig of the batch that holds plan position `urn`, walking the line's batches
    // from the jig after the last one loaded before it.
    qint64 batchStartOf(qint64 urn);
    // The line's first row at or after `urn`, or `urn` itself when the line has none there.
    qint64 nextRowFrom(qint64 urn);
    // The line's row just before `urn` in plan order, skipping positions the plan leaves out.
    std::optional<PlanJig> rowBefore(qint64 urn);
    // Holds the line's setup row for this transaction, so that the line's Loads, Go backs,
    // week moves and recalculations follow each other, and reads it; a Fault without one.
    Row holdSetup();
    // The same, for the line's week alone.
    qint64 holdLine();
    // The week of the line's setup row; a Fault when the line has none.
    qint64 weekOfLine(const Recordset &setup) const;
    // Why the line is no longer as the grid read it, its week stored as `storedWeek` and its
    // last loaded jig `lastLoaded` now: another planner moved the week, or loaded or returned
    // a batch. Empty while it is as read.
    QString lineChanged(qint64 storedWeek, const std::optional<qint64> &lastLoaded);
    // The week the batch whose last jig is `lastJig` belongs to, from the first of its jigs
    // the line's plan holds.
    qint64 weekOfBatchEndingAt(const PlanJig &lastJig);
    // Inside Go back's transaction, once the line's last loaded jig is found as read: that jig.
    std::optional<PlanJig> lastLoadedAsRead();
    // Whether the batch ending at `jigBefore`, just before the head, waits in the line's week.
    bool batchBeforeWaits(const std::optional<PlanJig> &jigBefore);
    // The rows of `select` (in plan order), held for the rest of this transaction.
    Recordset hold(const QString &select, const QVariantList &params);
    // Holds the line's rows from plan position `from` up to `to` (not included) for this
    // transaction and reads them in plan order.
    Recordset holdJigs(qint64 from, qint64 to);
    // The same with what the recalculation walks of each row: its position, cycle, number of
    // jigs of its batch, status and fixed start.
    Recordset holdWalk(qint64 from, qint64 to);
    // Holds the line's rows from `from` up to `to` (not included), the head batch beginning
    // at `headFirst`, and reads the line's last loaded jig.
    HeldPlan holdPlan(qint64 from, qint64 headFirst, qint64 to);
    PlanAction refusedAndReadAgain(const QString &message);
    // "Load" on a screen that stands on no batch: nothing to load, and why.
    PlanAction loadOnNoBatch();
    // Inside Go back's transaction: the line's last loaded batch, `first` to `lastJig`,
    // planned again while the head batch from `headFirst` to `headEnd` is as read and the
    // batch is of the line's `week`; else why not, nothing written.
    QString returnBatch(qint64 first, const PlanJig &lastJig, qint64 week, qint64 headFirst,
                        qint64 headEnd);
    void writeLoad(const Recordset &rows, const LoadChoice &choice);
    // The bound values of a statement on the line's rows of a week: the line and the cycles.
    QVariantList lineAndWeek(qint64 week) const;
    // The same for this year's rows of the week.
    QVariantList thisYearsRows(qint64 week);
    void fillPanel(const Row &batchRow, const QString &instructions);
    QVector<PlanJig> headJigs(const Recordset &rows, const Row &batchRow);

    Db &m_db;
    QString m_myline;
    bool m_positioned = false;
    qint64 m_currenturn = 0;
    qint16 m_minutesinpaint = 0;
    int m_numjigstoshow = defaultJigsToShow;
    qint64 m_week = 0;
    QVector<BatchRow> m_batches;
    CountsPanel m_panel;
    QVector<PlanJig> m_head;   // the head batch's jigs as the grid read them
    std::optional<PlanJig> m_before;   // the line's jig just before the head batch, as read
    std::optional<qint64> m_lastLoaded;   // the line's last loaded jig, as read
    bool m_headIsNew = true;
    qint32 m_tickcount = 0;
};
