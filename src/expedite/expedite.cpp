#include "expedite.h"

#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// The screen in twips: six of the nine grids fit beside each other; "<<" and ">>" bring the
// others in.
constexpr int screenWidth = 20295;
constexpr int screenHeight = 11055;
constexpr int gridTop = 120;
constexpr int gridWidth = 3255;
constexpr int gridHeight = 10215;
constexpr int timerInterval = 60000;

// The notice that the figures are not current stands across the top of the grids, as high as
// its words need, up to a third of the grids' height: a longer reason is shown smaller. The
// grids stand below it and keep their bottom, so every row still scrolls into view.
constexpr int noticeLeft = 120;
constexpr int noticeWidth = screenWidth - 2 * noticeLeft;
constexpr int noticeMinHeight = 615;
constexpr int noticeMaxHeight = gridHeight / 3;
constexpr int noticeGap = 60;

// Columns of a family grid: the colour or code, the four stock areas, then the car's id and
// place in the build order, kept out of sight.
constexpr int areaCol = 1;
constexpr int carIdCol = 5;
constexpr int sequenceCol = 6;
constexpr int gridCols = 7;

const QColor yellow(255, 255, 0);
const QColor cyan(0, 255, 255);
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);

// "Be" heads the units being polished, "Po" those unloaded from the line.
const char *const areaCaptions[stockAreaCount] = {"Mz", "Be", "Po", "Ld"};

QFont largeFont()
{
    return stationFont(QStringLiteral("MS Sans Serif"), 24, true);
}

QFont noticeFont()
{
    return stationFont(QStringLiteral("MS Sans Serif"), 18, true);
}

} // namespace

ExpediteScreen::ExpediteScreen(const WorkContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("expedite"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Expedite screen"));
    setFont(stationFont(QStringLiteral("MS Sans Serif"), 8.25));
    makeWhite(this);
    sizeForm(this, screenWidth, screenHeight);
    buildControls();
    runScreenLoad([this] { load(); });
    setWindowState(Qt::WindowMaximized);
}

ExpediteScreen::~ExpediteScreen() = default;

void ExpediteScreen::buildControls()
{
    for (int k = 0; k < ExpediteBoard::familyCount; ++k) {
        auto *grid = new FlexGrid(this);
        grid->setObjectName(QStringLiteral("exgrid_%1").arg(k));
        grid->setGridFontName(QStringLiteral("MS Sans Serif"));
        grid->setGridFontSize(8.25);
        // The grids stand side by side beyond the window's edges too: "<<" and ">>" move
        // them into view.
        grid->setProperty("movesSideways", true);
        placeControl(grid, ExpediteBoard::gridSpacing * k, gridTop, gridWidth, gridHeight);
        grid->hide();
        m_grids[k] = grid;
    }

    m_label = addLabel(this, QStringLiteral("Label1"), QStringLiteral("Showing ZN"), largeFont(),
                       LabelOption::PlainText, {240, 10320, 6135, 615});
    QPushButton *left = addButton(this, QStringLiteral("Command3_0"), QStringLiteral("<<"),
                                  largeFont(), {6720, 10440, 1095, 495});
    QPushButton *right = addButton(this, QStringLiteral("Command3_1"), QStringLiteral(">>"),
                                   largeFont(), {8280, 10440, 1095, 495});
    // "Refresh" has never had an action: it is shown, and shown not to answer.
    QPushButton *refresh = addButton(this, QStringLiteral("Command4"), QStringLiteral("Refresh"),
                                     largeFont(), {10560, 10440, 2295, 495});
    refresh->setEnabled(false);
    QPushButton *switchCustomer =
        addButton(this, QStringLiteral("Command5"), QStringLiteral("Switch Customer"),
                  largeFont(), {13680, 10440, 4695, 495});
    // The stock is calculated by the board itself before every rebuild of its grids; these
    // two buttons are never shown.
    addButton(this, QStringLiteral("Command2"), QStringLiteral("Calculate stock"), std::nullopt,
              {5160, 10440, 1575, 255})
        ->hide();
    addButton(this, QStringLiteral("Command1"), QStringLiteral("Refresh"), std::nullopt,
              {4080, 10560, 1455, 255})
        ->hide();

    m_notice = addLabel(this, QStringLiteral("stalenotice"), QString(), noticeFont(),
                        LabelOption::PlainText | LabelOption::WordWrap);
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_notice->setMargin(4);
    setColours(m_notice, Qt::white, red);
    m_notice->hide();
    m_gridTop = gridTop;

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));

    connect(left, &QPushButton::clicked, this, [this] {
        m_rules->moveLeft();
        placegrids();
    });
    connect(right, &QPushButton::clicked, this, [this] {
        m_rules->moveRight();
        placegrids();
    });
    connect(switchCustomer, &QPushButton::clicked, this, [this] {
        m_rules->switchCustomer();
        showBoard();
    });
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_rules->tick();
        showBoard();
    });
}

void ExpediteScreen::load()
{
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_rules = std::make_unique<ExpediteBoard>(*m_db, start.mycell);
    // A rebuild shows its progress in the caption and lets the operator's touches and the
    // timer in meanwhile; the board holds the rebuilds they ask for until it is done.
    m_rules->setProgress([this] {
        setWindowTitle(m_rules->caption());
        if (isVisible())
            QCoreApplication::processEvents();
    });
    m_timer->start(timerInterval);
    m_rules->load();
    showBoard();
}

void ExpediteScreen::showBoard()
{
    for (int k = 0; k < ExpediteBoard::familyCount; ++k) {
        if (m_drawn[k] != m_rules->grid(k).revision)
            fillGrid(k);
    }
    if (!m_rules->label().isEmpty() && m_label->text() != m_rules->label()) {
        m_label->setText(m_rules->label());
        m_label->setFont(formFont(m_label, largeFont()));
        fitCaption(m_label);
    }
    setWindowTitle(m_rules->caption());
    showStaleNotice();
    placegrids();
}

// The window's caption is not seen on a display without a title bar: the board says on itself
// that what it shows is not current, until a rebuild succeeds.
void ExpediteScreen::showStaleNotice()
{
    const std::optional<QString> notice = m_rules->staleNotice();
    if (!notice) {
        m_notice->hide();
        m_gridTop = gridTop;
        return;
    }
    m_notice->setText(*notice);
    m_notice->setFont(formFont(m_notice, noticeFont()));
    const int needed =
        pixelsToTwips(m_notice, m_notice->heightForWidth(twipsToPixels(m_notice, noticeWidth)));
    const int height = std::clamp(needed, noticeMinHeight, noticeMaxHeight);
    placeControl(m_notice, noticeLeft, gridTop, noticeWidth, height);
    m_notice->show();
    m_gridTop = gridTop + height + noticeGap;
}

// setgrids and getdata: the two header rows, then a row per car, colour and part.
void ExpediteScreen::fillGrid(int k)
{
    const FamilyGrid &family = m_rules->grid(k);
    FlexGrid *grid = m_grids[k];
    grid->setRedraw(false);
    grid->setCols(gridCols);
    grid->setRows(2);
    grid->setFixedCols(0);
    grid->setText(0, 0, family.family);
    grid->setColWidth(0, 1500);
    grid->setText(1, 0, QStringLiteral("Colour"));
    // The area columns are narrow for their headings on the smaller station screens: the
    // headings share the size at which the widest of them shows whole.
    double headingSize = grid->gridFontSize();
    for (int a = 0; a < stockAreaCount; ++a) {
        grid->setColWidth(areaCol + a, 300);
        grid->setText(1, areaCol + a, QString::fromLatin1(areaCaptions[a]));
        grid->fitCellFont(1, areaCol + a);
        headingSize = qMin(headingSize, grid->cellFontSize(1, areaCol + a));
    }
    for (int a = 0; a < stockAreaCount; ++a)
        grid->setCellFontSize(1, areaCol + a, headingSize);
    grid->setColWidth(carIdCol, 0);
    grid->setColWidth(sequenceCol, 0);
    for (const BoardLine &line : family.lines) {
        const int r = grid->addRow();
        grid->setText(r, 0, line.text);
        switch (line.kind) {
        case BoardLine::Kind::Car:
            grid->setCellBackColor(r, 0, yellow);
            grid->setText(r, carIdCol, QString::number(line.carId));
            grid->setText(r, sequenceCol, QString::number(line.sequence));
            break;
        case BoardLine::Kind::Colour:
            grid->setCellBackColor(r, 0, cyan);
            break;
        case BoardLine::Kind::Part:
            for (int a = 0; a < stockAreaCount; ++a) {
                const bool found = line.area && static_cast<int>(*line.area) == a;
                grid->setCellBackColor(r, areaCol + a, found ? green : red);
            }
            break;
        }
    }
    grid->setFixedRows(grid->rows() > 2 ? 2 : 1);
    grid->setRedraw(true);
    m_drawn[k] = family.revision;
}

void ExpediteScreen::placegrids()
{
    const auto lefts = m_rules->placegrids();
    for (int k = 0; k < ExpediteBoard::familyCount; ++k) {
        if (lefts[k]) {
            placeControl(m_grids[k], *lefts[k], m_gridTop, gridWidth,
                         gridTop + gridHeight - m_gridTop);
            m_grids[k]->show();
        } else {
            m_grids[k]->hide();
        }
    }
}

void ExpediteScreen::closeEvent(QCloseEvent *event)
{
    // No sign-in comes back: with the board's window gone the program has nothing to show
    // and ends. A rebuild still running finishes (the screen goes once its handler has
    // returned); none starts any more.
    m_timer->stop();
    if (m_rules)
        m_rules->stop();
    QWidget::closeEvent(event);
}
