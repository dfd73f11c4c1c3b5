#pragma once

#include "loading/plangrid.h"
#include "loading/replan.h"
#include "platform/db.h"

#include <QDateTime>
#include <QFrame>
#include <QString>
#include <QVector>
#include <functional>

class FlexGrid;
class QPushButton;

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

// The empties review laid over the loading screen's plan grid: the line's recent jigs that
// went into the paint line empty at their first position, and "Add" to plan a replacement.
class EmptiesFrame : public QFrame
{
    Q_OBJECT
public:
    // `db` is the loading screen's connection; `interval` gives the line's interval in
    // seconds as the screen read it at its load.
    EmptiesFrame(QWidget *parent, Db &db, std::function<int()> interval);

    // "Review Empties": shows the frame and refills the list (getempties).
    void showReview();

private:
    void refill();
    void add();

    Db &m_db;
    std::function<int()> m_interval;
    FlexGrid *m_grid;
    GridPager m_pager;
};
