/*
 * Builds the relabel dialog and runs it. The constructor places every control in twips, then runs
 * the load: open the database, create the RelabelRules, fill the parts and all-colours pickers,
 * and read the part's old jig. A touched part picks it and refills the colour picker with that
 * part's colours. A touched colour completes the choice line. "Print Label" hands the work to the
 * rules and, once a label is made, swaps the pickers for the jig check. Every handler relies on
 * m_rules, which exists only after load has run, and runRelabel owns the dialog for one modal run.
 */
#include "relabel.h"

#include "floor/plangrid.h"
#include "platform/controls.h"
#include "platform/convert.h"
#include "platform/flexgrid.h"
#include "platform/modal.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/confirmation.h"
#include "startup/session.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The screen's place in twips: the grids and "Print Label" reach furthest right, "Print
// Label" lowest.
constexpr int screenWidth = 20055;
constexpr int screenHeight = 10935;

constexpr int pageStep = 6;

const QColor captionBlue(0, 0, 255);
const QColor cellRed(192, 0, 0);
const QColor choiceGrey(64, 64, 64);

QFont arial(double points)
{
    return stationFont(QStringLiteral("Arial"), points, true);
}

// Each grid starts hidden; only the picker buttons or the jig check make one visible. All three
// share one pager through m_pages.
FlexGrid *addGrid(QWidget *parent, const QString &name, const QRect &twips)
{
    auto *grid = new FlexGrid(parent);
    grid->setObjectName(name);
    placeControl(grid, twips.left(), twips.top(), twips.width(), twips.height());
    grid->hide();
    return grid;
}

// The jig check: a caption row, a heading row and a row per part of the jig.
void fillJigCheck(FlexGrid &grid, const QVector<JigCheckRow> &rows)
{
    constexpr double gridPoints = 18;
    constexpr double descriptionFit = 38;
    const QList<std::pair<const char *, int>> columns = {
        {"Jig ID", 2000}, {"Part ID", 2000}, {"Part", 6000}, {"Colour", 4000}, {"Status", 3000}};
    // Redraw stays off while rows and widths change and is turned back on at the end, so the grid
    // repaints once for the whole fill.
    grid.setRedraw(false);
    grid.setGridFontSize(gridPoints);
    grid.setFixedCols(0);
    // Row 0 holds only the caption, put in column 2 (the wide "Part" column); row 1 holds the
    // headings; part rows are added after them.
    grid.setRows(2);
    grid.setCols(int(columns.size()));
    grid.setText(0, 2, QStringLiteral("Items on this jig :"));
    for (int c = 0; c < columns.size(); ++c) {
        grid.setText(1, c, QString::fromLatin1(columns.at(c).first));
        grid.setColWidth(c, columns.at(c).second);
    }
    for (const JigCheckRow &row : rows) {
        const int r = grid.addRow();
        grid.setRowHeight(r, 1000);
        grid.setText(r, 0, QString::number(row.jigId));
        grid.setText(r, 1, QString::number(row.partId));
        grid.setText(r, 2, row.description);
        grid.setCellFontSize(r, 2, fontFit(row.description, descriptionFit));
        grid.setText(r, 3, row.colour);
        grid.setText(r, 4, row.status);
    }
    // With no part rows the grid keeps its two rows and no fixed rows, so the heading rows are
    // frozen only when something scrolls under them.
    if (grid.rows() > 2)
        grid.setFixedRows(2);
    grid.setRedraw(true);
}

} // namespace

RelabelScreen::RelabelScreen(const WorkContext &context, qint32 mypartid, const QString &caption,
                             QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("relabel"));
    setWindowTitle(QStringLiteral("Re-label part"));
    setModal(true);
    setFont(stationFont(QStringLiteral("MS Sans Serif"), 18));
    setColours(this, Qt::black, Qt::white, ButtonFace::Painted);
    sizeForm(this, screenWidth, screenHeight);
    buildControls();
    runScreenLoad([&] { load(context, mypartid, caption); });
}

RelabelScreen::~RelabelScreen() = default;

void RelabelScreen::buildControls()
{
    m_userLabel = addCaption(this, QStringLiteral("Label1"), QStringLiteral("Current part label"),
                             arial(18), Qt::black, {480, 120, 4335, 615});
    m_caption = addCaption(this, QStringLiteral("Label5"), QString(), arial(26.25), cellRed,
                           {480, 720, 14295, 615});
    addCaption(this, QStringLiteral("Label3"), QStringLiteral("Location :"), arial(26.25),
               captionBlue, {840, 1680, 2415, 615});
    m_cellLabel = addCaption(this, QStringLiteral("Label4"), QStringLiteral("Unload"),
                             arial(26.25), cellRed, {3720, 1680, 4215, 615});
    addCaption(this, QStringLiteral("Label2"), QStringLiteral("Part ID"), arial(18), Qt::black,
               {8280, 1680, 2175, 375});
    m_myid = new QLineEdit(this);
    m_myid->setObjectName(QStringLiteral("myid"));
    // Disabled: the field only shows the part handed over, and printLabel clears it once a label
    // is made.
    m_myid->setEnabled(false);
    placeControl(m_myid, 10080, 1680, 2415, 555);

    QPushButton *all = addButton(this, QStringLiteral("Command8"),
                                 QStringLiteral("Show all colours"),
                                 stationFont(QStringLiteral("MS Sans Serif"), 13.5),
                                 {13080, 120, 2655, 375});
    QPushButton *exit = addButton(this, QStringLiteral("Command5"), QStringLiteral("Exit"),
                                  arial(18), {16800, 120, 2655, 1095});
    QPushButton *selectPart = addButton(this, QStringLiteral("Command3"),
                                        QStringLiteral("Select Part"), arial(18),
                                        {12960, 1560, 2655, 1095});
    QPushButton *selectColour = addButton(this, QStringLiteral("Command4"),
                                          QStringLiteral("Select Colour"), arial(18),
                                          {16920, 1560, 2655, 1095});
    m_up = addButton(this, QStringLiteral("Command7"), QStringLiteral("Up"), arial(18),
                     {120, 3000, 1575, 1095});
    m_down = addButton(this, QStringLiteral("Command6"), QStringLiteral("Down"), arial(18),
                       {240, 8640, 1455, 1095});

    m_partsGrid = addGrid(this, QStringLiteral("partsgrid"), {1920, 2760, 18015, 6855});
    m_coloursGrid = addGrid(this, QStringLiteral("coloursgrid"), {1920, 3000, 17895, 6735});
    m_checkGrid = addGrid(this, QStringLiteral("checkgrid"), {1920, 2760, 18015, 6975});
    m_pages.add(m_partsGrid, pageStep);
    m_pages.add(m_coloursGrid, pageStep);
    m_pages.add(m_checkGrid, pageStep);

    m_choice = addCaption(this, QStringLiteral("Label8"), QString(), arial(21.75), choiceGrey,
                          {120, 9960, 16215, 615});
    m_print = addButton(this, QStringLiteral("Command2"), QStringLiteral("Print Label"),
                        arial(18), {17640, 9840, 2295, 975});
    QPushButton *check = addButton(this, QStringLiteral("Command9"), QStringLiteral("Jig check"),
                                   stationFont(QStringLiteral("MS Sans Serif"), 18),
                                   {16440, 9840, 1095, 975});
    // The jig-check button is never shown. The check appears only through printLabel, which calls
    // jigcheck itself.
    check->hide();

    // Copied by value into the picker lambdas below through [=], so they outlive this method.
    const QList<FlexGrid *> grids = {m_partsGrid, m_coloursGrid, m_checkGrid};
    const QList<QWidget *> pageButtons = {m_up, m_down};
    // Database work goes through runAction; printLabel reads its return value as whether the work
    // ran through.
    connect(all, &QPushButton::clicked, this, [this] { runAction([this] { showAllColours(); }); });
    // Exit accepts the dialog, which ends execModal in runRelabel.
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(selectPart, &QPushButton::clicked, this,
            [=, this] { showpicker(m_partsGrid, grids, pageButtons); });
    connect(selectColour, &QPushButton::clicked, this,
            [=, this] { showpicker(m_coloursGrid, grids, pageButtons); });
    connect(m_up, &QPushButton::clicked, this, [this] { m_pages.up(); });
    connect(m_down, &QPushButton::clicked, this, [this] { m_pages.down(); });
    connect(m_partsGrid, &FlexGrid::clicked, this, &RelabelScreen::partPressed);
    connect(m_coloursGrid, &FlexGrid::clicked, this, &RelabelScreen::colourPressed);
    connect(m_print, &QPushButton::clicked, this, &RelabelScreen::printLabel);
    connect(check, &QPushButton::clicked, this, [this] { runAction([this] { jigcheck(); }); });
}

void RelabelScreen::load(const WorkContext &context, qint32 mypartid, const QString &caption)
{
    // Re-enabled on each load, since a made label disables the button.
    m_print->setEnabled(true);
    ScreenStart start = opendb(context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_cellLabel->setText(start.mycell);
    fitCaption(m_cellLabel);
    m_userLabel->setText(context.signedOn.myuser);
    fitCaption(m_userLabel);
    m_caption->setText(caption);
    fitCaption(m_caption);
    // The rules keep a reference to *m_db. m_db is declared before m_rules, so m_rules is
    // destroyed first and never outlives the connection.
    m_rules = std::make_unique<RelabelRules>(*m_db, start.mycell, context.settings,
                                             context.signedOn, mypartid);
    m_myid->setText(QString::number(mypartid));

    getpartcodes(*m_partsGrid, m_rules->readParts());
    m_pages.reset(m_partsGrid);
    fillcolours(*m_coloursGrid, m_rules->readAllColours());
    m_pages.reset(m_coloursGrid);
    // Records whether the part row exists, its status and its jig. printLabel refuses with the
    // not-found message when the part is missing, and jigcheck lists this jig.
    m_rules->readOldJigId();

    // The pager buttons stay hidden until a picker or the jig check brings them up.
    m_up->hide();
    m_down->hide();
    setWindowState(Qt::WindowMaximized);
}

void RelabelScreen::partPressed()
{
    const std::optional<int> index = touchedIndex(*m_partsGrid);
    // A touch outside the rows, or one pickPart rejects, leaves the current choice and the colour
    // picker unchanged.
    if (!index || !m_rules->pickPart(*index))
        return;
    showChoice();
    // pickPart has set the colour to " ", which counts as blank. The choice line therefore shows
    // the part without a colour until a colour from the refilled list is touched.
    runAction([this] {
        fillcolours(*m_coloursGrid, m_rules->readPartColours());
        m_pages.reset(m_coloursGrid);
    });
}

void RelabelScreen::colourPressed()
{
    const std::optional<int> index = touchedIndex(*m_coloursGrid);
    if (!index || !m_rules->pickColour(*index))
        return;
    showChoice();
}

// The line is drawn at its fitted size, but never larger than the label can show.
void RelabelScreen::showChoice()
{
    const QString text = m_rules->choice();
    m_choice->setText(text);
    m_choice->setFont(
        stationFont(m_choice, QStringLiteral("Arial"), choiceLineFontSize(text), true));
    fitCaption(m_choice);
}

void RelabelScreen::showAllColours()
{
    // Only the picker's list changes; a colour already picked stays in the choice until another is
    // touched.
    fillcolours(*m_coloursGrid, m_rules->readAllColours());
    m_pages.reset(m_coloursGrid);
}

void RelabelScreen::printLabel()
{
    RelabelResult result;
    // When runAction reports failure, the screen is left as it was.
    if (!runAction([this, &result] { result = m_rules->printLabel(); }))
        return;
    // A refusal (no right, no part or colour, part moved or gone) leaves the database untouched
    // and the pickers showing.
    if (!result.done()) {
        plainMessage(result.refusal);
        return;
    }
    // One label an opening: the pickers stay, the part is let go.
    m_partsGrid->hide();
    m_coloursGrid->hide();
    m_up->hide();
    m_down->hide();
    // The rules set their part id to 0 after printing, so a second "Print Label" press (re-enabled
    // by nothing here) would be refused as not found. The jig check still lists the old jig, read
    // at load.
    runAction([this] { jigcheck(); });
    m_myid->clear();
    m_print->setEnabled(false);
    // The part rows are already committed before the label file is saved, so a label error is only
    // reported; the relabel itself stands.
    if (!result.label.ok())
        plainMessage(result.label.error);
}

void RelabelScreen::jigcheck()
{
    m_partsGrid->hide();
    m_coloursGrid->hide();
    m_checkGrid->show();
    m_up->show();
    m_down->show();
    // Lists every part of the jig read at load, ordered by part id, with the old part now showing
    // its Mis-label status.
    fillJigCheck(*m_checkGrid, m_rules->jigcheck());
}

void runRelabel(const WorkContext &context, qint32 mypartid, const QString &caption,
                QWidget *parent)
{
    // If construction, and with it the load, fails inside runAction, no screen is created and
    // nothing is shown.
    std::unique_ptr<RelabelScreen> screen;
    if (!runAction([&] {
            screen = std::make_unique<RelabelScreen>(context, mypartid, caption, parent);
        })) {
        return;
    }
    // Blocks until Exit. The screen, with its rules and its database connection, is destroyed when
    // this function returns.
    execModal(*screen);
}
