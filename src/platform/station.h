#pragma once

#include <QString>
#include <array>

// The station settings and the hand-over values: what makes this copy the copy of one cell,
// and what a screen hands to the dialog it opens. One object, owned by the program,
// reachable from every screen through station().
struct Station
{
    // Station settings.
    QString mypath;        // the settings folder
    QString mycell;        // the cell (line) name
    QString mylocation;    // location text written into history rows
    QString cellstatus;    // part status counted as stock at this cell
    QString myfunction;    // cell function that picks the work screen
    QString myprinter;     // printer name; middle part of every label-job file name
    QString labeldrive;    // label folder prefix, ending in a separator
    QString labelfont1;
    qint16 labelsize1 = 0;
    QString labelfont2;
    qint16 labelsize2 = 0;
    qint16 labelx1 = 0;
    qint16 labely1 = 0;
    qint16 labelx2 = 0;
    qint16 labely2 = 0;
    bool noprint = false;
    QString myuser;        // "first last - clock" of the signed-in user
    bool canrelabel = false;
    bool autologon = false;
    qint16 gridmode = 0;
    bool startingup = false;

    // Hand-over values.
    qint16 myanswer = 0;
    QString keybtext;
    qint16 keybmode = 0;
    qint16 labelfile = 0;
    std::array<QString, 11> qcmsg;
    qint16 qccount = 0;
    QString qcheading;
    bool qcpassed = false;
    qint32 mypartid = 0;
    QString scrapmode;
    float defectx = 0;
    float defecty = 0;
    qint32 inspectid = 0;
    std::array<QString, 202> usercodes;   // badge code n -> clock number, slots 1..200

    // The settings file `name` in the settings folder, in Windows form.
    QString settingsFile(const QString &name) const;
};

Station &station();
void resetStation();   // a fresh start of the program (tests)

// Settings files read and written by the station.

// The sign-in load: settings folder, database folder, cell file, label folder, function and
// printer. Throws a fatal Fault for a file that must be there. Returns the database folder.
QString loadStationSettings(Station &s);

// A screen start: the database folder and the cell name read again (both fatal when
// missing). Returns the database folder and sets s.mycell.
QString rereadScreenSettings(Station &s);

// The label layout, read at every Log in; errors ignored.
void readLabelLayout(Station &s);

// The printer selector's rewrite of "myprinter.txt". False when it cannot be written.
bool writePrinterFile(const Station &s, const QString &printer);
