/*
 * Builds the downtime question: a caption label, a reason list and an OK button on a white frame
 * at the top left, hidden until asked. setReasons fills the list, and ask sets the caption and
 * shows the frame over the screen. OK passes the chosen reason to the loading screen's rules and
 * closes the frame only when runAction reports that recording went through.
 */
#include "downtimeframe.h"

#include "loadscreenrules.h"
#include "floor/reasonlists.h"

#include "platform/controls.h"
#include "platform/screenunits.h"
#include "startup/actions.h"
#include "startup/confirmation.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// The question's texts break into lines from the top left.
constexpr LabelOptions wrapped = LabelOption::WordWrap;

} // namespace

DowntimeFrame::DowntimeFrame(QWidget *parent, LoadScreenRules &screen)
    : QFrame(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("dtframe"));
    makeWhite(this);
    placeControl(this, 0, 0, 20175, 10935);
    const QFont question = stationFont(QStringLiteral("Arial"), 24, true);
    m_minutes = addLabel(this, "dtmins", QString(),
                         stationFont(QStringLiteral("MS Sans Serif"), 24), wrapped,
                         {480, 480, 16815, 1335});
    makeWhite(m_minutes);
    addLabel(this, "Label10", QStringLiteral("Please select a downtime reason"), question,
             wrapped, {9840, 2400, 5775, 1455});
    m_list = addReasonList(this, "dtlist", 720, 2160, 8295, 6720);
    QPushButton *ok = addButton(this, "Command15", "OK", question, {16080, 6120, 2055, 1335});
    connect(ok, &QPushButton::clicked, this, &DowntimeFrame::onOk);
    // The frame starts hidden, and only ask shows it.
    hide();
}

void DowntimeFrame::setReasons(const QStringList &reasons)
{
    fillReasonList(*m_list, reasons);
}

void DowntimeFrame::ask(const QString &caption)
{
    m_minutes->setText(caption);
    showOver(*this, 0, 0);
}

void DowntimeFrame::onOk()
{
    const QString reason = selectedReason(*m_list);
    // An unselected list gives an empty reason. The frame then stays open, so the operator must
    // pick one before OK can record anything.
    if (reason.isEmpty()) {
        plainMessage(QStringLiteral("Please select a downtime reason from the list"));
        return;
    }
    // When runAction gives false, the frame stays up so the operator can press OK again.
    if (runAction([&] { m_screen.recordDowntime(reason); }))
        hide();
}
