#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>

// The station printer. Until the printer selector picks one in this run, labels go to the
// system's default printer. The print system is asked about the printer once (at the first
// label of a sign-in, and when the selector chooses one), not for every label: asking can
// take a while, and a print server that does not answer is given a few seconds only.

// What the print system answered.
enum class PrintAnswer {
    Done,         // found, or the job was taken
    NoPrinter,    // no printer is installed, or none is the default and none was chosen
    Gone,         // the printer asked for is not installed (any more)
    Refused,      // the printer did not take the job (stopped, not accepting jobs, ...)
    ServerDown,   // the print server cannot be reached
    NoAnswer,     // the print server did not answer in time
};

// The printers installed (answer Done) and the default one's name.
struct PrinterList
{
    PrintAnswer answer = PrintAnswer::Done;
    QStringList names;
    QString defaultName;
    QString reason;   // the print server's own words, where it gave any
};

// One printer as looked up: its name and its paper (answer Done).
struct PrinterLookup
{
    PrintAnswer answer = PrintAnswer::NoPrinter;
    QString name;       // the printer found, or the one asked for
    QPageLayout page;   // its default paper, the whole page usable
    QString reason;     // the print server's own words, where it gave any
};

// Whether a printer took a job.
struct PrintOutcome
{
    PrintAnswer answer = PrintAnswer::Done;
    QString reason;
};

// The print system as the station talks to it. Tests put an imitation in its place.
class PrintSystem
{
public:
    virtual ~PrintSystem() = default;
    virtual PrinterList printers() = 0;
    // `name` empty: the default printer.
    virtual PrinterLookup lookUp(const QString &name) = 0;
    // Sends one PDF document to the printer as one job.
    virtual PrintOutcome submit(const QString &printer, const QString &title,
                                const QByteArray &pdf) = 0;
};

// The system's print server (CUPS), each request bounded by `seconds`.
std::unique_ptr<PrintSystem> cupsPrintSystem(int seconds);

// How long the station waits for the print server.
constexpr int printServerSeconds = 5;

// The print system in use; `system` replaces it (nullptr: the system's print server again),
// and the station printer is looked up anew.
PrintSystem &printSystem();
void setPrintSystem(std::unique_ptr<PrintSystem> system);

// The installed printers, for the selector.
PrinterList installedPrinters();

// Makes the installed printer `name` the current printer and looks it up. When it is not
// installed, or the print server does not tell, nothing changes.
PrinterLookup setCurrentPrinter(const QString &name);

// The current printer's name: the chosen one, else the default one as last looked up.
QString currentPrinterName();

// The current printer, looked up on the first call after start, a choice or forgetting.
const PrinterLookup &currentPrinter();

// The next label looks the current printer up again (a new sign-in: the print server may be
// back).
void forgetCurrentPrinter();

// The reason of an answer other than Done, in an operator's words ("the print server does
// not answer", ...), for `printer`.
QString printAnswerText(PrintAnswer answer, const QString &printer, const QString &reason);
