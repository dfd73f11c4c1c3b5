#pragma once

#include <functional>

class QDialog;
class QWidget;

// Every modal dialog of the program is shown through execModal. Tests install a hook that
// is called with the dialog once it is up, and answer it through its controls.
using ModalHook = std::function<void(QDialog *dialog)>;

int execModal(QDialog &dialog);
void setModalHook(ModalHook hook);

// A dialog that waits for work to succeed: shown over work that failed (a database server that
// cannot be reached), it tries the work again every few seconds and closes by itself once the
// work succeeds; its own buttons close it as ever. The tries run one at a time, inside the
// dialog's event loop.
class RetryRules
{
public:
    // How long the dialog waits between two tries.
    static constexpr int retryMs = 5000;
    // The tests' way to shorten that wait, never a plant's setting: the milliseconds in
    // FLOORTRACKER_TEST_RETRY_MS, when it holds a number above 0.
    static constexpr const char *testRetryVariable = "FLOORTRACKER_TEST_RETRY_MS";
    static int intervalMs();
};

// Shows `dialog` modally (execModal) while `retry` is tried every RetryRules::intervalMs(); a
// try that returns true (the work is done) closes the dialog. An exception from a try closes
// the dialog as well and is thrown from here. True when the work was done, false when the
// dialog's buttons closed it first.
bool execModalRetrying(QDialog &dialog, const std::function<bool()> &retry);
