/*
 * Holds the unloading screen's line list, its past unloads and the line's recalculation. The
 * recalculation is built only once readSettings finds the cell's settings row; until then both
 * recalculation calls answer NoSettings. Timer ticks count on the shared count given, or on the
 * rules' own.
 */
#include "unloadscreenrules.h"

#include "unloadrecalc.h"

UnloadScreenRules::UnloadScreenRules(Db &db, QString cell, qint16 gridmode, RecalcTicks *ticks)
    : m_db(db), m_cell(std::move(cell)),
      m_lineList(db, m_cell, PlanGridStyle{PlanList::InLine, gridmode}),
      m_pastUnloads(db, m_cell, PlanGridStyle{PlanList::Unloaded, gridmode}),
      m_ticks(ticks ? *ticks : m_ownTicks)
{
}

UnloadScreenRules::~UnloadScreenRules() = default;

bool UnloadScreenRules::readSettings()
{
    m_settings = readLineSettings(m_db, m_cell);
    if (!m_settings.found) {
        // A line whose settings row is gone stops recalculating instead of keeping the old
        // interval.
        m_times.reset();
        return false;
    }
    m_times = std::make_unique<UnloadTimes>(m_db, m_cell, m_settings.interval);
    return true;
}

const QVector<PlanRow> &UnloadScreenRules::readLineList()
{
    return m_lineList.read();
}

const QVector<PlanRow> &UnloadScreenRules::readPastUnloads()
{
    return m_pastUnloads.read();
}

bool UnloadScreenRules::tick(bool busy)
{
    // A busy tick returns false without advancing the count.
    return !busy && m_ticks.advance();
}

RecalcResult UnloadScreenRules::recalctimes()
{
    return m_times ? m_times->recalctimes() : RecalcResult::NoSettings;
}

RecalcResult UnloadScreenRules::recalcOnTimer()
{
    return m_times ? m_times->recalcOnTimer() : RecalcResult::NoSettings;
}

QString UnloadScreenRules::recalcMessage(RecalcResult result) const
{
    return ::recalcMessage(result, m_cell);
}
