#pragma once

#include "floor/recalc.h"

#include <QDateTime>

// The unloading cell's recalculation: the expected unload times of the jigs in its line, one
// line interval apart in the order of their present unload times, from one interval after the
// last unload. A line that has unloaded nothing for more than two intervals starts again from
// now. It shares the line lock with the loading cell's recalculation of the same line.
class UnloadTimes : public LineRecalculation
{
public:
    // `interval`: seconds between two jigs, as the line's settings row gives it.
    UnloadTimes(Db &db, QString cell, int interval);

private:
    QDateTime referenceTime(const QDateTime &now);
    void rewrite() override;

    int m_interval;
};
