#include "screenstart.h"

#include "fatal.h"
#include "station.h"

#include <QObject>

std::unique_ptr<Db> openDatabase(const QString &dbdrive)
{
    const DbConfig config = readDbConfig(station().mypath, dbdrive);
    try {
        return std::make_unique<Db>(config);
    } catch (const DbError &e) {
        throw FatalError(e.message());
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
