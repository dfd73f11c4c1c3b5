#pragma once

#include "startup/session.h"

#include "floor/plangrid.h"
#include "platform/db.h"
#include "startup/actions.h"
#include "unloading/unloadscreenrules.h"

#include <QWidget>
#include <functional>
#include <memory>

class FlexGrid;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class UnloadDialog;

// The unloading screen `unload1`: the jigs in the cell's line in the line list, the unload
// dialog that a touch on a jig opens over it, the past unloads and the buttons beneath. Its
// load runs in the constructor (a configuration or database fault there is a fatal Fault);
// closing it returns the station to sign-in.
class UnloadScreen : public QWidget
{
    Q_OBJECT
public:
    explicit UnloadScreen(const WorkContext &context, QWidget *parent = nullptr);
    ~UnloadScreen() override;

    UnloadScreenRules &rules();
    UnloadDialog &dialog();
    // The first row of the line list and of the past unloads that "Up" and "Down" last asked
    // for (1 after each fill).
    int listTopRow() const { return m_pager.position(); }
    int reprintTopRow() const { return m_reprintPager.position(); }
    // getgrid then dopages: the line list back on its first page.
    void refresh();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildReprintFrame();
    void load();
    void dopages();
    void onListTouched();
    void showReprint();
    void onRecalc();
    void onTimer();
    // Runs an operator action, or the timer's work (`onTimer`); while one runs the timer's
    // ticks are skipped.
    void act(const std::function<void()> &action, bool onTimer = false);
    bool busy() const;

    WorkContext m_context;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<UnloadScreenRules> m_rules;
    GridPager m_pager{UnloadScreenRules::listPageSize};
    GridPager m_reprintPager{UnloadScreenRules::listPageSize};
    int m_actions = 0;
    TimerAction m_timerAction;

    FlexGrid *m_grid = nullptr;
    QLabel *m_pageLabel = nullptr;
    QPushButton *m_reprint = nullptr;
    UnloadDialog *m_dialog = nullptr;
    QTimer *m_timer = nullptr;
    QFrame *m_reprintFrame = nullptr;
    FlexGrid *m_reprintGrid = nullptr;
};
