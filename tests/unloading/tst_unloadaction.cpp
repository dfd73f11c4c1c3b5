#include "demandslots.h"
#include "testfloor.h"

#include "floor/partstatus.h"
#include "floor/planqueue.h"
#include "floor/recalc.h"
#include "loading/emptiesrules.h"
#include "loading/loaddialogrules.h"
#include "platform/clock.h"
#include "seed.h"
#include "status/statuschangerules.h"
#include "unloading/colourcorrection.h"
#include "unloading/unloadaction.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Engine = TestStation::Engine;

namespace {

const QString cell = QStringLiteral("LINE1");
const QString location = QStringLiteral("Paint line unload");
const QString user = QStringLiteral("Ann Lee - 1042");
const QString colour = QStringLiteral("Flame Red");
const QDateTime loadedAt = testDayAt(QStringLiteral("09:00"));
const QDateTime unloadedAt = testDayAt(QStringLiteral("09:45"));

// What the operator and the printer were asked during an Unload, and how they answer.
struct Answers
{
    bool confirmQuestions = true;    // the quality questions
    bool answer = true;              // every OK/Cancel question
    QStringList qualityHeadings;
    QStringList asked;
    QStringList told;
    QStringList boxes;               // "title: text"
    QStringList scraps;              // "part id mode"
    QStringList printed;             // "number|text"
    QList<QVector<NextStepEntry>> shown;

    UnloadPrompts prompts()
    {
        UnloadPrompts p;
        p.quality = [this](const QString &heading, const QStringList &) {
            qualityHeadings.append(heading);
            return confirmQuestions;
        };
        p.ask = [this](const QString &q) {
            asked.append(q);
            return answer;
        };
        p.tell = [this](const QString &m) { told.append(m); };
        p.messageBox = [this](const QString &t, const QString &m) {
            boxes.append(t + QStringLiteral(": ") + m);
        };
        p.scrap = [this](qint32 id, const QString &mode) {
            scraps.append(QStringLiteral("%1 %2").arg(id).arg(mode));
        };
        p.print = [this](qint32 number, const QString &text) {
            printed.append(QStringLiteral("%1|%2").arg(number).arg(text));
            return LabelResult{};
        };
        p.unloaded = [this](const QVector<NextStepEntry> &entries) { shown.append(entries); };
        return p;
    }
};

// An unloading cell of LINE1: its settings row (interval 120 s), a signed-on operator and the
// station's label folder and printer, at 09:45 on the tests' day.
struct Floor : TestFloor
{
    explicit Floor(Engine engine = Engine::SQLite)
        : TestFloor(engine, cell, QStringLiteral("UNLOAD"))
    {
        st.signedOn() = Operator{user, false};
        st.settings().mylocation = location;
        st.settings().labeldrive = st.labelFolder() + QLatin1Char('/');
        st.settings().myprinter = QStringLiteral("TestPrinter");
        seed::addSettings(*db, cell, 120, false, 10);
        Clock::pin(unloadedAt);
    }

    seed::JigIds addJig(const QString &batchtype, const QVector<seed::Position> &positions,
                        const QDateTime &fcastin = loadedAt, int planStatus = 2)
    {
        seed::Jig jig;
        jig.line = cell;
        jig.jigcode = QStringLiteral("J100");
        jig.description = QStringLiteral("Bumper jig");
        jig.colour = colour;
        jig.batchtype = batchtype;
        jig.route = 2;
        jig.runrate = 90;
        jig.fcastin = fcastin;
        jig.planStatus = planStatus;
        jig.positions = positions;
        return seed::addJig(*db, jig);
    }

    void describe(const QString &code, const QString &description)
    {
        seed::addPartSetup(*db, code, description, "J100", cell, "All", "Body", 2, 1, true);
    }

    // A demand whose part is finished at route step 2, slots "p1" .. "p4".
    void addDemand(qint64 id)
    {
        addDemandWithSlots(*db, id);
        db->exec("UPDATE demand SET lastprocess=? WHERE id=?", {2, id});
    }

    UnloadAction::Result unload(const UnloadDialogRules &dialog, Answers &answers,
                                Db *on = nullptr)
    {
        Db &conn = on ? *on : *db;
        UnloadAction action(conn, UnloadPlace::of(st.settings(), cell,
                                                  readLineSettings(conn, cell)),
                            st.signedOn());
        return action.unload(dialog, answers.prompts());
    }

    UnloadPick pickOf(const seed::JigIds &ids, const QString &batchtype) const
    {
        return {ids.planId, ids.jigId, batchtype, QString(), QStringLiteral("J100")};
    }

    QString labelFile(qint64 firstPartId) const
    {
        return QDir(st.labelFolder()).filePath(QStringLiteral("TestPrinter_%1.txt")
                                                   .arg(firstPartId));
    }

    QStringList labelLines(qint64 firstPartId) const
    {
        QFile f(labelFile(firstPartId));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"),
                                                      Qt::SkipEmptyParts);
    }
};

// status demand_id/history_id of a part.
QString partState(const Row &part)
{
    return QStringLiteral("%1 %2/%3")
        .arg(part.text("status"))
        .arg(part.integer("demand_id"))
        .arg(part.isNull("history_id") ? QStringLiteral("-")
                                       : QString::number(part.integer("history_id")));
}

// demand_id location status user part route line parts of a history row.
QString historyLine(const Row &r)
{
    return QStringList{QString::number(r.integer("demand_id")), r.text("location"),
                       r.text("status"), r.text("user_id"),
                       QString::number(r.integer("jig_detail_id")),
                       r.isNull("route_sequence") ? QStringLiteral("-")
                                                  : QString::number(r.integer("route_sequence")),
                       r.text("line"), QString::number(r.integer("parts"))}
        .join(QLatin1Char(' '));
}

// The jig of six positions: OK, NG, Rework, one missed at loading, a good part that is
// excluded from assembly, and one loaded that the operator finds empty. Each fills a demand of
// its own, finished at this route step.
struct PositionJig
{
    seed::JigIds ids;
    static inline const QList<qint64> demands = {1500, 1501, 1502, 1503, 1504, 1505};

    explicit PositionJig(Floor &f)
    {
        f.describe("B100", "Front bumper");
        f.describe("B200", "Rear bumper");
        f.describe("B300", "Side skirt");
        f.describe("B400", "Spoiler");
        f.describe("B500", "Mirror");
        f.describe("B600", "Grille");
        seed::addPart(*f.db, "B500", "b500.bmp", "Mirror", QString(), true);
        for (const qint64 d : demands)
            f.addDemand(d);
        ids = f.addJig("1p", {{"B100", 1500, 1, "Loaded"}, {"B200", 1501, 1, "Loaded"},
                              {"B300", 1502, 1, "Loaded"}, {"B400", 0, 1, "Empty"},
                              {"B500", 1504, 1, "Loaded"}, {"B600", 1505, 1, "Loaded"}});
        // The spoiler was missed at loading: taken off its demand then.
        f.db->exec("UPDATE jig_detail SET history_id=? WHERE id=?", {1503, ids.partIds.at(3)});
        // An open question for each part that comes off; only the good part's is asked. The
        // next step of the front bumper.
        const QList<std::pair<const char *, const char *>> questions = {
            {"B100", "Clips fitted?"}, {"B200", "Edges sanded?"}, {"B300", "Holes masked?"},
            {"B600", "Badge fitted?"}};
        for (const auto &[code, question] : questions) {
            f.db->insert("qcmessages", {{"message", question},
                                        {"closedate", unloadedAt.addDays(1)},
                                        {"location", location}, {"route", 2}, {"code", code},
                                        {"exclusion", "All"}});
        }
        f.db->insert("partsmessages", {{"message", "To assembly"}, {"location", location},
                                       {"route", 2}, {"code", "B100"}, {"exclusion", "All"}});
    }

    // The operator's results: OK, NG, Rework, Empty (as opened), OK, Empty.
    void setResults(UnloadDialogRules &dialog) const
    {
        dialog.cycleResult(1);
        dialog.cycleResult(2);
        dialog.cycleResult(2);
        for (int k = 0; k < 3; ++k)
            dialog.cycleResult(5);
        dialog.typeJigNumber("12");
        dialog.typeTrolleyNumber("7");
    }
};

// A jig of a front and a rear bumper in the line, each filling a demand of its own (1500,
// 1501) finished at this route step.
seed::JigIds addBumperJig(Floor &f)
{
    f.describe("B100", "Front bumper");
    f.describe("B200", "Rear bumper");
    f.addDemand(1500);
    f.addDemand(1501);
    return f.addJig("1p", {{"B100", 1500, 1, "Loaded"}, {"B200", 1501, 1, "Loaded"}});
}

// A counted jig: a position per loaded count; -1 loads none and leaves no count row.
seed::JigIds addCountedJig(Floor &f, const QList<int> &loaded, const QList<bool> &labels)
{
    QVector<seed::Position> positions;
    for (int k = 0; k < loaded.size(); ++k)
        positions.append({QStringLiteral("C%1").arg(k), 999, 10, "Loaded", labels.at(k)});
    const seed::JigIds ids = f.addJig("batch", positions);
    for (int k = 0; k < loaded.size(); ++k) {
        f.describe(QStringLiteral("C%1").arg(k), QStringLiteral("Grille %1").arg(k));
        if (loaded.at(k) >= 0)
            f.db->insert("jig_detail_parts", {{"jig_detail_id", ids.partIds.at(k)},
                                              {"loaded", loaded.at(k)},
                                              {"empty", 10 - loaded.at(k)}});
    }
    return ids;
}

void setCounts(UnloadDialogRules &dialog, int index, qint64 ok, qint64 ng, qint64 rework)
{
    using Count = UnloadDialogRules::Count;
    const auto set = [&](Count kind, qint64 wanted, auto value) {
        while (value() > wanted)
            dialog.lowerCount(index, kind);
        while (value() < wanted)
            dialog.raiseCount(index, kind);
    };
    set(Count::Ok, ok, [&] { return dialog.countRows().at(index).ok; });
    set(Count::Ng, ng, [&] { return dialog.countRows().at(index).ng; });
    set(Count::Rework, rework, [&] { return dialog.countRows().at(index).rework; });
}

// A stock cell's press of "OK" or "Scrap" for a part, its quality questions answered
// through `asked` (confirmed when it returns).
StatusPress pressAtStores(Floor &f, Db &db, StatusButton button, qint64 partId,
                          const std::function<void()> &asked = {})
{
    StatusChangeRules stores(db, QStringLiteral("Stores"), f.st.settings(), f.st.signedOn(),
                             f.st.session().badges);
    return stores.press(button, QString::number(partId),
                        [&asked](const QString &, const QStringList &) {
                            if (asked)
                                asked();
                            return true;
                        });
}

// The counts of a count row: loaded, empty, OK, NG, Rework, empty at the unload ("-" none).
QString countsOf(Floor &f, qint64 partId)
{
    const Row r = f.db->query("SELECT * FROM jig_detail_parts WHERE jig_detail_id=?",
                              {partId}).first();
    QStringList counts;
    for (const char *c : {"loaded", "empty", "p_ok", "p_ng", "p_rework", "p_empty"})
        counts.append(r.isNull(c) ? QStringLiteral("-") : QString::number(r.integer(c)));
    return counts.join(QLatin1Char(' '));
}

} // namespace

class TestUnloadAction : public QObject
{
    Q_OBJECT
private slots:
    void positionJigRowByRow_data();
    void positionJigRowByRow();
    void numbersUnderTheTrolleyCheck_data();
    void numbersUnderTheTrolleyCheck();
    void jigWithoutPartsIsRefused_data();
    void jigWithoutPartsIsRefused();
    void labelJobNotWrittenNamesEveryPart_data() { addEngineColumn(); addEngineRows(); }
    void labelJobNotWrittenNamesEveryPart();
    void secondStationFindsTheJigUnloaded_data() { addEngineColumn(); addEngineRows(); }
    void secondStationFindsTheJigUnloaded();
    void partChangedSinceTheOpening_data();
    void partChangedSinceTheOpening();
    void partMovedBeforeTheOpeningIsLeft_data();
    void partMovedBeforeTheOpeningIsLeft();
    void reworkGoesRoundAgain_data() { addEngineColumn(); addEngineRows(); }
    void reworkGoesRoundAgain();
    void jigGoesBackIntoThePlanOnce_data();
    void jigGoesBackIntoThePlanOnce();
    void reworkReplanFailsAfterTheUnload_data() { addEngineColumn(); addEngineRows(); }
    void reworkReplanFailsAfterTheUnload();
    void reworkTakenBeforeItsReplan_data() { addEngineColumn(); addEngineRows(); }
    void reworkTakenBeforeItsReplan();
    void reworkLeavesAPartMovedElsewhere_data();
    void reworkLeavesAPartMovedElsewhere();
    void batchUnload_data();
    void batchUnload();
    void batchCountsAreCheckedAtUnload_data();
    void batchCountsAreCheckedAtUnload();
    void batchMissingCountRow_data() { addEngineColumn(); addEngineRows(); }
    void batchMissingCountRow();
    void countedRowMovedBeforeTheOpeningIsLeft_data();
    void countedRowMovedBeforeTheOpeningIsLeft();
    void countedRowPressedWhileUnloading_data();
    void countedRowPressedWhileUnloading();
    void countedRowLoadedBelowNone_data() { addEngineColumn(); addEngineRows(); }
    void countedRowLoadedBelowNone();
    void failureHalfWayLeavesNothing_data() { addEngineColumn(); addEngineRows(); }
    void failureHalfWayLeavesNothing();
};

void TestUnloadAction::positionJigRowByRow_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("replan");   // the answer to the rework question
    addEngineRowsNamed("rework cancelled", [](QTestData &row) { row << false; });
    addEngineRowsNamed("rework back to the plan", [](QTestData &row) { row << true; });
}

void TestUnloadAction::positionJigRowByRow()
{
    QFETCH(Engine, engine);
    QFETCH(bool, replan);
    Floor f(engine);
    const PositionJig jig(f);
    // The line's latest planned jig loads at 10:00.
    const seed::JigIds queued = f.addJig("1p", {{"Q1"}}, testDayAt("10:00"), 1);
    const qint64 headers = f.count("jig_header");
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(jig.ids, "1p"));
    jig.setResults(dialog);

    // A question not confirmed ends the Unload before anything is written.
    Answers refused;
    refused.confirmQuestions = false;
    QVERIFY(f.unload(dialog, refused).outcome == UnloadAction::Outcome::Abandoned);
    QCOMPARE(refused.qualityHeadings, QStringList{"B100  Front bumper  Flame Red"});
    QCOMPARE(f.plan(jig.ids.planId).integer("status"), 2);
    QCOMPARE(f.count("qc_audit"), 0);
    QCOMPARE(f.count("demand_audit"), 0);
    QVERIFY(!QFile::exists(f.labelFile(jig.ids.partIds.first())));
    QVERIFY(refused.shown.isEmpty() && refused.scraps.isEmpty());

    Answers answers;
    answers.answer = replan;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QVERIFY(result.outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY2(answers.told.isEmpty(), qPrintable(answers.told.join('\n')));

    // Each part by its result: the excluded good part is kept apart as "P-Assy"; the parts
    // that came off rejected or empty leave their demands.
    const QList<qint64> &ids = jig.ids.partIds;
    const QStringList states = {"Unloaded 1500/-", "Rejected 0/1501", "Rework 1502/-",
                                "Empty 0/1503", "P-Assy 1504/-", "Empty 0/1505"};
    for (int k = 0; k < 6; ++k) {
        const Row part = f.part(ids.at(k));
        QCOMPARE(partState(part), states.at(k));
        QCOMPARE(part.integer("jignum"), 12);
        QCOMPARE(part.integer("trolleynum"), 7);
    }
    // Their demand slots of route step 2; the missed part no longer has one.
    const QStringList slotWords = {"Unloaded", "Rejected", "Rework", "p2", "P-Assy", "Empty"};
    for (int k = 0; k < 6; ++k)
        QCOMPARE(slotsOf(*f.db, PositionJig::demands.at(k)).at(1), slotWords.at(k));
    // A history row each, with the demand the part had as it came off.
    const Recordset history = f.history();
    QCOMPARE(history.size(), 6);
    const QStringList words = {"1500 paintunload Unloaded", "1501 paintunload Rejected",
                               "1502 paintunload Rework", "0 paintunload Empty",
                               "1504 paintunload Unloaded", "1505 paintunload Empty"};
    for (int k = 0; k < 6; ++k) {
        QCOMPARE(historyLine(history.at(k)),
                 QStringLiteral("%1 %2 %3 2 LINE1 1").arg(words.at(k), user).arg(ids.at(k)));
        QCOMPARE(history.at(k).dateTime("timestamp"), unloadedAt);
    }
    // The confirmed question, recorded once.
    const Recordset audit = f.db->query("SELECT * FROM qc_audit");
    QCOMPARE(audit.size(), 1);
    QCOMPARE(audit.first().integer("jig_detail_id"), ids.at(0));
    QCOMPARE(audit.first().text("question"), QStringLiteral("Clips fitted?"));
    // The label job: the labelled parts that came off OK, NG or Rework.
    QCOMPARE(f.labelLines(ids.first()),
             (QStringList{QStringLiteral("%1|Front bumper|Flame Red||05-Mar-2024|B100")
                              .arg(ids.at(0)),
                          QStringLiteral("%1|Rear bumper|Flame Red|****NG*****|05-Mar-2024|B200")
                              .arg(ids.at(1)),
                          QStringLiteral("%1|Side skirt|Flame Red|****RW*****|05-Mar-2024|B300")
                              .arg(ids.at(2))}));
    QCOMPARE(result.labelFile, f.labelFile(ids.first()));
    // The jig is off the line now.
    const Row plan = f.plan(jig.ids.planId);
    QCOMPARE(plan.integer("status"), 3);
    QCOMPARE(plan.dateTime("fcastout"), unloadedAt);
    // After the writes: the analyses in row order, the next steps, the rework question.
    QCOMPARE(answers.scraps, (QStringList{QStringLiteral("%1 Scrap").arg(ids.at(1)),
                                          QStringLiteral("%1 Rework").arg(ids.at(2))}));
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown.first().size(), 1);
    QCOMPARE(answers.shown.first().first().partLine, QStringLiteral("Front bumper  Flame Red"));
    QCOMPARE(answers.shown.first().first().message, QStringLiteral("To assembly 1"));
    QCOMPARE(answers.asked, QStringList{"Add the rework back to the plan?"});

    if (!replan) {
        QVERIFY(!result.replan);
        QCOMPARE(f.count("jig_header"), headers);
        return;
    }
    // The parts that did not come off good, on a new jig at the end of the line's queue:
    // one interval after the latest planned jig, for as long as the old jig was in the line.
    QVERIFY(result.replan && result.replan->outcome == ReplanResult::Outcome::Planned);
    QCOMPARE(f.count("jig_header"), headers + 1);
    const Recordset copies = f.db->query(
        "SELECT code, status, demand_id FROM jig_detail WHERE jig_id=? ORDER BY id",
        {result.replan->jigId});
    QStringList copied;
    for (const Row &r : copies)
        copied.append(QStringLiteral("%1 %2 %3").arg(r.text("code"), r.text("status"))
                          .arg(r.integer("demand_id")));
    // The rejected and empty parts take their demands back; the rework part's repaint fills
    // the demand the rework part kept.
    QCOMPARE(copied, (QStringList{"B200 Planned 1501", "B300 Planned 1502", "B400 Planned 1503",
                                  "B600 Planned 1505"}));
    const Row newPlan = f.plan(result.replan->planId);
    QCOMPARE(newPlan.dateTime("fcastin"), testDayAt("10:02:01"));
    QCOMPARE(newPlan.dateTime("fcastout"), testDayAt("10:47:01"));
    QCOMPARE(newPlan.integer("status"), 1);
    QCOMPARE(newPlan.text("plan_comment"), QStringLiteral("Rework"));
    QCOMPARE(newPlan.text("line"), cell);
    QCOMPARE(f.plan(queued.planId).dateTime("fcastin"), testDayAt("10:00"));
}

void TestUnloadAction::numbersUnderTheTrolleyCheck_data()
{
    QTest::addColumn<bool>("trolleycheck");
    QTest::addColumn<QString>("jig");
    QTest::addColumn<QString>("trolley");
    QTest::addColumn<bool>("unloaded");
    QTest::newRow("check, no numbers") << true << "" << "" << false;
    QTest::newRow("check, jig only") << true << "12" << "" << false;
    QTest::newRow("check, trolley only") << true << "" << "7" << false;
    QTest::newRow("check, both") << true << "12" << "7" << true;
    QTest::newRow("no check, no numbers") << false << "" << "" << true;
}

void TestUnloadAction::numbersUnderTheTrolleyCheck()
{
    QFETCH(bool, trolleycheck);
    QFETCH(QString, jig);
    QFETCH(QString, trolley);
    QFETCH(bool, unloaded);
    Floor f;
    f.db->exec("UPDATE settings SET trolleycheck=? WHERE line=?", {trolleycheck ? 1 : 0, cell});
    const seed::JigIds ids = f.addJig("1p", {{"B100", 999, 1, "Loaded"}});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "1p"));
    dialog.typeJigNumber(jig);
    dialog.typeTrolleyNumber(trolley);

    Answers answers;
    const UnloadAction::Result result = f.unload(dialog, answers);

    QCOMPARE(result.outcome == UnloadAction::Outcome::Unloaded, unloaded);
    QCOMPARE(answers.boxes, unloaded ? QStringList()
                                     : QStringList{"Unload: Check Jig and trolley number please"});
    QCOMPARE(f.plan(ids.planId).integer("status"), unloaded ? 3 : 2);
    const Row part = f.part(ids.partIds.first());
    QCOMPARE(part.text("status"),
             unloaded ? QStringLiteral("Unloaded") : QStringLiteral("Loaded"));
    if (unloaded) {
        QCOMPARE(part.integer("jignum"), jig.toLongLong());
        QCOMPARE(part.integer("trolleynum"), trolley.toLongLong());
    }
    QCOMPARE(f.count("demand_audit"), unloaded ? 1 : 0);
}

void TestUnloadAction::jigWithoutPartsIsRefused_data()
{
    QTest::addColumn<QString>("batchtype");
    QTest::newRow("position jig") << "1p";
    QTest::newRow("counted jig") << "batch";
}

void TestUnloadAction::jigWithoutPartsIsRefused()
{
    QFETCH(QString, batchtype);
    Floor f;
    const seed::JigIds ids = f.addJig(batchtype, {});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, batchtype));

    Answers answers;
    QVERIFY(f.unload(dialog, answers).outcome == UnloadAction::Outcome::Refused);
    QCOMPARE(answers.told, QStringList{UnloadAction::noPartsMessage()});
    QCOMPARE(f.plan(ids.planId).integer("status"), 2);
    QVERIFY(answers.shown.isEmpty());
}

// The label folder is gone: the Unload stands, and the operator is told every part whose
// label the job would have held, not only the first.
void TestUnloadAction::labelJobNotWrittenNamesEveryPart()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    const seed::JigIds jig = addBumperJig(f);
    f.st.settings().labeldrive = f.st.root() + QStringLiteral("/nolabels/");
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(jig, "1p"));

    Answers answers;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QVERIFY(result.outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY(result.labelFile.isEmpty());
    QCOMPARE(answers.told,
             QStringList{QStringLiteral("The 2 labels for parts %1 and %2 were not written: the "
                                        "label folder \"%3/nolabels\" was not found.")
                             .arg(jig.partIds.at(0))
                             .arg(jig.partIds.at(1))
                             .arg(f.st.root())});
    QCOMPARE(f.plan(jig.planId).integer("status"), 3);
    for (const qint64 id : jig.partIds)
        QCOMPARE(partState(f.part(id)).section(' ', 0, 0), QStringLiteral("Unloaded"));
}

void TestUnloadAction::secondStationFindsTheJigUnloaded()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    const PositionJig jig(f);
    auto other = f.st.openDb();
    UnloadDialogRules first(*f.db, cell);
    UnloadDialogRules second(*other, cell);
    first.open(f.pickOf(jig.ids, "1p"));
    second.open(f.pickOf(jig.ids, "1p"));
    // The second station's operator marks the first part NG.
    second.cycleResult(0);

    Answers a;
    a.answer = false;
    QVERIFY(f.unload(first, a).outcome == UnloadAction::Outcome::Unloaded);
    const qint64 history = f.count("demand_audit");
    const qint64 audit = f.count("qc_audit");
    const QStringList lines = f.labelLines(jig.ids.partIds.first());

    Answers b;
    const UnloadAction::Result late = f.unload(second, b, other.get());
    QVERIFY(late.outcome == UnloadAction::Outcome::AlreadyUnloaded);
    QCOMPARE(b.told, QStringList{UnloadAction::alreadyUnloadedMessage()});
    QVERIFY(b.shown.isEmpty() && b.scraps.isEmpty() && b.asked.isEmpty());
    QCOMPARE(f.count("demand_audit"), history);
    QCOMPARE(f.count("qc_audit"), audit);
    QCOMPARE(partState(f.part(jig.ids.partIds.first())), QStringLiteral("Unloaded 1500/-"));
    QCOMPARE(slotsOf(*f.db, 1500).at(1), QStringLiteral("Unloaded"));
    QCOMPARE(f.plan(jig.ids.planId).dateTime("fcastout"), unloadedAt);
    QCOMPARE(f.labelLines(jig.ids.partIds.first()), lines);
}

void TestUnloadAction::partChangedSinceTheOpening_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("change");
    addEngineRowsWith({"colour corrected", "status", "counted part's demand",
                       "counted jig's colour corrected"});
}

// The jig is open here; before "Unload" another station changes one of its parts, or corrects
// the colour of a counted jig whose parts fill no demand (which changes no part). The Unload
// writes nothing and names the part, or the colour.
void TestUnloadAction::partChangedSinceTheOpening()
{
    QFETCH(Engine, engine);
    QFETCH(QString, change);
    Floor f(engine);
    const bool colourOnly = change == QLatin1String("counted jig's colour corrected");
    const bool counted = colourOnly || change == QLatin1String("counted part's demand");
    f.addDemand(1500);
    f.addDemand(1501);
    seed::JigIds ids;
    if (counted) {
        ids = addCountedJig(f, {10}, {true});
    } else {
        f.describe("B100", "Front bumper");
        f.describe("B200", "Rear bumper");
        ids = f.addJig("1p", {{"B100", 1500, 1, "Loaded"}, {"B200", 1501, 1, "Loaded"}});
    }
    const QString batchtype = counted ? QStringLiteral("batch") : QStringLiteral("1p");
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, batchtype));

    auto other = f.st.openDb();
    qint64 changed = ids.partIds.first();
    QString code = counted ? QStringLiteral("C0") : QStringLiteral("B100");
    if (change == QLatin1String("colour corrected") || colourOnly) {
        seed::addColour(*f.db, "Black", "K1", "NA");
        UnloadDialogRules theirs(*other, cell);
        theirs.open(f.pickOf(ids, batchtype));
        ColourCorrection correction(*other);
        correction.load();
        correction.start();
        correction.touch(0);
        QCOMPARE(correction.select(theirs), ColourCorrection::Outcome::Corrected);
    } else if (change == QLatin1String("status")) {
        changed = ids.partIds.at(1);
        code = QStringLiteral("B200");
        other->exec("UPDATE jig_detail SET status='Rework' WHERE id=?", {changed});
    } else {
        other->exec("UPDATE jig_detail SET demand_id=0, history_id=999 WHERE id=?", {changed});
    }
    const QStringList slots1500 = slotsOf(*f.db, 1500);

    Answers answers;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QVERIFY(result.outcome == UnloadAction::Outcome::PartsChanged);
    if (colourOnly) {
        QCOMPARE(answers.told, QStringList{UnloadAction::changedColourMessage("Black")});
    } else {
        QCOMPARE(answers.told, QStringList{UnloadAction::changedPartMessage(changed, code)});
        QVERIFY(answers.told.first().contains(QStringLiteral("Part %1 %2 ").arg(changed)
                                                  .arg(code)));
    }
    QCOMPARE(f.plan(ids.planId).integer("status"), 2);
    QCOMPARE(f.count("demand_audit"), 0);
    QCOMPARE(f.count("qc_audit"), 0);
    QCOMPARE(f.count("stock"), 0);
    QCOMPARE(slotsOf(*f.db, 1500), slots1500);
    QCOMPARE(f.part(ids.partIds.first()).integer("jignum"), 0);
    QVERIFY(answers.shown.isEmpty() && answers.scraps.isEmpty() && answers.printed.isEmpty());
    QVERIFY(!QFile::exists(f.labelFile(ids.partIds.first())));
}

void TestUnloadAction::partMovedBeforeTheOpeningIsLeft_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("demand");   // the part's demand link once moved
    addEngineRowsNamed("relabelled", [](QTestData &row) { row << "Mis-label" << qint64(1501); });
    addEngineRowsNamed("scrapped", [](QTestData &row) { row << "Rejected" << qint64(0); });
    addEngineRowsNamed("booked in", [](QTestData &row) { row << "Stores" << qint64(1501); });
}

// While the jig is in the line a stock cell moves one of its parts; then the jig is opened.
// The dialog shows that part with its status, which the operator cannot change, and the
// Unload leaves it as the stock cell left it; the others, a missed position among them,
// unload as ever.
void TestUnloadAction::partMovedBeforeTheOpeningIsLeft()
{
    QFETCH(Engine, engine);
    QFETCH(QString, status);
    QFETCH(qint64, demand);
    Floor f(engine);
    f.describe("B100", "Front bumper");
    f.describe("B200", "Rear bumper");
    f.describe("B400", "Spoiler");
    for (const qint64 d : {1500, 1501, 1503})
        f.addDemand(d);
    const seed::JigIds ids = f.addJig("1p", {{"B100", 1500, 1, "Loaded"},
                                             {"B200", 1501, 1, "Loaded"},
                                             {"B400", 0, 1, "Empty"}});
    f.db->exec("UPDATE jig_detail SET history_id=? WHERE id=?", {1503, ids.partIds.at(2)});
    const qint64 moved = ids.partIds.at(1);
    f.db->exec("UPDATE jig_detail SET status=?, demand_id=?, history_id=? WHERE id=?",
               {status, demand,
                demand == 0 ? QVariant(1501) : QVariant(QMetaType(QMetaType::LongLong)), moved});
    f.db->exec("UPDATE demand SET jig2status=? WHERE id=?", {status, 1501});
    const QString before = partState(f.part(moved));

    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "1p"));
    QVERIFY(dialog.positions().at(1).result == UnloadResult::Kept);
    QCOMPARE(shownResult(dialog.positions().at(1)), status);
    dialog.cycleResult(1);
    QVERIFY(dialog.positions().at(1).result == UnloadResult::Kept);
    QCOMPARE(shownResult(dialog.positions().at(2)), QStringLiteral("Empty"));
    dialog.cycleResult(0);   // NG
    dialog.typeJigNumber("12");

    Answers answers;
    answers.answer = false;
    QVERIFY(f.unload(dialog, answers).outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY2(answers.told.isEmpty(), qPrintable(answers.told.join('\n')));
    QCOMPARE(partState(f.part(moved)), before);
    QCOMPARE(f.part(moved).integer("jignum"), 0);
    QCOMPARE(slotsOf(*f.db, 1501).at(1), status);
    QCOMPARE(partState(f.part(ids.partIds.at(0))), QStringLiteral("Rejected 0/1500"));
    QCOMPARE(partState(f.part(ids.partIds.at(2))), QStringLiteral("Empty 0/1503"));
    QCOMPARE(rowCount(*f.db, "demand_audit", "jig_detail_id=?", {moved}), 0);
    QCOMPARE(f.count("demand_audit"), 2);
    QCOMPARE(answers.scraps, QStringList{QStringLiteral("%1 Scrap").arg(ids.partIds.at(0))});
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
}

// A part unloaded "Rework" goes round again on a new jig, keeping its demand: the repaint is
// loaded and comes off good, and the demand is filled.
void TestUnloadAction::reworkGoesRoundAgain()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    f.describe("B300", "Side skirt");
    f.addDemand(1502);
    const seed::JigIds first = f.addJig("1p", {{"B300", 1502, 1, "Loaded"}});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(first, "1p"));
    dialog.cycleResult(0);
    dialog.cycleResult(0);
    Answers answers;
    const UnloadAction::Result reworked = f.unload(dialog, answers);
    QVERIFY(reworked.outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY(reworked.replan && reworked.replan->outcome == ReplanResult::Outcome::Planned);
    QCOMPARE(slotsOf(*f.db, 1502).at(1), QStringLiteral("Rework"));
    const qint64 repaint = reworked.replan->partIds.first();
    QCOMPARE(f.part(repaint).integer("demand_id"), 1502);

    // The loading cell loads the repaint, the first jig of its queue.
    PlanQueue queue(*f.db, cell, PlanGridStyle{PlanList::Queue});
    queue.read();
    const std::optional<PlanPick> pick = queue.pick(0);
    QVERIFY(pick && pick->jigId == reworked.replan->jigId);
    LoadDialogRules load(*f.db, cell, f.st.signedOn());
    load.open(*pick, false);
    QVERIFY(load.load().outcome == LoadDialogRules::LoadOutcome::Loaded);
    QCOMPARE(slotsOf(*f.db, 1502).at(1), QStringLiteral("Loaded"));

    UnloadDialogRules again(*f.db, cell);
    again.open({reworked.replan->planId, reworked.replan->jigId, QStringLiteral("1p"),
                QString()});
    Answers good;
    QVERIFY(f.unload(again, good).outcome == UnloadAction::Outcome::Unloaded);
    QCOMPARE(slotsOf(*f.db, 1502).at(1), QStringLiteral("Unloaded"));
    QCOMPARE(partState(f.part(repaint)), QStringLiteral("Unloaded 1502/-"));
    const Recordset history = f.history();
    QCOMPARE(historyLine(history.at(history.size() - 1)),
             QStringLiteral("1502 paintunload Unloaded %1 %2 2 LINE1 1").arg(user).arg(repaint));
}

void TestUnloadAction::jigGoesBackIntoThePlanOnce_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("reworkFirst");
    addEngineRowsNamed("rework first", [](QTestData &row) { row << true; });
    addEngineRowsNamed("empties first", [](QTestData &row) { row << false; });
}

// A jig that went in with an empty position and comes off with a part to rework: the empties
// review's replacement and the rework's re-plan put it back into the plan once between them,
// whichever comes first.
void TestUnloadAction::jigGoesBackIntoThePlanOnce()
{
    QFETCH(Engine, engine);
    QFETCH(bool, reworkFirst);
    Floor f(engine);
    f.describe("B400", "Spoiler");
    f.describe("B300", "Side skirt");
    seed::addPart(*f.db, "B400", "b400.bmp", "Spoiler");
    f.addDemand(1502);
    const seed::JigIds ids = f.addJig("1p", {{"B400", 0, 1, "Empty"}, {"B300", 1502, 1, "Loaded"}});
    const qint64 headers = f.count("jig_header");
    const auto listed = [&] {
        for (const EmptyJigLine &line : getempties(*f.db, cell, Clock::now())) {
            if (line.planId == ids.planId)
                return true;
        }
        return false;
    };
    QVERIFY(listed());
    if (!reworkFirst)
        QCOMPARE(addReplacement(*f.db, ids.planId, cell, 120), ReplanResult::Outcome::Planned);

    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "1p"));
    dialog.cycleResult(1);
    dialog.cycleResult(1);   // Rework
    Answers answers;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QVERIFY(result.outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY(result.replan);
    if (reworkFirst) {
        QCOMPARE(result.replan->outcome, ReplanResult::Outcome::Planned);
        QVERIFY(answers.told.isEmpty());
        // The review no longer lists the jig; a list opened before refuses it.
        QVERIFY(!listed());
        QCOMPARE(addReplacement(*f.db, ids.planId, cell, 120),
                 ReplanResult::Outcome::AlreadyReplaced);
    } else {
        QCOMPARE(result.replan->outcome, ReplanResult::Outcome::AlreadyReplaced);
        QCOMPARE(answers.told, QStringList{UnloadAction::reworkNotPlannedMessage(
                                   ReplanResult::Outcome::AlreadyReplaced)});
    }
    QCOMPARE(f.count("jig_header"), headers + 1);
    QCOMPARE(rowCount(*f.db, "plan", "status=?", {PlanStatus::Planned}), 1);
}

// The re-plan of the rework fails after the Unload committed: the jig stays unloaded, and
// the operator is told so, and that only its rework is not in the plan again.
void TestUnloadAction::reworkReplanFailsAfterTheUnload()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    f.describe("B300", "Side skirt");
    f.addDemand(1502);
    const seed::JigIds ids = f.addJig("1p", {{"B300", 1502, 1, "Loaded"}});
    // One header a jig code: the copy's header cannot be written.
    f.db->exec("CREATE UNIQUE INDEX test_once ON jig_header (jigcode)");
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "1p"));
    dialog.cycleResult(0);
    Answers answers;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QVERIFY(result.outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY(!result.replan);
    QCOMPARE(answers.told.size(), 1);
    QVERIFY2(answers.told.first().startsWith(UnloadAction::reworkFailedMessage(QString())),
             qPrintable(answers.told.first()));
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
    QCOMPARE(partState(f.part(ids.partIds.first())), QStringLiteral("Rejected 0/1502"));
    QVERIFY(f.plan(ids.planId).isNull("replaced_by"));
}

// Between the Unload and the re-plan of its rework, another station books the only part
// to be painted again into stock: no jig of no positions goes into the plan, the jig's plan
// row stays free for the empties review, and the operator is told why.
void TestUnloadAction::reworkTakenBeforeItsReplan()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    f.describe("B300", "Side skirt");
    f.addDemand(1502);
    const seed::JigIds ids = f.addJig("1p", {{"B300", 1502, 1, "Mezzanine"}});
    f.db->exec("UPDATE plan SET status=? WHERE id=?", {PlanStatus::Unloaded, ids.planId});
    const qint64 headers = f.count("jig_header");
    ReplanRequest request;
    request.positions = ReplanPositions::NotGood;
    request.partIds = ids.partIds;
    request.cell = cell;
    request.replacesPlanId = ids.planId;
    QCOMPARE(replanjig(*f.db, request).outcome, ReplanResult::Outcome::NothingLeft);
    QCOMPARE(f.count("jig_header"), headers);
    QVERIFY(f.plan(ids.planId).isNull("replaced_by"));
    QVERIFY(!UnloadAction::reworkNotPlannedMessage(ReplanResult::Outcome::NothingLeft)
                 .isEmpty());
}

void TestUnloadAction::reworkLeavesAPartMovedElsewhere_data()
{
    addEngineColumn();
    QTest::addColumn<int>("button");   // the stock cell's press, a StatusButton
    QTest::addColumn<QString>("status");
    addEngineRowsNamed("sent to rework", [](QTestData &row) {
        row << int(StatusButton::Rework) << QStringLiteral("Rework");
    });
    addEngineRowsNamed("scrapped", [](QTestData &row) {
        row << int(StatusButton::Scrap) << QStringLiteral("Rejected");
    });
}

// While the jig is in the line a stock cell sends the front bumper to rework, or scraps it,
// writing the same status an Unload would. The rear bumper then comes off NG and its rework
// goes back into the plan: the new jig holds the rear bumper only, and the front bumper and
// its demand stay as the stock cell left them, with no repaint of it filling that demand.
void TestUnloadAction::reworkLeavesAPartMovedElsewhere()
{
    QFETCH(Engine, engine);
    QFETCH(int, button);
    QFETCH(QString, status);
    Floor f(engine);
    const seed::JigIds ids = addBumperJig(f);
    const qint64 front = ids.partIds.at(0);
    QCOMPARE(pressAtStores(f, *f.db, StatusButton(button), front).outcome,
             StatusPress::Outcome::Booked);
    const QString moved = partState(f.part(front));
    QVERIFY2(moved.startsWith(status), qPrintable(moved));
    const qint64 onDemand = rowCount(*f.db, "jig_detail", "demand_id=?", {1500});

    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "1p"));
    QVERIFY(dialog.positions().at(0).result == UnloadResult::Kept);
    dialog.cycleResult(1);   // NG
    Answers answers;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QVERIFY(result.outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY2(answers.told.isEmpty(), qPrintable(answers.told.join('\n')));
    QCOMPARE(answers.asked, QStringList{UnloadAction::reworkQuestion()});
    QVERIFY(result.replan && result.replan->outcome == ReplanResult::Outcome::Planned);

    QStringList copied;
    for (const Row &r : f.db->query("SELECT code, status, demand_id FROM jig_detail "
                                    "WHERE jig_id=? ORDER BY id", {result.replan->jigId}))
        copied.append(QStringLiteral("%1 %2 %3").arg(r.text("code"), r.text("status"))
                          .arg(r.integer("demand_id")));
    QCOMPARE(copied, QStringList{"B200 Planned 1501"});
    QCOMPARE(partState(f.part(front)), moved);
    QCOMPARE(rowCount(*f.db, "jig_detail", "demand_id=?", {1500}), onDemand);
    QCOMPARE(slotsOf(*f.db, 1500).at(1), status);
}

void TestUnloadAction::batchUnload_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("checkedBefore");   // the first row's check pressed in the dialog
    addEngineRowsNamed("asked at Unload", [](QTestData &row) { row << false; });
    addEngineRowsNamed("checked in the dialog", [](QTestData &row) { row << true; });
}

void TestUnloadAction::batchUnload()
{
    QFETCH(Engine, engine);
    QFETCH(bool, checkedBefore);
    Floor f(engine);
    // 10 loaded (labelled), 4 loaded, and a position loaded with none.
    const seed::JigIds ids = addCountedJig(f, {10, 4, -1}, {true, false, true});
    // The first position's next step is kept for another route step only.
    f.db->insert("partsmessages", {{"message", "Wash first"}, {"location", location},
                                   {"route", 3}, {"code", "C0"}, {"exclusion", "Black"}});
    f.db->insert("partsmessages", {{"message", "Pack"}, {"location", location},
                                   {"route", 2}, {"code", "C1"}, {"exclusion", "All"}});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "batch"));
    setCounts(dialog, 0, 6, 2, 1);
    dialog.typeJigNumber("3");
    dialog.typeTrolleyNumber("4");
    const QString fewer = QStringLiteral("Less parts unloaded than loaded! -  10 were loaded you "
                                         "have entered  9 - mark the rest as empty?");
    if (checkedBefore) {
        QVERIFY(dialog.checkRow(0, [](const QString &) { return true; },
                                [](const QString &) {}));
    }

    Answers answers;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QVERIFY(result.outcome == UnloadAction::Outcome::Unloaded);
    QCOMPARE(answers.asked, checkedBefore ? QStringList() : QStringList{fewer});
    QVERIFY2(answers.told.isEmpty(), qPrintable(answers.told.join('\n')));

    const QList<qint64> &partIds = ids.partIds;
    for (const qint64 id : partIds) {
        const Row part = f.part(id);
        QCOMPARE(part.text("status"), QStringLiteral("Unloaded"));
        QCOMPARE(part.integer("jignum"), 3);
        QCOMPARE(part.integer("trolleynum"), 4);
    }
    // Counted history rows; only the good parts' row has no route step.
    QStringList history;
    for (const Row &r : f.history())
        history.append(historyLine(r));
    const QString u = user;
    QCOMPARE(history, (QStringList{
                          QStringLiteral("999 paintunload Unloaded %1 %2 - LINE1 6")
                              .arg(u).arg(partIds.at(0)),
                          QStringLiteral("999 paintunload Unloaded NG %1 %2 2 LINE1 2")
                              .arg(u).arg(partIds.at(0)),
                          QStringLiteral("999 paintunload Unloaded Rework %1 %2 2 LINE1 1")
                              .arg(u).arg(partIds.at(0)),
                          QStringLiteral("999 paintunload Unloaded %1 %2 - LINE1 4")
                              .arg(u).arg(partIds.at(1))}));
    // Finished good parts go to stock.
    const Recordset stock = f.db->query("SELECT * FROM stock");
    QCOMPARE(stock.size(), 1);
    const Row &s = stock.first();
    QCOMPARE(QStringList({s.text("code"), s.text("colour"), s.text("source"), s.text("status")}),
             (QStringList{"C0", colour, cell, "Unloaded"}));
    QCOMPARE(s.dateTime("created"), unloadedAt);
    QCOMPARE(s.integer("jig_detail_id"), partIds.at(0));
    QCOMPARE(s.integer("parts"), 6);
    // The counts; the rest of a position are its empty parts.
    const Recordset counts = f.db->query(
        "SELECT * FROM jig_detail_parts ORDER BY jig_detail_id");
    QCOMPARE(counts.size(), 2);
    const auto countsOf = [](const Row &r) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r.integer("loaded")).arg(r.integer("empty"))
            .arg(r.integer("p_ok")).arg(r.integer("p_ng")).arg(r.integer("p_rework"))
            .arg(r.integer("p_empty"));
    };
    QCOMPARE(countsOf(counts.at(0)), QStringLiteral("10 0 6 2 1 1"));
    QCOMPARE(countsOf(counts.at(1)), QStringLiteral("4 6 4 0 0 0"));
    // A label for each labelled position, whatever its counts; none written to a file.
    QCOMPARE(answers.printed, (QStringList{QStringLiteral("%1|C0 Grille 0 Flame Red")
                                               .arg(partIds.at(0)),
                                           QStringLiteral("%1|C2 Grille 2 Flame Red")
                                               .arg(partIds.at(2))}));
    QVERIFY(QDir(f.st.labelFolder()).entryList(QDir::Files).isEmpty());
    // The first position's next step, from any route step.
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown.first().size(), 1);
    QCOMPARE(answers.shown.first().first().partLine, QStringLiteral("Grille 0  Flame Red"));
    QCOMPARE(answers.shown.first().first().message, QStringLiteral("Wash first 1"));
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
    QVERIFY(answers.qualityHeadings.isEmpty() && answers.scraps.isEmpty());
}

void TestUnloadAction::batchCountsAreCheckedAtUnload_data()
{
    QTest::addColumn<QList<int>>("counts");   // OK, NG, Rework of the row loaded with 10
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("unloaded");
    const QString fewer = QStringLiteral("Less parts unloaded than loaded! -  10 were loaded you "
                                         "have entered  9 - mark the rest as empty?");
    const QString more = QStringLiteral("More parts unloaded than loaded! -  10 were loaded you "
                                        "have entered  11");
    QTest::newRow("fewer, Cancel") << QList<int>{6, 2, 1} << false << fewer << "" << false;
    QTest::newRow("more") << QList<int>{8, 2, 1} << true << "" << more << false;
    QTest::newRow("as loaded") << QList<int>{7, 2, 1} << false << "" << "" << true;
}

void TestUnloadAction::batchCountsAreCheckedAtUnload()
{
    QFETCH(QList<int>, counts);
    QFETCH(bool, answer);
    QFETCH(QString, asked);
    QFETCH(QString, told);
    QFETCH(bool, unloaded);
    Floor f;
    const seed::JigIds ids = addCountedJig(f, {4, 10}, {true, true});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "batch"));
    setCounts(dialog, 1, counts.at(0), counts.at(1), counts.at(2));

    Answers answers;
    answers.answer = answer;
    const UnloadAction::Result result = f.unload(dialog, answers);
    QCOMPARE(result.outcome == UnloadAction::Outcome::Unloaded, unloaded);
    QCOMPARE(answers.asked, asked.isEmpty() ? QStringList() : QStringList{asked});
    QCOMPARE(answers.told, told.isEmpty() ? QStringList() : QStringList{told});
    QCOMPARE(f.plan(ids.planId).integer("status"), unloaded ? 3 : 2);
    QCOMPARE(f.count("demand_audit"), unloaded ? 4 : 0);
    QCOMPARE(rowCount(*f.db, "jig_detail_parts", "p_ok IS NOT NULL"), unloaded ? 2 : 0);
    QCOMPARE(answers.printed.size(), unloaded ? 2 : 0);
}

void TestUnloadAction::batchMissingCountRow()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    const seed::JigIds ids = addCountedJig(f, {10, 4}, {true, true});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "batch"));
    // The second position's count row is gone since the jig was opened.
    f.db->exec("DELETE FROM jig_detail_parts WHERE jig_detail_id=?", {ids.partIds.at(1)});

    Answers answers;
    QVERIFY(f.unload(dialog, answers).outcome == UnloadAction::Outcome::Refused);
    QCOMPARE(answers.told,
             QStringList{UnloadAction::missingCountsMessage(ids.partIds.at(1), "C1")});
    QVERIFY(answers.told.first().startsWith(QStringLiteral("%1 - ").arg(ids.partIds.at(1))));
    QCOMPARE(f.plan(ids.planId).integer("status"), 2);
    QCOMPARE(f.part(ids.partIds.at(0)).text("status"), QStringLiteral("Loaded"));
    QCOMPARE(f.count("demand_audit"), 0);
    QCOMPARE(f.count("stock"), 0);
    QCOMPARE(rowCount(*f.db, "jig_detail_parts", "p_ok IS NOT NULL"), 0);
    QVERIFY(answers.printed.isEmpty() && answers.shown.isEmpty());
}

void TestUnloadAction::countedRowMovedBeforeTheOpeningIsLeft_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("change");
    addEngineRowsWith({"relabelled", "scrapped", "booked in"});
}

// While a counted jig was in the line a stock cell relabelled, scrapped or booked in the parts
// of its first position, as stock cells did before they refused counted positions; then the
// jig is opened. The dialog shows that position with its status and no counts to change, and
// the Unload leaves it as the stock cell left it: no status, counts, stock, history or label
// of it. The other position unloads with its counts.
void TestUnloadAction::countedRowMovedBeforeTheOpeningIsLeft()
{
    QFETCH(Engine, engine);
    QFETCH(QString, change);
    Floor f(engine);
    seed::addColour(*f.db, colour, "R1", "NA");
    const seed::JigIds ids = addCountedJig(f, {10, 10}, {true, true});
    const qint64 moved = ids.partIds.at(0);
    const qint64 other = ids.partIds.at(1);
    f.db->insert("partsmessages", {{"message", "Wash first"}, {"location", location},
                                   {"route", 2}, {"code", "C0"}, {"exclusion", "All"}});
    f.db->insert("partsmessages", {{"message", "Pack"}, {"location", location},
                                   {"route", 2}, {"code", "C1"}, {"exclusion", "All"}});
    const QString status = change == QLatin1String("relabelled") ? QStringLiteral("Mis-label")
        : change == QLatin1String("scrapped")                     ? QStringLiteral("Rejected")
                                                                   : QStringLiteral("Stores");
    f.db->update("jig_detail", moved, {{"status", status}});
    f.db->insert("demand_audit", {{"demand_id", 999}, {"location", "Stores"},
                                  {"status", status}, {"jig_detail_id", moved},
                                  {"line", "Stores"}, {"parts", 1}});
    QVERIFY(status != QLatin1String("Loaded"));
    const QString before = partState(f.part(moved));
    const qint64 itsHistory = rowCount(*f.db, "demand_audit", "jig_detail_id=?", {moved});

    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "batch"));
    const UnloadCountRow &kept = dialog.countRows().at(0);
    QVERIFY(kept.kept);
    QCOMPARE(shownCount(kept), status);
    // Its counts are not the operator's to give.
    dialog.showOneRow(0);
    dialog.raiseCount(0, UnloadDialogRules::Count::Ok);
    dialog.raiseCount(0, UnloadDialogRules::Count::Ng);
    QVERIFY(!dialog.oneRowView());
    QCOMPARE(QList<qint64>({kept.ok, kept.ng, kept.rework}), QList<qint64>({0, 0, 0}));
    QVERIFY(dialog.rowCheck(0).kind == UnloadDialogRules::RowCheck::Kind::Passes);
    QVERIFY(!dialog.checkRow(0, [](const QString &) { return true; }, [](const QString &) {}));
    QCOMPARE(shownCount(dialog.countRows().at(1)), QStringLiteral("10"));
    setCounts(dialog, 1, 7, 2, 1);
    dialog.typeJigNumber("3");

    Answers answers;
    QVERIFY(f.unload(dialog, answers).outcome == UnloadAction::Outcome::Unloaded);
    QVERIFY2(answers.told.isEmpty(), qPrintable(answers.told.join('\n')));
    QVERIFY(answers.asked.isEmpty());

    QCOMPARE(partState(f.part(moved)), before);
    QCOMPARE(f.part(moved).integer("jignum"), 0);
    QCOMPARE(rowCount(*f.db, "demand_audit", "jig_detail_id=?", {moved}), itsHistory);
    QCOMPARE(rowCount(*f.db, "stock", "jig_detail_id=?", {moved}), 0);
    QCOMPARE(countsOf(f, moved), QStringLiteral("10 0 - - - -"));
    // The other position as ever; the jig's next step is the first position's that came off.
    const Row unloaded = f.part(other);
    QCOMPARE(unloaded.text("status"), QStringLiteral("Unloaded"));
    QCOMPARE(unloaded.integer("jignum"), 3);
    QCOMPARE(countsOf(f, other), QStringLiteral("10 0 7 2 1 0"));
    QStringList history;
    for (const Row &r : f.db->query("SELECT * FROM demand_audit WHERE jig_detail_id=? "
                                    "ORDER BY id", {other}))
        history.append(historyLine(r));
    QCOMPARE(history, (QStringList{
                          QStringLiteral("999 paintunload Unloaded %1 %2 - LINE1 7")
                              .arg(user).arg(other),
                          QStringLiteral("999 paintunload Unloaded NG %1 %2 2 LINE1 2")
                              .arg(user).arg(other),
                          QStringLiteral("999 paintunload Unloaded Rework %1 %2 2 LINE1 1")
                              .arg(user).arg(other)}));
    const Recordset stock = f.db->query("SELECT * FROM stock");
    QCOMPARE(stock.size(), 1);
    QCOMPARE(stock.first().integer("jig_detail_id"), other);
    QCOMPARE(stock.first().integer("parts"), 7);
    QCOMPARE(answers.printed,
             QStringList{QStringLiteral("%1|C1 Grille 1 Flame Red").arg(other)});
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown.first().size(), 1);
    QCOMPARE(answers.shown.first().first().message, QStringLiteral("Pack 1"));
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
}

void TestUnloadAction::countedRowPressedWhileUnloading_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("scrap");
    addEngineRowsNamed("OK", [](QTestData &row) { row << false; });
    addEngineRowsNamed("Scrap", [](QTestData &row) { row << true; });
}

// A counted jig is open at the Unload when a stock cell presses "OK" or "Scrap" for its first
// position: the stock cell refuses the counted position and writes nothing, so the Unload
// finds the jig as it opened it and unloads the position with its counts.
void TestUnloadAction::countedRowPressedWhileUnloading()
{
    QFETCH(Engine, engine);
    QFETCH(bool, scrap);
    Floor f(engine);
    const seed::JigIds ids = addCountedJig(f, {10, 10}, {true, true});
    const qint64 first = ids.partIds.at(0);
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "batch"));

    auto other = f.st.openDb();
    const StatusPress pressed =
        pressAtStores(f, *other, scrap ? StatusButton::Scrap : StatusButton::OK, first);
    QCOMPARE(pressed.outcome, StatusPress::Outcome::NoPart);
    QCOMPARE(f.part(first).text("status"), QStringLiteral("Loaded"));
    QCOMPARE(f.count("demand_audit"), 0);

    Answers answers;
    QVERIFY(f.unload(dialog, answers).outcome == UnloadAction::Outcome::Unloaded);
    QCOMPARE(f.part(first).text("status"), QStringLiteral("Unloaded"));
    QCOMPARE(countsOf(f, first), QStringLiteral("10 0 10 0 0 0"));
    QCOMPARE(rowCount(*f.db, "demand_audit", "jig_detail_id=?", {first}), 1);
    QCOMPARE(rowCount(*f.db, "stock", "jig_detail_id=? AND parts=?", {first, 10}), 1);
    QCOMPARE(f.plan(ids.planId).integer("status"), 3);
}

// A count row recorded with fewer than no parts loaded would come off as -3 good parts: the
// Unload refuses the jig, naming the position, and writes nothing.
void TestUnloadAction::countedRowLoadedBelowNone()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    const seed::JigIds ids = addCountedJig(f, {10, -1}, {true, true});
    const qint64 damaged = ids.partIds.at(1);
    f.db->insert("jig_detail_parts", {{"jig_detail_id", damaged}, {"loaded", -3}, {"empty", 13}});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(ids, "batch"));

    Answers answers;
    QVERIFY(f.unload(dialog, answers).outcome == UnloadAction::Outcome::Refused);
    QCOMPARE(answers.told,
             QStringList{QStringLiteral("Position 2 of jig J100, part %1 C1, is recorded with -3 "
                                        "parts loaded, which cannot be, so the jig has not been "
                                        "unloaded. Please have its count put right.")
                             .arg(damaged)});
    QVERIFY(answers.asked.isEmpty() && answers.printed.isEmpty() && answers.shown.isEmpty());
    QCOMPARE(f.plan(ids.planId).integer("status"), 2);
    for (const qint64 id : ids.partIds)
        QCOMPARE(f.part(id).text("status"), QStringLiteral("Loaded"));
    QCOMPARE(f.count("demand_audit"), 0);
    QCOMPARE(f.count("stock"), 0);
    QCOMPARE(rowCount(*f.db, "jig_detail_parts", "p_ok IS NOT NULL"), 0);
}

void TestUnloadAction::failureHalfWayLeavesNothing()
{
    QFETCH(Engine, engine);
    Floor f(engine);
    const PositionJig jig(f);
    // The history takes one row per part and word: the front bumper has one already, so the
    // Unload's history statement fails after its plan, slot, part and question rows.
    f.db->exec("CREATE UNIQUE INDEX test_once ON demand_audit (jig_detail_id, status)");
    f.db->insert("demand_audit", {{"jig_detail_id", jig.ids.partIds.first()},
                                  {"status", "Unloaded"}, {"location", "earlier"}});
    UnloadDialogRules dialog(*f.db, cell);
    dialog.open(f.pickOf(jig.ids, "1p"));
    jig.setResults(dialog);
    QStringList before;
    for (const qint64 id : jig.ids.partIds)
        before.append(partState(f.part(id)));

    Answers answers;
    QVERIFY_THROWS_EXCEPTION(Fault, f.unload(dialog, answers));

    QCOMPARE(f.plan(jig.ids.planId).integer("status"), 2);
    QCOMPARE(f.plan(jig.ids.planId).dateTime("fcastout"), loadedAt.addSecs(90 * 60));
    QStringList after;
    for (const qint64 id : jig.ids.partIds)
        after.append(partState(f.part(id)));
    QCOMPARE(after, before);
    for (const qint64 d : PositionJig::demands)
        QCOMPARE(slotsOf(*f.db, d), (QStringList{"p1", "p2", "p3", "p4"}));
    QCOMPARE(f.count("demand_audit"), 1);
    QCOMPARE(f.count("qc_audit"), 0);
    QVERIFY(!QFile::exists(f.labelFile(jig.ids.partIds.first())));
    QVERIFY(answers.scraps.isEmpty() && answers.shown.isEmpty() && answers.asked.isEmpty());
    // The connection goes on working after the failure.
    f.db->exec("DROP INDEX test_once");
    QVERIFY(f.unload(dialog, answers).outcome == UnloadAction::Outcome::Unloaded);
}

QTEST_MAIN(TestUnloadAction)
#include "tst_unloadaction.moc"
