#pragma once

#include "assembly/partrows.h"

#include "platform/db.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// What the assembly, aftermarket and bespoke screens read for a car and a scanned part: the
// car's rows with the part painted for each demand and the stock count, and the part a scan
// names. No widgets: the screens' rules call these on their own connection.

// The car a screen has loaded: what "Complete" acts on, whatever the car box shows meanwhile.
struct LoadedCar
{
    qint32 carId = 0;
    QString cartype;     // the part family of its rows; empty on the screens without families
    QString carcolour;   // the colour of its first demand
};

// What an Enter in the car box came to.
struct CarScan
{
    enum class Outcome {
        NotANumber,        // no whole number: nothing looked up
        OutOfRange,        // not a car number of this screen: nothing looked up
        AlreadyAccepted,   // final inspection has accepted the car's family: panel unchanged
        NoParts,           // no demand to show: panel unchanged
        Loaded,            // the car's rows are in the panel
    };
    Outcome outcome = Outcome::NotANumber;
    QString carText;   // the box's text as read: its numeric value
};

// What an Enter in the part box came to.
struct PartScan
{
    enum class Outcome {
        NotFound,        // no part with that id
        NoRow,           // no row of the loaded car takes the part
        NoPart,          // the row stands for no single part, a counted position or none at
                         // all (`refusal` says why): not placed
        AlreadyPlaced,   // the part is on a row of this car already
        Placed,          // the part is on row `row`
    };
    Outcome outcome = Outcome::NotFound;
    QString caption;   // the part found: code, " : ", description, " ", colour
    int row = -1;
    QString refusal;
};

// The part painted for a demand: the part that fills it.
struct PlannedPart
{
    qint64 id = 0;
    QString status;
};

// The part that fills the demand; none when no part does.
std::optional<PlannedPart> plannedPart(Db &db, qint64 demandId);

// Shows the planned part on the row: its status, on green only when it is the cell's stock
// status exactly; "no plan" on red without one.
void showPlannedPart(PartRow &row, const std::optional<PlannedPart> &planned,
                     const QString &cellstatus);

// A demand of a car as its row shows it, and the part that fills the demand.
struct CarDemand
{
    PartRow row;
    std::optional<PlannedPart> planned;
};

// The demands of a car in demandbycarwithfg (`d`) that `condition` takes, with its `params`, in
// id order, each with the part that fills it, in one statement. Every row is shown in the
// colour of the car's first demand, whatever its own demand says: a car is painted in one
// colour.
QVector<CarDemand> readCarDemands(Db &db, const QString &condition, const QVariantList &params);

// The number of parts of each of `codes` in any of `colours` with the status `status`, by
// code, in one statement; a code without such parts is not among them.
QHash<QString, qint64> stockCounts(Db &db, const QStringList &codes, const QStringList &colours,
                                   const QString &status);
// Each demand's row gets the number of parts of its code in any of `colours` with the status
// `status`, all in one statement.
void countStock(Db &db, QVector<CarDemand> &demands, const QStringList &colours,
                const QString &status);

// A part as a scan finds it.
struct FoundPart
{
    qint32 id = 0;
    QString code;
    QString colour;
    QString description;
    std::optional<QString> status;
    std::optional<qint64> demandId;
    std::optional<qint64> finalcarId;
    bool counted = false;   // a counted position (countedposition.h)

    // code, " : ", description, " ", colour
    QString caption() const;
    // What the scan read of the part, for a row to keep.
    ScannedPart scanned() const;
    // Whether the part's jig_detail row still has the status, demand and car the scan read.
    bool standsAsRead(const Row &partRow) const;
};

struct CountedPart;

// Why a counted position, which stands for the parts of its counts, is no part for a car.
QString countedOnCarReason(const CountedPart &counted);

// A scan that found a row standing for no part (relabelled, reordered, an empty position) or
// for the parts of a counted position: nothing is placed, and the operator is told why. False
// for any other part.
bool refusedAsNoPart(Db &db, const FoundPart &part, PartScan &scan);

// Whether the part's jig_detail row still has the status, demand and car its scan read.
bool standsAsScanned(const ScannedPart &scanned, const Row &partRow);

// The part whose id the box's text names; none when the text names no part id or no part has
// it.
std::optional<FoundPart> findPart(Db &db, const QString &scanText);
