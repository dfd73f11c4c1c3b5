#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class Db;

// A schema kept as ordered version steps. Each step is one transaction of statements that are
// safe to run twice; the database records the steps it has had in its version table. Column
// types that differ between the engines are written as placeholders ({id} the key the
// database assigns, {ts} a date and time, {real} a number with a fraction), and a statement
// for one engine only begins with "sqlite:" or "pg:".
struct SchemaStep
{
    int version;
    QStringList statements;
};

struct SchemaDefinition
{
    QString versionTable;
    qint64 lockKey = 0;   // PostgreSQL: the advisory lock that keeps two starts apart
    QVector<SchemaStep> steps;
};

// Creates a missing schema and brings an older one up to date, once per database in a run;
// a database that a newer program has brought further is refused (a Fault).
void ensureSchema(Db &db, const SchemaDefinition &schema);
int schemaVersion(Db &db, const SchemaDefinition &schema);
void upgradeSchemaTo(Db &db, const SchemaDefinition &schema, int version);

// The shared database's tables, indexes and views, defined in one place. A missing schema
// is created and an older one brought up to date, one step (one transaction) at a time. A
// database that a newer program has brought further is refused (a Fault).
void ensureSchema(Db &db);

// The version this program brings a database to.
int currentSchemaVersion();

// The version a database is at (0 for an empty one).
int schemaVersion(Db &db);

// Brings a database up to `version` only (tests of the upgrade path).
void upgradeSchemaTo(Db &db, int version);
