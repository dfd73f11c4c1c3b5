#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

// A new planned jig as "Add to plan" and the re-plan write it: the header, the positions and
// the plan row, all "Planned". The values are bound as given, so a re-plan copies the old
// header's and positions' values as they are, NULLs included.
struct NewJigPosition
{
    QVariant code;
    qint64 demandId = 0;
    QVariant lastprocess;
    QVariant parts;
};

struct NewJig
{
    // jig_header
    QVariant jigcode;
    QVariant description;
    QVariant colour;
    QVariant line;
    QVariant route;
    QVariant runrate;
    QVariant batchtype;
    std::optional<QString> comment;       // none: left NULL
    QVector<NewJigPosition> positions;
    // plan
    QString planLine;                     // the line whose queue the jig joins
    QDateTime fcastin;
    QDateTime fcastout;
    std::optional<QString> planComment;   // none: left NULL
};

struct PlannedJig
{
    qint64 jigId = 0;              // the new jig_header row
    qint64 planId = 0;             // the new plan row
    QVector<qint64> partIds;       // the new positions, in the order of `positions`
};

// Writes the jig in the caller's transaction: the header, its positions in one statement and
// the plan row.
PlannedJig planNewJig(Db &db, const NewJig &jig);

// replanjig: a jig that has to run again (a replacement for an empty jig, rework sent back
// from unloading) becomes a new jig with new positions and a new plan row at the end of the
// line's queue. The old jig and its rows stay as they are.

// Which positions of the old jig go onto the new one.
enum class ReplanPositions {
    All,           // every position (replacement of an empty jig)
    // Rework: of the positions the Unload itself gave "NG", "Rework" or "Empty" (`partIds`),
    // those that still stand "Rejected", "Rework" or "Empty". A good part stays on its demand,
    // so a copy of it would be a second part for one demand; a part that another cell
    // booked, relabelled or reordered is painted already. The status words alone do not say
    // which: a stock cell writes the same "Rework" and "Rejected" for a part it moved while
    // the jig was in the line, and that part is no longer this jig's to paint again.
    NotGood
};

struct ReplanRequest
{
    qint64 jigId = 0;              // jig_header id of the jig to copy, without replacesPlanId
    ReplanPositions positions = ReplanPositions::All;
    QVector<qint64> partIds;       // NotGood: the old jig's part rows that may go round again
    QString planComment;           // "Replace empties" or "Rework"
    QString cell;                  // mycell: the line the new run is planned on
    int interval = 0;              // the line's interval in seconds
    // When not 0: the old plan row that this run replaces, whose jig is copied (jigId is not
    // read). It is marked with the new jig, and a row that is already marked refuses the
    // re-plan: a jig goes back into the plan once, as the replacement of its empties or as
    // its rework, whichever comes first.
    qint64 replacesPlanId = 0;
};

struct ReplanResult
{
    enum class Outcome {
        Planned,           // the new jig and its plan row are written
        JigGone,           // the jig header no longer exists; nothing written
        PlanGone,          // the plan row to replace no longer exists; nothing written
        AlreadyReplaced,   // the plan row was replaced before; nothing written
        NothingLeft        // no position needs painting again any more; nothing written
    };
    Outcome outcome = Outcome::JigGone;
    qint64 jigId = 0;              // the new jig_header row
    qint64 planId = 0;             // the new plan row
    QVector<qint64> partIds;       // the new positions, in the order of the old ones
};

// One transaction: all of it is written or none of it. The new run's place behind the last
// planned jig is read while the line's times are held (holdLineTimes), so it follows the
// queue as a recalculation running meanwhile leaves it. A refusal is, in this order: the plan
// row to replace is gone, it was replaced before, the jig is gone. Database failures throw
// a Fault.
ReplanResult replanjig(Db &db, const ReplanRequest &request);


// The demand link a copied position gets, so that no demand is filled by two live parts and
// none is lost:
//  - the source part came off the line for rework still filling a demand, and the copy is its
//    repaint (`repaint`): the copy fills that demand in the source's place;
//  - the source part still fills a demand (a real id): the copy has no demand (999);
//  - the source was taken off its demand (0) and history_id holds the real demand it left:
//    the copy takes that demand back, unless another part carries it by now or the demand
//    row is gone (then 999);
//  - the source has no demand (999): 999;
//  - the source was taken off with no real demand in history_id: 0.
// `heldElsewhere` answers whether a demand id cannot be taken back (some part row already
// carries it, or it has no demand row).
qint64 replannedDemandLink(qint64 demandId, const QVariant &historyId, bool repaint,
                           const std::function<bool(qint64)> &heldElsewhere);
