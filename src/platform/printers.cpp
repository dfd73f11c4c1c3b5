#include "printers.h"

#include <QObject>

#include <optional>

namespace {

struct PrinterState
{
    std::unique_ptr<PrintSystem> system;
    QString chosen;                        // the selector's choice in this run
    std::optional<PrinterLookup> current;  // the current printer as last looked up
    int actions = 0;                       // PrintAction scopes open
    bool unanswered = false;               // the print server has not answered in the action
};

PrinterState &state()
{
    static PrinterState s;
    return s;
}

// The print server's answer, noted for the rest of the action open, if one is.
void noteAnswer(PrintAnswer answer)
{
    if (answer == PrintAnswer::NoAnswer && state().actions > 0)
        state().unanswered = true;
}

// An answer that says nothing about the printer, only that the print server was not there.
bool serverAbsent(PrintAnswer answer)
{
    return answer == PrintAnswer::NoAnswer || answer == PrintAnswer::ServerDown;
}

} // namespace

PrintSystem &printSystem()
{
    PrinterState &s = state();
    if (!s.system)
        s.system = cupsPrintSystem(printServerWait);
    return *s.system;
}

void setPrintSystem(std::unique_ptr<PrintSystem> system)
{
    state().system = std::move(system);
    state().chosen.clear();
    state().current.reset();
    state().unanswered = false;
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
    if (!s.current) {
        s.current = printSystem().lookUp(s.chosen);
        noteAnswer(s.current->answer);
    }
    return *s.current;
}

void forgetCurrentPrinter()
{
    state().current.reset();
}

PrintOutcome submitJob(const QString &printer, const QString &title, const QByteArray &pdf)
{
    if (state().unanswered)
        return PrintOutcome{PrintAnswer::NoAnswer, QString()};
    const PrintOutcome sent = printSystem().submit(printer, title, pdf);
    noteAnswer(sent.answer);
    return sent;
}

PrintAction::PrintAction()
{
    PrinterState &s = state();
    if (s.actions++ > 0)
        return;
    // The print server may be back since the last action.
    if (s.current && serverAbsent(s.current->answer))
        s.current.reset();
}

PrintAction::~PrintAction()
{
    PrinterState &s = state();
    if (--s.actions == 0)
        s.unanswered = false;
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
            .arg(QString::number(printServerWait.count() / 1000.0));
    }
    return QString();
}
