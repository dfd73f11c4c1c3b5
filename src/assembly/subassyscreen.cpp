/*
 * Runs one aftermarket or bespoke screen as a dialog over a SubAssyRules of the same kind. The
 * constructor builds the car boxes, the row frame and the UP and DOWN buttons, plus the
 * cancel-allocation button on the bespoke screen, and then hands load to runScreenLoad. load opens
 * the database and makes the rules and the PartRowView over the rules' panel. Each scan box or
 * button passes its text to a rules method, inside runAction or through CarBoxes, and then
 * refreshes the rows or shows a message. Complete and Cancel hide the dialog rather than closing
 * it, and Cancel and closing both set m_unloaded.
 */
#include "subassyscreen.h"

#include "assembly/assemblyform.h"
#include "assembly/assyrules.h"
#include "assembly/carboxes.h"
#include "assembly/partrowview.h"
#include "platform/modal.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "startup/actions.h"
#include "startup/confirmation.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>

namespace {

bool isBespoke(SubAssyKind kind)
{
    return kind == SubAssyKind::Bespoke;
}

} // namespace

// Controls are built before the load runs because load puts the row view into m_frame and starts
// m_boxes.
SubAssyScreen::SubAssyScreen(SubAssyKind kind, const WorkContext &context, QWidget *parent)
    : NoEscapeDialog(parent), m_kind(kind), m_context(context)
{
    setObjectName(screenName(kind));
    setWindowTitle(isBespoke(kind) ? QStringLiteral("Orvenna Bespoke")
                                   : QStringLiteral("Aftermarket"));
    setFont(AssemblyForm::layoutFont());
    makeWhite(this);
    sizeForm(this, AssemblyForm::screenWidth, AssemblyForm::screenHeight);
    buildControls();
    runScreenLoad([this] { load(); });
}

SubAssyScreen::~SubAssyScreen() = default;

// It is static, so the object name of a kind is known without a screen.
QString SubAssyScreen::screenName(SubAssyKind kind)
{
    return isBespoke(kind) ? QStringLiteral("obespoke") : QStringLiteral("aftermarket");
}

void SubAssyScreen::buildControls()
{
    m_boxes = std::make_unique<CarBoxes>(this, 1215, m_context.settings.autologon);
    buildPanel();
    QPushButton *up = addButton(this, QStringLiteral("Command3"), QStringLiteral("UP"),
                                std::nullopt, {360, 6720, 1215, 855});
    QPushButton *down = addButton(this, QStringLiteral("Command4"), QStringLiteral("DOWN"),
                                  std::nullopt, {2040, 6720, 2295, 855});
    if (isBespoke(m_kind)) {
        // The caption breaks into two lines on its small button.
        QPushButton *cancelAllocation =
            addButton(this, QStringLiteral("Command5"),
                      QStringLiteral("Cancel allocation\nof selected part"),
                      stationFont(QStringLiteral("Arial"), 9.75, true), {12120, 8160, 2295, 615});
        connect(cancelAllocation, &QPushButton::clicked, this, &SubAssyScreen::cancelAllocation);
    }

    // These slots and the UP and DOWN lambdas use m_rules and m_rows, which exist only once load
    // has run.
    connect(m_boxes->myid, &QLineEdit::returnPressed, this, &SubAssyScreen::loadcar);
    connect(m_boxes->scanitem, &QLineEdit::returnPressed, this, &SubAssyScreen::placepart);
    connect(m_boxes->myscanid, &QLineEdit::returnPressed, this, &SubAssyScreen::scanBadge);
    connect(m_boxes->complete, &QPushButton::clicked, this, &SubAssyScreen::complete);
    connect(m_boxes->cancel, &QPushButton::clicked, this, &SubAssyScreen::cancel);
    // Scrolling changes only the panel's tops, so redoit moves the controls without refilling
    // them.
    connect(up, &QPushButton::clicked, this, [this] {
        m_rules->panel().up();
        m_rows->redoit();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        m_rules->panel().down();
        m_rows->redoit();
    });
}

// The rows lie in a frame that shows four of them and scrolls. On the aftermarket screen the
// frame has no border and stands where the rows were drawn, so that no row covers the badge
// box and the captions at the foot or lies beyond the window.
void SubAssyScreen::buildPanel()
{
    // The bespoke frame has a border and its headings inside, and returns here.
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    if (isBespoke(m_kind)) {
        m_frame->setFrameShape(QFrame::StyledPanel);
        makeWhite(m_frame);
        placeControl(m_frame, 240, 1560, 18015, 4815);
        addRowHeadings(m_frame, {240, 360}, 240, 10320, 12960);
        return;
    }
    // The frame's top is 3360 minus the panel's first top, and its height is 6720 minus that top.
    // Its bottom therefore lies at 6720, where UP and DOWN begin, whatever defaultFirstTop is.
    m_frame->setFrameShape(QFrame::NoFrame);
    // Row 0 stands at 3360 twips on the form, as drawn.
    placeControl(m_frame, 0, 3360 - PartRowPanel::defaultFirstTop, 18690,
                 6720 - (3360 - PartRowPanel::defaultFirstTop));
    // The headings lie over the frame's top.
    addRowHeadings(this, {600, 1920}, 1440, 10680, 13200);
}

void SubAssyScreen::load()
{
    // m_db takes the connection, and the rules get a reference to it.
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_rules = std::make_unique<SubAssyRules>(m_kind, *m_db, start.mycell, m_context.settings,
                                             m_context.signedOn, m_context.badges);
    // Both kinds set markable to false, so the part boxes are disabled. Neither gives a toggle or
    // picture rect, so neither button column is made.
    const PartRowColumns columns =
        isBespoke(m_kind)
        ? PartRowColumns{{240, 0, 9615, 615}, {10320, 0, 2295, 735}, {12840, 0, 2295, 735},
                         {15360, 0, 2400, 555}, false}
        : PartRowColumns{{600, 0, 9615, 615}, {10680, 0, 2295, 735}, {13200, 0, 2295, 735},
                         {15720, 0, 2400, 555}, false};
    // The view is a child of m_frame, which deletes it; the panel it shows is the rules' own.
    m_rows = new PartRowView(m_frame, columns, m_rules->panel());
    m_boxes->screenStart(isBespoke(m_kind) ? QStringLiteral("ORV'BESPOKE")
                                           : QStringLiteral("AFTER MARKET SCAN"),
                         m_context.signedOn.myuser);
}

void SubAssyScreen::showModal()
{
    execModal(*this);
}

void SubAssyScreen::refreshRows()
{
    m_rows->refresh();
}

// Each time the window becomes active, the entry box gets focus, so the next scan lands there.
bool SubAssyScreen::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        m_boxes->focusEntryBox();
    return NoEscapeDialog::event(event);
}

void SubAssyScreen::closeEvent(QCloseEvent *event)
{
    m_unloaded = true;
    NoEscapeDialog::closeEvent(event);
}

// When runAction reports failure, nothing else is done. Otherwise the box gets back the car number
// as the rules wrote it.
void SubAssyScreen::loadcar()
{
    CarScan scan;
    if (!runAction([&] { scan = m_rules->loadcar(m_boxes->myid->text()); }))
        return;
    m_boxes->myid->setText(scan.carText);
    switch (scan.outcome) {
    case CarScan::Outcome::OutOfRange:
        plainMessage(isBespoke(m_kind) ? SubAssyRules::bespokeRangeMessage
                                       : SubAssyRules::aftermarketRangeMessage);
        return;
    case CarScan::Outcome::Loaded:
        refreshRows();
        m_boxes->carLoaded();
        return;
    // These three outcomes share the no-parts message.
    case CarScan::Outcome::NotANumber:
    case CarScan::Outcome::AlreadyAccepted:
    case CarScan::Outcome::NoParts:
        // The box keeps the number for the operator to correct.
        plainMessage(AssyRules::noPartsMessage);
        m_boxes->myid->setFocus();
        return;
    }
}

void SubAssyScreen::placepart()
{
    // A part that is not found empties the scan box; the rows are refreshed through the callback.
    m_boxes->partScanned([this](const QString &text) { return m_rules->placepart(text); },
                         CarBoxes::UnknownPart::Emptied, [this] { refreshRows(); });
}

void SubAssyScreen::scanBadge()
{
    m_boxes->badgeScanned([this](const QString &text) { return m_rules->scanBadge(text); },
                          m_context.signedOn);
}

// "Complete": the car is written as assembled and the screen hides itself, so that the
// assembly screen carries on; it waits for the next car when it is shown again.
void SubAssyScreen::complete()
{
    const std::optional<CompletePress> done = m_boxes->completeCar(
        m_context.settings,
        [this](const QualityAsker &asker) { return m_rules->complete(asker); },
        [this] { refreshRows(); });
    // The dialog hides only when completeCar returns a press.
    if (done)
        hide();
}

// Hides the dialog without clearing the car loaded in the rules.
void SubAssyScreen::cancel()
{
    m_unloaded = true;
    hide();
}

void SubAssyScreen::cancelAllocation()
{
    CancelAllocation outcome = CancelAllocation::Declined;
    if (!runAction([&] {
            outcome = m_rules->cancelAllocation(
                [] { return askOkCancel(SubAssyRules::cancelQuestion); });
        }))
        return;
    // A cancel shows only the refreshed rows. Declined maps to an empty message, so answering
    // Cancel shows nothing.
    if (outcome == CancelAllocation::Cancelled) {
        refreshRows();
        return;
    }
    const QString message = SubAssyRules::message(outcome);
    if (!message.isEmpty())
        plainMessage(message);
}
