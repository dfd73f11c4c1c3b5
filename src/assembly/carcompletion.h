#pragma once

#include "assembly/carrows.h"
#include "floor/qualityquestions.h"

#include <QString>
#include <QVector>
#include <optional>

class Db;
struct Operator;
struct StationSettings;

// How a screen completes its car.
struct CompletionOptions
{
    // What a row without a part comes to.
    enum class EmptyRow {
        GreenMarkAccepts,   // refuses the car unless the green mark accepts the row
        Refuses,            // refuses the car
        PassedOver,         // the row is not completed now
    };
    EmptyRow emptyRow = EmptyRow::GreenMarkAccepts;
    // The car gets its completion row (finalproduct) for final inspection and, at a
    // final-inspection cell, goes there at once.
    bool forInspection = true;

    static CompletionOptions assy() { return {EmptyRow::GreenMarkAccepts, true}; }
    static CompletionOptions aftermarket() { return {EmptyRow::Refuses, false}; }
    static CompletionOptions bespoke() { return {EmptyRow::PassedOver, false}; }
};

// What a "Complete" came to. Every outcome but Completed wrote nothing.
struct CompletePress
{
    enum class Outcome {
        MissingPart,        // row `row` holds no part and is not accepted without one
        PartNotFound,       // the part on row `row` is no part at its last process
        NoPart,             // the row placed on `row` stands for no part (relabelled, ...)
        CountedPosition,    // the row placed on `row` is a counted position
        AlreadyAssembled,   // the part on row `row` is assembled on a car already
        PartChanged,        // the part on row `row` is no longer as its scan read it
        DemandAssembled,    // the demand of row `row` is filled by an assembled part: done
        ChangedElsewhere,   // another station moved a part of row `row` meanwhile
        NotPassed,          // a quality question was left unconfirmed
        Completed,
    };
    Outcome outcome = Outcome::Completed;
    int row = -1;
    // Completed at a final-inspection cell: the part final inspection opens with (the first
    // row's, 0 when it has none).
    std::optional<qint32> inspectid;
};

// Car completion ("Complete") of the assembly, aftermarket and bespoke screens: the car's rows
// are checked, the quality questions of every part placed on them are asked, and then, as one
// transaction, the questions confirmed are recorded, every demand completed gets "Assembled"
// in its slot with a history row, every placed part becomes "Assembled" on the car, a part
// placed against another demand takes the row's demand over (reallocate), and the car gets
// its completion row where the screen has one. The part placed on a row becomes the part that
// fills its demand; a demand filled by an assembled part is never taken from it. The
// transaction first holds the demands it moves and the rows of every placed part (a spare of
// no demand too), then checks again that every placed part is as its scan read it, and writes
// each part only as it read it then. A row that stands for no part, or a counted position,
// is never placed. Nothing is
// written until every question is answered, and nothing at all when any row refuses.
class CarCompletion
{
public:
    // `mycell` the cell its screen start read; its history rows name the station's location.
    CarCompletion(Db &db, const QString &mycell, const StationSettings &settings,
                  const Operator &signedOn);

    // Completes `car` as `panel` shows it. Without a car nothing is written: a screen that
    // passes empty rows over has nothing to do, the others find the first row empty. A part
    // refused as not to be had (PartNotFound, NoPart, CountedPosition, AlreadyAssembled,
    // PartChanged) leaves
    // its row, for the operator to scan it again or another.
    CompletePress complete(const std::optional<LoadedCar> &car, PartRowPanel &panel,
                        const CompletionOptions &options, const QualityAsker &asker);

    // The message of a refused completion; empty for the others.
    static QString message(const CompletePress &completion);

    // Whether the cell hands completed cars to final inspection: a name beginning with "QZI",
    // in any letter case.
    static bool atFinalInspection(const QString &mycell);

private:
    CompletePress completeRows(const std::optional<LoadedCar> &car, const PartRowPanel &panel,
                            const CompletionOptions &options, const QualityAsker &asker);
    std::optional<int> missingRow(const PartRowPanel &panel,
                                  const CompletionOptions &options) const;
    QVector<int> rowsToComplete(const PartRowPanel &panel,
                                const CompletionOptions &options) const;
    CompletePress write(const LoadedCar &car, const PartRowPanel &panel, const QVector<int> &rows,
                     const QVector<QcAuditRow> &audit, const CompletionOptions &options);

    Db &m_db;
    QString m_cell;
    const StationSettings &m_settings;
    const Operator &m_signedOn;
};
