#pragma once

#include "loading/loaddialogrules.h"
#include "floor/plangrid.h"
#include "platform/db.h"

#include <QFrame>
#include <QString>
#include <QStringList>

class FlexGrid;
class QLabel;
class QLineEdit;
class QListWidget;
struct Operator;

// The load dialog `loadframe` over the plan grid: the jig grid, "Load", "Cancel", paging,
// comments, "Recalc times" and the missed-position and out-of-sequence questions.
class LoadDialog : public QFrame
{
    Q_OBJECT
public:
    LoadDialog(QWidget *parent, Db &db, const QString &cell, const Operator &signedOn);
    ~LoadDialog() override;

    void setReasons(const QStringList &reasons);   // fpllist and oufoslist
    // Opens the jig; `skipcheck`: the line asks why a jig is loaded out of sequence.
    void openFor(const PlanPick &pick, bool skipcheck);
    LoadDialogRules &rules();
    QLabel *logoLabel() const;

signals:
    // After "Load": true when the jig went into the line (or had no positions), false when
    // another station had loaded it first.
    void loadFinished(bool planMoved);
    // "Recalc times": the screen recalculates its line's expected times.
    void recalcRequested();

private:
    void buildControls();
    void buildQuestions();
    void fillJigGrid();
    void showDecision(int index);
    void onJigGridClicked();
    void onMissedOk();
    void onMissedCancel();
    void onOutOfSequenceOk();
    void onOutOfSequenceCancel();
    void onLoad();
    void onCancel();
    void onAddComment();

    Db &m_db;
    QString m_cell;
    const Operator &m_operator;
    LoadDialogRules m_rules;
    GridPager m_pager{13};
    int m_questionIndex = -1;   // the position the missed-position question asks about

    FlexGrid *m_grid = nullptr;
    QLineEdit *m_plannerComment = nullptr;
    QLineEdit *m_comment = nullptr;
    QLabel *m_logo = nullptr;
    QFrame *m_missedFrame = nullptr;
    QLabel *m_missedPart = nullptr;
    QListWidget *m_missedList = nullptr;
    QFrame *m_sequenceFrame = nullptr;
    QLabel *m_sequencePart = nullptr;
    QListWidget *m_sequenceList = nullptr;
};
