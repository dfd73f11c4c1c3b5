/*
 * Seeds a demand with marked slots and reads the four slots back in route-step order, both on the
 * connection the test passes.
 */
#include "demandslots.h"

#include "seed.h"

namespace {

// This order is the order slotsOf returns.
const QStringList slotNames = {"jig1status", "jig2status", "jig3status", "jig4status"};

} // namespace

qint64 addDemandWithSlots(Db &db, qint64 id)
{
    seed::addDemand(db, id, 7, "BUMPER", "RED", "R1");
    db.exec("UPDATE demand SET jig1status=?, jig2status=?, jig3status=?, jig4status=? "
            "WHERE id=?", {"p1", "p2", "p3", "p4", id});
    return id;
}

QStringList slotsOf(Db &db, qint64 id)
{
    const Row r = db.query("SELECT * FROM demand WHERE id=?", {id}).first();
    QStringList values;
    for (const QString &s : slotNames)
        values.append(r.text(s));
    return values;
}
