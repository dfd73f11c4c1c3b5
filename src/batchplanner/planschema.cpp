#include "planschema.h"

#include "platform/schema.h"

namespace {

QVector<SchemaStep> planSteps()
{
    QVector<SchemaStep> all;

    // Version 1: the tables as the planning office fills them. The paint plan is written
    // outside the program; the planner changes only the fields of a load, a return, a part
    // change and the forecast times. Yes/no fields are 0 or 1.
    all.append({1, {
        R"(CREATE TABLE IF NOT EXISTS setup (paintline TEXT PRIMARY KEY,
            minutesperjig {real}, jigsinpaint {real}, currentweek INTEGER))",
        R"(CREATE TABLE IF NOT EXISTS paintplan (plan_urn INTEGER PRIMARY KEY,
            paintline TEXT, cycle INTEGER, jignumber INTEGER, jigtype TEXT,
            description TEXT, colour TEXT, ofnumber INTEGER, partsperjig INTEGER,
            partsperjig2 INTEGER, partsperjig3 INTEGER, specialinstruction TEXT,
            fixstart SMALLINT DEFAULT 0, fcastin {ts}, fcastout {ts}, status INTEGER,
            virginin INTEGER, reworkin INTEGER, emptyin INTEGER,
            virginin2 INTEGER, reworkin2 INTEGER, emptyin2 INTEGER,
            virginin3 INTEGER, reworkin3 INTEGER, emptyin3 INTEGER,
            loadchanged SMALLINT DEFAULT 0, loadchangereason TEXT, reasonforemptys TEXT,
            jitcar TEXT, jitcar2 TEXT, assembly TEXT))",
        R"(CREATE TABLE IF NOT EXISTS products (plandescription TEXT, colour TEXT,
            onlist SMALLINT DEFAULT 0, loadinginst TEXT, partsperjig INTEGER,
            partsperjig2 INTEGER, jigtype TEXT, jitcar TEXT, jitcar2 TEXT))",
        "CREATE TABLE IF NOT EXISTS jigs (jigtype TEXT, changetype TEXT)",
        "CREATE TABLE IF NOT EXISTS emptyreasons (emptyreason TEXT)",
        "CREATE TABLE IF NOT EXISTS changereasons (emptyreason TEXT)",
        R"(CREATE TABLE IF NOT EXISTS unavailablehours (paintline TEXT, starthour {ts},
            hours {real}))",
        // The grid's range, the week's position and the same jig one cycle back.
        "CREATE INDEX IF NOT EXISTS paintplan_line_urn ON paintplan (paintline, plan_urn)",
        R"(CREATE INDEX IF NOT EXISTS paintplan_line_status_cycle
            ON paintplan (paintline, status, cycle))",
        R"(CREATE INDEX IF NOT EXISTS paintplan_line_cycle_jig
            ON paintplan (paintline, cycle, jignumber))",
        "CREATE INDEX IF NOT EXISTS products_description ON products (plandescription, colour)",
        "CREATE INDEX IF NOT EXISTS jigs_jigtype ON jigs (jigtype)",
        R"(CREATE INDEX IF NOT EXISTS unavailablehours_line
            ON unavailablehours (paintline, starthour))",
    }});
    // Version 2: the line's loaded jigs in plan order, with their cycles, so that its last
    // loaded jig, and its last one of another week, are read backwards from the end of its
    // loading, past no jig planned after it and no row it loaded before. Planned jigs stay
    // out of it: the recalculation, which rewrites the week's planned jigs, has no more to
    // write for it. The status, the same in every entry, lets SQLite answer from the index
    // alone.
    all.append({2, {
        R"(CREATE INDEX IF NOT EXISTS paintplan_line_loaded
            ON paintplan (paintline, plan_urn, cycle, status) WHERE status=2)",
    }});
    return all;
}

} // namespace

const SchemaDefinition &planSchema()
{
    static const SchemaDefinition schema{QStringLiteral("plan_schema_version"), 7421030,
                                         planSteps()};
    return schema;
}

void ensurePlanSchema(Db &db)
{
    ensureSchema(db, planSchema());
}
