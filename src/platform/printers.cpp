#include "printers.h"

namespace {

// The printer the selector chose in this run; empty: the system's default printer.
QString &chosenPrinter()
{
    static QString name;
    return name;
}

} // namespace

QStringList installedPrinterNames()
{
    return QPrinterInfo::availablePrinterNames();
}

bool setCurrentPrinter(const QString &name)
{
    if (!installedPrinterNames().contains(name))
        return false;
    chosenPrinter() = name;
    return true;
}

QString currentPrinterName()
{
    if (!chosenPrinter().isEmpty())
        return chosenPrinter();
    return QPrinterInfo::defaultPrinterName();
}

QPrinterInfo currentPrinter()
{
    const QString name = currentPrinterName();
    if (name.isEmpty())
        return QPrinterInfo();
    return QPrinterInfo::printerInfo(name);
}
