/*
 * Shows the add-jigs screen, where an operator picks a part, a colour and a plan row, sets a count
 * and adds that many jigs to the cell's plan. The dialog builds its controls, opens its own
 * database connection and hands it, with the cell and the operator, to AddJigsRules, which holds
 * the picks and does every read and write. Three grids share one area, the select buttons show one
 * of them through showpicker, and m_pages pages them. Pressing a part refills the colours; "Add to
 * plan" checks the request, asks for confirmation, writes and rereads the plan grid.
 */
#include "addjigs.h"

#include "loading/addjigsrules.h"
#include "floor/pickergrids.h"
#include "floor/plangrid.h"
#include "floor/recalc.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/modal.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/confirmation.h"
#include "startup/session.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

const QColor captionBlue(0, 0, 255);
const QColor cellRed(192, 0, 0);
const QColor choiceGrey(64, 64, 64);

// Paging steps of the parts, colours and plan grids, registered with m_pages in buildControls and
// used by Up and Down.
constexpr int partsStep = 6;
constexpr int coloursStep = 6;
constexpr int planStep = 11;

// A caption of the form on white; the user and cell texts are shown as they are.
QLabel *addCaption(QWidget *parent, const QString &name, const QString &text, const QColor &colour,
                   const QFont &font)
{
    QLabel *label = addLabel(parent, name, text, font, LabelOption::PlainText);
    setColours(label, colour, Qt::white, ButtonFace::Painted);
    return label;
}

QFont buttonFont()
{
    return stationFont(QStringLiteral("Arial"), 18, true);
}

FlexGrid *addGrid(QWidget *parent, const QString &name)
{
    auto *grid = new FlexGrid(parent);
    grid->setObjectName(name);
    return grid;
}

// The add-jigs screen: the part, colour and plan-row pickers, the count box and "Add to plan".
class AddJigsDialog : public QDialog
{
public:
    explicit AddJigsDialog(const WorkContext &context);
    // False when the cell has no settings row; runAddJigs reads it after construction, and the
    // screen still opens.
    bool cellFound() const { return m_cellFound; }
    const QString &cell() const { return m_cell; }

private:
    void buildControls();
    void getgrid();
    void partPressed();
    void colourPressed();
    void fillColoursForPart();
    void showChoice();
    void showAllColours();
    std::optional<int> chosenPosition() const;
    void addToPlan();

    // m_db is declared before m_rules, so m_rules, which is built on *m_db, is destroyed first;
    // keep that order.
    std::unique_ptr<Db> m_db;
    std::unique_ptr<AddJigsRules> m_rules;
    QString m_cell;
    bool m_cellFound = true;
    PickerPages m_pages;

    FlexGrid *m_partsGrid = nullptr;
    FlexGrid *m_coloursGrid = nullptr;
    FlexGrid *m_planGrid = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QLineEdit *m_count = nullptr;
    QLabel *m_choice = nullptr;
    QLabel *m_cellLabel = nullptr;
    QLabel *m_userLabel = nullptr;
};

// buildControls runs before the database is opened because the cell and user labels it creates are
// filled in right after.
AddJigsDialog::AddJigsDialog(const WorkContext &context)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("addjigs"));
    setWindowTitle(QStringLiteral("Add jigs"));
    setModal(true);
    setColours(this, Qt::black, Qt::white, ButtonFace::Painted);
    // Shown maximised; the scale is the one its controls' room needs.
    sizeForm(this, 20175, 10815);
    buildControls();

    ScreenStart start = opendb(context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_cell = start.mycell;
    m_cellLabel->setText(m_cell);
    m_userLabel->setText(context.signedOn.myuser);
    m_rules = std::make_unique<AddJigsRules>(*m_db, m_cell, context.signedOn);

    getparts(*m_partsGrid, m_rules->readParts());
    m_pages.reset(m_partsGrid);
    getgrid();

    // All three grids and the paging buttons start hidden (the plan grid in buildControls), so
    // nothing shows until a select button calls showpicker.
    m_partsGrid->hide();
    m_coloursGrid->hide();
    m_up->hide();
    m_down->hide();
    setWindowState(Qt::WindowMaximized);
    // Checked last, after the grids are filled; a missing settings row does not stop the screen,
    // it only sets the flag runAddJigs reads.
    m_cellFound = m_rules->cellHasSettings();
}

void AddJigsDialog::buildControls()
{
    const QFont large = stationFont(QStringLiteral("Arial"), 26.25, true);
    const QFont sansLarge = stationFont(QStringLiteral("MS Sans Serif"), 24, true);

    QPushButton *close = addButton(this, QStringLiteral("Command10"), QStringLiteral("Close"),
                                   buttonFont(), {8160, 120, 3135, 855});
    QPushButton *all =
        addButton(this, QStringLiteral("Command8"), QStringLiteral("Show all colours"),
                  stationFont(QStringLiteral("Arial Narrow"), 18, true), {11760, 120, 2655, 855});

    const QString location = QStringLiteral("Location :");
    placeControl(addCaption(this, QStringLiteral("Label3"), location, captionBlue, large),
                 360, 480, 2415, 615);
    // Placeholder texts: the constructor replaces this one with the cell and the user caption with
    // the operator's name.
    m_cellLabel =
        addCaption(this, QStringLiteral("Label4"), QStringLiteral("Unload"), cellRed, large);
    placeControl(m_cellLabel, 3240, 480, 4215, 615);
    m_userLabel = addCaption(this, QStringLiteral("Label1"), location, captionBlue, large);
    placeControl(m_userLabel, 15000, 240, 4935, 615);

    QPushButton *selectPart = addButton(this, QStringLiteral("Command3"),
                                        QStringLiteral("Select Part"), buttonFont(),
                                        {2280, 1320, 2655, 1095});
    QPushButton *selectColour = addButton(this, QStringLiteral("Command4"),
                                          QStringLiteral("Select Colour"), buttonFont(),
                                          {5280, 1320, 2655, 1095});
    QPushButton *selectPosition = addButton(this, QStringLiteral("Command1"),
                                            QStringLiteral("Select position in plan"),
                                            buttonFont(), {8160, 1320, 4335, 1095});

    QPushButton *fewer = addButton(this, QStringLiteral("Command5"), QStringLiteral("<"),
                                   sansLarge, {12960, 1320, 975, 975});
    m_count = new QLineEdit(QStringLiteral("1"), this);
    m_count->setObjectName(QStringLiteral("mynumjigs"));
    m_count->setFont(stationFont(m_count, QStringLiteral("MS Sans Serif"), 24));
    m_count->setAlignment(Qt::AlignCenter);
    placeControl(m_count, 14040, 1320, 1815, 975);
    QPushButton *more = addButton(this, QStringLiteral("Command9"), QStringLiteral(">"),
                                  sansLarge, {16080, 1320, 975, 975});
    QPushButton *add = addButton(this, QStringLiteral("Command2"), QStringLiteral("Add to plan"),
                                 buttonFont(), {17400, 1320, 2655, 1095});

    m_up = addButton(this, QStringLiteral("Command7"), QStringLiteral("Up"), buttonFont(),
                     {480, 2760, 1575, 1095});
    m_down = addButton(this, QStringLiteral("Command6"), QStringLiteral("Down"), buttonFont(),
                       {600, 8400, 1455, 1095});
    setColours(m_down, Qt::black, Qt::white, ButtonFace::Painted);

    // The three grids lie over nearly the same rectangle; each select button passes showpicker its
    // own grid with the list of all three and the page buttons.
    m_partsGrid = addGrid(this, QStringLiteral("partsgrid"));
    placeControl(m_partsGrid, 2160, 2640, 18015, 6855);
    m_coloursGrid = addGrid(this, QStringLiteral("coloursgrid"));
    placeControl(m_coloursGrid, 2160, 2640, 17895, 6735);
    m_planGrid = addGrid(this, QStringLiteral("loadgrid"));
    placeControl(m_planGrid, 2280, 2640, 18015, 6855);
    m_planGrid->hide();
    m_pages.add(m_partsGrid, partsStep);
    m_pages.add(m_coloursGrid, coloursStep);
    m_pages.add(m_planGrid, planStep);

    m_choice = addCaption(this, QStringLiteral("Label8"), QString(), choiceGrey,
                          stationFont(QStringLiteral("Arial"), 21.75, true));
    placeControl(m_choice, 3840, 10080, 16215, 615);
    addLogoPicture(this, 9960);

    // Copied into the select lambdas by [=], so the lists outlive this method.
    const QList<FlexGrid *> grids = {m_partsGrid, m_coloursGrid, m_planGrid};
    const QList<QWidget *> pageButtons = {m_down, m_up};
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { runAction([this] { showAllColours(); }); });
    connect(selectPart, &QPushButton::clicked, this,
            [=, this] { showpicker(m_partsGrid, grids, pageButtons); });
    connect(selectColour, &QPushButton::clicked, this,
            [=, this] { showpicker(m_coloursGrid, grids, pageButtons); });
    connect(selectPosition, &QPushButton::clicked, this,
            [=, this] { showpicker(m_planGrid, grids, pageButtons); });
    // The count buttons only rewrite the text; AddJigsRules keeps "<" from going below 1, and the
    // text is read as a number only when adding.
    connect(fewer, &QPushButton::clicked, this,
            [this] { m_count->setText(AddJigsRules::countDown(m_count->text())); });
    connect(more, &QPushButton::clicked, this,
            [this] { m_count->setText(AddJigsRules::countUp(m_count->text())); });
    connect(add, &QPushButton::clicked, this, [this] { addToPlan(); });
    connect(m_up, &QPushButton::clicked, this, [this] { m_pages.up(); });
    connect(m_down, &QPushButton::clicked, this, [this] { m_pages.down(); });
    connect(m_partsGrid, &FlexGrid::clicked, this, [this] { partPressed(); });
    connect(m_coloursGrid, &FlexGrid::clicked, this, [this] { colourPressed(); });
}

// Rereads the cell's planned jigs from the database, refills the plan grid and resets its paging;
// run at start and after every add.
void AddJigsDialog::getgrid()
{
    fillPlanGrid(*m_planGrid, m_rules->readPositions(), m_rules->positionStyle());
    m_pages.reset(m_planGrid);
}

// Nothing happens when no row index comes back or pickPart finds the index past the parts;
// otherwise the choice line shows the new part with a blank colour and the colour grid is
// refilled.
void AddJigsDialog::partPressed()
{
    const std::optional<int> index = touchedIndex(*m_partsGrid);
    if (!index || !m_rules->pickPart(*index))
        return;
    showChoice();
    runAction([this] { fillColoursForPart(); });
}

void AddJigsDialog::fillColoursForPart()
{
    fillcolours(*m_coloursGrid, m_rules->readColours(
                                    [this](const QString &caption) { setWindowTitle(caption); }));
    m_pages.reset(m_coloursGrid);
}

void AddJigsDialog::colourPressed()
{
    const std::optional<int> index = touchedIndex(*m_coloursGrid);
    if (!index || !m_rules->pickColour(*index))
        return;
    showChoice();
}

void AddJigsDialog::showChoice()
{
    const QString text = choiceLine(m_rules->part(), m_rules->colour());
    m_choice->setText(text);
    m_choice->setFont(
        stationFont(m_choice, QStringLiteral("Arial"), choiceLineFontSize(text), true));
}

// addAllColours appends every colour to the rules' list and returns just those lines, which
// allcolours puts in the colour grid.
void AddJigsDialog::showAllColours()
{
    allcolours(*m_coloursGrid, m_rules->addAllColours());
    m_pages.reset(m_coloursGrid);
}

std::optional<int> AddJigsDialog::chosenPosition() const
{
    // The chosen row counts only while the position grid is shown.
    if (m_planGrid->isHidden())
        return std::nullopt;
    // dataRowIndex turns the grid's current row into a row of the rules' positions; request()
    // drops any index outside them.
    return dataRowIndex(*m_planGrid, m_planGrid->row());
}

// refusal() needs no database, and setupRefusal() reads the part set-up only when it passed: with
// no plan row chosen the operator sees NoPosition and the set-up is never read. If runAction
// reports a failure the method stops without a message of its own.
void AddJigsDialog::addToPlan()
{
    const AddJigsRequest r = m_rules->request(m_count->text(), chosenPosition());
    QString refusal = AddJigsRules::refusal(r);
    if (refusal.isEmpty() && !runAction([&] { refusal = m_rules->setupRefusal(r.part); }))
        return;
    if (!refusal.isEmpty()) {
        plainMessage(refusal);
        return;
    }
    // Cancel leaves everything unwritten; the question names the count and the chosen row, e.g.
    // "Add 2 jig after ...".
    if (!askOkCancel(AddJigsRules::confirmation(r)))
        return;
    // A Fault from the rules says how many jigs were written before the failing one; it is thrown
    // inside runAction, and the jigs already written stay.
    runAction([&] { m_rules->addToPlan(r); });
    // The grid shows what is in the plan now, also when a jig could not be added.
    runAction([this] { getgrid(); });
}

} // namespace

void runAddJigs(const WorkContext &context, QWidget *loadScreen)
{
    // QPointer turns null if the loading screen is deleted while this screen is built or the
    // message is up, so close() is never called on a deleted widget.
    QPointer<QWidget> loading(loadScreen);
    std::unique_ptr<AddJigsDialog> dialog;
    // Construction opens the database and reads the grids; when runAction reports failure or no
    // dialog exists, nothing is shown.
    if (!runAction([&] { dialog = std::make_unique<AddJigsDialog>(context); }) || !dialog)
        return;
    if (!dialog->cellFound()) {
        plainMessage(cellNotFoundMessage(dialog->cell()));
        // The loading screen's close returns the station to sign-in; this screen still opens
        // and the station is at sign-in once it is closed.
        if (loading)
            loading->close();
    }
    // Blocks until the screen is closed; the unique_ptr then destroys the dialog and with it its
    // connection.
    execModal(*dialog);
}
