#include "loadscreen.h"

#include "downtimeframe.h"
#include "loaddialog.h"

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/confirmation.h"
#include "startup/router.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

LoadScreen::LoadScreen(const WorkContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("load1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("tovrane"));
    setFont(stationFont(QStringLiteral("MS Sans Serif"), 18));
    makeWhite(this);
    sizeForm(this, 20175, 11055);
    buildControls();
    runScreenLoad([this] { load(); });
    setWindowState(Qt::WindowMaximized);
}

LoadScreen::~LoadScreen()
{
    // The frames work on the connection and the rules; they go before them.
    delete m_dialog;
    delete m_downtime;
}

void LoadScreen::buildControls()
{
    const QFont big = stationFont(QStringLiteral("Arial"), 18, true);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("loadgrid"));
    placeControl(m_grid, 0, 0, 19935, 9495);
    connect(m_grid, &FlexGrid::clicked, this, &LoadScreen::onPlanGridClicked);

    // Only the paging buttons have a face of their own; the others take the screen's.
    QPushButton *empties =
        addButton(this, "Command17", "Review Empties", std::nullopt, {4200, 9720, 2775, 495});
    QPushButton *refreshButton =
        addButton(this, "Command1", "Refresh", std::nullopt, {4200, 10320, 2775, 435});
    m_addJigs = addButton(this, "Command14", "Add Jigs", std::nullopt, {9960, 9720, 2655, 495});
    QPushButton *logOff =
        addButton(this, "Command16", "Log off", std::nullopt, {9960, 10320, 2655, 495});
    QPushButton *up = addButton(this, "Command2", "Up", big, {13560, 9960, 855, 615});
    QPushButton *down = addButton(this, "Command3", "Down", big, {14640, 9960, 1575, 615});

    m_pageLabel = addLabel(this, "Label1", QString(), big, {}, {7200, 9960, 3855, 615});
    makeWhite(m_pageLabel);
    // Labels lie beneath the buttons they overlap, so the buttons stay whole and touchable.
    m_pageLabel->lower();

    addLogoPicture(this, 10080);
    const QFont logoFont = stationFont(QStringLiteral("Century Gothic"), 26.25, true);
    const struct { const char *name; const char *text; int left; QColor colour; } logo[] = {
        {"Label6", "Floor", 16920, QColor(0, 0, 255)},
        {"Label7", "Tracker", 18360, QColor(192, 0, 0)},
    };
    for (const auto &part : logo) {
        QLabel *label =
            addLabel(this, part.name, part.text, logoFont, {}, {part.left, 9960, 1935, 615});
        setColours(label, part.colour, Qt::white);
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &LoadScreen::onTimer);

    connect(refreshButton, &QPushButton::clicked, this,
            [this] { runAction([this] { refresh(); }); });
    connect(up, &QPushButton::clicked, this, [this] {
        m_pager.up(*m_grid);
        dopages();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        m_pager.down(*m_grid);
        dopages();
    });
    connect(logOff, &QPushButton::clicked, this, &QWidget::close);
    connect(m_addJigs, &QPushButton::clicked, this, &LoadScreen::addJigsRequested);
    connect(empties, &QPushButton::clicked, this, &LoadScreen::reviewEmptiesRequested);
}

void LoadScreen::load()
{
    const QDateTime openedAt = Clock::now();
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_cell = start.mycell;
    m_rules = std::make_unique<LoadScreenRules>(*m_db, m_cell, m_context.signedOn, openedAt,
                                                m_context.settings.gridmode);

    m_dialog = new LoadDialog(this, *m_db, m_cell, m_context.signedOn);
    connect(m_dialog, &LoadDialog::loadFinished, this, &LoadScreen::onJigLoaded);
    connect(m_dialog, &LoadDialog::recalcRequested, this, &LoadScreen::onRecalc);
    m_downtime = new DowntimeFrame(this, *m_rules);
    // The relabel right decides "Add Jigs" whether or not the rest of the load completes.
    m_addJigs->setEnabled(m_context.signedOn.canrelabel);

    // The queue is shown even when the line has no settings row.
    refresh();
    const bool found = m_rules->readSettings();
    m_dialog->setReasons(m_rules->lossReasons());
    m_downtime->setReasons(m_rules->downtimeReasons());
    if (!found) {
        plainMessage(cellNotFoundMessage(m_cell));
        return;
    }
    setTextColour(m_dialog->logoLabel(), QColor(40, 40, 255));
    setTextColour(m_downtime->minutesLabel(), QColor(40, 40, 255));

    m_timer->start(60000);
}

Db &LoadScreen::db()
{
    return *m_db;
}

LoadScreenRules &LoadScreen::rules()
{
    return *m_rules;
}

const LineSettings &LoadScreen::lineSettings() const
{
    return m_rules->settings();
}

int LoadScreen::interval() const
{
    return m_rules->settings().interval;
}

FlexGrid *LoadScreen::planGrid() const
{
    return m_grid;
}

void LoadScreen::refresh()
{
    fillPlanGrid(*m_grid, m_rules->readQueue(), m_rules->queue().style());
    m_pager.reset(*m_grid);
    dopages();
}

void LoadScreen::dopages()
{
    m_pageLabel->setText(m_pager.caption(*m_grid));
}

void LoadScreen::onPlanGridClicked()
{
    // Only a touch on a listed jig chooses it; the header row and an empty queue choose
    // nothing.
    const std::optional<int> index = touchedIndex(*m_grid);
    if (!index || m_grid->mouseCol() < 0)
        return;
    // While a jig is open or a stop is being recorded no other jig is chosen.
    if (m_dialog->isVisible() || m_downtime->isVisible())
        return;
    const std::optional<PlanPick> pick = m_rules->pick(*index);
    if (!pick)
        return;
    m_savedCaption = m_pageLabel->text();
    runAction([&] { m_dialog->openFor(*pick, m_rules->settings().skipcheck); });
}

void LoadScreen::onJigLoaded(bool planMoved)
{
    if (!planMoved) {
        refresh();
        return;
    }
    if (const auto question = m_rules->jigLoaded(Clock::now()))
        m_downtime->ask(question->caption);
    // The operator stays on the page the jig was chosen from.
    const int position = m_pager.position();
    refresh();
    m_pager.setPosition(position);
    if (m_grid->rows() > 1)
        m_grid->setTopRow(position);
    m_pageLabel->setText(m_savedCaption);
}

void LoadScreen::onRecalc()
{
    runAction([this] {
        const QString message = m_rules->recalcMessage(m_rules->recalctimes());
        if (!message.isEmpty())
            plainMessage(message);
    });
}

void LoadScreen::onTimer()
{
    const LoadScreenRules::Tick t = m_rules->tick();
    setWindowTitle(QString::number(t.shown));
    // Another station holding the line lock only means nothing is written this time.
    if (t.recalcDue)
        m_timerAction.run([this] { m_rules->recalcOnTimer(); });
}

void LoadScreen::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    // The screen cannot refuse to close. A stop of the line that its downtime question still
    // asks about is recorded rather than lost; answers held in the load dialog belong to a
    // Load that never happened and go with it.
    if (m_rules)
        runAction([this] { m_rules->settleDowntime(); });
    QWidget::closeEvent(event);
    QTimer::singleShot(0, [] { ScreenRouter::backtologin(); });
}
