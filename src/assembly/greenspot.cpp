/*
 * Final-inspection screen: a part id, either scanned into the part box or handed in by the
 * constructor, loads the car carrying it through GreenspotRules, and the row panel shows its
 * parts. Accept and Reject record the decision through the same rules. The widgets are built in
 * the constructor, but the database, the rules and the row view are made only in load(); m_rules
 * and m_rows are used by every handler. In badge-scan mode (autologon) the part box stays disabled
 * until a badge is accepted, and each cleared screen waits for a badge again. Rules calls run
 * inside runAction or badgeAccepted, and a false result leaves the screen untouched.
 */
#include "greenspot.h"

#include "assembly/assemblyform.h"
#include "assembly/partrowview.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"
#include "startup/actions.h"
#include "startup/badgebox.h"
#include "startup/confirmation.h"
#include "startup/statusaudit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace AssemblyForm;

// An inspectid of 0 means no part was handed over; any other value is put in the part box and
// loaded exactly as a scan would be.
GreenspotScreen::GreenspotScreen(const WorkContext &context, qint32 inspectid, QWidget *parent)
    : NoEscapeDialog(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("greenspot"));
    setWindowTitle(QStringLiteral("QZI"));
    setFont(layoutFont());
    makeWhite(this);
    sizeForm(this, AssemblyForm::screenWidth, AssemblyForm::screenHeight);
    // The controls come first because load() places the row view inside m_frame, which buildPanel
    // creates.
    buildControls();
    runScreenLoad([this] { load(); });
    // The part the assembly screen hands over is scanned before the screen shows, also in
    // badge-scan mode.
    if (inspectid != 0) {
        m_scanitem->setText(QString::number(inspectid));
        loadit();
    }
}

GreenspotScreen::~GreenspotScreen() = default;

void GreenspotScreen::buildControls()
{
    addCaption(this, QStringLiteral("Label9"), QStringLiteral("Part ID selected"), narrowFont(),
               Qt::black, {480, 240, 2175, 375});
    m_scanitem = addTextBox(this, QStringLiteral("scanitem"), {360, 720, 3375, 555});
    addCaption(this, QStringLiteral("Label2"), QStringLiteral("Car ID"), narrowFont(), Qt::black,
               {4440, 240, 2175, 375});
    m_myid = addTextBox(this, QStringLiteral("myid"), {4440, 720, 4455, 555});
    // The car box only shows the car of the part scanned.
    m_myid->setEnabled(false);
    QPushButton *accept = addButton(this, QStringLiteral("Command4"), QStringLiteral("Accept"),
                                    buttonFont(), {10800, 120, 2295, 1215});
    m_reject = addButton(this, QStringLiteral("Command1"), QStringLiteral("Reject"), buttonFont(),
                         {16080, 120, 2295, 1215});
    // Reject starts disabled; only refreshRows and recoverNone turn it on, and then only from the
    // rules' rejectEnabled.
    m_reject->setEnabled(false);

    buildPanel();

    QPushButton *closeButton = addButton(this, QStringLiteral("Command6"),
                                         QStringLiteral("Close"), buttonFont(),
                                         {240, 6840, 2295, 1215});
    m_scanLabel = addCaption(this, QStringLiteral("Label10"), QStringLiteral("Scan login"),
                             buttonFont(), Qt::black, {5040, 6840, 2655, 495});
    m_myscanid = addTextBox(this, QStringLiteral("myscanid"), {5040, 7320, 4335, 555});
    QPushButton *recover = addButton(this, QStringLiteral("Command5"),
                                     QStringLiteral("Recover None"), buttonFont(),
                                     {12960, 7560, 2295, 1215});
    QPushButton *cancelButton = addButton(this, QStringLiteral("Command2"),
                                          QStringLiteral("Cancel"), buttonFont(),
                                          {16200, 7680, 2295, 1095});
    addLogoPicture(this, 8160);
    QLabel *location = addCaption(this, QStringLiteral("Label3"), QStringLiteral("Location :"),
                                  locationFont(), locationBlue, {5640, 8160, 2415, 615});
    m_cellLabel = addCaption(this, QStringLiteral("Label4"), QStringLiteral("Unload"),
                             locationFont(), cellRed, {8160, 8160, 4215, 615});
    // Captions lie beneath the buttons and boxes they overlap, which stay whole and touchable.
    for (QLabel *label : {m_scanLabel, location, m_cellLabel})
        label->lower();

    connect(m_scanitem, &QLineEdit::returnPressed, this, &GreenspotScreen::loadit);
    connect(m_myscanid, &QLineEdit::returnPressed, this, &GreenspotScreen::scanBadge);
    emptyOnEntry(m_myscanid);
    // Accept and Reject both go through decide, which takes the rules member to call as a pointer.
    connect(accept, &QPushButton::clicked, this,
            [this] { decide(&GreenspotRules::accept); });
    connect(m_reject, &QPushButton::clicked, this,
            [this] { decide(&GreenspotRules::reject); });
    connect(recover, &QPushButton::clicked, this, &GreenspotScreen::recoverNone);
    connect(cancelButton, &QPushButton::clicked, this, &GreenspotScreen::cancel);
    // Close goes through closeEvent, which gives up the status audit's connection.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void GreenspotScreen::buildPanel()
{
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    setBackground(m_frame, QApplication::palette().color(QPalette::HighlightedText));
    placeControl(m_frame, 120, 1680, 18495, 4935);

    m_status = addCaption(m_frame, QStringLiteral("Label6"), QString(), narrowFont(), Qt::black,
                          {3960, 240, 4575, 615});
    m_userLabel = addLabel(m_frame, QStringLiteral("Label1"),
                           QStringLiteral("Part ID    accepted"), narrowFont(),
                           LabelOption::PlainText | LabelOption::WordWrap,
                           {15600, 360, 2295, 975});
    m_userLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setColours(m_userLabel, Qt::black, Qt::white);
    QPushButton *up = addButton(m_frame, QStringLiteral("Command9"), QStringLiteral("UP"),
                                std::nullopt, {10920, 480, 1215, 855});
    QPushButton *down = addButton(m_frame, QStringLiteral("Command8"), QStringLiteral("DOWN"),
                                  std::nullopt, {12600, 480, 2295, 855});
    addCaption(m_frame, QStringLiteral("Label7"), QStringLiteral("Parts assigned"), narrowFont(),
               Qt::black, {120, 840, 4575, 615});

    // The panel's window is moved in the rules first, and then redoit redraws the rows from it.
    connect(up, &QPushButton::clicked, this, [this] {
        m_rules->panel().up();
        m_rows->redoit();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        m_rules->panel().down();
        m_rows->redoit();
    });
}

void GreenspotScreen::load()
{
    // The screen owns the connection, and the rules and the row view made below work on *m_db and
    // on the rules' panel.
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_rules = std::make_unique<GreenspotRules>(*m_db, start.mycell, m_context.settings,
                                               m_context.signedOn, m_context.badges);

    PartRowColumns columns;
    columns.label = {240, 0, 9615, 615};
    columns.part = {15240, 0, 2400, 555};
    columns.markable = false;
    columns.toggle = {12600, 0, 2295, 735};
    columns.picture = {17760, 0, 615, 495};
    m_rows = new PartRowView(m_frame, columns, m_rules->panel());
    connect(m_rows, &PartRowView::togglePressed, this, &GreenspotScreen::toggleMark);
    connect(m_rows, &PartRowView::picturePressed, this, &GreenspotScreen::recordDefect);

    setCaptionText(m_cellLabel, start.mycell + QLatin1Char(' ') + m_context.settings.mylocation,
                   locationFont());
    setCaptionText(m_userLabel, m_context.signedOn.myuser, narrowFont());
    // In badge mode the part box is disabled and the badge box is shown and enabled; otherwise the
    // reverse.
    m_scanitem->setEnabled(!badgeMode());
    m_scanLabel->setVisible(badgeMode());
    m_myscanid->setVisible(badgeMode());
    m_myscanid->setEnabled(badgeMode());
}

bool GreenspotScreen::badgeMode() const
{
    return m_context.settings.autologon;
}

bool GreenspotScreen::event(QEvent *event)
{
    // Every time the window is activated, the entry box takes the focus again.
    if (event->type() == QEvent::WindowActivate)
        focusEntryBox();
    return NoEscapeDialog::event(event);
}

// In badge-scan mode the operator starts at the badge box until a badge opens the part box;
// otherwise at the part box.
void GreenspotScreen::focusEntryBox()
{
    // The badge box is chosen only in badge mode while the part box is still disabled; a hidden or
    // disabled box is not focused.
    QLineEdit *box = badgeMode() && !m_scanitem->isEnabled() ? m_myscanid : m_scanitem;
    if (box->isEnabled() && box->isVisible())
        box->setFocus(Qt::OtherFocusReason);
}

// Closing the screen gives up the status audit's connection; no other screen comes back.
void GreenspotScreen::closeEvent(QCloseEvent *event)
{
    closeStatusAudit();
    NoEscapeDialog::closeEvent(event);
}

// Rows are redrawn and Reject is re-read, so it follows the marks and the car shown.
void GreenspotScreen::refreshRows()
{
    m_rows->refresh();
    m_reject->setEnabled(m_rules->rejectEnabled());
}

void GreenspotScreen::loadit()
{
    // Reject is turned off before the lookup, so a refused or failed scan never leaves it on from
    // the previous car.
    m_reject->setEnabled(false);
    InspectionScan scan;
    if (!runAction([&] { scan = m_rules->loadit(m_scanitem->text()); }))
        return;
    // The box shows the text as the rules read it.
    m_scanitem->setText(scan.scanText);
    refreshRows();
    // PartNotFound clears only the part box, and the four refusals about the car clear the car box
    // too. Shown fills in the car and its status, enables the part box and returns without a
    // message; every other outcome ends at the message below.
    switch (scan.outcome) {
    case InspectionScan::Outcome::PartNotFound:
        m_scanitem->clear();
        break;
    case InspectionScan::Outcome::NotCompleted:
    case InspectionScan::Outcome::AlreadyRejected:
    case InspectionScan::Outcome::AlreadyAccepted:
    case InspectionScan::Outcome::CarriesCounted:
        m_scanitem->clear();
        m_myid->clear();
        break;
    case InspectionScan::Outcome::Shown:
        m_myid->setText(QString::number(m_rules->car()->carId));
        setCaptionText(m_status, QStringLiteral("Status = ") + m_rules->car()->completionStatus,
                       narrowFont());
        m_scanitem->setEnabled(true);
        return;
    }
    plainMessage(GreenspotRules::message(scan));
}

void GreenspotScreen::scanBadge()
{
    if (!badgeAccepted([this] { return m_rules->scanBadge(m_myscanid->text()); }))
        return;
    // The name shown is read again from the signed-on operator once the badge has been accepted.
    setCaptionText(m_userLabel, m_context.signedOn.myuser, narrowFont());
    m_scanitem->clear();
    m_scanitem->setEnabled(true);
    m_scanitem->setFocus();
}

void GreenspotScreen::toggleMark(int k)
{
    // The rows are refreshed after the mark changes, so that Reject follows the marks.
    m_rules->toggleMark(k);
    refreshRows();
}

void GreenspotScreen::recoverNone()
{
    // Only Reject is re-read here; the rows are not redrawn.
    m_rules->recoverNone();
    m_reject->setEnabled(m_rules->rejectEnabled());
}

// "Accept" and "Reject": a refused decision is told and leaves the screen as it was; one
// that was written clears the screen for the next car.
void GreenspotScreen::decide(InspectionDecision (GreenspotRules::*decision)())
{
    InspectionDecision outcome;
    if (!runAction([&] { outcome = (m_rules.get()->*decision)(); }))
        return;
    // A written decision clears the screen without a message.
    if (outcome.outcome == InspectionDecision::Outcome::Done) {
        clearScreen();
        return;
    }
    // The car read again after another station changed it.
    if (outcome.outcome == InspectionDecision::Outcome::CarChanged) {
        // If the rules still hold a car after re-reading it, its rows are redrawn; otherwise the
        // screen is cleared. The CarChanged message is then shown like any other.
        if (m_rules->car())
            refreshRows();
        else
            clearScreen();
    }
    const QString text = GreenspotRules::message(outcome.outcome);
    if (!text.isEmpty())
        plainMessage(text);
}

// The picture button of a row: the defect of its part, recorded by the scrap analysis.
void GreenspotScreen::recordDefect(int k)
{
    // A row with no part to record gives no request, and nothing happens.
    const std::optional<ScrapRequest> request = m_rules->defectRequest(k);
    if (!request)
        return;
    // The scrap analysis opens with this screen as its parent; a failure is handled by runAction.
    runAction([&] { runScrapAnalysis(m_context.settings, m_context.signedOn, *request, this); });
}

void GreenspotScreen::cancel()
{
    // The rules drop their car first, so that clearScreen's refresh shows no rows.
    m_rules->cancel();
    clearScreen();
}

// No car shown: the rows hidden, the boxes empty, and in badge-scan mode the screen waits for
// a badge again. The marks, the status line and "Reject" stay as they were.
void GreenspotScreen::clearScreen()
{
    m_rows->refresh();
    m_scanitem->clear();
    m_myid->clear();
    m_scanitem->setFocus();
    m_scanLabel->setVisible(badgeMode());
    m_myscanid->setVisible(badgeMode());
    // Outside badge mode the part box keeps the focus; in badge mode it is disabled and the
    // emptied badge box takes over.
    if (!badgeMode())
        return;
    m_scanitem->setEnabled(false);
    m_myscanid->setEnabled(true);
    m_myscanid->setFocus();
    m_myscanid->clear();
}
