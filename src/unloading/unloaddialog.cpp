/*
 * Shows one jig from the line list as a touch screen driven by UnloadDialogRules. openFor hands
 * the pick to the rules, then fillJigGrid draws either one row per part (a position jig) or one
 * row of counts with minus and plus cells (a counted jig). Each grid touch goes to the rules
 * first, and the touched row is then redrawn from them, so the grid holds no jig state of its own.
 * "Unload" builds an UnloadAction from the station settings, the cell and the line given through
 * setLine, and answers its questions through prompts(). An Unload or a colour correction ends
 * through finish, which hides the dialog and both frames over the grid and emits listChanged.
 */
#include "unloaddialog.h"

#include "floor/nextframe.h"
#include "floor/qualitydialogasker.h"

#include "floor/commentbox.h"
#include "floor/pickergrids.h"
#include "floor/plangrid.h"
#include "floor/reasonlists.h"
#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/printers.h"
#include "platform/screenunits.h"
#include "quality/scrapanalysis.h"
#include "startup/actions.h"
#include "startup/confirmation.h"
#include "startup/keyboard.h"
#include "startup/labels.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

// The cell colours: green for OK and for a countable loaded row, red for NG, yellow for Rework,
// grey for Empty, kept or zero-loaded, and blue for the minus and plus cells.
const QColor green(0, 255, 0);
const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);
const QColor grey(150, 150, 150);
const QColor blue(100, 100, 255);

// Every data row gets this height; showCountView also uses it to bring back the one row it keeps
// while the others get height 0.
constexpr int dataRowTwips = 800;
constexpr double gridPoints = 18;
constexpr double keptStatusFit = 8;   // characters of 14 points the status column holds
constexpr int countWidthTwips = 1000;   // the cells of the one-row view

// Columns of the part grid. Position mode has 11, quantity mode 22; both begin alike.
enum Col : int {
    // Code to LabelFlag are shared by both modes. Result and Loaded are both column 3, and
    // Assembly and OkMore are both column 10; each pair belongs to a different mode, so one mode
    // never writes both. Each count has its minus cell just before it and its plus cell just
    // after, which showCountRow relies on as c - 1 and c + 1. Columns 11, 15 and 19 stay blank
    // between the groups.
    Code = 0, Description, Colour, Result, DemandId, PartId, Route, LabelFlag,
    Assembly = 10,
    Loaded = 3,
    OkLess = 8, OkCount, OkMore,
    NgLess = 12, NgCount, NgMore,
    ReworkLess = 16, ReworkCount, ReworkMore,
    CheckCell = 20, LoadedKept
};
// These sizes index the two column tables below and must match their entry counts.
constexpr int positionCols = 11;
constexpr int countCols = 22;

struct GridColumn
{
    const char *header;
    int width;   // twips in the list view; 0 keeps the column hidden
};

// Only the code, description, colour, status and the 500-twip label flag are visible; the ids,
// route and assembly flag stay in the grid hidden at width 0.
const GridColumn positionColumns[positionCols] = {
    {"Jig Code", 3000}, {"Description", 6000}, {"Colour", 4000}, {"Status", 1500},
    {"", 0}, {"", 0}, {"", 0}, {"", 500}, {"", 0}, {"", 0}, {"", 0}};

// In the list view the count cells are hidden at width 0 and only Loaded shows; showCountView
// widens columns 8 to 20 for the one-row view.
const GridColumn countColumns[countCols] = {
    {"Jig Code", 3000}, {"Description", 6000}, {"Colour", 4000}, {"Loaded", 1500},
    {"", 0}, {"", 0}, {"", 0}, {"", 500}, {"<", 0}, {"OK", 0}, {">", 0}, {"", 0},
    {"<", 0}, {"NG", 0}, {">", 0}, {"", 0}, {"<", 0}, {"Rework", 0}, {">", 0}, {"", 0},
    {"", 0}, {"", 0}};

// The background of a position's Result cell; Empty and Kept fall through to grey.
QColor resultColour(UnloadResult result)
{
    switch (result) {
    case UnloadResult::OK: return green;
    case UnloadResult::NG: return red;
    case UnloadResult::Rework: return yellow;
    case UnloadResult::Empty:
    case UnloadResult::Kept: break;   // a kept part is not the operator's to change
    }
    return grey;
}

QString flag(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// A missing value shows as an empty cell, not as 0.
QString optionalNumber(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

// The part's code, and its description and colour in fonts fitted to their lengths.
void showPart(FlexGrid &g, int r, const QString &code, const QString &description,
              const QString &colour)
{
    g.setText(r, Code, code);
    g.setText(r, Description, description);
    g.setCellFontSize(r, Description, fontFit(description, 32));
    g.setText(r, Colour, colour);
    g.setCellFontSize(r, Colour, fontFit(colour, 14));
}

// The jig and trolley number boxes: a touch opens the keyboard with its digits only, and the
// box shows what the dialog's rules make of the number typed.
class NumberBox : public QLineEdit
{
public:
    // The box is read-only, so the keyboard is the only way in; take gets the typed digits and
    // returns the text to show.
    NumberBox(QWidget *parent, const QString &name,
              std::function<QString(const QString &typed)> take)
        : QLineEdit(parent), m_take(std::move(take))
    {
        setObjectName(name);
        setReadOnly(true);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QLineEdit::mousePressEvent(event);
        // Closing the keyboard without "OK" leaves the box empty, as typing nothing does.
        const std::optional<QString> typed =
            runKeyboard(KeyboardRequest{KeyboardMode::DigitsOnly, QString()}, window());
        // The box shows what take returns, not the raw typing, so a typed zero or nothing at all
        // leaves the jig and trolley boxes empty.
        setText(m_take(typed.value_or(QString())));
    }

private:
    std::function<QString(const QString &)> m_take;
};

} // namespace

// The rules and the colour correction work on the dialog's database; the dialog stays hidden until
// openFor. The next-step frame's OK is the way out after an Unload that has next steps.
UnloadDialog::UnloadDialog(QWidget *parent, Db &db, const QString &cell,
                           const WorkContext &context)
    : QFrame(parent), m_db(db), m_cell(cell), m_context(context), m_rules(db, cell),
      m_colours(db)
{
    setObjectName(QStringLiteral("loadframe"));
    makeWhite(this);
    placeControl(this, 100, 100, 20175, 10935);
    buildControls();
    buildColourFrame();
    m_next = new NextFrame(this);
    connect(m_next, &NextFrame::okPressed, this, &UnloadDialog::finish);
    hide();
}

UnloadDialog::~UnloadDialog() = default;

void UnloadDialog::buildControls()
{
    const QFont big = stationFont(QStringLiteral("MS Sans Serif"), 18, true);
    const QFont caption = stationFont(QStringLiteral("MS Sans Serif"), 13.5);
    const QFont title = stationFont(QStringLiteral("Century Gothic"), 26.25, true);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("jiggrid"));
    placeControl(m_grid, 120, 240, 15855, 8175);
    connect(m_grid, &FlexGrid::clicked, this, &UnloadDialog::onJigGridClicked);

    QPushButton *unload = addButton(this, "Command4", "Unload", big, {16320, 840, 2295, 1215});
    addLabel(this, "Label8", QStringLiteral("Trolley"), std::nullopt, {},
             {16680, 2160, 1455, 495});
    // Each number box writes its typing into the rules and shows back the rules' own reading, so
    // the box and the number the Unload uses cannot differ.
    m_trolley = new NumberBox(this, QStringLiteral("mytrolleynum"), [this](const QString &t) {
        m_rules.typeTrolleyNumber(t);
        return m_rules.trolleyNumber();
    });
    placeControl(m_trolley, 16440, 2640, 2175, 555);
    addLabel(this, "Label10", QStringLiteral("Jig"), std::nullopt, {}, {17040, 3240, 1455, 495});
    m_jig = new NumberBox(this, QStringLiteral("myjignum"), [this](const QString &t) {
        m_rules.typeJigNumber(t);
        return m_rules.jigNumber();
    });
    placeControl(m_jig, 16440, 3720, 2175, 555);
    QPushButton *up = addButton(this, "Command7", "Up", big, {16440, 4560, 2175, 1095});
    QPushButton *down = addButton(this, "Command6", "Down", big, {16440, 6000, 2175, 1095});
    QPushButton *correct =
        addButton(this, "Command11", "Correct Colour", big, {16440, 7440, 2175, 1095});

    addLabel(this, "Label5", QStringLiteral("Planner Comment"), caption, {},
             {120, 8520, 2415, 375});
    m_plannerComment = new QLineEdit(this);
    m_plannerComment->setObjectName(QStringLiteral("Text1"));
    // The planner's comment is read-only; openFor fills it from the pick.
    m_plannerComment->setEnabled(false);
    placeControl(m_plannerComment, 120, 8880, 15495, 555);
    QPushButton *cancel = addButton(this, "Command5", "Cancel", big, {16560, 9000, 2055, 615});

    addLabel(this, "Label2", QStringLiteral("Your Comment"), caption, {},
             {3720, 9480, 2415, 375});
    QPushButton *recalc = addButton(this, "Command13", "Recalc times",
                                    stationFont(QStringLiteral("MS Sans Serif"), 12),
                                    {240, 9600, 1935, 435});
    m_comment = new CommentBox(this);
    placeControl(m_comment, 3720, 9960, 9135, 555);
    QPushButton *addComment =
        addButton(this, "Command8", "Add Comment", std::nullopt, {13080, 9840, 1815, 855});

    m_logo = addLabel(this, "Label3", QStringLiteral("paint"), title, {},
                      {15360, 9840, 1455, 615});
    QLabel *unloadWord = addLabel(this, "Label4", QStringLiteral("Unload"), title, {},
                                  {16800, 9840, 1815, 615});
    setTextColour(unloadWord, QColor(192, 0, 0));

    connect(unload, &QPushButton::clicked, this, &UnloadDialog::onUnload);
    // The rules keep the page; the grid only scrolls to the top row they return.
    connect(up, &QPushButton::clicked, this, [this] { showTopRow(m_rules.pageUp()); });
    connect(down, &QPushButton::clicked, this, [this] { showTopRow(m_rules.pageDown()); });
    connect(correct, &QPushButton::clicked, this, &UnloadDialog::onCorrectColour);
    // Cancel only hides: nothing was written, so listChanged is not emitted and the list is not
    // read again.
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(addComment, &QPushButton::clicked, this, &UnloadDialog::onAddComment);
    connect(recalc, &QPushButton::clicked, this, &UnloadDialog::recalcRequested);
}

// The colour correction over the part grid: the colour list and its four buttons.
void UnloadDialog::buildColourFrame()
{
    // The frame covers the part grid's area and starts hidden; onCorrectColour raises it over the
    // grid.
    auto *frame = new QGroupBox(QStringLiteral("Correct Colour"), this);
    frame->setObjectName(QStringLiteral("colourframe"));
    makeWhite(frame);
    placeControl(frame, 120, 240, 15975, 8295);
    frame->hide();
    m_colourFrame = frame;

    m_coloursGrid = new FlexGrid(frame);
    m_coloursGrid->setObjectName(QStringLiteral("coloursgrid"));
    placeControl(m_coloursGrid, 360, 480, 12615, 6735);
    // A touch on the colour list only marks that colour in the correction; Select applies it.
    connect(m_coloursGrid, &FlexGrid::clicked, this, [this] {
        if (const std::optional<int> index = touchedIndex(*m_coloursGrid))
            m_colours.touch(*index);
    });

    const QFont font = stationFont(QStringLiteral("Arial"), 18, true);
    QPushButton *up = addButton(frame, "Command12_0", "Up", font, {13200, 720, 1575, 1095});
    QPushButton *down =
        addButton(frame, "Command12_1", "Down", font, {13320, 6000, 1575, 1095});
    QPushButton *select =
        addButton(frame, "Command12_2", "Select", font, {13320, 3240, 1575, 1095});
    QPushButton *cancel =
        addButton(frame, "Command12_3", "Cancel", font, {10200, 7320, 2655, 735});

    // Scrolling is skipped while the colour list holds only its header row.
    const auto showColoursFrom = [this](int row) {
        if (m_coloursGrid->rows() > 1)
            m_coloursGrid->setTopRow(row);
    };
    connect(up, &QPushButton::clicked, this,
            [this, showColoursFrom] { showColoursFrom(m_colours.pageUp()); });
    connect(down, &QPushButton::clicked, this,
            [this, showColoursFrom] { showColoursFrom(m_colours.pageDown()); });
    connect(select, &QPushButton::clicked, this, &UnloadDialog::onSelectColour);
    // Cancel hides only the colour frame and leaves the dialog open on the same jig.
    connect(cancel, &QPushButton::clicked, frame, &QWidget::hide);
}

void UnloadDialog::loadColours()
{
    // openFor does not refill this list; it is drawn only when the screen's load calls this.
    fillcolours(*m_coloursGrid, m_colours.load());
}

void UnloadDialog::openFor(const UnloadPick &pick)
{
    // The rules clear every value of the previous jig before the boxes are cleared, so boxes and
    // rules start empty together. Both frames are hidden so a new jig never opens under a leftover
    // colour list or next-step list.
    m_rules.open(pick);
    m_trolley->clear();
    m_jig->clear();
    m_plannerComment->setText(pick.plannerComment);
    m_colourFrame->hide();
    m_next->hide();
    showOver(*this, 100, 100);
    fillJigGrid();
}

void UnloadDialog::fillJigGrid()
{
    const bool quantity = m_rules.quantityMode();
    const int cols = quantity ? countCols : positionCols;
    const GridColumn *columns = quantity ? countColumns : positionColumns;
    FlexGrid &g = *m_grid;
    // Redraw stays off while the grid is rebuilt and comes back on after the top row is set, so
    // the rebuild appears once.
    g.setRedraw(false);
    g.setGridFontSize(gridPoints);
    // Cutting back to the header row drops every row of the previous jig; each data row r then
    // shows rules index r - 1.
    g.setRows(1);
    g.setCols(cols);
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int c = 0; c < cols; ++c) {
        g.setColWidth(c, columns[c].width);
        g.setText(0, c, QString::fromLatin1(columns[c].header));
        // Only the count captions are centred in the header.
        if (quantity && c >= OkLess && c <= ReworkMore)
            g.setCellAlignment(0, c, Qt::AlignCenter);
    }
    for (int index = 0; index < m_rules.rowCount(); ++index) {
        const int r = g.addRow();
        g.setRowHeight(r, dataRowTwips);
        if (quantity)
            showCountRow(index);
        else
            showPosition(index);
    }
    // Every jig opens on its first page.
    showTopRow(m_rules.topRow());
    g.setRedraw(true);
}

void UnloadDialog::showPosition(int index)
{
    // Draws grid row index + 1 from the rules' position; it runs again after each cycleResult so
    // the cell shows the new result.
    const UnloadPosition &p = m_rules.positions().at(index);
    FlexGrid &g = *m_grid;
    const int r = index + 1;
    showPart(g, r, p.code, p.description, p.colour);
    g.setText(r, Result, shownResult(p));
    // A kept part shows its own status, which may be longer than the results the column is
    // made for.
    if (p.result == UnloadResult::Kept)
        g.setCellFontSize(r, Result, fontFit(p.status, keptStatusFit, gridPoints));
    g.setCellBackColor(r, Result, resultColour(p.result));
    g.setText(r, DemandId, optionalNumber(p.demandId));
    g.setText(r, PartId, QString::number(p.partId));
    g.setText(r, Route, QString::number(p.route));
    g.setText(r, LabelFlag, flag(p.label));
    g.setText(r, Assembly, flag(p.assembly));
}

void UnloadDialog::showCountRow(int index)
{
    const UnloadCountRow &row = m_rules.countRows().at(index);
    FlexGrid &g = *m_grid;
    const int r = index + 1;
    showPart(g, r, row.code, row.description, row.colour);
    g.setText(r, Loaded, shownCount(row));
    // A kept position shows its own status on grey, as a kept part of a position jig does.
    if (row.kept)
        g.setCellFontSize(r, Loaded, fontFit(row.status, keptStatusFit, gridPoints));
    // A kept row or one loaded with 0 parts is grey; a row with no loaded value compares unequal
    // to 0 and shows green.
    g.setCellBackColor(r, Loaded, row.kept || row.loaded == 0 ? grey : green);
    g.setText(r, DemandId, QString::number(row.demandId));
    g.setText(r, PartId, QString::number(row.partId));
    g.setText(r, Route, QString::number(row.route));
    g.setText(r, LabelFlag, flag(row.label));
    // The three count groups are drawn alike: minus at c - 1, the count at c and plus at c + 1,
    // with blue minus and plus cells. For OkCount, 9, these are cells 8, 9 and 10.
    const qint64 counts[] = {row.ok, row.ng, row.rework};
    const int countCells[] = {OkCount, NgCount, ReworkCount};
    for (int k = 0; k < 3; ++k) {
        const int c = countCells[k];
        g.setText(r, c - 1, QStringLiteral("-"));
        g.setText(r, c, QString::number(counts[k]));
        g.setText(r, c + 1, QStringLiteral("+"));
        for (int cell = c - 1; cell <= c + 1; ++cell)
            g.setCellAlignment(r, cell, Qt::AlignCenter);
        g.setCellBackColor(r, c - 1, blue);
        g.setCellBackColor(r, c + 1, blue);
    }
    // The check cell always reads OK; touching it runs checkRow.
    g.setText(r, CheckCell, QStringLiteral("OK"));
    g.setCellBackColor(r, CheckCell, green);
    // LoadedKept is hidden at width 0 in both views.
    g.setText(r, LoadedKept, optionalNumber(row.loaded));
}

// The list view of a counted jig, or the one-row view of the row whose counts are set.
void UnloadDialog::showCountView()
{
    FlexGrid &g = *m_grid;
    const std::optional<int> one = m_rules.oneRowView();
    for (int c = 0; c < countCols; ++c) {
        int width = countColumns[c].width;
        if (one)
            width = c >= OkLess && c <= CheckCell ? countWidthTwips : 0;
        g.setColWidth(c, width);
    }
    for (int r = 1; r < g.rows(); ++r)
        g.setRowHeight(r, !one || r == *one + 1 ? dataRowTwips : 0);
    // The count captions are wider than the narrow cells of the one-row view at the grid's
    // size; they are shown whole.
    if (one) {
        for (int c = OkLess; c <= CheckCell; ++c)
            g.fitCellFont(0, c);
    }
    // The one-row view scrolls to its own row; the list view goes back to the rules' page.
    showTopRow(one ? *one + 1 : m_rules.topRow());
}

void UnloadDialog::showTopRow(int row)
{
    // With only the header row there is nothing to scroll; a top row below 1 is raised to 1, the
    // first data row.
    if (m_grid->rows() > 1)
        m_grid->setTopRow(qMax(row, 1));
}

void UnloadDialog::onJigGridClicked()
{
    // touchedIndex gives the rules index of the touched data row, or none; a touch outside any
    // column is ignored too.
    const std::optional<int> touched = touchedIndex(*m_grid);
    const int c = m_grid->mouseCol();
    if (!touched || c < 0)
        return;
    const int index = *touched;
    // The row is marked touched before any mode handling, so a comment added next goes to this
    // part even when the touch changed nothing.
    m_rules.touch(index);
    if (m_rules.quantityMode()) {
        onCountTouched(index, c);
        return;
    }
    // In a position jig only the Result cell changes anything. A kept part keeps its status
    // because cycleResult leaves it alone.
    if (c == Result) {
        m_rules.cycleResult(index);
        showPosition(index);
    }
}

void UnloadDialog::onCountTouched(int index, int col)
{
    using Count = UnloadDialogRules::Count;
    switch (col) {
    // Each case only tells the rules; their own checks skip kept rows and stop counts at 0.
    case Loaded: m_rules.showOneRow(index); break;
    case OkLess: m_rules.lowerCount(index, Count::Ok); break;
    case OkMore: m_rules.raiseCount(index, Count::Ok); break;
    case NgLess: m_rules.lowerCount(index, Count::Ng); break;
    case NgMore: m_rules.raiseCount(index, Count::Ng); break;
    case ReworkLess: m_rules.lowerCount(index, Count::Rework); break;
    case ReworkMore: m_rules.raiseCount(index, Count::Rework); break;
    case CheckCell: m_rules.checkRow(index, askOkCancel, plainMessage); break;
    // A touch on any other column leaves the row as it is drawn.
    default: return;
    }
    showCountRow(index);
    // Loaded opens the one-row view and a passed check closes it, so these two redraw the whole
    // view and not just the row.
    if (col == Loaded || col == CheckCell)
        showCountView();
}

UnloadPrompts UnloadDialog::prompts()
{
    const StationSettings &settings = m_context.settings;
    const Operator &signedOn = m_context.signedOn;
    UnloadPrompts p;
    p.quality = qualityDialogAsker(settings, window());
    p.ask = askOkCancel;
    p.tell = plainMessage;
    p.messageBox = ::messageBox;
    // The scrap and print callbacks hold references into the dialog's own context, so they stay
    // valid only while the dialog lives.
    p.scrap = [this, &settings, &signedOn](qint32 partId, const QString &mode) {
        runScrapAnalysis(settings, signedOn, ScrapRequest{partId, mode}, window());
    };
    p.print = [&settings](qint32 number, const QString &text) {
        return printlabel(settings, number, text);
    };
    // The Unload calls unloaded once the jig is off the line; onUnloaded then closes the dialog or
    // holds it open on the next steps.
    p.unloaded = [this](const QVector<NextStepEntry> &entries) { onUnloaded(entries); };
    return p;
}

void UnloadDialog::onUnload()
{
    runAction([this] {
        // The Unload's labels are one action's: a print server that does not answer is waited
        // for once.
        const PrintAction printing;
        // A new action for each press, placed by the station settings, the cell and the line last
        // given through setLine.
        UnloadAction action(m_db, UnloadPlace::of(m_context.settings, m_cell, m_line),
                            m_context.signedOn);
        const UnloadAction::Result result = action.unload(m_rules, prompts());
        // The jig as the dialog shows it is out of date: the list is read again, for the jig
        // to be opened afresh.
        if (result.outcome == UnloadAction::Outcome::AlreadyUnloaded
            || result.outcome == UnloadAction::Outcome::PartsChanged) {
            // Refused and Abandoned leave the dialog open on the same jig for another try;
            // Unloaded closes through onUnloaded.
            finish();
        }
    });
}

// The jig is off the line: its next steps stay in front until their "OK"; without any the
// dialog closes at once.
void UnloadDialog::onUnloaded(const QVector<NextStepEntry> &entries)
{
    if (entries.isEmpty()) {
        finish();
        return;
    }
    // The dialog stays open under the next-step frame; its OK reaches finish through the
    // connection made in the constructor.
    m_next->setEntries(entries);
    m_next->show();
    m_next->raise();
}

void UnloadDialog::onAddComment()
{
    runAction([this] {
        // The rules pick the part from the last touched row, or none. A refusal keeps the typed
        // comment for another try; only an accepted comment clears the box.
        const std::optional<QString> refusal =
            m_rules.addComment(m_context.signedOn, m_comment->text());
        if (refusal)
            plainMessage(*refusal);
        else
            m_comment->clear();
    });
}

void UnloadDialog::onCorrectColour()
{
    m_colours.start();
    m_colourFrame->show();
    m_colourFrame->raise();
}

void UnloadDialog::onSelectColour()
{
    runAction([this] {
        // select works on the jig the rules hold open. NoColour keeps the frame up for a choice;
        // every other outcome, including another station's change, closes the correction and the
        // dialog and reads the list again.
        const ColourCorrection::Outcome outcome = m_colours.select(m_rules);
        if (outcome == ColourCorrection::Outcome::NoColour) {
            ::messageBox(ColourCorrection::messageTitle(), ColourCorrection::noColourMessage());
            return;
        }
        if (outcome == ColourCorrection::Outcome::AlreadyUnloaded)
            plainMessage(UnloadAction::alreadyUnloadedMessage());
        else if (outcome == ColourCorrection::Outcome::PartsChanged)
            plainMessage(ColourCorrection::partsChangedMessage());
        m_colourFrame->hide();
        finish();
    });
}

// The dialog's way out after an Unload or a correction: hidden, and the list read again.
void UnloadDialog::finish()
{
    // Both frames are hidden with the dialog, so neither stays in front of the line list;
    // listChanged makes the list be read again.
    m_colourFrame->hide();
    m_next->hide();
    hide();
    emit listChanged();
}
