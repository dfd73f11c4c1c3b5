#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// Rows the planning office would keep, written straight into a database: the demo station,
// the test fixtures and the benchmark build their data with these.
namespace seed {

qint64 addUser(Db &db, const QString &clock, const QString &first, const QString &last,
               const QString &storedPassword, const QString &relabel = QStringLiteral("N"));
qint64 addLocation(Db &db, const QString &location, bool autologon);
qint64 addSettings(Db &db, const QString &line, int interval, bool skipcheck, int dtmins,
                   const QDateTime &lockedtime = QDateTime(QDate(1980, 1, 1), QTime(0, 0),
                                                           Qt::UTC));
qint64 addColour(Db &db, const QString &colour, const QString &code, const QString &primer,
                 double cleanbeforemins = 0);
// The car's place in the build order (`sequence`) is its car id; `demandDate` (when valid)
// is the date and time the car is due.
qint64 addDemand(Db &db, qint64 id, int carId, const QString &code, const QString &colour,
                 const QString &colourCode, const QString &demandType = QStringLiteral("OEM"),
                 const QDateTime &demandDate = QDateTime());
qint64 addPartSetup(Db &db, const QString &code, const QString &description, const QString &jig,
                    const QString &cell, const QString &exclusion, const QString &paintType,
                    int route, int numonjig, bool islast);
qint64 addJigSetup(Db &db, const QString &jigname, const QString &description,
                   const QString &batchtype, const QString &opname, int partsPerJig);
qint64 addPart(Db &db, const QString &code, const QString &bmp, const QString &description,
               const QString &generictype = QString(), bool excludefromassy = false);
// A completion row of car `car` and part family `family`.
qint64 addCompletion(Db &db, int car, const QString &family, const QString &status,
                     const QDateTime &when, const QString &colour);
// The code of a colour of the colours table; empty when it has none.
QString colourCode(Db &db, const QString &colour);

struct Position
{
    QString code;
    qint64 demandId = 999;
    int parts = 1;
    QString status = QStringLiteral("Planned");
    bool lastprocess = false;
    qint64 finalcarId = 0;  // the car the part is assembled into; 0: none
};

struct Jig
{
    QString line;
    QString jigcode;
    QString description;
    QString colour;
    QString batchtype = QStringLiteral("1p");
    int route = 1;
    double runrate = 90;
    QDateTime fcastin;
    int planStatus = 1;
    QString planComment;
    QString comment;        // the jig header's
    QVector<Position> positions;
};

struct JigIds
{
    qint64 planId = 0;
    qint64 jigId = 0;
    QVector<qint64> partIds;
};

// A jig header, its positions and its plan row (fcastout = fcastin + runrate).
JigIds addJig(Db &db, const Jig &jig);

// What a station folder's settings files say; the demo station's values unless changed.
struct StationFiles
{
    QString cell = QStringLiteral("LINE1");
    QString location = QStringLiteral("Paint line 1 load");
    QString cellstatus = QStringLiteral("Mezzanine");
    QString function = QStringLiteral("LOAD");
    QString printer = QStringLiteral("DemoLabelPrinter");
    // The part families of "myassy.txt"; none: no file.
    QStringList assyTypes = {QStringLiteral("Front"), QStringLiteral("Rear"),
                             QStringLiteral("Mirror")};
    QString dbFolder;       // host paths
    QString labelFolder;
    QStringList database;   // the items of "database.txt"; none: no file (SQLite in dbFolder)
};

// "mypath.txt" in `root` naming <root>/cells, and the settings files of the current user's
// folder there, written as the station reads them (code page, items in quotes); the
// settings, database and label folders are made. Returns the reason when that fails, else
// an empty text. Without a user name in the environment, USER is set to the operating-system
// user's for the rest of the run.
QString writeStationFiles(const QString &root, const StationFiles &files);

// Removes the SQLite database file of `config` with its journal files.
void removeDatabaseFiles(const DbConfig &config);

// Runs one statement on a PostgreSQL server's own database "postgres", as user postgres
// (making and dropping the databases of the tests and the benchmark). Returns the error, or
// an empty text when it ran.
QString pgAdmin(const QString &host, int port, const QString &sql);

// The demo database content (also used by the benchmark at small scale).
void seedDemoDatabase(Db &db, const QString &line, const QDateTime &now);

// A cell of the demo station: the word the run command starts it by, and what its settings
// files say.
struct DemoCell
{
    QString word;
    QString cell;            // "mycell.txt": the cell (line) name,
    QString location;        // its location text
    QString cellstatus;      // and the status it counts as its stock
    QString function;        // "myfunction.txt"
    QStringList assyTypes;   // "myassy.txt"; none: no file
};
// The demo's cells, the loading cell of the demo line "LINE1" first.
const QVector<DemoCell> &demoCells();

// The work of the demo's other cells, on the demo database: a locations row for each cell,
// the moves into the polishing and mezzanine stock, cars that the assembly cell completed
// waiting for final inspection, and the next cars of the customers "ORV_STD" and "ZN" with
// their parts on the way, for the expedite board.
void seedDemoCells(Db &db, const QString &line, const QDateTime &now);

// The demo station's database in `dbFolder`: a new SQLite database with the demo content and
// the work of every demo cell on line `line`, and the part pictures. Returns false with a
// reason when it cannot be made.
bool makeDemoDatabase(const QString &dbFolder, const QString &line, QString *error);

// Small BMP pictures for the demo part codes and "blank.bmp".
bool writeDemoPictures(const QString &bmpFolder, const QStringList &names);

} // namespace seed
