#pragma once

#include "startup/session.h"
#include "status/statuschangerules.h"

#include <QFont>
#include <QWidget>
#include <memory>

class NextFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The status-change screen `statuschange` of the stock, rework and mezzanine cells: the part
// box, the status buttons, "Re-label", the badge box of badge-scan mode and "Log out". Its
// load runs in the constructor (a configuration or database fault there is a fatal Fault).
// It has no close box: "Log out" brings the sign-in screen back and then closes it.
class StatusChangeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit StatusChangeScreen(const WorkContext &context, QWidget *parent = nullptr);
    ~StatusChangeScreen() override;

    StatusChangeRules &rules() { return *m_rules; }

protected:
    bool event(QEvent *event) override;

private:
    void buildControls();
    void load();
    bool badgeMode() const;
    std::optional<StatusPart> lookUpBox();
    void lookUpPart();
    void scanBadge();
    void pressStatus(StatusButton button);
    void booked(StatusButton button, const StatusPress &press);
    void relabel();
    void returnToEntry();
    void nextStepClosed();
    void logOut();
    void focusEntryBox();
    void showUser();
    void showCaption(QLabel *label, const QString &text);

    WorkContext m_context;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<StatusChangeRules> m_rules;
    QualityAsker m_asker;

    QLabel *m_cellLabel = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_statusLine = nullptr;
    QLabel *m_scanLabel = nullptr;
    QLineEdit *m_myid = nullptr;
    QLineEdit *m_myscanid = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_relabel = nullptr;
    NextFrame *m_nextframe = nullptr;
};
