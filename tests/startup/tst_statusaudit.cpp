/*
 * Tests checkPstatus, the audit run when a part moves into "Mezzanine". The audit reads the part's
 * status and compares it with the dcheckstatus rules for Mezzanine, then writes a demand_audit row
 * only when rules exist and the status is none of their previous statuses. Each test builds a
 * TestStation on SQLite or PostgreSQL and seeds rules and a one-part jig through addRule and
 * addPart. It then calls toMezzanine and reads the history back through auditRows. Beyond the
 * basic outcomes, the tests cover the row's columns, repeated calls, a missing cell file, a
 * failing history write, a changed database folder and a connection ended by the server.
 */
#include "teststation.h"

#include "platform/clock.h"
#include "platform/station.h"
#include "seed.h"
#include "startup/statusaudit.h"

#include <QDir>
#include <QTest>

// Lets QTest data columns and QFETCH carry StatusAudit values, which the moves table compares
// against.
Q_DECLARE_METATYPE(StatusAudit)

namespace {

// Used as the seeded jig's fcastin and, once pinned on Clock, as the expected history timestamp.
const QDateTime moment = QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9));

// A part on a jig of the line, with its status and demand link.
qint64 addPart(Db &db, const QString &status, qint64 demandId = 4711)
{
    seed::Jig jig;
    jig.line = QStringLiteral("LINE1");
    jig.jigcode = QStringLiteral("J1");
    jig.description = QStringLiteral("Door LH");
    jig.colour = QStringLiteral("Red");
    jig.fcastin = moment;
    seed::Position position;
    position.code = QStringLiteral("5678");
    // historyRow expects this demand id to be copied into the part's history row; the detached
    // part passes 0 and has it nulled afterwards.
    position.demandId = demandId;
    position.status = status;
    jig.positions = {position};
    // Positions holds one entry, so the seeded jig has one part and first() is its id.
    return seed::addJig(db, jig).partIds.first();
}

void addRule(Db &db, const QString &status, const QString &previous)
{
    // A rule row allows a move into status from previous; moves adds one for "Rework" too, to show
    // that only the Mezzanine rows decide.
    db.insert(QStringLiteral("dcheckstatus"),
              {{QStringLiteral("status"), status}, {QStringLiteral("previousstatus"), previous}});
}

// The audit as the station's screens call it, for a move into "Mezzanine".
StatusAudit toMezzanine(TestStation &ts, const QString &mypcid, const QString &myseq,
                        QString *error = nullptr)
{
    // Reads the station's settings and operator at call time, so tests change them on ts first;
    // mypcid is the part id as typed and myseq the route sequence text.
    return checkPstatus(ts.settings(), ts.signedOn(), QStringLiteral("Mezzanine"), mypcid,
                        myseq, error);
}

Recordset auditRows(Db &db)
{
    // Ordered by id so that rows.at(0) is the row of the first call.
    return db.query(QStringLiteral("SELECT * FROM demand_audit ORDER BY id"));
}

} // namespace

class TestStatusAudit : public QObject
{
    Q_OBJECT
private slots:
    // Releases the clock pinned by historyRow so later tests see the running time again.
    void cleanup() { Clock::release(); }

    void moves_data();
    void moves();
    void historyRow_data();
    void historyRow();
    void twoCallsWriteTwoRows_data();
    void twoCallsWriteTwoRows();
    void missingCellFileIsFatal();
    // Runs once per engine through the shared engine column and rows.
    void databaseFailureDoesNotBlock_data() { addEngineColumn(); addEngineRows(); }
    void databaseFailureDoesNotBlock();
    void anotherDatabaseFolderIsFollowed();
    void lostConnectionIsReplaced_data();
    void lostConnectionIsReplaced();
};

void TestStatusAudit::moves_data()
{
    // Adds the "engine" column that moves fetches first.
    addEngineColumn();
    QTest::addColumn<QStringList>("rules");         // allowed previous statuses of Mezzanine
    QTest::addColumn<QVariant>("partStatus");       // null: the part has no status
    QTest::addColumn<QString>("partId");            // "part": the seeded part's id
    QTest::addColumn<StatusAudit>("expected");
    QTest::addColumn<QString>("written");           // the history status, empty: no row

    // The two allowed previous statuses used by most cases; a match must be exact, so "unloaded"
    // and "Unloaded " are recorded.
    const QStringList rules{"Unloaded", "Rework"};
    struct Case
    {
        const char *name;
        QStringList rules;
        QVariant status;
        QString partId;
        StatusAudit expected;
        QString written;
    };
    // A recorded move writes "previous>Mezzanine"; a part with a null status writes an empty
    // previous, as in ">Mezzanine".
    const Case cases[] = {
        {"allowed", rules, QStringLiteral("Unloaded"), "part", StatusAudit::Allowed, ""},
        {"second rule allows", rules, QStringLiteral("Rework"), "part", StatusAudit::Allowed, ""},
        {"not allowed", rules, QStringLiteral("Loaded"), "part", StatusAudit::Recorded,
         "Loaded>Mezzanine"},
        {"no rules", {}, QStringLiteral("Loaded"), "part", StatusAudit::NotAudited, ""},
        {"no rules, no part read", {}, QStringLiteral("Loaded"), "987654",
         StatusAudit::NotAudited, ""},
        {"rule in small letters", {"unloaded"}, QStringLiteral("Unloaded"), "part",
         StatusAudit::Recorded, "Unloaded>Mezzanine"},
        {"blanks count", {"Unloaded"}, QStringLiteral("Unloaded "), "part",
         StatusAudit::Recorded, "Unloaded >Mezzanine"},
        {"part without status", rules, QVariant(), "part", StatusAudit::Recorded, ">Mezzanine"},
        {"id not a number", rules, QStringLiteral("Loaded"), "12a", StatusAudit::NotAPart, ""},
        {"empty id", rules, QStringLiteral("Loaded"), "", StatusAudit::NotAPart, ""},
        {"no such part", rules, QStringLiteral("Loaded"), "987654", StatusAudit::NoSuchPart, ""},
    };
    // Every case runs on both engines, each row named by the engine followed by the case name.
    for (const TestStation::Engine engine :
         {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
        for (const Case &c : cases) {
            QTest::addRow("%s %s", qPrintable(TestStation::engineName(engine)), c.name)
                << engine << c.rules << c.status << c.partId << c.expected << c.written;
        }
    }
}

void TestStatusAudit::moves()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QStringList, rules);
    QFETCH(QVariant, partStatus);
    QFETCH(QString, partId);
    QFETCH(StatusAudit, expected);
    QFETCH(QString, written);

    // The station's location is "Mezzanine", the status being moved into.
    TestStation ts(engine, QStringLiteral("Mezzanine"));
    auto db = ts.openDb();
    for (const QString &previous : rules)
        addRule(*db, QStringLiteral("Mezzanine"), previous);
    addRule(*db, QStringLiteral("Rework"), QStringLiteral("Loaded"));   // another status's rule
    // addPart takes text, so a null status is seeded as an empty string and set to NULL by the
    // update below.
    const qint64 part = addPart(*db, partStatus.toString());
    if (partStatus.isNull())
        db->update(QStringLiteral("jig_detail"), part, {{QStringLiteral("status"), QVariant()}});
    // The "part" marker becomes the seeded id, which is only known after seeding.
    if (partId == QLatin1String("part"))
        partId = QString::number(part);

    QCOMPARE(toMezzanine(ts, partId, QStringLiteral("1")), expected);
    const Recordset rows = auditRows(*db);
    // An empty "written" means the call must leave demand_audit empty.
    if (written.isEmpty()) {
        QCOMPARE(rows.size(), 0);
    } else {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("status")), written);
    }
}

void TestStatusAudit::historyRow_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestStatusAudit::historyRow()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine, QStringLiteral("Mezzanine"));
    auto db = ts.openDb();
    addRule(*db, QStringLiteral("Mezzanine"), QStringLiteral("Unloaded"));
    // The first part keeps demand 4711; the second is seeded with demand 0 and then has demand_id
    // set to NULL.
    const qint64 part = addPart(*db, QStringLiteral("Loaded"), 4711);
    const qint64 detached = addPart(*db, QStringLiteral("Rejected"), 0);
    db->update(QStringLiteral("jig_detail"), detached, {{QStringLiteral("demand_id"), QVariant()}});
    ts.settings().mycell = QStringLiteral("stale cell");   // the audit reads the cell file again
    ts.signedOn().myuser = QStringLiteral("Ann Lee - 1042");
    // Pins the clock so that the row's timestamp must equal moment exactly.
    Clock::pin(moment);

    // The id padded with blanks on both sides still finds the part; route text "2" becomes
    // route_sequence 2.
    QCOMPARE(toMezzanine(ts, QStringLiteral(" %1 ").arg(part), QStringLiteral("2")),
             StatusAudit::Recorded);
    QCOMPARE(toMezzanine(ts, QString::number(detached), QStringLiteral("3rd")),
             StatusAudit::Recorded);

    const Recordset rows = auditRows(*db);
    QCOMPARE(rows.size(), 2);
    const Row &row = rows.at(0);
    QCOMPARE(row.integer(QStringLiteral("demand_id")), 4711);
    QCOMPARE(row.text(QStringLiteral("location")), QStringLiteral("Mezzanine"));
    QCOMPARE(row.text(QStringLiteral("status")), QStringLiteral("Loaded>Mezzanine"));
    QCOMPARE(row.text(QStringLiteral("user_id")), QStringLiteral("Ann Lee - 1042"));
    QCOMPARE(row.integer(QStringLiteral("jig_detail_id")), part);
    QCOMPARE(row.dateTime(QStringLiteral("timestamp")), moment);
    QCOMPARE(row.integer(QStringLiteral("route_sequence")), 2);
    // The line column holds the station's location, not the jig's line "LINE1".
    QCOMPARE(row.text(QStringLiteral("line")), QStringLiteral("Mezzanine"));
    QCOMPARE(row.integer(QStringLiteral("parts")), 1);
    QVERIFY(row.isNull(QStringLiteral("colour")));

    // A part with no demand link gets none in its row; the route is the number the text
    // starts with.
    const Row &second = rows.at(1);
    QVERIFY(second.isNull(QStringLiteral("demand_id")));
    QCOMPARE(second.text(QStringLiteral("status")), QStringLiteral("Rejected>Mezzanine"));
    QCOMPARE(second.integer(QStringLiteral("route_sequence")), 3);
    // What the audit's screen start read is its own: the station's settings stay.
    QCOMPARE(ts.settings().mycell, QStringLiteral("stale cell"));
}

void TestStatusAudit::twoCallsWriteTwoRows_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestStatusAudit::twoCallsWriteTwoRows()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine, QStringLiteral("Mezzanine"));
    auto db = ts.openDb();
    addRule(*db, QStringLiteral("Mezzanine"), QStringLiteral("Unloaded"));
    const QString part = QString::number(addPart(*db, QStringLiteral("Loaded")));
    // Two identical calls are not merged: each writes its own row.
    toMezzanine(ts, part, QStringLiteral("1"));
    toMezzanine(ts, part, QStringLiteral("1"));
    QCOMPARE(auditRows(*db).size(), 2);

    // A rule added between calls applies at once.
    addRule(*db, QStringLiteral("Mezzanine"), QStringLiteral("Loaded"));
    QCOMPARE(toMezzanine(ts, part, QStringLiteral("1")), StatusAudit::Allowed);
    QCOMPARE(auditRows(*db).size(), 2);
}

void TestStatusAudit::missingCellFileIsFatal()
{
    TestStation ts;
    // With mycell.txt gone, the test requires the audit to fail fatally instead of returning a
    // result.
    ts.removeSetting(QStringLiteral("mycell.txt"));
    QVERIFY(failsFatally([&] {
        toMezzanine(ts, QStringLiteral("1"), QStringLiteral("1"));
    }));
}

void TestStatusAudit::databaseFailureDoesNotBlock()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine, QStringLiteral("Mezzanine"));
    auto db = ts.openDb();
    addRule(*db, QStringLiteral("Mezzanine"), QStringLiteral("Unloaded"));
    const QString part = QString::number(addPart(*db, QStringLiteral("Loaded")));
    // The history table cannot be written: the audit reports it and the caller goes on.
    db->exec(QStringLiteral("ALTER TABLE demand_audit RENAME TO demand_audit_away"));
    QString error;
    // The rename makes the history insert fail; the call returns Failed and fills error instead of
    // throwing.
    QCOMPARE(toMezzanine(ts, part, QStringLiteral("1"), &error), StatusAudit::Failed);
    QVERIFY(!error.isEmpty());
}

// The audit keeps its connection between calls; a station whose database folder changes is
// audited in the new database from the next call on.
void TestStatusAudit::anotherDatabaseFolderIsFollowed()
{
    TestStation ts(TestStation::Engine::SQLite, QStringLiteral("Mezzanine"));
    auto first = ts.openDb();
    addRule(*first, QStringLiteral("Mezzanine"), QStringLiteral("Unloaded"));
    const QString part = QString::number(addPart(*first, QStringLiteral("Loaded")));
    QCOMPARE(toMezzanine(ts, part, QStringLiteral("1")),
             StatusAudit::Recorded);

    // A second SQLite database in its own folder under the station root.
    DbConfig other;
    other.folder = QDir(ts.root()).filePath(QStringLiteral("db2"));
    QVERIFY(QDir().mkpath(other.folder));
    createDatabaseFile(other);
    Db second(other);
    addRule(second, QStringLiteral("Mezzanine"), QStringLiteral("Unloaded"));
    // The second database hands out the same id for its part, so only the status "Rework" tells
    // which database the audit used.
    QCOMPARE(QString::number(addPart(second, QStringLiteral("Rework"))), part);
    // Points the station's database folder at the new one; the setting file ends in CRLF.
    ts.writeSetting(QStringLiteral("veskdrive.txt"), other.folder.toUtf8() + "\r\n");

    QCOMPARE(toMezzanine(ts, part, QStringLiteral("1")),
             StatusAudit::Recorded);
    // The first database keeps only the row of the call made before the switch.
    QCOMPARE(auditRows(*first).size(), 1);
    const Recordset rows = auditRows(second);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(QStringLiteral("status")), QStringLiteral("Rework>Mezzanine"));
}

// A kept connection that the server closed since the last call (a restart of the server)
// costs no history row: the call is made on a new connection.
void TestStatusAudit::lostConnectionIsReplaced_data()
{
    addEngineColumn();
    // PostgreSQL only, because the test ends the audit's connection with pg_terminate_backend.
    QTest::newRow("postgresql") << TestStation::Engine::PostgreSQL;
}

void TestStatusAudit::lostConnectionIsReplaced()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine, QStringLiteral("Mezzanine"));
    auto db = ts.openDb();
    addRule(*db, QStringLiteral("Mezzanine"), QStringLiteral("Unloaded"));
    const QString part = QString::number(addPart(*db, QStringLiteral("Loaded")));
    QCOMPARE(toMezzanine(ts, part, QStringLiteral("1")),
             StatusAudit::Recorded);
    // A connection that is just closing (or a vacuum worker) may still be listed; only the
    // audit's is ended.
    const Recordset ended = db->query(QStringLiteral(
        "SELECT pg_terminate_backend(pid) AS ended FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend'"));
    // Counts the backends that were actually ended; the test's own connection is excluded by
    // pg_backend_pid, so exactly one must remain, the audit's kept one.
    qsizetype endedNow = 0;
    for (const Row &r : ended)
        endedNow += r.flag(QStringLiteral("ended")) ? 1 : 0;
    QCOMPARE(endedNow, 1);

    QString error;
    // The call after the termination must still be Recorded with no error.
    QCOMPARE(toMezzanine(ts, part, QStringLiteral("1"), &error),
             StatusAudit::Recorded);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Both rows, from before and after the termination, land in the same table.
    QCOMPARE(auditRows(*db).size(), 2);
}

QTEST_MAIN(TestStatusAudit)
#include "tst_statusaudit.moc"
