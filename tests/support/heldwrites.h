#pragma once

#include "platform/db.h"

#include <QString>
#include <memory>

// Stops the writes of other connections to a PostgreSQL table inside their transactions: a
// trigger on `table`, fired after each row of `event` ("INSERT", "UPDATE" or "DELETE") that
// meets `when` (a trigger condition on OLD and NEW; empty: every row), waits for an advisory
// lock that this object holds on a connection of its own. A station's action then stands
// still with its rows written and held until release(), so a test can let a second station
// act and commit in between. The trigger is dropped again when the object goes.
class HeldWrites
{
public:
    HeldWrites(const DbConfig &config, const QString &table, const QString &event,
               const QString &when = QString());
    ~HeldWrites();
    HeldWrites(const HeldWrites &) = delete;
    HeldWrites &operator=(const HeldWrites &) = delete;

    // Whether a connection waits in the trigger; waits for one up to about ten seconds.
    bool reached();
    // Whether, right now, a connection waits for a lock other than the trigger's: a row
    // that a stopped write holds.
    bool othersWaiting();
    // Lets every waiting write go on; later writes pass the trigger at once.
    void release();

private:
    std::unique_ptr<Db> m_holder;
    QString m_table;
    QString m_name;
    bool m_held = false;
};
