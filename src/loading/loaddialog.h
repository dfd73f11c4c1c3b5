#pragma once

#include "loading/plangrid.h"
#include "platform/db.h"

#include <QDateTime>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class FlexGrid;
class LoadScreenRules;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The planned jig of a row of the plan grid, read from the grid.
PlanPick planPickAt(const FlexGrid &planGrid, int row);

// One position of the open jig and what the operator decided for it.
struct JigPosition
{
    qint64 partId = 0;      // jig_detail id
    qint64 demandId = 0;    // the demand link as listed
    qint64 route = 0;
    QString code;
    QString description;
    QString colour;
    QString status;
    bool red = false;       // shown red: missed (position mode) or listed "Empty"
    int count = 0;          // quantity mode: parts to load
    bool countBlank = false;   // quantity mode: the position lists no parts count
    // Position mode: the missed-position reason given in this opening, and when it was given.
    // It becomes a loss row only with the Load; empty while none is held.
    QString lossReason;
    QDateTime lossAt;
};

// The rules of the load dialog: opening a jig, the out-of-sequence and missed-position
// answers, the decision clicks, "Cancel" and "Load". No widgets.
class LoadDialogRules
{
public:
    static inline const QString location = QStringLiteral("tovrane");

    LoadDialogRules(Db &db, QString cell);

    // Opening: reads the jig's positions. Position mode only for batch type exactly "1p".
    void open(const PlanPick &pick, bool skipcheck);
    bool isOpen() const { return m_open; }
    const PlanPick &pick() const { return m_pick; }
    bool quantityMode() const { return m_quantityMode; }
    // The question for a jig that is not the next one due, when the line asks it.
    bool asksOutOfSequence() const { return m_asksOutOfSequence; }
    const QVector<JigPosition> &positions() const { return m_positions; }

    // The out-of-sequence reason; kept, and written only when the jig is then loaded.
    // False (nothing kept) without a reason.
    bool answerOutOfSequence(const QString &reason);

    // Position mode, a touch on a decision: green turns red and the missed-position question
    // is to be asked (true); red turns green and drops the reason held for it (false).
    bool toggle(int index);
    // The missed-position answer for a red position: kept, and written as its loss row only
    // when the jig is then loaded. False (nothing kept) without a reason.
    bool answerMissed(int index, const QString &reason);
    // The missed-position question cancelled: the position is green again.
    void cancelMissed(int index);

    // Quantity mode: "<<" lowers a count down to 0, ">>" raises it without limit.
    void lower(int index);
    void raise(int index);

    // "Cancel": the held answers are dropped; nothing is written.
    void cancel();

    // "Load": every position's rows, the loss rows, the out-of-sequence row and the plan row,
    // as one unit.
    enum class LoadOutcome {
        Loaded,          // the jig is in the paint line
        NothingToLoad,   // the jig has no positions; nothing written
        AlreadyLoaded    // another station moved the plan row first; nothing written
    };
    struct LoadResult
    {
        LoadOutcome outcome = LoadOutcome::Loaded;
        QStringList missingParts;   // positions whose part row no longer exists
    };
    LoadResult load();

    static QString alreadyLoadedMessage();
    static QString missingPartsMessage(const QStringList &parts);
    static QString noReasonMessage();

private:
    void writePositions(QStringList &missing);

    Db &m_db;
    QString m_cell;
    bool m_open = false;
    PlanPick m_pick;
    bool m_quantityMode = false;
    bool m_asksOutOfSequence = false;
    QString m_outOfSequenceReason;
    QDateTime m_outOfSequenceAt;
    QVector<JigPosition> m_positions;
};

// The load dialog `loadframe` over the plan grid: the jig grid, "Load", "Cancel", paging,
// comments, "Recalc times" and the missed-position and out-of-sequence questions.
class LoadDialog : public QFrame
{
    Q_OBJECT
public:
    LoadDialog(QWidget *parent, Db &db, LoadScreenRules &screen);
    ~LoadDialog() override;

    void setReasons(const QStringList &reasons);   // fpllist and oufoslist
    void openFor(const PlanPick &pick);
    LoadDialogRules &rules();
    QLabel *logoLabel() const;

signals:
    // After "Load": true when the jig went into the line (or had no positions), false when
    // another station had loaded it first.
    void loadFinished(bool planMoved);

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
    void onRecalc();

    Db &m_db;
    LoadScreenRules &m_screen;
    LoadDialogRules m_rules;
    GridPager m_pager{13};
    int m_questionIndex = -1;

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

// The downtime question `dtframe` of the loading screen: asked after a Load that followed a
// stop of the line, answered only by a reason.
class DowntimeFrame : public QFrame
{
    Q_OBJECT
public:
    DowntimeFrame(QWidget *parent, LoadScreenRules &screen);
    void setReasons(const QStringList &reasons);
    void ask(const QString &caption);
    QLabel *minutesLabel() const { return m_minutes; }

private:
    void onOk();
    LoadScreenRules &m_screen;
    QLabel *m_minutes = nullptr;
    QListWidget *m_list = nullptr;
};

// The selected entry of a reason list; empty when none is selected.
QString selectedReason(const QListWidget &list);
