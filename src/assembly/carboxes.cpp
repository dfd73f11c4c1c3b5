/*
 * Builds the controls that the car screens share on one form and moves their enabled state and
 * focus through a car's cycle. The constructor fills the public widget pointers, which stay null
 * until it has run, so it must come before any other call. After screenStart the screen waits for
 * a badge or a car; carLoaded opens the part box; readyForNextCar closes it again. partScanned,
 * badgeScanned and completeCar take the database work as callbacks and only turn its results into
 * colours, messages and box states. m_badgeMode decides for each step whether the badge box takes
 * part.
 */
#include "carboxes.h"

#include "assembly/assemblyform.h"
#include "assembly/assyrules.h"
#include "assembly/carcompletion.h"
#include "assembly/carrows.h"
#include "floor/qualitydialogasker.h"
#include "platform/controls.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/badgebox.h"
#include "startup/badges.h"
#include "startup/confirmation.h"
#include "startup/session.h"

#include <QLabel>
#include <QPoint>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

namespace {

const QColor foundRed(255, 0, 0);
const QColor placedGreen(0, 255, 0);

} // namespace

// Label7 is a plain caption. The other two headings are word-wrapped labels of one height, 975,
// centred over their columns on a white ground.
void addRowHeadings(QWidget *parent, const QPoint &label7, int top, int statusLeft,
                    int stockLeft)
{
    addCaption(parent, QStringLiteral("Label7"), QStringLiteral("Parts assigned / required"),
               AssemblyForm::narrowFont(), Qt::black, {label7.x(), label7.y(), 4575, 615});
    for (const auto &[name, text, left, width] :
         {std::tuple{"Label6", "Allocated part status", statusLeft, 2535},
          std::tuple{"Label8", "Available parts", stockLeft, 2415}}) {
        QLabel *heading = addLabel(parent, QString::fromLatin1(name), QString::fromLatin1(text),
                                   AssemblyForm::narrowFont(),
                                   LabelOption::PlainText | LabelOption::WordWrap,
                                   {left, top, width, 975});
        heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setColours(heading, Qt::black, Qt::white);
    }
}

// The fourth value of each rectangle is a height, since "Complete" takes completeHeight there.
CarBoxes::CarBoxes(QWidget *form, int completeHeight, bool badgeMode)
    : m_form(form), m_badgeMode(badgeMode)
{
    addCaption(form, QStringLiteral("Label2"), QStringLiteral("Car ID"), AssemblyForm::narrowFont(),
               Qt::black, {600, 240, 2175, 375});
    myid = addTextBox(form, QStringLiteral("myid"), {600, 720, 4335, 555});
    addCaption(form, QStringLiteral("Label9"), QStringLiteral("Part ID selected"),
               AssemblyForm::narrowFont(), Qt::black, {5400, 240, 2175, 375});
    scanitem = addTextBox(form, QStringLiteral("scanitem"), {5280, 720, 3375, 555});
    thispart = addLabel(form, QStringLiteral("thispart"), QString(), std::nullopt,
                        LabelOption::PlainText | LabelOption::WordWrap, {9000, 0, 6735, 1215});
    setColours(thispart, foundRed, Qt::white);
    complete = addButton(form, QStringLiteral("Command1"), QStringLiteral("Complete"),
                         AssemblyForm::buttonFont(), {16080, 120, 2295, completeHeight});

    scanLabel = addCaption(form, QStringLiteral("Label10"), QStringLiteral("Scan login"),
                           AssemblyForm::buttonFont(), Qt::black, {6120, 6720, 2655, 495});
    myscanid = addTextBox(form, QStringLiteral("myscanid"), {6120, 7200, 4335, 555});
    userLabel = addCaption(form, QStringLiteral("Label1"), QStringLiteral("Part ID    accepted"),
                           AssemblyForm::narrowFont(), Qt::black, {11040, 7080, 6495, 615});
    cancel = addButton(form, QStringLiteral("Command2"), QStringLiteral("Cancel"),
                       AssemblyForm::buttonFont(), {16200, 7680, 2295, 1095});
    addLogoPicture(form, 8160);
    QLabel *location = addCaption(form, QStringLiteral("Label3"), QStringLiteral("Location :"),
                                  AssemblyForm::locationFont(), AssemblyForm::locationBlue, {4440, 8160, 2415, 615});
    cellLabel = addCaption(form, QStringLiteral("Label4"), QStringLiteral("Unload"),
                           AssemblyForm::locationFont(), AssemblyForm::cellRed, {6960, 8160, 4215, 615});
    // Captions lie beneath the buttons and boxes they overlap, which stay whole and touchable.
    for (QLabel *label : {thispart, userLabel, location, cellLabel})
        label->lower();
    emptyOnEntry(myscanid);
}

void CarBoxes::screenStart(const QString &location, const QString &myuser)
{
    setCaptionText(cellLabel, location, AssemblyForm::locationFont());
    setCaptionText(userLabel, myuser, AssemblyForm::narrowFont());
    scanitem->setEnabled(false);
    myid->setEnabled(true);
    waitForBadgeOrCar();
}

// Outside badge mode this only hides the badge box and leaves the car box as the caller set it. In
// badge mode it shuts the car box until badgeAccepted opens it again.
void CarBoxes::waitForBadgeOrCar()
{
    scanLabel->setVisible(m_badgeMode);
    myscanid->setVisible(m_badgeMode);
    if (!m_badgeMode)
        return;
    myid->setEnabled(false);
    myscanid->setEnabled(true);
}

// The car box is opened and focused before waitForBadgeOrCar runs, so in badge mode it is shut
// again and the focus moves on to the emptied badge box.
void CarBoxes::readyForNextCar()
{
    myid->setEnabled(true);
    myid->setFocus();
    scanitem->setEnabled(false);
    scanitem->clear();
    myid->clear();
    waitForBadgeOrCar();
    if (m_badgeMode) {
        myscanid->setFocus();
        myscanid->clear();
    }
}

void CarBoxes::carLoaded()
{
    scanitem->setEnabled(true);
    scanitem->setFocus();
    myid->setEnabled(false);
}

void CarBoxes::badgeAccepted(const QString &myuser)
{
    setCaptionText(userLabel, myuser, AssemblyForm::narrowFont());
    myid->clear();
    myid->setEnabled(true);
    myid->setFocus();
}

// Placed and AlreadyPlaced show green; any other outcome keeps the part red.
void CarBoxes::showPart(const PartScan &scan)
{
    const bool onCar = scan.outcome == PartScan::Outcome::Placed
        || scan.outcome == PartScan::Outcome::AlreadyPlaced;
    setColours(thispart, onCar ? placedGreen : foundRed, Qt::white);
    setCaptionText(thispart, scan.caption, AssemblyForm::layoutFont());
}

// When runAction reports a failure, the boxes and labels stay as they were.
void CarBoxes::partScanned(const std::function<PartScan(const QString &)> &placepart,
                           UnknownPart unknown, const std::function<void()> &refreshRows)
{
    PartScan scan;
    if (!runAction([&] { scan = placepart(scanitem->text()); }))
        return;
    // An unknown number is shown nowhere. With KeptForCorrection it stays in the box for the user
    // to edit.
    if (scan.outcome == PartScan::Outcome::NotFound) {
        plainMessage(AssyRules::notFoundMessage);
        if (unknown == UnknownPart::Emptied)
            scanitem->clear();
        scanitem->setFocus();
        return;
    }
    // The rows are refreshed only when this scan put the part on a row. The box is emptied before
    // either message, so the next scan starts clean.
    showPart(scan);
    if (scan.outcome == PartScan::Outcome::Placed)
        refreshRows();
    scanitem->clear();
    if (scan.outcome == PartScan::Outcome::AlreadyPlaced)
        plainMessage(AssyRules::alreadyPlacedMessage);
    if (scan.outcome == PartScan::Outcome::NoPart)
        plainMessage(scan.refusal);
}

void CarBoxes::badgeScanned(const std::function<BadgeScan(const QString &)> &scanBadge,
                            const Operator &signedOn)
{
    // The scope qualifier calls the free function, which the member of the same name would
    // otherwise hide.
    if (::badgeAccepted([&] { return scanBadge(myscanid->text()); }))
        badgeAccepted(signedOn.myuser);
}

std::optional<CompletePress>
CarBoxes::completeCar(const StationSettings &settings,
                      const std::function<CompletePress(const QualityAsker &)> &complete,
                      const std::function<void()> &refreshRows)
{
    CompletePress done;
    const QualityAsker asker = qualityDialogAsker(settings, m_form);
    if (!runAction([&] { done = complete(asker); }))
        return std::nullopt;
    // The rows are refreshed on every outcome that ran, refused or not.
    refreshRows();
    if (done.outcome != CompletePress::Outcome::Completed) {
        // CarCompletion::message gives an empty text for NotPassed, so a failed quality check adds
        // no second message.
        const QString message = CarCompletion::message(done);
        if (!message.isEmpty())
            plainMessage(message);
        return std::nullopt;
    }
    readyForNextCar();
    return done;
}

// For example, in badge mode after readyForNextCar the car box is shut, so the badge box gets the
// focus. After badgeAccepted the car box is open again and gets it.
void CarBoxes::focusEntryBox()
{
    QWidget *current = m_form->focusWidget();
    if (current == myid || current == myscanid)
        return;
    // An open part box means a car is loaded, and the focus is left where it was.
    if (scanitem->isEnabled())
        return;
    QLineEdit *box = m_badgeMode && !myid->isEnabled() ? myscanid : myid;
    if (box->isEnabled() && box->isVisible())
        box->setFocus(Qt::OtherFocusReason);
}
