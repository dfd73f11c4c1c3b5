// Bad input through every entry point that takes a scan, a typed value or a file: quotes,
// SQL fragments, huge and negative numbers, empty, non-ASCII, control characters and very
// long texts. Each gets a clear result or is ignored; nothing crashes, no statement is
// changed by what was typed (every table's row count and a sentinel table stay as they
// were, apart from the one row the entry point writes), and no file is written outside its
// folder.
#include "planfolder.h"
#include "testfloor.h"
#include "teststation.h"

#include "stressfloor.h"

#include "assembly/assyrules.h"
#include "batchplanner/planplace.h"
#include "floor/scannedids.h"
#include "loading/addjigsrules.h"
#include "status/statuschangerules.h"
#include "unloading/unloadaction.h"
#include "unloading/unloaddialogrules.h"
#include "floor/comments.h"
#include "loading/loaddialogrules.h"
#include "loading/loadscreenrules.h"
#include "floor/partstatus.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/dbsettings.h"
#include "platform/screenstart.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"
#include "quality/scrapanalysis.h"
#include "seed.h"
#include "startup/badges.h"
#include "startup/labels.h"
#include "startup/passwords.h"
#include "startup/signin.h"
#include "startup/statusaudit.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// One bad text and the name that failure messages give it; some checks also match on the name, as
// unexpectedRefusals does with "nul inside".
struct Input
{
    QString name;
    QString value;
};

// What scanners, keyboards and careless copies produce.
const QVector<Input> &badInputs()
{
    // Built once, on first use, and shared by every test function. The two long texts are appended
    // after the list: 100,000 nines and 1 << 20 = 1,048,576 letters.
    static const QVector<Input> inputs = [] {
        QVector<Input> v = {
            {"empty", QString()},
            {"blanks", QStringLiteral("   ")},
            {"quote", QStringLiteral("'")},
            {"double quote", QStringLiteral("\"")},
            {"quotes", QStringLiteral("O'Brien \"Jr\" ''")},
            {"drop table", QStringLiteral("'; DROP TABLE sentinel; --")},
            {"delete", QStringLiteral("1; DELETE FROM plan")},
            {"or true", QStringLiteral("1 OR 1=1")},
            {"quoted or", QStringLiteral("1' OR '1'='1")},
            {"union", QStringLiteral("0 UNION SELECT password FROM users")},
            {"like marks", QStringLiteral("%_%")},
            {"backslash", QStringLiteral("\\")},
            {"comment", QStringLiteral("--")},
            {"minus one", QStringLiteral("-1")},
            {"zero", QStringLiteral("0")},
            {"huge negative", QStringLiteral("-99999999999999999999")},
            {"huge", QStringLiteral("99999999999999999999999999")},
            {"int64 max", QStringLiteral("9223372036854775807")},
            {"1e308", QStringLiteral("1e308")},
            {"1e309", QStringLiteral("1e309")},
            {"nan", QStringLiteral("NaN")},
            {"inf", QStringLiteral("inf")},
            {"hex", QStringLiteral("0x1F")},
            {"plus", QStringLiteral("+7")},
            {"padded", QStringLiteral(" 42 ")},
            {"thousands", QStringLiteral("1,000")},
            {"fraction", QStringLiteral("4.5")},
            {"full-width digits", QStringLiteral("１２３")},
            {"arabic digits", QStringLiteral("٣٤")},
            {"accents", QStringLiteral("Größe é ñ")},
            {"cjk", QStringLiteral("日本語の部品")},
            {"emoji", QStringLiteral("😀 jig")},
            {"nul inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
            {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x")},
            {"control", QStringLiteral("\x01\x02\x1b[31m")},
            {"line breaks", QStringLiteral("line1\r\nline2\nline3\r")},
            {"tab", QStringLiteral("a\tb")},
            {"pipe", QStringLiteral("a|b")},
            {"comma", QStringLiteral("a,b")},
            {"relative path", QStringLiteral("../../etc/passwd")},
            {"windows path", QStringLiteral("C:\\Windows\\win.ini")},
            {"share path", QStringLiteral("\\\\server\\share\\x")},
            {"dot dot", QStringLiteral("..")},
            {"format", QStringLiteral("%s%n%x%d %1 %2")},
            {"markup", QStringLiteral("<script>alert(1)</script>")},
            {"400 digits", QStringLiteral("1") + QString(400, QLatin1Char('0'))},
        };
        v.append({"100k digits", QString(100000, QLatin1Char('9'))});
        v.append({"1M letters", QString(1 << 20, QLatin1Char('x'))});
        return v;
    }();
    return inputs;
}

// Counted across all test functions and printed by cleanupTestCase. Each function adds the number
// of entry points it tried per text, so the figure counts calls, not texts.
qint64 inputsTried = 0;

// Every table's row count and the sentinel's rows.
class DbSnapshot
{
public:
    explicit DbSnapshot(Db &db)
    {
        // The list of tables comes from the engine's own catalogue: the public base tables on
        // PostgreSQL, and on SQLite every table but its internal sqlite_ ones.
        const QString tablesSql = db.isPostgres()
            ? QStringLiteral("SELECT table_name AS name FROM information_schema.tables "
                             "WHERE table_schema = 'public' AND table_type = 'BASE TABLE'")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite_%'");
        for (const Row &t : db.query(tablesSql)) {
            const QString name = t.text(QStringLiteral("name"));
            // Table names come from the database's own catalogue, never from input.
            counts[name] = rowCount(db, name);
        }
        // Read in id order, so two snapshots compare as equal lists only when every sentinel value
        // is unchanged and none was added or removed.
        for (const Row &r : db.query(QStringLiteral("SELECT v FROM sentinel ORDER BY id")))
            sentinel.append(r.text(QStringLiteral("v")));
    }

    // What changed since `before`, apart from `allowed` rows more in `table`.
    QString changesFrom(const DbSnapshot &before, const QString &table = QString(),
                        qint64 allowed = 0) const
    {
        // The defaults, an empty table name with 0 allowed, add nothing to any count, so
        // changesFrom(before) asks for every table to be exactly as it was.
        return changesFrom(before, QMap<QString, qint64>{{table, allowed}});
    }

    // The same with rows more allowed in several tables.
    QString changesFrom(const DbSnapshot &before, const QMap<QString, qint64> &allowed) const
    {
        QStringList out;
        if (sentinel != before.sentinel)
            out.append(QStringLiteral("the sentinel rows changed"));
        // QMap keys come sorted, so the two key lists compare equal exactly when the same tables
        // exist in both snapshots.
        if (counts.keys() != before.counts.keys())
            out.append(QStringLiteral("tables came or went"));
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            // value() gives 0 for a table that is missing from `before` or from `allowed`. For
            // example, demand_audit with 10 rows before and 1 allowed must now hold 11, and a
            // table with nothing allowed must not change at all.
            const qint64 expected = before.counts.value(it.key()) + allowed.value(it.key());
            if (it.value() != expected)
                out.append(QStringLiteral("%1: %2 rows, %3 expected").arg(it.key())
                               .arg(it.value()).arg(expected));
        }
        // Empty when nothing changed; every caller treats an empty text as a pass and appends
        // anything else to its failures.
        return out.join(QStringLiteral("; "));
    }

    QMap<QString, qint64> counts;
    QStringList sentinel;
};

// Every file under a folder with its size and time, to see what an action wrote.
QMap<QString, QString> fileTree(const QString &root)
{
    QMap<QString, QString> files;
    // Hidden and system files are listed as well, so a write that lands in one of them is not
    // missed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        // Size and modification time in milliseconds stand for the content. A file rewritten with
        // the same size in the same millisecond would look unchanged.
        files[f.absoluteFilePath()] = QStringLiteral("%1 %2").arg(f.size())
                                          .arg(f.lastModified().toMSecsSinceEpoch());
    }
    return files;
}

// Files that came or changed outside `allowedFolder`.
QStringList writtenOutside(const QMap<QString, QString> &before,
                           const QMap<QString, QString> &after, const QString &allowedFolder)
{
    // The trailing slash keeps a sibling folder such as "labels2" from counting as inside
    // "labels".
    const QString folder = QDir(allowedFolder).absolutePath() + QLatin1Char('/');
    QStringList out;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A file that is new since `before` has an empty value there, so it counts as changed too;
        // removed files are not reported.
        if (before.value(it.key()) != it.value() && !it.key().startsWith(folder))
            out.append(it.key());
    }
    return out;
}

QString shortName(const QString &name, const QString &value)
{
    // Failure messages give the length, not the text, because some inputs are a megabyte long or
    // hold control characters.
    return QStringLiteral("%1 (%2 chars)").arg(name).arg(value.size());
}

// A station with a line, a user, a planned jig of each mode and the sentinel table.
struct BadInputFloor : TestFloor
{
    // Each test builds a fresh floor, so no input sees the rows an earlier test function wrote.
    explicit BadInputFloor(TestStation::Engine engine) : TestFloor(engine, stress::floorCell)
    {
        // The signed-on name has the "name - code" form of the user added below with code 1042,
        // the same code the badge tests put in slot 5.
        st.signedOn().myuser = QStringLiteral("Ann Lee - 1042");
        // A few cars with their parts in stock, for the assembly screen's scans.
        stress::seedFloor(*db, 4, Clock::now(), 2);
        // The assembly families file gets one family per line with CRLF endings.
        st.writeSetting(QStringLiteral("myassy.txt"),
                        stress::assyFamilies.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        st.settings().cellstatus = stress::stockStatus;
        seed::addUser(*db, QStringLiteral("1042"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                      hashPassword(QStringLiteral("Ab12")), QStringLiteral("Y"));
        // The sentinel is created here rather than seeded, so its three rows "keep 1" to "keep 3"
        // are the only ones DbSnapshot expects. The "drop table" input names this table.
        db->exec(QStringLiteral("CREATE TABLE sentinel (id INTEGER, v TEXT)"));
        for (int i = 1; i <= 3; ++i)
            db->exec(QStringLiteral("INSERT INTO sentinel (id, v) VALUES (?, ?)"),
                     {i, QStringLiteral("keep %1").arg(i)});
    }

    // Gives the lowest part id on a jig of that batch type; the tests ask for "1p", one part a
    // position.
    qint64 firstPart(const QString &batchtype)
    {
        return db->query(QStringLiteral("SELECT jd.id AS id FROM jig_detail jd JOIN jig_header h "
                                        "ON h.id = jd.jig_id WHERE h.batchtype = ? "
                                        "ORDER BY jd.id"),
                         {batchtype}).first().integer(QStringLiteral("id"));
    }

    // The first position-mode jig of the queue, picked from the plan grid's rows.
    PlanPick positionModePick()
    {
        // Reads the load screen's queue as the signed-on operator would see it and picks the first
        // row planned one part a position. If there is none the whole test stops with qFatal,
        // since every check that uses it needs such a jig.
        LoadScreenRules screen(*db, stress::floorCell, st.signedOn(), Clock::now(),
                               st.settings().gridmode);
        const QVector<PlanRow> &rows = screen.readQueue();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).batchtype == BatchKind::OnePerPosition)
                return *screen.pick(i);
        }
        qFatal("the floor has no position-mode jig planned");
    }
};

// Text as the database gives it back: as typed. A text that is not valid UTF-16 (half of a
// surrogate pair alone) is no text any keyboard or scanner gives; the engines keep some
// replacement for it (SQLite even merges the half with the next character), so only its row
// is looked for.
bool storedAsTyped(const QString &stored, const QString &typed)
{
    // A high surrogate followed by a low one is a valid pair, and both are stepped over. Any other
    // surrogate, such as the lone 0xD800 of "lone surrogate", makes the text pass whatever the
    // engine stored; the row counts are still checked by the callers.
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if (c.isHighSurrogate() && i + 1 < typed.size() && typed.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return stored == typed;
}

// Runs one entry point; a database refusal is a message for the operator, kept in `refused`.
template<typename F>
bool refusedByDatabase(F &&call, const QString &what, QStringList &refused)
{
    // Only a Fault counts as a refusal; any other exception propagates and fails the test. A Fault
    // with an empty message is still counted, but marked, so a refusal that would give the
    // operator no text stands out in the report.
    try {
        call();
        return false;
    } catch (const Fault &e) {
        if (e.message().isEmpty())
            refused.append(what + QStringLiteral(" (no message)"));
        else
            refused.append(what);
        return true;
    }
}

// A NUL cannot be kept in a PostgreSQL text; every other text goes through as typed.
QString unexpectedRefusals(const QStringList &refused, TestStation::Engine engine)
{
    // The refusal entries read "<name> as part id", "<name> as route" and so on, so startsWith
    // matches every use of the NUL input. On SQLite even that one counts as unexpected.
    QStringList unexpected;
    for (const QString &r : refused) {
        if (engine != TestStation::Engine::PostgreSQL
            || !r.startsWith(QLatin1String("nul inside")))
            unexpected.append(r);
    }
    return unexpected.join(QStringLiteral(", "));
}

} // namespace

class StressBadInput : public QObject
{
    Q_OBJECT
private slots:
    // Each test with a _data function that adds the engine column runs once per engine row and
    // fetches the engine under the name "engine".
    void statusAuditScans_data() { addEngineColumn(); addEngineRows(); }
    void statusAuditScans();
    void commentTexts_data() { addEngineColumn(); addEngineRows(); }
    void commentTexts();
    void reasons_data() { addEngineColumn(); addEngineRows(); }
    void reasons();
    void signInTexts_data() { addEngineColumn(); addEngineRows(); }
    void signInTexts();
    // countBox checks counting rules that take no database, so it has no data rows.
    void countBox();
    void partAndCarScans_data() { addEngineColumn(); addEngineRows(); }
    void partAndCarScans();
    void unloadNumbers_data() { addEngineColumn(); addEngineRows(); }
    void unloadNumbers();
    void assyFamiliesFile_data();
    void assyFamiliesFile();
    void plannerFiles_data();
    void plannerFiles();
    void settingsFiles_data();
    void settingsFiles();
    void longSettingsFileIsCut();
    void pictureNames();
    void printerNamesAndPartIds();
    void cleanupTestCase();
};

// Feeds each bad text to the status audit in three places: as the scanned part id, as the route
// step of a real part, and as the status being entered. Each result is compared with what the text
// parses to, and each call may add at most the one demand_audit row its result allows.
void StressBadInput::statusAuditScans()
{
    QFETCH(TestStation::Engine, engine);
    BadInputFloor f(engine);
    Db &db = *f.db;
    // A real part, so the route and status checks exercise the audit's write path and not its "no
    // such part" path.
    const qint64 part = f.firstPart(QStringLiteral("1p"));
    // The audit on the screen's connection, as the cell's operator.
    auto audit = [&](const QString &cstatus, const QString &mypcid, const QString &myseq) {
        return checkPstatusOn(db, stress::floorCell, f.st.signedOn(), cstatus, mypcid, myseq);
    };
    QStringList failures;
    QStringList refused;
    for (const Input &in : badInputs()) {
        // The scanned part id.
        {
            const DbSnapshot before(db);
            StatusAudit a = StatusAudit::NotAudited;
            // When the database refuses this text as a part id, every table must be as it was. The
            // continue then skips the route and status checks for this text, as well as its count
            // in inputsTried.
            if (refusedByDatabase([&] { a = audit(stress::floorAuditStatus, in.value,
                                                  QStringLiteral("1")); },
                                  in.name + QStringLiteral(" as part id"), refused)) {
                const QString changes = DbSnapshot(db).changesFrom(before);
                if (!changes.isEmpty())
                    failures.append(in.name + QStringLiteral(": ") + changes);
                continue;
            }
            // The expected result follows from the text alone. A text that is not a whole number
            // gives NotAPart; a number with a jig_detail row gives Recorded; any other number
            // gives NoSuchPart. Only Recorded may add a demand_audit row.
            const auto id = wholeNumber(in.value);
            const bool known = id && !db.query(QStringLiteral("SELECT id FROM jig_detail "
                                                              "WHERE id = ?"), {*id}).isEmpty();
            const StatusAudit expected = !id ? StatusAudit::NotAPart
                                       : known ? StatusAudit::Recorded : StatusAudit::NoSuchPart;
            const QString changes = DbSnapshot(db).changesFrom(
                before, QStringLiteral("demand_audit"), a == StatusAudit::Recorded ? 1 : 0);
            if (a != expected || !changes.isEmpty())
                failures.append(QStringLiteral("part id %1: result %2, expected %3; %4")
                                    .arg(shortName(in.name, in.value)).arg(int(a))
                                    .arg(int(expected)).arg(changes));
        }
        // The route step text of a real part: written as a number or left empty.
        {
            const DbSnapshot before(db);
            StatusAudit a = StatusAudit::NotAudited;
            if (refusedByDatabase([&] { a = audit(stress::floorAuditStatus,
                                                  QString::number(part), in.value); },
                                  in.name + QStringLiteral(" as route"), refused))
                continue;
            // The newest demand_audit row is taken as this call's row; the count check below shows
            // that exactly one row was added.
            const Recordset row = db.query(QStringLiteral(
                "SELECT route_sequence FROM demand_audit ORDER BY id DESC LIMIT 1"));
            // The route is the number the text begins with, rounded by nearbyint (under the
            // default mode 4.5 becomes 4). A value beyond the 32-bit range, from 2147483647 up,
            // must be stored as NULL; any other value must be stored as that whole number.
            const double n = std::nearbyint(numberAtStart(in.value));
            const QVariant route = row.first().value(QStringLiteral("route_sequence"));
            const bool routeOk = std::fabs(n) > 2147483647.0
                ? route.isNull() : !route.isNull() && route.toLongLong() == qint64(n);
            const QString changes =
                DbSnapshot(db).changesFrom(before, QStringLiteral("demand_audit"), 1);
            if (a != StatusAudit::Recorded || !routeOk || !changes.isEmpty())
                failures.append(QStringLiteral("route %1: result %2, route %3; %4")
                                    .arg(shortName(in.name, in.value)).arg(int(a))
                                    .arg(route.toString()).arg(changes));
        }
        // The status being entered (a cell name from a settings file): no rules, no audit.
        {
            // A status text that names no cell with audit rules must give NotAudited and write
            // nothing.
            const DbSnapshot before(db);
            StatusAudit a = StatusAudit::NotAudited;
            if (refusedByDatabase([&] { a = audit(in.value, QString::number(part),
                                                  QStringLiteral("1")); },
                                  in.name + QStringLiteral(" as status"), refused))
                continue;
            const QString changes = DbSnapshot(db).changesFrom(before);
            if (a != StatusAudit::NotAudited || !changes.isEmpty())
                failures.append(QStringLiteral("status %1: result %2; %3")
                                    .arg(shortName(in.name, in.value)).arg(int(a)).arg(changes));
        }
        // Counted only when all three uses ran; a refusal in one of them skips the count for that
        // text.
        inputsTried += 3;
    }
    // On PostgreSQL only the NUL text may be refused; on SQLite no refusal is expected at all.
    if (const QString u = unexpectedRefusals(refused, engine); !u.isEmpty())
        failures.append(QStringLiteral("refused by the database: ") + u);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Writes every bad text as a comment on a real part. The empty text must be refused with "No
// comment entered" and write nothing. Every other text must add exactly one comments row, holding
// the text as typed. The refusals by the database must be exactly the expected ones.
void StressBadInput::commentTexts()
{
    QFETCH(TestStation::Engine, engine);
    BadInputFloor f(engine);
    Db &db = *f.db;
    const qint64 part = f.firstPart(QStringLiteral("1p"));
    QStringList failures;
    // This list shadows the refusedByDatabase helper inside this function, so the try/catch below
    // does the helper's work inline and keeps the Fault's message for the report.
    QStringList refusedByDatabase;
    for (const Input &in : badInputs()) {
        ++inputsTried;
        const DbSnapshot before(db);
        std::optional<QString> refusal;
        QString dbMessage;
        try {
            // addcomment returns a refusal text for the operator, or nothing when the comment was
            // written.
            refusal = addcomment(db, stress::floorCell, f.st.signedOn(),
                                 LoadDialogRules::location, part, in.value);
        } catch (const Fault &e) {
            dbMessage = e.message();
        }
        if (!dbMessage.isEmpty()) {
            // The operator is told, and nothing is written.
            refusedByDatabase.append(in.name);
            const QString changes = DbSnapshot(db).changesFrom(before);
            if (!changes.isEmpty())
                failures.append(QStringLiteral("%1: refused (%2) but %3")
                                    .arg(in.name, dbMessage, changes));
            continue;
        }
        if (in.value.isEmpty()) {
            const QString changes = DbSnapshot(db).changesFrom(before);
            if (refusal != QStringLiteral("No comment entered") || !changes.isEmpty())
                failures.append(QStringLiteral("empty comment: %1; %2")
                                    .arg(refusal.value_or("written"), changes));
            continue;
        }
        const QString changes = DbSnapshot(db).changesFrom(before, QStringLiteral("comments"), 1);
        // The newest comment row is this call's, since the count check allows exactly one new row.
        const QString stored = db.query(QStringLiteral("SELECT comment FROM comments "
                                                       "ORDER BY id DESC LIMIT 1"))
                                   .first().text(QStringLiteral("comment"));
        if (refusal || !changes.isEmpty() || !storedAsTyped(stored, in.value))
            failures.append(QStringLiteral("%1: refusal %2, stored %3 chars; %4")
                                .arg(shortName(in.name, in.value), refusal.value_or("none"))
                                .arg(stored.size()).arg(changes));
    }
    // A NUL cannot be kept in a PostgreSQL text; every other text is kept as typed.
    const QStringList expectedRefusals = engine == TestStation::Engine::PostgreSQL
        ? QStringList{QStringLiteral("nul inside")} : QStringList();
    // The comparison is exact and ordered: the list must be {"nul inside"} on PostgreSQL and empty
    // on SQLite.
    if (refusedByDatabase != expectedRefusals)
        failures.append(QStringLiteral("refused by the database: %1")
                            .arg(refusedByDatabase.join(QStringLiteral(", "))));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Gives every bad text as the out-of-sequence reason and as a missed-position reason of a
// position-mode jig, then loads inside a transaction that is never committed. The answers alone
// must write nothing, the Load must store both reasons as typed, and after the cancel the database
// must be as it was.
void StressBadInput::reasons()
{
    QFETCH(TestStation::Engine, engine);
    BadInputFloor f(engine);
    Db &db = *f.db;
    QStringList failures;
    for (const Input &in : badInputs()) {
        inputsTried += 2;
        const DbSnapshot before(db);
        // The dialog is built again for each text, so no answer from an earlier text carries over.
        LoadDialogRules rules(db, stress::floorCell, f.st.signedOn());
        rules.open(f.positionModePick(), true);
        // Out of sequence and a missed position: both reasons kept as typed, nothing written
        // before the Load.
        const bool kept = rules.answerOutOfSequence(in.value);
        // Position 0 is toggled before its missed reason is given.
        rules.toggle(0);
        const bool answered = rules.answerMissed(0, in.value);
        // An answer must be accepted exactly when the text is not empty. A result equal to
        // isEmpty() means an empty reason was kept or a non-empty one refused.
        if (kept == in.value.isEmpty() || answered == in.value.isEmpty())
            failures.append(QStringLiteral("reason %1 %2")
                                .arg(shortName(in.name, in.value),
                                     in.value.isEmpty() ? "was kept" : "was refused"));
        if (const QString changes = DbSnapshot(db).changesFrom(before); !changes.isEmpty())
            failures.append(QStringLiteral("answers with %1 wrote: %2").arg(in.name, changes));
        if (answered) {
            // The Load writes both rows with the reason as typed. A transaction around it,
            // never committed, undoes it: the next input finds the jig planned again.
            Transaction undo(db);
            QStringList refused;
            if (refusedByDatabase([&] { rules.load(); }, in.name, refused)) {
                if (!unexpectedRefusals(refused, engine).isEmpty())
                    failures.append(QStringLiteral("reason %1 refused by the database")
                                        .arg(in.name));
            } else {
                const auto lastReason = [&db](const QString &sql) {
                    return db.query(sql).first().text(QStringLiteral("reason"));
                };
                const QString loss = lastReason(QStringLiteral(
                    "SELECT reason FROM fitpointlosses ORDER BY id DESC LIMIT 1"));
                const QString sequence = lastReason(QStringLiteral(
                    "SELECT reason FROM loadoutofsequence ORDER BY id DESC LIMIT 1"));
                // Besides the two reason rows, the Load may add one demand_audit row for each of
                // the dialog's positions.
                const QString changes = DbSnapshot(db).changesFrom(
                    before, {{QStringLiteral("fitpointlosses"), 1},
                             {QStringLiteral("loadoutofsequence"), 1},
                             {QStringLiteral("demand_audit"), rules.positions().size()}});
                if (!storedAsTyped(loss, in.value) || !storedAsTyped(sequence, in.value)
                    || !changes.isEmpty())
                    failures.append(QStringLiteral("reason %1: stored %2 and %3 chars; %4")
                                        .arg(shortName(in.name, in.value)).arg(loss.size())
                                        .arg(sequence.size()).arg(changes));
            }
        }
        // Checked after the transaction has gone out of scope, so this also shows the uncommitted
        // Load left nothing behind.
        rules.cancel();
        const QString changes = DbSnapshot(db).changesFrom(before);
        if (!changes.isEmpty())
            failures.append(QStringLiteral("after the undone Load with %1: %2")
                                .arg(in.name, changes));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Puts every bad text through the sign-in screen: as Ann's password, as a badge code to set or to
// cancel, and as a badge scan. None of these may write to any table, and only the code of slot 5
// may sign anyone in.
void StressBadInput::signInTexts()
{
    QFETCH(TestStation::Engine, engine);
    BadInputFloor f(engine);
    Session &session = f.st.session();
    SignInRules rules(session);
    // The settings are read, the connection is opened and the load is finished, in that order,
    // before db() is used.
    rules.readSettings();
    rules.openConnection();
    rules.finishLoad();
    Db &db = rules.db();
    const UserEntry ann{QStringLiteral("Ann Lee - 1042"), QStringLiteral("1042")};
    // Slot 5 holds Ann's code 1042, so a text whose slot is 5 signs her in and any other text must
    // not.
    session.badges.setUserCode(5, QStringLiteral("1042"));
    QStringList failures;
    for (const Input &in : badInputs()) {
        inputsTried += 5;
        const DbSnapshot before(db);
        // Ann's password is "Ab12", which is not among the texts, so every attempt must end with
        // the check-password message.
        const LogInResult logIn = rules.logIn(ann, in.value);
        if (logIn.message != SignInRules::checkPasswordMessage)
            failures.append(QStringLiteral("password %1: \"%2\"")
                                .arg(shortName(in.name, in.value), logIn.message));
        // A text that yields a slot must yield one from 1 to 200; a slot outside that range is
        // reported as a failure.
        const std::optional<int> slot = userCodeSlot(in.value);
        if (slot && (*slot < 1 || *slot > 200))
            failures.append(QStringLiteral("badge %1 gives slot %2").arg(in.name).arg(*slot));
        const QString set = rules.setYourCode(ann, in.value, QStringLiteral("wrong"));
        // A text with a slot gets past the code check and fails on the wrong password "wrong"; a
        // text without a slot is refused at once with the scan-id message.
        const QString expectedSet = slot ? SignInRules::checkPasswordMessage
                                         : SignInRules::scanIdMessage;
        if (set != expectedSet)
            failures.append(QStringLiteral("set code %1: \"%2\"").arg(in.name, set));
        // slot == 5 is true only when the slot exists and equals 5.
        const bool signedIn =
            scanlogin(db, session.badges, in.value, session.signedOn) == BadgeScan::Accepted;
        if (signedIn != (slot == 5))
            failures.append(QStringLiteral("badge scan %1 signed in: %2").arg(in.name)
                                .arg(signedIn));
        // Cancelling must be accepted, with an empty message, for any slot other than Ann's 5, and
        // refused with the scan-id message for a text that has no slot. The code of slot 5 is not
        // cancelled here.
        if (slot && *slot != 5) {
            if (!rules.cancelYourCode(in.value).isEmpty())
                failures.append(QStringLiteral("cancel code %1 refused").arg(in.name));
        } else if (!slot && rules.cancelYourCode(in.value) != SignInRules::scanIdMessage) {
            failures.append(QStringLiteral("cancel code %1 accepted").arg(in.name));
        }
        const QString changes = DbSnapshot(db).changesFrom(before);
        if (!changes.isEmpty())
            failures.append(QStringLiteral("%1: %2").arg(in.name, changes));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Checks the add-jigs count box without a database: the count read from each text, the up and down
// buttons, and the refusal for no count.
void StressBadInput::countBox()
{
    QStringList failures;
    for (const Input &in : badInputs()) {
        inputsTried += 4;
        const qint64 jigs = AddJigsRules::jigCount(in.value);
        const double value = numberAtStart(in.value);
        // The count is the number the text begins with, rounded down and capped at the int
        // maximum. A start of 4.5 gives 4, -1 or 0.5 give 0, and 1e20 gives 2147483647.
        const qint64 expected = value < 1 ? 0
            : qint64(std::min(std::floor(value), double(std::numeric_limits<int>::max())));
        if (jigs != expected)
            failures.append(QStringLiteral("%1 asks for %2 jigs").arg(in.name).arg(jigs));
        const QString up = AddJigsRules::countUp(in.value);
        // Counting up must add exactly 1. Values of 1e15 and more are left out, because a double
        // cannot show "+1" exactly once it nears 2^53 (about 9.007e15).
        if (numberAtStart(up) != value + 1 && std::fabs(value) < 1e15)
            failures.append(QStringLiteral("%1 counts up to \"%2\"").arg(in.name, up.left(40)));
        const QString down = AddJigsRules::countDown(in.value);
        // Counting down is checked only for values above 1, with the same 1e15 limit; at 1 and
        // below the result is left to countDown.
        if (value > 1 && std::fabs(value) < 1e15 && numberAtStart(down) != value - 1)
            failures.append(
                QStringLiteral("%1 counts down to \"%2\"").arg(in.name, down.left(40)));
        AddJigsRequest request;
        // Every field but the count is fixed and valid, so the refusal depends on the count alone.
        request.after = PlanRowChoice{wallClock(QDate(2024, 3, 5), QTime(10, 0)), "JIG-A", "", ""};
        request.part.seljig = QStringLiteral("JIG-A");
        request.colour = QStringLiteral("RED");
        request.count = AddJigsRules::jigCount(in.value);
        const QString refusal = AddJigsRules::refusal(request);
        // The no-count refusal must come exactly when fewer than one jig is asked for.
        if ((jigs < 1) != (refusal == AddJigsText::NoCount))
            failures.append(QStringLiteral("%1: refusal \"%2\"").arg(in.name, refusal));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// The kinds of settings-file content each file test tries, from a missing file to a 2 MB line.
enum class FileContent { Missing, Empty, LineEndOnly, JunkBytes, NulBytes, LongLine, ManyCommas,
                         OpenQuote, Utf8Text };

namespace {

// The names become parts of the QTest data tags.
const QList<std::pair<const char *, FileContent>> &fileContents()
{
    static const QList<std::pair<const char *, FileContent>> contents = {
        {"missing", FileContent::Missing},       {"empty", FileContent::Empty},
        {"line end only", FileContent::LineEndOnly}, {"junk bytes", FileContent::JunkBytes},
        {"nul bytes", FileContent::NulBytes},    {"2 MB line", FileContent::LongLine},
        {"many commas", FileContent::ManyCommas}, {"open quote", FileContent::OpenQuote},
        {"utf-8 text", FileContent::Utf8Text}};
    return contents;
}

// Missing and Empty both give no bytes; callers tell them apart by removing the file for Missing
// and writing it empty for Empty.
QByteArray bytesOf(FileContent content)
{
    QByteArray bytes;
    switch (content) {
    case FileContent::Missing:
    case FileContent::Empty:
        break;
    case FileContent::LineEndOnly: bytes = "\r\n"; break;
    case FileContent::JunkBytes:
        // Since 167 is odd, (i * 167 + 13) % 256 takes every byte value once as i runs from 0 to
        // 255: i = 0 gives 13 and i = 1 gives 180.
        for (int i = 0; i < 256; ++i)
            bytes.append(char((i * 167 + 13) % 256));
        break;
    case FileContent::NulBytes: bytes = QByteArray(64, '\0'); break;
    // 2 << 20 is 2,097,152 bytes, the "2 MB line".
    case FileContent::LongLine: bytes = QByteArray(2 << 20, 'z'); break;
    case FileContent::ManyCommas: bytes = QByteArray(100000, ','); break;
    case FileContent::OpenQuote: bytes = "\"LINE1,\r\nnever closed"; break;
    case FileContent::Utf8Text: bytes = QStringLiteral("Linië ✓ 日本\r\n").toUtf8(); break;
    }
    return bytes;
}

} // namespace

// Nine files times nine contents give 81 rows, one per file and content.
void StressBadInput::settingsFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<FileContent>("content");
    const QStringList files = {"mypath.txt", "veskdrive.txt", "mycell.txt", "labeldrive.txt",
                               "myfunction.txt", "myprinter.txt", "label.txt", "database.txt",
                               "selectorcodes.txt"};
    for (const QString &file : files)
        for (const auto &[name, content] : fileContents())
            QTest::newRow(qPrintable(file + QLatin1Char(' ') + QLatin1String(name)))
                << file << content;
}

// Writes one settings file with one kind of content, then runs the start of a station. The start
// must either succeed, or stop with a program-ending Fault whose message names the file. A
// database it is sent to may only lie inside the station's own folders, and the whole start must
// finish within 10 seconds.
void StressBadInput::settingsFiles()
{
    QFETCH(QString, file);
    QFETCH(FileContent, content);
    TestStation st;
    const QByteArray bytes = bytesOf(content);
    // mypath.txt lies in the station's root; every other settings file lies in the settings folder
    // that mypath.txt names.
    const QString path = file == QLatin1String("mypath.txt")
        ? QDir(st.root()).filePath(file) : QDir(st.settingsFolder()).filePath(file);
    if (content == FileContent::Missing) {
        QFile::remove(path);
    } else {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    ++inputsTried;

    // The sign-in load: it works, or it stops with one message that names the file.
    QElapsedTimer clock;
    clock.start();
    SignInRules rules(st.session());
    QString fatal;
    try {
        rules.readSettings();
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        fatal = e.message();
    }
    if (!fatal.isEmpty()) {
        // Junk in "mypath.txt" names a settings folder that does not exist: the message names
        // the first file the start cannot find there.
        const bool named = fatal.contains(file)
            || (file == QLatin1String("mypath.txt")
                && fatal.contains(QLatin1String("veskdrive.txt")));
        QVERIFY2(named, qPrintable(fatal.left(300)));
        return;
    }
    // This call is outside any try, so a Fault thrown here fails the row: the label layout must
    // cope with whatever label.txt holds.
    readLabelLayout(st.settings());
    // The database choice and the connection: a folder or server that cannot be reached is
    // a message, never a crash; a junk server name is not tried (it would wait for the
    // network).
    DbConfig config;
    try {
        config = readDbConfig(st.settings().mypath, rules.dbdrive());
    } catch (const Fault &e) {
        QVERIFY(e.endsProgram());
        // A database choice that cannot be read stops the start, naming its file.
        QVERIFY2(e.message().contains(QLatin1String("database.txt")),
                 qPrintable(e.message().left(300)));
        return;
    }
    // Whatever the files hold, the choice they give must carry a port above 0.
    QVERIFY(config.port > 0);
    if (config.engine == DbConfig::Engine::SQLite) {
        // Only the station's own folder may hold a database; junk must not name another
        // folder that exists (SQLite would make a new database there).
        const QString folder = QFileInfo(config.sqliteFile()).absolutePath();
        QVERIFY2(!QDir(folder).exists() || folder.startsWith(st.root()),
                 qPrintable(QStringLiteral("the database would be made in ") + folder));
        try {
            // Opening the SQLite file may fail, but only with a Fault that carries a message.
            Db db(config);
        } catch (const Fault &e) {
            QVERIFY(!e.message().isEmpty());
        }
    }
    // The 10-second budget covers reading the settings, the label layout, the database choice and
    // the connection together.
    QVERIFY2(clock.elapsed() < 10000, "reading the settings took too long");
}

// A 50 << 20 = 52,428,800-byte mycell.txt must read as a single item cut to 1 << 20 = 1,048,576
// characters, in under 5 seconds.
void StressBadInput::longSettingsFileIsCut()
{
    // A settings file is a line or two; a runaway one is read to its first megabyte.
    TestStation st;
    const QString path = QDir(st.settingsFolder()).filePath(QStringLiteral("mycell.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(50 << 20, 'y'));
    out.close();
    QElapsedTimer clock;
    clock.start();
    const auto items = readItems(path);
    QVERIFY(items);
    QCOMPARE(items->size(), 1);
    QCOMPARE(items->first().size(), qsizetype(1 << 20));
    QVERIFY(clock.elapsed() < 5000);
    ++inputsTried;
}

// Picture names from parts.bmp: a plain name must resolve inside the pictures folder, any other
// name must resolve to nothing, and no name may show a picture from outside that folder.
void StressBadInput::pictureNames()
{
    BadInputFloor f(TestStation::Engine::SQLite);
    // good.bmp is green and blank.bmp white, both 8×8, in the bmp folder under the database
    // folder.
    const QString bmp = QDir(f.st.dbFolder()).filePath(QStringLiteral("bmp"));
    QImage good(8, 8, QImage::Format_RGB32);
    good.fill(Qt::green);
    QVERIFY(good.save(QDir(bmp).filePath(QStringLiteral("good.bmp")), "BMP"));
    QImage blank(8, 8, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QVERIFY(blank.save(QDir(bmp).filePath(QStringLiteral("blank.bmp")), "BMP"));
    // A picture outside the pictures folder that a crafted name could reach.
    QImage secret(9, 9, QImage::Format_RGB32);
    // The outside picture is 9 pixels wide, so a width of 9 below tells that it was shown.
    secret.fill(Qt::red);
    QVERIFY(secret.save(QDir(f.st.root()).filePath(QStringLiteral("secret.bmp")), "BMP"));

    ScrapAnalysis scrap(*f.db, f.st.dbFolder(), stress::floorCell, f.st.signedOn());
    QVector<Input> names = badInputs();
    // The bad texts are joined by names that climb out of the folder in several spellings, plus
    // one good name.
    names += {{"up to secret", "../../secret"}, {"up one", "../secret"},
              {"windows up", "..\\..\\secret"}, {"absolute", f.st.root() + "/secret"},
              {"drive", "C:secret"}, {"good", "good"}};
    const qint64 part = f.firstPart(QStringLiteral("1p"));
    QStringList failures;
    for (const Input &in : std::as_const(names)) {
        inputsTried += 2;
        const QString path = scrap.picturePath(in.value);
        // For a plain name only the resolved folder is checked; the file itself need not exist.
        if (ScrapAnalysis::isPlainPictureName(in.value)) {
            if (QFileInfo(path).absolutePath() != QDir(bmp).absolutePath())
                failures.append(QStringLiteral("%1 gives %2").arg(in.name, path.left(200)));
        } else if (!path.isEmpty()) {
            failures.append(QStringLiteral("%1 is not plain but gives %2").arg(in.name, path));
        }
        // The part's picture named so in parts.bmp: its own picture, or the blank one.
        f.db->exec(QStringLiteral("UPDATE parts SET bmp = ? WHERE code = "
                                  "(SELECT code FROM jig_detail WHERE id = ?)"), {in.value, part});
        const PartPicture picture = scrap.loadPicture(qint32(part));
        const bool isGood = in.name == QLatin1String("good");
        // A failure is a picture 9 pixels wide, or a noImage flag that agrees with isGood: the
        // good name must show its picture and every other name must show none.
        if (picture.image.width() == 9 || picture.noImage == isGood)
            failures.append(QStringLiteral("%1 shows the %2 picture")
                                .arg(in.name, picture.image.width() == 9 ? "outside" : "wrong"));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Each bad text is used as a label printer name and as a part id. Label jobs may land only in the
// label folder, the printer file only in the settings folder, and no label job may appear in the
// system temporary folder.
void StressBadInput::printerNamesAndPartIds()
{
    TestStation st;
    // The label folder lies two levels down, so a name that climbs out shows up in the tree.
    const QString labels = QDir(st.root()).filePath(QStringLiteral("floor/hall/labels"));
    QVERIFY(QDir().mkpath(labels));
    const QString labeldrive = labels + QLatin1Char('/');
    StationSettings &s = st.settings();
    // The station's own cell folder is placed under the root, so any file it writes also shows up
    // in the tree.
    s.mypath = joinWindowsPath(QDir(st.root()).filePath(QStringLiteral("cells")),
                               stationUserName());
    QStringList failures;
    const QString tempFolder = QDir::tempPath();
    // The temporary folder is listed before the loop, so only job files that are new, and whose
    // names hold 1042, are reported.
    const QStringList tempBefore = QDir(tempFolder).entryList(QDir::Files);
    QMap<QString, QString> before = fileTree(st.root());
    for (const Input &in : badInputs()) {
        inputsTried += 3;
        LabelJob job;
        job.writelabel(QStringLiteral("1042"), in.value, QStringLiteral("RED"), QString(),
                       QStringLiteral("BMP-F01"));
        // The text is tried once as the printer with a plain part id, and once as the part id with
        // a plain printer.
        for (const auto &[printer, partId] : {std::pair{in.value, QStringLiteral("1042")},
                                              std::pair{QStringLiteral("Hall2"), in.value}}) {
            // The file name is worked out on its own and checked even when the save fails, so a
            // name that climbs out of the folder is caught without any write.
            const QString name = hostPath(labelJobFileName(labeldrive, printer, partId));
            const LabelResult result = job.save(labeldrive, printer, partId);
            if (result.ok() && QFileInfo(result.file).absolutePath()
                                   != QDir(labels).absolutePath())
                failures.append(QStringLiteral("%1: written to %2").arg(in.name, result.file));
            // A job that is not written must say why.
            if (!result.ok() && result.error.isEmpty())
                failures.append(QStringLiteral("%1: not written, no message").arg(in.name));
            if (QFileInfo(name).absolutePath() != QDir(labels).absolutePath())
                failures.append(QStringLiteral("%1: file name %2").arg(in.name, name.left(200)));
        }
        // The printer selector keeps the name in the settings folder only.
        if (const QString reason = writePrinterFile(s, in.value); !reason.isEmpty()) {
            failures.append(QStringLiteral("%1: the printer file was not written: %2")
                                .arg(in.name, reason));
        }
        const QMap<QString, QString> after = fileTree(st.root());
        const QStringList outside = writtenOutside(before, after, labels);
        for (const QString &file : outside) {
            // A file changed outside the label folder is allowed only in the settings folder,
            // where the printer file lives.
            if (QFileInfo(file).absolutePath() != QDir(st.settingsFolder()).absolutePath())
                failures.append(QStringLiteral("%1: wrote %2").arg(in.name, file));
        }
        // The next text is compared with the tree as this one left it, so each text answers only
        // for its own writes.
        before = after;
    }
    const QStringList tempAfter = QDir(tempFolder).entryList(QDir::Files);
    for (const QString &name : tempAfter) {
        if (!tempBefore.contains(name) && name.contains(QLatin1String("1042")))
            failures.append(QStringLiteral("a label job in the temporary folder: ") + name);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Puts every bad text into the status-change part box and into the assembly screen's car, part and
// badge boxes. Booking may add only the one audit row of a real part; the scans must read and
// write nothing; and a badge must sign on at both screens or at neither, only when its slot is 5.
void StressBadInput::partAndCarScans()
{
    QFETCH(TestStation::Engine, engine);
    BadInputFloor f(engine);
    Db &db = *f.db;
    Session &session = f.st.session();
    session.badges.setUserCode(5, QStringLiteral("1042"));
    StatusChangeRules status(db, stress::reworkCell, f.st.settings(), f.st.signedOn(),
                             session.badges);
    AssyRules assy(db, f.st.dbFolder(), stress::assyCell, f.st.settings(), f.st.signedOn(),
                   session.badges);
    const QString car = QString::number(db.query(QStringLiteral(
        "SELECT MIN(car_id) AS car FROM demand WHERE car_id < 7000")).first().integer("car"));
    // Every quality question is confirmed, so a real part is always booked.
    const QualityAsker confirm = [](const QString &, const QStringList &) { return true; };
    QStringList failures;
    for (const Input &in : badInputs()) {
        inputsTried += 6;
        // Taken before the scans, so a badge that signs someone else on shows as a changed user.
        const QString user = f.st.signedOn().myuser;
        // The part box of the status-change screen: a part found is booked, nothing else.
        const DbSnapshot before(db);
        const QString shown = StatusChangeRules::normalisedPartId(in.value);
        const std::optional<qint32> id = partIdNumber(shown);
        const bool known = id && !db.query(QStringLiteral("SELECT id FROM jig_detail "
                                                          "WHERE id = ?"), {*id}).isEmpty();
        // A part must be found exactly when its normalised text is a number with a jig_detail row.
        if (status.lookUp(shown).has_value() != known)
            failures.append(QStringLiteral("part box %1: found %2").arg(in.name).arg(!known));
        // With Rework pressed, a known part must be booked with one demand_audit row, and any
        // other text must give NotFound and write nothing.
        const StatusPress press = status.press(StatusButton::Rework, shown, confirm);
        const auto expected = known ? StatusPress::Outcome::Booked
                                    : StatusPress::Outcome::NotFound;
        const QString booked = DbSnapshot(db).changesFrom(
            before, QStringLiteral("demand_audit"), known ? 1 : 0);
        if (press.outcome != expected || !booked.isEmpty())
            failures.append(QStringLiteral("part box %1: outcome %2; %3")
                                .arg(shortName(in.name, in.value)).arg(int(press.outcome))
                                .arg(booked));
        // The assembly screen's car and part boxes and both badge boxes read and write
        // nothing; only the badge of slot 5 signs Ann on.
        const DbSnapshot read(db);
        const CarScan scan = assy.loadcar(in.value);
        // A text that is no car number must be refused as NotANumber before any car is looked up.
        if (!carNumber(in.value) && scan.outcome != CarScan::Outcome::NotANumber)
            failures.append(QStringLiteral("car box %1 looked a car up").arg(in.name));
        // A real car is loaded after each junk car scan, so that placepart has a car to work on.
        assy.loadcar(car);
        const PartScan placed = assy.placepart(in.value);
        if (!partIdNumber(in.value) && placed.outcome != PartScan::Outcome::NotFound)
            failures.append(QStringLiteral("part scan %1 found a part").arg(in.name));
        // The status screen's result is kept, so the assembly screen's result can be compared with
        // it.
        const bool accepted = status.scanBadge(in.value) == BadgeScan::Accepted;
        if (assy.scanBadge(in.value) == BadgeScan::Accepted) {
            if (userCodeSlot(in.value) != 5)
                failures.append(QStringLiteral("badge %1 signed on").arg(in.name));
        } else if (accepted || f.st.signedOn().myuser != user) {
            failures.append(QStringLiteral("badge %1 signed on at one screen only")
                                .arg(in.name));
        }
        if (const QString changes = DbSnapshot(db).changesFrom(read); !changes.isEmpty())
            failures.append(QStringLiteral("scans of %1 wrote: %2").arg(in.name, changes));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Types each bad text as the jig number of a jig that is still planned, with trolley 7, and
// presses Unload. The number box must show a plain number or nothing, the press must end with
// exactly one expected message, and no row may be written.
void StressBadInput::unloadNumbers()
{
    QFETCH(TestStation::Engine, engine);
    BadInputFloor f(engine);
    Db &db = *f.db;
    // The line checks the jig and trolley numbers; a jig still planned is refused further on,
    // so no Unload here ever writes.
    db.exec(QStringLiteral("UPDATE settings SET trolleycheck = 1"));
    const LineSettings line = readLineSettings(db, stress::floorCell);
    const PlanPick pick = f.positionModePick();
    UnloadDialogRules dialog(db, stress::floorCell);
    dialog.open({pick.planId, pick.jigId, pick.batchtype, pick.comment});
    UnloadAction action(db, UnloadPlace::of(f.st.settings(), stress::floorCell, line),
                        f.st.signedOn());
    QStringList messages;
    UnloadPrompts prompts;
    // Every prompt confirms, and every message is collected, so the test sees exactly what the
    // operator would be told.
    prompts.quality = [](const QString &, const QStringList &) { return true; };
    prompts.ask = [](const QString &) { return true; };
    prompts.tell = [&messages](const QString &m) { messages.append(m); };
    prompts.messageBox = [&messages](const QString &, const QString &m) { messages.append(m); };
    prompts.scrap = [](qint32, const QString &) {};
    prompts.print = [](qint32, const QString &) { return LabelResult{}; };
    prompts.unloaded = [](const QVector<NextStepEntry> &) {};
    QStringList failures;
    for (const Input &in : badInputs()) {
        inputsTried += 2;
        // The box shows the number the text begins with, or nothing for 0.
        const QString box = UnloadDialogRules::numberBoxText(in.value);
        // An empty box counts as a number; otherwise it must parse as a double and be at most 40
        // characters long.
        bool number = box.isEmpty();
        if (!number)
            box.toDouble(&number);
        if (!number || box.size() > 40)
            failures.append(QStringLiteral("%1 shows \"%2\"").arg(in.name, box.left(40)));
        const DbSnapshot before(db);
        messages.clear();
        dialog.typeJigNumber(in.value);
        dialog.typeTrolleyNumber(QStringLiteral("7"));
        const UnloadAction::Result result = action.unload(dialog, prompts);
        // A jig number that reads as 0 must give the check-numbers message. Any other number
        // passes that check and meets the planned jig, which must give the already-unloaded
        // message.
        const QString expected = leadingNumber(dialog.jigNumber()) == 0
            ? UnloadAction::checkNumbersMessage() : UnloadAction::alreadyUnloadedMessage();
        if (result.outcome == UnloadAction::Outcome::Unloaded || messages != QStringList{expected})
            failures.append(QStringLiteral("%1: %2").arg(in.name, messages.join(" / ")));
        if (const QString changes = DbSnapshot(db).changesFrom(before); !changes.isEmpty())
            failures.append(QStringLiteral("%1 wrote: %2").arg(in.name, changes));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// The extra row reuses ManyCommas only as a placeholder: the test tells it by its data tag and
// writes 80 families instead.
void StressBadInput::assyFamiliesFile_data()
{
    QTest::addColumn<FileContent>("content");
    for (const auto &[name, content] : fileContents())
        QTest::newRow(name) << content;
    QTest::newRow("80 families") << FileContent::ManyCommas;
}

// Whatever myassy.txt holds, or if it is missing, the families read must be no more than the
// allowed number, none of them empty, and read within 5 seconds.
void StressBadInput::assyFamiliesFile()
{
    QFETCH(FileContent, content);
    TestStation st;
    QByteArray bytes = bytesOf(content);
    if (QByteArray(QTest::currentDataTag()) == "80 families") {
        bytes.clear();
        // 80 lines "F0" to "F79", each ending in CRLF.
        for (int i = 0; i < 80; ++i)
            bytes += "F" + QByteArray::number(i) + "\r\n";
    }
    if (content == FileContent::Missing)
        st.removeSetting(QStringLiteral("myassy.txt"));
    else
        st.writeSetting(QStringLiteral("myassy.txt"), bytes);
    ++inputsTried;
    QElapsedTimer clock;
    clock.start();
    const QStringList families = AssyRules::readAssyTypes(st.settings());
    QVERIFY(families.size() <= AssyRules::maxAssyTypes);
    QVERIFY(!families.contains(QString()));
    QVERIFY(clock.elapsed() < 5000);
}

// Three files times nine contents give 27 rows.
void StressBadInput::plannerFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<FileContent>("content");
    for (const char *file : {"paintdrive.txt", "paintline.txt", "database.txt"})
        for (const auto &[name, content] : fileContents())
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(file, name)))
                << QString::fromLatin1(file) << content;
}

// Writes one of the planner's files with one kind of content, then starts the planner. The start
// must open its plan or stop with a message naming the file, must not be sent to an existing
// folder outside the machine's own, and must write nothing outside the plan folder, all within 10
// seconds.
void StressBadInput::plannerFiles()
{
    QFETCH(QString, file);
    QFETCH(FileContent, content);
    TestPlanFolder plan;
    const QByteArray bytes = content == FileContent::Missing ? QByteArray() : bytesOf(content);
    // database.txt lies in the plan folder itself; the other two files are written through
    // writeDriveFile.
    if (file == QLatin1String("database.txt")) {
        const QString path = QDir(plan.folder()).filePath(file);
        QFile::remove(path);
        if (content != FileContent::Missing) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
    } else {
        plan.writeDriveFile(file, content == FileContent::Missing ? QByteArray() : bytes);
        if (content == FileContent::Empty)
            plan.writeDriveFile(file, QByteArray(""));
    }
    ++inputsTried;
    const QMap<QString, QString> before = fileTree(plan.st.root());
    QElapsedTimer clock;
    clock.start();
    // The planner's start: it works on its plan, or stops with a message naming the file.
    QString stopped;
    try {
        const PlanPlace place = readPlanPlace();
        // A junk folder must not name one that exists outside the machine's own folders.
        const QString folder = hostPath(place.folder);
        // The folder is checked before openPlanDb, so that a database is never opened in a folder
        // outside the machine's own.
        if (QDir(folder).exists() && !QDir(folder).absolutePath().startsWith(plan.st.root()))
            QFAIL(qPrintable(QStringLiteral("the plan folder names ") + folder));
        openPlanDb(place.folder);
    } catch (const Fault &e) {
        stopped = e.message();
    }
    if (!stopped.isEmpty()) {
        // A plan folder that is not there is named as the file gave it.
        const bool named = stopped.contains(file)
            || (file == QLatin1String("paintdrive.txt") && stopped.contains("does not exist"));
        QVERIFY2(named, qPrintable(stopped.left(300)));
    }
    // Nothing is written outside the plan folder.
    for (const QString &path :
         writtenOutside(before, fileTree(plan.st.root()), plan.folder()))
        QFAIL(qPrintable(QStringLiteral("wrote ") + path));
    QVERIFY2(clock.elapsed() < 10000, "reading the planner's files took too long");
}

// Prints how many entry-point calls were tried, and how many texts the table holds. When
// FLOORTRACKER_STRESS_FIGURES names a file, the same line is appended to it, followed by a blank
// line.
void StressBadInput::cleanupTestCase()
{
    const QString line = QStringLiteral("bad input: %1 inputs tried through the entry points "
                                        "(%2 texts in the table)")
                             .arg(inputsTried).arg(badInputs().size());
    qInfo().noquote() << line;
    const QString path = qEnvironmentVariable("FLOORTRACKER_STRESS_FIGURES");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(line.toUtf8() + "\n\n");
}

// The test runs with a QCoreApplication only, without a GUI application.
QTEST_GUILESS_MAIN(StressBadInput)
#include "stress_badinput.moc"
