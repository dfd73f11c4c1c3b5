// A new plant brought into use as docs/plant-setup.md walks through it: the first station
// makes the schema in an empty database, docs/plant-example.sql fills the rows the stations
// need, --set-password gives a user a password, and the user signs in and works; the example's
// planned jigs go through the line; the batch planner makes its tables, docs/plan-example.sql
// fills its plan, and the planner loads the week's first batch. The page's plan tables and its
// service unit are read against the schema and the station's own layout.
#include "planfolder.h"
#include "teststation.h"

#include "batchplanner/tovranebatch.h"
#include "floor/planqueue.h"
#include "loading/addjigsrules.h"
#include "loading/loaddialogrules.h"
#include "platform/flexgrid.h"
#include "platform/station.h"
#include "startup/signin.h"
#include "unloading/unloadaction.h"
#include "unloading/unloadscreenrules.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

namespace {

// The statements of an SQL file as psql and sqlite3 read this one: "--" comment lines
// dropped, statements ended by a semicolon at a line's end.
QStringList sqlStatements(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList statements;
    QString statement;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            statements.append(statement.trimmed().chopped(1));
            statement.clear();
        }
    }
    if (!statement.trimmed().isEmpty())
        statements.append(statement.trimmed());
    return statements;
}

// Runs every statement of a file of docs/ on the database; the failing statement and why,
// empty when all ran.
QString runSqlFile(Db &db, const QString &name)
{
    const QStringList statements = sqlStatements(QStringLiteral(FLOORTRACKER_DOCS_DIR "/") + name);
    if (statements.isEmpty())
        return name + QStringLiteral(" holds no statement");
    for (const QString &statement : statements) {
        try {
            db.exec(statement);
        } catch (const Fault &e) {
            return e.message() + QLatin1Char('\n') + statement;
        }
    }
    return {};
}

QString docsFile(const QString &name)
{
    QFile file(QStringLiteral(FLOORTRACKER_DOCS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The columns the plant page describes for each table: the rows "| `column` | ..." of the
// table under a heading "#### `table`".
QHash<QString, QStringList> describedColumns(const QString &page)
{
    static const QRegularExpression heading(QStringLiteral("^#### `(\\w+)`"));
    static const QRegularExpression column(QStringLiteral("^\\| `(\\w+)` \\|"));
    QHash<QString, QStringList> tables;
    QString table;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            const QRegularExpressionMatch m = heading.match(line);
            table = m.hasMatch() ? m.captured(1) : QString();
            continue;
        }
        const QRegularExpressionMatch m = column.match(line);
        if (!table.isEmpty() && m.hasMatch())
            tables[table].append(m.captured(1));
    }
    return tables;
}

// The lines of the first indented block of the page that holds `marker`, unindented.
QStringList blockWith(const QString &page, const QString &marker)
{
    QStringList block;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("    ")) && !line.trimmed().isEmpty()) {
            block.append(line.trimmed());
            continue;
        }
        if (line.trimmed().isEmpty() && !block.isEmpty())
            continue;
        if (block.contains(marker))
            return block;
        block.clear();
    }
    return block.contains(marker) ? block : QStringList();
}

// The value of `key=` in a unit file's lines; every value for a key given more than once.
QStringList unitValues(const QStringList &unit, const QString &key)
{
    QStringList values;
    for (const QString &line : unit) {
        if (line.startsWith(key + QLatin1Char('=')))
            values.append(line.mid(key.size() + 1));
    }
    return values;
}

std::optional<UserEntry> entryOf(const QVector<UserEntry> &users, const QString &clock)
{
    for (const UserEntry &user : users) {
        if (user.clock == clock)
            return user;
    }
    return std::nullopt;
}

} // namespace

class TestPlantSetup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void exampleBringsANewDatabaseIntoUse_data();
    void exampleBringsANewDatabaseIntoUse();
    void examplePlanGoesThroughTheLine_data();
    void examplePlanGoesThroughTheLine();
    void pageDescribesThePlanTablesAsTheSchemaHasThem();
    void pageServiceUnitStartsTheExampleStation();
    void planExampleLoadsTheFirstBatch_data();
    void planExampleLoadsTheFirstBatch();
};

void TestPlantSetup::cleanup()
{
    closeAllScreens();
}

void TestPlantSetup::exampleBringsANewDatabaseIntoUse_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestPlantSetup::exampleBringsANewDatabaseIntoUse()
{
    QFETCH(TestStation::Engine, engine);
    TestStation st(engine, QStringLiteral("LINE1"), QStringLiteral("LOAD"));

    // The first station's sign-in load makes the schema; the cell and the users are not there.
    {
        SignInRules first(st.session());
        first.readSettings();
        first.openConnection();
        QVERIFY(!first.findCell());
        QVERIFY(first.readUsers().isEmpty());
    }

    {
        std::unique_ptr<Db> db = st.openDb();
        const QString failed = runSqlFile(*db, QStringLiteral("plant-example.sql"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    QString said;
    QTextStream output(&said);
    const PasswordInput typed{
        [](const QString &) { return std::optional<QString>(QStringLiteral("s3cret")); }};
    const int rc = setPasswordCommand(QStringLiteral("2001"), typed, output, output);
    QVERIFY2(rc == 0, qPrintable(said));

    SignInRules rules(st.session());
    rules.readSettings();
    rules.openConnection();
    QVERIFY(rules.findCell());
    const QVector<UserEntry> users = rules.readUsers();
    QCOMPARE(users.size(), 2);
    const std::optional<UserEntry> dana = entryOf(users, QStringLiteral("2001"));
    QVERIFY(dana);
    QCOMPARE(rules.logIn(dana, QStringLiteral("wrong")).screen, QString());
    const LogInResult result = rules.logIn(dana, QStringLiteral("s3cret"));
    QVERIFY2(result.message.isEmpty(), qPrintable(result.message));
    QCOMPARE(result.screen, QStringLiteral("load1"));
    QVERIFY(st.signedOn().canrelabel);

    // The example's set-up rows let the loading cell add a jig after the planned one.
    std::unique_ptr<Db> db = st.openDb();
    AddJigsRules addJigs(*db, QStringLiteral("LINE1"), st.signedOn());
    QVERIFY(addJigs.cellHasSettings());
    QCOMPARE(addJigs.readPositions().size(), 3);
    QCOMPARE(addJigs.readParts().size(), 2);
    QVERIFY(addJigs.pickPart(0));
    QVERIFY(addJigs.setupRefusal(addJigs.part()).isEmpty());
    const QVector<ColourLine> &colours = addJigs.readColours([](const QString &) {});
    QCOMPARE(colours.size(), 1);
    QVERIFY(addJigs.pickColour(0));
    QCOMPARE(addJigs.colour(), QStringLiteral("RED"));
    const AddJigsRequest request = addJigs.request(QStringLiteral("1"), 0);
    QVERIFY2(AddJigsRules::refusal(request).isEmpty(), qPrintable(AddJigsRules::refusal(request)));
    QCOMPARE(addJigs.addToPlan(request).size(), 1);
    QCOMPARE(addJigs.readPositions().size(), 4);
}

void TestPlantSetup::examplePlanGoesThroughTheLine_data()
{
    addEngineColumn();
    QTest::addColumn<int>("queueRow");
    QTest::addColumn<QString>("batchtype");
    addEngineRowsNamed("one part a position",
                       [](QTestData &row) { row << 0 << QStringLiteral("1p"); });
    addEngineRowsNamed("counted", [](QTestData &row) { row << 2 << QStringLiteral("batch"); });
}

// A jig of the example's plan loaded at the loading cell and unloaded at the unloading cell
// through their rules, with the station's own label output: a label-job file in the label
// folder for a jig of one part a position, a label as a PDF file in the print folder for the
// counted jig of a station without a printer.
void TestPlantSetup::examplePlanGoesThroughTheLine()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(int, queueRow);
    QFETCH(QString, batchtype);
    const QString line = QStringLiteral("LINE1");
    TestStation st(engine, line, QStringLiteral("UNLOAD"));
    SignInRules signIn(st.session());
    signIn.readSettings();
    readLabelLayout(st.settings());
    st.signedOn() = Operator{QStringLiteral("Dana Shaw - 2001"), true};
    std::unique_ptr<Db> db = st.openDb();
    const QString failed = runSqlFile(*db, QStringLiteral("plant-example.sql"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    // The loading cell's queue lists the three planned jigs in the order of their times.
    PlanQueue queue(*db, line, PlanGridStyle{PlanList::Queue});
    QStringList listed;
    for (const PlanRow &row : queue.read())
        listed.append(row.jigcode + QLatin1Char(' ') + row.batchtype);
    QCOMPARE(listed, QStringList({QStringLiteral("JIG-BMPF 1p"), QStringLiteral("JIG-BMPF 1p"),
                                  QStringLiteral("JIG-BRK batch")}));
    const std::optional<PlanPick> planned = queue.pick(queueRow);
    QVERIFY(planned);
    LoadDialogRules load(*db, line, st.signedOn());
    load.open(*planned, false);
    QCOMPARE(load.quantityMode(), batchtype != QLatin1String("1p"));
    const LoadDialogRules::LoadResult loaded = load.load();
    QVERIFY(loaded.outcome == LoadDialogRules::LoadOutcome::Loaded);
    QVERIFY(loaded.missingParts.isEmpty());

    UnloadScreenRules unloading(*db, line, st.settings().gridmode);
    QVERIFY(unloading.readSettings());
    QCOMPARE(unloading.readLineList().size(), 1);
    const std::optional<PlanPick> inLine = unloading.pick(0);
    QVERIFY(inLine && inLine->jigId == planned->jigId);
    UnloadDialogRules dialog(*db, line);
    dialog.open({inLine->planId, inLine->jigId, inLine->batchtype, inLine->comment, inLine->jig});
    QStringList said;
    UnloadPrompts prompts;
    prompts.quality = [](const QString &, const QStringList &) { return true; };
    prompts.ask = [&said](const QString &q) { said.append(q); return true; };
    prompts.tell = [&said](const QString &m) { said.append(m); };
    prompts.messageBox = [&said](const QString &t, const QString &m) { said.append(t + m); };
    prompts.scrap = [](qint32, const QString &) {};
    prompts.print = [&st](qint32 number, const QString &text) {
        return printlabel(st.settings(), number, text);
    };
    prompts.unloaded = [](const QVector<NextStepEntry> &) {};
    UnloadAction unload(*db, UnloadPlace::of(st.settings(), line, unloading.settings()),
                        st.signedOn());
    const UnloadAction::Result result = unload.unload(dialog, prompts);
    QVERIFY2(result.outcome == UnloadAction::Outcome::Unloaded, qPrintable(said.join('\n')));
    QVERIFY2(said.isEmpty(), qPrintable(said.join('\n')));

    const Recordset parts =
        db->query(QStringLiteral("SELECT id, status FROM jig_detail WHERE jig_id=? ORDER BY id"),
                  {planned->jigId});
    QVERIFY(!parts.isEmpty());
    for (const Row &part : parts)
        QCOMPARE(part.text(QStringLiteral("status")), QStringLiteral("Unloaded"));
    QCOMPARE(db->query(QStringLiteral("SELECT status FROM plan WHERE id=?"), {planned->planId})
                 .first().integer(QStringLiteral("status")),
             3);
    // The history rows of the line's two cells, by the location texts the page names.
    QStringList locations;
    for (const Row &r : db->query(QStringLiteral("SELECT DISTINCT location FROM demand_audit "
                                                 "WHERE jig_detail_id=? ORDER BY location"),
                                  {parts.first().integer(QStringLiteral("id"))})) {
        locations.append(r.text(QStringLiteral("location")));
    }
    QCOMPARE(locations, QStringList({QStringLiteral("paintunload"), QStringLiteral("tovrane")}));

    const QString firstPart = QString::number(parts.first().integer(QStringLiteral("id")));
    const QDir printed(QDir(st.labelFolder()).filePath(QStringLiteral("../printed")));
    const QStringList pdfs = printed.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    if (batchtype == QLatin1String("1p")) {
        QCOMPARE(result.labelFile,
                 QDir(st.labelFolder()).filePath(QStringLiteral("TestPrinter_%1.txt")
                                                     .arg(firstPart)));
        QVERIFY(QFile::exists(result.labelFile));
        QVERIFY(pdfs.isEmpty());
        const Recordset slot = db->query(
            QStringLiteral("SELECT jig1status FROM demand WHERE car_id=?"), {1001});
        QCOMPARE(slot.first().text(QStringLiteral("jig1status")), QStringLiteral("Unloaded"));
    } else {
        QVERIFY(result.labelFile.isEmpty());
        QCOMPARE(pdfs.size(), 1);
        QVERIFY2(pdfs.first().startsWith(QStringLiteral("label_%1_").arg(firstPart)),
                 qPrintable(pdfs.first()));
    }
}

// The page's columns of the plan tables are those the stations' schema makes, all of them.
void TestPlantSetup::pageDescribesThePlanTablesAsTheSchemaHasThem()
{
    TestStation st;
    std::unique_ptr<Db> db = st.openDb();
    const QHash<QString, QStringList> described = describedColumns(docsFile(
        QStringLiteral("plant-setup.md")));
    for (const QString &table : {QStringLiteral("jig_header"), QStringLiteral("jig_detail"),
                                QStringLiteral("plan")}) {
        QStringList made;
        for (const Row &r : db->query(QStringLiteral("SELECT name FROM pragma_table_info(?)"),
                                      {table})) {
            made.append(r.text(QStringLiteral("name")));
        }
        QStringList pageColumns = described.value(table);
        made.sort();
        pageColumns.sort();
        QVERIFY2(!made.isEmpty(), qPrintable(table));
        QCOMPARE(pageColumns, made);
    }
}

// The page's systemd unit starts the installed station program in the loading cell's working
// folder as the user whose settings folder the page lays out, restarts it when it fails, and
// serves it on the VNC port that the page's firewall rule keeps to the computer.
void TestPlantSetup::pageServiceUnitStartsTheExampleStation()
{
    const QString page = docsFile(QStringLiteral("plant-setup.md"));
    const QStringList unit = blockWith(page, QStringLiteral("[Service]"));
    QVERIFY2(!unit.isEmpty(), "the page shows no service unit");
    const auto one = [&unit](const char *key) {
        const QStringList values = unitValues(unit, QLatin1String(key));
        return values.size() == 1 ? values.first() : QString();
    };
    QCOMPARE(one("ExecStart"),
             QStringLiteral("/opt/floortracker/bin/" FLOORTRACKER_STATION_NAME));
    QVERIFY(page.contains(QStringLiteral("cmake --install build --prefix /opt/floortracker")));
    QCOMPARE(one("Restart"), QStringLiteral("on-failure"));
    const QString folder = one("WorkingDirectory");
    const QString user = one("User");
    QVERIFY(!folder.isEmpty() && !user.isEmpty());
    QVERIFY2(page.contains(folder + QStringLiteral("/mypath.txt ")), qPrintable(folder));
    QVERIFY2(page.contains(folder + QStringLiteral("/settings/") + user
                           + QStringLiteral("/myfunction.txt")),
             qPrintable(user));

    static const QRegularExpression vnc(QStringLiteral("^QT_QPA_PLATFORM=vnc:.*port=(\\d+)"));
    QString port;
    for (const QString &value : unitValues(unit, QStringLiteral("Environment"))) {
        if (const QRegularExpressionMatch m = vnc.match(value); m.hasMatch())
            port = m.captured(1);
    }
    QVERIFY2(!port.isEmpty(), "the unit serves no VNC port");
    const QStringList firewall = blockWith(page, QStringLiteral("table inet floortracker {"));
    QVERIFY2(firewall.filter(QStringLiteral("tcp dport ") + port + QStringLiteral(" drop"))
                 .size() == 1,
             qPrintable(firewall.join('\n')));
}

void TestPlantSetup::planExampleLoadsTheFirstBatch_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestPlantSetup::planExampleLoadsTheFirstBatch()
{
    QFETCH(TestStation::Engine, engine);
    // The planner's first start has made the plan tables; the plan folder names line 1.
    TestPlanFolder plan(engine);
    const QString failed = runSqlFile(*plan.db, QStringLiteral("plan-example.sql"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    ModalScript script;
    QPointer<TovraneBatch> planner = TovraneBatch::open();
    QVERIFY2(planner, qPrintable(script.boxes().join(QLatin1Char('\n'))));
    planner->show();
    const auto box = [&](const char *name) {
        return control<QLineEdit>(planner, QLatin1String(name))->text();
    };
    // Monday's front bumpers head the week: the plan row's instruction, then the product's.
    QCOMPARE(box("mynojigs"), QStringLiteral("3"));
    QCOMPARE(box("myplandescription"), QStringLiteral("Front bumper"));
    QCOMPARE(box("mycolour"), QStringLiteral("Flame red"));
    QCOMPARE(box("myinstructions"),
             QStringLiteral("First off: check the film build Mask the sensor holes"));
    QCOMPARE(box("myvirgin_0"), QStringLiteral("12"));
    // Wednesday's and Thursday's jig changes are marked in the grid.
    auto *grid = control<FlexGrid>(planner, QStringLiteral("jiggrid"));
    QStringList instructions;
    for (int row = 1; row < grid->rows(); ++row)
        instructions.append(grid->text(row, 6));
    QVERIFY2(instructions.contains(QStringLiteral(" change cam"))
                 && instructions.contains(QStringLiteral(" change trolley")),
             qPrintable(instructions.join(QLatin1Char('|'))));

    control<QAbstractButton>(planner, QStringLiteral("Command1"))->click();
    QCOMPARE(control<QLabel>(planner, QStringLiteral("confirmtext"))->text(),
             QStringLiteral("3 jigs of Front bumper Flame red loaded"));
    for (const qint64 urn : {1001, 1002, 1003}) {
        const Row row = plan.plan(urn);
        QCOMPARE(row.integer(QStringLiteral("status")), 2);
        QCOMPARE(row.integer(QStringLiteral("virginin")), 4);
        QCOMPARE(row.text(QStringLiteral("reasonforemptys")), QStringLiteral("None"));
    }
    QCOMPARE(plan.plan(1004).integer(QStringLiteral("status")), 1);
    QCOMPARE(grid->text(1, 8), QStringLiteral("1004"));
    QCOMPARE(box("myplandescription"), QStringLiteral("Door mirror"));
    QVERIFY(script.unexpected().isEmpty());
}

QTEST_MAIN(TestPlantSetup)
#include "tst_plantsetup.moc"
