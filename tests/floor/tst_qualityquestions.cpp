/*
 * Tests finding the open quality questions for a part, asking them through an asker callback, and
 * writing the resulting audit rows. Each test seeds qcmessages rows, pins the Clock to 16:00 on a
 * fixed day, and queries for the part from bumper() in the unloading() context unless it changes
 * one. ScriptedAsker takes the dialog's place by replaying set answers and recording each heading
 * and question list it is shown. The last test drives the real dialog through ModalScript. askqc
 * only returns audit rows; they reach qc_audit when writeQcAudit runs, inside whatever transaction
 * the caller holds.
 */
#include "teststation.h"

#include "platform/clock.h"
#include "floor/qualitydialogasker.h"
#include "floor/qualityquestions.h"

#include <QLabel>
#include <QTest>

namespace {

const QString location = QStringLiteral("Paint line 1 unload");
const QDate today(2024, 3, 5);

// Inserts one question row; an invalid QVariant for closedate stores no close date, and the
// location defaults to the unloading location.
void addQuestion(Db &db, const QString &message, const QString &code, qint64 route,
                 const QString &exclusion, const QVariant &closedate,
                 const QString &where = location)
{
    db.insert(QStringLiteral("qcmessages"), {{"message", message}, {"closedate", closedate},
                                              {"location", where}, {"route", route},
                                              {"code", code}, {"exclusion", exclusion}});
}

// Wall-clock time a number of days from the fixed test day, at the given hour and minute.
QDateTime at(int days, int hour, int minute = 0)
{
    return wallClock(today.addDays(days), QTime(hour, minute));
}

// The moment the tests run at (a station's clock is released when it is made).
QDateTime now()
{
    return at(0, 16);
}

// An open question: closes next week.
QDateTime open()
{
    return at(7, 0);
}

// The seeded questions match this part's code, route and colour. partId 501 and demandId 1500 come
// back in the audit as jig_detail_id and demand_id.
QualityPart bumper()
{
    QualityPart p;
    p.partId = 501;
    p.code = QStringLiteral("B100");
    p.description = QStringLiteral("Front bumper");
    p.colour = QStringLiteral("Flame Red");
    p.route = 3;
    p.demandId = 1500;
    return p;
}

// The context lists questions route first, then colour, for LINE1 with the named user recorded on
// each audit row.
QualityContext unloading()
{
    return {location, MessageOrder::RouteThenColour, QStringLiteral("LINE1"),
            QStringLiteral("Ann Smith - 0042")};
}

// Answers each dialog from `answers` in turn and notes the questions it was shown.
struct ScriptedAsker
{
    QList<bool> answers;
    QList<QStringList> shown;
    QStringList headings;

    // The lambda captures this, so the ScriptedAsker must outlive the askqc call that uses it.
    QualityAsker asker()
    {
        return [this](const QString &heading, const QStringList &questions) {
            headings.append(heading);
            shown.append(questions);
            // The current dialog's index is shown.size() - 1 because its list was just appended; a
            // dialog beyond the scripted answers counts as not confirmed.
            return answers.value(shown.size() - 1, false);
        };
    }
};

} // namespace

class TestQualityQuestions : public QObject
{
    Q_OBJECT
private slots:
    // Releases the pin after every test so a pinned time never leaks into the next one.
    void cleanup() { Clock::release(); }

    void mostSpecificStepWins_data();
    void mostSpecificStepWins();
    void closeDateIsMidnightOfToday_data();
    void closeDateIsMidnightOfToday();
    void assemblyLooksUpWithoutRoute_data() { addEngineColumn(); addEngineRows(); }
    void assemblyLooksUpWithoutRoute();
    void everyQuestionMustBeConfirmed_data();
    void everyQuestionMustBeConfirmed();
    void auditRowsBelongToTheCallersAction_data() { addEngineColumn(); addEngineRows(); }
    void auditRowsBelongToTheCallersAction();
    void quoteIsJustAValue_data() { addEngineColumn(); addEngineRows(); }
    void quoteIsJustAValue();
    void dialogAskerFillsTheDialogAndCloseBoxFails();
};

// Each digit seeds two questions for that step; "none" seeds nothing because its letters have no
// digit value above 0.
void TestQualityQuestions::mostSpecificStepWins_data()
{
    // Which of the four steps have questions: (route, colour), (route, All), (0, colour),
    // (0, All). The first step with any is asked alone.
    addEngineColumn();
    QTest::addColumn<QString>("present");
    addEngineRowsWith({"1234", "234", "34", "4", "24", "13", "none"});
}

void TestQualityQuestions::mostSpecificStepWins()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, present);
    TestStation ts(engine);
    Clock::pin(now());
    auto db = ts.openDb();
    const QualityPart part = bumper();
    for (const QChar step : present) {
        const int n = step.digitValue();
        if (n < 1)
            continue;
        // Steps 1 and 2 use the part's route and steps 3 and 4 route 0; odd steps use the part's
        // colour and even ones "All". Step 3, for example, is route 0 with colour Flame Red.
        const qint64 route = n <= 2 ? part.route : 0;
        const QString exclusion = n % 2 == 1 ? part.colour : QStringLiteral("All");
        addQuestion(*db, QStringLiteral("step %1 a").arg(n), part.code, route, exclusion, open());
        addQuestion(*db, QStringLiteral("step %1 b").arg(n), part.code, route, exclusion, open());
    }
    // Never asked: another location, code, route or colour, or a closed question.
    addQuestion(*db, "other place", part.code, part.route, "All", open(), "Paint line 2 unload");
    addQuestion(*db, "other code", "B200", part.route, "All", open());
    addQuestion(*db, "other route", part.code, 2, "All", open());
    addQuestion(*db, "other colour", part.code, part.route, "Black", open());
    // Closed at noon yesterday, before today's midnight, so it is past even though it matches on
    // every field.
    addQuestion(*db, "closed", part.code, part.route, part.colour, at(-1, 12));

    const QStringList questions = openQuestions(*db, unloading(), part);

    if (present == QLatin1String("none")) {
        QVERIFY2(questions.isEmpty(), qPrintable(questions.join(", ")));
    } else {
        // Only the first listed step's pair is expected; for "234" that is "step 2 a" and "step 2
        // b", and steps 3 and 4 are not asked.
        const int first = present.at(0).digitValue();
        QCOMPARE(questions, QStringList({QStringLiteral("step %1 a").arg(first),
                                         QStringLiteral("step %1 b").arg(first)}));
    }
}

// A question stays open only when its close date is after midnight at the start of today. 00:00
// today and 23:59 yesterday are not asked, 00:01 today is asked, and a missing close date is never
// asked. There are six cases for each of the two engines.
void TestQualityQuestions::closeDateIsMidnightOfToday_data()
{
    addEngineColumn();
    QTest::addColumn<QDateTime>("closedate");
    QTest::addColumn<bool>("asked");
    // The clock stands at 16:00: a question closing at 14:00 today is asked all day.
    const QList<std::tuple<const char *, QDateTime, bool>> cases = {
        {"today 00:00", at(0, 0), false},       {"today 00:01", at(0, 0, 1), true},
        {"today 14:00", at(0, 14), true},       {"yesterday 23:59", at(-1, 23, 59), false},
        {"tomorrow", at(1, 0), true},           {"no close date", QDateTime(), false}};
    for (const auto engine : {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
        for (const auto &[name, closedate, asked] : cases) {
            QTest::addRow("%s %s", qPrintable(TestStation::engineName(engine)), name)
                << engine << closedate << asked;
        }
    }
}

void TestQualityQuestions::closeDateIsMidnightOfToday()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QDateTime, closedate);
    QFETCH(bool, asked);
    TestStation ts(engine);
    Clock::pin(now());
    auto db = ts.openDb();
    const QualityPart part = bumper();
    addQuestion(*db, "clips", part.code, part.route, part.colour,
                closedate.isValid() ? QVariant(closedate) : QVariant());

    QCOMPARE(openQuestions(*db, unloading(), part).size(), asked ? 1 : 0);
}

void TestQualityQuestions::assemblyLooksUpWithoutRoute()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    Clock::pin(now());
    auto db = ts.openDb();
    // The assembly screens keep their questions under the cell and ask them on any route.
    QualityPart part = bumper();
    part.route = 0;
    addQuestion(*db, "fit check", part.code, 2, part.colour, open(), "ASSY1");
    addQuestion(*db, "any colour", part.code, 4, "All", open(), "ASSY1");
    // With ColourOnly the stored routes 2 and 4 do not stop either question matching the route-0
    // part; the colour-specific one is asked and the "All" one is not.
    const QualityContext assembly{"ASSY1", MessageOrder::ColourOnly, "ASSY1", "Bob"};

    ScriptedAsker script{{true}};
    const QualityOutcome outcome = askqc(*db, assembly, part, script.asker());

    QVERIFY(outcome.passed);
    QCOMPARE(script.shown, QList<QStringList>({{"fit check"}}));
    QCOMPARE(outcome.audit.size(), 1);
    // The audit row keeps the part's route of 0 and the context's line, ASSY1.
    QCOMPARE(outcome.audit.first().route, 0);
    QCOMPARE(outcome.audit.first().line, QStringLiteral("ASSY1"));
}

// At most ten questions go in one dialog: eleven are split 10 + 1. When the first dialog is not
// confirmed the second is never shown. No questions means no dialog and a pass.
void TestQualityQuestions::everyQuestionMustBeConfirmed_data()
{
    addEngineColumn();
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QList<int>>("dialogs");   // questions per dialog shown
    QTest::addColumn<bool>("passed");
    for (const auto engine : {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
        const QString e = TestStation::engineName(engine);
        QTest::addRow("%s eleven, both confirmed", qPrintable(e))
            << engine << 11 << QList<bool>{true, true} << QList<int>{10, 1} << true;
        QTest::addRow("%s eleven, second not", qPrintable(e))
            << engine << 11 << QList<bool>{true, false} << QList<int>{10, 1} << false;
        QTest::addRow("%s eleven, first not", qPrintable(e))
            << engine << 11 << QList<bool>{false, true} << QList<int>{10} << false;
        QTest::addRow("%s ten, one dialog", qPrintable(e))
            << engine << 10 << QList<bool>{true} << QList<int>{10} << true;
        QTest::addRow("%s none, no dialog", qPrintable(e))
            << engine << 0 << QList<bool>{} << QList<int>{} << true;
    }
}

void TestQualityQuestions::everyQuestionMustBeConfirmed()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, count);
    QFETCH(QList<bool>, answers);
    QFETCH(QList<int>, dialogs);
    QFETCH(bool, passed);
    TestStation ts(engine);
    Clock::pin(now());
    auto db = ts.openDb();
    const QualityPart part = bumper();
    QStringList kept;
    for (int n = 1; n <= count; ++n) {
        kept.append(QStringLiteral("question %1").arg(n));
        addQuestion(*db, kept.last(), part.code, part.route, part.colour, open());
    }

    ScriptedAsker script{answers};
    const QualityOutcome outcome = askqc(*db, unloading(), part, script.asker());

    QCOMPARE(outcome.passed, passed);
    QList<int> sizes;
    QStringList asked;
    for (const QStringList &shown : script.shown) {
        sizes.append(int(shown.size()));
        asked += shown;
    }
    QCOMPARE(sizes, dialogs);
    // The questions shown, joined across dialogs, are a leading part of the seeded order; after a
    // refusal the rest are not shown.
    QCOMPARE(asked, kept.mid(0, asked.size()));
    for (const QString &heading : script.headings)
        QCOMPARE(heading, QStringLiteral("B100  Front bumper  Flame Red"));
    QStringList recorded;
    for (const QcAuditRow &r : outcome.audit)
        recorded.append(r.question);
    // The audit lists every question only when the whole ask passed; any refusal leaves it empty.
    QCOMPARE(recorded, passed ? kept : QStringList());
    // askqc never writes to qc_audit itself; that is left to writeQcAudit.
    QCOMPARE(db->query("SELECT id FROM qc_audit").size(), 0);
}

void TestQualityQuestions::auditRowsBelongToTheCallersAction()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    Clock::pin(now());
    auto db = ts.openDb();
    QualityPart part = bumper();
    addQuestion(*db, "clips", part.code, part.route, part.colour, open());
    addQuestion(*db, "gloss", part.code, part.route, part.colour, open());
    ScriptedAsker script{{true}};
    const QualityOutcome outcome = askqc(*db, unloading(), part, script.asker());
    QVERIFY(outcome.passed);

    {
        // An action that fails after the questions leaves no record of them.
        Transaction abandoned(*db);
        writeQcAudit(*db, outcome.audit);
    }
    QCOMPARE(db->query("SELECT id FROM qc_audit").size(), 0);

    Transaction tx(*db);
    writeQcAudit(*db, outcome.audit);
    tx.commit();
    const Recordset rows = db->query("SELECT * FROM qc_audit ORDER BY id");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).text("question"), QStringLiteral("clips"));
    QCOMPARE(rows.at(1).text("question"), QStringLiteral("gloss"));
    const Row &r = rows.at(0);
    QCOMPARE(r.integer("demand_id"), 1500);
    // The stored location is "paintunload", not the context's location text.
    QCOMPARE(r.text("location"), QStringLiteral("paintunload"));
    QCOMPARE(r.text("status"), QStringLiteral("QC check"));
    QCOMPARE(r.text("user_id"), QStringLiteral("Ann Smith - 0042"));
    QCOMPARE(r.integer("jig_detail_id"), 501);
    // The timestamp is the pinned clock time.
    QCOMPARE(r.dateTime("timestamp"), now());
    QCOMPARE(r.integer("route_sequence"), 3);
    QCOMPARE(r.text("line"), QStringLiteral("LINE1"));
    QCOMPARE(r.integer("parts"), 1);
    QCOMPARE(r.text("description"), QStringLiteral("Front bumper"));
    QCOMPARE(r.text("colour"), QStringLiteral("Flame Red"));

    // A part without a real demand (the status-change screen) is recorded without one.
    part.demandId.reset();
    ScriptedAsker again{{true}};
    writeQcAudit(*db, askqc(*db, unloading(), part, again.asker()).audit);
    const Recordset all = db->query("SELECT * FROM qc_audit ORDER BY id");
    // Two rows from the committed write plus two from this ask; the last has a null demand_id
    // because the part's demand was reset.
    QCOMPARE(all.size(), 4);
    QVERIFY(all.at(3).isNull("demand_id"));
}

void TestQualityQuestions::quoteIsJustAValue()
{
    QFETCH(TestStation::Engine, engine);
    TestStation ts(engine);
    Clock::pin(now());
    auto db = ts.openDb();
    QualityPart part = bumper();
    // The quotes in code and colour must be matched as ordinary characters: only "quoted" is
    // asked, and the colour is stored unchanged.
    part.code = QStringLiteral("B'100");
    part.colour = QStringLiteral("Hunter's Green' OR '1'='1");
    addQuestion(*db, "quoted", part.code, part.route, part.colour, open());
    addQuestion(*db, "not this", "B100", part.route, "All", open());

    ScriptedAsker script{{true}};
    const QualityOutcome outcome = askqc(*db, unloading(), part, script.asker());
    writeQcAudit(*db, outcome.audit);

    QCOMPARE(script.shown, QList<QStringList>({{"quoted"}}));
    QCOMPARE(db->query("SELECT colour FROM qc_audit").first().text("colour"), part.colour);
}

void TestQualityQuestions::dialogAskerFillsTheDialogAndCloseBoxFails()
{
    TestStation ts;
    Clock::pin(now());
    auto db = ts.openDb();
    const QualityPart part = bumper();
    // Twelve questions need two dialogs per ask, with 10 and 2 lines.
    for (int n = 1; n <= 12; ++n)
        addQuestion(*db, QStringLiteral("question %1").arg(n), part.code, part.route,
                    part.colour, open());
    ModalScript script;
    QStringList seen;
    // The dialog shows a "Confirm" for each question it was given.
    auto shown = [](QDialog *d) {
        int n = 0;
        // Counts visible Confirm buttons, Command1_0 to Command1_9; the dialog never has more than
        // ten.
        while (n < 10 && control<QWidget>(d, QStringLiteral("Command1_%1").arg(n))->isVisible())
            ++n;
        return n;
    };
    auto confirmAll = [&](QDialog *d) {
        seen.append(d->findChild<QLabel *>("Label1")->text());
        for (int k = 0; k < shown(d); ++k) {
            seen.append(d->findChild<QLabel *>(QStringLiteral("Label5_%1").arg(k))->text());
            ModalScript::click(d, QStringLiteral("Command1_%1").arg(k));
        }
        // Command2 is clicked only after every shown line has been confirmed.
        ModalScript::click(d, "Command2");
    };
    script.expect(confirmAll);
    // Every line confirmed, then the window closed without "OK".
    script.expect([&](QDialog *d) {
        for (int k = 0; k < shown(d); ++k)
            ModalScript::click(d, QStringLiteral("Command1_%1").arg(k));
        d->close();
    });
    script.expect(confirmAll);
    script.expect(confirmAll);

    // First ask: the first dialog is confirmed in full, the second is closed by its window, so the
    // ask fails with no audit rows.
    const QualityOutcome closed =
        askqc(*db, unloading(), part, qualityDialogAsker(ts.settings()));
    QVERIFY(!closed.passed);
    QVERIFY(closed.audit.isEmpty());
    // Second ask: both dialogs are confirmed, giving one audit row per question.
    const QualityOutcome confirmed =
        askqc(*db, unloading(), part, qualityDialogAsker(ts.settings()));
    QVERIFY(confirmed.passed);
    QCOMPARE(confirmed.audit.size(), 12);
    // All four scripted dialogs were used and no other modal window appeared.
    QCOMPARE(script.pending(), 0);
    QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(", ")));
    // The first part: ten questions confirmed, then the last two closed. The second: all.
    QStringList firstTen{"B100  Front bumper  Flame Red"};
    for (int n = 1; n <= 10; ++n)
        firstTen.append(QStringLiteral("question %1").arg(n));
    const QStringList all =
        firstTen + QStringList{"B100  Front bumper  Flame Red", "question 11", "question 12"};
    // The closed dialog records no text, so the text seen is the first ask's ten-question dialog
    // followed by both dialogs of the second ask.
    QCOMPARE(seen, firstTen + all);
}

QTEST_MAIN(TestQualityQuestions)
#include "tst_qualityquestions.moc"
