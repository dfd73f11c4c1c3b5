#include "seed.h"

#include "floor/partstatus.h"
#include "platform/clock.h"
#include "platform/schema.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"
#include "startup/passwords.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace seed {

qint64 addUser(Db &db, const QString &clock, const QString &first, const QString &last,
               const QString &storedPassword, const QString &relabel)
{
    return db.insert(QStringLiteral("users"), {{"clock", clock}, {"first", first},
                                               {"last", last}, {"password", storedPassword},
                                               {"relabel", relabel}});
}

qint64 addLocation(Db &db, const QString &location, bool autologon)
{
    return db.insert(QStringLiteral("locations"),
                     {{"location", location}, {"autologon", autologon ? 1 : 0}});
}

qint64 addSettings(Db &db, const QString &line, int interval, bool skipcheck, int dtmins,
                   const QDateTime &lockedtime)
{
    return db.insert(QStringLiteral("settings"),
                     {{"line", line}, {"interval", interval}, {"skipcheck", skipcheck ? 1 : 0},
                      {"dtmins", dtmins}, {"trolleycheck", 0}, {"lockedtime", lockedtime}});
}

qint64 addColour(Db &db, const QString &colour, const QString &code, const QString &primer,
                 double cleanbeforemins)
{
    return db.insert(QStringLiteral("colours"),
                     {{"colour", colour}, {"colour_code", code}, {"primer", primer},
                      {"cleanbeforemins", cleanbeforemins}});
}

qint64 addDemand(Db &db, qint64 id, int carId, const QString &code, const QString &colour,
                 const QString &colourCode, const QString &demandType,
                 const QDateTime &demandDate)
{
    Fields fields = {{"id", id}, {"car_id", carId}, {"code", code}, {"colour", colour},
                     {"colour_code", colourCode}, {"lastprocess", 1},
                     {"demand_type", demandType}, {"sequence", carId}};
    if (demandDate.isValid())
        fields.append({QStringLiteral("demand_date"), demandDate});
    return db.insert(QStringLiteral("demand"), fields);
}

qint64 addPartSetup(Db &db, const QString &code, const QString &description, const QString &jig,
                    const QString &cell, const QString &exclusion, const QString &paintType,
                    int route, int numonjig, bool islast)
{
    return db.insert(QStringLiteral("partsetup"),
                     {{"code", code}, {"description", description}, {"jig", jig},
                      {"cell", cell}, {"exclusion", exclusion}, {"colour", paintType},
                      {"route_sequence", route}, {"numonjig", numonjig},
                      {"islast", islast ? 1 : 0}});
}

qint64 addJigSetup(Db &db, const QString &jigname, const QString &description,
                   const QString &batchtype, const QString &opname, int partsPerJig)
{
    return db.insert(QStringLiteral("jigsetup"),
                     {{"jigname", jigname}, {"description", description},
                      {"batchtype", batchtype}, {"opname", opname},
                      {"parts_per_jig", partsPerJig}});
}

qint64 addPart(Db &db, const QString &code, const QString &bmp, const QString &description,
               const QString &generictype, bool excludefromassy)
{
    return db.insert(QStringLiteral("parts"),
                     {{"code", code}, {"bmp", bmp}, {"description", description},
                      {"generictype", generictype}, {"excludefromassy", excludefromassy ? 1 : 0}});
}

qint64 addCompletion(Db &db, int car, const QString &family, const QString &status,
                     const QDateTime &when, const QString &colour)
{
    return db.insert(QStringLiteral("finalproduct"),
                     {{"sequence", car}, {"product", family}, {"timestamp", when},
                      {"status", status}, {"colour", colour}});
}

QString colourCode(Db &db, const QString &colour)
{
    const Recordset rs =
        db.query(QStringLiteral("SELECT colour_code FROM colours WHERE colour=?"), {colour});
    return rs.isEmpty() ? QString() : rs.first().text(QStringLiteral("colour_code"));
}

JigIds addJig(Db &db, const Jig &jig)
{
    JigIds ids;
    Transaction tx(db);
    ids.jigId = db.insert(QStringLiteral("jig_header"),
                          {{"jigcode", jig.jigcode}, {"status", "Planned"},
                           {"description", jig.description}, {"colour", jig.colour},
                           {"line", jig.line}, {"route_sequence", jig.route},
                           {"runrate", jig.runrate}, {"comment", jig.comment},
                           {"batchtype", jig.batchtype}});
    for (const Position &p : jig.positions) {
        ids.partIds.append(db.insert(QStringLiteral("jig_detail"),
                                     {{"jig_id", ids.jigId}, {"code", p.code},
                                      {"status", p.status}, {"demand_id", p.demandId},
                                      {"lastprocess", p.lastprocess ? 1 : 0},
                                      {"parts", p.parts},
                                      {"finalcar_id", p.finalcarId ? QVariant(p.finalcarId)
                                                                   : QVariant()}}));
    }
    const QDateTime out = jig.fcastin.addSecs(static_cast<qint64>(jig.runrate * 60));
    ids.planId = db.insert(QStringLiteral("plan"),
                           {{"jig_id", ids.jigId}, {"fcastin", jig.fcastin}, {"fcastout", out},
                            {"status", jig.planStatus},
                            {"plan_comment", jig.planComment.isNull() ? QVariant()
                                                                       : QVariant(jig.planComment)},
                            {"line", jig.line}});
    tx.commit();
    return ids;
}

bool writeDemoPictures(const QString &bmpFolder, const QStringList &names)
{
    if (!QDir().mkpath(bmpFolder))
        return false;
    const QList<QColor> tones = {QColor(200, 40, 40), QColor(40, 90, 200), QColor(60, 160, 60),
                                 QColor(200, 160, 40), QColor(120, 60, 160)};
    int n = 0;
    for (const QString &name : names) {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 3));
        painter.setBrush(tones.at(n++ % tones.size()));
        painter.drawRoundedRect(30, 30, 260, 120, 30, 30);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, name);
        painter.end();
        if (!image.save(bmpFolder + QLatin1Char('/') + name + QStringLiteral(".bmp"), "BMP"))
            return false;
    }
    QImage blank(320, 180, QImage::Format_RGB32);
    blank.fill(QColor(235, 235, 235));
    return blank.save(bmpFolder + QStringLiteral("/blank.bmp"), "BMP");
}

namespace {

// The part family (`generictype`) of a demo part is one of the expedite board's families, so
// that the assembly, final-inspection and expedite cells all see the same cars.
struct DemoPart
{
    QString code;
    QString description;
    QString jig;
    QString jigDescription;
    QString batchtype;
    int numonjig;
    QString family;
};

const QVector<DemoPart> &demoParts()
{
    static const QVector<DemoPart> parts = {
        {"BMP-F01", "Front bumper", "JIG-BMPF", "Front bumper jig", "1p", 2, "Front"},
        {"BMP-R01", "Rear bumper", "JIG-BMPR", "Rear bumper jig", "1p", 2, "Rear"},
        {"MIR-L01", "Mirror cap LH", "JIG-MIR", "Mirror cap jig", "1p", 4, "Mirror"},
        {"MIR-R01", "Mirror cap RH", "JIG-MIR", "Mirror cap jig", "1p", 4, "Mirror"},
        {"SPL-R01", "Rear spoiler", "JIG-SPL", "Spoiler jig", "1p", 3, "Rear"},
        {"GRL-F01", "Front grille surround", "JIG-GRL", "Grille batch rack", "batch", 12,
         "Grille"},
        {"CLP-001", "Trim clip", "JIG-CLP", "Clip batch rack", "batch", 40, "Clip"},
    };
    return parts;
}

bool isOnePerPosition(const DemoPart &p)
{
    return p.batchtype == QLatin1String("1p");
}

// The demo's cars are due at assembly one every six minutes, car 5000 at the start of the
// afternoon shift.
constexpr int firstDemoCar = 5000;

// The colour of each demo car, by its number.
QString demoCarColour(int car)
{
    static const QStringList colours = {"RED", "BLUE", "WHITE", "BLACK", "SILVER", "RED"};
    const qsizetype n = colours.size();
    return colours.at(((car - firstDemoCar) % n + n) % n);
}

QDateTime demoCarDue(int car, const QDateTime &now)
{
    return QDateTime(now.date(), QTime(14, 0), Qt::UTC).addSecs((car - firstDemoCar) * 6 * 60);
}

// A jig of the part's jig type on the demo line, its positions as the type carries them: a
// "1p" jig one part on each position, the first filling `demandId` (999: none) and the others
// spares, a counted jig all its parts on one position; the parts' status follows the plan
// status.
Jig demoJig(const DemoPart &p, const QString &line, const QString &colour,
            const QDateTime &fcastin, int planStatus, qint64 demandId = 999)
{
    Jig jig;
    jig.line = line;
    jig.jigcode = p.jig;
    jig.description = p.jigDescription;
    jig.colour = colour;
    jig.batchtype = p.batchtype;
    jig.runrate = 90;
    jig.fcastin = fcastin;
    jig.planStatus = planStatus;
    const bool onePerPosition = p.batchtype == QLatin1String("1p");
    const QStringList words = {"Planned", "Loaded", "Unloaded"};
    for (int k = 0; k < (onePerPosition ? p.numonjig : 1); ++k) {
        Position pos;
        pos.code = p.code;
        pos.parts = onePerPosition ? 1 : p.numonjig;
        pos.demandId = onePerPosition && k == 0 ? demandId : 999;
        pos.status = words.at(planStatus - 1);
        pos.lastprocess = true;
        jig.positions.append(pos);
    }
    return jig;
}

// The paint line behind the queue: jigs loaded in the last half hour that are still in the
// line, and before them the jigs the line has already unloaded, two minutes apart, so that
// the line's unloading cell has work to show and past unloads to list. Their parts fill no
// demand.
void addLineJigs(Db &db, const QString &line, const QDateTime &now)
{
    constexpr int inLine = 9;      // besides the three loaded from the queue
    constexpr int unloaded = 14;
    for (int j = 0; j < inLine + unloaded; ++j) {
        const DemoPart &p = demoParts().at(j % demoParts().size());
        const bool off = j >= inLine;
        // Unloaded jigs ran their 90 minutes and came off before now.
        const int minutesAgo = off ? 100 + 2 * (j - inLine) : 12 + 2 * j;
        const JigIds ids = addJig(db, demoJig(p, line, demoCarColour(firstDemoCar + j),
                                              now.addSecs(-60 * minutesAgo), off ? 3 : 2));
        // A counted position keeps the number its load put on it.
        if (!isOnePerPosition(p)) {
            db.insert(QStringLiteral("jig_detail_parts"),
                      {{"jig_detail_id", ids.partIds.first()}, {"loaded", p.numonjig},
                       {"empty", 0}});
        }
    }
}

// The assembly cell's work: the last cars of the demand have every part painted yesterday
// and waiting in the stock status of the demo cell ("Mezzanine"), each on a jig of its own
// whose further positions are spare parts of the car's colour. The first of them also needs
// a bracket that is fitted elsewhere, not on the assembly screen.
void addAssemblyWork(Db &db, const QString &line, const QVector<QVector<qint64>> &demandByCar,
                     qint64 nextDemandId, const QDateTime &now)
{
    constexpr int firstCar = 30;
    constexpr int cars = 3;
    const QString stock = QStringLiteral("Mezzanine");
    addPart(db, QStringLiteral("BRK-F01"), QStringLiteral("brk-f01"),
            QStringLiteral("Front bumper bracket"), QStringLiteral("Front"), true);
    const QString firstColour = demoCarColour(firstDemoCar + firstCar);
    addDemand(db, nextDemandId, firstDemoCar + firstCar, QStringLiteral("BRK-F01"), firstColour,
              colourCode(db, firstColour));
    for (int car = firstCar; car < firstCar + cars; ++car) {
        const QString colour = demoCarColour(firstDemoCar + car);
        const QVector<qint64> &demands = demandByCar.at(car);
        qsizetype next = 0;
        for (const DemoPart &p : demoParts()) {
            if (!isOnePerPosition(p))
                continue;
            Jig jig = demoJig(p, line, colour, now.addDays(-1), 3);
            for (Position &pos : jig.positions)
                pos.status = stock;
            jig.positions.first().demandId = demands.at(next++);
            addJig(db, jig);
        }
    }
}

} // namespace

void seedDemoDatabase(Db &db, const QString &line, const QDateTime &now)
{
    Transaction tx(db);
    addUser(db, QStringLiteral("1042"), QStringLiteral("Ann"), QStringLiteral("Lee"),
            hashPassword(QStringLiteral("1234")), QStringLiteral("Y"));
    addUser(db, QStringLiteral("1077"), QStringLiteral("Bob"), QStringLiteral("Grant"),
            hashPassword(QStringLiteral("abcd")), QStringLiteral("N"));
    addUser(db, QStringLiteral("1100"), QStringLiteral("Cara"), QStringLiteral("Mills"),
            hashPassword(QStringLiteral("paint")), QStringLiteral("N"));
    addLocation(db, line, false);
    // The Mezzanine station opens without the sign-in screen, where badge codes are set, so
    // it cannot work in badge-scan mode.
    addLocation(db, QStringLiteral("Mezzanine"), false);
    addSettings(db, line, 120, true, 10);
    db.insert(QStringLiteral("cells"), {{"cell", line}, {"default_runrate", 95}});

    const QStringList reasons = {"No part available", "Part damaged", "Jig damaged",
                                 "Supervisor request"};
    for (const QString &r : reasons)
        db.insert(QStringLiteral("fplossreasons"), {{"reason", r}});
    const QStringList stops = {"Conveyor stopped", "No jigs", "Booth cleaning", "Break"};
    for (int i = 0; i < stops.size(); ++i)
        db.insert(QStringLiteral("downtimereasons"), {{"dtdesc", stops.at(i)}, {"sequence", i + 1}});
    const QStringList defects = {"Scratch", "Dirt", "Run", "Orange peel", "Crater",
                                 "Thin paint", "Overspray", "Dent", "Masking fault"};
    for (int i = 0; i < defects.size(); ++i)
        db.insert(QStringLiteral("defects"), {{"defectdesc", defects.at(i)}, {"sequence", i + 1}});
    db.insert(QStringLiteral("dcheckstatus"), {{"status", "Mezzanine"}, {"previousstatus", "Unloaded"}});
    db.insert(QStringLiteral("dcheckstatus"), {{"status", "Mezzanine"}, {"previousstatus", "Rework"}});

    struct Colour { QString name, code, primer; double clean; };
    const QVector<Colour> colours = {{"RED", "R01", "GREY PRIMER", 15},
                                     {"BLUE", "B07", "GREY PRIMER", 0},
                                     {"WHITE", "W02", "WHITE PRIMER", 10},
                                     {"BLACK", "K01", "DARK PRIMER", 0},
                                     {"SILVER", "S03", "GREY PRIMER", 5},
                                     {"GREY PRIMER", "P01", "NA", 0}};
    for (const Colour &c : colours)
        addColour(db, c.name, c.code, c.primer, c.clean);

    for (const DemoPart &p : demoParts()) {
        addPart(db, p.code, p.code.toLower(), p.description, p.family);
        addPartSetup(db, p.code, p.description, p.jig, line, QStringLiteral("All"),
                     QStringLiteral("Body"), 1, p.numonjig, true);
        if (db.query(QStringLiteral("SELECT id FROM jigsetup WHERE jigname=?"), {p.jig}).isEmpty())
            addJigSetup(db, p.jig, p.jigDescription, p.batchtype,
                        QStringLiteral("OP10 ") + p.jig.mid(4), p.numonjig);
        db.insert(QStringLiteral("jigspeed"), {{"jigname", p.jig}, {"colour", "RED"},
                                               {"line", line}, {"runrate", 90}});
    }
    addPartSetup(db, QStringLiteral("BMP-F01"), QStringLiteral("Front bumper primed"),
                 QStringLiteral("JIG-BMPF"), line, QStringLiteral("All"),
                 QStringLiteral("Primer"), 2, 2, false);

    // Demand for 36 cars, and 30 jigs in the queue built from it.
    qint64 demandId = 1000;
    QVector<QVector<qint64>> demandByCar;
    for (int car = 0; car < 36; ++car) {
        const QString colour = demoCarColour(firstDemoCar + car);
        QVector<qint64> ids;
        for (const DemoPart &p : demoParts()) {
            if (!isOnePerPosition(p))
                continue;
            addDemand(db, demandId, firstDemoCar + car, p.code, colour, colourCode(db, colour),
                      car % 5 == 4 ? QStringLiteral("SERVICE") : QStringLiteral("OEM"),
                      demoCarDue(firstDemoCar + car, now));
            ids.append(demandId++);
        }
        demandByCar.append(ids);
    }
    QDateTime due = now.addSecs(-10 * 60);
    for (int j = 0; j < 30; ++j) {
        const DemoPart &p = demoParts().at(j % demoParts().size());
        const QVector<qint64> &carDemand = demandByCar.at(j % demandByCar.size());
        const int partIndex = static_cast<int>(&p - demoParts().data());
        Jig jig = demoJig(p, line, demoCarColour(firstDemoCar + j), due, j < 3 ? 2 : 1,
                          partIndex < carDemand.size() ? carDemand.at(partIndex) : 999);
        if (j % 7 == 3)
            jig.planComment = QStringLiteral("Priority - customer waiting");
        addJig(db, jig);
        due = due.addSecs(120);
    }
    addLineJigs(db, line, now);
    addAssemblyWork(db, line, demandByCar, demandId, now);
    db.insert(QStringLiteral("unavailabletime"),
              {{"starttime", QDateTime(now.date(), QTime(12, 0), Qt::UTC)},
               {"endtime", QDateTime(now.date(), QTime(12, 30), Qt::UTC)},
               {"line", line}});
    tx.commit();
}

const QVector<DemoCell> &demoCells()
{
    const QStringList families = {QStringLiteral("Front"), QStringLiteral("Rear"),
                                  QStringLiteral("Mirror")};
    static const QVector<DemoCell> cells = {
        {"load", "LINE1", "Paint line 1 load", "Mezzanine", "LOAD", families},
        {"unload", "LINE1", "Paint line 1 unload", "Mezzanine", "UNLOAD", {}},
        {"status", "Polishing", "Polishing bay", "Polishing", "STATUS", {}},
        {"mezzanine", "Mezzanine", "Mezzanine stores", "Mezzanine", "STATUS", {}},
        {"assy", "ASSY1", "Assembly area", "Mezzanine", "ASSY", families},
        {"greenspot", "GREENSPOT1", "Final inspection", "Mezzanine", "GREENSPOT", {}},
        {"expedite", "EXPEDITE", "Expedite board", "Mezzanine", "EX", {}},
    };
    return cells;
}

namespace {

// The customers whose cars the expedite board shows.
const QStringList demoCustomers = {QStringLiteral("ORV_STD"), QStringLiteral("ZN")};

// Demand for every part of car `car` that is painted one to a position, of customer
// `customer`; the ids from `demandId` on, by part.
QVector<qint64> addDemoCar(Db &db, int car, const QString &customer, qint64 &demandId,
                           const QDateTime &now)
{
    const QString colour = demoCarColour(car);
    const QString code = colourCode(db, colour);
    QVector<qint64> ids;
    for (const DemoPart &p : demoParts()) {
        if (isOnePerPosition(p)) {
            ids.append(addDemand(db, demandId++, car, p.code, colour, code, customer,
                                 demoCarDue(car, now)));
        }
    }
    return ids;
}

// One painted part of car `car`'s colour alone on a jig of its type; returns the part's id.
qint64 addDemoCarPart(Db &db, const QString &line, const DemoPart &p, int car,
                      const Position &position, const QDateTime &fcastin, int planStatus)
{
    Jig jig = demoJig(p, line, demoCarColour(car), fcastin, planStatus);
    jig.positions = {position};
    return addJig(db, jig).partIds.first();
}

// Final inspection's work: the three cars before the demo's first car, completed at the
// assembly cell in the last two hours in every family. Each part was painted yesterday and is
// now assembled into its car, its demand's last slot "Assembled", with the history row of its
// completion; each family has one completion row "Assembled" waiting for the inspector.
void addCompletedCars(Db &db, const QString &line, const DemoCell &assembly, qint64 &demandId,
                      const QDateTime &now)
{
    const Operator assembler{QStringLiteral("Ann Lee - 1042"), true};
    const QString assembled = QStringLiteral("Assembled");
    for (int car = firstDemoCar - 3; car < firstDemoCar; ++car) {
        const QVector<qint64> demands =
            addDemoCar(db, car, demoCustomers.at(car % 2), demandId, now);
        QStringList families;
        qsizetype next = 0;
        for (const DemoPart &p : demoParts()) {
            if (!isOnePerPosition(p))
                continue;
            const qint64 demand = demands.at(next++);
            Position position{p.code, demand, 1, assembled, true};
            position.finalcarId = car;
            const qint64 part = addDemoCarPart(db, line, p, car, position, now.addDays(-1),
                                               PlanStatus::Unloaded);
            setfinalslots(db, {demand}, assembled);
            addaudit(db, assembly.cell, assembler, demand, assembly.location, assembled, part, 1,
                     1);
            if (!families.contains(p.family))
                families.append(p.family);
        }
        for (const QString &family : families) {
            addCompletion(db, car, family, assembled,
                          now.addSecs(-60 * (90 - 10 * (car - firstDemoCar))),
                          demoCarColour(car));
        }
    }
}

// The expedite board's work: the next cars of both customers after the demo's others, their
// parts on the way. The further a car is down the build order, the less far its parts have
// come: the first cars' stand in the mezzanine, then in polishing, unloaded, in the paint
// line, and the last cars' are not painted yet; each part code a little ahead of the one
// before.
void addExpediteCars(Db &db, const QString &line, qint64 &demandId, const QDateTime &now)
{
    struct Stage
    {
        QString status;
        int planStatus;
        qint64 minutesAgo;   // about when its jigs were loaded
    };
    const Stage stages[] = {{QStringLiteral("Mezzanine"), PlanStatus::Unloaded, 20 * 60},
                            {QStringLiteral("Polishing"), PlanStatus::Unloaded, 8 * 60},
                            {QStringLiteral("Unloaded"), PlanStatus::Unloaded, 150},
                            {QStringLiteral("Loaded"), PlanStatus::Loaded, 30}};
    constexpr int firstCar = firstDemoCar + 36;
    constexpr int cars = 12;
    for (int k = 0; k < cars; ++k) {
        const int car = firstCar + k;
        const QVector<qint64> demands =
            addDemoCar(db, car, demoCustomers.at(k % 2), demandId, now);
        qsizetype next = 0;
        for (const DemoPart &p : demoParts()) {
            if (!isOnePerPosition(p))
                continue;
            const qsizetype n = next++;
            const qsizetype stage = (k + n) / 3;
            if (stage >= qsizetype(std::size(stages)))
                continue;
            const qint64 demand = demands.at(n);
            const Stage &s = stages[stage];
            // Loaded a few minutes apart, by car and part.
            const qint64 minutesAgo = s.minutesAgo + 3 * k + n;
            addDemoCarPart(db, line, p, car, Position{p.code, demand, 1, s.status, true},
                           now.addSecs(-60 * minutesAgo), s.planStatus);
        }
    }
}

} // namespace

void seedDemoCells(Db &db, const QString &line, const QDateTime &now)
{
    Transaction tx(db);
    const DemoCell *assembly = nullptr;
    for (const DemoCell &cell : demoCells()) {
        if (cell.word == QLatin1String("assy"))
            assembly = &cell;
        // The cells of the line have theirs already.
        if (db.query(QStringLiteral("SELECT id FROM locations WHERE location=?"), {cell.cell})
                .isEmpty())
            addLocation(db, cell.cell, false);
    }
    // A polished part goes on to the mezzanine.
    db.insert(QStringLiteral("dcheckstatus"),
              {{"status", "Polishing"}, {"previousstatus", "Unloaded"}});
    db.insert(QStringLiteral("dcheckstatus"),
              {{"status", "Mezzanine"}, {"previousstatus", "Polishing"}});
    qint64 demandId = 2000;   // above the ids of the demo's first cars
    addCompletedCars(db, line, *assembly, demandId, now);
    addExpediteCars(db, line, demandId, now);
    tx.commit();
}

QString writeStationFiles(const QString &root, const StationFiles &files)
{
    // A station names its settings folder by the user name and will not start without one.
    // A run with none in its environment (a CI job, a service) takes the operating-system
    // user's, as the run command does, for the stations it starts too.
    if (stationUserName().isEmpty()) {
        if (const passwd *pw = getpwuid(geteuid()))
            qputenv("USER", pw->pw_name);
    }
    const QString user = stationUserName();
    if (!isSafeUserName(user))
        return QStringLiteral("the user name cannot name a settings folder");
    const QString cells = QDir(root).absoluteFilePath(QStringLiteral("cells"));
    const QString settings = QDir(cells).filePath(user);
    for (const QString &folder : {settings, files.dbFolder, files.labelFolder}) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create ") + folder;
    }
    const auto path = [&](const char *name) {
        return QDir(settings).filePath(QString::fromLatin1(name));
    };
    bool ok = writeSingleItem(QDir(root).absoluteFilePath(QStringLiteral("mypath.txt")), cells);
    ok = ok && writeSingleItem(path("veskdrive.txt"), QDir(files.dbFolder).absolutePath());
    ok = ok && writeItems(path("mycell.txt"),
                          {{files.cell}, {files.location}, {files.cellstatus}});
    // The label folder is a prefix of the label-job file names: it ends in a separator.
    ok = ok && writeSingleItem(path("labeldrive.txt"),
                               QDir(files.labelFolder).absolutePath() + QLatin1Char('/'));
    ok = ok && writeSingleItem(path("myfunction.txt"), files.function);
    // The demo has no printer: its labels are PDF files in the print folder.
    ok = ok && writeItems(path("myprinter.txt"), {{files.printer, noPrinterMark}});
    const QStringList labelLayout =
        QStringLiteral("Arial,28,Arial,14,300,300,300,1100").split(QLatin1Char(','));
    ok = ok && writeItems(path("label.txt"), {labelLayout});
    if (!files.database.isEmpty())
        ok = ok && writeItems(path("database.txt"), {files.database});
    if (!files.assyTypes.isEmpty()) {
        QList<QStringList> families;
        for (const QString &family : files.assyTypes)
            families.append({family});
        ok = ok && writeItems(path("myassy.txt"), families);
    }
    return ok ? QString() : QStringLiteral("cannot write the settings files");
}

void removeDatabaseFiles(const DbConfig &config)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(config.sqliteFile() + QLatin1String(suffix));
}

bool makeDemoDatabase(const QString &dbFolder, const QString &line, QString *error)
{
    QStringList pictures;
    for (const DemoPart &p : demoParts())
        pictures.append(p.code.toLower());
    if (!writeDemoPictures(dbFolder + QStringLiteral("/bmp"), pictures)) {
        *error = QStringLiteral("cannot write the part pictures");
        return false;
    }
    try {
        DbConfig config;
        config.folder = dbFolder;
        removeDatabaseFiles(config);
        createDatabaseFile(config);
        // The schema made on this new file, whatever this run knew of the file it replaces.
        Db db(config, Db::Schema::AsItIs);
        upgradeSchemaTo(db, currentSchemaVersion());
        const QDateTime now = Clock::now();
        seedDemoDatabase(db, line, now);
        seedDemoCells(db, line, now);
    } catch (const Fault &e) {
        *error = e.message();
        return false;
    }
    return true;
}

QString pgAdmin(const QString &host, int port, const QString &sql)
{
    const QString name = QStringLiteral("floortracker-admin");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(QStringLiteral("postgres"));
        if (!db.open()) {
            error = QStringLiteral("not reachable: ") + db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(sql))
                error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace seed
