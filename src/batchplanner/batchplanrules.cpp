#include "batchplanrules.h"

#include "platform/convert.h"
#include "platform/fault.h"
#include "platform/textorder.h"

#include <QLocale>
#include <QObject>

const QString BatchPlanRules::title = QStringLiteral("Kessivar");
const QString BatchPlanRules::none = QStringLiteral("None");
const QString BatchPlanRules::choosePart = QStringLiteral("Choose a part");
const QString BatchPlanRules::emptyBatch = QStringLiteral("Empty");
const QString BatchPlanRules::chooseColour = QStringLiteral("Choose a colour");
const QString BatchPlanRules::noJig = QStringLiteral("None");
const QString BatchPlanRules::planNotFound =
    QStringLiteral("Plan URN not found - contact planning");
const QString BatchPlanRules::partNotFound = QStringLiteral("Part not found");
const QString BatchPlanRules::noJigSetup = QStringLiteral("No jig setup for this part");
const QString BatchPlanRules::choosePartAndColour =
    QStringLiteral("Please choose a part and colour");
const std::array<int, 6> BatchPlanRules::jigsToShow = {20, 40, 60, 100, 150, 202};

namespace {

const QString setupSql = QStringLiteral("SELECT * FROM setup WHERE paintline=?");
const QString emptyReasonsSql = QStringLiteral("SELECT emptyreason FROM emptyreasons");
const QString changeReasonsSql = QStringLiteral("SELECT emptyreason FROM changereasons");
const QString productListSql = QStringLiteral(
    "SELECT plandescription FROM products GROUP BY plandescription");
// The week's position: the lowest planned position among the week's cycles.
const QString weekPositionSql = QStringLiteral(
    "SELECT plan_urn FROM paintplan WHERE paintline=? AND status=1 AND cycle>=? AND cycle<? "
    "ORDER BY plan_urn LIMIT 1");
const QString gridRowsSql = QStringLiteral(
    "SELECT * FROM paintplan WHERE paintline=? AND plan_urn>=? AND plan_urn<? "
    "ORDER BY plan_urn");
const QString loadingInstSql = QStringLiteral(
    "SELECT loadinginst FROM products WHERE plandescription=?");
const QString batchJigsSql = QStringLiteral(
    "SELECT cycle, jignumber, jigtype FROM paintplan "
    "WHERE paintline=? AND plan_urn>=? AND plan_urn<=? ORDER BY plan_urn");
const QString previousCycleSql = QStringLiteral(
    "SELECT jigtype FROM paintplan WHERE paintline=? AND cycle=? AND jignumber=?");
const QString changeTypeSql = QStringLiteral("SELECT changetype FROM jigs WHERE jigtype=?");

// A list's entries: its placeholder, then the column's texts in case-blind order.
QStringList listOf(Db &db, const QString &sql, const QString &column, const QString &first)
{
    QVector<QString> texts;
    for (const Row &row : db.query(sql))
        texts.append(row.text(column));
    sortCaseBlind(texts, [](const QString &text) { return text; });
    return QStringList{first} + QStringList(texts.begin(), texts.end());
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The parts per jig of a column that may be left empty: none when it is.
std::optional<qint64> partsPerJig(const Row &row, const QString &column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.integer(column);
}

// The instructions of a row: its own special instruction, a blank and the product's loading
// instructions; the loading instructions alone when the row has none of its own.
QString joinedInstructions(const Row &batchRow, const QString &loading)
{
    const QString special = batchRow.text(QStringLiteral("specialinstruction"));
    return special.isEmpty() ? loading : special + QLatin1Char(' ') + loading;
}

} // namespace

QString BatchRow::instructionsCell() const
{
    switch (change) {
    case JigChange::Cam:
        return QStringLiteral(" change cam");
    case JigChange::Trolley:
        return QStringLiteral(" change trolley");
    case JigChange::None:
        break;
    }
    return instructions;
}

QString BatchRow::fcastinText() const
{
    return fcastin.isValid() ? QLocale::c().toString(fcastin, QStringLiteral("ddd-dd HH:mm"))
                             : QString();
}

BatchPlanRules::BatchPlanRules(Db &db, const QString &myline) : m_db(db), m_myline(myline)
{
}

QString BatchPlanRules::noDataMessage(qint64 week)
{
    return QStringLiteral("No data for week %1. Check with IT department or planning").arg(week);
}

PlannerStart BatchPlanRules::start()
{
    const Recordset setup = m_db.query(setupSql, {m_myline});
    if (setup.isEmpty()) {
        throw Fault(QObject::tr("The batch planner cannot start: the plan database has no "
                                "setup row for line \"%1\".")
                        .arg(m_myline));
    }
    const Row &line = setup.first();
    const double minutes = line.number(QStringLiteral("jigsinpaint"))
        * line.number(QStringLiteral("minutesperjig"));
    m_minutesinpaint = roundToInt16(minutes).value_or(minutes > 0 ? 32767 : -32768);

    PlannerStart start;
    start.week = line.integer(QStringLiteral("currentweek"));
    start.emptyreasons = listOf(m_db, emptyReasonsSql, QStringLiteral("emptyreason"), none);
    start.changereasons = listOf(m_db, changeReasonsSql, QStringLiteral("emptyreason"), none);
    start.parts = listOf(m_db, productListSql, QStringLiteral("plandescription"), choosePart);

    start.noData = positionOnWeek(start.week);
    return start;
}

// A week's plan rows are those of its cycles, week x 1000 + 1 and on.
QVariantList BatchPlanRules::lineAndWeek(qint64 week) const
{
    return {m_myline, 1000 * week, 1000 * (week + 1)};
}

// The week's position: its lowest planned position. None leaves the screen without one.
std::optional<QString> BatchPlanRules::positionOnWeek(qint64 week)
{
    const Recordset first = m_db.query(weekPositionSql, lineAndWeek(week));
    m_positioned = !first.isEmpty();
    if (!m_positioned)
        return noDataMessage(week);
    m_currenturn = first.first().integer(QStringLiteral("plan_urn"));
    return std::nullopt;
}

void BatchPlanRules::getnextjigs()
{
    m_batches.clear();
    if (!m_positioned)
        return;
    const Recordset rows = m_db.query(
        gridRowsSql, {m_myline, m_currenturn, m_currenturn + qint64(m_numjigstoshow)});
    qsizetype at = 0;
    while (at < rows.size()) {
        const Row &batchRow = rows.at(at);
        BatchRow batch;
        batch.ofnumber = batchRow.integer(QStringLiteral("ofnumber"));
        // A batch of no jigs ends the plan; one of fewer would step back through it forever.
        if (batch.ofnumber <= 0)
            break;
        batch.description = batchRow.text(QStringLiteral("description"));
        batch.colour = batchRow.text(QStringLiteral("colour"));
        batch.instructions = joinedInstructions(batchRow, loadingInstructions(batchRow));
        if (m_batches.isEmpty())
            fillPanel(batchRow, batch.instructions);
        if (!isBlank(batch.colour)) {
            qint64 perJig = 0;
            for (const char *column : {"partsperjig", "partsperjig2", "partsperjig3"})
                perJig += batchRow.integer(QLatin1String(column));
            batch.parts = batch.ofnumber * perJig;
        }
        batch.change = jigChange(batchRow);
        batch.jignumber = batchRow.integer(QStringLiteral("jignumber"));
        batch.cycle = batchRow.integer(QStringLiteral("cycle"));
        batch.fcastin = batchRow.dateTime(QStringLiteral("fcastin"));
        batch.planUrn = batchRow.integer(QStringLiteral("plan_urn"));
        m_batches.append(batch);
        at += batch.ofnumber;
    }
}

QString BatchPlanRules::loadingInstructions(const Row &batchRow)
{
    const Recordset product =
        m_db.query(loadingInstSql, {batchRow.text(QStringLiteral("description"))});
    return product.isEmpty() ? QString() : product.first().text(QStringLiteral("loadinginst"));
}

void BatchPlanRules::fillPanel(const Row &batchRow, const QString &instructions)
{
    CountsPanel &p = m_panel;
    const qint64 jigs = batchRow.integer(QStringLiteral("ofnumber"));
    const QString description = batchRow.text(QStringLiteral("description"));
    const QString colour = batchRow.text(QStringLiteral("colour"));
    const bool coloured = !isBlank(colour);
    const bool emptyJigs = description == emptyBatch;
    const std::array<std::optional<qint64>, CountsPanel::columns> perJig = {
        batchRow.integer(QStringLiteral("partsperjig")),
        partsPerJig(batchRow, QStringLiteral("partsperjig2")),
        partsPerJig(batchRow, QStringLiteral("partsperjig3"))};

    // The first column always shows; the others only for a coloured batch of parts that
    // uses them.
    const auto shown = [&](int column) {
        return perJig[column] && *perJig[column] != 0 && !emptyJigs && coloured;
    };
    p.column1Shown = shown(1);
    p.column2Shown = shown(2);
    p.nojigs = jigs;

    // The first column's capacity counts whatever the batch; its virgin parts only when the
    // batch has parts to paint.
    p.batchparts[0] = jigs * *perJig[0];
    p.virgin[0] = (emptyJigs || !coloured) ? 0 : p.batchparts[0];
    for (int column = 1; column < CountsPanel::columns; ++column) {
        p.batchparts[column] = (perJig[column] && coloured) ? jigs * *perJig[column] : 0;
        p.virgin[column] = p.batchparts[column];
    }
    p.rework.fill(0);
    p.empty.fill(0);
    p.plandescription = description;
    p.colour = colour;
    p.instructions = instructions;
}

// A batch changes jig type when one of its jigs had another type one cycle earlier. The
// first cycle of a week is not compared. The change is a cam change when both jig types
// are cam jigs, a trolley change otherwise (also for a type without a jigs row); when
// several jigs change, the last one found counts.
JigChange BatchPlanRules::jigChange(const Row &batchRow)
{
    if (QString::number(batchRow.integer(QStringLiteral("cycle"))).endsWith(QLatin1String("001")))
        return JigChange::None;
    const qint64 first = batchRow.integer(QStringLiteral("plan_urn"));
    const qint64 last = first + batchRow.integer(QStringLiteral("ofnumber")) - 1;
    const QString batchType = batchRow.text(QStringLiteral("jigtype")).trimmed();
    const auto isCam = [this](const QString &jigtype) {
        const Recordset jig = m_db.query(changeTypeSql, {jigtype});
        return !jig.isEmpty() && jig.first().text(QStringLiteral("changetype")) == "cam";
    };
    JigChange change = JigChange::None;
    for (const Row &jig : m_db.query(batchJigsSql, {m_myline, first, last})) {
        // A jig without a row one cycle earlier has nothing to change from.
        const Recordset previous = m_db.query(
            previousCycleSql, {m_myline, jig.integer(QStringLiteral("cycle")) - 1,
                               jig.value(QStringLiteral("jignumber"))});
        if (previous.isEmpty())
            continue;
        const QString before = previous.first().text(QStringLiteral("jigtype")).trimmed();
        if (jig.text(QStringLiteral("jigtype")).trimmed() == before)
            continue;
        change = isCam(batchType) && isCam(before) ? JigChange::Cam : JigChange::Trolley;
    }
    return change;
}
