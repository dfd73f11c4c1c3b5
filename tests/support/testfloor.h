#pragma once

#include "teststation.h"

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <memory>

// The number of rows of `table`; with `where`, of those that match it (its values bound from
// `params`).
qint64 rowCount(Db &db, const QString &table, const QString &where = QString(),
                const QVariantList &params = {});

// A station with its database open: the floor a test seeds and acts on, and looks at again
// afterwards. A suite's own floor derives from it and seeds what its cases share.
class TestFloor
{
public:
    explicit TestFloor(TestStation::Engine engine = TestStation::Engine::SQLite,
                       const QString &cell = QStringLiteral("LINE1"),
                       const QString &function = QStringLiteral("LOAD"));

    qint64 count(const QString &table) const { return rowCount(*db, table); }
    Row part(qint64 id) const;   // the jig_detail row
    Row plan(qint64 id) const;
    Recordset history() const;   // the demand_audit rows in the order written
    // The line lock of the line's settings row, as a recalculation reads and writes it.
    QDateTime lockedtime(const QString &line = QStringLiteral("LINE1")) const;
    void setLockedtime(const QDateTime &value, const QString &line = QStringLiteral("LINE1"));

    TestStation st;
    std::unique_ptr<Db> db;
};
