#include "demostation.h"

#include "planseed.h"

#include "platform/fault.h"
#include "platform/settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace seed {

namespace {

QString dbFolderOf(const QString &root)
{
    return QDir(root).absoluteFilePath(QStringLiteral("db"));
}

DbConfig demoDbConfig(const QString &root)
{
    DbConfig config;
    config.folder = dbFolderOf(root);
    return config;
}

enum class DatabaseState { Missing, Earlier, Current };

// A database that knows every demo cell has their work: an earlier version made its demo
// databases for the loading cell only.
DatabaseState databaseState(const QString &root)
{
    const DbConfig config = demoDbConfig(root);
    if (!QFileInfo::exists(config.sqliteFile()))
        return DatabaseState::Missing;
    // Read as it is: a database about to be replaced is not brought up to date, and the new
    // one in its place gets the schema when it is opened.
    Db db(config, Db::Schema::AsItIs);
    for (const DemoCell &cell : demoCells()) {
        if (db.query(QStringLiteral("SELECT id FROM locations WHERE location=?"), {cell.cell})
                .isEmpty())
            return DatabaseState::Earlier;
    }
    return DatabaseState::Current;
}

// Moves the database file and its journal files aside under a name not yet taken; returns
// that name, or an empty text when they cannot be moved.
QString keepAside(const DbConfig &config)
{
    const QString file = config.sqliteFile();
    QString kept = file + QStringLiteral(".earlier");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = file + QStringLiteral(".earlier%1").arg(n);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString journal = file + QLatin1String(suffix);
        if (QFileInfo::exists(journal) && !QFile::rename(journal, kept + QLatin1String(suffix)))
            return {};
    }
    return QFile::rename(file, kept) ? kept : QString();
}

QString settingsFolderOf(const QString &root, const DemoCell &cell)
{
    return QDir(demoCellFolder(root, cell))
        .filePath(QStringLiteral("cells/") + stationUserName());
}

// Numbers as a list to read out: "12, 13, 20".
QString numberList(const Recordset &rows, const QString &column)
{
    QStringList numbers;
    for (const Row &row : rows)
        numbers.append(row.text(column));
    return numbers.join(QStringLiteral(", "));
}

// A line per car of the rows (car, part, family), in their order, for the first few cars:
// `lead` with the car's number, then each part's number and family.
QStringList carLines(const Recordset &rows, const QString &lead)
{
    constexpr int cars = 6;
    QStringList lines;
    QString car;
    for (const Row &row : rows) {
        const QString part = QStringLiteral("%1 (%2)").arg(row.text("part"), row.text("family"));
        if (row.text("car") == car) {
            lines.last() += QStringLiteral(", ") + part;
            continue;
        }
        if (lines.size() == cars)
            break;
        car = row.text("car");
        lines.append(lead.arg(car) + part);
    }
    return lines;
}

} // namespace

QString demoCellFolder(const QString &root, const DemoCell &cell)
{
    if (cell.word == demoCells().first().word)
        return QDir(root).absolutePath();
    return QDir(root).absoluteFilePath(cell.word);
}

StationFiles demoCellFiles(const QString &root, const DemoCell &cell)
{
    StationFiles files;
    files.cell = cell.cell;
    files.location = cell.location;
    files.cellstatus = cell.cellstatus;
    files.function = cell.function;
    files.assyTypes = cell.assyTypes;
    files.dbFolder = dbFolderOf(root);
    files.labelFolder = QDir(root).absoluteFilePath(QStringLiteral("labels"));
    return files;
}

const DemoCell *demoCellNamed(const QString &word)
{
    for (const DemoCell &cell : demoCells()) {
        if (cell.word == word)
            return &cell;
    }
    return nullptr;
}

QString prepareDemoStation(const QString &root, QStringList *made)
{
    const QString line = demoCells().first().cell;
    DatabaseState state = DatabaseState::Missing;
    try {
        state = databaseState(root);
    } catch (const Fault &e) {
        return e.message();
    }
    if (state == DatabaseState::Earlier) {
        const QString kept = keepAside(demoDbConfig(root));
        if (kept.isEmpty())
            return QStringLiteral("cannot move the earlier demo database aside");
        made->append(QStringLiteral("a new demo database for every cell (the earlier one is "
                                    "kept as %1)").arg(QDir::toNativeSeparators(kept)));
    } else if (state == DatabaseState::Missing) {
        made->append(QStringLiteral("the demo database"));
    }
    if (state != DatabaseState::Current) {
        QString error;
        if (!makeDemoDatabase(dbFolderOf(root), line, &error))
            return error;
    }
    for (const DemoCell &cell : demoCells()) {
        // A new database may name other part families than the earlier settings did.
        if (state == DatabaseState::Current && QFileInfo(settingsFolderOf(root, cell)).isDir())
            continue;
        const QString error = writeStationFiles(demoCellFolder(root, cell),
                                                demoCellFiles(root, cell));
        if (!error.isEmpty())
            return error;
        made->append(QStringLiteral("the %1 cell's settings in %2")
                         .arg(cell.word, QDir::toNativeSeparators(settingsFolderOf(root, cell))));
    }
    if (!demoPlanReady(root)) {
        QString error;
        if (!makeDemoPlan(root, &error))
            return error;
        made->append(QStringLiteral("the batch planner's plan in ")
                     + QDir::toNativeSeparators(demoPlanFolder(root)));
    }
    return {};
}

QStringList demoCellHints(const QString &root, const DemoCell &cell)
{
    Db db(demoDbConfig(root));
    if (cell.function == QLatin1String("STATUS")) {
        const Recordset parts = db.query(
            QStringLiteral("SELECT id FROM jig_detail WHERE status=? ORDER BY id LIMIT 12"),
            {QStringLiteral("Unloaded")});
        if (parts.isEmpty())
            return {};
        return {QStringLiteral("Unloaded parts to book in: ") + numberList(parts, "id")};
    }
    if (cell.function == QLatin1String("ASSY")) {
        // The cars whose own parts stand in the cell's stock, first in the build order.
        const Recordset parts = db.query(
            QStringLiteral("SELECT d.car_id AS car, j.id AS part, p.generictype AS family "
                           "FROM jig_detail j JOIN demand d ON d.id = j.demand_id "
                           "JOIN parts p ON p.code = j.code WHERE j.status=? "
                           "ORDER BY d.car_id, j.id"),
            {cell.cellstatus});
        return carLines(parts, QStringLiteral("Car %1, its parts in stock: "));
    }
    if (cell.function == QLatin1String("GREENSPOT")) {
        // A part of each family of a car whose completion waits for the inspector.
        const Recordset parts = db.query(
            QStringLiteral("SELECT f.sequence AS car, f.product AS family, MIN(j.id) AS part "
                           "FROM finalproduct f JOIN jig_detail j ON j.finalcar_id = f.sequence "
                           "JOIN parts p ON p.code = j.code AND p.generictype = f.product "
                           "WHERE f.status=? AND j.status=? "
                           "GROUP BY f.sequence, f.product ORDER BY f.sequence, part"),
            {QStringLiteral("Assembled"), QStringLiteral("Assembled")});
        return carLines(parts, QStringLiteral("Completed car %1 to inspect, scan a part: "));
    }
    return {};
}

} // namespace seed
