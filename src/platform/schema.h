#pragma once

class Db;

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
