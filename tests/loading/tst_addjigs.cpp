/*
 * Tests the add-jigs feature at two levels: AddJigsRules is called directly against a seeded
 * database, and the add-jigs dialog is driven through runAddJigs by a ModalScript that clicks
 * buttons and answers message boxes. Every test except the two pure-text ones seeds the same line
 * through seedLine, so each expected row traces back to those set-ups: jig JX on route 2 carries
 * parts A and B, and the planned jigs JR, JQ and JS load at 10:00, 10:15 and 11:00. prepareStation
 * pins the clock, user and cell before the rules run, so audit rows have known timestamps and user
 * ids. rowCounts takes a snapshot of four tables, so a test can check that refusals write nothing
 * and that a failure leaves only whole jigs.
 */
#include "testfloor.h"
#include "teststation.h"

#include "loading/addjigs.h"
#include "loading/addjigsrules.h"
#include "floor/plangrid.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "seed.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

namespace {

// The line that every seeded set-up, planned jig and settings row belongs to. prepareStation also
// sets it as the station's cell.
const QString line = QStringLiteral("LINE1");
// The signed-on user. Every audit row's user_id must equal it.
const QString user = QStringLiteral("Ann Lee - 1042");
// The load time of JQ, the planned jig the worked request adds after. New jigs take load times one
// second apart after it.
const QDateTime chosenAt(QDate(2024, 3, 14), QTime(10, 15, 0), Qt::UTC);
// The time the clock is pinned to, so every audit timestamp written by addToPlan equals it. It is
// earlier than every planned load time.
const QDateTime writtenAt(QDate(2024, 3, 14), QTime(9, 30, 0), Qt::UTC);

// Builds a load time on chosenAt's day, so at(10, 15, 1) is one second after chosenAt.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2024, 3, 14), QTime(h, m, s), Qt::UTC);
}

void addSetup(Db &db, const char *code, const char *jig, const QString &cell,
              const QString &exclusion, const char *paintType, int route, int numonjig,
              bool islast)
{
    // Each set-up's description is "Part " plus its code. The exclusion is what the request's
    // selexclusion is matched against.
    seed::addPartSetup(db, QString::fromLatin1(code), QStringLiteral("Part ") + code,
                       QString::fromLatin1(jig), cell, exclusion, QString::fromLatin1(paintType),
                       route, numonjig, islast);
}

void addPlanned(Db &db, const char *jig, const char *description, const char *colour,
                const QDateTime &fcastin)
{
    // Each planned jig gets a single position. The tests only read its load time, jig, description
    // and colour, which the plan grid and the confirmation text show.
    seed::Jig j;
    j.line = line;
    j.jigcode = QString::fromLatin1(jig);
    j.description = QString::fromLatin1(description);
    j.colour = QString::fromLatin1(colour);
    j.fcastin = fcastin;
    j.positions = {seed::Position{QStringLiteral("Q")}};
    seed::addJig(db, j);
}

// The line of the worked example: jig JX at route 2 carries A twice and B once; the set-ups
// of another route, line, paint type or colour stay off it. Three jigs are planned, JQ at
// 10:15:00 in the middle.
void seedLine(Db &db, const QString &batchtype, bool withSettings = true)
{
    // The line's settings row. missingSettingsRowClosesLoadingScreen leaves it out to reach the
    // "Cell ... not found" message.
    if (withSettings)
        seed::addSettings(db, line, 60, false, 10);
    // The jigsetup row's batch type decides how positions are laid out. Callers pass the same
    // batch type as the request so the two agree.
    seed::addJigSetup(db, QStringLiteral("JX"), QStringLiteral("Front bumper"), batchtype,
                      QStringLiteral("OP-JX"), 3);
    // Only B and A match the worked request (JX, route 2, this line, Body, exclusion All). C is on
    // route 1, D on another line, E is Primer and F has exclusion RED. B is seeded before A, yet
    // the tests expect A's positions first, so position order does not follow insertion.
    addSetup(db, "B", "JX", line, QStringLiteral("All"), "Body", 2, 1, true);
    addSetup(db, "A", "JX", line, QStringLiteral("All"), "Body", 2, 2, false);
    addSetup(db, "C", "JX", line, QStringLiteral("All"), "Body", 1, 5, false);
    addSetup(db, "D", "JX", QStringLiteral("LINE2"), QStringLiteral("All"), "Body", 2, 4, false);
    addSetup(db, "E", "JX", line, QStringLiteral("All"), "Primer", 2, 3, false);
    addSetup(db, "F", "JX", line, QStringLiteral("RED"), "Body", 2, 3, false);
    // The only demand row, for part A in RED. RED is also the only colour the colours grid offers
    // for JX.
    seed::addDemand(db, 1001, 1, QStringLiteral("A"), QStringLiteral("RED"),
                    QStringLiteral("C-RED"));
    // JR comes before JQ and JS after it, so jigs added after JQ land between two existing rows.
    // The plan grid lists JR, JQ, JS as rows 1 to 3.
    addPlanned(db, "JR", "Grille", "BLACK", at(10, 0, 0));
    addPlanned(db, "JQ", "Rear bumper", "BLUE", chosenAt);
    addPlanned(db, "JS", "Spoiler", "WHITE", at(11, 0, 0));
}

// `count`: the text of the count box, read as the screen reads it.
AddJigsRequest workedRequest(const QString &batchtype, const QString &count = QStringLiteral("2"))
{
    // The worked request asks for jigs of JX in RED after JQ. Its part fields match only B's and
    // A's set-ups. The count text goes through jigCount as the screen reads its box, so the
    // default "2" gives two jigs.
    AddJigsRequest r;
    r.after = PlanRowChoice{chosenAt, QStringLiteral("JQ"), QStringLiteral("Rear bumper"),
                            QStringLiteral("BLUE")};
    r.part.seljig = QStringLiteral("JX");
    r.part.seldescription = QStringLiteral("Front bumper");
    r.part.selexclusion = QStringLiteral("All");
    r.part.selroute = 2;
    r.part.selpainttype = QStringLiteral("Body");
    r.part.selbatchtype = batchtype;
    r.colour = QStringLiteral("RED");
    r.count = AddJigsRules::jigCount(count);
    return r;
}

QList<qint64> rowCounts(Db &db)
{
    // The order is fixed as jig_header, jig_detail, plan, demand_audit. Tests compare whole lists
    // or index before[0] to before[3] in this order.
    return {rowCount(db, "jig_header"), rowCount(db, "jig_detail"), rowCount(db, "plan"),
            rowCount(db, "demand_audit")};
}

Row planRow(Db &db, qint64 planId)
{
    // Calls first() without a check, so it is used only with ids that addToPlan returned.
    return db.query(QStringLiteral("SELECT * FROM plan WHERE id = ?"), {planId}).first();
}

Recordset positionsOf(Db &db, qint64 jigId)
{
    // Rows are ordered by id, so the codes come out in the order the positions were written.
    return db.query(QStringLiteral("SELECT * FROM jig_detail WHERE jig_id = ? ORDER BY id"),
                    {jigId});
}

QStringList codesOf(const Recordset &rows)
{
    QStringList codes;
    for (const Row &row : rows)
        codes.append(row.text(QStringLiteral("code")));
    return codes;
}

int findRow(const FlexGrid &grid, int c, const QString &text)
{
    // Starts below the fixed rows, so a header cell with the same text is never matched. Returns
    // -1 when no data row holds the text.
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        if (grid.text(r, c) == text)
            return r;
    }
    return -1;
}

template <typename T> T *child(QWidget *parent, const char *name)
{
    // Finds a widget by object name. Callers use the result at once, so every name must exist on
    // the dialog.
    return parent->findChild<T *>(QString::fromLatin1(name));
}

void prepareStation(TestStation &ts)
{
    // Fixes the user, the cell and the clock before any rules run, so the audit rows' user_id and
    // timestamp are known in advance.
    ts.signedOn().myuser = user;
    ts.settings().mycell = line;
    Clock::pin(writtenAt);
}

} // namespace

// Registers the request type with QMetaType so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(AddJigsRequest)

class TestAddJigs : public QObject
{
    Q_OBJECT
private slots:
    void countBox_data();
    void countBox();
    void confirmationText();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void addsJigsAfterChosenRow_data();
    void addsJigsAfterChosenRow();
    void positionsByBatchType_data();
    void positionsByBatchType();
    // Runs once for each database engine and takes no other data.
    void emptyExclusionMatchesNullAndEmpty_data() { addEngineColumn(); addEngineRows(); }
    void emptyExclusionMatchesNullAndEmpty();
    void runRateFallbacks_data();
    void runRateFallbacks();
    void failedJigLeavesEarlierJigsWhole();
    void partWithoutPositionsIsRefused_data();
    void partWithoutPositionsIsRefused();
    void screenAddsJigs();
    void screenRefusesAndCancels();
    void screenRefusesPartWithoutPositions();
    void showAllColoursOnTheScreen();
    void missingSettingsRowClosesLoadingScreen();
};

void TestAddJigs::countBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("down");
    QTest::addColumn<QString>("up");
    QTest::addColumn<qint64>("jigs");
    // countDown leaves 1, 0, negatives and text without a number unchanged. countUp adds one to
    // the leading number, or gives "1" when there is none.
    QTest::newRow("1 stays 1") << "1" << "1" << "2" << qint64(1);
    QTest::newRow("2") << "2" << "1" << "3" << qint64(2);
    QTest::newRow("no upper limit") << "999" << "998" << "1000" << qint64(999);
    QTest::newRow("no number") << "abc" << "abc" << "1" << qint64(0);
    QTest::newRow("empty") << "" << "" << "1" << qint64(0);
    QTest::newRow("0") << "0" << "0" << "1" << qint64(0);
    // Only the leading number is read and the rest is dropped: down gives "2", up gives "4" and
    // the count is 3.
    QTest::newRow("number first") << "3 jigs" << "2" << "4" << qint64(3);
    // Stepping keeps the decimals, but jigCount truncates 2.5 to 2.
    QTest::newRow("fraction") << "2.5" << "1.5" << "3.5" << qint64(2);
    // jigCount gives 0 for any count below 1, and refusal treats 0 as no count.
    QTest::newRow("negative") << "-2" << "-2" << "-1" << qint64(0);
}

void TestAddJigs::countBox()
{
    QFETCH(QString, text);
    QFETCH(QString, down);
    QFETCH(QString, up);
    QFETCH(qint64, jigs);
    QCOMPARE(AddJigsRules::countDown(text), down);
    QCOMPARE(AddJigsRules::countUp(text), up);
    QCOMPARE(qint64(AddJigsRules::jigCount(text)), jigs);
}

void TestAddJigs::confirmationText()
{
    // "jig" stays singular; the count is the number read from the box.
    const QString oneP = QStringLiteral("1p");
    // The batch type does not enter the text. Three jigs read as "Add 3 jig".
    QCOMPARE(AddJigsRules::confirmation(workedRequest(oneP, QStringLiteral("3"))),
             QStringLiteral("Add 3 jig after JQ Rear bumper BLUE"));
    // The leading blank and the trailing text are ignored, as in countBox.
    QCOMPARE(AddJigsRules::confirmation(workedRequest(oneP, QStringLiteral(" 2 x"))),
             QStringLiteral("Add 2 jig after JQ Rear bumper BLUE"));
}

void TestAddJigs::refusalsWriteNothing_data()
{
    QTest::addColumn<AddJigsRequest>("request");
    QTest::addColumn<QString>("message");
    // ok is the accepted worked request. Each row spoils one field of it, and r = ok restores it
    // between groups.
    const AddJigsRequest ok = workedRequest(QStringLiteral("1p"));

    AddJigsRequest r = ok;
    // reset() empties the optional plan row. The next row also clears the part, to show that a
    // missing row is reported before a missing part.
    r.after.reset();
    QTest::newRow("no plan row") << r << AddJigsText::NoPosition;
    r.part = PartPick();
    QTest::newRow("no plan row comes first") << r << AddJigsText::NoPosition;
    r = ok;
    r.part = PartPick();
    QTest::newRow("no part") << r << AddJigsText::NoPart;
    r = ok;
    // A blank colour counts as none, the same as a null string.
    r.colour = QStringLiteral(" ");
    QTest::newRow("no colour") << r << AddJigsText::NoColour;
    r.colour = QString();
    QTest::newRow("empty colour") << r << AddJigsText::NoColour;
    r = ok;
    // The count comes from jigCount, as on the screen, so "0" and text without a number both give
    // a count that refusal rejects.
    r.count = AddJigsRules::jigCount(QStringLiteral("0"));
    QTest::newRow("count 0") << r << AddJigsText::NoCount;
    r.count = AddJigsRules::jigCount(QStringLiteral("none"));
    QTest::newRow("count without a number") << r << AddJigsText::NoCount;
    r = ok;
    // The plan row is present but its load time is invalid. New load times are counted from it, so
    // this is refused on its own.
    r.after->loadtime = QDateTime();
    QTest::newRow("row without a load time") << r << AddJigsText::NoLoadtime;
    // The accepted request gives an empty message. The test returns before writing anything.
    QTest::newRow("accepted") << ok << QString();
}

void TestAddJigs::refusalsWriteNothing()
{
    QFETCH(AddJigsRequest, request);
    QFETCH(QString, message);
    TestStation ts;
    prepareStation(ts);
    auto db = ts.openDb();
    seedLine(*db, QStringLiteral("1p"));
    // refusal is static and checks only the request, without the database.
    QCOMPARE(AddJigsRules::refusal(request), message);
    if (message.isEmpty())
        return;
    // For a refused request, addToPlan must refuse on its own: it returns no plan ids and leaves
    // all four tables as they were.
    const QList<qint64> before = rowCounts(*db);
    AddJigsRules rules(*db, line, ts.signedOn());
    QVERIFY(rules.addToPlan(request).isEmpty());
    QCOMPARE(rowCounts(*db), before);
}

void TestAddJigs::addsJigsAfterChosenRow_data()
{
    // Crosses each engine with both layouts: "1p" and "batch".
    addEngineColumn();
    QTest::addColumn<QString>("batchtype");
    addEngineRowsWith({QStringLiteral("1p"), QStringLiteral("batch")});
}

void TestAddJigs::addsJigsAfterChosenRow()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, batchtype);
    TestStation ts(engine);
    prepareStation(ts);
    auto db = ts.openDb();
    seedLine(*db, batchtype);
    // A jig counts as batch only when its type is exactly "batch". positionsByBatchType shows that
    // "Batch" is not.
    const bool batch = batchtype == QLatin1String("batch");
    const QList<qint64> before = rowCounts(*db);

    AddJigsRules rules(*db, line, ts.signedOn());
    const QVector<qint64> planIds = rules.addToPlan(workedRequest(batchtype));
    QCOMPARE(planIds.size(), 2);
    // A has numonjig 2 and B has 1. A non-batch jig gets positions A, A, B with 1 part each. A
    // batch jig gets one row per set-up: A with 2 parts and B with 1. Two jigs therefore give 6 or
    // 4 positions, each with one audit row.
    const QStringList codes = batch ? QStringList{"A", "B"} : QStringList{"A", "A", "B"};
    const QList<qint64> parts = batch ? QList<qint64>{2, 1} : QList<qint64>{1, 1, 1};
    QCOMPARE(rowCounts(*db), (QList<qint64>{before[0] + 2, before[1] + 2 * codes.size(),
                                            before[2] + 2, before[3] + 2 * codes.size()}));

    for (int k = 0; k < 2; ++k) {
        const Row plan = planRow(*db, planIds[k]);
        // The k-th new jig loads 1+k seconds after JQ (10:15:01, then 10:15:02), so both fall
        // before JS. With no jigspeed or cell row the run rate is 180, so each unloads 180 minutes
        // later, for example at 13:15:01.
        const QDateTime fcastin = at(10, 15, 1 + k);
        QCOMPARE(plan.dateTime(QStringLiteral("fcastin")), fcastin);
        QCOMPARE(plan.dateTime(QStringLiteral("fcastout")), fcastin.addSecs(180 * 60));
        QCOMPARE(plan.integer(QStringLiteral("status")), 1);
        QCOMPARE(plan.text(QStringLiteral("line")), line);
        QVERIFY(plan.isNull(QStringLiteral("plan_comment")));

        const qint64 jigId = plan.integer(QStringLiteral("jig_id"));
        const Row header =
            db->query(QStringLiteral("SELECT * FROM jig_header WHERE id = ?"), {jigId}).first();
        QCOMPARE(header.text(QStringLiteral("jigcode")), QStringLiteral("JX"));
        QCOMPARE(header.text(QStringLiteral("status")), QStringLiteral("Planned"));
        QCOMPARE(header.text(QStringLiteral("description")), QStringLiteral("Front bumper"));
        QCOMPARE(header.text(QStringLiteral("colour")), QStringLiteral("RED"));
        QCOMPARE(header.text(QStringLiteral("line")), line);
        QCOMPARE(header.integer(QStringLiteral("route_sequence")), 2);
        QCOMPARE(header.number(QStringLiteral("runrate")), 180.0);
        // The header's comment must be written as an empty string, not as null, while plan_comment
        // stays null.
        QVERIFY(!header.isNull(QStringLiteral("comment")));
        QCOMPARE(header.text(QStringLiteral("comment")), QString());
        QCOMPARE(header.text(QStringLiteral("batchtype")), batchtype);

        const Recordset positions = positionsOf(*db, jigId);
        QCOMPARE(codesOf(positions), codes);
        for (int p = 0; p < positions.size(); ++p) {
            const Row &pos = positions.at(p);
            const qint64 id = pos.integer(QStringLiteral("id"));
            QCOMPARE(pos.integer(QStringLiteral("parts")), parts[p]);
            // Every position and its audit row carry demand_id 999, not the seeded demand's 1001.
            QCOMPARE(pos.integer(QStringLiteral("demand_id")), 999);
            QCOMPARE(pos.text(QStringLiteral("status")), QStringLiteral("Planned"));
            // Only B's set-up has islast set, so lastprocess is true on B's positions only.
            QCOMPARE(pos.flag(QStringLiteral("lastprocess")), codes[p] == QLatin1String("B"));
            // Batch positions point history_detail_id at their own id. Non-batch positions leave
            // it null.
            if (batch)
                QCOMPARE(pos.integer(QStringLiteral("history_detail_id")), id);
            else
                QVERIFY(pos.isNull(QStringLiteral("history_detail_id")));

            // There is exactly one "Soplan" audit row per position, keyed by jig_detail_id and
            // carrying the same parts, route and line.
            const Recordset history = db->query(
                QStringLiteral("SELECT * FROM demand_audit WHERE jig_detail_id = ?"), {id});
            QCOMPARE(history.size(), 1);
            const Row &h = history.first();
            QCOMPARE(h.text(QStringLiteral("status")), QStringLiteral("Soplan"));
            QCOMPARE(h.integer(QStringLiteral("demand_id")), 999);
            QCOMPARE(h.text(QStringLiteral("location")), line);
            QCOMPARE(h.text(QStringLiteral("line")), line);
            QCOMPARE(h.text(QStringLiteral("user_id")), user);
            QCOMPARE(h.integer(QStringLiteral("route_sequence")), 2);
            QCOMPARE(h.integer(QStringLiteral("parts")), parts[p]);
            QCOMPARE(h.dateTime(QStringLiteral("timestamp")), writtenAt);
        }
    }
}

void TestAddJigs::positionsByBatchType_data()
{
    QTest::addColumn<QString>("batchtype");
    QTest::addColumn<int>("numonjigA");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<qint64>>("parts");
    // A batch jig gets one position per set-up, with numonjig as its parts.
    QTest::newRow("batch") << "batch" << 2 << QStringList{"A", "B"} << QList<qint64>{2, 1};
    // The batch comparison is case-sensitive, so "Batch" is laid out like "1p".
    QTest::newRow("Batch is not batch")
        << "Batch" << 2 << QStringList{"A", "A", "B"} << QList<qint64>{1, 1, 1};
    // On a non-batch jig, numonjig 0 drops A altogether and leaves only B.
    QTest::newRow("none on the jig") << "1p" << 0 << QStringList{"B"} << QList<qint64>{1};
    // A batch jig keeps A's row even with 0 parts.
    QTest::newRow("none on a batch jig")
        << "batch" << 0 << QStringList{"A", "B"} << QList<qint64>{0, 1};
}

void TestAddJigs::positionsByBatchType()
{
    QFETCH(QString, batchtype);
    QFETCH(int, numonjigA);
    QFETCH(QStringList, codes);
    QFETCH(QList<qint64>, parts);
    TestStation ts;
    prepareStation(ts);
    auto db = ts.openDb();
    seedLine(*db, batchtype);
    // Only A's numonjig changes. B keeps 1.
    db->exec(QStringLiteral("UPDATE partsetup SET numonjig = ? WHERE code = ?"),
             {numonjigA, QStringLiteral("A")});
    AddJigsRules rules(*db, line, ts.signedOn());
    const QVector<qint64> planIds = rules.addToPlan(workedRequest(batchtype, QStringLiteral("1")));
    QCOMPARE(planIds.size(), 1);
    const Recordset positions =
        positionsOf(*db, planRow(*db, planIds[0]).integer(QStringLiteral("jig_id")));
    QCOMPARE(codesOf(positions), codes);
    QList<qint64> seen;
    for (const Row &pos : positions)
        seen.append(pos.integer(QStringLiteral("parts")));
    QCOMPARE(seen, parts);
    // There is one audit row per position, including a batch position with 0 parts.
    QCOMPARE(rowCount(*db, "demand_audit"), qint64(codes.size()));
}

void TestAddJigs::emptyExclusionMatchesNullAndEmpty()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    prepareStation(ts);
    auto db = ts.openDb();
    seedLine(*db, QStringLiteral("1p"));
    // N has a null exclusion, M an empty one and L "All". All three are on JE route 1, so only the
    // exclusion tells them apart.
    addSetup(*db, "N", "JE", line, QString(), "Body", 1, 1, false);
    addSetup(*db, "M", "JE", line, QStringLiteral(""), "Body", 1, 1, false);
    addSetup(*db, "L", "JE", line, QStringLiteral("All"), "Body", 1, 1, false);
    // Confirms the engine stored N's exclusion as NULL and M's as empty, so both cases are really
    // tested.
    QCOMPARE(db->query(QStringLiteral("SELECT id FROM partsetup WHERE exclusion IS NULL")).size(),
             1);

    AddJigsRequest r = workedRequest(QStringLiteral("1p"), QStringLiteral("1"));
    r.part.seljig = QStringLiteral("JE");
    // A null selexclusion must match the null and empty rows but not "All". The result M, N is not
    // the insertion order.
    r.part.selexclusion = QString();
    r.part.selroute = 1;
    AddJigsRules rules(*db, line, ts.signedOn());
    const QVector<qint64> planIds = rules.addToPlan(r);
    QCOMPARE(planIds.size(), 1);
    const Recordset positions =
        positionsOf(*db, planRow(*db, planIds[0]).integer(QStringLiteral("jig_id")));
    QCOMPARE(codesOf(positions), (QStringList{"M", "N"}));
}

void TestAddJigs::runRateFallbacks_data()
{
    QTest::addColumn<QVariant>("speed");   // the jig speed row's runrate; invalid: no row
    QTest::addColumn<bool>("cell");
    QTest::addColumn<double>("runrate");
    // A jigspeed row for the same jig, colour and line wins.
    QTest::newRow("the line's jig speed") << QVariant(75) << true << 75.0;
    // This QVariant is valid but null, so a jigspeed row is inserted with no rate, and the cell's
    // default 120 applies.
    QTest::newRow("a jig speed without a rate") << QVariant(QMetaType(QMetaType::Double))
                                                << true << 120.0;
    QTest::newRow("the cell's default") << QVariant() << true << 120.0;
    // With no jigspeed row and no cell row, the rate falls back to 180.
    QTest::newRow("neither") << QVariant() << false << 180.0;
}

void TestAddJigs::runRateFallbacks()
{
    QFETCH(QVariant, speed);
    QFETCH(bool, cell);
    QFETCH(double, runrate);
    TestStation ts;
    prepareStation(ts);
    auto db = ts.openDb();
    seedLine(*db, QStringLiteral("1p"));
    // Speeds of the jig in another colour or another line, and another cell's default,
    // never apply.
    db->insert(QStringLiteral("jigspeed"), {{"jigname", "JX"}, {"colour", "BLUE"},
                                            {"line", line}, {"runrate", 30}});
    db->insert(QStringLiteral("jigspeed"), {{"jigname", "JX"}, {"colour", "RED"},
                                            {"line", "LINE2"}, {"runrate", 40}});
    db->insert(QStringLiteral("cells"), {{"cell", "LINE2"}, {"default_runrate", 50}});
    // isValid separates "no row" (a default QVariant) from a row whose rate is null.
    if (speed.isValid())
        db->insert(QStringLiteral("jigspeed"), {{"jigname", "JX"}, {"colour", "RED"},
                                                {"line", line}, {"runrate", speed}});
    if (cell)
        db->insert(QStringLiteral("cells"), {{"cell", line}, {"default_runrate", 120}});

    AddJigsRules rules(*db, line, ts.signedOn());
    // The rate is checked directly and again through what addToPlan writes to the plan and the
    // header.
    QCOMPARE(rules.runRate(QStringLiteral("JX"), QStringLiteral("RED")), runrate);
    const QVector<qint64> planIds = rules.addToPlan(workedRequest(QStringLiteral("1p"), "1"));
    QCOMPARE(planIds.size(), 1);
    const Row plan = planRow(*db, planIds[0]);
    // For example, 75 gives an fcastout of 10:15:01 plus 4500 seconds, which is 11:30:01.
    QCOMPARE(plan.dateTime(QStringLiteral("fcastout")),
             at(10, 15, 1).addSecs(qint64(runrate * 60)));
    const Row header = db->query(QStringLiteral("SELECT runrate FROM jig_header WHERE id = ?"),
                                 {plan.integer(QStringLiteral("jig_id"))})
                           .first();
    QCOMPARE(header.number(QStringLiteral("runrate")), runrate);
}

void TestAddJigs::failedJigLeavesEarlierJigsWhole()
{
    TestStation ts;
    prepareStation(ts);
    auto db = ts.openDb();
    seedLine(*db, QStringLiteral("1p"));
    // The database refuses the plan row of the second jig.
    db->exec(QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON plan "
                            "WHEN NEW.fcastin LIKE '%10:15:02%' "
                            "BEGIN SELECT RAISE(ABORT, 'plan row refused'); END"));
    const QList<qint64> before = rowCounts(*db);
    AddJigsRules rules(*db, line, ts.signedOn());
    // The trigger matches the second jig's load time of 10:15:02. The first jig is written, and
    // the second's plan insert aborts. addToPlan must throw a Fault whose message says how many of
    // the 3 jigs were added.
    try {
        rules.addToPlan(workedRequest(QStringLiteral("1p"), QStringLiteral("3")));
        QFAIL("the refused plan row was not reported");
    } catch (const Fault &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("1 of 3 jigs were added to the plan")),
                 qPrintable(e.message()));
    }
    // Only the first jig's header, 3 positions, plan row and 3 audit rows remain. Nothing of the
    // second jig is left, and no third jig is written.
    QCOMPARE(rowCounts(*db), (QList<qint64>{before[0] + 1, before[1] + 3, before[2] + 1,
                                            before[3] + 3}));
    const QString headers = QStringLiteral("SELECT id FROM jig_header WHERE jigcode = ?");
    // Seeding writes no JX header, so this single header is the first jig's.
    QCOMPARE(db->query(headers, {"JX"}).size(), 1);
}

void TestAddJigs::partWithoutPositionsIsRefused_data()
{
    QTest::addColumn<AddJigsRequest>("request");
    QTest::addColumn<QString>("change");   // a statement run on the line first
    QTest::addColumn<bool>("refused");
    const AddJigsRequest ok = workedRequest(QStringLiteral("1p"));

    // The parts grid lists a jig that has set-up rows but no jigsetup row with its name only.
    AddJigsRequest r = ok;
    r.part = PartPick();
    r.part.seljig = QStringLiteral("JN");
    QTest::newRow("jig without a jigsetup row") << r << QString() << true;
    r = ok;
    // No JX set-up is on route 3.
    r.part.selroute = 3;
    QTest::newRow("no set-up rows of the route") << r << QString() << true;
    r = ok;
    // No JX set-up has exclusion BLUE.
    r.part.selexclusion = QStringLiteral("BLUE");
    QTest::newRow("no set-up rows for that colour") << r << QString() << true;
    // Every JX set-up carries no part, so a non-batch jig would have no position.
    QTest::newRow("set-up rows with no part on the jig")
        << ok << QStringLiteral("UPDATE partsetup SET numonjig = 0 WHERE jig = 'JX'") << true;
    // A batch jig still gets its rows, with 0 parts each.
    QTest::newRow("a batch jig carries its rows even so")
        << workedRequest(QStringLiteral("batch"))
        << QStringLiteral("UPDATE partsetup SET numonjig = 0 WHERE jig = 'JX'") << false;
    QTest::newRow("the worked example") << ok << QString() << false;
}

void TestAddJigs::partWithoutPositionsIsRefused()
{
    QFETCH(AddJigsRequest, request);
    QFETCH(QString, change);
    QFETCH(bool, refused);
    TestStation ts;
    prepareStation(ts);
    auto db = ts.openDb();
    // The jigsetup row takes the request's batch type, so the batch row really builds a batch jig.
    seedLine(*db, request.part.selbatchtype);
    // JN gets a set-up row but no jigsetup row.
    addSetup(*db, "N", "JN", line, QStringLiteral("All"), "Body", 2, 2, false);
    if (!change.isEmpty())
        db->exec(change);
    // Every row passes the static checks. Only setupRefusal, which reads the database, can refuse
    // them.
    QCOMPARE(AddJigsRules::refusal(request), QString());
    const QList<qint64> before = rowCounts(*db);

    AddJigsRules rules(*db, line, ts.signedOn());
    QCOMPARE(rules.setupRefusal(request.part), refused ? AddJigsText::NoSetup : QString());
    // A refusal by setupRefusal also comes out of addToPlan: no plan ids and nothing written.
    const QVector<qint64> planIds = rules.addToPlan(request);
    QCOMPARE(planIds.isEmpty(), refused);
    if (refused)
        QCOMPARE(rowCounts(*db), before);
}

void TestAddJigs::screenAddsJigs()
{
    TestStation ts;
    ts.signedOn().myuser = user;
    Clock::pin(writtenAt);
    {
        auto db = ts.openDb();
        seedLine(*db, QStringLiteral("1p"));
    }
    // The loading screen is the dialog's parent. Its visibility is checked after the dialog
    // closes.
    QWidget loading;
    loading.show();
    // The script's steps are used in order: the lambda drives the dialog, then one message box is
    // answered OK and one Cancel. messages() keeps the texts that were shown.
    ModalScript script;
    script.expect([](QDialog *d) {
        // If a failed check returns early from the lambda, the guard rejects the dialog so
        // runAddJigs returns. It is dismissed before the final close.
        auto closeAtEnd = qScopeGuard([d] { d->reject(); });
        QVERIFY(d->windowState() & Qt::WindowMaximized);
        QCOMPARE(child<QLabel>(d, "Label4")->text(), line);
        QCOMPARE(child<QLabel>(d, "Label1")->text(), user);
        QCOMPARE(child<QLabel>(d, "Label3")->text(), QStringLiteral("Location :"));
        auto *parts = child<FlexGrid>(d, "partsgrid");
        auto *colours = child<FlexGrid>(d, "coloursgrid");
        auto *plan = child<FlexGrid>(d, "loadgrid");
        // The dialog opens with all three grids and two buttons hidden and the count box at 1.
        QVERIFY(parts->isHidden() && colours->isHidden() && plan->isHidden());
        QVERIFY(child<QWidget>(d, "Command7")->isHidden());
        QVERIFY(child<QWidget>(d, "Command6")->isHidden());
        QCOMPARE(child<QLineEdit>(d, "mynumjigs")->text(), QStringLiteral("1"));

        ModalScript::click(d, QStringLiteral("Command3"));
        QVERIFY(!parts->isHidden() && !child<QWidget>(d, "Command7")->isHidden());
        // Column 3 holds "2" for JX. JN, which has no jigsetup row, shows it empty.
        QCOMPARE(parts->text(1, 0), QStringLiteral("JX"));
        QCOMPARE(parts->text(1, 3), QStringLiteral("2"));
        QVERIFY(parts->touch(1, 0));
        QCOMPARE(child<QLabel>(d, "Label8")->text(), QStringLiteral("JX:Front bumper: "));
        // The title lists every part code set up on JX, A to F, including those that another
        // route, line, paint type or exclusion keep off the jig.
        QCOMPARE(d->windowTitle(),
                 QStringLiteral("Getting colours for part codes A, B, C, D, E, F"));

        ModalScript::click(d, QStringLiteral("Command4"));
        QVERIFY(parts->isHidden() && !colours->isHidden());
        QCOMPARE(colours->text(1, 0), QStringLiteral("RED"));
        QVERIFY(colours->touch(1, 0));
        // Label8 joins jig, description and colour with colons. Before a colour is picked it ends
        // in ": ".
        QCOMPARE(child<QLabel>(d, "Label8")->text(), QStringLiteral("JX:Front bumper:RED"));

        ModalScript::click(d, QStringLiteral("Command1"));
        QVERIFY(colours->isHidden() && !plan->isHidden());
        const int chosen = findRow(*plan, PlanCol::Jig, QStringLiteral("JQ"));
        // JR is row 1, so JQ is row 2.
        QCOMPARE(chosen, 2);
        QVERIFY(plan->touch(chosen, PlanCol::Jig));
        ModalScript::click(d, QStringLiteral("Command9"));
        // Command9 raises the count from 1 to 2, as countUp does.
        QCOMPARE(child<QLineEdit>(d, "mynumjigs")->text(), QStringLiteral("2"));

        // The confirmation "Add 2 jig after JQ ..." is answered OK. Two JX jigs at 10:15:01 and
        // 10:15:02 go in between JQ and JS, so the grid has a header plus 5 rows.
        ModalScript::click(d, QStringLiteral("Command2"));
        // The position grid is refilled; its current row is the last planned jig.
        QCOMPARE(plan->rows(), 6);
        QCOMPARE(plan->row(), 5);
        QCOMPARE(plan->text(3, PlanCol::Jig), QStringLiteral("JX"));
        QCOMPARE(plan->text(3, PlanCol::Loadtime), QStringLiteral("14-Mar-2024 10:15:01"));
        QCOMPARE(plan->text(4, PlanCol::Loadtime), QStringLiteral("14-Mar-2024 10:15:02"));
        QCOMPARE(plan->text(5, PlanCol::Jig), QStringLiteral("JS"));
        // Its rows are the refilled ones: the current row is JS, no longer JQ's place.
        ModalScript::click(d, QStringLiteral("Command2"));
        closeAtEnd.dismiss();
        // The close button ends the dialog normally, after the guard was dismissed.
        ModalScript::click(d, QStringLiteral("Command10"));
    });
    // OK answers the first confirmation and Cancel the second.
    script.expectOk();
    script.expectCancel();
    runAddJigs(ts.context(), &loading);

    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.messages(), (QStringList{QStringLiteral("Add 2 jig after JQ Rear bumper BLUE"),
                                             QStringLiteral("Add 2 jig after JS Spoiler WHITE")}));
    // Adding jigs leaves the loading screen shown, unlike a missing settings row.
    QVERIFY(loading.isVisible());
    auto db = ts.openDb();
    const Recordset added = db->query(
        QStringLiteral("SELECT h.id AS id FROM jig_header h WHERE h.jigcode = ? ORDER BY h.id"),
        {"JX"});
    // There are only two headers, so the cancelled second request wrote nothing.
    QCOMPARE(added.size(), 2);
    // The first jig is laid out as a non-batch jig: A twice, then B.
    QCOMPARE(codesOf(positionsOf(*db, added.first().integer(QStringLiteral("id")))),
             (QStringList{"A", "A", "B"}));
}

void TestAddJigs::screenRefusesAndCancels()
{
    TestStation ts;
    ts.signedOn().myuser = user;
    // Counts are taken right after seeding, so the end check proves the whole session wrote
    // nothing.
    QList<qint64> before;
    {
        auto db = ts.openDb();
        seedLine(*db, QStringLiteral("1p"));
        before = rowCounts(*db);
    }
    QWidget loading;
    loading.show();
    ModalScript script;
    script.expect([](QDialog *d) {
        auto closeAtEnd = qScopeGuard([d] { d->reject(); });
        auto *parts = child<FlexGrid>(d, "partsgrid");
        auto *colours = child<FlexGrid>(d, "coloursgrid");
        auto *label8 = child<QLabel>(d, "Label8");
        auto *count = child<QLineEdit>(d, "mynumjigs");

        // The position grid is not shown.
        ModalScript::click(d, QStringLiteral("Command2"));
        // No part: the position is the last planned jig, the grid's current row.
        ModalScript::click(d, QStringLiteral("Command1"));
        ModalScript::click(d, QStringLiteral("Command2"));

        // A press on the header picks nothing.
        ModalScript::click(d, QStringLiteral("Command3"));
        // A touch on row 0, the header, leaves Label8 empty.
        QVERIFY(parts->touch(0, 1));
        QCOMPARE(label8->text(), QString());
        QVERIFY(parts->touch(1, 0));
        ModalScript::click(d, QStringLiteral("Command1"));
        ModalScript::click(d, QStringLiteral("Command2"));   // no colour

        ModalScript::click(d, QStringLiteral("Command4"));
        QVERIFY(colours->touch(1, 0));
        ModalScript::click(d, QStringLiteral("Command1"));
        // Command5 lowers the count, but it stays at 1, as countDown does.
        ModalScript::click(d, QStringLiteral("Command5"));
        QCOMPARE(count->text(), QStringLiteral("1"));
        // jigCount reads the typed "0" as 0, so the next Command2 refuses.
        count->setText(QStringLiteral("0"));
        ModalScript::click(d, QStringLiteral("Command2"));   // no jigs
        // Command9 turns "0" into "1".
        ModalScript::click(d, QStringLiteral("Command9"));
        ModalScript::click(d, QStringLiteral("Command2"));   // cancelled
        closeAtEnd.dismiss();
        ModalScript::click(d, QStringLiteral("Command10"));
    });
    // Four refusals are each answered OK, then Cancel answers the single confirmation.
    for (int i = 0; i < 4; ++i)
        script.expectOk();
    script.expectCancel();
    runAddJigs(ts.context(), &loading);

    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.messages(),
             (QStringList{AddJigsText::NoPosition, AddJigsText::NoPart, AddJigsText::NoColour,
                          AddJigsText::NoCount,
                          QStringLiteral("Add 1 jig after JS Spoiler WHITE")}));
    auto db = ts.openDb();
    QCOMPARE(rowCounts(*db), before);
}

void TestAddJigs::screenRefusesPartWithoutPositions()
{
    TestStation ts;
    ts.signedOn().myuser = user;
    QList<qint64> before;
    {
        auto db = ts.openDb();
        seedLine(*db, QStringLiteral("1p"));
        // JN has a set-up but no jigsetup row. RED is added so the whole colour list holds it.
        addSetup(*db, "N", "JN", line, QStringLiteral("All"), "Body", 2, 2, false);
        seed::addColour(*db, QStringLiteral("RED"), QStringLiteral("C-RED"), QStringLiteral("NA"));
        before = rowCounts(*db);
    }
    QWidget loading;
    loading.show();
    ModalScript script;
    script.expect([](QDialog *d) {
        auto closeAtEnd = qScopeGuard([d] { d->reject(); });
        // JN has set-up rows but no jigsetup row: its line shows the jig name alone.
        ModalScript::click(d, QStringLiteral("Command3"));
        auto *parts = child<FlexGrid>(d, "partsgrid");
        const int jn = findRow(*parts, 0, QStringLiteral("JN"));
        QVERIFY(jn > 0);
        QCOMPARE(parts->text(jn, 3), QString());
        QVERIFY(parts->touch(jn, 0));
        // A colour from the whole list, a row of the plan, and "Add to plan".
        ModalScript::click(d, QStringLiteral("Command8"));
        ModalScript::click(d, QStringLiteral("Command4"));
        auto *colours = child<FlexGrid>(d, "coloursgrid");
        QVERIFY(colours->touch(findRow(*colours, 0, QStringLiteral("RED")), 0));
        QCOMPARE(child<QLabel>(d, "Label8")->text(), QStringLiteral("JN::RED"));
        ModalScript::click(d, QStringLiteral("Command1"));
        // setupRefusal refuses JN, so only one OK box appears and no confirmation is put.
        ModalScript::click(d, QStringLiteral("Command2"));
        closeAtEnd.dismiss();
        ModalScript::click(d, QStringLiteral("Command10"));
    });
    script.expectOk();
    runAddJigs(ts.context(), &loading);

    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.pending(), 0);
    // Refused before the question is put; nothing written.
    QCOMPARE(script.messages(), QStringList{AddJigsText::NoSetup});
    auto db = ts.openDb();
    QCOMPARE(rowCounts(*db), before);
}

void TestAddJigs::showAllColoursOnTheScreen()
{
    TestStation ts;
    ts.signedOn().myuser = user;
    // Twelve colours, in the order the grid is expected to list them.
    const QStringList every = {"BLACK", "BLUE",   "BROWN", "GREEN",  "GREY",  "ORANGE",
                               "PINK",  "PURPLE", "RED",   "SILVER", "WHITE", "YELLOW"};
    {
        auto db = ts.openDb();
        seedLine(*db, QStringLiteral("1p"));
        for (const QString &colour : every)
            seed::addColour(*db, colour, QStringLiteral("C-") + colour, QStringLiteral("NA"));
    }
    QWidget loading;
    loading.show();
    ModalScript script;
    script.expect([&every](QDialog *d) {
        auto closeAtEnd = qScopeGuard([d] { d->reject(); });
        auto *parts = child<FlexGrid>(d, "partsgrid");
        auto *colours = child<FlexGrid>(d, "coloursgrid");
        // Reads column c of the colours grid from row from to the last row.
        const auto column = [colours](int c, int from) {
            QStringList texts;
            for (int r = from; r < colours->rows(); ++r)
                texts.append(colours->text(r, c));
            return texts;
        };

        // Before any part pick: the rows go after the grid's first, empty layout, and wait
        // there until "Select Colour".
        ModalScript::click(d, QStringLiteral("Command8"));
        QVERIFY(colours->isHidden());
        ModalScript::click(d, QStringLiteral("Command4"));
        QVERIFY(!colours->isHidden());
        // The rows are the header, the empty first row from the initial layout, then the twelve
        // colours.
        QCOMPARE(colours->rows(), 2 + int(every.size()));
        QCOMPARE(colours->text(1, 0), QString());
        QCOMPARE(column(0, 2), every);
        // Column 1 holds the colour's second seeded value.
        QCOMPARE(colours->text(2, 1), QStringLiteral("C-BLACK"));
        // Pressed twice, every colour twice; the grid back on its first rows.
        ModalScript::click(d, QStringLiteral("Command6"));
        // Command6 moves the top row to 7.
        QCOMPARE(colours->topRow(), 7);
        ModalScript::click(d, QStringLiteral("Command8"));
        // A second press appends all twelve again, with duplicates kept, and the grid scrolls back
        // to row 1.
        QCOMPARE(column(0, 2), every + every);
        QCOMPARE(colours->topRow(), 1);

        // A part pick rebuilds the grid from its paint type; the whole list then follows it.
        ModalScript::click(d, QStringLiteral("Command3"));
        QVERIFY(parts->touch(findRow(*parts, 0, QStringLiteral("JX")), 0));
        // Picking JX leaves RED as the only row, with no empty first row.
        QCOMPARE(column(0, 1), QStringList{"RED"});
        ModalScript::click(d, QStringLiteral("Command8"));
        QVERIFY(colours->isHidden() && !parts->isHidden());
        // Command8 hides the colours grid and shows the parts grid, but still appends the full
        // list after RED.
        QCOMPARE(column(0, 1), QStringList{"RED"} + every);
        QCOMPARE(colours->text(1, 1), QStringLiteral("C-RED"));
        closeAtEnd.dismiss();
        ModalScript::click(d, QStringLiteral("Command10"));
    });
    runAddJigs(ts.context(), &loading);
    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.pending(), 0);
}

void TestAddJigs::missingSettingsRowClosesLoadingScreen()
{
    TestStation ts;
    {
        auto db = ts.openDb();
        // No settings row is seeded for the line.
        seedLine(*db, QStringLiteral("1p"), false);
    }
    QWidget loading;
    loading.show();
    ModalScript script;
    // The OK box is expected before the dialog, because the message comes first.
    script.expectOk();
    bool opened = false;
    script.expect([&](QDialog *d) {
        opened = true;
        // The screen opens filled and usable behind the closed loading screen.
        QVERIFY(!loading.isVisible());
        QCOMPARE(child<FlexGrid>(d, "partsgrid")->text(1, 0), QStringLiteral("JX"));
        ModalScript::click(d, QStringLiteral("Command10"));
    });
    runAddJigs(ts.context(), &loading);
    QVERIFY(opened);
    QCOMPARE(script.messages(), QStringList{QStringLiteral("Cell LINE1 not found")});
    QCOMPARE(script.unexpected(), QStringList());
    // The loading screen stays hidden after the dialog closes.
    QVERIFY(!loading.isVisible());
}

QTEST_MAIN(TestAddJigs)
#include "tst_addjigs.moc"
