#pragma once

#include <QString>
#include <optional>

class Db;
class Row;

// Badge codes. On the sign-in screen an operator ties the user code printed on a badge (1 to
// 200) to his clock number; the work screens then sign him in by scanning the badge. The
// codes live in memory for one run of the program (station().usercodes).

// The user-list text of a users row: first name, a blank, last name, " - ", clock number.
QString userText(const Row &user);

// The users row of a clock number, the first by id when several share it; empty when none.
std::optional<Row> userByClock(Db &db, const QString &clock);

// The slot a user code names: the number at the start of the text, which must lie between 1
// and 200, rounded to a whole number (a half to the even neighbour). Empty for anything else,
// a text without a number included.
std::optional<int> userCodeSlot(const QString &code);

// Ties slot `slot` to `clock`, replacing whoever held it; frees it.
void setUserCode(int slot, const QString &clock);
void cancelUserCode(int slot);

// The badge sign-in of the work screens: the clock number held by the scanned code's slot is
// looked up in users on the screen's connection; when a row is found, that user becomes the
// signed-in user (station().myuser). False, and nobody signed in, for a code outside 1 to
// 200, an empty slot or a clock number that no user has.
bool scanlogin(Db &db, const QString &code);
