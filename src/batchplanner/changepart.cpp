// The batch planner's change-part frame: another product and colour for the plan row at the
// head of the grid.

#include "batchplanrules.h"

#include "platform/textorder.h"

#include <QObject>

namespace {

const QString productSql = QStringLiteral(
    "SELECT jigtype FROM products WHERE plandescription=?");
const QString offeredColoursSql = QStringLiteral(
    "SELECT colour FROM products WHERE plandescription=? AND onlist=1 GROUP BY colour");
const QString productColourSql = QStringLiteral(
    "SELECT * FROM products WHERE plandescription=? AND colour=?");

// The jig type of a product's first row, "None" when it has none.
QString jigtypeOf(const Recordset &rows)
{
    const QString jigtype = rows.first().text(QStringLiteral("jigtype"));
    return jigtype.isEmpty() ? BatchPlanRules::noJig : jigtype;
}

// What "Save new part" writes on the plan row: the chosen product and colour, with the jig
// type, parts per jig and cars of its products row `p`.
Fields newPartFields(Db &db, const QString &description, const QString &colour, const Row &p)
{
    Fields fields = {
        {QStringLiteral("jigtype"), jigtypeOf(db.query(productSql, {description}))},
        {QStringLiteral("description"), description},
        {QStringLiteral("colour"), colour},
        {QStringLiteral("partsperjig"), p.integer(QStringLiteral("partsperjig"))},
        {QStringLiteral("partsperjig2"), p.integer(QStringLiteral("partsperjig2"))},
        {QStringLiteral("jitcar"), p.value(QStringLiteral("jitcar"))},
    };
    // The second car and the chrome mark are only ever set, never taken away.
    if (!p.text(QStringLiteral("jitcar2")).isEmpty())
        fields.append({QStringLiteral("jitcar2"), p.value(QStringLiteral("jitcar2"))});
    if (description.toUpper().contains(QLatin1String("CHROME")))
        fields.append({QStringLiteral("assembly"), QStringLiteral("Chrome")});
    return fields;
}

} // namespace

ProductChoice BatchPlanRules::chooseProduct(const QString &description)
{
    ProductChoice choice;
    QVector<QString> colours;
    for (const Row &row : m_db.query(offeredColoursSql, {description}))
        colours.append(row.text(QStringLiteral("colour")).trimmed());
    sortCaseBlind(colours, [](const QString &colour) { return colour; });
    choice.colours = QStringList{chooseColour} + QStringList(colours.begin(), colours.end());
    const Recordset product = m_db.query(productSql, {description});
    choice.found = !product.isEmpty();
    if (choice.found)
        choice.jigtype = jigtypeOf(product);
    return choice;
}

bool BatchPlanRules::partAndColourChosen(const QString &description, const QString &colour)
{
    return description != choosePart && colour != chooseColour;
}

PlanAction BatchPlanRules::changePart(const QString &description, const QString &colour)
{
    if (!partAndColourChosen(description, colour))
        return PlanAction{PlanAction::Outcome::Refused, choosePartAndColour, {}};
    QString stale;   // why the head row can no longer be changed as the frame shows it
    {
        Transaction tx(m_db);
        const Recordset product = m_db.query(productColourSql, {description, colour});
        if (product.isEmpty())
            return PlanAction{PlanAction::Outcome::Refused, partNotFound, {}};
        if (m_batches.isEmpty())
            return PlanAction{PlanAction::Outcome::Refused, planNotFound, {}};
        const qint64 urn = m_batches.first().planUrn;
        // Only a row still planned and as the grid read it: another planner may have loaded
        // or changed it meanwhile.
        const Recordset planRow = holdJigs(urn, urn + 1);
        if (planRow.isEmpty()) {
            stale = planNotFound;
        } else if (PlanJig::of(planRow.first()) != m_head.first()
                   || m_head.first().status != 1) {
            stale = changedByAnotherPlanner;
        } else {
            QStringList sets;
            QVariantList values;
            for (const auto &[name, value] : newPartFields(m_db, description, colour,
                                                             product.first())) {
                sets.append(name + QStringLiteral("=?"));
                values.append(value);
            }
            values << urn << m_myline;
            m_db.exec(QStringLiteral("UPDATE paintplan SET %1 WHERE plan_urn=? AND paintline=?")
                          .arg(sets.join(QLatin1Char(','))),
                      values);
            tx.commit();
        }
    }
    if (!stale.isEmpty())
        return refusedAndReadAgain(stale);
    getnextjigs();
    return PlanAction{PlanAction::Outcome::Done, {}, {}};
}
