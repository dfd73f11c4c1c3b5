#pragma once

#include "floor/nextstep.h"
#include "floor/qualityquestions.h"
#include "unloaddialogrules.h"

#include "floor/replan.h"
#include "startup/labels.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

struct LineSettings;
struct Operator;
struct StationSettings;

// What an Unload asks of the operator and of the station's printer. The unloading screen
// answers through its dialogs; a test answers in its own way.
struct UnloadPrompts
{
    QualityAsker quality;                              // the quality questions of a good part
    std::function<bool(const QString &)> ask;          // a question: true for "OK"
    std::function<void(const QString &)> tell;         // a plain message
    std::function<void(const QString &title, const QString &text)> messageBox;
    // The scrap analysis of a part that came off "NG" (mode "Scrap") or "Rework".
    std::function<void(qint32 partId, const QString &mode)> scrap;
    std::function<LabelResult(qint32 number, const QString &text)> print;   // a printed label
    // The jig is off the line: the next-step list to show (empty when there is none). It
    // comes before the rework question, which may be asked over the list.
    std::function<void(const QVector<NextStepEntry> &)> unloaded;
};

// The station's and the line's values an Unload works with.
struct UnloadPlace
{
    QString cell;          // mycell: the line, and the cell the rows name
    QString location;      // mylocation: the quality questions and next steps kept for it
    QString labeldrive;
    QString printer;       // myprinter: the label-job file's name
    int interval = 0;      // the line's interval in seconds, for the rework's plan time
    bool trolleycheck = false;

    static UnloadPlace of(const StationSettings &settings, const QString &cell,
                          const LineSettings &line);
};

// "Unload": takes the jig open in the unload dialog off the paint line. A jig of one part a
// position gets each part's result (its quality questions asked first, the label job, the
// scrap analysis and the rework question after); a counted jig its counts, stock and printed
// labels. Everything the Unload writes is one transaction, and only while the jig's plan row
// is still in the line and every part row is as the dialog read it; what it writes of the
// parts (their demand links above all) comes from the rows read in that transaction. Nothing
// is written before every question is answered. Labels, dialogs and the re-plan come after the
// commit and never undo it.
class UnloadAction
{
public:
    UnloadAction(Db &db, UnloadPlace place, const Operator &signedOn);

    enum class Outcome {
        Refused,           // a check stopped it, its message said why; nothing written
        Abandoned,         // a question was not answered "OK"; nothing written
        AlreadyUnloaded,   // another station unloaded the jig first; nothing written
        PartsChanged,      // another station changed a part, or corrected the jig's colour,
                           // since the opening; nothing written
        Unloaded,
    };
    struct Result
    {
        Outcome outcome = Outcome::Refused;
        QVector<NextStepEntry> nextSteps;
        QString labelFile;                   // the label job written, when there was one
        std::optional<ReplanResult> replan;  // the rework's re-plan; none when it failed
    };

    // The dialog's jig as it stands: its results or counts and its jig and trolley numbers.
    Result unload(const UnloadDialogRules &dialog, const UnloadPrompts &prompts);

    static QString messageTitle() { return QStringLiteral("Unload"); }
    static QString checkNumbersMessage()
    {
        return QStringLiteral("Check Jig and trolley number please");
    }
    static QString reworkQuestion() { return QStringLiteral("Add the rework back to the plan?"); }
    static QString noPartsMessage();
    static QString alreadyUnloadedMessage();
    static QString missingCountsMessage(qint64 partId, const QString &code);
    // A counted position recorded with fewer than no parts loaded: its counts cannot be.
    static QString damagedCountMessage(const QString &jig, int position, qint64 partId,
                                       const QString &code, qint64 loaded);
    static QString changedPartMessage(qint64 partId, const QString &code);
    static QString changedColourMessage(const QString &colour);
    // After the Unload committed: the rework was not put back into the plan.
    static QString reworkNotPlannedMessage(ReplanResult::Outcome outcome);
    static QString reworkFailedMessage(const QString &reason);

private:
    // What the transaction found of the jig before it wrote.
    enum class JigState { Moved, AlreadyUnloaded, PartsChanged, ColourChanged };
    struct Found
    {
        JigState state = JigState::Moved;
        std::optional<PartAsRead> changed;   // the first part found changed
        QString colour;                      // the jig's colour as it stands
        QHash<qint64, Row> parts;            // the part rows as they stand, by id
    };

    bool numbersMissing(const UnloadDialogRules &dialog) const;
    Found moveJig(const UnloadDialogRules &dialog);
    bool refused(const Found &found, const UnloadPrompts &prompts, Result &result) const;
    Fields numberFields(const UnloadDialogRules &dialog) const;
    Result unloadPositions(const UnloadDialogRules &dialog, const UnloadPrompts &prompts);
    void writePositions(const UnloadDialogRules &dialog, const QHash<qint64, Row> &parts,
                        const QVector<QcAuditRow> &confirmed);
    std::optional<ReplanResult> replanRework(qint64 planId, const QVector<qint64> &paintAgain,
                                             const UnloadPrompts &prompts);
    Result unloadCounts(const UnloadDialogRules &dialog, const UnloadPrompts &prompts);
    std::optional<QString> writeCounts(const UnloadDialogRules &dialog,
                                       const QHash<qint64, Row> &parts);

    Db &m_db;
    UnloadPlace m_place;
    const Operator &m_operator;
};
