#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The expedite board's stock work table `expstock`: a snapshot of the parts on jigs, one row
// per part with its code, paint colour, status and family, and the mark `utilised` of a unit
// the board has given to a demanded part. Each board station owns its rows (`station`), so
// that boards never rebuild or mark one another's units; nothing else reads the table.

// The stock areas a demanded part is served from, in the order they are asked.
enum class StockArea { Mezzanine = 0, Polishing = 1, Unloaded = 2, Loaded = 3 };
constexpr int stockAreaCount = 4;

// The area of a part's status: "Mezzanine", any status beginning with "Polish", "Unloaded"
// and "Loaded"; none for every other status ("Rework", "Planned", ...).
std::optional<StockArea> stockAreaOf(const QString &status);

// A free unit of the snapshot.
struct StockUnit
{
    qint64 id = 0;
    QString code;
    QString colour;
    StockArea area = StockArea::Mezzanine;
};

// A part code the board gives units to, and the most parts of it in one colour its cars
// demand.
struct StockNeed
{
    QString code;
    int units = 0;
};

class StockTable
{
public:
    StockTable(Db &db, const QString &station);

    // "Calculate stock": the station's rows are replaced by the parts of the codes that stand
    // in a stock area now, every unit free. The board gives units only to the parts its cars
    // demand, each the oldest free unit of its code and colour in the first area that has
    // one; so the snapshot holds, of each code the cars demand and of each colour and area,
    // the oldest units, as many as parts of the code in one colour are demanded, and no
    // others. Runs inside the caller's transaction; a board of the same station elsewhere
    // waits for it.
    void calculate(const QVector<StockNeed> &needs);

    // The station's free units, oldest part first.
    QVector<StockUnit> freeUnits();

    // The units given to demanded parts.
    void markUtilised(const QVector<qint64> &ids);

private:
    QVariantList offeredParts(const QVector<StockNeed> &needs);

    Db &m_db;
    QString m_station;
};
