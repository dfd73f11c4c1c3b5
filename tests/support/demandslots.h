#pragma once

#include "platform/db.h"

#include <QStringList>

// A demand row whose four slots (jig1status .. jig4status) hold "p1" .. "p4", as the planning
// office left them, so a test sees which slot a write changed. Returns the id.
qint64 addDemandWithSlots(Db &db, qint64 id);

// The four slots of demand row `id`, route step 1 first.
QStringList slotsOf(Db &db, qint64 id);
