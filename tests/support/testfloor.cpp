/*
 * Gives tests a station with its database open, plus short reads of the rows they check: part,
 * plan, history and line lock. rowCount pastes the table name and condition into its COUNT query
 * and binds only the parameters.
 */
#include "testfloor.h"

qint64 rowCount(Db &db, const QString &table, const QString &where, const QVariantList &params)
{
    // Table names and conditions are the tests' own texts; values are bound.
    QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // The count is read back by its alias n.
    return db.query(sql, params).first().integer(QStringLiteral("n"));
}

// db is opened from st's configuration, so st must be declared first, as it is.
TestFloor::TestFloor(TestStation::Engine engine, const QString &cell, const QString &function)
    : st(engine, cell, function), db(st.openDb())
{
}

Row TestFloor::part(qint64 id) const
{
    return db->query(QStringLiteral("SELECT * FROM jig_detail WHERE id=?"), {id}).first();
}

Row TestFloor::plan(qint64 id) const
{
    return db->query(QStringLiteral("SELECT * FROM plan WHERE id=?"), {id}).first();
}

Recordset TestFloor::history() const
{
    return db->query(QStringLiteral("SELECT * FROM demand_audit ORDER BY id"));
}

QDateTime TestFloor::lockedtime(const QString &line) const
{
    return db->query(QStringLiteral("SELECT lockedtime FROM settings WHERE line=?"), {line})
        .first().dateTime(QStringLiteral("lockedtime"));
}

// Updates every settings row of that line; a line with no row changes nothing and reports nothing.
void TestFloor::setLockedtime(const QDateTime &value, const QString &line)
{
    db->exec(QStringLiteral("UPDATE settings SET lockedtime=? WHERE line=?"), {value, line});
}
