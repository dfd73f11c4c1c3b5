#include "empties.h"

#include "partstatus.h"

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "startup/actions.h"
#include "startup/confirmation.h"

#include <QPushButton>
#include <cmath>

namespace {

// A jig is listed once per part description on it, where the first position (the lowest
// part id) with that description went in empty; that position gives the line's part code.
// Only the empty positions of the line's recent loaded runs are looked at, each against the
// positions before it on its jig.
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
      AND NOT EXISTS (
          SELECT 1 FROM jig_detail x JOIN parts px ON px.code = x.code
          WHERE x.jig_id = e.jig_id AND x.id < e.id
            AND (px.description = pe.description
                 OR (px.description IS NULL AND pe.description IS NULL)))
    ORDER BY p.fcastin DESC, p.id, e.id)");

const QString replaceComment = QStringLiteral("Replace empties");

// Places in twips.
constexpr int reviewLeft = 0;
constexpr int reviewTop = -120;
constexpr int reviewWidth = 20295;
constexpr int reviewHeight = 9615;
constexpr int rowTwips = 800;
constexpr double gridPoints = 18;
constexpr int fitWidth = 15;
constexpr int pageSize = 11;

struct Column
{
    const char *header;
    int width;
};
constexpr Column columns[] = {{"ID", 1500},        {"Jig", 4000},       {"Part", 4500},
                              {"Colour", 3000},    {"Part Code", 2500}, {"Load time", 3500}};
constexpr int columnCount = int(std::size(columns));

void fillGrid(FlexGrid &grid, const QVector<EmptyJigLine> &lines)
{
    grid.setRedraw(false);
    grid.setGridFontSize(gridPoints);
    grid.setRows(1);
    grid.setCols(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        grid.setColWidth(c, columns[c].width);
        grid.setText(0, c, QString::fromLatin1(columns[c].header));
    }
    for (const EmptyJigLine &line : lines) {
        const int r = grid.addRow();
        grid.setText(r, 0, QString::number(line.planId));
        grid.setRow(r);
        grid.setRowHeight(r, rowTwips);
        grid.setText(r, 1, line.firstopname);
        grid.setText(r, 2, line.description);
        grid.setCellFontSize(r, 2, fontFit(line.description, fitWidth));
        grid.setCellRaised(r, 3, true);
        grid.setCellFontSize(r, 3, fontFit(line.colour, fitWidth));
        grid.setText(r, 3, line.colour);
        grid.setCellRaised(r, 4, true);
        grid.setText(r, 4, line.partcode);
        grid.setCellRaised(r, 5, true);
        grid.setText(r, 5, line.fcastin.isValid() ? formatDayDateTime(line.fcastin) : QString());
    }
}

} // namespace

QVector<EmptyJigLine> getempties(Db &db, const QString &cell, const QDateTime &now)
{
    // Load times later than midnight at the start of the day two days back: on a
    // Wednesday, everything loaded since Monday 00:00:00.
    const QDateTime since = wallClock(now.addDays(-2).date(), QTime(0, 0));
    const Recordset rs =
        db.query(emptiesQuery, {cell, PlanStatus::Planned, since, BatchKind::OnePerPosition,
                                PartWord::Empty});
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
    }
    return {};
}

EmptiesFrame::EmptiesFrame(QWidget *parent, Db &db, std::function<int()> interval)
    : QFrame(parent), m_db(db), m_interval(std::move(interval)), m_pager(pageSize)
{
    setObjectName(QStringLiteral("emptiesframe"));
    placeControl(this, reviewLeft, reviewTop, reviewWidth, reviewHeight);
    // The Windows inactive-border colour of the stations' colour scheme.
    setBackground(this, QColor(212, 208, 200));

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("emptiesgrid"));
    placeControl(m_grid, 240, 360, 18375, 8895);

    auto *addJig = addButton(this, "Command18", "Add", std::nullopt, {18720, 2880, 1335, 855});
    auto *up = addButton(this, "Command19", "Up", std::nullopt, {18720, 5640, 1335, 735});
    auto *down = addButton(this, "Command20", "Down", std::nullopt, {18600, 6840, 1575, 735});
    auto *hideFrame = addButton(this, "Command21", "Hide", std::nullopt, {18720, 8400, 1455, 735});
    connect(addJig, &QPushButton::clicked, this, &EmptiesFrame::add);
    connect(up, &QPushButton::clicked, this, [this] { m_pager.up(*m_grid); });
    connect(down, &QPushButton::clicked, this, [this] { m_pager.down(*m_grid); });
    connect(hideFrame, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void EmptiesFrame::showReview()
{
    show();
    raise();
    refill();
}

void EmptiesFrame::refill()
{
    runAction([this] {
        const auto lines = getempties(m_db, station().mycell, Clock::now());
        fillGrid(*m_grid, lines);
    });
    m_pager.reset(*m_grid);
    m_grid->setRedraw(true);
    // Nothing is chosen until the operator touches a line.
    m_grid->setRow(0);
}

void EmptiesFrame::add()
{
    if (m_grid->row() == 0) {
        plainMessage(QStringLiteral("Please select a row"));
        return;
    }
    const qint64 planId = std::llround(leadingNumber(m_grid->text(m_grid->row(), 0)));
    runAction([this, planId] {
        const ReplanResult::Outcome outcome =
            addReplacement(m_db, planId, station().mycell, m_interval ? m_interval() : 0);
        if (outcome != ReplanResult::Outcome::Planned)
            plainMessage(emptiesAddMessage(outcome));
    });
    refill();
}
