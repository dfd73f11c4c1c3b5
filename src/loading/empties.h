#pragma once

#include "loading/emptiesrules.h"
#include "floor/plangrid.h"
#include "platform/db.h"

#include <QFrame>
#include <functional>

class FlexGrid;

// The empties review laid over the loading screen's plan grid: the line's recent jigs that
// went into the paint line empty at their first position, and "Add" to plan a replacement.
class EmptiesFrame : public QFrame
{
    Q_OBJECT
public:
    // `db` is the loading screen's connection and `cell` its cell; `interval` gives the
    // line's interval in seconds as the screen read it at its load.
    EmptiesFrame(QWidget *parent, Db &db, const QString &cell, std::function<int()> interval);

    // "Review Empties": shows the frame and refills the list (getempties).
    void showReview();

private:
    void refill();
    void add();

    EmptiesRules m_rules;
    std::function<int()> m_interval;
    FlexGrid *m_grid;
    GridPager m_pager;
};
