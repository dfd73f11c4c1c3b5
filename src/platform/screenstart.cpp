#include "screenstart.h"

#include "dbsettings.h"
#include "station.h"

#include <QObject>

std::unique_ptr<Db> openDatabase(const StationSettings &settings, const QString &dbdrive)
{
    const DbConfig config = readDbConfig(settings.mypath, dbdrive);
    try {
        return std::make_unique<Db>(config);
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
