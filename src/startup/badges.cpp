/*
 * Turns a scanned user code into a signed-on operator. userCodeSlot reads the slot from the text,
 * BadgeCodes maps the slot to a clock number, and userByClock finds that clock's users row.
 * scanlogin chains these steps and returns a BadgeScan, whose text badgeScanMessage gives. The
 * table has array indices 0 to 201, but only 1 to 200 are ever read or written here.
 */
#include "badges.h"

#include "platform/convert.h"
#include "platform/db.h"
#include "platform/station.h"

QString userText(const Row &user)
{
    return user.text(QStringLiteral("first")) + QLatin1Char(' ')
        + user.text(QStringLiteral("last")) + QStringLiteral(" - ")
        + user.text(QStringLiteral("clock"));
}

std::optional<Row> userByClock(Db &db, const QString &clock)
{
    // ORDER BY id makes the chosen row the same on every scan when clock numbers repeat.
    const Recordset users =
        db.query(QStringLiteral("SELECT * FROM users WHERE clock = ? ORDER BY id"), {clock});
    if (users.isEmpty())
        return std::nullopt;
    return users.first();
}

std::optional<int> userCodeSlot(const QString &code)
{
    // The range is checked on the number as scanned, before rounding: 0.6 is no code.
    const double number = leadingNumber(code);
    // For example, "12" gives slot 12, "0.6" and "201" are refused, and "200.4" is refused even
    // though it would round to 200.
    if (number < BadgeCodes::firstSlot || number > BadgeCodes::lastSlot)
        return std::nullopt;
    // Any number from 1 to 200 fits 16 bits.
    return *roundToInt16(number);
}

void BadgeCodes::setUserCode(int slot, const QString &clock)
{
    // A slot out of range is ignored with no error, so indices 0 and 201 are never written.
    if (slot >= firstSlot && slot <= lastSlot)
        m_usercodes[static_cast<size_t>(slot)] = clock;
}

void BadgeCodes::cancelUserCode(int slot)
{
    if (slot >= firstSlot && slot <= lastSlot)
        m_usercodes[static_cast<size_t>(slot)].clear();
}

QString BadgeCodes::clockOf(int slot) const
{
    if (slot < firstSlot || slot > lastSlot)
        return {};
    return m_usercodes[static_cast<size_t>(slot)];
}

bool relabelRight(const Row &user)
{
    // The comparison is exact: "y" or "Y " gives no right.
    return user.text(QStringLiteral("relabel")) == QLatin1String("Y");
}

QString badgeScanMessage(BadgeScan scan)
{
    switch (scan) {
    case BadgeScan::Accepted:
        return {};
    case BadgeScan::NotAUserCode:
        return QStringLiteral("Please scan a valid user ID");
    case BadgeScan::UnknownUser:
        return QStringLiteral(
            "User ID not found - rescan ID or log off and assign your ID again");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it gives
    // no message.
    return {};
}

BadgeScan scanlogin(Db &db, const BadgeCodes &codes, const QString &code, Operator &signedOn)
{
    const std::optional<int> slot = userCodeSlot(code);
    if (!slot)
        return BadgeScan::NotAUserCode;
    // An empty slot is nobody's badge, whatever users rows have an empty clock number.
    const QString clock = codes.clockOf(*slot);
    if (clock.isEmpty())
        return BadgeScan::UnknownUser;
    const std::optional<Row> user = userByClock(db, clock);
    if (!user)
        return BadgeScan::UnknownUser;
    // The operator who scanned works with his own right to relabel.
    signedOn = Operator{userText(*user), relabelRight(*user)};
    return BadgeScan::Accepted;
}
