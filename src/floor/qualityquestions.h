#pragma once

#include "messagelookup.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// The quality-question step (askqc) that the unloading, status-change and assembly screens
// run before they release a part as good: the part's open questions, asked of the operator,
// and the record of the ones confirmed. It writes nothing itself: the caller writes the
// record inside the transaction of its own action, so an action abandoned later leaves no
// record and a repeated one records once.

// The part asked about.
struct QualityPart
{
    qint64 partId = 0;
    QString code;
    QString description;
    QString colour;
    qint64 route = 0;                  // looked up by (not by the assembly screens) and recorded
    std::optional<qint64> demandId;    // recorded as it is; none is recorded as no value
};

// Who asks: where the questions are kept for this screen, and what the record names.
struct QualityContext
{
    QString location;    // the station's location; the assembly screens: their cell
    MessageOrder order = MessageOrder::RouteThenColour;
    QString cell;        // the record's line
    QString user;        // the signed-in user
};

// The assembly screens ask the questions their cell keeps for the part's code in the car's
// colour, else for every colour, whatever the route; their record carries route 0.
QualityContext assemblyQuality(const QString &mycell, const QString &myuser);

// One qc_audit row: a question the operator confirmed for a part.
struct QcAuditRow
{
    std::optional<qint64> demandId;
    QString user;
    qint64 partId = 0;
    qint64 route = 0;
    QString line;
    QString question;
    QString description;
    QString colour;
};

// Puts questions to the operator in one dialog: `heading` and at most ten questions. True
// only when the operator confirmed every one of them; closing the dialog otherwise is false.
using QualityAsker = std::function<bool(const QString &heading, const QStringList &questions)>;

constexpr int questionsPerDialog = 10;

// The questions open for the part now, in the order they were kept: those of the first
// lookup step that finds any. A question is open while its closedate lies after midnight at
// the start of today.
QStringList openQuestions(Db &db, const QualityContext &context, const QualityPart &part);

// The dialog's heading: code, description and colour, two blanks between them.
QString qualityHeading(const QualityPart &part);

// Asks every question, ten to a dialog, one dialog after the other; stops at the first
// dialog not passed. True when every question was confirmed (also when there is none, with
// no dialog shown).
bool askQuestions(const QualityAsker &asker, const QString &heading,
                  const QStringList &questions);

struct QualityOutcome
{
    bool passed = false;
    QVector<QcAuditRow> audit;   // one row per confirmed question; none when not passed
};

// askqc: looks the part's open questions up and asks them. A part passes when it has none or
// when every one was confirmed; the caller then writes `audit` with its own action
// (writeQcAudit). A part that does not pass ends the caller's action; nothing is written.
QualityOutcome askqc(Db &db, const QualityContext &context, const QualityPart &part,
                     const QualityAsker &asker);

// Writes the rows in one statement, stamped now, each with location "paintunload", status
// "QC check" and parts 1, whichever screen writes them.
void writeQcAudit(Db &db, const QVector<QcAuditRow> &rows);
