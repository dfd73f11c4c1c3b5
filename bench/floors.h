#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The hand-written floors of the actions: for each that writes, the fewest statements that
// make the same writes as the rules for the same rows, bound, in one transaction, reading
// nothing they could do without; for each scan that only reads, the fewest statements that
// read what the screen shows. The benchmark times a floor followed by the same re-read and
// paint as the action's, so that an action's time over its floor's is what the rules cost
// beyond the reads and writes themselves.
class HandWritten
{
public:
    HandWritten(Db &db, QString line, QString user);

    // "Load", position mode: every position loaded but `missed`, which goes in empty and
    // detached, with its loss row.
    void loadPositions(qint64 planId, const QVector<qint64> &parts,
                       const QVector<qint64> &demands, int missed, const QString &missedReason,
                       const QDateTime &now);
    // "Load", quantity mode: each position loaded with its count.
    void loadCounts(qint64 planId, const QVector<qint64> &parts, const QVector<int> &counts,
                    int full, const QDateTime &now);

    // "Unload" of a jig of one part a position, every part good, taking `status`.
    void unloadPositions(qint64 planId, const QVector<qint64> &parts,
                         const QVector<qint64> &demands, const QString &status,
                         const QDateTime &now);
    // "Unload" of a counted jig, every part of each position good and in stock.
    void unloadCounts(qint64 planId, const QVector<qint64> &parts,
                      const QVector<qint64> &countRows, const QStringList &codes, int each,
                      const QString &colour, const QDateTime &now);
    // The re-plan of a jig's rework: a new jig with the positions that did not come off
    // good, planned `interval` seconds after the line's last planned jig. Returns its plan
    // row.
    qint64 replanRework(qint64 jigId, int interval, int runMinutes);
    // The colour correction of a jig in the line whose parts fill `demands` on route step 1.
    void correctColour(qint64 jigId, const QVector<qint64> &parts,
                       const QVector<qint64> &demands, const QString &colour);

    // A status change of a part of route step 1 at the stock cell (the floor's line): its
    // demand slot and part row take `word` while the part still has `from`, a scrapped part
    // leaves its demand, and the history row says `history`.
    void bookPart(qint64 partId, qint64 demandId, const QString &from, const QString &word,
                  const QString &history, bool detach);
    // The relabel of a part of route step 1: it and its demand slot are marked mislabelled,
    // and a new part of `code` and `colour` on a reprint jig of its own takes its place.
    void relabel(qint64 partId, qint64 demandId, const QString &from, const QString &code,
                 const QString &description, const QString &colour);

    // The batch planner's "Load" of the `jigs` jigs from `head`, every part virgin.
    void loadBatch(qint64 head, int jigs, const QDateTime &now);
    // Puts them back in the plan (not timed).
    void returnBatch(qint64 head, int jigs);

    // The forecast of the planner's line's planned jigs.
    struct PlanTimes
    {
        qint64 urn = 0;
        QDateTime in;
        QDateTime out;
    };
    // The line's last load `seconds` later (not timed).
    void delayLastLoad(int seconds);
    // The planned jigs' times of the line's week as they stand, `seconds` later (not timed).
    QVector<PlanTimes> weekTimesAfter(int seconds);
    // The recalculation's writes: every planned jig's times.
    void writeWeekTimes(const QVector<PlanTimes> &times);

    // "Complete" of a car of `family` at the floor's line (the assembly cell): every demand
    // and part assembled, with their history rows at `location`, and the car's completion
    // row. Returns the completion row.
    qint64 completeCar(qint64 carId, const QString &family, const QString &colour,
                       const QVector<qint64> &parts, const QVector<qint64> &demands,
                       const QString &location);
    // "Accept" of a completed car at final inspection.
    void acceptCar(qint64 completionId, qint64 firstPart, const QString &colour,
                   const QString &location);
    // "Reject" of a completed car, its first part recovered into stock, the others scrapped.
    void rejectCar(qint64 completionId, const QVector<qint64> &parts,
                   const QVector<qint64> &demands, const QString &location);

    // The car scan of the assembly cell: whether final inspection has accepted the car's
    // latest completion in `family`, and the car's demands of the family, each with the
    // status of the part that fills it and the number of parts of its code in the car's
    // colour in the cell's stock (`stockStatus`).
    struct CarRowRead
    {
        qint64 demandId = 0;
        QString code;
        QString description;
        QString colour;              // the car's: its first demand's
        std::optional<QString> planned;   // none: no part fills the demand
        qint64 stock = 0;
    };
    struct CarRead
    {
        QString completion;   // the status of the latest completion; empty without one
        QVector<CarRowRead> rows;
    };
    CarRead readCar(qint64 carId, const QString &family, const QString &stockStatus);

    // The part scan: the part a scanned id names.
    struct PartRead
    {
        qint64 id = 0;
        QString code;
        QString colour;
        QString description;
        QString status;
        qint64 demandId = 0;
    };
    std::optional<PartRead> readPart(qint64 partId);

    // The final-inspection scan: the car a part was assembled into, the status of its latest
    // completion in the part's family, and the parts still assembled into it for the family.
    struct InspectionRead
    {
        qint64 carId = 0;
        QString completion;
        QVector<PartRead> parts;
    };
    InspectionRead readCompletedCar(qint64 partId);

private:
    // "(?,?),(?,?)": `rows` rows of the value types given (PostgreSQL types them from casts).
    QString valueRows(int rows, const QStringList &types) const;
    QString mark(const QString &type) const;
    void movePlan(qint64 planId, int from, int to, const QDateTime &in, const QDateTime &out);
    void insertHistory(const QVariantList &values, int rows);

    Db &m_db;
    QString m_line;
    QString m_user;
};
