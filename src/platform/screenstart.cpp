#include "screenstart.h"

#include "dbsettings.h"
#include "station.h"

#include <QObject>

std::unique_ptr<Db> openDatabase(const QString &dbdrive)
{
    const DbConfig config = readDbConfig(station().mypath, dbdrive);
    try {
        return std::make_unique<Db>(config);
    } catch (const Fault &e) {
        throw Fault::fatal(e.message());
    }
}

ScreenStart opendb()
{
    ScreenStart start;
    start.dbdrive = rereadScreenSettings(station());
    start.db = openDatabase(start.dbdrive);
    start.caption = start.db->config().caption();
    return start;
}
