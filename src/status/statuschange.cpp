/*
 * The status-change window lays out its controls, opens its connection in `load`, and hands every
 * action to a `StatusChangeRules` made there, showing only what comes back. A part number typed or
 * scanned into the part box is looked up on Return, and its description and colour are shown. At
 * the mezzanine cell that lookup books the part in at once. The status buttons go through
 * `pressStatus`, which acts on the outcome of the press; a booked part leads to the next-step
 * frame for "OK" or to the scrap analysis for "Scrap" and "Rework". In badge-scan mode the part
 * box stays disabled until `scanBadge` accepts a badge, and `returnToEntry` disables it again
 * after each booking.
 */
#include "statuschange.h"

#include "platform/controls.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"
#include "startup/actions.h"
#include "startup/badgebox.h"
#include "startup/confirmation.h"
#include "startup/router.h"
#include "status/relabel.h"
#include "floor/nextframe.h"
#include "floor/qualitydialogasker.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The screen's place in twips: the logo at the foot reaches lowest, so the screen is a little
// taller than its window was drawn.
constexpr int screenWidth = 14835;
constexpr int screenHeight = 8295;

const QColor captionBlue(0, 0, 255);
const QColor cellRed(192, 0, 0);

QFont largeFont()
{
    return stationFont(QStringLiteral("Arial"), 26.25, true);
}

QFont buttonFont()
{
    return stationFont(QStringLiteral("Arial"), 18, true);
}

} // namespace

// `CustomizeWindowHint` with only `WindowTitleHint` gives a title bar and no close box.
// `WA_DeleteOnClose` makes `close()` in `logOut` destroy the screen.
StatusChangeScreen::StatusChangeScreen(const WorkContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_context(context)
{
    setObjectName(QStringLiteral("statuschange"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Change Status"));
    setFont(stationFont(QStringLiteral("MS Sans Serif"), 18));
    makeWhite(this);
    sizeForm(this, screenWidth, screenHeight);
    buildControls();
    // `buildControls` must run first, because `load` writes into the caption labels and the
    // relabel button it creates.
    runScreenLoad([this] { load(); });
}

StatusChangeScreen::~StatusChangeScreen() = default;

void StatusChangeScreen::buildControls()
{
    addCaption(this, QStringLiteral("Label3"), QStringLiteral("Location :"), largeFont(),
               captionBlue, {600, 600, 2415, 615});
    m_cellLabel = addCaption(this, QStringLiteral("Label4"), QStringLiteral("Unload"),
                             largeFont(), cellRed, {3480, 600, 4215, 615});
    addCaption(this, QStringLiteral("Label2"), QStringLiteral("Part ID"), buttonFont(),
               Qt::black, {600, 1440, 2175, 375});
    m_myid = addTextBox(this, QStringLiteral("myid"), {600, 1920, 4335, 555});

    m_ok = addButton(this, QStringLiteral("Command1_0"), QStringLiteral("OK"),
                                buttonFont(), {360, 2760, 5055, 1095});
    QPushButton *scrap = addButton(this, QStringLiteral("Command1_1"), QStringLiteral("Scrap"),
                                   buttonFont(), {7320, 1560, 5055, 975});
    QPushButton *rework = addButton(this, QStringLiteral("Command1_2"),
                                    QStringLiteral("Rework"), buttonFont(),
                                    {7320, 240, 5055, 975});
    m_relabel = addButton(this, QStringLiteral("Command1_4"), QStringLiteral("Re-label"),
                          buttonFont(), {7440, 4200, 5055, 975});
    QPushButton *logOut = addButton(this, QStringLiteral("Command6"), QStringLiteral("Log out"),
                                    buttonFont(), {360, 4200, 2295, 1215});

    m_scanLabel = addCaption(this, QStringLiteral("Label7"), QStringLiteral("Scan login"),
                             buttonFont(), Qt::black, {2760, 4320, 2655, 495});
    m_myscanid = addTextBox(this, QStringLiteral("myscanid"), {2760, 4800, 4335, 555});

    m_caption = addCaption(this, QStringLiteral("Label5"), QString(), largeFont(), cellRed,
                           {360, 5760, 14295, 615});
    m_statusLine = addCaption(this, QStringLiteral("Label6"), QString(), largeFont(), cellRed,
                              {360, 6600, 14295, 615});
    QLabel *logo = addLogoPicture(this, 7320);
    placeControl(logo, 600, 7320, 3495, 855);
    m_userLabel = addCaption(this, QStringLiteral("Label1"), QStringLiteral("Location :"),
                             largeFont(), captionBlue, {8520, 7440, 4935, 615});

    // This frame is shown only after an "OK" booking that has a next-step instruction. Its "OK"
    // goes to `nextStepClosed`.
    m_nextframe = new NextFrame(this, NextFrameLayout::statusChange());

    connect(m_myid, &QLineEdit::returnPressed, this, &StatusChangeScreen::lookUpPart);
    connect(m_myscanid, &QLineEdit::returnPressed, this, &StatusChangeScreen::scanBadge);
    emptyOnEntry(m_myscanid);
    connect(m_ok, &QPushButton::clicked, this, [this] { pressStatus(StatusButton::OK); });
    connect(scrap, &QPushButton::clicked, this, [this] { pressStatus(StatusButton::Scrap); });
    connect(rework, &QPushButton::clicked, this, [this] { pressStatus(StatusButton::Rework); });
    connect(m_relabel, &QPushButton::clicked, this, &StatusChangeScreen::relabel);
    connect(logOut, &QPushButton::clicked, this, &StatusChangeScreen::logOut);
    connect(m_nextframe, &NextFrame::okPressed, this, &StatusChangeScreen::nextStepClosed);
}

void StatusChangeScreen::load()
{
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    showCaption(m_cellLabel, start.mycell);
    // The rules keep a reference to `*m_db`. `m_db` is declared before `m_rules`, so it is
    // destroyed after them and outlives every use.
    m_rules = std::make_unique<StatusChangeRules>(*m_db, start.mycell, m_context.settings,
                                                  m_context.signedOn, m_context.badges);
    m_asker = qualityDialogAsker(m_context.settings, this);
    showUser();

    // In badge-scan mode a part can be entered only once a badge is accepted.
    m_myid->setEnabled(!badgeMode());
    m_scanLabel->setVisible(badgeMode());
    m_myscanid->setVisible(badgeMode());
    // The badge box is enabled in every mode but shown only in badge-scan mode, so setting it
    // visible later is enough to use it.
    m_myscanid->setEnabled(true);
}

bool StatusChangeScreen::badgeMode() const
{
    return m_context.settings.autologon;
}

// The signed-on operator and his right to relabel, as they stand now.
void StatusChangeScreen::showUser()
{
    showCaption(m_userLabel, m_context.signedOn.myuser);
    // `showUser` runs again after each accepted badge, so the relabel button follows the right of
    // whoever is signed on now.
    m_relabel->setEnabled(m_context.signedOn.canrelabel);
}

// The captions that show a text of the moment are all large.
void StatusChangeScreen::showCaption(QLabel *label, const QString &text)
{
    setCaptionText(label, text, largeFont());
}

bool StatusChangeScreen::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        focusEntryBox();
    return QWidget::event(event);
}

// On activation the operator starts at the badge box in badge-scan mode, else at the part
// box; a box that already has the focus keeps it.
void StatusChangeScreen::focusEntryBox()
{
    QWidget *current = focusWidget();
    // The focus is moved only when it is elsewhere, so activating the window never pulls a
    // half-typed entry's box away from the operator.
    if (current == m_myid || current == m_myscanid)
        return;
    QLineEdit *box = badgeMode() ? m_myscanid : m_myid;
    if (box->isEnabled() && box->isVisible())
        box->setFocus(Qt::OtherFocusReason);
}

// The part of the number in the part box, which shows the number as read. A number that no
// part has is told, and the box keeps it for the operator to correct.
std::optional<StatusPart> StatusChangeScreen::lookUpBox()
{
    // The box is rewritten before the lookup, so " 007" shows as "7" whether or not a part is
    // found. An empty box would become "0", which no part has.
    m_myid->setText(StatusChangeRules::normalisedPartId(m_myid->text()));
    std::optional<StatusPart> part;
    // When `runAction` returns false, nothing is found and no not-found message is added here.
    if (!runAction([&] { part = m_rules->lookUp(m_myid->text()); }))
        return std::nullopt;
    if (!part) {
        plainMessage(StatusChangeRules::notFoundMessage);
        m_myid->setFocus();
    }
    return part;
}

void StatusChangeScreen::lookUpPart()
{
    // An empty box is ignored, so a stray Return does not raise the not-found message.
    if (m_myid->text().trimmed().isEmpty())
        return;
    const std::optional<StatusPart> part = lookUpBox();
    if (!part)
        return;
    showCaption(m_caption, part->caption());
    showCaption(m_statusLine, QString());
    m_ok->setFocus();
    // At the mezzanine cell the lookup books the part in at once. The press looks the part up
    // afresh rather than reusing this result.
    if (m_rules->booksInOnLookUp())
        pressStatus(StatusButton::OK);
}

void StatusChangeScreen::scanBadge()
{
    // A badge that is not accepted leaves both boxes as they are.
    if (!badgeAccepted([this] { return m_rules->scanBadge(m_myscanid->text()); }))
        return;
    showUser();
    m_myid->clear();
    m_myid->setEnabled(true);
    m_myid->setFocus();
}

void StatusChangeScreen::pressStatus(StatusButton button)
{
    // The press reads the box itself, so a button works on whatever number is in it, even one
    // never looked up with Return.
    m_myid->setText(StatusChangeRules::normalisedPartId(m_myid->text()));
    StatusPress press;
    if (!runAction([&] { press = m_rules->press(button, m_myid->text(), m_asker); }))
        return;
    // Every outcome except NotFound carries the part, so its caption is shown even when the press
    // is refused.
    if (press.part) {
        showCaption(m_caption, press.part->caption());
        showCaption(m_statusLine, press.statusLine);
    }
    switch (press.outcome) {
    case StatusPress::Outcome::NotFound:
        plainMessage(StatusChangeRules::notFoundMessage);
        m_myid->setFocus();
        return;
    // An unconfirmed quality question keeps the number in the box, so the operator can press
    // again.
    case StatusPress::Outcome::NotPassed:
        return;
    // A counted position or a row that stands for no part cannot be booked here. The box is
    // cleared so the next part starts clean.
    case StatusPress::Outcome::NoPart:
        plainMessage(press.refusal);
        m_myid->clear();
        m_myid->setFocus();
        return;
    case StatusPress::Outcome::ChangedElsewhere:
        plainMessage(StatusChangeRules::changedElsewhereMessage);
        m_myid->clear();
        m_myid->setFocus();
        return;
    case StatusPress::Outcome::Booked:
        booked(button, press);
        return;
    }
}

void StatusChangeScreen::booked(StatusButton button, const StatusPress &press)
{
    // Only "OK" has a next step to show. A booking without an instruction hides any frame left
    // over from the previous part.
    if (button == StatusButton::OK) {
        if (press.nextMessage) {
            m_nextframe->setEntries({NextStepEntry{QString(), *press.nextMessage}});
            m_nextframe->show();
            m_nextframe->raise();
        } else {
            m_nextframe->hide();
        }
    } else {
        // The booking stands whatever becomes of the defect's record.
        const ScrapRequest request{
            qint32(press.part->id),
            button == StatusButton::Scrap ? QStringLiteral("Scrap") : QStringLiteral("Rework")};
        // The scrap analysis runs after the booking is already committed.
        runAction([&] {
            runScrapAnalysis(m_context.settings, m_context.signedOn, request, this);
        });
    }
    m_myid->clear();
    returnToEntry();
}

// Ready for the next part: in badge-scan mode the next part needs a badge first.
void StatusChangeScreen::returnToEntry()
{
    if (!badgeMode()) {
        m_myid->clear();
        m_myid->setFocus();
        return;
    }
    // In badge-scan mode each part needs a fresh badge, so the part box is locked and the badge
    // box takes the focus.
    m_myid->setEnabled(false);
    m_scanLabel->show();
    m_myscanid->show();
    m_myscanid->setFocus();
    m_myscanid->clear();
}

void StatusChangeScreen::nextStepClosed()
{
    m_myid->clear();
    // The focus goes to whichever box can take input now. In badge-scan mode after a booking, that
    // is the badge box.
    if (m_myid->isEnabled())
        m_myid->setFocus();
    else
        m_myscanid->setFocus();
}

void StatusChangeScreen::relabel()
{
    // The part must be found before relabelling. An unknown number stops here with the not-found
    // message.
    const std::optional<StatusPart> part = lookUpBox();
    if (!part)
        return;
    // The relabel is given the part's id and the caption shown for it. The box is cleared
    // afterwards whatever the relabel came to.
    runRelabel(m_context, qint32(part->id), part->caption(), this);
    m_myid->clear();
}

// The sign-in screen comes first; at the "Mezzanine" cell it opens a fresh status-change
// screen, with nobody signed in, before this one goes.
void StatusChangeScreen::logOut()
{
    ScreenRouter::showSignIn();
    // Closing deletes this screen, because of `WA_DeleteOnClose` set in the constructor.
    close();
}
