#pragma once

class Db;
struct SchemaDefinition;

// The batch planner's own database: the line's setup, the weekly paint plan, the products,
// the jig types, the reason lists and the hours a line does not load. It is kept apart from
// the stations' database and has a version table of its own, so the two schemas never mix
// even when a plant keeps both in one PostgreSQL database.
const SchemaDefinition &planSchema();

// Creates the plan tables that are missing and brings older ones up to date.
void ensurePlanSchema(Db &db);
