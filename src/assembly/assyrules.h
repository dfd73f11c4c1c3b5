#pragma once

#include "assembly/carcompletion.h"
#include "assembly/carrows.h"
#include "startup/badges.h"

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <optional>

struct Operator;
struct ScrapResult;
struct StationSettings;

// The assembly screen of an assembly cell: the operator picks the part family the cell
// assembles, scans a car, sees a row for each part of that family the car needs, and scans
// painted parts onto the rows; a part that proves unusable goes to scrap or rework from here.
// No widgets: the screen and the tests call the same rules.

// Scrap or rework (the picture button) of the part scanned last.
enum class ScrapMode { Scrap, Rework };

struct ScrapOutcome
{
    enum class Outcome {
        NotOnCar,           // the part scanned last is not on the loaded car: nothing written
        NoDefect,           // the scrap analysis was closed without a defect: nothing written
        PartGone,           // the part row is no longer there: nothing written
        ChangedElsewhere,   // another station moved the part since its scan: nothing written
        Written,            // defect, part, demand slot and history written
    };
    Outcome outcome = Outcome::NotOnCar;
};

class AssyRules
{
public:
    static const QString acceptedMessage;
    static const QString noPartsMessage;
    static const QString notFoundMessage;
    static const QString alreadyPlacedMessage;
    static const QString scrapQuestion;
    static const QString notOnCarMessage;
    static const QString partGoneMessage;
    static const QString changedElsewhereMessage;

    // The families "myassy.txt" may name.
    static constexpr int maxAssyTypes = 50;

    // `db` the screen's connection; `dbdrive` and `mycell` what its screen start read.
    AssyRules(Db &db, const QString &dbdrive, const QString &mycell,
              const StationSettings &settings, Operator &signedOn, const BadgeCodes &badges);

    // The families of "myassy.txt" in the settings folder, in file order, at most 50; none
    // when the file is missing. Empty items name no family and are passed over.
    static QStringList readAssyTypes(const StationSettings &settings);

    // The family selector ("<", ">"), on the first family after the start; no wrap-around.
    const QStringList &assyTypes() const { return m_types; }
    QString assyType() const;   // empty when the cell names no family
    void previousType();
    void nextType();

    // loadcar: the demands of the car in the selected family, unless final inspection has
    // accepted the car's latest completion in it.
    CarScan loadcar(const QString &carText);
    const std::optional<LoadedCar> &loadedCar() const { return m_car; }
    const PartRowPanel &panel() const { return m_panel; }
    PartRowPanel &panel() { return m_panel; }

    // placepart: the part goes onto the first empty row of the loaded car that needs its code
    // in its colour; a part the car holds already is not put on a second row.
    PartScan placepart(const QString &scanText);
    // Whether a part was scanned on this screen at all (the picture button does nothing
    // before).
    bool anyPartScanned() const { return m_anyScan; }
    // The part id of the last scan that found a part.
    std::optional<qint32> lastScannedPart() const;

    void toggleGreenMark(int k);
    // Cancel: no car loaded.
    void cancel();

    // scanlogin on the screen's connection.
    BadgeScan scanBadge(const QString &text);

    // "Complete": the loaded car as the panel shows it (CarCompletion); once completed no car
    // is loaded. A part refused as no longer to be had leaves its row.
    CompletePress complete(const QualityAsker &asker);

    // Whether the part scanned last stands on a row of the loaded car: the picture button acts
    // on nothing else.
    bool lastScanOnCar() const;
    // The picture button's writes, as one transaction: the defect picked in the scrap
    // analysis (`defect`; without one nothing is written), the part's status and its detach
    // from its demand (only while it still has the status and demand its scan read), the
    // slot of its former demand and the history row. The part leaves the panel's rows.
    ScrapOutcome scrapOrRework(ScrapMode mode, const ScrapResult &defect);

    // "Scrap" or "Rework", as the scrap analysis records the mode.
    static QString scrapModeText(ScrapMode mode);

private:
    QVector<PartRow> readCarRows(qint32 carId, const QString &family);
    bool acceptedAtInspection(qint32 carId, const QString &family);
    ScrapOutcome writeScrap(ScrapMode mode, const ScrapResult &defect);

    Db &m_db;
    QString m_dbdrive;
    QString m_cell;
    const StationSettings &m_settings;
    Operator &m_signedOn;
    const BadgeCodes &m_badges;

    QStringList m_types;
    int m_typeIndex = 0;
    std::optional<LoadedCar> m_car;
    PartRowPanel m_panel;
    std::optional<FoundPart> m_lastscan;
    bool m_anyScan = false;
};
