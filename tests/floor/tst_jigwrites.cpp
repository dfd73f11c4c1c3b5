#include "teststation.h"

#include "loading/addjigsrules.h"
#include "floor/demandfill.h"
#include "floor/partstatus.h"
#include "floor/replan.h"
#include "platform/clock.h"
#include "platform/station.h"
#include "seed.h"

#include <QtTest>

#include <optional>
#include <thread>

// The positions of a new jig go in whole-jig statements; these cases check that ids, order,
// history and demand links come out as a row-by-row write gives them.

namespace {

const QString line = QStringLiteral("LINE1");
const QString user = QStringLiteral("Ann Lee - 1042");
const QDateTime writtenAt(QDate(2024, 3, 14), QTime(9, 30, 0), Qt::UTC);

void prepareStation(TestStation &ts)
{
    ts.signedOn().myuser = user;
    ts.settings().mycell = line;
    Clock::pin(writtenAt);
}

QVector<qint64> ids(const Recordset &rows, const QString &column = QStringLiteral("id"))
{
    QVector<qint64> out;
    for (const Row &row : rows)
        out.append(row.integer(column));
    return out;
}

QStringList codes(const Recordset &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out.append(row.text(QStringLiteral("code")));
    return out;
}

seed::Position pos(const QString &code, const QString &status, qint64 demand)
{
    seed::Position p;
    p.code = code;
    p.status = status;
    p.demandId = demand;
    return p;
}

} // namespace

class TestJigWrites : public QObject
{
    Q_OBJECT
private slots:
    void addToPlanJigOfManyStatements_data();
    void addToPlanJigOfManyStatements();
    void replanTakesADemandBackOnce_data() { addEngineColumn(); addEngineRows(); }
    void replanTakesADemandBackOnce();
    void replanWaitsForAHeldDemand_data();
    void replanWaitsForAHeldDemand();
};

void TestJigWrites::addToPlanJigOfManyStatements_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("batchtype");
    addEngineRowsWith({QStringLiteral("1p"), QStringLiteral("batch")});
}

// A jig of more positions than one statement carries (and, for a batch jig, more set-up rows):
// the positions keep the set-up order, each history row follows its own position, and each
// batch position points its history at itself.
void TestJigWrites::addToPlanJigOfManyStatements()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, batchtype);
    const bool batch = batchtype == QLatin1String("batch");
    TestStation ts(engine);
    prepareStation(ts);
    auto db = ts.openDb();
    seed::addSettings(*db, line, 60, false, 10);
    // Codes sort in set-up order; a batch jig gets one position per set-up row.
    const int setupRows = batch ? 130 : 3;
    const QVector<int> numonjig = {70, 1, 80};
    QStringList expectedCodes;
    QVector<qint64> expectedParts;
    for (int r = 0; r < setupRows; ++r) {
        const QString code = QStringLiteral("P%1").arg(r, 3, 10, QLatin1Char('0'));
        const int n = numonjig[r % numonjig.size()];
        seed::addPartSetup(*db, code, QStringLiteral("Part ") + code, QStringLiteral("JBIG"),
                           line, QStringLiteral("All"), QStringLiteral("Body"), 1, n,
                           r == setupRows - 1);
        for (int i = 0; i < (batch ? 1 : n); ++i) {
            expectedCodes.append(code);
            expectedParts.append(batch ? n : 1);
        }
    }
    // Another jig written first, so the new positions' ids do not start at 1.
    seed::Jig other;
    other.line = line;
    other.jigcode = QStringLiteral("JQ");
    other.fcastin = writtenAt;
    other.positions = {pos(QStringLiteral("Q"), QStringLiteral("Planned"), NoDemand)};
    seed::addJig(*db, other);

    AddJigsRequest request;
    request.after = PlanRowChoice{QDateTime(QDate(2024, 3, 14), QTime(10, 15), Qt::UTC),
                                  QStringLiteral("JQ"), QString(), QString()};
    request.part.seljig = QStringLiteral("JBIG");
    request.part.seldescription = QStringLiteral("Big jig");
    request.part.selexclusion = QStringLiteral("All");
    request.part.selroute = 1;
    request.part.selpainttype = QStringLiteral("Body");
    request.part.selbatchtype = batchtype;
    request.colour = QStringLiteral("RED");
    request.count = 2;
    const QVector<qint64> planIds = AddJigsRules(*db, line, ts.signedOn()).addToPlan(request);
    QCOMPARE(planIds.size(), 2);

    for (const qint64 planId : planIds) {
        const qint64 jigId = db->query(QStringLiteral("SELECT jig_id FROM plan WHERE id = ?"),
                                       {planId}).first().integer(QStringLiteral("jig_id"));
        const Recordset positions = db->query(
            QStringLiteral("SELECT * FROM jig_detail WHERE jig_id = ? ORDER BY id"), {jigId});
        QCOMPARE(codes(positions), expectedCodes);
        QCOMPARE(ids(positions, QStringLiteral("parts")), expectedParts);
        for (const Row &p : positions) {
            QCOMPARE(p.flag(QStringLiteral("lastprocess")),
                     p.text(QStringLiteral("code")) == expectedCodes.last());
            if (batch)
                QCOMPARE(p.integer(QStringLiteral("history_detail_id")), p.integer("id"));
            else
                QVERIFY(p.isNull(QStringLiteral("history_detail_id")));
        }
        const Recordset history = db->query(
            QStringLiteral("SELECT a.* FROM demand_audit a JOIN jig_detail d "
                           "ON d.id = a.jig_detail_id WHERE d.jig_id = ? ORDER BY a.id"),
            {jigId});
        QCOMPARE(ids(history, QStringLiteral("jig_detail_id")), ids(positions));
        QCOMPARE(ids(history, QStringLiteral("parts")), expectedParts);
        for (const Row &h : history) {
            QCOMPARE(h.text(QStringLiteral("status")), QStringLiteral("Soplan"));
            QCOMPARE(h.integer(QStringLiteral("demand_id")), NoDemand);
            QCOMPARE(h.dateTime(QStringLiteral("timestamp")), writtenAt);
        }
    }
    // The history of the first jig comes wholly before the second's.
    const Recordset all =
        db->query(QStringLiteral("SELECT jig_detail_id FROM demand_audit ORDER BY id"));
    QVector<qint64> sorted = ids(all, QStringLiteral("jig_detail_id"));
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(ids(all, QStringLiteral("jig_detail_id")), sorted);
}

// Two positions of a jig taken off the same demand: the first copy takes the demand back,
// the second is not given it too. The new ids come back in the order of the old positions.
void TestJigWrites::replanTakesADemandBackOnce()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    prepareStation(ts);
    auto db = ts.openDb();
    const QString e = QStringLiteral("Empty");
    seed::Jig old;
    old.line = line;
    old.jigcode = QStringLiteral("JFB");
    old.fcastin = writtenAt;
    old.planStatus = 3;
    old.positions = {pos(QStringLiteral("C1"), e, Detached),
                     pos(QStringLiteral("C2"), e, Detached),
                     pos(QStringLiteral("C3"), QStringLiteral("Loaded"), 1002),
                     pos(QStringLiteral("C4"), e, Detached)};
    for (const qint64 demand : {1001, 1002, 1003})
        seed::addDemand(*db, demand, int(demand), QStringLiteral("C1"), QStringLiteral("RED"),
                        QStringLiteral("R1"));
    const seed::JigIds ids0 = seed::addJig(*db, old);
    db->update(QStringLiteral("jig_detail"), ids0.partIds[0], {{"history_id", 1001}});
    db->update(QStringLiteral("jig_detail"), ids0.partIds[1], {{"history_id", 1001}});
    db->update(QStringLiteral("jig_detail"), ids0.partIds[3], {{"history_id", 1003}});

    ReplanRequest request;
    request.jigId = ids0.jigId;
    request.planComment = QStringLiteral("Replace empties");
    request.cell = line;
    request.interval = 60;
    const ReplanResult result = replanjig(*db, request);
    QCOMPARE(result.outcome, ReplanResult::Outcome::Planned);

    const Recordset copies = db->query(
        QStringLiteral("SELECT * FROM jig_detail WHERE jig_id = ? ORDER BY id"), {result.jigId});
    QCOMPARE(ids(copies), result.partIds);
    QCOMPARE(codes(copies), (QStringList{"C1", "C2", "C3", "C4"}));
    QCOMPARE(ids(copies, QStringLiteral("demand_id")),
             (QVector<qint64>{1001, NoDemand, NoDemand, 1003}));
    QVERIFY(result.partIds.first() > ids0.partIds.last());
}

// A re-plan of a rework part waits while another station holds the part's demand, and then
// reads what that station did with it: here it gave the demand to another part, so the copy
// is planned as a spare.
// SQLite lets one writer in at a time: there is no hold to wait on.
void TestJigWrites::replanWaitsForAHeldDemand_data()
{
    addEngineColumn();
    QTest::newRow(qPrintable(TestStation::engineName(TestStation::Engine::PostgreSQL)))
        << TestStation::Engine::PostgreSQL;
}

void TestJigWrites::replanWaitsForAHeldDemand()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    prepareStation(ts);
    auto db = ts.openDb();
    auto watcher = ts.openDb();
    constexpr qint64 demand = 1001;
    seed::Jig old;
    old.line = line;
    old.jigcode = QStringLiteral("JRW");
    old.fcastin = writtenAt;
    old.planStatus = 3;
    old.positions = {pos(QStringLiteral("C1"), PartWord::Rework, demand),
                     pos(QStringLiteral("C2"), PartWord::Unloaded, NoDemand)};
    seed::addDemand(*db, demand, int(demand), QStringLiteral("C1"), QStringLiteral("RED"),
                    QStringLiteral("R1"));
    const seed::JigIds ids0 = seed::addJig(*db, old);

    auto hold = std::make_unique<Transaction>(*db);
    holdDemands(*db, {demand});
    std::optional<ReplanResult> result;
    const DbConfig config = ts.config();
    std::thread station([&] {
        Db other(config, Db::Schema::AsItIs);
        ReplanRequest request;
        request.jigId = ids0.jigId;
        request.positions = ReplanPositions::NotGood;
        request.partIds = ids0.partIds;
        request.cell = line;
        request.interval = 60;
        result = replanjig(other, request);
    });
    auto release = qScopeGuard([&] {
        hold.reset();
        station.join();
    });
    QVERIFY(waitForLockWait(*watcher));
    db->update(QStringLiteral("jig_detail"), ids0.partIds[0],
               {{"demand_id", Detached}, {"history_id", demand}});
    db->update(QStringLiteral("jig_detail"), ids0.partIds[1], {{"demand_id", demand}});
    hold->commit();
    release.dismiss();
    hold.reset();
    station.join();

    QVERIFY(result);
    QCOMPARE(result->outcome, ReplanResult::Outcome::Planned);
    const Recordset copies = db->query(
        QStringLiteral("SELECT demand_id FROM jig_detail WHERE jig_id = ?"), {result->jigId});
    QCOMPARE(ids(copies, QStringLiteral("demand_id")), QVector<qint64>{NoDemand});
}

QTEST_MAIN(TestJigWrites)
#include "tst_jigwrites.moc"
