/*
 * Builds and drives the batch planner's main window. It has a counts panel for the batch at the
 * head of the plan and a grid of the coming batches. It has menus for how many jigs to show, for
 * moving to the next week and for recalculating load times, and two frames that lie over the top
 * left corner, one to confirm a load and one to change a part. Every planning decision goes to a
 * BatchPlanRules object over the plan database: the window gathers the operator's choices, calls
 * the rules through runAction and redraws from what the rules then hold. open() builds the window
 * and calls load(), which reads the plan place, opens the database, starts the rules and then
 * shows either the plan, with the timer running, or the week's no-data message. showPlan redraws
 * from the last getnextjigs, while showPlanRead is for plans the rules read again and in which
 * they may have lost their position.
 */
#include "tovranebatch.h"

#include "batchplanner/planplace.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/confirmation.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace {

// The screen's client area in twips: the change-part frame, laid over the whole screen, is
// the largest thing on it. The menu bar lies above it.
constexpr int clientWidth = 20295;
constexpr int clientHeight = 11055;
// The form is sized to the client area plus this bar, which buildMenus fixes at this height.
constexpr int menuHeight = 360;

// One minute a tick. The rules' tick() answers true only once in ten ticks, so a timed
// recalculation runs at most every ten minutes.
constexpr int timerInterval = 60000;

// The grid's columns: header and width in twips.
struct GridColumn
{
    const char *header;
    int width;
};
// The order must match GridColumnIndex: setgridup writes headers and widths by position, while
// showPlan writes cells by the enum, so reordering one list alone puts cells under the wrong
// headers.
constexpr GridColumn gridColumns[] = {
    {"Parts", 3000},  {"No of Jigs", 1100}, {"No of Parts", 1100},
    {"Colour", 1500}, {"Jig", 1000},        {"Cycle", 800},
    {"Instructions", 2200}, {"F'cast in", 2000}, {"Plan URN", 1000},
};
enum GridColumnIndex {
    partsColumn, jigsColumn, partsCountColumn, colourColumn, jigColumn, cycleColumn,
    instructionsColumn, fcastColumn, urnColumn
};

// The count buttons: index, caption and place; "<" left and ">" right of their column's
// boxes, on the rework row (top 1800) and the empty row (top 2760).
struct CountButton
{
    int index;
    const char *caption;
    int left;
    int top;
};
// The index is the button's slot in m_changenumber and the number pressCount hands to the rules,
// not its place in this table. For example, index 0 is the "<" at left 1440 on the rework row,
// left of column 0's boxes at 2520.
constexpr CountButton countButtons[] = {
    {0, "<", 1440, 1800},  {1, "<", 1440, 2760},  {4, ">", 4200, 1800},  {5, ">", 4200, 2760},
    {2, "<", 5280, 1800},  {3, "<", 5280, 2760},  {6, ">", 8040, 1800},  {7, ">", 8040, 2760},
    {11, "<", 9240, 1800}, {10, "<", 9240, 2760}, {9, ">", 12000, 1800}, {8, ">", 12000, 2760},
};
// The buttons of the second and third columns, shown with their column.
constexpr int column1Buttons[] = {2, 3, 6, 7};
// Buttons 0, 1, 4 and 5 belong to the first column and are never hidden. Only these two lists are
// hidden along with their columns in showPanel.
constexpr int column2Buttons[] = {8, 9, 10, 11};

// Lefts of the three count columns' boxes and titles. buildPanel titles column 0 "LH" and columns
// 1 and 2 "RH".
constexpr int columnLefts[CountsPanel::columns] = {2520, 6360, 10320};
constexpr int titleLefts[CountsPanel::columns] = {3000, 6600, 10560};

const QColor changeRed(255, 0, 0);
const QColor changeYellow(255, 255, 0);

QFont sansSerif(double size)
{
    return stationFont(QStringLiteral("MS Sans Serif"), size);
}

QString n(qint64 value)
{
    return QString::number(value);
}

// A text box the operator cannot type into. Its text stays black: the counts are read from
// across the cell.
QLineEdit *addBox(QWidget *parent, const QString &name, const QRect &twips, double size = 24,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFont(formFont(box, sansSerif(size)));
    box->setAlignment(alignment);
    // Disabled so that nothing can be typed in. A disabled box would normally grey its text, so
    // the palette's disabled text colour is set back to black.
    box->setEnabled(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    box->setPalette(palette);
    placeControl(box, twips.left(), twips.top(), twips.width(), twips.height());
    return box;
}

QComboBox *addList(QWidget *parent, const QString &name, const QRect &twips, double size,
                   bool editable = false)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->setFont(formFont(list, sansSerif(size)));
    list->setEditable(editable);
    // An editable combo box would otherwise add whatever is typed as a new item on Enter. NoInsert
    // keeps the items to the ones the code adds.
    if (editable)
        list->setInsertPolicy(QComboBox::NoInsert);
    placeControl(list, twips.left(), twips.top(), twips.width(), twips.height());
    return list;
}

QString elementName(const char *array, int index)
{
    // For example, elementName("myvirgin", 2) gives "myvirgin_2".
    return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
}

// The planner's start-up faults are said in its own message box.
std::unique_ptr<QDialog> plannerStopBox(const QString &message)
{
    return std::make_unique<MessageBox>(BatchPlanRules::title, message, QDialogButtonBox::Ok);
}

} // namespace

TovraneBatch *TovraneBatch::open()
{
    auto *form = new TovraneBatch;
    // load() can throw a Fault at any step, from reading the plan place to starting the rules. The
    // half-built window is then deleted, and nullptr tells the caller that nothing opened.
    try {
        form->load();
    } catch (const Fault &e) {
        delete form;
        // A wait for the database server that "OK" ended has said its message.
        if (!programStopped()) {
            writeStopMessage(e.message());
            execStopDialog(*plannerStopBox(e.message()));
        }
        return nullptr;
    }
    return form;
}

TovraneBatch::TovraneBatch()
{
    setObjectName(QStringLiteral("tovranebatch"));
    // Closing the window deletes it, so the pointer that open() returned must not be used after a
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kessivar -  Loading System"));
    setFont(sansSerif(8.25));
    sizeForm(this, clientWidth, clientHeight + menuHeight);
    buildMenus();
    buildControls();
}

TovraneBatch::~TovraneBatch() = default;

void TovraneBatch::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setFont(formFont(bar, sansSerif(10)));
    // Fixed at menuHeight so that the client's twip layout starts exactly where sizeForm made room
    // for it.
    bar->setFixedHeight(twipsToPixels(this, menuHeight));

    QMenu *show = bar->addMenu(QStringLiteral("Number of jigs to show"));
    show->setObjectName(QStringLiteral("menu_jigs"));
    auto *group = new QActionGroup(this);
    // Exclusive, so that only one count is checked at a time. The rules' default count starts
    // checked, and each action hands its own count to chooseJigsToShow.
    group->setExclusive(true);
    for (const int positions : BatchPlanRules::jigsToShow) {
        QAction *item = show->addAction(n(positions));
        item->setObjectName(elementName("menu_jigs", positions));
        item->setCheckable(true);
        item->setChecked(positions == BatchPlanRules::defaultJigsToShow);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, positions] {
            chooseJigsToShow(positions);
        });
        m_jigsToShow.append(item);
    }

    QMenu *move = bar->addMenu(QStringLiteral("Move to next weeks plan"));
    move->setObjectName(QStringLiteral("menu_move"));
    m_moveNextWeek = move->addAction(QStringLiteral("Move to next week"));
    m_moveNextWeek->setObjectName(QStringLiteral("menu_movenextweek"));

    QMenu *recal = bar->addMenu(QStringLiteral("Recalculate load times"));
    recal->setObjectName(QStringLiteral("menu_recal"));
    m_recalculate = recal->addAction(QStringLiteral("Recalculate load times"));
    m_recalculate->setObjectName(QStringLiteral("menu_recal_do"));
}

void TovraneBatch::buildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    // The panel comes first and the frames last. As later siblings the frames paint over the panel
    // when shown.
    buildPanel(client);

    m_load = addButton(client, QStringLiteral("Command1"), QStringLiteral("Load"), sansSerif(24),
                       {13440, 1800, 2535, 735});
    m_goBack = addButton(client, QStringLiteral("Command5"), QStringLiteral("Go back"),
                         sansSerif(24), {5280, 3720, 2175, 675});
    m_emptyreasonlist =
        addList(client, QStringLiteral("emptyreasonlist"), {12000, 3720, 4575, 675}, 24);
    m_changeload = new QCheckBox(QStringLiteral("Changed load"), client);
    m_changeload->setObjectName(QStringLiteral("changeload"));
    placeControl(m_changeload, 120, 120, 1935, 255);
    m_changeloadlist =
        addList(client, QStringLiteral("changeloadlist"), {120, 360, 2295, 420}, 12);
    // Hidden until "Changed load" is ticked: connectControls ties its visibility to that box's
    // clicked state.
    m_changeloadlist->hide();

    m_jiggrid = new FlexGrid(client);
    m_jiggrid->setObjectName(QStringLiteral("jiggrid"));
    placeControl(m_jiggrid, 240, 7080, 14895, 3255);
    // A week without a plan says so where the grid would be.
    m_nodata = addLabel(client, QStringLiteral("nodatamessage"), QString(), sansSerif(24),
                        LabelOption::PlainText | LabelOption::WordWrap,
                        {240, 7080, 14895, 3255});
    // The label shares the grid's rectangle. showNoData and showPlan each show one of the two and
    // hide the other.
    m_nodata->hide();

    m_changepart = addButton(client, QStringLiteral("changepart"), QStringLiteral("Change part"),
                             sansSerif(24), {18360, 240, 1935, 1335});
    m_changepart->hide();
    buildFrames(client);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Created stopped. load() starts the timer only when a plan is found, and showPlanRead starts
    // it if it is not running.
    m_timer->setInterval(timerInterval);
    connectControls();
}

void TovraneBatch::buildPanel(QWidget *client)
{
    addLabel(client, QStringLiteral("Label2"), QStringLiteral("Virgin"), sansSerif(18), {},
             {120, 1080, 1695, 735});
    addLabel(client, QStringLiteral("Label3"), QStringLiteral("Rework"), sansSerif(18), {},
             {120, 1920, 1935, 735});
    addLabel(client, QStringLiteral("Label4"), QStringLiteral("Empty"), sansSerif(18), {},
             {120, 2880, 1815, 735});
    const QStringList titles = {QStringLiteral("LH"), QStringLiteral("RH"), QStringLiteral("RH")};
    for (int c = 0; c < CountsPanel::columns; ++c) {
        m_columnTitles[c] = addLabel(client, elementName("Label1", c), titles.at(c),
                                     sansSerif(24), {}, {titleLefts[c], 120, 975, 615});
        const auto box = [&](const char *name, int top) {
            return addBox(client, elementName(name, c), {columnLefts[c], top, 1575, 735}, 24,
                          Qt::AlignCenter);
        };
        m_myvirgin[c] = box("myvirgin", 840);
        m_myrework[c] = box("myrework", 1800);
        m_myempty[c] = box("myempty", 2760);
    }
    for (const CountButton &b : countButtons) {
        m_changenumber[b.index] =
            addButton(client, elementName("changenumber", b.index), QLatin1String(b.caption),
                      sansSerif(24), {b.left, b.top, 975, 735});
    }
    addLabel(client, QStringLiteral("Label11"), QStringLiteral("No. of jigs"), sansSerif(18), {},
             {13200, 0, 2055, 615});
    m_mynojigs = addBox(client, QStringLiteral("mynojigs"), {13200, 720, 1935, 735});
    addLabel(client, QStringLiteral("Label5"), QStringLiteral("Part(s)"), sansSerif(24), {},
             {360, 3960, 3135, 735});
    m_myplandescription =
        addBox(client, QStringLiteral("myplandescription"), {360, 4560, 8655, 1095});
    addLabel(client, QStringLiteral("Label6"), QStringLiteral("Colour"), sansSerif(24), {},
             {9240, 3960, 3135, 735});
    m_mycolour = addBox(client, QStringLiteral("mycolour"), {9240, 4560, 5775, 1095});
    addLabel(client, QStringLiteral("Label7"), QStringLiteral("Instructions"), sansSerif(24), {},
             {360, 6000, 2775, 735});
    m_myinstructions =
        addBox(client, QStringLiteral("myinstructions"), {3240, 5880, 11775, 1095});
}

// The confirmation of a load and the change-part frame lie over the screen's top left corner
// when they show, so they are placed there from the start.
void TovraneBatch::buildFrames(QWidget *client)
{
    m_confirmframe = new QFrame(client);
    m_confirmframe->setObjectName(QStringLiteral("confirmframe"));
    m_confirmframe->setFrameShape(QFrame::Box);
    m_confirmframe->setAutoFillBackground(true);
    // 15255 by 6975 twips from the corner, which ends just above the grid's top at 7080, so the
    // grid stays in view under a confirmation.
    placeControl(m_confirmframe, 0, 0, 15255, 6975);
    m_confirmtext = addLabel(m_confirmframe, QStringLiteral("confirmtext"), QString(),
                             sansSerif(24), LabelOption::PlainText | LabelOption::WordWrap,
                             {720, 1080, 13095, 2175});
    QPushButton *ok = addButton(m_confirmframe, QStringLiteral("Command4"), QStringLiteral("OK"),
                                sansSerif(24), {6000, 4560, 2535, 1815});
    // OK only hides the frame, because the load was saved before the frame was shown.
    connect(ok, &QPushButton::clicked, m_confirmframe, &QWidget::hide);
    m_confirmframe->hide();

    m_newpartframe = new QGroupBox(QStringLiteral("Select a new product"), client);
    m_newpartframe->setObjectName(QStringLiteral("Newpartframe"));
    m_newpartframe->setFont(formFont(m_newpartframe, sansSerif(12)));
    setBackground(m_newpartframe, changeRed);
    // The full client width and nearly its full height (10935 of 11055), so while a part is chosen
    // the grid and panel beneath are covered.
    placeControl(m_newpartframe, 0, 0, 20295, 10935);
    addLabel(m_newpartframe, QStringLiteral("Label8"), QStringLiteral("Select a new part"),
             sansSerif(18), {}, {600, 600, 6000, 615});
    m_partlist = addList(m_newpartframe, QStringLiteral("partlist"), {600, 1320, 9000, 735}, 24);
    m_colourTitle = addLabel(m_newpartframe, QStringLiteral("Label9"),
                             QStringLiteral("Select a colour"), sansSerif(18), {},
                             {600, 2520, 6000, 615});
    // Editable, unlike the part list, yet with NoInsert. saveNewPart reads currentText, which for
    // an editable list is the typed text, so a colour with no products row comes back from
    // changePart as partNotFound.
    m_colourlist = addList(m_newpartframe, QStringLiteral("colourlist"), {600, 3240, 9000, 735},
                           24, true);
    addLabel(m_newpartframe, QStringLiteral("Label10"), QStringLiteral("Selected Jig"),
             sansSerif(18), {}, {10800, 600, 4000, 615});
    m_selectedjig =
        addBox(m_newpartframe, QStringLiteral("selectedjig"), {10800, 1320, 6000, 735});
    m_saveNewPart = addButton(m_newpartframe, QStringLiteral("Command2"),
                              QStringLiteral("Save new part"), sansSerif(24),
                              {600, 5040, 4575, 1335});
    m_cancelNewPart = addButton(m_newpartframe, QStringLiteral("Command3"),
                                QStringLiteral("Cancel"), sansSerif(24), {5760, 5040, 4575, 1335});
    m_newpartframe->hide();
}

void TovraneBatch::connectControls()
{
    // Each lambda captures the button's slot, the same number countButtons gave it.
    for (int index = 0; index < int(m_changenumber.size()); ++index) {
        connect(m_changenumber[index], &QPushButton::clicked, this,
                [this, index] { pressCount(index); });
    }
    // The tick drives the list's visibility directly. Unticking hides the list but keeps its
    // current item.
    connect(m_changeload, &QCheckBox::clicked, m_changeloadlist, &QWidget::setVisible);
    connect(m_load, &QPushButton::clicked, this, &TovraneBatch::loadBatch);
    connect(m_goBack, &QPushButton::clicked, this, &TovraneBatch::goBack);
    connect(m_timer, &QTimer::timeout, this, &TovraneBatch::timerTick);
    // The message follows whenever the action ran without fault, whether or not recalcintimes
    // found anything to time.
    connect(m_recalculate, &QAction::triggered, this, [this] {
        if (recalculate())
            messageBox(QStringLiteral("Paint Plan"), BatchPlanRules::recalculated);
    });
    connect(m_moveNextWeek, &QAction::triggered, this, &TovraneBatch::moveNextWeek);
    connect(m_changepart, &QPushButton::clicked, this, &TovraneBatch::openNewPart);
    // activated fires only on the operator's pick and not on setCurrentIndex, so openNewPart's
    // reset to the first item does not reload colours.
    connect(m_partlist, qOverload<int>(&QComboBox::activated), this, &TovraneBatch::choosePart);
    connect(m_saveNewPart, &QPushButton::clicked, this, &TovraneBatch::saveNewPart);
    // Cancel only hides the frame. Both lists keep their contents until openNewPart resets them.
    connect(m_cancelNewPart, &QPushButton::clicked, m_newpartframe, &QWidget::hide);
}

void TovraneBatch::load()
{
    // Faults from here up to the rules' start go back to open(), which shows them and drops the
    // window.
    const PlanPlace place = readPlanPlace();
    setWindowTitle(QStringLiteral("Kessivar - Loading System - Line ") + place.myline);
    // After a power cut the planner's machine may start before the plan database's server.
    openWhenServerAnswers([&] { m_db = openPlanDb(place.folder); }, plannerStopBox);
    m_rules = std::make_unique<BatchPlanRules>(*m_db, place.myline);
    const PlannerStart start = m_rules->start();
    // These lists are filled once here and never refilled while the window lives.
    m_emptyreasonlist->addItems(start.emptyreasons);
    m_changeloadlist->addItems(start.changereasons);
    m_partlist->addItems(start.parts);
    // A week without a plan leaves the timer stopped and the grid unset. A later move or read sets
    // them up through showPlanRead.
    if (start.noData) {
        messageBox(BatchPlanRules::title, *start.noData);
        showNoData(*start.noData);
        return;
    }
    setgridup();
    m_rules->getnextjigs();
    showPlan();
    m_timer->start();
}

void TovraneBatch::setgridup()
{
    // The grid is reset to its header row alone, with every column's header and width from
    // gridColumns.
    m_jiggrid->setCols(int(std::size(gridColumns)));
    m_jiggrid->setRows(1);
    for (int c = 0; c < int(std::size(gridColumns)); ++c) {
        m_jiggrid->setText(0, c, QLatin1String(gridColumns[c].header));
        m_jiggrid->setColWidth(c, gridColumns[c].width);
    }
}

// The screen of a week without planned jigs: the message stands where the grid would be, and
// the panel shows no batch.
void TovraneBatch::showNoData(const QString &message)
{
    m_jiggrid->hide();
    m_nodata->setText(message);
    m_nodata->show();
    showPanel();
}

// The grid and the panel as the last getnextjigs read them; the reason controls start again.
void TovraneBatch::showPlan()
{
    m_nodata->hide();
    m_jiggrid->show();
    // Repainting is held off while the rows are added and turned back on after, so the grid paints
    // once.
    m_jiggrid->setRedraw(false);
    // Back to the header row, so each showPlan rebuilds every batch row from the rules' current
    // list.
    m_jiggrid->setRows(1);
    for (const BatchRow &batch : m_rules->batches()) {
        const int r = m_jiggrid->addRow();
        m_jiggrid->setText(r, partsColumn, batch.description);
        m_jiggrid->setText(r, colourColumn, batch.colour);
        m_jiggrid->setText(r, instructionsColumn, batch.instructionsCell());
        m_jiggrid->setText(r, partsCountColumn, n(batch.parts));
        m_jiggrid->setText(r, cycleColumn, n(batch.cycle));
        m_jiggrid->setText(r, jigColumn, n(batch.jignumber));
        m_jiggrid->setText(r, jigsColumn, n(batch.ofnumber));
        m_jiggrid->setText(r, fcastColumn, batch.fcastinText());
        m_jiggrid->setText(r, urnColumn, n(batch.planUrn));
        // An instruction cell is coloured only for a jig change: yellow for a trolley change, red
        // for any other kind.
        if (batch.change != JigChange::None) {
            m_jiggrid->setCellBackColor(
                r, instructionsColumn,
                batch.change == JigChange::Trolley ? changeYellow : changeRed);
        }
    }
    m_jiggrid->setRedraw(true);
    showPanel();
    // The planner's choices for the batch he is loading stay while it heads the plan.
    if (!m_rules->headIsNew()) {
        m_emptyreasonlist->setVisible(m_rules->hasEmpties());
        return;
    }
    // A new head batch starts the changed-load tick, its reason list and the empty reason afresh,
    // at the first item and hidden.
    m_changeload->setChecked(false);
    m_changeloadlist->hide();
    m_emptyreasonlist->setCurrentIndex(0);
    m_emptyreasonlist->hide();
}

// The plan where the rules stand after they read it again: the grid, or a week without a plan.
// A screen that shows a week's plan keeps its times current.
void TovraneBatch::showPlanRead()
{
    // Without a position the rules found no head for the week. The grid stays hidden under the
    // week's message and the timer is left as it is.
    if (!m_rules->positioned()) {
        showNoData(BatchPlanRules::noDataMessage(m_rules->week()));
        return;
    }
    setgridup();
    showPlan();
    // Started only when stopped, because QTimer::start would begin the running minute again.
    if (!m_timer->isActive())
        m_timer->start();
}

// A number of the panel; blank while it shows no batch.
QString TovraneBatch::panelNumber(qint64 value) const
{
    // For example, a panel that shows no batch leaves a count box empty instead of showing 0.
    return m_rules->panel().showsBatch() ? n(value) : QString();
}

void TovraneBatch::showCounts()
{
    const CountsPanel &panel = m_rules->panel();
    for (int c = 0; c < CountsPanel::columns; ++c) {
        m_myvirgin[c]->setText(panelNumber(panel.virgin[c]));
        m_myrework[c]->setText(panelNumber(panel.rework[c]));
        m_myempty[c]->setText(panelNumber(panel.empty[c]));
    }
}

// The panel of the batch the screen stands on; of none, blank.
void TovraneBatch::showPanel()
{
    const CountsPanel &panel = m_rules->panel();
    m_mynojigs->setText(panelNumber(panel.nojigs));
    showCounts();
    const auto showColumn = [this](int c, bool shown, const int(&buttons)[4]) {
        m_myvirgin[c]->setVisible(shown);
        m_myrework[c]->setVisible(shown);
        m_myempty[c]->setVisible(shown);
        for (const int b : buttons)
            m_changenumber[b]->setVisible(shown);
    };
    // Column 2 hides with its own title. Column 1 also hides the titles of columns 0 and 1, so a
    // one-sided jig shows its counts in column 0 with no title.
    showColumn(2, panel.column2Shown, column2Buttons);
    m_columnTitles[2]->setVisible(panel.column2Shown);
    showColumn(1, panel.column1Shown, column1Buttons);
    // "LH" and "RH" only mean something while the jig has two sides.
    m_columnTitles[1]->setVisible(panel.column1Shown);
    m_columnTitles[0]->setVisible(panel.column1Shown);
    m_myplandescription->setText(panel.plandescription);
    m_mycolour->setText(panel.colour);
    m_myinstructions->setText(panel.instructions);
}

void TovraneBatch::chooseJigsToShow(int positions)
{
    m_rules->setNumjigstoshow(positions);
    // Without a position there is no plan to show; the week's message stays.
    if (!m_rules->positioned())
        return;
    runAction([this] {
        m_rules->getnextjigs();
        showPlan();
    });
}

// After an action that failed the plan is read again, as another planner may have moved it.
void TovraneBatch::refreshAfterFault()
{
    runAction([this] {
        m_rules->readPlanAgain();
        showPlanRead();
    });
}

// A refusal: its message, and the plan as read again when the refusal found it changed.
void TovraneBatch::showRefusal(const PlanAction &refusal)
{
    plainMessage(refusal.message);
    if (refusal.readAgain)
        showPlanRead();
}

void TovraneBatch::pressCount(int index)
{
    // A press that the rules refuse changes nothing on screen.
    if (!m_rules->changenumber(index))
        return;
    showCounts();
    // The empty-reason list is shown exactly while the rules count empties.
    m_emptyreasonlist->setVisible(m_rules->hasEmpties());
}

void TovraneBatch::loadBatch()
{
    // The changed-load reason is read even when the box is unticked. The rules get the tick as
    // well.
    const LoadChoice choice{m_changeload->isChecked(), m_changeloadlist->currentText(),
                            m_emptyreasonlist->currentText()};
    PlanAction loaded;
    // After a fault the database may have changed, so the plan is read again. A refusal carries
    // its own message instead.
    if (!runAction([&] { loaded = m_rules->load(choice); })) {
        refreshAfterFault();
        return;
    }
    if (loaded.outcome == PlanAction::Outcome::Refused) {
        showRefusal(loaded);
    } else {
        m_confirmtext->setText(loaded.confirmtext);
        m_confirmframe->show();
        // Raised because the change-part frame, created later, would otherwise lie above it.
        m_confirmframe->raise();
        showPlan();
    }
}

void TovraneBatch::goBack()
{
    // Past the end of the plan, and on a week whose rows are all loaded, the line's last batch
    // can still go back.
    if (!askOkCancel(QStringLiteral("Return to previous batch?")))
        return;
    // Taken before the call, because going back can give the rules a position they lacked. The
    // grid must then be set up afresh through showPlanRead instead of only refilled.
    const bool hadPosition = m_rules->positioned();
    PlanAction returned;
    if (!runAction([&] { returned = m_rules->goBack(); })) {
        refreshAfterFault();
        return;
    }
    if (returned.outcome == PlanAction::Outcome::Refused)
        showRefusal(returned);
    else if (hadPosition)
        showPlan();
    else
        showPlanRead();   // the grid again, where the week's message stood
}

// The menu's recalculation.
bool TovraneBatch::recalculate()
{
    return runAction([this] {
        if (m_rules->recalcintimes())
            showPlan();
    });
}

void TovraneBatch::timerTick()
{
    // On nine ticks in ten this returns without touching the database.
    if (!m_rules->tick())
        return;
    // The caption tells of a recalculation only once it is done, at the time it was made: a
    // server that cannot be reached is waited for under the timer's message.
    QDateTime started;
    // Run through m_timerAction instead of runAction. done reports that the work finished, and
    // only then is the caption set, with the time the work began.
    const bool done = m_timerAction.run([this, &started] {
        started = Clock::now();
        if (m_rules->recalcOnTimer())
            showPlan();
    });
    if (done)
        setWindowTitle(BatchPlanRules::recalculatedCaption(started));
}

void TovraneBatch::moveNextWeek()
{
    const QString &title = BatchPlanRules::title;
    if (!messageBoxOkCancel(title, QStringLiteral("Are you sure you want to move to next week ?")))
        return;
    // The move goes from the week this screen shows.
    const qint64 from = m_rules->week();
    // weekAfter wraps 52 to 1 and otherwise adds one, so week 10 moves to 11.
    qint64 week = BatchPlanRules::weekAfter(from);
    // For the week that asksForWeek52 picks, the operator decides: OK gives week 1 and Cancel
    // gives 52.
    if (BatchPlanRules::asksForWeek52(from)) {
        week = messageBoxOkCancel(title, QStringLiteral("Currently in Week 51 - Move to week 1? "
                                                        "(press cancel if you are loading week "
                                                        "52)"))
            ? 1
            : 52;
    }
    WeekMove move;
    // On a fault the screen is left as it stood, and the plan is not read again.
    if (!runAction([&] { move = m_rules->moveToWeek(week); }))
        return;
    // Another planner moved the line's week first, and moveToWeek has already read the plan again,
    // so the screen only redraws.
    if (!move.moved) {
        messageBox(title, move.message);
        showPlanRead();
        return;
    }
    // Information only: whether the operator presses OK or Cancel, the week has moved.
    messageBoxOkCancel(title, QStringLiteral("Moved to week %1").arg(week));
    // The new week may have no plan. Its message then takes the grid's place and the timer is left
    // as it is.
    if (move.noData) {
        messageBox(title, *move.noData);
        showNoData(*move.noData);
        return;
    }
    showPlanRead();
}

// "Change part": the frame over the screen, with no product chosen yet.
void TovraneBatch::openNewPart()
{
    if (!askOkCancel(QStringLiteral("Are you sure you want to modify the part on this position?")))
        return;
    // Back to the first part without running choosePart, which fires only on the operator's pick,
    // so the colour list stays hidden until a part is chosen.
    m_partlist->setCurrentIndex(0);
    m_colourlist->hide();
    m_colourTitle->hide();
    m_selectedjig->clear();
    // Put back in the client's corner each time. raise lifts it over an open confirmation.
    m_newpartframe->move(0, 0);
    m_newpartframe->show();
    m_newpartframe->raise();
}

void TovraneBatch::choosePart()
{
    const QString description = m_partlist->currentText();
    // The prompt item names no product, so the colour list is left as it was.
    if (description == BatchPlanRules::choosePart)
        return;
    ProductChoice choice;
    if (!runAction([&] { choice = m_rules->chooseProduct(description); }))
        return;
    // Refilled and shown even when no product row was found. Its first item is chooseProduct's
    // colour prompt, so saveNewPart refuses until a colour is picked.
    m_colourlist->clear();
    m_colourlist->addItems(choice.colours);
    m_colourlist->setCurrentIndex(0);
    m_colourlist->show();
    m_colourTitle->show();
    if (!choice.found) {
        messageBoxOkCancel(BatchPlanRules::title, BatchPlanRules::partNotFound);
        return;
    }
    // A product without a jig type comes back as noJig. The operator is warned, yet the part can
    // still be saved.
    if (choice.jigtype == BatchPlanRules::noJig)
        messageBoxOkCancel(BatchPlanRules::title, BatchPlanRules::noJigSetup);
    m_selectedjig->setText(choice.jigtype);
}

void TovraneBatch::saveNewPart()
{
    const QString description = m_partlist->currentText();
    const QString colour = m_colourlist->currentText();
    // Checked before the question, so the operator is never asked to confirm a choice that
    // changePart would refuse at once.
    if (!BatchPlanRules::partAndColourChosen(description, colour)) {
        plainMessage(BatchPlanRules::choosePartAndColour);
        return;
    }
    if (!askOkCancel(QStringLiteral("Are you sure you want to modify the part on this position?")))
        return;
    PlanAction changed;
    if (!runAction([&] { changed = m_rules->changePart(description, colour); }))
        return;
    // The frame stays open for another choice, unless the plan under it was read again.
    if (changed.outcome == PlanAction::Outcome::Refused) {
        // A plan read again means the frame's choices were made against a head row that changed,
        // so the frame closes. A refusal such as a missing product row keeps it open.
        if (changed.readAgain)
            m_newpartframe->hide();
        showRefusal(changed);
        return;
    }
    // Done means changePart has already run getnextjigs, so showPlan draws the changed head row.
    showPlan();
    m_newpartframe->hide();
}
