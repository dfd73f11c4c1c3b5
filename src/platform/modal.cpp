/*
 * Shows every modal dialog through one exec call that, when a hook is set, hands the dialog to it
 * on the first turn of the dialog's event loop. On top of that, a single-shot timer reruns work
 * inside that loop and closes the dialog on success or on an exception, which is kept and rethrown
 * once exec returns.
 */
#include "modal.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace {
ModalHook currentHook;
}

int execModal(QDialog &dialog)
{
    if (currentHook) {
        QPointer<QDialog> shown(&dialog);
        QTimer::singleShot(0, &dialog, [shown] {
            // The hook is checked again when the timer fires, since it may have been cleared in
            // the meantime.
            if (shown && currentHook)
                currentHook(shown.data());
        });
    }
    return dialog.exec();
}

void setModalHook(ModalHook hook)
{
    currentHook = std::move(hook);
}

int RetryRules::intervalMs()
{
    bool number = false;
    const int test = qEnvironmentVariableIntValue(testRetryVariable, &number);
    // An unset, non-numeric, zero or negative value gives retryMs; "200" gives 200 ms.
    return number && test > 0 ? test : retryMs;
}

bool execModalRetrying(QDialog &dialog, const std::function<bool()> &retry)
{
    bool done = false;
    std::exception_ptr failed;
    QTimer next;
    next.setSingleShot(true);
    next.setInterval(RetryRules::intervalMs());
    // The next try is counted from the end of the last: a try may wait for a server that
    // does not answer.
    QObject::connect(&next, &QTimer::timeout, &dialog, [&] {
        try {
            done = retry();
        } catch (...) {
            // Throwing out of a slot is not allowed, so the exception is kept and the dialog is
            // closed.
            failed = std::current_exception();
        }
        if (done || failed)
            dialog.done(QDialog::Accepted);
        else
            next.start();
    });
    next.start();
    execModal(dialog);
    if (failed)
        std::rethrow_exception(failed);
    return done;
}
