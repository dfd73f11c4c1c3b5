#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// The station printer. Until the printer selector picks one in this run, labels go to the
// system's default printer. The print system is asked about the printer once (at the first
// label of a sign-in, and when the selector chooses one), not for every label: asking can
// take a while, and a print server that does not answer is given a few seconds only, once in
// an operator action (PrintAction).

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
    QPageLayout page;   // the paper the printer defaults to, the whole page usable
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

// The paper a media name gives: a PWG name ("iso_a4_210x297mm"), a PPD one ("A4") or an
// older one ("na-letter"); none for a name the print system does not know.
std::optional<QPageSize> paperNamed(const char *media);

// How long the station waits for the print server before it tells the operator that it did
// not answer.
constexpr std::chrono::milliseconds printServerWait{3500};

// The system's print server (CUPS), each wait on it bounded by `wait`.
std::unique_ptr<PrintSystem> cupsPrintSystem(std::chrono::milliseconds wait);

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

// Sends a job to `printer` within the operator action open: once the print server has not
// answered during the action, it is not asked again and the answer is NoAnswer at once.
PrintOutcome submitJob(const QString &printer, const QString &title, const QByteArray &pdf);

// One operator action's printing (an Unload with its labels), opened for the action's
// length. The print server is given its wait once an action: after it has not
// answered, the rest of the action does not ask it again. The next action asks again, the
// station printer's lookup too when the print server left it unanswered or could not be
// reached. A scope opened inside another belongs to the outer one's action; printing with
// none open is an action of its own.
class PrintAction
{
public:
    PrintAction();
    ~PrintAction();
    PrintAction(const PrintAction &) = delete;
    PrintAction &operator=(const PrintAction &) = delete;
};

// The reason of an answer other than Done, in an operator's words ("the print server does
// not answer", ...), for `printer`.
QString printAnswerText(PrintAnswer answer, const QString &printer, const QString &reason);
