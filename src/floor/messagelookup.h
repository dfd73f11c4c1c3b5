#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>

// The quality questions (qcmessages) and the next-step instructions (partsmessages) are kept
// by location, part code, route step and colour ("exclusion"), and the most specific rows
// win: a more general query runs only when the one before it found no row. Each screen asks
// in one of these orders.
enum class MessageOrder {
    // (route step, colour), (route step, "All"), (route 0, colour), (route 0, "All"): the
    // unloading and status-change screens' quality questions, the unloading screen's
    // instructions.
    RouteThenColour,
    // (colour), ("All"), whatever the route: the assembly screens' quality questions.
    ColourOnly,
    // (route step), then any route, whatever the colour: the instruction of the batch unload
    // and of the status change.
    RouteOnly,
};

// The part a message is looked up for.
struct MessageKey
{
    QString location;   // the station's location (the assembly screens: their cell)
    QString code;
    QString colour;
    qint64 route = 0;
};

// The rows of `table` ("qcmessages" or "partsmessages") kept at one location for some part
// codes, read in one statement; `openAfter`, when valid, keeps only the rows whose closedate
// lies after it (the questions still open). A screen that looks up the messages of many
// parts reads them once: a statement per lookup step and part took an Unload of a jig
// dozens of round trips to a database server.
class MessageBook
{
public:
    MessageBook(Db &db, const QString &table, const QString &location, const QStringList &codes,
                const QDateTime &openAfter = {});

    // The rows of the first lookup step of `order` that finds any for the part, in the order
    // they were kept (by id). The part's location must be the book's.
    Recordset find(const MessageKey &key, MessageOrder order) const;

private:
    Recordset m_rows;
};

// The same for one part, read afresh.
Recordset findMessages(Db &db, const QString &table, const MessageKey &key, MessageOrder order,
                       const QDateTime &openAfter = {});
