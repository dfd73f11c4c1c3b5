#pragma once

#include "floor/replan.h"
#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// One line of the empties review: a plan row of a jig that went into the line empty at its
// first position, for one part description on the jig.
struct EmptyJigLine
{
    qint64 planId = 0;
    QString firstopname;     // the operation name of the run
    QString description;     // parts.description
    QString colour;          // the jig's colour
    QString partcode;        // the code of the first position with this description
    QDateTime fcastin;       // the moment of loading
};

// getempties' query: the cell's "1p" jigs loaded since midnight at the start of the day
// two days before `now` whose first position went in "Empty", newest load first.
QVector<EmptyJigLine> getempties(Db &db, const QString &cell, const QDateTime &now);

// "Add" on a line of the review: a replacement for the plan row's jig, planned with
// "Replace empties" after the last planned jig of the cell. Nothing is written unless the
// outcome is Planned.
ReplanResult::Outcome addReplacement(Db &db, qint64 planId, const QString &cell, int interval);
// The operator's message for an outcome other than Planned.
QString emptiesAddMessage(ReplanResult::Outcome outcome);

// The rules of the empties review: the lines it lists and "Add" on one of them.
class EmptiesRules
{
public:
    EmptiesRules(Db &db, QString cell);

    // getempties: the lines read afresh; they replace the ones held once all are read.
    const QVector<EmptyJigLine> &refill(const QDateTime &now);
    const QVector<EmptyJigLine> &lines() const { return m_lines; }
    // The line of row `index` of the list; none past the lines (nothing chosen).
    std::optional<EmptyJigLine> pick(int index) const;
    // "Add" on the picked line, with the line's interval in seconds.
    ReplanResult::Outcome add(const EmptyJigLine &line, int interval);

private:
    Db &m_db;
    QString m_cell;
    QVector<EmptyJigLine> m_lines;
};
