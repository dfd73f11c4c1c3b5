#include "loaddialog.h"

#include "comments.h"
#include "loadscreen.h"
#include "partstatus.h"

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "platform/sqllists.h"
#include "platform/station.h"
#include "startup/actions.h"
#include "startup/confirmation.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

const QColor green(0, 255, 0);
const QColor red(255, 0, 0);
// Every text of the dialog and its frames breaks into lines from the top left.
constexpr LabelOptions wrapped = LabelOption::WordWrap;

// Columns of the jig grid; 4 to 6 are zero-width and carry what "Load" writes.
enum JigCol { Code = 0, Description, Colour, Decision, DemandId, PartId, Route, Lower, Raise };

const QString positionsSql = QStringLiteral(
    "SELECT * FROM jig_detailwithlinecolour2 WHERE jig_id=? ORDER BY id");
const QString partsSql = QStringLiteral("SELECT * FROM jig_detail WHERE id IN (%1)");
constexpr qsizetype partsPerRead = 100;
// The jig goes into the line only while it is still planned: a second station that loads
// the same jig finds nothing to move.
const QString movePlanSql = QStringLiteral(
    "UPDATE plan SET status=?, fcastin=?, fcastout=?, rowver=rowver+1 WHERE id=? AND status=?");
// The part-row columns "Load" writes: the word, and the links a missed part changes.
const QStringList partColumns = {QStringLiteral("status"), QStringLiteral("demand_id"),
                                 QStringLiteral("history_id")};

// The part rows of the positions as they stand, by id, a block of ids per round trip. A row
// deleted since the dialog opened is not among them.
QHash<qint64, Row> readParts(Db &db, const QVector<JigPosition> &positions)
{
    QVariantList ids;
    ids.reserve(positions.size());
    for (const JigPosition &p : positions)
        ids.append(p.partId);
    QHash<qint64, Row> found;
    for (const QVariantList &block : valueBlocks(ids, partsPerRead)) {
        for (const Row &row : db.query(partsSql.arg(valueMarks(block.size())), block))
            found.insert(row.integer(QStringLiteral("id")), row);
    }
    return found;
}

// What "Load" saves in one part row: the word of its last position, and the detach when a
// position of it was missed. A part listed twice (two `parts` rows share its code) is saved
// once; detaching it twice would change nothing more.
struct PartSave
{
    Row read;
    QString status;
    bool detach = false;
};

// One statement for the part rows; it fails as a whole when another station saved any of
// them since they were read.
void saveParts(Db &db, const QVector<PartSave> &saves)
{
    const bool detaching = std::any_of(saves.begin(), saves.end(),
                                       [](const PartSave &s) { return s.detach; });
    const QStringList columns = detaching ? partColumns : partColumns.mid(0, 1);
    QVector<Row> read;
    QVector<QVariantList> values;
    for (const PartSave &s : saves) {
        QVariantList v{s.status};
        // A row kept on its demand is saved with the links it was read with: unchanged.
        if (detaching) {
            v << s.read.value(QStringLiteral("demand_id"))
              << s.read.value(QStringLiteral("history_id"));
        }
        if (s.detach) {
            for (const auto &[name, value] : detachpart(s.read))
                v[columns.indexOf(name)] = value;
        }
        read.append(s.read);
        values.append(v);
    }
    db.updateReadMany(QStringLiteral("jig_detail"), read, columns, values);
}

QListWidget *addList(QWidget *parent, const char *name, int l, int t, int w, int h)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFont(stationFont(list, QStringLiteral("Arial"), 24, true));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    placeControl(list, l, t, w, h);
    return list;
}

QFrame *addQuestionFrame(QWidget *parent, const char *name, int w, int h)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    makeWhite(frame);
    placeControl(frame, 0, 0, w, h);
    frame->hide();
    return frame;
}

void fillList(QListWidget *list, const QStringList &entries)
{
    list->clear();
    list->addItems(entries);
    list->setCurrentRow(-1);
}

void showOver(QWidget *w, int left, int top)
{
    w->move(twipsToPixels(w, left), twipsToPixels(w, top));
    w->show();
    w->raise();
}

} // namespace

QString selectedReason(const QListWidget &list)
{
    const QListWidgetItem *item = list.currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

PlanPick planPickAt(const FlexGrid &grid, int row)
{
    PlanPick pick;
    pick.row = row;
    pick.planId = static_cast<qint64>(leadingNumber(grid.text(row, PlanCol::Id)));
    pick.jigId = static_cast<qint64>(leadingNumber(grid.text(row, PlanCol::JigId)));
    pick.jig = grid.text(row, PlanCol::Jig);
    pick.description = grid.text(row, PlanCol::Description);
    pick.colour = grid.text(row, PlanCol::Colour);
    pick.comment = grid.text(row, PlanCol::Comment);
    pick.batchtype = grid.text(row, PlanCol::BatchType);
    pick.runtime = roundToInt16(leadingNumber(grid.text(row, PlanCol::Runtime))).value_or(0);
    return pick;
}

// ---- rules ----

LoadDialogRules::LoadDialogRules(Db &db, QString cell) : m_db(db), m_cell(std::move(cell))
{
}

void LoadDialogRules::open(const PlanPick &pick, bool skipcheck)
{
    const Recordset rs = m_db.query(positionsSql, {pick.jigId});
    m_pick = pick;
    m_open = true;
    // Only "1p" jigs carry one part per position; every other batch type is counted.
    m_quantityMode = pick.batchtype != BatchKind::OnePerPosition;
    m_asksOutOfSequence = skipcheck && pick.row != 1;
    m_outOfSequenceReason.clear();
    m_outOfSequenceAt = {};
    m_positions.clear();
    for (const Row &row : rs) {
        JigPosition p;
        p.partId = row.integer(QStringLiteral("id"));
        p.demandId = row.integer(QStringLiteral("demand_id"));
        p.route = row.integer(QStringLiteral("route_sequence"));
        p.code = row.text(QStringLiteral("code"));
        p.description = row.text(QStringLiteral("partsetup_description"));
        p.colour = row.text(QStringLiteral("colour"));
        p.status = row.text(QStringLiteral("status"));
        p.red = p.status == PartWord::Empty;
        p.count = static_cast<int>(row.integer(QStringLiteral("parts")));
        p.countBlank = row.isNull(QStringLiteral("parts"));
        m_positions.append(p);
    }
}

bool LoadDialogRules::answerOutOfSequence(const QString &reason)
{
    if (reason.isEmpty())
        return false;
    m_outOfSequenceReason = reason;
    m_outOfSequenceAt = Clock::now();
    return true;
}

bool LoadDialogRules::toggle(int index)
{
    if (m_quantityMode || index < 0 || index >= m_positions.size())
        return false;
    JigPosition &p = m_positions[index];
    p.red = !p.red;
    // A reason belongs to one red turn: green again, the part is loaded after all.
    p.lossReason.clear();
    p.lossAt = {};
    return p.red;
}

bool LoadDialogRules::answerMissed(int index, const QString &reason)
{
    if (m_quantityMode || reason.isEmpty() || index < 0 || index >= m_positions.size()
        || !m_positions.at(index).red)
        return false;
    JigPosition &p = m_positions[index];
    p.lossReason = reason;
    p.lossAt = Clock::now();
    return true;
}

void LoadDialogRules::cancelMissed(int index)
{
    if (m_quantityMode || index < 0 || index >= m_positions.size())
        return;
    JigPosition &p = m_positions[index];
    p.red = false;
    p.lossReason.clear();
    p.lossAt = {};
}

void LoadDialogRules::lower(int index)
{
    if (!m_quantityMode || index < 0 || index >= m_positions.size())
        return;
    JigPosition &p = m_positions[index];
    if (p.count > 0) {
        --p.count;
        p.countBlank = false;
    }
}

void LoadDialogRules::raise(int index)
{
    if (!m_quantityMode || index < 0 || index >= m_positions.size())
        return;
    JigPosition &p = m_positions[index];
    if (p.countBlank)
        p.count = 0;
    ++p.count;
    p.countBlank = false;
}

void LoadDialogRules::cancel()
{
    // Nothing was written: the answers held for this opening go with it.
    for (JigPosition &p : m_positions) {
        p.lossReason.clear();
        p.lossAt = {};
    }
    m_outOfSequenceReason.clear();
    m_outOfSequenceAt = {};
    m_open = false;
}

LoadDialogRules::LoadResult LoadDialogRules::load()
{
    LoadResult result;
    if (m_positions.isEmpty()) {
        result.outcome = LoadOutcome::NothingToLoad;
        m_open = false;
        return result;
    }
    const QDateTime now = Clock::now();
    Transaction tx(m_db);
    const QDateTime out = now.addSecs(qint64(m_pick.runtime) * 60);
    const qint64 moved = m_db.exec(
        movePlanSql, {PlanStatus::Loaded, now, out, m_pick.planId, PlanStatus::Planned});
    if (moved == 0) {
        // The answers of this opening belong to a load that does not happen.
        result.outcome = LoadOutcome::AlreadyLoaded;
        m_open = false;
        return result;
    }
    writePositions(result.missingParts);
    if (!m_outOfSequenceReason.isEmpty()) {
        const Station &s = station();
        m_db.insert(QStringLiteral("loadoutofsequence"),
                    {{QStringLiteral("jig_id"), m_pick.planId},
                     {QStringLiteral("timestamp"), m_outOfSequenceAt},
                     {QStringLiteral("reason"), m_outOfSequenceReason},
                     {QStringLiteral("code"), m_pick.jig},
                     {QStringLiteral("colour"), m_pick.colour},
                     {QStringLiteral("cell"), m_cell},
                     {QStringLiteral("user_id"), s.myuser},
                     {QStringLiteral("description"), m_pick.description},
                     {QStringLiteral("jigsahead"), m_pick.row - 1}});
    }
    tx.commit();
    m_open = false;
    return result;
}

// Every position's rows, a statement per kind of row (slots, part rows, history, counts,
// losses): on a database server each statement is a round trip. The part rows are read here,
// inside the Load's transaction.
void LoadDialogRules::writePositions(QStringList &missing)
{
    const QHash<qint64, Row> found = readParts(m_db, m_positions);
    QVector<SlotWrite> slotWrites;
    QVector<PartSave> saves;
    QHash<qint64, qsizetype> saveOf;
    QVector<AuditRow> audits;
    QVector<QVariantList> counts;
    QVector<QVariantList> losses;
    const QString &user = station().myuser;
    for (const JigPosition &p : std::as_const(m_positions)) {
        const auto it = found.constFind(p.partId);
        if (it == found.constEnd()) {
            // A part that no longer exists has nothing to load: no slot, history, count or
            // loss row.
            missing.append(QStringLiteral("%1 %2").arg(p.partId).arg(p.code).trimmed());
            continue;
        }
        const Row &part = *it;
        QVariant auditParts = part.value(QStringLiteral("parts"));
        QString status;
        bool detach = false;
        if (!m_quantityMode) {
            status = p.red ? PartWord::Empty : PartWord::Loaded;
            if (p.demandId != NoDemand)
                slotWrites.append({p.demandId, p.route, status});
            detach = p.red;   // a missed part no longer fills its demand
            // The loss as the operator gave it, stamped with the moment of the answer.
            if (p.red && !p.lossReason.isEmpty()) {
                losses.append({p.partId, p.lossAt, p.lossReason, 1, p.code, p.colour, m_cell,
                               user, p.description});
            }
        } else if (p.count > 0) {
            // Counted positions keep their demand link and write no slot.
            status = PartWord::Loaded;
            const QVariant emptyParts = part.isNull(QStringLiteral("parts"))
                ? QVariant()
                : QVariant(part.integer(QStringLiteral("parts")) - p.count);
            counts.append({p.partId, p.count, emptyParts});
            auditParts = p.count;
        } else {
            status = PartWord::Empty;
        }
        if (!saveOf.contains(p.partId)) {
            saveOf.insert(p.partId, saves.size());
            saves.append({part, {}, false});
        }
        PartSave &save = saves[saveOf.value(p.partId)];
        save.status = status;
        save.detach = save.detach || detach;
        audits.append({p.demandId, location, status, p.partId, p.route, auditParts});
    }
    if (saves.isEmpty())
        return;
    setjigstatuses(m_db, slotWrites);
    saveParts(m_db, saves);
    addaudits(m_db, audits);
    if (!counts.isEmpty()) {
        m_db.insertMany(QStringLiteral("jig_detail_parts"),
                        {QStringLiteral("jig_detail_id"), QStringLiteral("loaded"),
                         QStringLiteral("empty")},
                        counts);
    }
    if (!losses.isEmpty()) {
        m_db.insertMany(QStringLiteral("fitpointlosses"),
                        {QStringLiteral("jig_detail_id"), QStringLiteral("timestamp"),
                         QStringLiteral("reason"), QStringLiteral("qty"), QStringLiteral("code"),
                         QStringLiteral("colour"), QStringLiteral("cell"),
                         QStringLiteral("user_id"), QStringLiteral("description")},
                        losses);
    }
}

QString LoadDialogRules::alreadyLoadedMessage()
{
    return QStringLiteral("This jig has already been loaded at another station.");
}

QString LoadDialogRules::missingPartsMessage(const QStringList &parts)
{
    return QStringLiteral("These parts no longer exist and were not loaded: ")
        + parts.join(QStringLiteral(", "));
}

QString LoadDialogRules::noReasonMessage()
{
    return QStringLiteral("Please select a reason from the list");
}

// ---- the dialog ----

LoadDialog::LoadDialog(QWidget *parent, Db &db, LoadScreenRules &screen)
    : QFrame(parent), m_db(db), m_screen(screen), m_rules(db, station().mycell)
{
    setObjectName(QStringLiteral("loadframe"));
    makeWhite(this);
    placeControl(this, 100, 100, 20175, 10935);
    buildControls();
    buildQuestions();
    hide();
}

LoadDialog::~LoadDialog() = default;

void LoadDialog::buildControls()
{
    const QFont big = stationFont(QStringLiteral("Arial"), 18, true);
    const QFont caption = stationFont(QStringLiteral("Arial"), 14.25, true);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("jiggrid"));
    placeControl(m_grid, 120, 240, 15855, 8055);
    connect(m_grid, &FlexGrid::clicked, this, &LoadDialog::onJigGridClicked);

    QPushButton *load = addButton(this, "Command4", "Load", big, {16320, 840, 2295, 1215});
    QPushButton *up = addButton(this, "Command7", "Up", big, {16440, 4440, 2175, 1095});
    QPushButton *down = addButton(this, "Command6", "Down", big, {16440, 6000, 2175, 1095});
    QPushButton *cancel = addButton(this, "Command5", "Cancel", big, {16560, 8400, 2055, 1215});

    addLabel(this, "Label5", QStringLiteral("Planner Comment"), caption, wrapped,
             {120, 8280, 4000, 375});
    m_plannerComment = new QLineEdit(this);
    m_plannerComment->setObjectName(QStringLiteral("Text1"));
    m_plannerComment->setEnabled(false);
    placeControl(m_plannerComment, 120, 8640, 15495, 555);

    addLabel(this, "Label2", QStringLiteral("Your Comment"), caption, wrapped,
             {4560, 9240, 4000, 375});
    m_comment = new CommentBox(this);
    placeControl(m_comment, 4560, 9600, 9135, 555);
    QPushButton *addComment =
        addButton(this, "Command8", "Add Comment", big, {13920, 9480, 1935, 1095});
    QPushButton *recalc = addButton(this, "Command13", "Recalc times",
                                    stationFont(QStringLiteral("MS Sans Serif"), 12),
                                    {120, 9360, 1935, 435});

    const QFont logoFont = stationFont(QStringLiteral("Century Gothic"), 26.25, true);
    m_logo = addLabel(this, "Label3", QStringLiteral("Floor"), logoFont, wrapped,
                      {16200, 9960, 1935, 615});
    setTextColour(m_logo, QColor(0, 0, 255));
    QLabel *second = addLabel(this, "Label4", QStringLiteral("Tracker"), logoFont, wrapped,
                              {18180, 9960, 1935, 615});
    setTextColour(second, QColor(192, 0, 0));

    connect(load, &QPushButton::clicked, this, &LoadDialog::onLoad);
    connect(cancel, &QPushButton::clicked, this, &LoadDialog::onCancel);
    connect(up, &QPushButton::clicked, this, [this] { m_pager.up(*m_grid); });
    connect(down, &QPushButton::clicked, this, [this] { m_pager.down(*m_grid); });
    connect(addComment, &QPushButton::clicked, this, &LoadDialog::onAddComment);
    connect(recalc, &QPushButton::clicked, this, &LoadDialog::onRecalc);
}

void LoadDialog::buildQuestions()
{
    const QFont question = stationFont(QStringLiteral("Arial"), 24, true);
    const QFont part = stationFont(QStringLiteral("MS Sans Serif"), 24);

    m_missedFrame = addQuestionFrame(this, "fplframe", 18615, 10455);
    m_missedPart =
        addLabel(m_missedFrame, "fplpart", QString(), part, wrapped, {720, 600, 16815, 1335});
    m_missedList = addList(m_missedFrame, "fpllist", 720, 2160, 8295, 5610);
    addLabel(m_missedFrame, "Label8", QStringLiteral("Please select a reason for missing the jig"),
             question, wrapped, {9720, 2400, 5775, 1455});
    QPushButton *missedOk =
        addButton(m_missedFrame, "Command10", "OK", question, {16080, 6120, 2055, 1335});
    // The operator may step back from a position touched by mistake.
    QPushButton *missedCancel =
        addButton(m_missedFrame, "Command18", "Cancel", question, {16080, 8400, 2055, 1335});

    m_sequenceFrame = addQuestionFrame(this, "outosframe", 18855, 10815);
    m_sequencePart =
        addLabel(m_sequenceFrame, "ospart", QString(), part, wrapped, {720, 600, 16815, 1455});
    m_sequenceList = addList(m_sequenceFrame, "oufoslist", 720, 2160, 8295, 5055);
    addLabel(m_sequenceFrame, "Label9",
             QStringLiteral("Please select a reason for loading out of sequence"), question,
             wrapped, {9720, 2400, 5775, 1935});
    QPushButton *sequenceOk =
        addButton(m_sequenceFrame, "Command11", "OK", question, {16440, 2520, 2055, 1335});
    QPushButton *sequenceCancel =
        addButton(m_sequenceFrame, "Command12", "Cancel", question, {16560, 9240, 2055, 1335});

    connect(missedOk, &QPushButton::clicked, this, &LoadDialog::onMissedOk);
    connect(missedCancel, &QPushButton::clicked, this, &LoadDialog::onMissedCancel);
    connect(sequenceOk, &QPushButton::clicked, this, &LoadDialog::onOutOfSequenceOk);
    connect(sequenceCancel, &QPushButton::clicked, this, &LoadDialog::onOutOfSequenceCancel);
}

void LoadDialog::setReasons(const QStringList &reasons)
{
    fillList(m_missedList, reasons);
    fillList(m_sequenceList, reasons);
}

LoadDialogRules &LoadDialog::rules()
{
    return m_rules;
}

QLabel *LoadDialog::logoLabel() const
{
    return m_logo;
}

void LoadDialog::openFor(const PlanPick &pick)
{
    m_rules.open(pick, m_screen.settings().skipcheck);
    m_missedFrame->hide();
    m_sequenceFrame->hide();
    m_questionIndex = -1;
    // The question lies over the filled dialog until it is answered.
    if (m_rules.asksOutOfSequence()) {
        m_sequencePart->setText(pick.description + QLatin1Char(' ') + pick.colour);
        showOver(m_sequenceFrame, 0, 0);
    }
    m_plannerComment->setText(pick.comment);
    showOver(this, 100, 100);
    fillJigGrid();
}

void LoadDialog::fillJigGrid()
{
    const bool quantity = m_rules.quantityMode();
    const int cols = quantity ? 9 : 7;
    const int positionWidths[] = {3000, 6000, 4000, 1500, 0, 0, 0};
    const int quantityWidths[] = {1500, 5000, 3000, 1500, 0, 0, 0, 1500, 1500};
    const char *headers[] = {"Jig Code", "Description", "Colour", "LOAD ?", "", "", "",
                             " << ", " >> "};

    FlexGrid &g = *m_grid;
    g.setRedraw(false);
    g.setGridFontSize(18);
    g.setRows(1);
    g.setCols(cols);
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int c = 0; c < cols; ++c) {
        g.setColWidth(c, quantity ? quantityWidths[c] : positionWidths[c]);
        g.setText(0, c, QString::fromLatin1(headers[c]));
    }
    const QVector<JigPosition> &positions = m_rules.positions();
    for (int i = 0; i < positions.size(); ++i) {
        const JigPosition &p = positions.at(i);
        const int r = g.addRow();
        g.setText(r, Code, p.code);
        g.setRow(r);
        // A counted jig's codes are short; they may grow past the usual 18 points.
        if (quantity)
            g.setCellFontSize(r, Code, fontFit(p.code, 8, 0));
        g.setRowHeight(r, 800);
        g.setText(r, Description, p.description);
        g.setCellFontSize(r, Description, fontFit(p.description, quantity ? 28 : 34));
        g.setText(r, Colour, p.colour);
        g.setCellFontSize(r, Colour, fontFit(p.colour, quantity ? 13 : 16));
        showDecision(i);
        g.setText(r, DemandId, QString::number(p.demandId));
        g.setText(r, PartId, QString::number(p.partId));
        g.setText(r, Route, QString::number(p.route));
    }
    // A jig opened after another starts on its first page.
    m_pager.setPosition(0);
    if (g.rows() > 1)
        g.setTopRow(1);
    g.setRedraw(true);
}

void LoadDialog::showDecision(int index)
{
    const JigPosition &p = m_rules.positions().at(index);
    const int r = index + 1;
    m_grid->setCellBackColor(r, Decision, p.red ? red : green);
    if (m_rules.quantityMode())
        m_grid->setText(r, Decision, p.countBlank ? QString() : QString::number(p.count));
}

void LoadDialog::onJigGridClicked()
{
    const int r = m_grid->mouseRow();
    const int c = m_grid->mouseCol();
    if (r < 1 || r >= m_grid->rows())
        return;
    const int index = r - 1;
    if (m_rules.quantityMode()) {
        if (c == Lower || c == Raise) {
            m_grid->setCol(Decision);
            if (c == Lower)
                m_rules.lower(index);
            else
                m_rules.raise(index);
            showDecision(index);
        }
        return;
    }
    if (c != Decision)
        return;
    if (m_rules.toggle(index)) {
        const JigPosition &p = m_rules.positions().at(index);
        m_questionIndex = index;
        m_missedPart->setText(p.description + QLatin1Char(' ') + p.colour);
        showOver(m_missedFrame, 0, 0);
    }
    showDecision(index);
}

void LoadDialog::onMissedOk()
{
    const QString reason = selectedReason(*m_missedList);
    if (reason.isEmpty()) {
        plainMessage(LoadDialogRules::noReasonMessage());
        return;
    }
    m_rules.answerMissed(m_questionIndex, reason);
    m_missedFrame->hide();
}

void LoadDialog::onMissedCancel()
{
    m_rules.cancelMissed(m_questionIndex);
    showDecision(m_questionIndex);
    m_missedFrame->hide();
}

void LoadDialog::onOutOfSequenceOk()
{
    const QString reason = selectedReason(*m_sequenceList);
    if (!m_rules.answerOutOfSequence(reason)) {
        plainMessage(LoadDialogRules::noReasonMessage());
        return;
    }
    m_sequenceFrame->hide();
}

void LoadDialog::onOutOfSequenceCancel()
{
    m_rules.cancel();
    m_sequenceFrame->hide();
    hide();
}

void LoadDialog::onLoad()
{
    runAction([&] {
        const LoadDialogRules::LoadResult result = m_rules.load();
        hide();
        if (result.outcome == LoadDialogRules::LoadOutcome::AlreadyLoaded) {
            plainMessage(LoadDialogRules::alreadyLoadedMessage());
            emit loadFinished(false);
            return;
        }
        if (!result.missingParts.isEmpty())
            plainMessage(LoadDialogRules::missingPartsMessage(result.missingParts));
        emit loadFinished(true);
    });
}

void LoadDialog::onCancel()
{
    m_rules.cancel();
    hide();
}

void LoadDialog::onAddComment()
{
    runAction([&] {
        const auto refusal = addcomment(m_db, LoadDialogRules::location,
                                        currentPartId(*m_grid, PartId), m_comment->text());
        if (refusal)
            plainMessage(*refusal);
    });
}

void LoadDialog::onRecalc()
{
    runAction([&] {
        const QString message = m_screen.recalcMessage(m_screen.recalctimes());
        if (!message.isEmpty())
            plainMessage(message);
    });
}

// ---- downtime ----

DowntimeFrame::DowntimeFrame(QWidget *parent, LoadScreenRules &screen)
    : QFrame(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("dtframe"));
    makeWhite(this);
    placeControl(this, 0, 0, 20175, 10935);
    const QFont question = stationFont(QStringLiteral("Arial"), 24, true);
    m_minutes = addLabel(this, "dtmins", QString(),
                         stationFont(QStringLiteral("MS Sans Serif"), 24), wrapped,
                         {480, 480, 16815, 1335});
    makeWhite(m_minutes);
    addLabel(this, "Label10", QStringLiteral("Please select a downtime reason"), question,
             wrapped, {9840, 2400, 5775, 1455});
    m_list = addList(this, "dtlist", 720, 2160, 8295, 6720);
    QPushButton *ok = addButton(this, "Command15", "OK", question, {16080, 6120, 2055, 1335});
    connect(ok, &QPushButton::clicked, this, &DowntimeFrame::onOk);
    hide();
}

void DowntimeFrame::setReasons(const QStringList &reasons)
{
    fillList(m_list, reasons);
}

void DowntimeFrame::ask(const QString &caption)
{
    m_minutes->setText(caption);
    showOver(this, 0, 0);
}

void DowntimeFrame::onOk()
{
    const QString reason = selectedReason(*m_list);
    if (reason.isEmpty()) {
        plainMessage(QStringLiteral("Please select a downtime reason from the list"));
        return;
    }
    if (runAction([&] { m_screen.recordDowntime(reason); }))
        hide();
}
