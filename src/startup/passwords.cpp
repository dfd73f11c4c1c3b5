/*
 * Hashes and checks passwords. hashPassword stores PBKDF2-SHA256 of the trimmed password as
 * scheme$count$salt$key, with the salt and key in base64. checkPassword parses that form, reports
 * a missing or out-of-range count or an empty salt or key as Damaged, re-derives the key with the
 * stored salt and count, and compares the two in constant time. A stored value not in hash form is
 * compared as clear text and reported as MatchInClear, so the caller can tell it apart from a
 * hashed match.
 */
#include "passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString scheme = QStringLiteral("pbkdf2-sha256");
const int iterations = 60000;
// A count far above the program's own is no hash that it wrote: ten times its count already
// takes about a second on the screen's thread.
const qint64 mostIterations = qint64(iterations) * 10;
const int keyLength = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                              salt, rounds, keyLength);
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
} // namespace

bool isPasswordHash(const QString &stored)
{
    // Base64 never holds "$", so exactly three separators mean four fields, which checkPassword
    // relies on when it reads parts 1 to 3.
    return stored.startsWith(scheme + QLatin1Char('$')) && stored.count(QLatin1Char('$')) == 3;
}

QString hashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    for (char &c : salt)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // Trimmed here just as the typed password is trimmed in checkPassword, so blanks at either end
    // never decide a match.
    const QByteArray key = derive(password.trimmed(), salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

PasswordCheck checkPassword(const QString &stored, const QString &typed)
{
    const QString given = typed.trimmed();
    if (stored.trimmed().isEmpty())
        return PasswordCheck::Mismatch;
    if (isPasswordHash(stored)) {
        const QStringList parts = stored.split(QLatin1Char('$'));
        bool counted = false;
        const qint64 rounds = parts.at(1).toLongLong(&counted);
        const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
        const QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
        if (!counted || rounds <= 0 || rounds > mostIterations || salt.isEmpty() || key.isEmpty())
            return PasswordCheck::Damaged;
        return equalInConstantTime(derive(given, salt, int(rounds)), key) ? PasswordCheck::Match
                                                                     : PasswordCheck::Mismatch;
    }
    return equalInConstantTime(stored.trimmed().toUtf8(), given.toUtf8())
        ? PasswordCheck::MatchInClear
        : PasswordCheck::Mismatch;
}
