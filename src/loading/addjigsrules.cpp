#include "addjigsrules.h"

#include "floor/partstatus.h"
#include "floor/recalc.h"
#include "floor/replan.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/sqllists.h"

#include <cmath>
#include <limits>

namespace {

// Minutes in the line of a jig that neither the line's jig speeds nor the cell name.
constexpr double fallbackRunRate = 180;

const QString addedStatus = QStringLiteral("Soplan");

const QString jigSpeedQuery = QStringLiteral(
    "SELECT runrate FROM jigspeed WHERE jigname = ? AND colour = ? AND line = ? ORDER BY id");
const QString cellRateQuery =
    QStringLiteral("SELECT default_runrate FROM cells WHERE cell = ? ORDER BY id");

// A set-up row that applies to every colour may hold its empty exclusion as NULL or as an
// empty text, depending on how the planning office entered it.
const QString setupQuery = QStringLiteral(
    "SELECT code, numonjig, islast FROM partsetup WHERE jig = ? AND cell = ? "
    "AND exclusion = ? AND colour = ? AND route_sequence = ? ORDER BY code, id");
const QString setupNoExclusionQuery = QStringLiteral(
    "SELECT code, numonjig, islast FROM partsetup WHERE jig = ? AND cell = ? "
    "AND (exclusion IS NULL OR exclusion = ?) AND colour = ? AND route_sequence = ? "
    "ORDER BY code, id");

const QString batchHistoryUpdate =
    QStringLiteral("UPDATE jig_detail SET history_detail_id = id WHERE jig_id = ?");

qint64 routeOf(const PartPick &part)
{
    return part.selroute.value_or(0);
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

AddJigsRules::AddJigsRules(Db &db, const QString &cell, const Operator &signedOn)
    : m_db(db), m_cell(cell), m_operator(signedOn),
      m_positions(db, cell, PlanGridStyle{PlanList::Positions})
{
}

bool AddJigsRules::cellHasSettings()
{
    return lineHasSettings(m_db, m_cell);
}

QString AddJigsRules::countDown(const QString &text)
{
    const double value = numberAtStart(text);
    return value > 1 ? plainNumber(value - 1) : text;
}

QString AddJigsRules::countUp(const QString &text)
{
    return plainNumber(numberAtStart(text) + 1);
}

const QVector<PartLine> &AddJigsRules::readParts()
{
    m_parts = cellPartLines(m_db, m_cell);
    return m_parts;
}

const QVector<PlanRow> &AddJigsRules::readPositions()
{
    return m_positions.read();
}

bool AddJigsRules::pickPart(int index)
{
    const std::optional<PartPick> picked = pickpart(m_parts, index);
    if (!picked)
        return false;
    m_part = *picked;
    m_colour = QStringLiteral(" ");
    return true;
}

const QVector<ColourLine> &
AddJigsRules::readColours(const std::function<void(const QString &)> &showCaption)
{
    m_colours = paintTypeColourLines(m_db, m_part, showCaption);
    return m_colours;
}

QVector<ColourLine> AddJigsRules::addAllColours()
{
    const QVector<ColourLine> all = allColourLines(m_db);
    m_colours += all;
    return all;
}

bool AddJigsRules::pickColour(int index)
{
    const std::optional<QString> picked = pickcolour(m_colours, index);
    if (!picked)
        return false;
    m_colour = *picked;
    return true;
}

AddJigsRequest AddJigsRules::request(const QString &countText, std::optional<int> position) const
{
    AddJigsRequest r;
    r.part = m_part;
    r.colour = m_colour;
    r.count = jigCount(countText);
    if (position && *position >= 0 && *position < positions().size()) {
        const PlanRow &row = positions().at(*position);
        r.after = PlanRowChoice{row.fcastin, shownJig(row, positionStyle()), row.description,
                                row.colour};
    }
    return r;
}

int AddJigsRules::jigCount(const QString &text)
{
    const double value = std::floor(numberAtStart(text));
    if (value < 1)
        return 0;
    return static_cast<int>(std::min(value, double(std::numeric_limits<int>::max())));
}

QString AddJigsRules::refusal(const AddJigsRequest &request)
{
    if (!request.after)
        return AddJigsText::NoPosition;
    if (blank(request.part.seljig))
        return AddJigsText::NoPart;
    if (blank(request.colour))
        return AddJigsText::NoColour;
    if (request.count < 1)
        return AddJigsText::NoCount;
    if (!request.after->loadtime.isValid())
        return AddJigsText::NoLoadtime;
    return {};
}

QString AddJigsRules::confirmation(const AddJigsRequest &request)
{
    const PlanRowChoice after = request.after.value_or(PlanRowChoice{});
    return QStringLiteral("Add ") + QString::number(request.count)
           + QStringLiteral(" jig after ") + after.jig + QLatin1Char(' ') + after.description
           + QLatin1Char(' ') + after.colour;
}

double AddJigsRules::runRate(const QString &jig, const QString &colour)
{
    const Recordset speed =
        m_db.query(jigSpeedQuery, {textParam(jig), textParam(colour), m_cell});
    if (!speed.isEmpty() && !speed.first().isNull(QStringLiteral("runrate")))
        return speed.first().number(QStringLiteral("runrate"));
    const Recordset cell = m_db.query(cellRateQuery, {m_cell});
    if (!cell.isEmpty() && !cell.first().isNull(QStringLiteral("default_runrate")))
        return cell.first().number(QStringLiteral("default_runrate"));
    return fallbackRunRate;
}

// The positions the cell's set-up puts on a jig of the part: one per part, or in a "batch"
// jig one per set-up row carrying all its parts.
QVector<AddJigsRules::NewPosition> AddJigsRules::newPositions(const PartPick &part)
{
    const bool noExclusion = part.selexclusion.isEmpty();
    const Recordset rows =
        m_db.query(noExclusion ? setupNoExclusionQuery : setupQuery,
                   {textParam(part.seljig), m_cell, textParam(part.selexclusion),
                    textParam(part.selpainttype), routeOf(part)});
    // The one batch type whose positions each carry all the parts of a set-up row.
    const bool batch = part.selbatchtype == BatchKind::Batch;
    QVector<NewPosition> positions;
    for (const Row &row : rows) {
        const QString code = row.text(QStringLiteral("code"));
        const qint64 numonjig = row.integer(QStringLiteral("numonjig"));
        const bool islast = row.flag(QStringLiteral("islast"));
        if (batch) {
            positions.append({code, islast, numonjig});
            continue;
        }
        for (qint64 i = 0; i < numonjig; ++i)
            positions.append({code, islast, 1});
    }
    return positions;
}

QString AddJigsRules::setupRefusal(const PartPick &part)
{
    return newPositions(part).isEmpty() ? AddJigsText::NoSetup : QString();
}

QVector<qint64> AddJigsRules::addToPlan(const AddJigsRequest &request)
{
    if (!refusal(request).isEmpty())
        return {};
    // A jig with no position would go round the line empty.
    const QVector<NewPosition> positions = newPositions(request.part);
    if (positions.isEmpty())
        return {};
    const qint64 count = request.count;
    // One second after the chosen row's load time to the whole second, as the grid shows it.
    QDateTime fcastin = wallClock(request.after->loadtime).addSecs(1);
    const double runrate = runRate(request.part.seljig, request.colour);

    QVector<qint64> planIds;
    for (qint64 k = 0; k < count; ++k) {
        try {
            planIds.append(addJig(request, positions, runrate, fcastin));
        } catch (const Fault &e) {
            throw Fault(QStringLiteral("%1 of %2 jigs were added to the plan; the next "
                                         "could not be written: %3")
                              .arg(k).arg(count).arg(e.message()));
        }
        fcastin = fcastin.addSecs(1);
    }
    return planIds;
}

// The batch link and the history rows of a new jig's positions, a statement each for the
// whole jig: on a database server each statement is a round trip. The header is new in this
// same transaction, so its positions are exactly the rows planNewJig wrote.
void AddJigsRules::addHistory(qint64 jigId, qint64 route, bool batch,
                              const QVector<NewPosition> &positions,
                              const QVector<qint64> &partIds)
{
    // A batch position carries its own id as the position its parts' history belongs to.
    if (batch)
        m_db.exec(batchHistoryUpdate, {jigId});
    QVector<AuditRow> history;
    history.reserve(positions.size());
    for (qsizetype i = 0; i < positions.size(); ++i) {
        history.append(
            {NoDemand, m_cell, addedStatus, partIds.at(i), route, positions.at(i).parts});
    }
    addaudits(m_db, m_cell, m_operator, history);
}

qint64 AddJigsRules::addJig(const AddJigsRequest &request,
                            const QVector<NewPosition> &positions, double runrate,
                            const QDateTime &fcastin)
{
    const PartPick &part = request.part;
    const qint64 route = routeOf(part);
    NewJig jig;
    jig.jigcode = part.seljig;
    jig.description = part.seldescription;
    jig.colour = request.colour;
    jig.line = m_cell;
    jig.route = route;
    jig.runrate = runrate;
    jig.batchtype = part.selbatchtype;
    jig.comment = QStringLiteral("");
    for (const NewPosition &p : positions)
        jig.positions.append({p.code, NoDemand, p.islast ? 1 : 0, p.parts});
    jig.planLine = m_cell;
    jig.fcastin = fcastin;
    jig.fcastout = fcastin.addSecs(std::llround(runrate * 60));

    Transaction tx(m_db);
    const PlannedJig planned = planNewJig(m_db, jig);
    addHistory(planned.jigId, route, part.selbatchtype == BatchKind::Batch, positions,
               planned.partIds);
    tx.commit();
    return planned.planId;
}
