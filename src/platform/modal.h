#pragma once

#include <functional>

class QDialog;
class QWidget;

// Every modal dialog of the program is shown through execModal. Tests install a hook that
// is called with the dialog once it is up, and answer it through its controls.
using ModalHook = std::function<void(QDialog *dialog)>;

int execModal(QDialog &dialog);
void setModalHook(ModalHook hook);
