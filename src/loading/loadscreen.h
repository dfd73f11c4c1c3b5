#pragma once

#include "loading/loadscreenrules.h"
#include "floor/plangrid.h"
#include "platform/db.h"
#include "startup/actions.h"
#include "startup/session.h"

#include <QString>
#include <QWidget>
#include <memory>

class FlexGrid;
class LoadDialog;
class DowntimeFrame;
class QLabel;
class QPushButton;
class QTimer;

// The loading screen `load1`: the line's queue in the plan grid, the load dialog over it and
// the buttons beneath. Its load runs in the constructor (a configuration or database fault
// there is a fatal Fault); closing it returns the station to sign-in.
class LoadScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadScreen(const WorkContext &context, QWidget *parent = nullptr);
    ~LoadScreen() override;

    // For the screens opened from here (add jigs, empties review).
    const WorkContext &context() const { return m_context; }
    const QString &cell() const { return m_cell; }   // as the screen start read it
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
    void onRecalc();
    void onTimer();
    void dopages();

    WorkContext m_context;
    QString m_cell;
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
    TimerAction m_timerAction;
};
