#include "qualitycheck.h"

#include "platform/controls.h"
#include "platform/db.h"
#include "platform/modal.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/station.h"

#include <QLabel>
#include <QPushButton>

namespace {

const QColor notConfirmed(255, 0, 0);
const QColor confirmed(0, 255, 0);
const QColor locationBlue(0, 0, 255);
const QColor locationRed(192, 0, 0);

// Geometry in twips. The station screens are 1024 x 768, so all ten lines, their buttons,
// OK and the location line share one client area that fits such a screen with its title bar.
constexpr int clientWidth = 14400;
constexpr int clientHeight = 10440;
constexpr int firstLineTop = 750;
constexpr int linePitch = 840;
constexpr int lineLeft = 480;
constexpr int lineWidth = 11280;
constexpr int lineHeight = 615;
constexpr int secondLineHeight = 735;
constexpr int buttonLeft = 11880;
constexpr int buttonWidth = 2295;
constexpr int buttonHeight = 780;
constexpr int bottomRowTop = 9240;

// Every text of the dialog is shown as it is and breaks into lines.
constexpr LabelOptions textOptions = LabelOption::PlainText | LabelOption::WordWrap;

QFont buttonFont()
{
    return stationFont(QStringLiteral("Arial"), 18, true);
}

} // namespace

// ---- rules ----

QualityCheck::QualityCheck(const QStringList &messages)
    : m_messages(messages.mid(0, maxMessages))
    , m_confirmed(m_messages.size(), false)
{
}

QString QualityCheck::message(int k) const
{
    return m_messages.value(k);
}

bool QualityCheck::isConfirmed(int k) const
{
    return m_confirmed.value(k, false);
}

void QualityCheck::confirm(int k)
{
    if (k >= 0 && k < m_confirmed.size())
        m_confirmed[k] = true;
}

bool QualityCheck::passed() const
{
    return !m_confirmed.contains(false);
}

// ---- form ----

QualityCheckDialog::QualityCheckDialog(const StationSettings &settings,
                                       const QualityQuestions &questions, QWidget *parent)
    : NoEscapeDialog(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_check(questions.qcmsg)
{
    setObjectName(QStringLiteral("qc"));
    setWindowTitle(QStringLiteral("Quality Check"));
    setModal(true);
    setFont(stationFont(QStringLiteral("MS Sans Serif"), 18));
    setColours(this, Qt::black, Qt::white);
    sizeForm(this, clientWidth, clientHeight);

    ScreenStart start = opendb(settings);
    m_db = std::move(start.db);
    setWindowTitle(start.caption);

    addLabel(this, QStringLiteral("Label1"), questions.qcheading, std::nullopt, textOptions,
             {lineLeft, 120, 10095, 375});

    addLogoPicture(this, bottomRowTop);

    const QFont large = stationFont(QStringLiteral("Arial"), 26.25, true);
    QLabel *where = addLabel(this, QStringLiteral("Label3"), QStringLiteral("Location :"), large,
                             textOptions, {3720, bottomRowTop, 2415, 615});
    setColours(where, locationBlue, Qt::white);
    const QString cellText = start.mycell + QLatin1Char(' ') + settings.mylocation;
    QLabel *cell = addLabel(this, QStringLiteral("Label4"), cellText, large, textOptions,
                            {6240, bottomRowTop, 4215, 615});
    setColours(cell, locationRed, Qt::white);

    QPushButton *okButton = addButton(this, QStringLiteral("Command2"), QStringLiteral("OK"),
                                      buttonFont(), {buttonLeft, bottomRowTop, buttonWidth, 1095});
    connect(okButton, &QPushButton::clicked, this, &QualityCheckDialog::ok);

    buildLines();
    layOutLines();
}

QualityCheckDialog::~QualityCheckDialog() = default;

void QualityCheckDialog::buildLines()
{
    // The second line has always been set in the form's own face and a little taller.
    for (int k = 0; k < QualityCheck::maxMessages; ++k) {
        const QString face = k == 1 ? QStringLiteral("MS Sans Serif")
                                    : QStringLiteral("Arial Narrow");
        QLabel *line = addLabel(this, QStringLiteral("Label5_%1").arg(k), QString(),
                                stationFont(face, 18, true), textOptions);
        line->hide();
        m_lines.append(line);
        QPushButton *button = addButton(this, QStringLiteral("Command1_%1").arg(k),
                                        QStringLiteral("Confirm"), buttonFont());
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, k] { confirm(k); });
        m_confirmButtons.append(button);
    }
}

void QualityCheckDialog::layOutLines()
{
    // The first line and its "Confirm" belong to the form itself and show even with no
    // message; they are no message then, so OK passes whatever is pressed.
    for (int k = 0; k < qMax(1, m_check.count()); ++k) {
        const int top = firstLineTop + linePitch * k;
        placeControl(m_confirmButtons[k], buttonLeft, top, buttonWidth, buttonHeight);
        m_confirmButtons[k]->show();
        placeControl(m_lines[k], lineLeft, top, lineWidth, k == 1 ? secondLineHeight : lineHeight);
        if (k < m_check.count()) {
            m_lines[k]->setText(m_check.message(k));
            paintLine(k);
        }
        m_lines[k]->show();
    }
}

void QualityCheckDialog::confirm(int k)
{
    // "Confirm" turns its line green, and nothing turns it red again.
    m_check.confirm(k);
    setColours(m_lines[k], Qt::black, confirmed);
}

void QualityCheckDialog::paintLine(int k)
{
    setColours(m_lines[k], Qt::black, m_check.isConfirmed(k) ? confirmed : notConfirmed);
}

void QualityCheckDialog::ok()
{
    m_qcpassed = m_check.passed();
    accept();
}

bool runQualityCheck(const StationSettings &settings, const QualityQuestions &questions,
                     QWidget *parent)
{
    QualityCheckDialog dialog(settings, questions, parent);
    execModal(dialog);
    return dialog.qcpassed();
}
