#pragma once

#include <QString>

// Users' passwords are kept as salted PBKDF2 hashes. A password the planning office typed in
// clear is still accepted once, and the sign-in replaces it by its hash.
QString hashPassword(const QString &password);

// Damaged: the stored hash cannot be checked (a round count far above the program's own, which
// would hold the screen for minutes, or a count, salt or key that is not there).
enum class PasswordCheck { Mismatch, Match, MatchInClear, Damaged };

// `typed` and the stored value are compared without leading and trailing blanks, case kept.
// No stored password never matches.
PasswordCheck checkPassword(const QString &stored, const QString &typed);

bool isPasswordHash(const QString &stored);
