#include "modal.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace {
ModalHook currentHook;
}

int execModal(QDialog &dialog)
{
    if (currentHook) {
        QPointer<QDialog> shown(&dialog);
        QTimer::singleShot(0, &dialog, [shown] {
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
