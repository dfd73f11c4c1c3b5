#include "unloadscreen.h"

#include "unloaddialog.h"

#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "startup/actions.h"
#include "startup/confirmation.h"
#include "startup/router.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The screen's place in twips: the line list reaches furthest right, the unload dialog lowest.
constexpr int screenWidth = 20535;
constexpr int screenHeight = 11055;
constexpr int tickMilliseconds = 60000;

// The unloading screen's timer count is not started afresh when the screen opens again: a
// recalculation falls due every fifth minute of the station's unloading, over sign-ins.
RecalcTicks &stationTicks()
{
    static RecalcTicks ticks;
    return ticks;
}

const QColor titleBlue(0, 0, 255);
const QColor titleRed(192, 0, 0);
const QColor dialogBlue(40, 40, 255);

QFont titleFont()
{
    return stationFont(QStringLiteral("Century Gothic"), 26.25, true);
}

QFrame *addFrame(QWidget *parent, const char *name, const QRect &twips)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    makeWhite(frame);
    placeControl(frame, twips.left(), twips.top(), twips.width(), twips.height());
    frame->hide();
    return frame;
}

} // namespace

UnloadScreen::UnloadScreen(const WorkContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("unload1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Paint Unload"));
    setFont(stationFont(QStringLiteral("MS Sans Serif"), 18));
    makeWhite(this);
    sizeForm(this, screenWidth, screenHeight);
    buildControls();
    runScreenLoad([this] { load(); });
    setWindowState(Qt::WindowMaximized);
}

UnloadScreen::~UnloadScreen() = default;

void UnloadScreen::buildControls()
{
    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("loadgrid"));
    placeControl(m_grid, 600, 240, 19935, 9495);
    connect(m_grid, &FlexGrid::clicked, this, &UnloadScreen::onListTouched);

    QPushButton *logOff =
        addButton(this, "Command16", "Log off", std::nullopt, {3960, 9720, 2655, 495});
    QPushButton *refreshButton =
        addButton(this, "Command1", "Refresh", std::nullopt, {6720, 9720, 2175, 495});
    m_reprint = addButton(this, "Command14", "Reprint", std::nullopt, {3960, 10320, 2535, 495});
    m_reprint->setEnabled(false);
    QPushButton *up = addButton(this, "Command2", "Up", std::nullopt, {13080, 9960, 855, 615});
    QPushButton *down =
        addButton(this, "Command3", "Down", std::nullopt, {14160, 9960, 1575, 615});

    m_pageLabel = addLabel(this, "Label1", QString(), std::nullopt, {}, {8880, 10200, 3855, 615});
    makeWhite(m_pageLabel);
    // Labels lie beneath the buttons they overlap, so the buttons stay whole and touchable.
    m_pageLabel->lower();

    addLogoPicture(this, 9960);
    QLabel *paint = addLabel(this, "Label6", QStringLiteral("paint"), titleFont(), {},
                             {16080, 10080, 1455, 615});
    setColours(paint, titleBlue, Qt::white);
    QLabel *unload = addLabel(this, "Label7", QStringLiteral("Unload"), titleFont(), {},
                              {17520, 10080, 1815, 615});
    setColours(unload, titleRed, Qt::white);

    buildReprintFrame();

    connect(refreshButton, &QPushButton::clicked, this, [this] { act([this] { refresh(); }); });
    connect(up, &QPushButton::clicked, this, [this] {
        m_pager.up(*m_grid);
        dopages();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        m_pager.down(*m_grid);
        dopages();
    });
    connect(m_reprint, &QPushButton::clicked, this, [this] { act([this] { showReprint(); }); });
    connect(logOff, &QPushButton::clicked, this, &QWidget::close);
}

// The past unloads: a view only; "Reprint jig" has nothing to do yet and stays disabled.
void UnloadScreen::buildReprintFrame()
{
    m_reprintFrame = addFrame(this, "rlframe", {0, 0, 20175, 9615});
    m_reprintGrid = new FlexGrid(m_reprintFrame);
    m_reprintGrid->setObjectName(QStringLiteral("rlgrid"));
    placeControl(m_reprintGrid, 480, 480, 16560, 9000);

    QPushButton *reprintJig = addButton(m_reprintFrame, "Command15", "Reprint jig", std::nullopt,
                                        {17160, 3000, 2655, 495});
    reprintJig->setEnabled(false);
    QPushButton *up =
        addButton(m_reprintFrame, "Command18", "Up", std::nullopt, {18480, 4680, 855, 615});
    QPushButton *down =
        addButton(m_reprintFrame, "Command17", "Down", std::nullopt, {18000, 5880, 1575, 615});
    QPushButton *hide =
        addButton(m_reprintFrame, "Command19", "Hide", std::nullopt, {17880, 8160, 1695, 615});

    connect(up, &QPushButton::clicked, this, [this] { m_reprintPager.up(*m_reprintGrid); });
    connect(down, &QPushButton::clicked, this, [this] { m_reprintPager.down(*m_reprintGrid); });
    connect(hide, &QPushButton::clicked, m_reprintFrame, &QWidget::hide);
}

void UnloadScreen::load()
{
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    const QString cell = start.mycell;
    m_rules = std::make_unique<UnloadScreenRules>(*m_db, cell, m_context.settings.gridmode,
                                                  &stationTicks());
    // The unload dialog lies over the line list and the past unloads; it carries the timer.
    m_dialog = new UnloadDialog(this, *m_db, cell, m_context);
    connect(m_dialog, &UnloadDialog::listChanged, this, [this] { act([this] { refresh(); }); });
    connect(m_dialog, &UnloadDialog::recalcRequested, this, &UnloadScreen::onRecalc);
    m_timer = new QTimer(m_dialog);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &UnloadScreen::onTimer);
    // The relabel right decides "Reprint" whether or not the rest of the load completes.
    m_reprint->setEnabled(m_context.signedOn.canrelabel);
    setTextColour(m_dialog->logoLabel(), dialogBlue);
    m_dialog->loadColours();

    // The line list is shown even when the line has no settings row.
    refresh();
    if (!m_rules->readSettings()) {
        plainMessage(cellNotFoundMessage(cell));
        return;
    }
    m_dialog->setLine(m_rules->settings());
    m_timer->start(tickMilliseconds);
}

UnloadScreenRules &UnloadScreen::rules()
{
    return *m_rules;
}

UnloadDialog &UnloadScreen::dialog()
{
    return *m_dialog;
}

void UnloadScreen::refresh()
{
    fillPlanGrid(*m_grid, m_rules->readLineList(), m_rules->lineList().style());
    m_pager.reset(*m_grid);
    dopages();
}

void UnloadScreen::dopages()
{
    m_pageLabel->setText(m_pager.caption(*m_grid));
}

void UnloadScreen::onListTouched()
{
    // Only a touch on a listed jig opens it; the header row and an empty list open nothing.
    const std::optional<int> index = touchedIndex(*m_grid);
    if (!index || m_grid->mouseCol() < 0 || m_dialog->isVisible())
        return;
    const std::optional<PlanPick> pick = m_rules->pick(*index);
    if (!pick)
        return;
    const UnloadPick jig{pick->planId, pick->jigId, pick->batchtype, pick->comment,
                         pick->jig};
    act([this, &jig] { m_dialog->openFor(jig); });
}

void UnloadScreen::showReprint()
{
    fillPlanGrid(*m_reprintGrid, m_rules->readPastUnloads(), m_rules->pastUnloads().style());
    m_reprintPager.reset(*m_reprintGrid);
    m_reprintFrame->show();
}

void UnloadScreen::act(const std::function<void()> &action, bool onTimer)
{
    ++m_actions;
    const auto done = qScopeGuard([this] { --m_actions; });
    if (onTimer)
        m_timerAction.run(action);
    else
        runAction(action);
}

bool UnloadScreen::busy() const
{
    // The recalculation waits while the operator works on a jig or answers a dialog.
    return m_actions > 0 || (m_dialog && m_dialog->isVisible())
           || QApplication::activeModalWidget();
}

void UnloadScreen::onRecalc()
{
    act([this] {
        const QString message = m_rules->recalcMessage(m_rules->recalctimes());
        if (!message.isEmpty())
            plainMessage(message);
    });
}

void UnloadScreen::onTimer()
{
    // Another station holding the line lock only means nothing is written this time.
    if (m_rules->tick(busy()))
        act([this] { m_rules->recalcOnTimer(); }, true);
}

void UnloadScreen::closeEvent(QCloseEvent *event)
{
    if (m_timer)
        m_timer->stop();
    QWidget::closeEvent(event);
    QTimer::singleShot(0, [] { ScreenRouter::backtologin(); });
}
