#pragma once

#include <QString>

// The label layout of "label.txt": face, size and position of the printed label's two lines.
struct LabelLayout
{
    QString labelfont1;
    qint16 labelsize1 = 0;
    QString labelfont2;
    qint16 labelsize2 = 0;
    qint16 labelx1 = 0;
    qint16 labely1 = 0;
    qint16 labelx2 = 0;
    qint16 labely2 = 0;
};

// The station's settings: what makes this copy the copy of one cell. The sign-in screen
// reads them from the settings folder at its load (and the label layout at Log in); a work
// screen only reads them. A screen's own database folder and cell name come from its screen
// start (ScreenStart), which reads them again.
struct StationSettings
{
    QString mypath;        // the settings folder
    QString mycell;        // the cell (line) name, as the sign-in load read it
    QString mylocation;    // location text written into history rows
    QString cellstatus;    // part status counted as stock at this cell
    QString myfunction;    // cell function that picks the work screen
    QString myprinter;     // printer name; middle part of every label-job file name
    QString labeldrive;    // label folder prefix, ending in a separator
    QString printFolder;   // where labels go as PDF files without a printer; empty: the default
    bool printsToPdf = false;   // the printer file says there is no printer: labels are PDFs
    LabelLayout labelLayout;
    bool noprint = false;
    bool autologon = false;   // badge-scan mode of the cell
    qint16 gridmode = 0;

    // The settings file `name` in the settings folder, in Windows form.
    QString settingsFile(const QString &name) const;
};

// The operator signed on at the station: set when a password or a badge is accepted, and
// only then. The rows an operator action writes carry his user text.
struct Operator
{
    QString myuser;           // "first last - clock"
    bool canrelabel = false;  // the relabel right of the user who signed in through Log in
};

// Settings files read and written by the station.

// The sign-in load: settings folder, database folder, cell file, label folder, function and
// printer. Throws a fatal Fault for a file that must be there. Returns the database folder.
QString loadStationSettings(StationSettings &s);

// What a screen start reads again: the database folder and the cell name.
struct ScreenSettings
{
    QString dbdrive;
    QString mycell;
};

// A screen start's reading of the database folder and the cell name (both fatal when
// missing).
ScreenSettings rereadScreenSettings(const StationSettings &s);

// The label layout, read at every Log in; errors ignored.
void readLabelLayout(StationSettings &s);

// The word in item 2 of "myprinter.txt" that marks a station without a printer, whose printed
// labels are PDF files in the print folder: "PDF".
extern const QString noPrinterMark;

// The printer selector's rewrite of "myprinter.txt" (the name alone: the station has a
// printer now). Why it could not be written, empty when it was; the file is then as it was.
QString writePrinterFile(const StationSettings &s, const QString &printer);
