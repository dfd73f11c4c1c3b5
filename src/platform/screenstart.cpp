#include "screenstart.h"

#include "dbsettings.h"
#include "settingsfiles.h"
#include "station.h"

#include <QDir>
#include <QObject>

std::unique_ptr<Db> openDatabase(const StationSettings &settings, const QString &dbdrive)
{
    const DbConfig config = readDbConfig(settings.mypath, dbdrive);
    // On SQLite the folder holds the database, and opening it says when it is not there. A
    // station on PostgreSQL keeps only the part pictures there, which it would miss much
    // later, at a scrap analysis.
    if (config.engine == DbConfig::Engine::PostgreSQL && !QDir(hostPath(dbdrive)).exists()) {
        throw Fault::fatal(settingsFileFault(
            settings.settingsFile(QStringLiteral("veskdrive.txt")),
            QObject::tr("names the folder %1, which does not exist (the part pictures are kept "
                        "in its \"bmp\" folder)")
                .arg(shownPath(dbdrive))));
    }
    try {
        return std::make_unique<Db>(config);
    } catch (const DbServerAway &e) {
        throw DbServerAway(unreachableMessage(e, settings.mypath, config), Fault::Scope::Program);
    } catch (const DbUnreachable &e) {
        throw Fault::fatal(unreachableMessage(e, settings.mypath, config));
    } catch (const Fault &e) {
        throw Fault::fatal(e.message());
    }
}

ScreenStart opendb(const StationSettings &settings)
{
    ScreenStart start;
    const ScreenSettings read = rereadScreenSettings(settings);
    start.dbdrive = read.dbdrive;
    start.mycell = read.mycell;
    start.db = openDatabase(settings, start.dbdrive);
    start.caption = start.db->config().caption();
    return start;
}

void runScreenLoad(const std::function<void()> &load)
{
    try {
        load();
    } catch (const Fault &e) {
        throw Fault::fatal(e.message());
    }
}
