#pragma once

#include "floor/planqueue.h"
#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct Operator;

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
// answers, the decision clicks, "Cancel" and "Load".
class LoadDialogRules
{
public:
    static inline const QString location = QStringLiteral("tovrane");

    // `signedOn`: the operator whose name the rows of a Load carry, as he is at the Load.
    LoadDialogRules(Db &db, QString cell, const Operator &signedOn);

    // Opening: reads the jig's positions. Position mode only for batch type exactly "1p".
    void open(const PlanPick &pick, bool skipcheck);
    bool isOpen() const { return m_open; }
    const PlanPick &pick() const { return m_pick; }
    bool quantityMode() const { return m_quantityMode; }
    // The question for a jig that is not the next one due, when the line asks it.
    bool asksOutOfSequence() const { return m_asksOutOfSequence; }
    // The jig's positions in the order of the jig grid's rows.
    const QVector<JigPosition> &positions() const { return m_positions; }
    // The part id of position `index`, what a comment on its row is written for; none past
    // the positions.
    std::optional<qint64> partIdAt(int index) const;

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
    const Operator &m_operator;
    bool m_open = false;
    PlanPick m_pick;
    bool m_quantityMode = false;
    bool m_asksOutOfSequence = false;
    QString m_outOfSequenceReason;
    QDateTime m_outOfSequenceAt;
    QVector<JigPosition> m_positions;
};
