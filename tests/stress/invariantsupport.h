#pragma once

#include "invariants.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <limits>

// What the checker's rules share: the offending rows of a rule, and the stations' actions as
// their logs tell them.
namespace stress {

// The words the part's road after the paint line writes, as the rules look for them.
namespace RoadWord {
inline const QString Assembled = QStringLiteral("Assembled");      // a part on a car
inline const QString Reallocated = QStringLiteral("Reallocated");  // a completion's demand move
inline const QString Accepted = QStringLiteral("QC Accepted");     // final inspection's accept
inline const QString Stock = QStringLiteral("Stock");              // an accepted completion
inline const QString RejectedQc = QStringLiteral("Rejected QC");   // a rejected completion
}

// How many offending rows a rule names before it only counts them.
constexpr int listedPerRule = 8;

// The "n" of a counting statement.
inline qint64 count(Db &db, const QString &sql, const QVariantList &params = {})
{
    return db.query(sql, params).first().integer(QStringLiteral("n"));
}

// Lists the offending rows of one rule: the first few by name, then how many in all.
class RuleRows
{
public:
    RuleRows(InvariantReport &report, QString rule) : m_report(report), m_rule(std::move(rule)) {}
    ~RuleRows()
    {
        if (m_n > listedPerRule)
            m_report.violation(m_rule, QStringLiteral("... %1 in all").arg(m_n));
    }
    void add(const QString &detail)
    {
        if (++m_n <= listedPerRule)
            m_report.violation(m_rule, detail);
    }

private:
    InvariantReport &m_report;
    QString m_rule;
    int m_n = 0;
};

struct Hold
{
    int station;
    qint64 from;
    qint64 to;
    bool freed;
};

struct ActionRecord
{
    int station = 0;
    QString kind;
    QStringList fields;   // after index and kind: the outcome first
    qint64 begin = 0;
    qint64 end = 0;
    bool finished = false;   // "done" logged
    QString stationKind;     // what the station was when it ran the action
    bool collision = false;  // failed as a collision with another station's write
    bool killedInWrite = false;
    qint64 aimed = 0;        // when it logged what it was about to write to (0: it did not)
    QStringList aim;
    // For an action cut off by a kill: when its station was started again, by which time the
    // killed process and its write had certainly ended (0 while not known).
    qint64 died = 0;

    // The last moment at which the action may have written: its end, or its station's death.
    qint64 lastWriteBy() const
    {
        if (end != 0)
            return end;
        return died != 0 ? died : std::numeric_limits<qint64>::max();
    }
};

struct ParsedLogs
{
    QVector<Hold> holds;
    QVector<ActionRecord> actions;
};

// The line-lock holds and the actions of every station, from their logs.
ParsedLogs parse(const QVector<LogEvent> &events);

// Compares what the stations reported done with what the database holds: at least every
// reported row, and no more than the actions that did not report back may have written.
void compareCount(InvariantReport &r, const QString &what, qint64 inDatabase, qint64 reported,
                  qint64 unreported);

} // namespace stress
