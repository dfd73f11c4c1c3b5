#pragma once

#include "floor/planqueue.h"
#include "floor/recalc.h"
#include "platform/db.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <optional>

struct Operator;

// What the loading screen reads at its load and keeps while it is open: the line's settings,
// the reason lists, the queue its plan grid shows, the recalculation of the expected times,
// the timer's count, and the last-load time with the downtime check that measures the gap
// between two loads.
class LoadScreenRules
{
public:
    // `signedOn`: the operator a downtime row names, as he is when it is written.
    // `openedAt`: the moment of the screen's load, the start of the first downtime gap.
    // `gridmode`: the station's choice of what the plan grid's "Jig" shows.
    LoadScreenRules(Db &db, QString cell, const Operator &signedOn, const QDateTime &openedAt,
                    qint16 gridmode);
    ~LoadScreenRules();

    // Reads the line's settings row, the recalculation's interval and cleaning table and,
    // when the row is there, the reason lists. False when the line has no settings row (the
    // screen then says cellNotFoundMessage() and the lists hold "Other" alone).
    bool readSettings();
    const LineSettings &settings() const { return m_settings; }
    // fpllist and oufoslist hold the same reasons; every list ends with "Other".
    const QStringList &lossReasons() const { return m_lossReasons; }
    const QStringList &downtimeReasons() const { return m_downtimeReasons; }

    // getgrid's rows: the line's queue read afresh, and the jig of a row of it.
    const QVector<PlanRow> &readQueue();
    const PlanQueue &queue() const { return m_queue; }
    std::optional<PlanPick> pick(int index) const { return m_queue.pick(index); }

    // The 60-second timer: the count shown in the caption (1 to tickLimit) and whether the
    // expected times are due to be recalculated (every tickLimit-th tick).
    static constexpr int tickLimit = RecalcTicks::limit;
    struct Tick
    {
        int shown = 0;
        bool recalcDue = false;
    };
    Tick tick();
    int tickCount() const { return m_ticks.count(); }

    // The one way this screen recalculates the line's expected times: "Recalc times", and
    // its timer, which tries once more on a connection the server had ended (recalcOnTimer).
    // Before readSettings() nothing is known of the line: NoSettings.
    RecalcResult recalctimes();
    RecalcResult recalcOnTimer();
    // What the operator is told after "Recalc times"; empty when there is nothing to say.
    QString recalcMessage(RecalcResult result) const;

    // The downtime check after a Load: when the gap since the last load is longer than the
    // interval plus dtmins, the minutes lost since the next jig was due. The last-load time
    // then moves on to `now`.
    struct DowntimeQuestion
    {
        float minutesLost = 0;
        QString caption;   // "18 minutes lost"
    };
    std::optional<DowntimeQuestion> jigLoaded(const QDateTime &now);
    QDateTime lastLoad() const { return m_lastLoad; }
    // The downtime OK: one downtime row for the stop the last check found.
    void recordDowntime(const QString &reason);
    // Whether the last check found a stop that has no downtime row yet.
    bool downtimeOpen() const { return m_downtimeOpen; }
    // The screen closes while its downtime question is open: the stop is already measured,
    // so it is recorded, under "Other" as no reason was chosen. Nothing when no question is
    // open.
    void settleDowntime();

private:
    Db &m_db;
    QString m_cell;
    const Operator &m_operator;
    PlanQueue m_queue;
    LineSettings m_settings;
    QStringList m_lossReasons;
    QStringList m_downtimeReasons;
    std::unique_ptr<ExpectedTimes> m_times;
    RecalcTicks m_ticks;
    QDateTime m_lastLoad;
    QDateTime m_downtimeBase;
    float m_minutesLost = 0;
    bool m_downtimeOpen = false;
};
