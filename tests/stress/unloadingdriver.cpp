#include "stationdriver.h"

#include "stressfloor.h"

#include "floor/partstatus.h"
#include "platform/clock.h"
#include "quality/scrapanalysis.h"
#include "unloading/colourcorrection.h"
#include "unloading/unloadaction.h"
#include "unloading/unloaddialogrules.h"
#include "unloading/unloadscreenrules.h"

#include <QThread>

namespace stress {

namespace {

QString outcomeName(UnloadAction::Outcome o)
{
    switch (o) {
    case UnloadAction::Outcome::Refused: return QStringLiteral("Refused");
    case UnloadAction::Outcome::Abandoned: return QStringLiteral("Abandoned");
    case UnloadAction::Outcome::AlreadyUnloaded: return QStringLiteral("AlreadyUnloaded");
    case UnloadAction::Outcome::PartsChanged: return QStringLiteral("PartsChanged");
    case UnloadAction::Outcome::Unloaded: return QStringLiteral("Unloaded");
    }
    return QStringLiteral("?");
}

QString outcomeName(ColourCorrection::Outcome o)
{
    switch (o) {
    case ColourCorrection::Outcome::NoColour: return QStringLiteral("NoColour");
    case ColourCorrection::Outcome::Unchanged: return QStringLiteral("Unchanged");
    case ColourCorrection::Outcome::AlreadyUnloaded: return QStringLiteral("AlreadyUnloaded");
    case ColourCorrection::Outcome::PartsChanged: return QStringLiteral("PartsChanged");
    case ColourCorrection::Outcome::Corrected: return QStringLiteral("Corrected");
    }
    return QStringLiteral("?");
}

// The numbers an operator types into the jig and trolley boxes.
const QStringList typedNumbers = {QStringLiteral("12"), QStringLiteral("007"),
                                  QStringLiteral("3 "), QStringLiteral("0"), QString(),
                                  QStringLiteral("abc"), QStringLiteral("99999999999999999999"),
                                  QStringLiteral("-4")};

} // namespace

// The unloading cell of the same line: opens a jig of the line list, sets each part's result
// or the counts of each position, types the jig and trolley numbers, answers the quality
// questions and unloads it, puts the rework back into the plan when asked; corrects a jig's
// colour, comments on a part, and recalculates the expected unload times under the line lock.
class UnloadingDriver : public StationDriver
{
public:
    UnloadingDriver(Db &db, const DriverOptions &options, StationLogWriter &log)
        : StationDriver(db, options, log), m_screen(db, options.cell, m_settings.gridmode),
          m_colours(db)
    {
        m_screen.readSettings();
        m_colours.load();
    }

private:
    QString nextAction() override
    {
        return weightedPick({{&ActionKind::Unload, 70}, {&ActionKind::Colour, 6},
                             {&ActionKind::Comment, 10}, {&ActionKind::Recalc, 4}});
    }

    QStringList runAction(const QString &kind) override
    {
        if (kind == ActionKind::Recalc)
            return {outcomeName(writing([this] { return m_screen.recalctimes(); }))};
        std::optional<UnloadDialogRules> dialog = openJig();
        if (!dialog)
            return {QStringLiteral("EmptyLine")};
        pause();
        if (kind == ActionKind::Colour)
            return correctColour(*dialog);
        if (kind == ActionKind::Comment)
            return comment(*dialog);
        return unload(*dialog);
    }

    // A jig of the line list's first page, the oldest most of the time.
    std::optional<UnloadDialogRules> openJig()
    {
        // With the line empty the operator waits a moment for the next jig, as the loading
        // stations keep it coming.
        int listed = 0;
        for (int wait = 0; wait < 20; ++wait) {
            listed = int(std::min<qsizetype>(m_screen.readLineList().size(),
                                             UnloadScreenRules::listPageSize));
            if (listed > 0)
                break;
            QThread::msleep(5);
        }
        if (listed == 0)
            return std::nullopt;
        const PlanPick pick = *m_screen.pick(chance(60) ? 0 : below(listed));
        UnloadDialogRules dialog(m_db, m_options.cell);
        dialog.open({pick.planId, pick.jigId, pick.batchtype, pick.comment, pick.jig});
        return dialog;
    }

    QStringList unload(UnloadDialogRules &dialog)
    {
        if (dialog.quantityMode())
            setCounts(dialog);
        else
            setResults(dialog);
        if (chance(60)) {
            dialog.typeJigNumber(typedNumbers.at(below(int(typedNumbers.size()))));
            dialog.typeTrolleyNumber(typedNumbers.at(below(int(typedNumbers.size()))));
        }
        pause();
        UnloadAction action(m_db, UnloadPlace::of(m_settings, m_options.cell,
                                                  m_screen.settings()),
                            m_operator);
        bool replan = false;
        UnloadPrompts prompts;
        prompts.quality = [this](const QString &h, const QStringList &q) {
            return answerQuestions(h, q);
        };
        prompts.ask = [this, &replan](const QString &question) {
            const bool yes = !chance(10);
            replan = replan || (yes && question == UnloadAction::reworkQuestion());
            return yes;
        };
        prompts.tell = [](const QString &) {};
        prompts.messageBox = [](const QString &, const QString &) {};
        prompts.scrap = [this](qint32 partId, const QString &mode) { analyse(partId, mode); };
        prompts.print = [](qint32, const QString &) { return LabelResult{}; };
        prompts.unloaded = [this](const QVector<NextStepEntry> &) { pause(); };
        const UnloadAction::Result result =
            writing([&] { return action.unload(dialog, prompts); });
        QStringList fields{outcomeName(result.outcome), QString::number(dialog.pick().planId),
                           dialog.quantityMode() ? QStringLiteral("quantity")
                                                 : QStringLiteral("position")};
        if (result.replan) {
            fields << outcomeName(result.replan->outcome)
                   << QString::number(result.replan->planId);
        }
        return fields;
    }

    // Position mode: most parts come off good; the rest not good, for rework or empty.
    void setResults(UnloadDialogRules &dialog)
    {
        for (int i = 0; i < dialog.rowCount(); ++i) {
            if (chance(25)) {
                const int times = 1 + below(3);
                for (int k = 0; k < times; ++k)
                    dialog.cycleResult(i);
            }
        }
    }

    // Quantity mode: each row's counts changed now and then, and its check pressed; a row
    // that does not add up is confirmed or left for the Unload to ask again.
    void setCounts(UnloadDialogRules &dialog)
    {
        using Count = UnloadDialogRules::Count;
        for (int i = 0; i < dialog.rowCount(); ++i) {
            if (!chance(35))
                continue;
            dialog.showOneRow(i);
            const int moves = 1 + below(4);
            for (int k = 0; k < moves; ++k) {
                const Count count = Count(below(3));
                if (chance(60))
                    dialog.lowerCount(i, count);
                else
                    dialog.raiseCount(i, count);
            }
            dialog.checkRow(i, [this](const QString &) { return !chance(15); },
                            [](const QString &) {});
        }
    }

    // The scrap analysis after the Unload: a defect picked, or the dialog closed.
    void analyse(qint32 partId, const QString &mode)
    {
        if (chance(30))
            return;
        ScrapAnalysis analysis(m_db, m_options.folder, m_options.cell, m_operator);
        analysis.recordDefect(ScrapRequest{partId, mode},
                              {float(below(100)) / 100.f, float(below(100)) / 100.f},
                              QStringLiteral("Scratch"));
    }

    QStringList correctColour(UnloadDialogRules &dialog)
    {
        m_colours.start();
        if (!chance(5))
            m_colours.touch(below(int(m_colours.colours().size())));
        pause();
        return {outcomeName(writing([&] { return m_colours.select(dialog); })),
                QString::number(dialog.pick().planId)};
    }

    QStringList comment(UnloadDialogRules &dialog)
    {
        if (chance(90))
            dialog.touch(below(dialog.rowCount()));
        const QStringList texts = driverCommentTexts();
        const QString text = texts.at(below(int(texts.size())));
        const std::optional<QString> refusal =
            writing([&] { return dialog.addComment(m_operator, text); });
        if (refusal)
            return {QStringLiteral("Refused"), *refusal};
        return {QStringLiteral("Written")};
    }

    UnloadScreenRules m_screen;
    ColourCorrection m_colours;
};

std::unique_ptr<StationDriver> makeUnloadingDriver(Db &db, const DriverOptions &options,
                                                   StationLogWriter &log)
{
    return std::make_unique<UnloadingDriver>(db, options, log);
}

} // namespace stress
