#pragma once

#include "loading/plangrid.h"
#include "loading/recalc.h"
#include "platform/db.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class FlexGrid;
class LoadDialog;
class DowntimeFrame;
class QLabel;
class QPushButton;
class QTimer;

// What the loading screen reads at its load and keeps while it is open: the line's settings,
// the reason lists, the recalculation of the expected times, the timer's count, and the
// last-load time with the downtime check that measures the gap between two loads.
class LoadScreenRules
{
public:
    // `openedAt`: the moment of the screen's load, the start of the first downtime gap.
    LoadScreenRules(Db &db, QString cell, const QDateTime &openedAt);
    ~LoadScreenRules();

    // Reads the line's settings row, the recalculation's interval and cleaning table and,
    // when the row is there, the reason lists. False when the line has no settings row (the
    // screen then says cellNotFoundMessage() and the lists hold "Other" alone).
    bool readSettings();
    const LineSettings &settings() const { return m_settings; }
    // fpllist and oufoslist hold the same reasons; every list ends with "Other".
    const QStringList &lossReasons() const { return m_lossReasons; }
    const QStringList &downtimeReasons() const { return m_downtimeReasons; }

    // The 60-second timer: the count shown in the caption (1 to tickLimit) and whether the
    // expected times are due to be recalculated (every tickLimit-th tick).
    static constexpr int tickLimit = 5;
    struct Tick
    {
        int shown = 0;
        bool recalcDue = false;
    };
    Tick tick();
    int tickCount() const { return m_ticks; }

    // The one way this screen recalculates the line's expected times (timer and button).
    // Before readSettings() nothing is known of the line: NoSettings.
    RecalcResult recalctimes();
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

private:
    Db &m_db;
    QString m_cell;
    LineSettings m_settings;
    QStringList m_lossReasons;
    QStringList m_downtimeReasons;
    std::unique_ptr<ExpectedTimes> m_times;
    int m_ticks = 0;
    QDateTime m_lastLoad;
    QDateTime m_downtimeBase;
    float m_minutesLost = 0;
};

// The loading screen `load1`: the line's queue in the plan grid, the load dialog over it and
// the buttons beneath. Its load runs in the constructor (a configuration or database fault
// there is a fatal Fault); closing it returns the station to sign-in.
class LoadScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadScreen(QWidget *parent = nullptr);
    ~LoadScreen() override;

    // For the screens opened from here (add jigs, empties review).
    Db &db();
    LoadScreenRules &rules();
    const LineSettings &lineSettings() const;
    int interval() const;
    FlexGrid *planGrid() const;
    // getgrid then dopages: the grid back on its first page.
    void refresh();

signals:
    void addJigsRequested();        // "Add Jigs" (enabled for users with the relabel right)
    void reviewEmptiesRequested();  // "Review Empties"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void load();
    void onPlanGridClicked();
    void onJigLoaded(bool planMoved);
    void onTimer();
    void dopages();

    std::unique_ptr<Db> m_db;
    std::unique_ptr<LoadScreenRules> m_rules;
    GridPager m_pager{11};
    QString m_savedCaption;

    FlexGrid *m_grid = nullptr;
    QLabel *m_pageLabel = nullptr;
    QPushButton *m_addJigs = nullptr;
    LoadDialog *m_dialog = nullptr;
    DowntimeFrame *m_downtime = nullptr;
    QTimer *m_timer = nullptr;
};
