#pragma once

#include "assembly/carcompletion.h"
#include "assembly/carrows.h"
#include "startup/badges.h"

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct Operator;
struct StationSettings;

// The two screens that the assembly screen opens for cars with numbers of their own: the
// aftermarket screen (car numbers up to 19999) and the bespoke screen of customer Orvenna
// (20000 to 30000). Each shows every demand of a car (the bespoke screen those assembled on
// the assembly screen left out) with no part family and no check of earlier completions,
// counts and takes only parts painted in a primer, and completes the car without a completion
// row. The bespoke screen shows the parts already assembled on its car as done rows and can
// cancel the allocation of an assembled part. No widgets: the screens and the tests call the
// same rules.
enum class SubAssyKind { Aftermarket, Bespoke };

// What the bespoke screen's "Cancel allocation of selected part" came to.
enum class CancelAllocation {
    NoPart,             // the first row holds no part: nothing to cancel
    NotAssembled,       // the part is not assembled (or no part at its last process)
    NotOnThisCar,       // the part is assembled on another car than the one shown
    NoDemand,           // the part fills no demand row
    NotBespoke,         // its demand is no bespoke car's
    Declined,           // the operator answered Cancel: nothing written
    ChangedElsewhere,   // another station moved the part or its demand meanwhile
    Cancelled,          // the part is back in stock, its demand allocated again
};

class SubAssyRules
{
public:
    static const QString aftermarketRangeMessage;
    static const QString bespokeRangeMessage;
    static const QString notAssembledMessage;
    static const QString notOnThisCarMessage;
    static const QString noDemandMessage;
    static const QString notBespokeMessage;
    static const QString cancelQuestion;
    static const QString noPartToCancelMessage;
    static const QString cancelChangedMessage;

    // The colours a part of these screens is painted in.
    static const QStringList primerColours;

    // `db` the screen's connection; `mycell` what its screen start read.
    SubAssyRules(SubAssyKind kind, Db &db, const QString &mycell,
                 const StationSettings &settings, Operator &signedOn, const BadgeCodes &badges);

    SubAssyKind kind() const { return m_kind; }
    // Whether the numeric value of a car number is one of the screen's cars.
    static bool takesCar(SubAssyKind kind, double carNumber);

    // loadcar: every demand of the car (bespoke: those not left out of assembly); a car out
    // of the screen's range is refused before anything is read.
    CarScan loadcar(const QString &carText);
    const std::optional<LoadedCar> &loadedCar() const { return m_car; }
    const PartRowPanel &panel() const { return m_panel; }
    PartRowPanel &panel() { return m_panel; }

    // placepart: a part in a primer goes onto the first empty row of its code; on the
    // aftermarket screen, when every row of its code holds a part, it takes the first one's
    // place. A part the car holds already is not put on a second row.
    PartScan placepart(const QString &scanText);

    // "Complete" (CarCompletion): the aftermarket screen needs a part on every row, the
    // bespoke screen completes the rows that hold a part now. Once completed no car is loaded.
    CompletePress complete(const QualityAsker &asker);

    // "Cancel allocation of selected part" (bespoke): the part on the first row, when it is
    // assembled on the car shown for a bespoke demand and `confirm` says so, goes back to stock
    // off the car and its demand is allocated again, in one transaction that holds the demand
    // first; the row then shows it as it stands.
    CancelAllocation cancelAllocation(const std::function<bool()> &confirm);
    static QString message(CancelAllocation outcome);

    // scanlogin on the screen's connection.
    BadgeScan scanBadge(const QString &text);

private:
    // The part planned for the row's demand and the stock count in primer; on the bespoke
    // screen a demand whose part is assembled already shows that part, done.
    void fillRow(PartRow &row, const std::optional<PlannedPart> &planned, qint64 stock) const;
    CancelAllocation writeCancel(const Row &part);

    SubAssyKind m_kind;
    Db &m_db;
    QString m_cell;
    const StationSettings &m_settings;
    Operator &m_signedOn;
    const BadgeCodes &m_badges;

    std::optional<LoadedCar> m_car;
    PartRowPanel m_panel;
};
