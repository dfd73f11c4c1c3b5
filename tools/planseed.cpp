/*
 * Writes rows of the batch planner's plan database and builds the demo's plan folder from them. A
 * single private insert turns name/value pairs into a positional INSERT, and each add function
 * maps one kind of row onto its table. seedDemoPlan combines them into a week of plan inside one
 * transaction, then has BatchPlanRules recalculate the forecasts. makeDemoPlan replaces any
 * paintsystem database in the plan folder, seeds it for line "1", and only then writes the
 * planner's drive files. demoPlanReady counts the plan as ready only when both the database and
 * paintdrive.txt exist.
 */
#include "planseed.h"

#include "seed.h"

#include "batchplanner/batchplanrules.h"
#include "batchplanner/planplace.h"
#include "platform/clock.h"
#include "platform/settingsfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace seed {

namespace {

// The plan tables have no key of the database's own: a plain insert.
void insertRow(Db &db, const QString &table, const Fields &fields)
{
    // Names and values are appended in step, so the n-th placeholder binds the n-th value: fields
    // {a: 1, b: 2} give "INSERT INTO t (a,b) VALUES (?,?)" bound to [1, 2].
    QStringList names;
    QVariantList values;
    for (const auto &[name, value] : fields) {
        names.append(name);
        values.append(value);
    }
    // Only the values are bound; table and column names go into the SQL text, and there is one "?"
    // for each name.
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, names.join(QLatin1Char(',')),
                     QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            values);
}

} // namespace

void addPlanRow(Db &db, const PlanRow &row)
{
    // The flag is stored as 1 or 0; every other field goes through as given, so an invalid
    // QVariant becomes an empty field.
    insertRow(db, QStringLiteral("paintplan"),
              {{"plan_urn", row.planUrn}, {"paintline", row.line}, {"cycle", row.cycle},
               {"jignumber", row.jignumber}, {"jigtype", row.jigtype},
               {"description", row.description}, {"colour", row.colour},
               {"ofnumber", row.ofnumber}, {"partsperjig", row.partsperjig},
               {"partsperjig2", row.partsperjig2}, {"partsperjig3", row.partsperjig3},
               {"specialinstruction", row.specialinstruction}, {"fcastin", row.fcastin},
               {"fcastout", row.fcastout}, {"status", row.status},
               {"fixstart", row.fixstart ? 1 : 0}});
}

void addPlanBatch(Db &db, PlanRow first, int jigs)
{
    // A jig number that was never set starts the batch at 1.
    const qint64 firstJig = first.jignumber.isValid() ? first.jignumber.toLongLong() : 1;
    // ofnumber is set before the loop, so every copied row carries the batch size.
    first.ofnumber = jigs;
    for (int j = 0; j < jigs; ++j) {
        PlanRow row = first;
        // planUrn 1000, jignumber 5 and jigs 3 give urns 1000–1002 with jigs 5, 6 and 7, each with
        // ofnumber 3.
        row.planUrn = first.planUrn + j;
        row.jignumber = firstJig + j;
        addPlanRow(db, row);
    }
}

void addPlanSetup(Db &db, const QString &line, double minutesperjig, double jigsinpaint,
                  int currentweek)
{
    insertRow(db, QStringLiteral("setup"),
              {{"paintline", line}, {"minutesperjig", minutesperjig},
               {"jigsinpaint", jigsinpaint}, {"currentweek", currentweek}});
}

void addProduct(Db &db, const Product &p)
{
    insertRow(db, QStringLiteral("products"),
              {{"plandescription", p.plandescription}, {"colour", p.colour},
               {"onlist", p.onlist ? 1 : 0}, {"loadinginst", p.loadinginst},
               {"partsperjig", p.partsperjig}, {"partsperjig2", p.partsperjig2},
               {"jigtype", p.jigtype}, {"jitcar", p.jitcar}, {"jitcar2", p.jitcar2}});
}

void addJigType(Db &db, const QString &jigtype, const QString &changetype)
{
    insertRow(db, QStringLiteral("jigs"), {{"jigtype", jigtype}, {"changetype", changetype}});
}

void addEmptyReason(Db &db, const QString &reason)
{
    insertRow(db, QStringLiteral("emptyreasons"), {{"emptyreason", reason}});
}

void addChangeReason(Db &db, const QString &reason)
{
    insertRow(db, QStringLiteral("changereasons"), {{"emptyreason", reason}});
}

void addUnavailableHours(Db &db, const QString &line, const QDateTime &start, double hours)
{
    insertRow(db, QStringLiteral("unavailablehours"),
              {{"paintline", line}, {"starthour", start}, {"hours", hours}});
}

QString writePlannerFiles(const QString &driveRoot, const QString &planFolder,
                          const QString &line)
{
    // The folder "c" under the drive root stands in for the C: drive that the planner's files are
    // read from.
    const QDir drive(QDir(driveRoot).absoluteFilePath(QStringLiteral("c")));
    if (!QDir().mkpath(drive.path()))
        return QStringLiteral("cannot create ") + drive.path();
    bool ok = writeSingleItem(drive.filePath(QStringLiteral("paintdrive.txt")),
                              QDir(planFolder).absolutePath());
    // A null line skips paintline.txt, but an empty non-null line still writes it.
    if (!line.isNull())
        ok = ok && writeSingleItem(drive.filePath(QStringLiteral("paintline.txt")), line);
    // Because of &&, the writes stop at the first one that fails.
    return ok ? QString() : QStringLiteral("cannot write the planner's files");
}

namespace {

struct DemoProduct
{
    const char *description;
    const char *jigtype;
    int partsperjig;
    int partsperjig2;   // 0: the jig has no second column
    int partsperjig3;
    const char *loadinginst;
};

// Each product is crossed with every demo colour, giving 5 × 3 = 15 offered product rows.
const DemoProduct demoProducts[] = {
    {"Front bumper", "JB1", 2, 0, 0, "Mask the sensor holes"},
    {"Rear bumper", "JB2", 2, 0, 0, ""},
    {"Door mirror", "JM1", 6, 6, 0, "LH parts on the top bar"},
    {"Wheel arch trim", "JW1", 4, 4, 2, ""},
    {"Chrome grille surround", "JG1", 3, 0, 0, "Gloves on: chrome"},
};

const char *const demoColours[] = {"Flame red", "Polar white", "Midnight blue"};

// A cycle of the line's 20 jigs as batches: product (or "Empty") and number of jigs. The
// line switches between two such cycles every four cycles, so some jigs change type.
struct DemoBatch
{
    const char *description;
    const char *jigtype;
    int jigs;
};
// Each cycle adds up to the line's 20 jigs: 5+4+5+2+4 here and 5+5+4+3+3 below. An "Empty" batch
// keeps the jig type of the batch before it and matches no product.
const DemoBatch cycleA[] = {{"Front bumper", "JB1", 5}, {"Door mirror", "JM1", 4},
                            {"Rear bumper", "JB2", 5},  {"Empty", "JB2", 2},
                            {"Wheel arch trim", "JW1", 4}};
const DemoBatch cycleB[] = {{"Rear bumper", "JB2", 5},  {"Front bumper", "JB1", 5},
                            {"Door mirror", "JM1", 4},  {"Chrome grille surround", "JG1", 3},
                            {"Empty", "JG1", 3}};

constexpr int demoCycles = 80;           // five days of sixteen cycles
constexpr int demoJigsPerCycle = 20;
constexpr int demoLoadedCycles = 2;
constexpr double demoMinutesPerJig = 3;

const DemoProduct *productNamed(const QString &description)
{
    for (const DemoProduct &p : demoProducts) {
        if (description == QLatin1String(p.description))
            return &p;
    }
    return nullptr;
}

// A count of 0 becomes an invalid QVariant, so the field is written empty instead of 0.
QVariant perJig(int parts)
{
    return parts > 0 ? QVariant(parts) : QVariant();
}

} // namespace

void seedDemoPlan(Db &db, const QString &line, const QDateTime &now)
{
    Transaction tx(db);
    // The week is bounded so that ISO week 53 is stored as 52, and an invalid date (week 0) as 1.
    const int week = qBound(1, now.date().weekNumber(), 52);
    addPlanSetup(db, line, demoMinutesPerJig, 8, week);
    for (const DemoProduct &p : demoProducts) {
        for (const char *colour : demoColours) {
            // jitcar is "J" followed by the parts per jig; for example, a front bumper gives "J2".
            addProduct(db, {QLatin1String(p.description), QLatin1String(colour), true,
                            QLatin1String(p.loadinginst), p.partsperjig, perJig(p.partsperjig2),
                            QLatin1String(p.jigtype), QStringLiteral("J%1").arg(p.partsperjig),
                            QVariant()});
        }
    }
    // A colour the plant paints on request only: not offered, but found when typed.
    addProduct(db, {QStringLiteral("Front bumper"), QStringLiteral("Silver"), false,
                    QStringLiteral("Mask the sensor holes"), 2, QVariant(), QStringLiteral("JB1"),
                    QStringLiteral("J2"), QVariant()});
    for (const char *jig : {"JB1", "JB2", "JG1"})
        addJigType(db, QLatin1String(jig), QStringLiteral("cam"));
    for (const char *jig : {"JM1", "JW1"})
        addJigType(db, QLatin1String(jig), QStringLiteral("trolley"));
    for (const char *reason : {"No parts in stock", "Jig damaged", "Parts failed inspection"})
        addEmptyReason(db, QLatin1String(reason));
    for (const char *reason : {"Colour change", "Part shortage", "Planning change"})
        addChangeReason(db, QLatin1String(reason));
    // For today and the four following days, the line stands half an hour from 12:00 UTC and eight
    // hours from 22:00 UTC.
    for (int day = 0; day < 5; ++day) {
        const QDate date = now.date().addDays(day);
        addUnavailableHours(db, line, QDateTime(date, QTime(12, 0), Qt::UTC), 0.5);
        addUnavailableHours(db, line, QDateTime(date, QTime(22, 0), Qt::UTC), 8);
    }

    // One jig step is 3 minutes, which is 180 seconds.
    const qint64 step = qRound64(demoMinutesPerJig * 60);
    qint64 urn = 1000;
    int batchNumber = 0;
    for (int cycle = 1; cycle <= demoCycles; ++cycle) {
        const bool loaded = cycle <= demoLoadedCycles;
        int jig = 1;
        // Cycles 1–4 use cycleA, cycles 5–8 use cycleB, and so on alternately.
        for (const DemoBatch &b : (cycle - 1) / 4 % 2 == 0 ? cycleA : cycleB) {
            const QString description = QLatin1String(b.description);
            const DemoProduct *product = productNamed(description);
            PlanRow row;
            row.planUrn = urn;
            row.line = line;
            // The cycle value combines week and cycle number: week 12, cycle 3 gives 12003.
            row.cycle = week * 1000 + cycle;
            row.jignumber = jig;
            row.jigtype = QLatin1String(b.jigtype);
            row.description = description;
            // The colour rotates with the cycle. An Empty batch has no product, so it gets a null
            // colour and 2 parts per jig.
            row.colour = product ? QString::fromLatin1(demoColours[cycle % 3]) : QString();
            row.partsperjig = product ? product->partsperjig : 2;
            row.partsperjig2 = product ? perJig(product->partsperjig2) : QVariant();
            row.partsperjig3 = product ? perJig(product->partsperjig3) : QVariant();
            // The counter runs across all cycles, so every seventh batch of the whole week carries
            // the instruction.
            if (++batchNumber % 7 == 0)
                row.specialinstruction = QStringLiteral("KEEP CLEAR");
            // The first two cycles went in before now; the rest follow one jig step apart
            // until the planner's recalculation moves them past the hours the line stands.
            const qint64 jigsFromNow = urn - 1000 - demoLoadedCycles * demoJigsPerCycle;
            // The forecast is computed from the batch's first urn and copied to all of its rows.
            // Urn 1000 gives −40 steps, which is now minus two hours; urn 1040, the first batch
            // not yet loaded, gives exactly now.
            row.fcastin = now.addSecs(jigsFromNow * step);
            // The out time is 8 steps, or 24 minutes, after the in time, matching the 8 jigs in
            // paint passed to the setup row.
            row.fcastout = now.addSecs(jigsFromNow * step + 8 * step);
            // Status 2 marks the two loaded cycles, and status 1 marks the rest as planned.
            row.status = loaded ? 2 : 1;
            addPlanBatch(db, row, b.jigs);
            // Urns stay contiguous across the week, while jig numbers restart at 1 in each cycle
            // and end at 20.
            urn += b.jigs;
            jig += b.jigs;
        }
    }
    // The seeded rows are committed before the planner's rules read and rewrite them.
    tx.commit();
    // The forecasts as the planner keeps them: around the hours the line stands.
    BatchPlanRules rules(db, line);
    rules.start();
    rules.getnextjigs();
    rules.recalcintimes();
}

QString demoPlanFolder(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("plan"));
}

QString demoDriveRoot(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("drive"));
}

bool demoPlanReady(const QString &root)
{
    const QDir plan(demoPlanFolder(root));
    const QDir drive(demoDriveRoot(root));
    // If either file is missing, the whole plan is made again, including a new database.
    return QFileInfo::exists(plan.filePath(QStringLiteral("paintsystem.db")))
        && QFileInfo::exists(drive.filePath(QStringLiteral("c/paintdrive.txt")));
}

bool makeDemoPlan(const QString &root, QString *error)
{
    const QString folder = demoPlanFolder(root);
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    try {
        DbConfig config;
        config.folder = folder;
        config.databaseName = QStringLiteral("paintsystem");
        // Any earlier plan database and its journal files are removed, so seeding always starts
        // from an empty file.
        removeDatabaseFiles(config);
        createDatabaseFile(config);
        const std::unique_ptr<Db> db = openPlanDb(folder);
        // Line "1" here is the same line that paintline.txt names below.
        seedDemoPlan(*db, QStringLiteral("1"), Clock::now());
    } catch (const Fault &e) {
        *error = e.message();
        return false;
    }
    *error = writePlannerFiles(demoDriveRoot(root), folder, QStringLiteral("1"));
    return error->isEmpty();
}

} // namespace seed
