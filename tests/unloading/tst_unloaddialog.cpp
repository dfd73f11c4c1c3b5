/*
 * Tests UnloadDialogRules, the model behind the paint unload dialog, against a seeded database
 * from TestStation. Each test seeds a jig on the cell through the local helpers and builds the
 * rules on that cell. It calls open with a pick, drives the rules through calls such as
 * cycleResult, raiseCount, checkRow, addComment and pageDown, and then compares the rules' state
 * or the rows written. open must come before any other call. Each open rebuilds the rows from the
 * database and forgets the clicks, the touched row, the number boxes and the page of the last
 * opening. Several tests run once per database engine through addEngineColumn and addEngineRows.
 */
#include "teststation.h"

#include "platform/clock.h"
#include "seed.h"
#include "unloading/unloaddialogrules.h"

#include <QTest>

namespace {

// The line every seeded jig belongs to and the rules are built for; the comment test expects it
// back in the row's "line" column.
const QString cell = QStringLiteral("LINE1");

// The planner comment set here is what modeFollowsBatchTypeExactly reads back through
// pick().plannerComment.
UnloadPick pickOf(const seed::JigIds &ids, const QString &batchtype)
{
    return {ids.planId, ids.jigId, batchtype, QStringLiteral("Mind the clips")};
}

// Seeds a jig of code J100 in Flame Red with plan status 2 and the given positions. The returned
// partIds follow the order of `positions`, which is why tests index them with the row number.
seed::JigIds addJig(Db &db, const QString &batchtype, int route,
                    const QVector<seed::Position> &positions)
{
    seed::Jig jig;
    jig.line = cell;
    jig.jigcode = QStringLiteral("J100");
    jig.description = QStringLiteral("Bumper jig");
    jig.colour = QStringLiteral("Flame Red");
    jig.batchtype = batchtype;
    jig.route = route;
    jig.fcastin = QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC);
    jig.planStatus = 2;
    jig.positions = positions;
    return seed::addJig(db, jig);
}

// A null QVariant stores NULL, which the label test uses for a demand with no last step.
void setDemandLastStep(Db &db, qint64 demandId, const QVariant &lastprocess)
{
    db.exec("UPDATE demand SET lastprocess=? WHERE id=?", {lastprocess, demandId});
}

// A counted jig of one position per loaded count; a count of -1 leaves no count row.
seed::JigIds addCountedJig(Db &db, const QList<int> &loaded)
{
    // Each position has demand 999 and quantity 10, and only the first carries the last-pass flag,
    // so only count row 0 expects a label. The jig uses route 2 and batch type "batch", which
    // opens in quantity mode.
    QVector<seed::Position> positions;
    for (int k = 0; k < loaded.size(); ++k)
        positions.append({QStringLiteral("C%1").arg(k), 999, 10, "Loaded", k == 0});
    const seed::JigIds ids = addJig(db, QStringLiteral("batch"), 2, positions);
    for (int k = 0; k < loaded.size(); ++k) {
        // Each count row stores `empty` as 10 minus loaded: loaded 4 gives empty 6, and loaded 0
        // gives empty 10.
        if (loaded.at(k) >= 0)
            db.insert("jig_detail_parts",
                      {{"jig_detail_id", ids.partIds.at(k)}, {"loaded", loaded.at(k)},
                       {"empty", 10 - loaded.at(k)}});
    }
    return ids;
}

// Joins the result words of the position rows, for example "OK Empty". In quantity mode there are
// no position rows, so the text is empty.
QString results(const UnloadDialogRules &rules)
{
    QStringList words;
    for (const UnloadPosition &p : rules.positions())
        words.append(resultWord(p.result));
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestUnloadDialog : public QObject
{
    Q_OBJECT
private slots:
    void modeFollowsBatchTypeExactly_data();
    void modeFollowsBatchTypeExactly();
    void positionModeRowsAndResultCycle_data() { addEngineColumn(); addEngineRows(); }
    void positionModeRowsAndResultCycle();
    void labelAndAssemblyFlags_data() { addEngineColumn(); addEngineRows(); }
    void labelAndAssemblyFlags();
    void quantityModeCounts_data() { addEngineColumn(); addEngineRows(); }
    void quantityModeCounts();
    void rowCheck_data();
    void rowCheck();
    void numberBoxes_data();
    void numberBoxes();
    void commentOnlyForATouchedRow_data() { addEngineColumn(); addEngineRows(); }
    void commentOnlyForATouchedRow();
    void pagingStartsOnEachOpening();
};

// Only the exact text "1p" gives position mode. An upper-case P, a trailing blank, an empty text
// and any other name all give quantity mode.
void TestUnloadDialog::modeFollowsBatchTypeExactly_data()
{
    QTest::addColumn<QString>("batchtype");
    QTest::addColumn<bool>("quantity");
    QTest::newRow("1p") << "1p" << false;
    QTest::newRow("1P") << "1P" << true;
    QTest::newRow("1p and a blank") << "1p " << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("batch") << "batch" << true;
}

void TestUnloadDialog::modeFollowsBatchTypeExactly()
{
    QFETCH(QString, batchtype);
    QFETCH(bool, quantity);
    TestStation ts;
    auto db = ts.openDb();
    // Only the first part gets a count row, yet both modes still report two rows.
    const seed::JigIds ids = addJig(*db, batchtype, 1, {{"B100"}, {"B200"}});
    db->insert("jig_detail_parts", {{"jig_detail_id", ids.partIds.first()}, {"loaded", 4}});
    UnloadDialogRules rules(*db, cell);

    rules.open(pickOf(ids, batchtype));

    QCOMPARE(rules.quantityMode(), quantity);
    // rowCount counts the rows of either mode, while positions and countRows each hold rows of
    // only one mode.
    QCOMPARE(rules.rowCount(), 2);
    QCOMPARE(rules.positions().size(), quantity ? 0 : 2);
    QCOMPARE(rules.countRows().size(), quantity ? 2 : 0);
    QCOMPARE(rules.pick().plannerComment, QStringLiteral("Mind the clips"));
}

void TestUnloadDialog::positionModeRowsAndResultCycle()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // The part setup supplies the description "Front bumper" shown on row 0.
    seed::addPartSetup(*db, "B100", "Front bumper", "J100", cell, "All", "Body", 3, 2, true);
    const seed::JigIds ids =
        addJig(*db, "1p", 3, {{"B100", 999, 1, "Loaded"}, {"B200", 999, 1, "Empty"}});
    UnloadDialogRules rules(*db, cell);
    rules.open(pickOf(ids, "1p"));

    QCOMPARE(rules.positions().size(), 2);
    const UnloadPosition &first = rules.positions().first();
    QCOMPARE(first.code, QStringLiteral("B100"));
    QCOMPARE(first.description, QStringLiteral("Front bumper"));
    QCOMPARE(first.colour, QStringLiteral("Flame Red"));
    QCOMPARE(first.demandId, 999);
    QCOMPARE(first.partId, ids.partIds.first());
    QCOMPARE(first.route, 3);
    // A position stored as "Loaded" starts as OK, and one stored as "Empty" starts as Empty.
    QCOMPARE(results(rules), QStringLiteral("OK Empty"));

    QStringList seen;
    // Four clicks on the same row walk once round the cycle OK, NG, Rework, Empty and back to OK,
    // with row 1 untouched.
    for (int click = 0; click < 4; ++click) {
        rules.cycleResult(0);
        seen.append(results(rules));
    }
    QCOMPARE(seen, QStringList({"NG Empty", "Rework Empty", "Empty Empty", "OK Empty"}));
    // An Empty row moves to OK on its first click.
    rules.cycleResult(1);
    QCOMPARE(results(rules), QStringLiteral("OK OK"));

    // Opening again shows the database's state, not the clicks.
    rules.cycleResult(0);
    rules.open(pickOf(ids, "1p"));
    QCOMPARE(results(rules), QStringLiteral("OK Empty"));
}

void TestUnloadDialog::labelAndAssemblyFlags()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Four demands are set up for the cases below. setDemandLastStep then gives 1500 step 3, the
    // jig's own route, and 1501 a later step. 1502 gets no step, and 1503 gets step 3 on an
    // excluded code.
    seed::addDemand(*db, 1500, 1, "B100", "Flame Red", "R1");
    seed::addDemand(*db, 1501, 2, "B100", "Flame Red", "R1");
    seed::addDemand(*db, 1502, 3, "B100", "Flame Red", "R1");
    seed::addDemand(*db, 1503, 4, "X100", "Flame Red", "R1");
    setDemandLastStep(*db, 1500, 3);
    setDemandLastStep(*db, 1501, 4);
    setDemandLastStep(*db, 1502, QVariant());
    setDemandLastStep(*db, 1503, 3);
    // X100 is registered through addPart, and the last case expects both its label and assembly
    // flags to be false even though its demand's last step is this route.
    seed::addPart(*db, "X100", "x.bmp", "Excluded", QString(), true);

    struct Case
    {
        const char *name;
        QString code;
        qint64 demand;   // -1: no link at all
        bool lastprocess;
        bool label;
        bool assembly;
    };
    // With a demand whose last step is known, the label follows that step and the position's flag
    // is ignored. With demand 999, 0, a missing demand row or no link at all, the label follows
    // the position's last-pass flag. A demand without a last step gives no label.
    const QList<Case> cases = {
        {"999, last pass", "B100", 999, true, true, true},
        {"999, not last pass", "B100", 999, false, false, true},
        {"demand's last step is this one", "B100", 1500, false, true, true},
        {"demand's last step is later", "B100", 1501, true, false, true},
        {"demand without a last step", "B100", 1502, true, false, true},
        {"demand row missing, last pass", "B100", 4242, true, true, true},
        {"demand row missing, not last", "B100", 4242, false, false, true},
        {"detached, last pass", "B100", 0, true, true, true},
        {"no link, last pass", "B100", -1, true, true, true},
        {"excluded from assembly", "X100", 1503, true, false, false},
    };
    QVector<seed::Position> positions;
    for (const Case &c : cases)
        positions.append({c.code, c.demand < 0 ? 999 : c.demand, 1, "Loaded", c.lastprocess});
    const seed::JigIds ids = addJig(*db, "1p", 3, positions);
    // cases.size() - 2 is index 8, the "no link, last pass" case.
    db->exec("UPDATE jig_detail SET demand_id=NULL WHERE id=?",
             {ids.partIds.at(cases.size() - 2)});
    UnloadDialogRules rules(*db, cell);

    rules.open(pickOf(ids, "1p"));

    QCOMPARE(rules.positions().size(), cases.size());
    for (qsizetype k = 0; k < cases.size(); ++k) {
        const Case &c = cases.at(k);
        const UnloadPosition &p = rules.positions().at(k);
        QVERIFY2(p.label == c.label, c.name);
        QVERIFY2(p.assembly == c.assembly, c.name);
    }
    // The unlinked row carries no demand id at all, rather than 0 or 999.
    QVERIFY(!rules.positions().at(cases.size() - 2).demandId.has_value());
}

void TestUnloadDialog::quantityModeCounts()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    // Three count rows: 10 loaded, 0 loaded, and one with no count row.
    const seed::JigIds ids = addCountedJig(*db, {10, 0, -1});
    UnloadDialogRules rules(*db, cell);
    rules.open(pickOf(ids, "batch"));

    QCOMPARE(rules.countRows().size(), 3);
    const UnloadCountRow &first = rules.countRows().at(0);
    QCOMPARE(first.loaded, 10);
    // Both shown and ok start at the loaded count, and NG and Rework start at 0.
    QCOMPARE(first.shown, 10);
    QCOMPARE(first.ok, 10);
    QCOMPARE(first.ng, 0);
    QCOMPARE(first.rework, 0);
    QCOMPARE(first.partId, ids.partIds.at(0));
    QCOMPARE(first.demandId, 999);
    QCOMPARE(first.route, 2);
    QVERIFY(first.label);
    QVERIFY(!rules.countRows().at(1).label);
    QCOMPARE(rules.countRows().at(1).loaded, 0);
    // A position without a count row has no loaded value, and its OK starts at 0.
    QVERIFY(!rules.countRows().at(2).loaded.has_value());
    QCOMPARE(rules.countRows().at(2).ok, 0);

    // showOneRow(1) is the state oneRowView reports.
    rules.showOneRow(1);
    QCOMPARE(rules.oneRowView(), 1);
    // Lowering OK at 0 leaves it at 0, so counts do not go below zero.
    rules.lowerCount(1, UnloadDialogRules::Count::Ok);
    QCOMPARE(rules.countRows().at(1).ok, 0);
    // Twelve raises of NG on a row loaded with 0 reach 12, so raising is not capped by the loaded
    // count. The single lower that follows leaves 11.
    for (int k = 0; k < 12; ++k)
        rules.raiseCount(1, UnloadDialogRules::Count::Ng);
    rules.raiseCount(1, UnloadDialogRules::Count::Rework);
    rules.lowerCount(1, UnloadDialogRules::Count::Ng);
    QCOMPARE(rules.countRows().at(1).ng, 11);
    QCOMPARE(rules.countRows().at(1).rework, 1);
    // The result cycle belongs to position mode.
    rules.cycleResult(1);
    QVERIFY(rules.positions().isEmpty());
}

void TestUnloadDialog::rowCheck_data()
{
    // Each row starts with ok equal to `loaded` and then moves the counts to the listed values.
    // For loaded 10, a total of 9 (6/2/1) is short, so the operator is asked whether to mark the
    // rest empty; OK passes and Cancel fails. A total of 11 (8/2/1) gives a message and fails
    // without a question. A total of 10 (7/2/1), or 0 of 0, passes silently.
    QTest::addColumn<int>("loaded");
    QTest::addColumn<QList<int>>("counts");   // OK, NG, Rework
    QTest::addColumn<bool>("answer");         // the operator's answer to a question
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("passed");
    const QString fewer = QStringLiteral("Less parts unloaded than loaded! -  10 were loaded "
                                         "you have entered  9 - mark the rest as empty?");
    const QString more = QStringLiteral("More parts unloaded than loaded! -  10 were loaded "
                                        "you have entered  11");
    QTest::newRow("6/2/1, OK") << 10 << QList<int>{6, 2, 1} << true << fewer << "" << true;
    QTest::newRow("6/2/1, Cancel") << 10 << QList<int>{6, 2, 1} << false << fewer << ""
                                   << false;
    QTest::newRow("8/2/1") << 10 << QList<int>{8, 2, 1} << true << "" << more << false;
    QTest::newRow("7/2/1") << 10 << QList<int>{7, 2, 1} << false << "" << "" << true;
    QTest::newRow("0 loaded, 0/0/0") << 0 << QList<int>{0, 0, 0} << false << "" << "" << true;
}

void TestUnloadDialog::rowCheck()
{
    QFETCH(int, loaded);
    QFETCH(QList<int>, counts);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QString, message);
    QFETCH(bool, passed);
    TestStation ts;
    auto db = ts.openDb();
    UnloadDialogRules rules(*db, cell);
    rules.open(pickOf(addCountedJig(*db, {loaded}), "batch"));
    rules.showOneRow(0);
    // The counts as the operator sets them from the loaded number with "-" and "+".
    const QList<UnloadDialogRules::Count> kinds = {UnloadDialogRules::Count::Ok,
                                                   UnloadDialogRules::Count::Ng,
                                                   UnloadDialogRules::Count::Rework};
    // Counts start at ok = loaded, NG 0 and Rework 0, so each kind is lowered or raised one step
    // at a time until it equals its target.
    for (int k = 0; k < 3; ++k) {
        const UnloadDialogRules::Count kind = kinds.at(k);
        const auto value = [&] {
            const UnloadCountRow &r = rules.countRows().first();
            return k == 0 ? r.ok : k == 1 ? r.ng : r.rework;
        };
        while (value() > counts.at(k))
            rules.lowerCount(0, kind);
        while (value() < counts.at(k))
            rules.raiseCount(0, kind);
    }

    QStringList asked;
    QStringList told;
    // The question callback's return value is the operator's answer. Each callback appends its
    // text, so the test sees which dialogs checkRow raised and how many times.
    const bool result = rules.checkRow(
        0, [&](const QString &q) { asked.append(q); return answer; },
        [&](const QString &m) { told.append(m); });

    QCOMPARE(result, passed);
    QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(told, message.isEmpty() ? QStringList() : QStringList{message});
    const UnloadCountRow &row = rules.countRows().first();
    // A passed check shows the OK count (6 or 7). A failed check leaves shown at the loaded
    // number.
    QCOMPARE(row.shown, passed ? counts.at(0) : loaded);
    // A passed check also confirms the row and closes the one-row view. A failed check keeps both
    // as they were.
    QCOMPARE(row.confirmed, passed);
    QCOMPARE(rules.oneRowView().has_value(), !passed);
    // A count changed after the check has to be confirmed again.
    rules.raiseCount(0, UnloadDialogRules::Count::Ok);
    QVERIFY(!rules.countRows().first().confirmed);
}

void TestUnloadDialog::numberBoxes_data()
{
    // The box keeps only digits without leading zeros: "007" gives "7" and " 1 2" gives "12". "0",
    // an empty text and letters all leave the box empty.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::newRow("007") << "007" << "7";
    QTest::newRow("12") << "12" << "12";
    QTest::newRow("0") << "0" << "";
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("blanks inside") << " 1 2" << "12";
}

void TestUnloadDialog::numberBoxes()
{
    QFETCH(QString, typed);
    QFETCH(QString, box);
    TestStation ts;
    auto db = ts.openDb();
    UnloadDialogRules rules(*db, cell);
    rules.open(pickOf(addJig(*db, "1p", 1, {{"B100"}}), "1p"));

    rules.typeJigNumber(typed);
    rules.typeTrolleyNumber(typed);

    QCOMPARE(rules.jigNumber(), box);
    QCOMPARE(rules.trolleyNumber(), box);
    // Every opening empties the boxes.
    rules.typeJigNumber("5");
    rules.open(rules.pick());
    QCOMPARE(rules.jigNumber(), QString());
}

void TestUnloadDialog::commentOnlyForATouchedRow()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    auto db = ts.openDb();
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC);
    // The clock is pinned so the comment's timestamp can be compared exactly; it is released at
    // the end of the test.
    Clock::pin(now);
    const seed::JigIds ids = addJig(*db, "1p", 1, {{"B100"}, {"B200"}, {"B300"}});
    UnloadDialogRules rules(*db, cell);
    rules.open(pickOf(ids, "1p"));
    const QString user = QStringLiteral("Ann Smith - 0042");
    const Operator signedOn{user};

    // Right after opening no row is touched, so the comment is refused with this text.
    QCOMPARE(rules.addComment(signedOn, "Scratched"), QStringLiteral("Please select a row"));
    // cycleResult marks row 1 as the touched row.
    rules.cycleResult(1);
    // An empty text is refused, and the query after it shows that nothing was written.
    QCOMPARE(rules.addComment(signedOn, ""), QStringLiteral("No comment entered"));
    QCOMPARE(db->query("SELECT id FROM comments").size(), 0);
    // nullopt means the comment was stored.
    QCOMPARE(rules.addComment(signedOn, "Scratched"), std::nullopt);

    const Recordset rows = db->query("SELECT * FROM comments");
    QCOMPARE(rows.size(), 1);
    const Row &r = rows.first();
    // The location is stored as "paint unload" whatever the screen's settings are.
    QCOMPARE(r.text("location"), QStringLiteral("paint unload"));
    QCOMPARE(r.text("user_id"), user);
    QCOMPARE(r.integer("jigdetail_id"), ids.partIds.at(1));
    QCOMPARE(r.dateTime("timestamp"), now);
    QCOMPARE(r.text("line"), cell);
    QCOMPARE(r.text("comment"), QStringLiteral("Scratched"));

    // A new opening forgets the row touched in the last one.
    rules.open(pickOf(ids, "1p"));
    QCOMPARE(rules.addComment(signedOn, "Again"), QStringLiteral("Please select a row"));
    // touch marks row 2 without cycling its result.
    rules.touch(2);
    QCOMPARE(rules.addComment(signedOn, "Again"), std::nullopt);
    // Rows are ordered by id, so index 1 is the second comment, which belongs to the newly touched
    // row.
    QCOMPARE(db->query("SELECT jigdetail_id FROM comments ORDER BY id").at(1).integer(
                 "jigdetail_id"),
             ids.partIds.at(2));
    Clock::release();
}

// topRow is 1-based and each page call returns the new top row. Five rows page down to 5 and back
// up to 1. Forty rows step by 13 (1, 14, 27, 40) and stay at 40. An empty jig pages down to 0 but
// up to 1.
void TestUnloadDialog::pagingStartsOnEachOpening()
{
    TestStation ts;
    auto db = ts.openDb();
    QVector<seed::Position> many;
    for (int k = 0; k < 40; ++k)
        many.append({QStringLiteral("P%1").arg(k)});
    const seed::JigIds big = addJig(*db, "1p", 1, many);
    const seed::JigIds small = addJig(*db, "1p", 1, {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
    const seed::JigIds none = addJig(*db, "1p", 1, {});
    UnloadDialogRules rules(*db, cell);

    rules.open(pickOf(small, "1p"));
    QCOMPARE(rules.topRow(), 1);
    QCOMPARE(rules.pageDown(), 5);
    QCOMPARE(rules.pageUp(), 1);

    rules.open(pickOf(big, "1p"));
    QCOMPARE(rules.pageDown(), 14);
    QCOMPARE(rules.pageDown(), 27);
    QCOMPARE(rules.pageDown(), 40);
    QCOMPARE(rules.pageDown(), 40);
    // The next jig, the same one included, starts on its first page again.
    rules.open(pickOf(big, "1p"));
    QCOMPARE(rules.topRow(), 1);
    QCOMPARE(rules.pageDown(), 14);

    rules.open(pickOf(none, "1p"));
    QCOMPARE(rules.rowCount(), 0);
    QCOMPARE(rules.pageDown(), 0);
    QCOMPARE(rules.pageUp(), 1);
}

// QTEST_MAIN supplies main, and the moc include is needed because Q_OBJECT is declared in this
// .cpp.
QTEST_MAIN(TestUnloadDialog)
#include "tst_unloaddialog.moc"
