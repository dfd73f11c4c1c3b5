#pragma once

#include "assembly/greenspotrules.h"
#include "platform/controls.h"
#include "startup/session.h"

#include <memory>

class PartRowView;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The final-inspection screen `greenspot`: the part box, the car box, "Accept" and "Reject",
// the part-row panel with its mark toggles, defect buttons, "UP" and "DOWN", the badge box of
// badge-scan mode, "Close", "Recover None" and "Cancel". It is the work screen of a final
// inspection cell, or is shown modally by the assembly screen with the part to inspect. Its
// load runs in the constructor (a configuration or database fault there is a fatal Fault),
// then the part handed over, if any, is scanned. Closing it returns to whoever opened it: at
// its own cell nothing is left, and the program ends.
class GreenspotScreen : public NoEscapeDialog
{
    Q_OBJECT
public:
    // `inspectid` the part to inspect; 0 for none.
    GreenspotScreen(const WorkContext &context, qint32 inspectid, QWidget *parent = nullptr);
    ~GreenspotScreen() override;

    GreenspotRules &rules() { return *m_rules; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildPanel();
    void load();
    bool badgeMode() const;
    void focusEntryBox();
    void refreshRows();

    void loadit();
    void scanBadge();
    void toggleMark(int k);
    void recoverNone();
    void decide(InspectionDecision (GreenspotRules::*decision)());
    void recordDefect(int k);
    void cancel();
    void clearScreen();

    WorkContext m_context;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<GreenspotRules> m_rules;

    QLineEdit *m_scanitem = nullptr;
    QLineEdit *m_myid = nullptr;
    QLineEdit *m_myscanid = nullptr;
    QPushButton *m_reject = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_scanLabel = nullptr;
    QLabel *m_cellLabel = nullptr;
    QFrame *m_frame = nullptr;
    PartRowView *m_rows = nullptr;
};
