#include "emptiesrules.h"

#include "floor/partstatus.h"

#include "platform/clock.h"

namespace {

// A jig is listed once per part description on it, where the first position (the lowest
// part id) with that description went in empty; that position gives the line's part code.
// Only the empty positions of the line's recent loaded runs are looked at, each against the
// positions before it on its jig. A run whose rework the unloading put back into the plan is
// in the plan again already: its empties go round with the rework, and it is not listed.
const QString emptiesQuery = QStringLiteral(R"(
    SELECT DISTINCT p.id AS id, p.fcastin AS fcastin, h.colour AS jig_header_colour,
           pe.description AS description, e.code AS partcode, e.id AS firstpart,
           (SELECT MIN(js.opname) FROM jigsetup js WHERE js.jigname = h.jigcode)
               AS firstopname
    FROM plan p
    JOIN jig_header h ON h.id = p.jig_id
    JOIN jig_detail e ON e.jig_id = p.jig_id
    JOIN parts pe ON pe.code = e.code
    WHERE p.line = ? AND p.status <> ? AND p.fcastin > ? AND h.batchtype = ? AND e.status = ?
      AND NOT EXISTS (SELECT 1 FROM plan r WHERE r.jig_id = p.replaced_by
                      AND r.plan_comment = ?)
      AND NOT EXISTS (
          SELECT 1 FROM jig_detail x JOIN parts px ON px.code = x.code
          WHERE x.jig_id = e.jig_id AND x.id < e.id
            AND (px.description = pe.description
                 OR (px.description IS NULL AND pe.description IS NULL)))
    ORDER BY p.fcastin DESC, p.id, e.id)");

const QString replaceComment = QStringLiteral("Replace empties");

} // namespace

QVector<EmptyJigLine> getempties(Db &db, const QString &cell, const QDateTime &now)
{
    // Load times later than midnight at the start of the day two days back: on a
    // Wednesday, everything loaded since Monday 00:00:00.
    const QDateTime since = wallClock(now.addDays(-2).date(), QTime(0, 0));
    const Recordset rs =
        db.query(emptiesQuery, {cell, PlanStatus::Planned, since, BatchKind::OnePerPosition,
                                PartWord::Empty, PartWord::Rework});
    QVector<EmptyJigLine> lines;
    lines.reserve(rs.size());
    for (const Row &row : rs) {
        EmptyJigLine line;
        line.planId = row.integer(QStringLiteral("id"));
        line.firstopname = row.text(QStringLiteral("firstopname"));
        line.description = row.text(QStringLiteral("description"));
        line.colour = row.text(QStringLiteral("jig_header_colour"));
        line.partcode = row.text(QStringLiteral("partcode"));
        line.fcastin = row.dateTime(QStringLiteral("fcastin"));
        lines.append(line);
    }
    return lines;
}

ReplanResult::Outcome addReplacement(Db &db, qint64 planId, const QString &cell, int interval)
{
    ReplanRequest request;
    request.positions = ReplanPositions::All;
    request.planComment = replaceComment;
    request.cell = cell;
    request.interval = interval;
    request.replacesPlanId = planId;
    return replanjig(db, request).outcome;
}

QString emptiesAddMessage(ReplanResult::Outcome outcome)
{
    switch (outcome) {
    case ReplanResult::Outcome::Planned:
        break;
    case ReplanResult::Outcome::PlanGone:
        return QStringLiteral("This jig is no longer in the plan. Nothing was planned.");
    case ReplanResult::Outcome::JigGone:
        return QStringLiteral("This jig no longer exists. Nothing was planned.");
    case ReplanResult::Outcome::AlreadyReplaced:
        return QStringLiteral("This jig has already been replaced");
    case ReplanResult::Outcome::NothingLeft:
        return QStringLiteral("This jig has no position left to plan. Nothing was planned.");
    }
    return {};
}

EmptiesRules::EmptiesRules(Db &db, QString cell) : m_db(db), m_cell(std::move(cell))
{
}

const QVector<EmptyJigLine> &EmptiesRules::refill(const QDateTime &now)
{
    m_lines = getempties(m_db, m_cell, now);
    return m_lines;
}

std::optional<EmptyJigLine> EmptiesRules::pick(int index) const
{
    if (index < 0 || index >= m_lines.size())
        return std::nullopt;
    return m_lines.at(index);
}

ReplanResult::Outcome EmptiesRules::add(const EmptyJigLine &line, int interval)
{
    return addReplacement(m_db, line.planId, m_cell, interval);
}
