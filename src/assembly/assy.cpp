/*
 * Runs the assembly screen of a cell. The constructor first builds the widgets, then loads: it
 * opens the database, creates the AssyRules that hold all the screen's state, and creates the row
 * view over the rules' panel. Each scan entered in a CarBoxes box, and each button press, calls
 * one rule, turns the outcome into messages and focus changes, and then refreshes the rows. The
 * aftermarket, bespoke and final-inspection screens open modally over this one. Closing the screen
 * hands the station back to sign-in.
 */
#include "assy.h"

#include "assembly/assemblyform.h"
#include "assembly/carboxes.h"
#include "assembly/greenspot.h"
#include "assembly/partrowview.h"
#include "assembly/subassyscreen.h"
#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"
#include "startup/actions.h"
#include "startup/badgebox.h"
#include "startup/confirmation.h"
#include "startup/router.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace AssemblyForm;

// The controls must exist before load runs, because load places the row view in m_frame and fills
// m_tassy and m_boxes. WA_DeleteOnClose makes "Log out" destroy the screen as well as close it.
AssyScreen::AssyScreen(const WorkContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("assy"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Assembly"));
    setFont(layoutFont());
    makeWhite(this);
    sizeForm(this, AssemblyForm::screenWidth, AssemblyForm::screenHeight);
    buildControls();
    runScreenLoad([this] { load(); });
}

AssyScreen::~AssyScreen() = default;

void AssyScreen::buildControls()
{
    // CarBoxes holds the car, part and badge entry boxes and the "Complete" and "Cancel" buttons
    // wired below.
    m_boxes = std::make_unique<CarBoxes>(this, 975, m_context.settings.autologon);
    QPushButton *picture = addButton(this, QStringLiteral("Command10"), QString(), std::nullopt,
                                     {8760, 840, 615, 495});
    setDefectPicture(picture);
    picture->setToolTip(QStringLiteral("Scrap or rework"));

    buildPanel();

    QPushButton *reject = addButton(this, QStringLiteral("Command5"),
                                    QStringLiteral("Reject Screen"), buttonFont(),
                                    {240, 6840, 2295, 1215});
    QPushButton *logOut = addButton(this, QStringLiteral("Command6"), QStringLiteral("Log out"),
                                    buttonFont(), {3480, 6840, 2295, 1215});
    QPushButton *previous = addButton(this, QStringLiteral("Command3"), QStringLiteral("<"),
                                      std::nullopt, {9600, 7920, 1095, 735});
    m_tassy = addTextBox(this, QStringLiteral("tassy"), {10680, 7920, 3615, 615});
    // The families come from the cell's file; the box shows the one chosen.
    m_tassy->setReadOnly(true);
    QPushButton *next = addButton(this, QStringLiteral("Command4"), QStringLiteral(">"),
                                  std::nullopt, {14280, 7920, 1095, 735});

    // A scanner ends each read with Return, so each box acts on returnPressed rather than on each
    // typed character.
    connect(m_boxes->myid, &QLineEdit::returnPressed, this, &AssyScreen::loadcar);
    connect(m_boxes->scanitem, &QLineEdit::returnPressed, this, &AssyScreen::placepart);
    connect(m_boxes->myscanid, &QLineEdit::returnPressed, this, &AssyScreen::scanBadge);
    connect(picture, &QPushButton::clicked, this, &AssyScreen::scrapOrRework);
    connect(m_boxes->complete, &QPushButton::clicked, this, &AssyScreen::complete);
    // "Reject Screen" opens final inspection with 0, so no part is preselected.
    connect(reject, &QPushButton::clicked, this,
            [this] { showSubScreen(QStringLiteral("greenspot"), 0); });
    // close() reaches closeEvent, which queues the return to sign-in.
    connect(logOut, &QPushButton::clicked, this, &QWidget::close);
    connect(previous, &QPushButton::clicked, this, [this] { chooseType(false); });
    connect(next, &QPushButton::clicked, this, [this] { chooseType(true); });
    connect(m_boxes->cancel, &QPushButton::clicked, this, &AssyScreen::cancel);
}

void AssyScreen::buildPanel()
{
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    setBackground(m_frame, QApplication::palette().color(QPalette::Base));
    placeControl(m_frame, 360, 1320, 18135, 5415);

    // The heading positions 360, 10440 and 12960 match the left edges of the PartRowColumns built
    // in load. Moving a column means changing both places.
    addRowHeadings(m_frame, {480, 600}, 360, 10440, 12960);
    QPushButton *up = addButton(m_frame, QStringLiteral("Command9"), QStringLiteral("UP"),
                                std::nullopt, {5520, 480, 1215, 855});
    QPushButton *down = addButton(m_frame, QStringLiteral("Command8"), QStringLiteral("DOWN"),
                                  std::nullopt, {7200, 480, 2295, 855});
    QPushButton *aftermarket = addButton(m_frame, QStringLiteral("Command7_0"),
                                         QStringLiteral("AM"), buttonFont(),
                                         {15480, 360, 1215, 615});
    QPushButton *bespoke = addButton(m_frame, QStringLiteral("Command7_1"), QStringLiteral("OV"),
                                     buttonFont(), {16920, 360, 1095, 615});

    // UP and DOWN move the rules' panel and then redraw the view. They use m_rules and m_rows,
    // which exist only once load has run.
    connect(up, &QPushButton::clicked, this, [this] {
        m_rules->panel().up();
        m_rows->redoit();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        m_rules->panel().down();
        m_rows->redoit();
    });
    connect(aftermarket, &QPushButton::clicked, this,
            [this] { showSubScreen(QStringLiteral("aftermarket")); });
    connect(bespoke, &QPushButton::clicked, this,
            [this] { showSubScreen(QStringLiteral("obespoke")); });
}

void AssyScreen::load()
{
    // opendb supplies the connection, the caption, the drive and the cell. m_db is declared before
    // m_rules, so it is destroyed after the rules that keep a reference to *m_db.
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_rules = std::make_unique<AssyRules>(*m_db, start.dbdrive, start.mycell, m_context.settings,
                                          m_context.signedOn, m_context.badges);

    const PartRowColumns columns{{360, 0, 9615, 615}, {10440, 0, 2295, 735},
                                 {12960, 0, 2295, 735}, {15480, 0, 2400, 555}, true};
    // The view reads the rules' panel itself, so every change to the panel shows after refresh().
    m_rows = new PartRowView(m_frame, columns, m_rules->panel());
    connect(m_rows, &PartRowView::markPressed, this, [this](int k) {
        // The rules ignore a row index outside the panel, so an index from the view cannot reach
        // past the last row.
        m_rules->toggleGreenMark(k);
        refreshRows();
    });

    m_tassy->setText(m_rules->assyType());
    m_boxes->screenStart(start.mycell, m_context.signedOn.myuser);
}

void AssyScreen::refreshRows()
{
    m_rows->refresh();
}

bool AssyScreen::event(QEvent *event)
{
    // Focus returns to the entry box each time the window is activated, for example after a modal
    // screen or message closes, so the next scan lands in a box.
    if (event->type() == QEvent::WindowActivate)
        m_boxes->focusEntryBox();
    return QWidget::event(event);
}

// The function keys reach the screen from whichever control has the focus: no control takes
// them for itself.
void AssyScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F11) {
        showSubScreen(QStringLiteral("aftermarket"));
        return;
    }
    if (event->key() == Qt::Key_F12) {
        showSubScreen(QStringLiteral("obespoke"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void AssyScreen::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The call is queued with no capture. The router therefore acts after the close has finished,
    // and the queued call never touches the screen that WA_DeleteOnClose removes.
    QTimer::singleShot(0, [] { ScreenRouter::backtologin(); });
}

void AssyScreen::showSubScreen(const QString &screenName, qint32 inspectid)
{
    // A name that matches none of the three does nothing.
    if (screenName == QLatin1String("greenspot"))
        inspect(inspectid);
    else if (screenName == SubAssyScreen::screenName(SubAssyKind::Aftermarket))
        showSubAssy(SubAssyKind::Aftermarket);
    else if (screenName == SubAssyScreen::screenName(SubAssyKind::Bespoke))
        showSubAssy(SubAssyKind::Bespoke);
}

// Final inspection over this screen, loaded afresh for each opening; this screen reloads
// nothing when it closes.
void AssyScreen::inspect(qint32 inspectid)
{
    // The QPointer becomes null if the inspection screen is destroyed while it is shown, so the
    // delete below then does nothing.
    QPointer<GreenspotScreen> greenspot;
    // When runAction reports that the construction failed, nothing is shown.
    if (!runAction([&] { greenspot = new GreenspotScreen(m_context, inspectid, this); }))
        return;
    execModal(*greenspot);
    delete greenspot.data();
}

// The screen is loaded at its first showing and shown modally; "Complete" hides it and it
// stays loaded for the next showing, "Cancel" and its close box unload it.
void AssyScreen::showSubAssy(SubAssyKind kind)
{
    // A reference to the member, so the screen built in the lambda is stored in m_aftermarket or
    // m_bespoke.
    QPointer<SubAssyScreen> &screen =
        kind == SubAssyKind::Aftermarket ? m_aftermarket : m_bespoke;
    // The sub-screen is built only when none is kept from an earlier showing.
    if (!screen && !runAction([&] { screen = new SubAssyScreen(kind, m_context, this); }))
        return;
    screen->showModal();
    // The pointer is checked again after the modal showing, because the screen may already be
    // gone. An unloaded screen is deleted here; a hidden one stays for the next showing.
    if (screen && screen->unloaded())
        delete screen.data();
}

void AssyScreen::loadcar()
{
    CarScan scan;
    // The box is rewritten with the digits the rules read, for every outcome.
    if (!runAction([&] { scan = m_rules->loadcar(m_boxes->myid->text()); }))
        return;
    m_boxes->myid->setText(scan.carText);
    switch (scan.outcome) {
    // After a bad number, or a car with no parts, the car box is cleared and takes the focus
    // again. An accepted car clears both boxes and leaves the focus where it is.
    case CarScan::Outcome::NotANumber:
        plainMessage(AssyRules::notFoundMessage);
        m_boxes->myid->clear();
        m_boxes->myid->setFocus();
        return;
    case CarScan::Outcome::AlreadyAccepted:
        plainMessage(AssyRules::acceptedMessage);
        m_boxes->myid->clear();
        m_boxes->scanitem->clear();
        return;
    case CarScan::Outcome::NoParts:
        plainMessage(AssyRules::noPartsMessage);
        m_boxes->myid->clear();
        m_boxes->myid->setFocus();
        return;
    case CarScan::Outcome::Loaded:
        refreshRows();
        m_boxes->carLoaded();
        return;
    // No message: the box keeps only the digits it was rewritten with.
    case CarScan::Outcome::OutOfRange:
        return;
    }
}

void AssyScreen::placepart()
{
    // A part the rules cannot find stays in the part box to be corrected. The rows are redrawn
    // through the callback.
    m_boxes->partScanned([this](const QString &text) { return m_rules->placepart(text); },
                         CarBoxes::UnknownPart::KeptForCorrection, [this] { refreshRows(); });
}

void AssyScreen::scanBadge()
{
    // A badge scan changes the operator in m_context.signedOn, the same object the rules hold.
    m_boxes->badgeScanned([this](const QString &text) { return m_rules->scanBadge(text); },
                          m_context.signedOn);
}

void AssyScreen::chooseType(bool next)
{
    // At either end of the list the rules keep the index, so the box shows the same family again.
    if (next)
        m_rules->nextType();
    else
        m_rules->previousType();
    m_tassy->setText(m_rules->assyType());
    // The car box is cleared and enabled so a car of the newly shown family can be scanned. A new
    // car scan replaces the loaded car and rows.
    m_boxes->myid->clear();
    m_boxes->myid->setEnabled(true);
    m_boxes->myid->setFocus();
}

// The picture button: the part scanned last, if it stands on the loaded car, goes to scrap
// (OK) or rework (Cancel) once the operator has marked its defect.
void AssyScreen::scrapOrRework()
{
    // Before any part scan the button is silent. After a scan, a part that is not on the car gets
    // a message instead.
    if (!m_rules->anyPartScanned())
        return;
    if (!m_rules->lastScanOnCar()) {
        plainMessage(AssyRules::notOnCarMessage);
        return;
    }
    // OK chooses Scrap and Cancel chooses Rework; no choice leaves the screen without both.
    const ScrapMode mode =
        askOkCancel(AssyRules::scrapQuestion) ? ScrapMode::Scrap : ScrapMode::Rework;
    // lastScanOnCar held, so the last scan found a part and the dereference has a value.
    const ScrapRequest request{*m_rules->lastScannedPart(), AssyRules::scrapModeText(mode)};
    ScrapResult defect;
    if (!runAction([&] {
            // DefectWrite::Caller returns the defect instead of writing it, so the rules can write
            // it inside their own transaction.
            defect = runScrapAnalysis(m_context.settings, m_context.signedOn, request, this,
                                      DefectWrite::Caller);
        }))
        return;
    ScrapOutcome outcome;
    // A failure in either step stops before any message or refresh.
    if (!runAction([&] { outcome = m_rules->scrapOrRework(mode, defect); }))
        return;
    switch (outcome.outcome) {
    case ScrapOutcome::Outcome::Written:
        refreshRows();
        return;
    // Closing the analysis without a defect is a silent way back.
    case ScrapOutcome::Outcome::NoDefect:
        return;
    case ScrapOutcome::Outcome::NotOnCar:
        plainMessage(AssyRules::notOnCarMessage);
        return;
    case ScrapOutcome::Outcome::PartGone:
        plainMessage(AssyRules::partGoneMessage);
        return;
    case ScrapOutcome::Outcome::ChangedElsewhere:
        plainMessage(AssyRules::changedElsewhereMessage);
        return;
    }
}

// "Complete": the car's rows, with their parts' quality questions, are written as assembled;
// at a final-inspection cell the car then goes to final inspection.
void AssyScreen::complete()
{
    // completeCar asks the quality questions, calls the rules and refreshes the rows. An empty
    // result, or one without an inspect id, ends the press here.
    const std::optional<CompletePress> done = m_boxes->completeCar(
        m_context.settings,
        [this](const QualityAsker &asker) { return m_rules->complete(asker); },
        [this] { refreshRows(); });
    if (done && done->inspectid)
        showSubScreen(QStringLiteral("greenspot"), *done->inspectid);
}

void AssyScreen::cancel()
{
    // The rules drop the car and clear the panel, the view redraws the empty rows, and the boxes
    // are reset for the next car.
    m_rules->cancel();
    refreshRows();
    m_boxes->readyForNextCar();
}
