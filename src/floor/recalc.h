#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// The line's settings row as the loading and the unloading screen read it at their load; the
// two cells of a line share it.
struct LineSettings
{
    bool found = false;
    int interval = 0;        // seconds between two jigs entering the line
    bool skipcheck = false;  // ask a reason when a jig is loaded out of sequence
    int dtmins = 0;          // minutes beyond the interval after which downtime is asked
    bool trolleycheck = false;   // the unloading asks for the jig and trolley numbers
};
LineSettings readLineSettings(Db &db, const QString &cell);

// Whether the line has its settings row: a line without one is not set up for loading.
bool lineHasSettings(Db &db, const QString &cell);
// What a screen of such a line says: "Cell LINE1 not found".
QString cellNotFoundMessage(const QString &cell);

// Colours that need cleaning before them, with the minutes, as read at the screen's load.
struct CleaningEntry
{
    QString colour;
    double minutes = 0;
};
using CleaningTable = QVector<CleaningEntry>;
CleaningTable readCleaningTable(Db &db);

// The line lock: a time stamp in the line's settings row. Taken by one conditional update
// when it is free (empty, or more than five minutes old); freed only by the station that
// holds it.
class LineLock
{
public:
    LineLock(Db &db, QString cell);
    bool lockline();     // true when this station now holds the lock
    void unlockline();   // frees it, only where the time stamp is still the one written here
    bool held() const { return m_held; }

private:
    Db &m_db;
    QString m_cell;
    QDateTime m_stamp;
    bool m_held = false;
};

// Holds the line's settings row for the caller's transaction. A recalculation of the line
// holds it while it rewrites the times, and so does a re-plan while it reads where the queue
// ends and puts its jig there: each waits for the other, and the re-plan's jig comes after
// the queue as the recalculation left it. Taken first in the transaction, before any plan row.
void holdLineTimes(Db &db, const QString &cell);

// The recalculations of a line's expected times: the loading cell's of its queue, the
// unloading cell's of the jigs in the line.
enum class RecalcResult {
    Done,           // the times were rewritten
    HeldElsewhere,  // another station holds the line lock; nothing written
    NoSettings,     // the line has no settings row; nothing written
    AlreadyRunning  // a recalculation of this screen is still running; nothing written
};

// The count of a screen's 60-second timer: the line's expected times are due to be
// recalculated at every fifth tick, and the count then starts again.
class RecalcTicks
{
public:
    static constexpr int limit = 5;
    bool advance();   // counts a tick; true when it is the fifth
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// The time the first jig of a recalculation is spaced from: the line's last load or unload
// `last` (invalid when there is none), or one interval before now when the line has stood
// still for more than two intervals.
QDateTime spacingReference(const QDateTime &last, const QDateTime &now, int interval);

// What the operator is told after "Recalc times"; empty when there is nothing to say.
QString recalcMessage(RecalcResult result, const QString &cell);

// A recalculation of one line's times. Every one of them, at either cell, holds the line lock
// while it writes, so only one station rewrites a line's times at a time; it writes all its
// times in one transaction, and a screen never starts one inside another of its own.
class LineRecalculation
{
public:
    virtual ~LineRecalculation() = default;
    RecalcResult recalctimes();
    // The recalculation of the screen's timer: recalctimes(), once more on a new connection
    // when it met one the server had ended; when the server cannot be reached, a Fault says
    // the times could not be recalculated (runTimerWork).
    RecalcResult recalcOnTimer();

protected:
    LineRecalculation(Db &db, QString cell);
    Db &db() const { return m_db; }
    const QString &cell() const { return m_cell; }
    // Writes the new times; runs under the lock, inside the transaction.
    virtual void rewrite() = 0;

private:
    Db &m_db;
    QString m_cell;
    bool m_running = false;
};

// The loading cell's: the expected load and unload times of the queue.
class ExpectedTimes : public LineRecalculation
{
public:
    ExpectedTimes(Db &db, QString cell, int interval, CleaningTable cleaning);
    // The recalculation as the loading screen sets it up at its load: the interval of the
    // line's settings row (0 without one) and the cleaning table, as they stand now.
    static ExpectedTimes forLine(Db &db, const QString &cell);

private:
    QDateTime referenceTime(const QDateTime &now);
    void rewrite() override;

    int m_interval;
    CleaningTable m_cleaning;
};
