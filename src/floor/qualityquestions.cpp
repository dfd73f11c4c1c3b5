/*
 * Finds, asks and records the quality questions open for a part. askqc runs openQuestions, then
 * askQuestions through the caller's asker, and builds one QcAuditRow per question only when every
 * dialog passes. writeQcAudit later inserts those rows with the shared constant columns and a
 * single timestamp.
 */
#include "qualityquestions.h"

#include "platform/clock.h"

namespace {

// Every quality record carries these, whichever screen writes it.
const QString auditLocation = QStringLiteral("paintunload");
const QString auditStatus = QStringLiteral("QC check");

// The order of these columns must match the order of the value list built in writeQcAudit.
const QStringList auditColumns = {
    QStringLiteral("demand_id"), QStringLiteral("location"), QStringLiteral("status"),
    QStringLiteral("user_id"), QStringLiteral("jig_detail_id"), QStringLiteral("timestamp"),
    QStringLiteral("route_sequence"), QStringLiteral("line"), QStringLiteral("question"),
    QStringLiteral("parts"), QStringLiteral("description"), QStringLiteral("colour")};

QVariant optionalValue(const std::optional<qint64> &value)
{
    // A missing demand becomes a null of long-long type rather than an untyped QVariant.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

QualityContext assemblyQuality(const QString &mycell, const QString &myuser)
{
    // The members are positional: the cell is used both as the location where questions are kept
    // and as the record's line.
    return {mycell, MessageOrder::ColourOnly, mycell, myuser};
}

QStringList openQuestions(Db &db, const QualityContext &context, const QualityPart &part)
{
    // Midnight at the start of today, by the station clock, is the cutoff that findMessages is
    // given.
    const QDateTime startOfToday = wallClock(Clock::now().date(), QTime(0, 0));
    const Recordset rows =
        findMessages(db, QStringLiteral("qcmessages"),
                     {context.location, part.code, part.colour, part.route}, context.order,
                     startOfToday);
    QStringList questions;
    for (const Row &row : rows)
        questions.append(row.text(QStringLiteral("message")));
    return questions;
}

QString qualityHeading(const QualityPart &part)
{
    const QString gap = QStringLiteral("  ");
    return part.code + gap + part.description + gap + part.colour;
}

bool askQuestions(const QualityAsker &asker, const QString &heading,
                  const QStringList &questions)
{
    // Every open question must be confirmed: more than a dialog holds are asked in further
    // dialogs rather than left out.
    for (qsizetype first = 0; first < questions.size(); first += questionsPerDialog) {
        // For example, 23 questions are asked as 10, 10 and 3. If the second dialog fails, the
        // third is never shown.
        if (!asker(heading, questions.mid(first, questionsPerDialog)))
            return false;
    }
    return true;
}

QualityOutcome askqc(Db &db, const QualityContext &context, const QualityPart &part,
                     const QualityAsker &asker)
{
    QualityOutcome outcome;
    const QStringList questions = openQuestions(db, context, part);
    outcome.passed = askQuestions(asker, qualityHeading(part), questions);
    if (!outcome.passed)
        return outcome;
    // Each row takes its route from the part and its line from the context's cell.
    for (const QString &question : questions) {
        outcome.audit.append({part.demandId, context.user, part.partId, part.route,
                              context.cell, question, part.description, part.colour});
    }
    return outcome;
}

void writeQcAudit(Db &db, const QVector<QcAuditRow> &rows)
{
    // An empty list opens no transaction.
    if (rows.isEmpty())
        return;
    // One timestamp is shared by every row of the call.
    const QDateTime now = Clock::now();
    QVector<QVariantList> values;
    values.reserve(rows.size());
    for (const QcAuditRow &r : rows) {
        values.append({optionalValue(r.demandId), auditLocation, auditStatus, r.user, r.partId,
                       now, r.route, r.line, r.question, 1, r.description, r.colour});
    }
    Transaction tx(db);
    // All the rows go in one insert and are committed together.
    db.insertMany(QStringLiteral("qc_audit"), auditColumns, values);
    tx.commit();
}
