#include "printers.h"

#include <QObject>

#include <optional>

namespace {

struct PrinterState
{
    std::unique_ptr<PrintSystem> system;
    QString chosen;                        // the selector's choice in this run
    std::optional<PrinterLookup> current;  // the current printer as last looked up
};

PrinterState &state()
{
    static PrinterState s;
    return s;
}

} // namespace

PrintSystem &printSystem()
{
    PrinterState &s = state();
    if (!s.system)
        s.system = cupsPrintSystem(printServerSeconds);
    return *s.system;
}

void setPrintSystem(std::unique_ptr<PrintSystem> system)
{
    state().system = std::move(system);
    state().chosen.clear();
    state().current.reset();
}

PrinterList installedPrinters()
{
    return printSystem().printers();
}

PrinterLookup setCurrentPrinter(const QString &name)
{
    PrinterLookup found = printSystem().lookUp(name);
    if (found.answer == PrintAnswer::Done) {
        state().chosen = name;
        state().current = found;
    }
    return found;
}

QString currentPrinterName()
{
    if (!state().chosen.isEmpty())
        return state().chosen;
    return state().current ? state().current->name : QString();
}

const PrinterLookup &currentPrinter()
{
    PrinterState &s = state();
    if (!s.current)
        s.current = printSystem().lookUp(s.chosen);
    return *s.current;
}

void forgetCurrentPrinter()
{
    state().current.reset();
}

QString printAnswerText(PrintAnswer answer, const QString &printer, const QString &reason)
{
    QString words = reason.trimmed();
    if (words.endsWith(QLatin1Char('.')))
        words.chop(1);
    const QString said = words.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(words);
    switch (answer) {
    case PrintAnswer::Done:
        return QString();
    case PrintAnswer::NoPrinter:
        return QObject::tr("no printer is installed or chosen at this station");
    case PrintAnswer::Gone:
        return QObject::tr("the printer \"%1\" is not installed at this station").arg(printer);
    case PrintAnswer::Refused:
        return QObject::tr("the printer \"%1\" did not take it%2").arg(printer, said);
    case PrintAnswer::ServerDown:
        return QObject::tr("the print server cannot be reached%1").arg(said);
    case PrintAnswer::NoAnswer:
        return QObject::tr("the print server did not answer within %1 seconds")
            .arg(printServerSeconds);
    }
    return QString();
}
