#include "dbsettings.h"

#include "convert.h"
#include "settingsfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// The password of the stations' database as they were first given it: the default of the
// password setting, used when neither the PostgreSQL places nor "dbpassword.txt" give one.
const QString defaultDbPassword = QStringLiteral("kud874962");

// A word from a settings file, short enough for a message.
QString quotedWord(const QString &word)
{
    return word.size() > 40 ? word.left(40) + QStringLiteral("...") : word;
}

// The operating-system user the station runs as.
QString operatingSystemUser()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// The user the PostgreSQL client connects as when "database.txt" names none: PGUSER, else
// the operating-system user.
QString clientUser()
{
    if (!qEnvironmentVariableIsEmpty("PGUSER"))
        return qEnvironmentVariable("PGUSER");
    return operatingSystemUser();
}

// The same in words for a start-up message, saying where it came from.
QString clientUserWords()
{
    if (!qEnvironmentVariableIsEmpty("PGUSER"))
        return QObject::tr("\"%1\" of PGUSER").arg(qEnvironmentVariable("PGUSER"));
    return QObject::tr("the operating-system user \"%1\"").arg(operatingSystemUser());
}

// One field of a password file line against the value this connection uses; the field may
// be "*". Returns the position after the field's colon, or -1 when it does not match.
qsizetype matchPassField(const QString &line, qsizetype from, const QString &value)
{
    if (line.mid(from, 2) == QLatin1String("*:"))
        return from + 2;
    QString field;
    for (qsizetype i = from; i < line.size(); ++i) {
        QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            field.append(line.at(++i));
            continue;
        }
        if (c == QLatin1Char(':'))
            return field == value ? i + 1 : -1;
        field.append(c);
    }
    return -1;
}

// The PostgreSQL password file the client reads: PGPASSFILE, else ~/.pgpass.
QString passwordFilePath()
{
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty()) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) {
            if (const passwd *pw = getpwuid(geteuid()))
                home = QString::fromLocal8Bit(pw->pw_dir);
        }
        path = home + QStringLiteral("/.pgpass");
    }
    return path;
}

// A password file that others than its owner may read or write: the PostgreSQL client
// skips it, and so does the station, its own "dbpassword.txt" too.
bool passwordFileOpenToOthers(const QString &path)
{
    const QFileInfo info(path);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return info.isFile() && (info.permissions() & others);
}

// The password of the first entry of the PostgreSQL password file that matches this server,
// port, database and user, read the way the PostgreSQL client reads it: "*" matches
// anything, a backslash escapes the next character, "#" starts a comment line, and a file
// that others may read is skipped.
std::optional<QString> passwordFileEntry(const DbConfig &config)
{
    const QString path = passwordFilePath();
    if (!QFileInfo(path).isFile() || passwordFileOpenToOthers(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString host = config.host.isEmpty() || config.host.startsWith(QLatin1Char('/'))
        ? QStringLiteral("localhost") : config.host;
    const QString user = config.user.isEmpty() ? clientUser() : config.user;
    const QStringList wanted = {host, QString::number(config.port), config.name, user};
    const QStringList lines = QString::fromLocal8Bit(file.read(1 << 20))
                                  .split(QLatin1Char('\n'));
    for (QString line : lines) {
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        qsizetype at = 0;
        for (const QString &value : wanted) {
            at = matchPassField(line, at, value);
            if (at < 0)
                break;
        }
        if (at < 0)
            continue;
        QString password;
        for (qsizetype i = at; i < line.size() && line.at(i) != QLatin1Char(':'); ++i) {
            if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size())
                ++i;
            password.append(line.at(i));
        }
        return password;
    }
    return std::nullopt;
}

// The password of the connection and where it came from, in words for a start-up message.
struct PasswordChoice
{
    QString password;
    QString source;
};

// Why a password file that others may read was skipped, and the command that mends it; empty
// when the file is not skipped. `shown` is the file as a message names it.
QString skippedNote(const QString &file, const QString &shown)
{
    if (!passwordFileOpenToOthers(file))
        return {};
    return QObject::tr("; %1 was skipped because others may read it: it needs mode 0600 "
                       "(chmod 0600 %2)")
        .arg(shown, file);
}

PasswordChoice choosePassword(const QString &settingsFolder, const DbConfig &config)
{
    if (!qEnvironmentVariableIsEmpty("PGPASSWORD"))
        return {qEnvironmentVariable("PGPASSWORD"), QObject::tr("taken from PGPASSWORD")};
    if (const auto entry = passwordFileEntry(config)) {
        return {*entry, QObject::tr("taken from the PostgreSQL password file \"%1\"")
                            .arg(passwordFilePath())};
    }
    // A password file skipped because others may read it is the likely reason why its
    // password was not used; "dbpassword.txt" is skipped the same way.
    const QString passFile = passwordFilePath();
    const QString passFileSkipped = skippedNote(
        passFile, QObject::tr("the PostgreSQL password file \"%1\"").arg(passFile));
    const QString path = joinWindowsPath(settingsFolder, QStringLiteral("dbpassword.txt"));
    const QString settingSkipped = skippedNote(hostPath(path), shownPath(path));
    if (QFile::exists(hostPath(path)) && settingSkipped.isEmpty()) {
        return {readItem(path, 1).value_or(QString()),
                QObject::tr("taken from %1").arg(shownPath(path)) + passFileSkipped};
    }
    if (!passFileSkipped.isEmpty() || !settingSkipped.isEmpty()) {
        return {defaultDbPassword,
                QObject::tr("the stations' original database password, as neither PGPASSWORD "
                            "nor %1 gives one")
                        .arg(shownPath(path))
                    + passFileSkipped + settingSkipped};
    }
    return {defaultDbPassword,
            QObject::tr("the stations' original database password, as neither PGPASSWORD, "
                        "nor an entry of the PostgreSQL password file \"%1\", nor %2 gives "
                        "one")
                .arg(passFile, shownPath(path))};
}

} // namespace

DbSettingsFault::DbSettingsFault(const QString &problem)
    : Fault(stationCannotStart(problem), Scope::Program), m_problem(problem)
{
}

DbConfig readDbConfig(const QString &settingsFolder, const QString &dbdrive,
                      const QString &databaseName)
{
    DbConfig config;
    config.folder = dbdrive;
    config.databaseName = databaseName;
    const QString path = joinWindowsPath(settingsFolder, QStringLiteral("database.txt"));
    if (!QFile::exists(hostPath(path)))
        return config;
    const auto items = readItems(path);
    if (!items || items->isEmpty() || items->at(0).isEmpty())
        throw DbSettingsFault(unreadableFileProblem(path));
    if (items->at(0).compare(QLatin1String("postgresql"), Qt::CaseInsensitive) != 0) {
        throw DbSettingsFault(settingsFileProblem(
            path, QObject::tr("names the database engine \"%1\"; only \"postgresql\" is known")
                      .arg(quotedWord(items->at(0)))));
    }
    config.engine = DbConfig::Engine::PostgreSQL;
    const auto item = [&](int n, const QString &otherwise) {
        const QString text = items->value(n);
        return text.isEmpty() ? otherwise : text;
    };
    config.host = item(1, QStringLiteral("localhost"));
    const QString port = item(2, QStringLiteral("5432"));
    const std::optional<qint64> number = wholeNumber(port);
    if (!number || *number < 1 || *number > 65535) {
        throw DbSettingsFault(settingsFileProblem(
            path, QObject::tr("gives the port \"%1\", which is not a whole number from 1 to 65535")
                      .arg(quotedWord(port))));
    }
    config.port = static_cast<int>(*number);
    config.name = item(3, databaseName);
    config.user = items->value(4);
    config.password = choosePassword(settingsFolder, config).password;
    return config;
}

QString unreachableMessage(const DbUnreachable &failure, const QString &settingsFolder,
                           const DbConfig &config)
{
    if (config.engine != DbConfig::Engine::PostgreSQL)
        return failure.message();
    const QString file = joinWindowsPath(settingsFolder, QStringLiteral("database.txt"));
    const QString user = config.user.isEmpty() ? clientUserWords()
                                               : QStringLiteral("\"%1\"").arg(config.user);
    return failure.message() + QLatin1Char('\n')
        + QObject::tr("The server, database and user (%1) are those of %2; the password "
                      "was %3.")
              .arg(user, shownPath(file), choosePassword(settingsFolder, config).source);
}
