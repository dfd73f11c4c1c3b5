/*
 * Checks the part-status writes on SQLite and PostgreSQL. setjigstatus writes one route step's
 * slot of a demand row and addaudit adds a history row; both join the caller's open transaction.
 * detachpart builds the fields that clear a position's demand link. The demandslots.h helpers seed
 * demand rows whose four slots start as p1 to p4 and read them back with slotsOf.
 */
#include "demandslots.h"
#include "teststation.h"

#include "floor/partstatus.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "seed.h"

#include <QTest>

class TestPartStatus : public QObject
{
    Q_OBJECT
private slots:
    void slotOfRouteStep_data();
    void slotOfRouteStep();
    void noDemandRowWritesNothing_data() { addEngineColumn(); addEngineRows(); }
    void noDemandRowWritesNothing();
    void historyRow_data() { addEngineColumn(); addEngineRows(); }
    void historyRow();
    void writesBelongToCallersAction_data() { addEngineColumn(); addEngineRows(); }
    void writesBelongToCallersAction();
    void detachKeepsFormerLink_data();
    void detachKeepsFormerLink();
};

void TestPartStatus::slotOfRouteStep_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<int>("route");
    for (const auto engine : {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
        // Routes 0 and 5 lie just outside the four slots and must write nothing.
        for (int route = 0; route <= 5; ++route) {
            QTest::addRow("%s route %d", qPrintable(TestStation::engineName(engine)), route)
                << engine << route;
        }
    }
}

void TestPartStatus::slotOfRouteStep()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, route);
    TestStation ts(engine);
    auto db = ts.openDb();
    const qint64 id = addDemandWithSlots(*db, 1500);
    const qint64 other = addDemandWithSlots(*db, 1501);

    setjigstatus(*db, id, route, "Loaded");

    // Route r writes slot r - 1, so route 3 gives p1, p2, Loaded, p4. The second demand row
    // staying as seeded shows that the write is limited to the given id.
    QStringList expected = {"p1", "p2", "p3", "p4"};
    if (route >= 1 && route <= 4)
        expected[route - 1] = "Loaded";
    QCOMPARE(slotsOf(*db, id), expected);
    QCOMPARE(slotsOf(*db, other), QStringList({"p1", "p2", "p3", "p4"}));
}

void TestPartStatus::noDemandRowWritesNothing()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    addDemandWithSlots(*db, 1500);

    // A detached part (link 0) and a link to a demand row that is gone.
    setjigstatus(*db, Detached, 1, "Empty");
    setjigstatus(*db, 4242, 2, "Empty");

    // Neither call writes a slot, and the link 4242, which has no demand row, does not create one.
    QCOMPARE(slotsOf(*db, 1500), QStringList({"p1", "p2", "p3", "p4"}));
    QCOMPARE(db->query("SELECT id FROM demand").size(), 1);
}

void TestPartStatus::historyRow()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    ts.signedOn().myuser = "Ann Smith - 0042";
    const QDateTime at(QDate(2024, 3, 5), QTime(10, 3, 7), Qt::UTC);
    Clock::pin(at);

    // The arguments, as the checks below read them, are line, signed-on user, demand, location,
    // status, jig_detail_id, route_sequence and parts. Each call returns the new row's id, larger
    // than the one before, and pinning the clock lets the timestamp be compared exactly.
    const qint64 first =
        addaudit(*db, "LINE1", ts.signedOn(), 1500, "tovrane", "Loaded", 77, 2, 6);
    const qint64 second =
        addaudit(*db, "LINE1", ts.signedOn(), 999, "tovrane", "Empty", 78, 1, 1);

    QVERIFY(first > 0);
    QVERIFY(second > first);
    const Row r = db->query("SELECT * FROM demand_audit WHERE id=?", {first}).first();
    QCOMPARE(r.integer("demand_id"), 1500);
    QCOMPARE(r.text("location"), QStringLiteral("tovrane"));
    QCOMPARE(r.text("status"), QStringLiteral("Loaded"));
    QCOMPARE(r.text("user_id"), QStringLiteral("Ann Smith - 0042"));
    QCOMPARE(r.integer("jig_detail_id"), 77);
    QCOMPARE(r.dateTime("timestamp"), at);
    QCOMPARE(r.integer("route_sequence"), 2);
    QCOMPARE(r.text("line"), QStringLiteral("LINE1"));
    QCOMPARE(r.integer("parts"), 6);
    // No colour is passed, so the column stays null.
    QVERIFY(r.isNull("colour"));
}

void TestPartStatus::writesBelongToCallersAction()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    addDemandWithSlots(*db, 1500);
    // An operator action that fails after the slot and the history row were written undoes
    // both with the rest of its writes.
    {
        Transaction action(*db);
        setjigstatus(*db, 1500, 1, "Loaded");
        addaudit(*db, "LINE1", ts.signedOn(), 1500, "tovrane", "Loaded", 77, 1, 1);
    }
    QCOMPARE(slotsOf(*db, 1500).first(), QStringLiteral("p1"));
    QCOMPARE(db->query("SELECT id FROM demand_audit").size(), 0);
    // Committed with the action, they stay.
    {
        Transaction action(*db);
        setjigstatus(*db, 1500, 1, "Loaded");
        addaudit(*db, "LINE1", ts.signedOn(), 1500, "tovrane", "Loaded", 77, 1, 1);
        action.commit();
    }
    QCOMPARE(slotsOf(*db, 1500).first(), QStringLiteral("Loaded"));
    QCOMPARE(db->query("SELECT id FROM demand_audit").size(), 1);
}

void TestPartStatus::detachKeepsFormerLink_data()
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<qint64>("link");
    QTest::addColumn<qint64>("history");   // after the first detach and after the second
    for (const auto engine : {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
        const QString name = TestStation::engineName(engine);
        // history equals link in both rows. 999 has no demand row, yet the former link is kept,
        // because detachpart is given only the read row.
        QTest::addRow("%s demand row", qPrintable(name)) << engine << qint64(1500) << qint64(1500);
        QTest::addRow("%s no demand row", qPrintable(name)) << engine << qint64(999) << qint64(999);
    }
}

void TestPartStatus::detachKeepsFormerLink()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(qint64, link);
    QFETCH(qint64, history);
    TestStation ts(engine);
    auto db = ts.openDb();
    seed::Jig jig{.line = "LINE1", .jigcode = "J1", .colour = "RED"};
    jig.fcastin = QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
    jig.positions = {{.code = "BUMPER", .demandId = link}};
    const auto ids = seed::addJig(*db, jig);
    const qint64 part = ids.partIds.first();
    // Reads the position fresh, adds the wanted status to detachpart's fields, writes them with
    // updateRead against that read, and returns the row as stored afterwards.
    auto detach = [&](const QString &status) {
        const Row row = db->query("SELECT * FROM jig_detail WHERE id=?", {part}).first();
        Fields fields = detachpart(row);
        fields.append({"status", status});
        db->updateRead("jig_detail", row, fields);
        return db->query("SELECT * FROM jig_detail WHERE id=?", {part}).first();
    };

    const Row once = detach("Empty");
    QCOMPARE(once.integer("demand_id"), 0);
    QCOMPARE(once.integer("history_id"), history);
    QCOMPARE(once.text("status"), QStringLiteral("Empty"));

    // On the second detach demand_id is already 0, yet history_id keeps the first link rather than
    // being overwritten with 0.
    const Row twice = detach("Rejected");
    QCOMPARE(twice.integer("demand_id"), 0);
    QCOMPARE(twice.integer("history_id"), history);
    QCOMPARE(twice.text("status"), QStringLiteral("Rejected"));
}

QTEST_MAIN(TestPartStatus)
#include "tst_partstatus.moc"
