/*
 * Empties the badge box whenever the focus really enters it, and turns a badge scan into a yes or
 * no. The scan runs as an operator action, and a refused result is told in a plain message.
 */
#include "badgebox.h"

#include "actions.h"
#include "confirmation.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace {

class EmptyOnEntry : public QObject
{
public:
    explicit EmptyOnEntry(QLineEdit *box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_box && event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A window that becomes active again, or a popup that closes, hands the focus back to
            // the box; that is no new entry, so the text stays.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_box->clear();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_box;
};

} // namespace

void emptyOnEntry(QLineEdit *myscanid)
{
    // The filter's parent is the box, so Qt deletes it with the box.
    myscanid->installEventFilter(new EmptyOnEntry(myscanid));
}

bool badgeAccepted(const std::function<BadgeScan()> &scan)
{
    BadgeScan result = BadgeScan::NotAUserCode;
    // A Fault thrown by the scan has already been shown by runAction, so no second message
    // follows.
    if (!runAction([&] { result = scan(); }))
        return false;
    if (result != BadgeScan::Accepted) {
        plainMessage(badgeScanMessage(result));
        return false;
    }
    return true;
}
