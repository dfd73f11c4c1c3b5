#pragma once

#include "db.h"
#include "fault.h"

#include <QString>

// A "database.txt" at fault. It ends the program with the station's start-up message; a
// program that words its start-up messages its own way takes the problem alone.
class DbSettingsFault : public Fault
{
public:
    explicit DbSettingsFault(const QString &problem);
    QString problem() const { return m_problem; }

private:
    QString m_problem;
};

// The database choice of the station: "database.txt" in the settings folder selects
// PostgreSQL (items: postgresql, host, port, database, user; an empty item takes localhost,
// 5432, the database's own name and the user the PostgreSQL client takes: PGUSER, else the
// operating-system user); without the file, SQLite in dbdrive. A file naming another engine,
// or a port that is not a whole number from 1 to 65535, is a DbSettingsFault.
// The PostgreSQL password comes from the first of: PGPASSWORD; an entry of the PostgreSQL
// password file (PGPASSFILE, else ~/.pgpass; skipped, as the client skips it, when others
// may read it) for this server, database and user; item 1 of "dbpassword.txt" in the
// settings folder (skipped too when others may read it), whose default (no file) is the
// stations' database password.
// `databaseName` is the stations' database unless another is given (the batch planner's
// plan database).
DbConfig readDbConfig(const QString &settingsFolder, const QString &dbdrive,
                      const QString &databaseName = QStringLiteral("trelm_sf"));

// The start-up message of a database that could not be opened: the failure's, and for a
// PostgreSQL connection a line more with the settings file that names the server, the user
// connected as and where the password came from (never the password), with the password
// files that were skipped because others may read them.
QString unreachableMessage(const DbUnreachable &failure, const QString &settingsFolder,
                           const DbConfig &config);
