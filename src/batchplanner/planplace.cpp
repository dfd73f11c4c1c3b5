/*
 * Finds where this planner machine keeps its plan and opens the plan database, so that every
 * start-up problem reaches the operator as a message that begins with "The batch planner cannot
 * start". readPlanPlace reads the plan folder and the line from two files. A missing or blank
 * folder is refused, while the line falls back to a default. openPlanDb takes that folder, reads
 * its database settings, opens the database and brings the plan schema up to date. The window's
 * load() calls them in that order.
 */
#include "planplace.h"

#include "planschema.h"

#include "platform/db.h"
#include "platform/dbsettings.h"
#include "platform/fault.h"
#include "platform/settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QObject>

const QString PlanPlace::paintdriveFile = QStringLiteral("C:\\paintdrive.txt");
const QString PlanPlace::paintlineFile = QStringLiteral("C:\\paintline.txt");
const QString PlanPlace::defaultLine = QStringLiteral("1");

QString plannerCannotStart(const QString &problem)
{
    return QObject::tr("The batch planner cannot start: %1").arg(problem);
}

namespace {

// The file as the planner names it, and where this machine keeps it.
QString fileNamed(const QString &path)
{
    return QObject::tr("the file \"%1\" (%2)").arg(path, QDir::toNativeSeparators(hostPath(path)));
}

} // namespace

PlanPlace readPlanPlace()
{
    PlanPlace place;
    const QString drive = PlanPlace::paintdriveFile;
    // The existence test goes through hostPath, so a missing file gets its own message before any
    // read is tried.
    if (!QFile::exists(hostPath(drive))) {
        throw Fault(plannerCannotStart(QObject::tr("%1, which names the plan folder, was not found.")
                                    .arg(fileNamed(drive))));
    }
    // A blank folder would name the root of the drive: refused like an empty file.
    const std::optional<QString> folder = readItem(drive, 1);
    if (!folder || folder->trimmed().isEmpty()) {
        throw Fault(plannerCannotStart(QObject::tr("%1, which names the plan folder, is empty or "
                                            "cannot be read.")
                                    .arg(fileNamed(drive))));
    }
    place.folder = *folder;
    // A line file that cannot be read is no fault: readItem gives no value and defaultLine is
    // used. A blank line that was read is kept as it is.
    place.myline = readItem(PlanPlace::paintlineFile, 1).value_or(PlanPlace::defaultLine);
    return place;
}

std::unique_ptr<Db> openPlanDb(const QString &folder)
{
    // A "database.txt" at fault names itself in its message.
    DbConfig config;
    // A settings fault is thrown again as a plain Fault that carries the settings' own problem
    // text.
    try {
        config = readDbConfig(folder, folder, QStringLiteral("paintsystem"));
    } catch (const DbSettingsFault &e) {
        throw Fault(plannerCannotStart(e.problem()));
    }
    try {
        auto db = std::make_unique<Db>(config, Db::Schema::AsItIs);
        ensurePlanSchema(*db);
        return db;
    } catch (const DbServerAway &e) {
        throw DbServerAway(plannerCannotStart(unreachableMessage(e, folder, config)));
    } catch (const DbUnreachable &e) {
        throw Fault(plannerCannotStart(unreachableMessage(e, folder, config)));
    } catch (const Fault &e) {
        throw Fault(plannerCannotStart(e.message()));
    }
}
