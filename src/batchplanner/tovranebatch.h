#pragma once

#include "batchplanner/batchplanrules.h"
#include "startup/actions.h"

#include <QMainWindow>
#include <array>
#include <memory>

class FlexGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The batch planner's screen `tovranebatch`: the counts panel of the batch to load next, the
// reason lists, the plan grid of the coming batches and the menus. Its load finds the plan
// folder and the line, opens the plan database and positions the screen on the week's first
// planned jig.
class TovraneBatch : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the screen and runs its load. After a load that could not start the planner
    // (no plan folder, no plan database, no setup row for the line) the message is shown and
    // nullptr returned; a server of the plan database that cannot be reached is waited for
    // (openWhenServerAnswers).
    static TovraneBatch *open();
    ~TovraneBatch() override;

    BatchPlanRules &rules() { return *m_rules; }

private:
    TovraneBatch();
    void buildControls();
    void buildPanel(QWidget *client);
    void buildFrames(QWidget *client);
    void buildMenus();
    void connectControls();
    void load();
    void setgridup();
    void showPlan();
    void showPlanRead();
    void showRefusal(const PlanAction &refusal);
    void showPanel();
    void showNoData(const QString &message);
    void showCounts();
    QString panelNumber(qint64 value) const;
    void refreshAfterFault();
    void chooseJigsToShow(int positions);
    void pressCount(int index);
    void loadBatch();
    void goBack();
    bool recalculate();
    void timerTick();
    void moveNextWeek();
    void openNewPart();
    void choosePart();
    void saveNewPart();

    std::unique_ptr<Db> m_db;
    std::unique_ptr<BatchPlanRules> m_rules;

    std::array<QLabel *, CountsPanel::columns> m_columnTitles{};
    std::array<QLineEdit *, CountsPanel::columns> m_myvirgin{};
    std::array<QLineEdit *, CountsPanel::columns> m_myrework{};
    std::array<QLineEdit *, CountsPanel::columns> m_myempty{};
    std::array<QPushButton *, 12> m_changenumber{};
    QLineEdit *m_mynojigs = nullptr;
    QLineEdit *m_myplandescription = nullptr;
    QLineEdit *m_mycolour = nullptr;
    QLineEdit *m_myinstructions = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_goBack = nullptr;
    QComboBox *m_emptyreasonlist = nullptr;
    QCheckBox *m_changeload = nullptr;
    QComboBox *m_changeloadlist = nullptr;
    FlexGrid *m_jiggrid = nullptr;
    QLabel *m_nodata = nullptr;
    QFrame *m_confirmframe = nullptr;
    QLabel *m_confirmtext = nullptr;
    QPushButton *m_changepart = nullptr;
    QGroupBox *m_newpartframe = nullptr;
    QComboBox *m_partlist = nullptr;
    QLabel *m_colourTitle = nullptr;
    QPushButton *m_saveNewPart = nullptr;
    QPushButton *m_cancelNewPart = nullptr;
    QComboBox *m_colourlist = nullptr;
    QLineEdit *m_selectedjig = nullptr;
    QTimer *m_timer = nullptr;
    TimerAction m_timerAction;
    QList<QAction *> m_jigsToShow;
    QAction *m_recalculate = nullptr;
    QAction *m_moveNextWeek = nullptr;
};
