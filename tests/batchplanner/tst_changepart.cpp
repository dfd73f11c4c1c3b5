// The batch planner's change-part frame: another product and colour for the plan row at the
// head of the grid, on fixtures of the plan database.

#include "planfolder.h"
#include "planseed.h"
#include "teststation.h"

#include "batchplanner/batchplanrules.h"

#include <QtTest>

namespace {

// The line the fixture's setup row is for; the second planner in anotherPlannerWroteTheRowFirst
// opens its rules on this line too.
const QString line1 = QStringLiteral("1");
// Shared by the bumper batch and by most products, so a refused change can be checked by the row
// still holding this colour.
const QString flameRed = QStringLiteral("Flame red");

// Three bumper jigs at 500 in week 7; the first row carries a chrome mark and a second car.
struct PartFloor : TestPlanFolder
{
    // SQLite unless a test asks for an engine; only anotherPlannerWroteTheRowFirst runs on each
    // engine.
    explicit PartFloor(TestStation::Engine engine = TestStation::Engine::SQLite)
        : TestPlanFolder(engine)
    {
        // Week 7, one jig every 1.5 minutes and 9 jigs in the line; the week matches the 7 of the
        // batch's cycle 7002.
        seed::addPlanSetup(*db, line1, 1.5, 9, 7);
        seed::PlanRow row;
        row.planUrn = 500;
        row.cycle = 7002;
        row.jigtype = QStringLiteral("JB1");
        row.description = QStringLiteral("Bumper");
        row.colour = flameRed;
        // partsperjig and partsperjig2 are taken from the chosen product, while partsperjig3 is
        // expected to stay at 5 after every change, done or refused.
        row.partsperjig = 2;
        row.partsperjig3 = 5;
        // Three jigs, so plan rows 500, 501 and 502; only 500, the head row, is the one changePart
        // writes.
        seed::addPlanBatch(*db, row, 3);
        // Only row 500 gets these. Every case expects assembly to stay Chrome, and jitcar2 to stay
        // OLD unless the product brings its own, as Chrome trim brings J9.
        db->exec(QStringLiteral("UPDATE paintplan SET assembly='Chrome', jitcar2='OLD' "
                                "WHERE plan_urn=500"));
        // As the expected rows in changePart_data show, the fields run: description, colour,
        // whether the colour is offered, instructions, the two parts-per-jig counts, jigtype, then
        // the two jitcar values.
        seed::addProduct(*db, {"Door mirror", flameRed, true, {}, 6, {}, "JM1", "J6"});
        // Silver is not offered, so the colour list leaves it out, yet a planner who types it
        // still gets the change.
        seed::addProduct(*db, {"Door mirror", "Silver", false, {}, 6, {}, "JM1", "J6"});
        // Stored with its trailing blank; chooseProduct is expected to list it as Black.
        seed::addProduct(*db, {"Door mirror", "Black ", true, {}, 6, {}, "JM1", "J6"});
        // No jigtype, so both chooseProduct and the changed row show None.
        seed::addProduct(*db, {"Chrome trim", flameRed, true, {}, 3, 3, {}, "J3", "J9"});
        // Its name holds a single quote; chooseProduct and changePart are expected to find it and
        // write it back as it stands.
        seed::addProduct(*db, {"Wing 'A'", flameRed, true, {}, 1, {}, "JW1"});
    }
};

using OtherWrite = std::function<void(BatchPlanRules &other)>;

} // namespace

// Lets the std::function alias serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(OtherWrite)

class TestChangePart : public QObject
{
    Q_OBJECT

private slots:
    void chooseProduct();
    void changePart_data();
    void changePart();
    void nothingAtTheHeadOfTheGrid();
    void anotherPlannerWroteTheRowFirst_data();
    void anotherPlannerWroteTheRowFirst();
};

void TestChangePart::chooseProduct()
{
    PartFloor floor;
    BatchPlanRules rules = floor.positioned();
    const ProductChoice mirror = rules.chooseProduct(QStringLiteral("Door mirror"));
    QVERIFY(mirror.found);
    QCOMPARE(mirror.jigtype, QStringLiteral("JM1"));
    // Only the colours on offer, without their trailing blanks.
    QCOMPARE(mirror.colours, (QStringList{"Choose a colour", "Black", "Flame red"}));
    // An empty jigtype on the product comes back as None.
    QCOMPARE(rules.chooseProduct(QStringLiteral("Chrome trim")).jigtype, QStringLiteral("None"));
    QCOMPARE(rules.chooseProduct(QStringLiteral("Wing 'A'")).jigtype, QStringLiteral("JW1"));
    // For a product with no rows, found is false and the list holds only the prompt.
    const ProductChoice none = rules.chooseProduct(QStringLiteral("Spoiler"));
    QVERIFY(!none.found);
    QCOMPARE(none.colours, QStringList{"Choose a colour"});
}

void TestChangePart::changePart_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("message");   // empty: the row is changed
    // The first plan row afterwards: jigtype, partsperjig, partsperjig2, jitcar, jitcar2.
    QTest::addColumn<QStringList>("row");
    // Silver is typed although it is not offered. The row takes JM1, 6 and J6 from the product,
    // its empty partsperjig2 reads 0, and jitcar2 keeps OLD because the product has none.
    QTest::newRow("a typed colour not on offer")
        << "Door mirror" << "Silver" << QString()
        << QStringList{"JM1", "6", "0", "J6", "OLD", "Chrome"};
    // The product's missing jigtype is written as None, and its J9 replaces OLD.
    QTest::newRow("chrome, no jig set up")
        << "Chrome trim" << flameRed << QString()
        << QStringList{"None", "3", "3", "J3", "J9", "Chrome"};
    // Refused, so the row keeps JB1 and 2; its partsperjig2 and jitcar were never seeded and read
    // as empty text.
    QTest::newRow("a colour the product is not made in")
        << "Door mirror" << "Blue" << "Part not found"
        << QStringList{"JB1", "2", "", "", "OLD", "Chrome"};
    // The prompt entry of either list counts as no choice.
    QTest::newRow("no part chosen")
        << "Choose a part" << flameRed << "Please choose a part and colour"
        << QStringList{"JB1", "2", "", "", "OLD", "Chrome"};
    QTest::newRow("no colour chosen")
        << "Door mirror" << "Choose a colour" << "Please choose a part and colour"
        << QStringList{"JB1", "2", "", "", "OLD", "Chrome"};
}

void TestChangePart::changePart()
{
    QFETCH(QString, description);
    QFETCH(QString, colour);
    QFETCH(QString, message);
    QFETCH(QStringList, row);
    PartFloor floor;
    BatchPlanRules rules = floor.positioned();
    const PlanAction changed = rules.changePart(description, colour);
    QCOMPARE(changed.message, message);
    // An empty expected message means the change was done; any message means it was refused.
    QCOMPARE(changed.outcome, message.isEmpty() ? PlanAction::Outcome::Done
                                                : PlanAction::Outcome::Refused);
    // Read back from the database rather than from the rules, so the check covers what was
    // written.
    const Row first = floor.plan(500);
    QCOMPARE((QStringList{first.text("jigtype"), first.text("partsperjig"),
                          first.text("partsperjig2"), first.text("jitcar"), first.text("jitcar2"),
                          first.text("assembly")}),
             row);
    // A refusal leaves the Bumper description and the Flame red colour.
    QCOMPARE(first.text("description"), message.isEmpty() ? description : "Bumper");
    QCOMPARE(first.text("colour"), message.isEmpty() ? colour : flameRed);
    QCOMPARE(first.integer("partsperjig3"), 5);
    // The change does not load the row, so it stays at status 1.
    QCOMPARE(first.integer("status"), 1);
    // The batch's other jigs keep their product.
    QCOMPARE(floor.plan(501).text("description"), QStringLiteral("Bumper"));
    // The panel follows the row's description whether or not the change was made.
    QCOMPARE(rules.panel().plandescription, first.text("description"));
}

void TestChangePart::nothingAtTheHeadOfTheGrid()
{
    PartFloor floor;
    // With ofnumber 0 the head row is not found: the change is refused with the planning message
    // and the row keeps Bumper.
    floor.db->exec(QStringLiteral("UPDATE paintplan SET ofnumber=0 WHERE plan_urn=500"));
    BatchPlanRules rules = floor.positioned();
    const PlanAction changed = rules.changePart(QStringLiteral("Door mirror"), flameRed);
    QCOMPARE(changed.message, QStringLiteral("Plan URN not found - contact planning"));
    QCOMPARE(floor.plan(500).text("description"), QStringLiteral("Bumper"));
}

void TestChangePart::anotherPlannerWroteTheRowFirst_data()
{
    // The engine column and the rows named below give one data row per database engine.
    addEngineColumn();
    QTest::addColumn<OtherWrite>("otherWrites");
    QTest::addColumn<QString>("rowDescription");   // of the plan row 500 afterwards
    QTest::addColumn<qint64>("head");               // the head of the grid afterwards
    // The other planner loads batch 500-502, so this planner's next read finds the head at 503,
    // and row 500 keeps Bumper.
    addEngineRowsNamed("loaded the batch", [](QTestData &row) {
        row << OtherWrite([](BatchPlanRules &other) {
            other.load({false, QStringLiteral("None"), QStringLiteral("None")});
        }) << QStringLiteral("Bumper") << qint64(503);
    });
    // The other planner writes Wing 'A' on row 500 first, so the head stays at 500, holding the
    // other's part.
    addEngineRowsNamed("gave the row another part", [](QTestData &row) {
        row << OtherWrite([](BatchPlanRules &other) {
            other.changePart(QStringLiteral("Wing 'A'"), flameRed);
        }) << QStringLiteral("Wing 'A'") << qint64(500);
    });
}

// Between this planner's read and his "Save new part" another planner writes the head row:
// this planner's change writes nothing, and the grid is read again.
void TestChangePart::anotherPlannerWroteTheRowFirst()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(OtherWrite, otherWrites);
    QFETCH(QString, rowDescription);
    QFETCH(qint64, head);
    PartFloor floor(engine);
    // A one-jig Spoiler batch at 503 gives the grid a next head once 500-502 are loaded.
    seed::PlanRow next;
    next.planUrn = 503;
    next.cycle = 7002;
    next.description = QStringLiteral("Spoiler");
    next.colour = flameRed;
    next.partsperjig = 1;
    seed::addPlanBatch(*floor.db, next, 1);
    // This planner reads the grid before the other planner writes.
    BatchPlanRules mine = floor.positioned();
    {
        // The other planner works on its own connection, opened and closed inside this block, so
        // its writes come before this planner's change.
        const auto otherDb = floor.openDb();
        BatchPlanRules other(*otherDb, line1);
        other.start();
        // start and getnextjigs put the other planner on the same head row before it writes.
        other.getnextjigs();
        otherWrites(other);
    }
    // This change would write Door mirror; it is expected to write nothing and to ask for the grid
    // to be read again.
    const PlanAction changed = mine.changePart(QStringLiteral("Door mirror"), flameRed);
    QCOMPARE(changed.outcome, PlanAction::Outcome::Refused);
    QCOMPARE(changed.message, BatchPlanRules::changedByAnotherPlanner);
    QVERIFY(changed.readAgain);
    const Row row = floor.plan(500);
    QCOMPARE(row.text("description"), rowDescription);
    // Wing 'A' has one part per jig, while the untouched bumper keeps 2.
    QCOMPARE(row.integer("partsperjig"), rowDescription == "Bumper" ? 2 : 1);
    // After the refusal the rules hold the grid as read again, so the head is 503 after a load and
    // 500 after a part change.
    QCOMPARE(mine.batches().first().planUrn, head);
    // The refused change reaches no other row.
    QCOMPARE(floor.plan(503).text("description"), QStringLiteral("Spoiler"));
}

QTEST_MAIN(TestChangePart)
#include "tst_changepart.moc"
