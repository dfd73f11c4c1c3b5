#pragma once

#include "floor/planqueue.h"
#include "floor/recalc.h"
#include "platform/db.h"

#include <QString>
#include <QVector>
#include <memory>
#include <optional>

class UnloadTimes;

// What the unloading screen reads at its load and keeps while it is open: the line's
// settings, the line list of the jigs in the line and the past unloads it shows, the timer's
// count and the recalculation of the expected unload times.
class UnloadScreenRules
{
public:
    // `gridmode`: the station's choice of what the lists' "Jig" shows. `ticks`: the timer's
    // count, when it outlives these rules (the unloading screen keeps counting across its
    // openings); by default the rules count on their own.
    UnloadScreenRules(Db &db, QString cell, qint16 gridmode, RecalcTicks *ticks = nullptr);
    ~UnloadScreenRules();

    // Reads the line's settings row. False when the line has none: the screen then says
    // cellNotFoundMessage() and the expected unload times are never recalculated.
    bool readSettings();
    const LineSettings &settings() const { return m_settings; }

    // getgrid's rows: the jigs in the line read afresh, and the jig of a row of them.
    const QVector<PlanRow> &readLineList();
    const PlanQueue &lineList() const { return m_lineList; }
    std::optional<PlanPick> pick(int index) const { return m_lineList.pick(index); }

    // getreprint's rows: the line's unloaded jigs read afresh, the latest unload first.
    const QVector<PlanRow> &readPastUnloads();
    const PlanQueue &pastUnloads() const { return m_pastUnloads; }

    // The page size of the line list and of the past unloads.
    static constexpr int listPageSize = 11;

    // The 60-second timer: true when the expected times are due to be recalculated (every
    // fifth tick). A tick that falls while the operator is busy on the screen (an action
    // running, a dialog open) is skipped: it is not counted, so a recalculation that was due
    // runs at the first tick after.
    bool tick(bool busy);
    int tickCount() const { return m_ticks.count(); }

    // The one way this screen recalculates the expected unload times: "Recalc times", and
    // its timer, which tries once more on a connection the server had ended (recalcOnTimer).
    // Without the line's settings row, or before it is read, nothing is touched: NoSettings.
    RecalcResult recalctimes();
    RecalcResult recalcOnTimer();
    QString recalcMessage(RecalcResult result) const;

private:
    Db &m_db;
    QString m_cell;
    PlanQueue m_lineList;
    PlanQueue m_pastUnloads;
    LineSettings m_settings;
    std::unique_ptr<UnloadTimes> m_times;
    RecalcTicks m_ownTicks;
    RecalcTicks &m_ticks;
};
