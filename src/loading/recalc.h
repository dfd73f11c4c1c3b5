#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// The line's settings row as a loading screen reads it at its load.
struct LineSettings
{
    bool found = false;
    int interval = 0;        // seconds between two jigs entering the line
    bool skipcheck = false;  // ask a reason when a jig is loaded out of sequence
    int dtmins = 0;          // minutes beyond the interval after which downtime is asked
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

// The recalculation of the expected times of a line's queue.
enum class RecalcResult {
    Done,           // the queue was rewritten
    HeldElsewhere,  // another station holds the line lock; nothing written
    NoSettings,     // the line has no settings row; nothing written
    AlreadyRunning  // a recalculation of this screen is still running; nothing written
};

class ExpectedTimes
{
public:
    ExpectedTimes(Db &db, QString cell, int interval, CleaningTable cleaning);
    // The recalculation as the loading screen sets it up at its load: the interval of the
    // line's settings row (0 without one) and the cleaning table, as they stand now.
    static ExpectedTimes forLine(Db &db, const QString &cell);
    RecalcResult recalctimes();

private:
    QDateTime referenceTime(const QDateTime &now);
    void rewriteQueue();

    Db &m_db;
    QString m_cell;
    int m_interval;
    CleaningTable m_cleaning;
    bool m_running = false;
};
