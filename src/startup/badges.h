#pragma once

#include <QString>
#include <array>
#include <optional>

class Db;
class Row;
struct Operator;

// Badge codes. On the sign-in screen an operator ties the user code printed on a badge (1 to
// 200) to his clock number; the work screens then sign him in by scanning the badge.

// The user-list text of a users row: first name, a blank, last name, " - ", clock number.
QString userText(const Row &user);

// The users row of a clock number, the first by id when several share it; empty when none.
std::optional<Row> userByClock(Db &db, const QString &clock);

// The slot a user code names: the number at the start of the text, which must lie between 1
// and 200, rounded to a whole number (a half to the even neighbour). Empty for anything else,
// a text without a number included.
std::optional<int> userCodeSlot(const QString &code);

// The badge table `usercodes`: slot n holds the clock number of the user whose badge carries
// user code n. It lives in memory for one run of the program and starts empty.
class BadgeCodes
{
public:
    static constexpr int firstSlot = 1;
    static constexpr int lastSlot = 200;

    // Ties slot `slot` to `clock`, replacing whoever held it; frees it. A slot outside 1 to
    // 200 is left alone.
    void setUserCode(int slot, const QString &clock);
    void cancelUserCode(int slot);

    // The clock number slot `slot` holds; empty when none or outside 1 to 200.
    QString clockOf(int slot) const;
    // Slots 0 to 201, of which 1 to 200 are used.
    const std::array<QString, lastSlot + 2> &usercodes() const { return m_usercodes; }

private:
    std::array<QString, lastSlot + 2> m_usercodes;
};

// Whether a users row may relabel parts: "Y" in its relabel field.
bool relabelRight(const Row &user);

// What a badge scan came to.
enum class BadgeScan {
    Accepted,       // the slot's user is signed on
    NotAUserCode,   // no number from 1 to 200
    UnknownUser,    // an empty slot, or a clock number that no user has
};

// The message a work screen shows for a refused scan; empty for an accepted one.
QString badgeScanMessage(BadgeScan scan);

// The badge sign-in of the work screens: the clock number held by the scanned code's slot is
// looked up in users on the screen's connection; when a row is found, that user is signed on
// with his user text and his own relabel right. Nobody new is signed on otherwise.
BadgeScan scanlogin(Db &db, const BadgeCodes &codes, const QString &code, Operator &signedOn);
