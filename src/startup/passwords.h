#pragma once

#include <QString>

// Users' passwords are kept as salted PBKDF2 hashes. A password the planning office typed in
// clear is still accepted once, and the sign-in replaces it by its hash.
QString hashPassword(const QString &password);

enum class PasswordCheck { Mismatch, Match, MatchInClear };

// `typed` and the stored value are compared without leading and trailing blanks, case kept.
// No stored password never matches.
PasswordCheck checkPassword(const QString &stored, const QString &typed);

bool isPasswordHash(const QString &stored);
