#pragma once

#include <QPrinterInfo>
#include <QString>
#include <QStringList>

// The station printer. Until the printer selector picks one in this run, labels go to the
// system's default printer.

// The device names of the installed printers.
QStringList installedPrinterNames();

// Makes the installed printer whose name equals `name` exactly the current printer; false
// (and no change) when no installed printer has that name.
bool setCurrentPrinter(const QString &name);

// The current printer's name; empty when there is none.
QString currentPrinterName();

// The current printer; null when there is none or it is not installed (any more).
QPrinterInfo currentPrinter();
