#include "assy.h"

#include "assembly/assemblyform.h"
#include "assembly/greenspot.h"
#include "assembly/partrowview.h"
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
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace AssemblyForm;

namespace {

const QColor foundRed(255, 0, 0);
const QColor placedGreen(0, 255, 0);

// The screens the assembly screen opens over itself, and what the operator knows each by.
struct SubScreen
{
    const char *name;
    const char *caption;
};

constexpr SubScreen subScreens[] = {
    {"aftermarket", "Aftermarket"},
    {"obespoke", "Orvenna Bespoke"},
};

} // namespace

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
    addCaption(this, QStringLiteral("Label2"), QStringLiteral("Car ID"), narrowFont(), Qt::black,
               {600, 240, 2175, 375});
    m_myid = addTextBox(this, QStringLiteral("myid"), {600, 720, 4335, 555});
    addCaption(this, QStringLiteral("Label9"), QStringLiteral("Part ID selected"), narrowFont(),
               Qt::black, {5400, 240, 2175, 375});
    m_scanitem = addTextBox(this, QStringLiteral("scanitem"), {5280, 720, 3375, 555});

    // The last part found lies beneath the picture button it reaches under.
    m_thispart = addLabel(this, QStringLiteral("thispart"), QString(), std::nullopt,
                          LabelOption::PlainText | LabelOption::WordWrap,
                          {9000, 0, 6735, 1215});
    setColours(m_thispart, foundRed, Qt::white);
    QPushButton *picture = addButton(this, QStringLiteral("Command10"), QString(), std::nullopt,
                                     {8760, 840, 615, 495});
    setDefectPicture(picture);
    picture->setToolTip(QStringLiteral("Scrap or rework"));
    QPushButton *completeButton = addButton(this, QStringLiteral("Command1"),
                                            QStringLiteral("Complete"), buttonFont(),
                                            {16080, 120, 2295, 975});

    buildPanel();

    QPushButton *reject = addButton(this, QStringLiteral("Command5"),
                                    QStringLiteral("Reject Screen"), buttonFont(),
                                    {240, 6840, 2295, 1215});
    QPushButton *logOut = addButton(this, QStringLiteral("Command6"), QStringLiteral("Log out"),
                                    buttonFont(), {3480, 6840, 2295, 1215});
    m_scanLabel = addCaption(this, QStringLiteral("Label10"), QStringLiteral("Scan login"),
                             buttonFont(), Qt::black, {6120, 6720, 2655, 495});
    m_myscanid = addTextBox(this, QStringLiteral("myscanid"), {6120, 7200, 4335, 555});
    m_userLabel = addCaption(this, QStringLiteral("Label1"), QStringLiteral("Part ID    accepted"),
                             narrowFont(), Qt::black, {11040, 7080, 6495, 615});
    QPushButton *previous = addButton(this, QStringLiteral("Command3"), QStringLiteral("<"),
                                      std::nullopt, {9600, 7920, 1095, 735});
    m_tassy = addTextBox(this, QStringLiteral("tassy"), {10680, 7920, 3615, 615});
    // The families come from the cell's file; the box shows the one chosen.
    m_tassy->setReadOnly(true);
    QPushButton *next = addButton(this, QStringLiteral("Command4"), QStringLiteral(">"),
                                  std::nullopt, {14280, 7920, 1095, 735});
    QPushButton *cancelButton = addButton(this, QStringLiteral("Command2"),
                                          QStringLiteral("Cancel"), buttonFont(),
                                          {16200, 7680, 2295, 1095});
    addLogoPicture(this, 8160);
    QLabel *location = addCaption(this, QStringLiteral("Label3"), QStringLiteral("Location :"),
                                  locationFont(), locationBlue, {4440, 8160, 2415, 615});
    m_cellLabel = addCaption(this, QStringLiteral("Label4"), QStringLiteral("Unload"),
                             locationFont(), cellRed, {6960, 8160, 4215, 615});
    // Captions lie beneath the buttons and boxes they overlap, which stay whole and touchable.
    for (QLabel *label : {m_thispart, m_userLabel, location, m_cellLabel})
        label->lower();

    connect(m_myid, &QLineEdit::returnPressed, this, &AssyScreen::loadcar);
    connect(m_scanitem, &QLineEdit::returnPressed, this, &AssyScreen::placepart);
    connect(m_myscanid, &QLineEdit::returnPressed, this, &AssyScreen::scanBadge);
    emptyOnEntry(m_myscanid);
    connect(picture, &QPushButton::clicked, this, &AssyScreen::scrapOrRework);
    connect(completeButton, &QPushButton::clicked, this, &AssyScreen::complete);
    connect(reject, &QPushButton::clicked, this,
            [this] { showSubScreen(QStringLiteral("greenspot"), 0); });
    connect(logOut, &QPushButton::clicked, this, &QWidget::close);
    connect(previous, &QPushButton::clicked, this, [this] { chooseType(false); });
    connect(next, &QPushButton::clicked, this, [this] { chooseType(true); });
    connect(cancelButton, &QPushButton::clicked, this, &AssyScreen::cancel);
}

void AssyScreen::buildPanel()
{
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    setBackground(m_frame, QApplication::palette().color(QPalette::Base));
    placeControl(m_frame, 360, 1320, 18135, 5415);

    addCaption(m_frame, QStringLiteral("Label7"), QStringLiteral("Parts assigned / required"),
               narrowFont(), Qt::black, {480, 600, 4575, 615});
    QPushButton *up = addButton(m_frame, QStringLiteral("Command9"), QStringLiteral("UP"),
                                std::nullopt, {5520, 480, 1215, 855});
    QPushButton *down = addButton(m_frame, QStringLiteral("Command8"), QStringLiteral("DOWN"),
                                  std::nullopt, {7200, 480, 2295, 855});
    for (const auto &[name, text, left, width] :
         {std::tuple{"Label6", "Allocated part status", 10440, 2535},
          std::tuple{"Label8", "Available parts", 12960, 2415}}) {
        QLabel *heading = addLabel(m_frame, QString::fromLatin1(name), QString::fromLatin1(text),
                                   narrowFont(), LabelOption::PlainText | LabelOption::WordWrap,
                                   {left, 360, width, 975});
        heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setColours(heading, Qt::black, Qt::white);
    }
    QPushButton *aftermarket = addButton(m_frame, QStringLiteral("Command7_0"),
                                         QStringLiteral("AM"), buttonFont(),
                                         {15480, 360, 1215, 615});
    QPushButton *bespoke = addButton(m_frame, QStringLiteral("Command7_1"), QStringLiteral("OV"),
                                     buttonFont(), {16920, 360, 1095, 615});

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
    ScreenStart start = opendb(m_context.settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);
    m_rules = std::make_unique<AssyRules>(*m_db, start.dbdrive, start.mycell, m_context.settings,
                                          m_context.signedOn, m_context.badges);

    const PartRowColumns columns{{360, 0, 9615, 615}, {10440, 0, 2295, 735},
                                 {12960, 0, 2295, 735}, {15480, 0, 2400, 555}, true};
    m_rows = new PartRowView(m_frame, columns, m_rules->panel());
    connect(m_rows, &PartRowView::markPressed, this, [this](int k) {
        m_rules->toggleGreenMark(k);
        refreshRows();
    });

    m_tassy->setText(m_rules->assyType());
    setCaptionText(m_cellLabel, start.mycell, locationFont());
    setCaptionText(m_userLabel, m_context.signedOn.myuser, narrowFont());
    m_scanitem->setEnabled(false);
    m_myid->setEnabled(true);
    waitForBadgeOrCar();
}

bool AssyScreen::badgeMode() const
{
    return m_context.settings.autologon;
}

// In badge-scan mode the car box waits for a badge; the badge box is there in every state.
void AssyScreen::waitForBadgeOrCar()
{
    m_scanLabel->setVisible(badgeMode());
    m_myscanid->setVisible(badgeMode());
    if (!badgeMode())
        return;
    m_myid->setEnabled(false);
    m_myscanid->setEnabled(true);
}

void AssyScreen::refreshRows()
{
    m_rows->refresh();
}

bool AssyScreen::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        focusEntryBox();
    return QWidget::event(event);
}

// On activation the operator starts at the badge box while the screen waits for a badge, else
// at the car box while it waits for a car; with a car loaded the focus stays where it was, so
// that a part scanned after a message goes into the part box again, not into the badge box.
void AssyScreen::focusEntryBox()
{
    QWidget *current = focusWidget();
    if (current == m_myid || current == m_myscanid)
        return;
    if (m_scanitem->isEnabled())
        return;
    QLineEdit *box = badgeMode() && !m_myid->isEnabled() ? m_myscanid : m_myid;
    if (box->isEnabled() && box->isVisible())
        box->setFocus(Qt::OtherFocusReason);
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
    QTimer::singleShot(0, [] { ScreenRouter::backtologin(); });
}

void AssyScreen::showSubScreen(const QString &screenName, qint32 inspectid)
{
    if (screenName == QLatin1String("greenspot")) {
        inspect(inspectid);
        return;
    }
    QString caption = screenName;
    for (const SubScreen &screen : subScreens) {
        if (screenName == QLatin1String(screen.name))
            caption = QString::fromLatin1(screen.caption);
    }
    // The aftermarket and bespoke screens are not part of this version.
    plainMessage(QStringLiteral("The screen \"%1\" is not available yet at this station.")
                     .arg(caption));
}

// Final inspection over this screen, loaded afresh for each opening; this screen reloads
// nothing when it closes.
void AssyScreen::inspect(qint32 inspectid)
{
    QPointer<GreenspotScreen> greenspot;
    if (!runAction([&] { greenspot = new GreenspotScreen(m_context, inspectid, this); }))
        return;
    execModal(*greenspot);
    delete greenspot.data();
}

void AssyScreen::loadcar()
{
    CarScan scan;
    if (!runAction([&] { scan = m_rules->loadcar(m_myid->text()); }))
        return;
    m_myid->setText(scan.carText);
    switch (scan.outcome) {
    case CarScan::Outcome::NotANumber:
        plainMessage(AssyRules::notFoundMessage);
        m_myid->clear();
        m_myid->setFocus();
        return;
    case CarScan::Outcome::AlreadyAccepted:
        plainMessage(AssyRules::acceptedMessage);
        m_myid->clear();
        m_scanitem->clear();
        return;
    case CarScan::Outcome::NoParts:
        plainMessage(AssyRules::noPartsMessage);
        m_myid->clear();
        m_myid->setFocus();
        return;
    case CarScan::Outcome::Loaded:
        refreshRows();
        m_scanitem->setEnabled(true);
        m_scanitem->setFocus();
        m_myid->setEnabled(false);
        return;
    }
}

void AssyScreen::placepart()
{
    PartScan scan;
    if (!runAction([&] { scan = m_rules->placepart(m_scanitem->text()); }))
        return;
    if (scan.outcome == PartScan::Outcome::NotFound) {
        // The box keeps the number for the operator to correct.
        plainMessage(AssyRules::notFoundMessage);
        m_scanitem->setFocus();
        return;
    }
    showPart(scan);
    m_scanitem->clear();
    if (scan.outcome == PartScan::Outcome::AlreadyPlaced)
        plainMessage(AssyRules::alreadyPlacedMessage);
}

// The part found, red until a row of the car holds it.
void AssyScreen::showPart(const PartScan &scan)
{
    const bool onCar = scan.outcome == PartScan::Outcome::Placed
        || scan.outcome == PartScan::Outcome::AlreadyPlaced;
    setColours(m_thispart, onCar ? placedGreen : foundRed, Qt::white);
    setCaptionText(m_thispart, scan.caption, layoutFont());
    if (scan.outcome == PartScan::Outcome::Placed)
        refreshRows();
}

void AssyScreen::scanBadge()
{
    if (!badgeAccepted([this] { return m_rules->scanBadge(m_myscanid->text()); }))
        return;
    setCaptionText(m_userLabel, m_context.signedOn.myuser, narrowFont());
    m_myid->clear();
    m_myid->setEnabled(true);
    m_myid->setFocus();
}

void AssyScreen::chooseType(bool next)
{
    if (next)
        m_rules->nextType();
    else
        m_rules->previousType();
    m_tassy->setText(m_rules->assyType());
    m_myid->clear();
    m_myid->setEnabled(true);
    m_myid->setFocus();
}

// The picture button: the part scanned last, if it stands on the loaded car, goes to scrap
// (OK) or rework (Cancel) once the operator has marked its defect.
void AssyScreen::scrapOrRework()
{
    if (!m_rules->anyPartScanned())
        return;
    if (!m_rules->lastScanOnCar()) {
        plainMessage(AssyRules::notOnCarMessage);
        return;
    }
    const ScrapMode mode =
        askOkCancel(AssyRules::scrapQuestion) ? ScrapMode::Scrap : ScrapMode::Rework;
    const ScrapRequest request{*m_rules->lastScannedPart(), AssyRules::scrapModeText(mode)};
    ScrapResult defect;
    if (!runAction([&] {
            defect = runScrapAnalysis(m_context.settings, m_context.signedOn, request, this,
                                      DefectWrite::Caller);
        }))
        return;
    ScrapOutcome outcome;
    if (!runAction([&] { outcome = m_rules->scrapOrRework(mode, defect); }))
        return;
    switch (outcome.outcome) {
    case ScrapOutcome::Outcome::Written:
        refreshRows();
        return;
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

void AssyScreen::complete()
{
    plainMessage(QStringLiteral("\"Complete\" is not available yet at this station."));
}

void AssyScreen::cancel()
{
    m_rules->cancel();
    refreshRows();
    m_myid->setEnabled(true);
    m_myid->setFocus();
    m_scanitem->setEnabled(false);
    m_scanitem->clear();
    m_myid->clear();
    waitForBadgeOrCar();
    if (badgeMode()) {
        m_myscanid->setFocus();
        m_myscanid->clear();
    }
}
