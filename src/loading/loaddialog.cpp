/*
 * Builds the load dialog, which lists one jig's positions and lets the operator confirm, reject or
 * count each one before loading. LoadDialogRules holds the opened jig's positions and decides
 * every change. This widget mirrors the rules into the grid and raises two reason questions as
 * frames laid over it. openFor opens the rules, may pose the out-of-sequence question, and fills
 * the grid. Grid clicks change one position and redraw its decision cell. Load runs the rules'
 * load and signals loadFinished with whether the jig was loaded. Grid row r shows position r - 1,
 * because row 0 is the header.
 */
#include "loaddialog.h"

#include "floor/commentbox.h"
#include "floor/comments.h"
#include "floor/reasonlists.h"

#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/confirmation.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// A position's decision cell is red when its red flag is set and green otherwise.
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);
// Every text of the dialog and its frames breaks into lines from the top left.
constexpr LabelOptions wrapped = LabelOption::WordWrap;

// Columns of the jig grid; 4 to 6 are zero-width and show the position's links.
enum JigCol { Code = 0, Description, Colour, Decision, DemandId, PartId, Route, Lower, Raise };

// Each question frame starts hidden at the dialog's top left and is shown later with showOver.
QFrame *addQuestionFrame(QWidget *parent, const char *name, int w, int h)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    makeWhite(frame);
    placeControl(frame, 0, 0, w, h);
    frame->hide();
    return frame;
}

} // namespace

// The rules share the dialog's connection, cell and signed-on operator.
LoadDialog::LoadDialog(QWidget *parent, Db &db, const QString &cell, const Operator &signedOn)
    : QFrame(parent), m_db(db), m_cell(cell), m_operator(signedOn), m_rules(db, cell, signedOn)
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
    // The planner's comment is read-only; openFor sets it from the pick.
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
    // Recalc is only passed on as a signal; the dialog computes no times itself.
    connect(recalc, &QPushButton::clicked, this, &LoadDialog::recalcRequested);
}

void LoadDialog::buildQuestions()
{
    const QFont question = stationFont(QStringLiteral("Arial"), 24, true);
    const QFont part = stationFont(QStringLiteral("MS Sans Serif"), 24);

    m_missedFrame = addQuestionFrame(this, "fplframe", 18615, 10455);
    m_missedPart =
        addLabel(m_missedFrame, "fplpart", QString(), part, wrapped, {720, 600, 16815, 1335});
    m_missedList = addReasonList(m_missedFrame, "fpllist", 720, 2160, 8295, 5610);
    addLabel(m_missedFrame, "Label8", QStringLiteral("Please select a reason for missing the jig"),
             question, wrapped, {9720, 2400, 5775, 1455});
    QPushButton *missedOk =
        addButton(m_missedFrame, "Command10", "OK", question, {16080, 6120, 2055, 1335});
    // The operator may step back from a position touched by mistake.
    QPushButton *missedCancel =
        addButton(m_missedFrame, "fplcancel", "Cancel", question, {16080, 8400, 2055, 1335});

    m_sequenceFrame = addQuestionFrame(this, "outosframe", 18855, 10815);
    m_sequencePart =
        addLabel(m_sequenceFrame, "ospart", QString(), part, wrapped, {720, 600, 16815, 1455});
    m_sequenceList = addReasonList(m_sequenceFrame, "oufoslist", 720, 2160, 8295, 5055);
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
    // Both questions offer the same reason list.
    fillReasonList(*m_missedList, reasons);
    fillReasonList(*m_sequenceList, reasons);
}

LoadDialogRules &LoadDialog::rules()
{
    return m_rules;
}

QLabel *LoadDialog::logoLabel() const
{
    return m_logo;
}

void LoadDialog::openFor(const PlanPick &pick, bool skipcheck)
{
    // The rules are opened first, so asksOutOfSequence, positions and quantityMode below all
    // describe this pick.
    m_rules.open(pick, skipcheck);
    m_missedFrame->hide();
    m_sequenceFrame->hide();
    // No missed-jig question is pending for the new jig.
    m_questionIndex = -1;
    // The question lies over the filled dialog until it is answered.
    if (m_rules.asksOutOfSequence()) {
        m_sequencePart->setText(pick.description + QLatin1Char(' ') + pick.colour);
        showOver(*m_sequenceFrame, 0, 0);
    }
    m_plannerComment->setText(pick.comment);
    showOver(*this, 100, 100);
    fillJigGrid();
}

void LoadDialog::fillJigGrid()
{
    const bool quantity = m_rules.quantityMode();
    // A counted jig adds the << and >> columns, 7 and 8, for lowering and raising counts.
    // Otherwise only seven columns exist, and the last two headers and widths are never read.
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
    // Row 0 and the code column stay fixed while the rest scrolls.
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
        // showDecision writes to row index + 1. This matches r because rows are added in position
        // order after the single header row.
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
    // Out-of-range indexes, such as -1 for nothing chosen, are ignored.
    if (index < 0 || index >= m_rules.positions().size())
        return;
    const JigPosition &p = m_rules.positions().at(index);
    // Row 0 is the header, so position 2 sits in grid row 3.
    const int r = index + 1;
    m_grid->setCellBackColor(r, Decision, p.red ? red : green);
    if (m_rules.quantityMode())
        m_grid->setText(r, Decision, p.countBlank ? QString() : QString::number(p.count));
}

void LoadDialog::onJigGridClicked()
{
    const std::optional<int> touched = touchedIndex(*m_grid);
    // A click that touches no position does nothing.
    if (!touched)
        return;
    const int index = *touched;
    const int c = m_grid->mouseCol();
    // In counting mode only the << and >> columns act; a click on the decision cell itself is
    // ignored.
    if (m_rules.quantityMode()) {
        if (c == Lower || c == Raise) {
            // The current column moves to the decision cell before the count changes.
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
    // When toggle returns true, the missed-jig question is asked about this position. The index is
    // kept so that OK or Cancel on the question acts on it.
    if (m_rules.toggle(index)) {
        const JigPosition &p = m_rules.positions().at(index);
        m_questionIndex = index;
        m_missedPart->setText(p.description + QLatin1Char(' ') + p.colour);
        showOver(*m_missedFrame, 0, 0);
    }
    // The cell is redrawn in both cases, so a position turned red already shows red behind the
    // question.
    showDecision(index);
}

void LoadDialog::onMissedOk()
{
    const QString reason = selectedReason(*m_missedList);
    // Without a chosen reason the question stays open and the position keeps its current state.
    if (reason.isEmpty()) {
        plainMessage(LoadDialogRules::noReasonMessage());
        return;
    }
    m_rules.answerMissed(m_questionIndex, reason);
    // Cleared so that a later Cancel cannot undo a position already answered.
    m_questionIndex = -1;
    m_missedFrame->hide();
}

void LoadDialog::onMissedCancel()
{
    // Only a position the question asks about steps back to green.
    if (m_questionIndex >= 0) {
        m_rules.cancelMissed(m_questionIndex);
        showDecision(m_questionIndex);
    }
    // Reset even when nothing was pending, so the next question starts clean.
    m_questionIndex = -1;
    m_missedFrame->hide();
}

void LoadDialog::onOutOfSequenceOk()
{
    const QString reason = selectedReason(*m_sequenceList);
    // A false answer shows the no-reason message and keeps the question open over the dialog.
    if (!m_rules.answerOutOfSequence(reason)) {
        plainMessage(LoadDialogRules::noReasonMessage());
        return;
    }
    m_sequenceFrame->hide();
}

void LoadDialog::onOutOfSequenceCancel()
{
    // Cancelling the sequence question abandons the whole opening: the rules are cancelled and the
    // dialog closes along with the question.
    m_rules.cancel();
    m_sequenceFrame->hide();
    hide();
}

void LoadDialog::onLoad()
{
    // A jig is loaded once per opening.
    if (!m_rules.isOpen())
        return;
    // The dialog closes once load returns. loadFinished(false) is sent only for a jig already
    // loaded; otherwise it is true.
    runAction([&] {
        const LoadDialogRules::LoadResult result = m_rules.load();
        hide();
        if (result.outcome == LoadDialogRules::LoadOutcome::AlreadyLoaded) {
            plainMessage(LoadDialogRules::alreadyLoadedMessage());
            emit loadFinished(false);
            return;
        }
        // Missing parts are reported, but the load still counts as finished.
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
        // -1 stands for no data row chosen and is passed on to partIdAt.
        const int index = dataRowIndex(*m_grid, m_grid->row()).value_or(-1);
        // Any refusal is shown as it is. A written comment gives no message, and the box keeps its
        // text.
        const auto refusal = addcomment(m_db, m_cell, m_operator, LoadDialogRules::location,
                                        m_rules.partIdAt(index), m_comment->text());
        if (refusal)
            plainMessage(*refusal);
    });
}
