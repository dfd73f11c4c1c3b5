// A new plant brought into use as docs/plant-setup.md walks through it: the first station
// makes the schema in an empty database, docs/plant-example.sql fills the rows the stations
// need, --set-password gives a user a password, and the user signs in and works; the example's
// planned jigs go through the line; the batch planner makes its tables, docs/plan-example.sql
// fills its plan, and the planner loads the week's first batch. The page's plan tables are read
// against the schema, its service units against the programs and the example's layout, and its
// start lines for a computer without systemd against those units.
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

// An indented block of the page (a command, a file), unindented, with the name of the last
// systemd unit file the page's text named before it ("floortracker-load1" of
// "/etc/systemd/system/floortracker-load1.service").
struct PageBlock
{
    QString unit;
    QStringList lines;
};

QList<PageBlock> pageBlocks(const QString &page)
{
    static const QRegularExpression unitFile(
        QStringLiteral("/etc/systemd/system/([\\w.-]+)\\.service"));
    QList<PageBlock> blocks;
    QString unit;
    bool inBlock = false;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;   // a blank line within a block goes on with it
        if (line.startsWith(QLatin1String("    "))) {
            if (!inBlock)
                blocks.append({unit, {}});
            inBlock = true;
            blocks.last().lines.append(line.trimmed());
            continue;
        }
        inBlock = false;
        for (const QRegularExpressionMatch &m : unitFile.globalMatch(line))
            unit = m.captured(1);
    }
    return blocks;
}

// The lines of the first indented block of the page that holds `marker`.
QStringList blockWith(const QString &page, const QString &marker)
{
    for (const PageBlock &block : pageBlocks(page)) {
        if (block.lines.contains(marker))
            return block.lines;
    }
    return {};
}

// The page's systemd units by name.
QHash<QString, QStringList> pageUnits(const QString &page)
{
    QHash<QString, QStringList> units;
    for (const PageBlock &block : pageBlocks(page)) {
        if (block.lines.contains(QStringLiteral("[Service]")))
            units.insert(block.unit, block.lines);
    }
    return units;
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

// The one value of `key=`; empty when it is not there, or given more than once.
QString unitValue(const QStringList &unit, const QString &key)
{
    const QStringList values = unitValues(unit, key);
    return values.size() == 1 ? values.first() : QString();
}

// The units a unit names in `key=` (Requires=, After=), as names without ".service".
QStringList namedUnits(const QStringList &unit, const QString &key)
{
    QStringList names;
    for (const QString &value : unitValues(unit, key)) {
        for (QString name : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            names.append(name.remove(QStringLiteral(".service")));
    }
    return names;
}

// The ports the firewall table of the page drops for everyone but those it lets in.
QStringList droppedPorts(const QString &page)
{
    static const QRegularExpression drop(
        QStringLiteral("^tcp dport \\{? ?([\\d, ]+?) ?\\}? drop$"));
    for (const QString &line : blockWith(page, QStringLiteral("table inet floortracker {"))) {
        if (const QRegularExpressionMatch m = drop.match(line); m.hasMatch()) {
            QStringList ports = m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString &port : ports)
                port = port.trimmed();
            return ports;
        }
    }
    return {};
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
    void pageServiceUnitsStartTheExamplePrograms_data();
    void pageServiceUnitsStartTheExamplePrograms();
    void pageVirtualDisplayIsTheStationUsersAlone();
    void pageStartsTheProgramsWithoutSystemdAsItsUnitsDo();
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

void TestPlantSetup::pageServiceUnitsStartTheExamplePrograms_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("program");
    const QString station = QStringLiteral(FLOORTRACKER_STATION_NAME);
    QTest::newRow("loading cell") << "floortracker-load1" << station;
    QTest::newRow("unloading cell") << "floortracker-unload1" << station;
    QTest::newRow("batch planner") << "floortracker-batchplanner"
                                   << QStringLiteral(FLOORTRACKER_PLANNER_NAME);
}

// Each of the page's program units starts the installed program in the working folder the page
// lays out for it, as the user whose folders those are, restarts it after a pause when it
// fails, and shows it on a VNC port that the page's firewall keeps to the computer, or on the
// virtual X display (below).
void TestPlantSetup::pageServiceUnitsStartTheExamplePrograms()
{
    QFETCH(QString, unit);
    QFETCH(QString, program);
    const QString page = docsFile(QStringLiteral("plant-setup.md"));
    const QStringList lines = pageUnits(page).value(unit);
    QVERIFY2(!lines.isEmpty(), qPrintable(unit));
    QCOMPARE(unitValue(lines, QStringLiteral("ExecStart")),
             QStringLiteral("/opt/floortracker/bin/") + program);
    QVERIFY(page.contains(QStringLiteral("cmake --install build --prefix /opt/floortracker")));
    QCOMPARE(unitValue(lines, QStringLiteral("Restart")), QStringLiteral("on-failure"));
    QVERIFY(unitValue(lines, QStringLiteral("RestartSec")).toInt() >= 5);

    const QString folder = unitValue(lines, QStringLiteral("WorkingDirectory"));
    const QString user = unitValue(lines, QStringLiteral("User"));
    QVERIFY(!folder.isEmpty() && !user.isEmpty());
    if (program == QLatin1String(FLOORTRACKER_STATION_NAME)) {
        // The folder of the cell's mypath.txt, with the user's settings folder in it.
        QVERIFY2(page.contains(folder + QStringLiteral("/mypath.txt "))
                     || page.contains(QStringLiteral("`%1` | `settings/%2`").arg(folder, user)),
                 qPrintable(folder));
        QVERIFY2(page.contains(QStringLiteral("/settings/") + user
                               + QStringLiteral("/myfunction.txt")),
                 qPrintable(user));
    } else {
        // The plan folder that C:\paintdrive.txt names, which the user may write.
        QVERIFY2(page.contains(QStringLiteral("echo %1 > /mnt/c/paintdrive.txt").arg(folder)),
                 qPrintable(folder));
        QVERIFY2(page.contains(QStringLiteral("chown %1 %2").arg(user, folder)), qPrintable(user));
    }

    static const QRegularExpression vnc(QStringLiteral("^QT_QPA_PLATFORM=vnc:.*port=(\\d+)"));
    QString port;
    for (const QString &value : unitValues(lines, QStringLiteral("Environment"))) {
        if (const QRegularExpressionMatch m = vnc.match(value); m.hasMatch())
            port = m.captured(1);
    }
    if (port.isEmpty()) {
        QVERIFY2(unitValues(lines, QStringLiteral("Environment")).filter("DISPLAY=:").size() == 1,
                 "the unit gives no display");
        return;
    }
    QVERIFY2(droppedPorts(page).contains(port), qPrintable(port));
}

// The unloading cell's virtual X display takes only the programs that show its cookie, kept in
// a file of the station's user that the page makes; the station and its x11vnc are given the
// file, and start after the display, which counts as started once its socket is there.
void TestPlantSetup::pageVirtualDisplayIsTheStationUsersAlone()
{
    const QString page = docsFile(QStringLiteral("plant-setup.md"));
    const QHash<QString, QStringList> units = pageUnits(page);
    const QStringList xvfb = units.value(QStringLiteral("xvfb-unload1"));
    static const QRegularExpression server(
        QStringLiteral("^/usr/bin/Xvfb :(\\d+) -auth (/home/(\\w+)/(\\S+)) -nolisten tcp "));
    const QRegularExpressionMatch m = server.match(unitValue(xvfb, QStringLiteral("ExecStart")));
    QVERIFY2(m.hasMatch(), qPrintable(xvfb.join(QLatin1Char('\n'))));
    const QString display = QLatin1Char(':') + m.captured(1);
    const QString cookie = m.captured(2);
    const QString user = m.captured(3);
    QCOMPARE(unitValue(xvfb, QStringLiteral("User")), user);
    QVERIFY2(page.contains(QStringLiteral("xauth -f $HOME/%1 add %2 . $(mcookie)")
                               .arg(m.captured(4), display)),
             qPrintable(cookie));
    QVERIFY(unitValue(xvfb, QStringLiteral("ExecStartPost"))
                .contains(QStringLiteral("[ -S /tmp/.X11-unix/X%1 ]").arg(m.captured(1))));

    const QStringList station = units.value(QStringLiteral("floortracker-unload1"));
    const QStringList viewer = units.value(QStringLiteral("x11vnc-unload1"));
    QCOMPARE(unitValue(station, QStringLiteral("User")), user);
    QCOMPARE(unitValue(viewer, QStringLiteral("User")), user);
    const QStringList environment = unitValues(station, QStringLiteral("Environment"));
    QVERIFY(environment.contains(QStringLiteral("DISPLAY=") + display));
    QVERIFY(environment.contains(QStringLiteral("XAUTHORITY=") + cookie));
    const QString vncServer = unitValue(viewer, QStringLiteral("ExecStart"));
    for (const QString &option : {QStringLiteral("-display ") + display,
                                  QStringLiteral("-auth ") + cookie, QStringLiteral("-localhost"),
                                  QStringLiteral("-rfbauth ")}) {
        QVERIFY2(vncServer.contains(option), qPrintable(option));
    }
    for (const QStringList &after : {station, viewer}) {
        for (const char *key : {"Requires", "After"}) {
            const QStringList named = namedUnits(after, QLatin1String(key));
            QVERIFY2(named.contains(QStringLiteral("xvfb-unload1")), key);
        }
    }
}

// Without systemd the page loads the firewall's own file and starts the programs its units
// start, as the same users, with the same folders, displays and programs, in an order that
// puts a display before what needs it, each started again after a pause.
void TestPlantSetup::pageStartsTheProgramsWithoutSystemdAsItsUnitsDo()
{
    const QString page = docsFile(QStringLiteral("plant-setup.md"));
    const QHash<QString, QStringList> units = pageUnits(page);
    const QStringList script = blockWith(page, QStringLiteral("keep() {"));
    QVERIFY2(!script.isEmpty(), "the page shows no start lines without systemd");

    static const QRegularExpression nft(QStringLiteral("^/usr/sbin/nft -f (\\S+)$"));
    const QStringList firewall = units.value(QStringLiteral("floortracker-firewall"));
    const QRegularExpressionMatch table = nft.match(unitValue(firewall, "ExecStart"));
    QVERIFY(table.hasMatch());
    QVERIFY(table.captured(1) != QLatin1String("/etc/nftables.conf"));
    // The table before the programs it keeps to the computer.
    const qsizetype loaded = script.indexOf(QStringLiteral("nft -f ") + table.captured(1));
    QVERIFY(loaded >= 0
            && loaded < script.indexOf(QRegularExpression(QStringLiteral("keep \\S.*"))));

    static const QRegularExpression loop(QStringLiteral("while :; do .*; sleep (\\d+); done"));
    const QStringList loops = script.filter(loop);
    QCOMPARE(loops.size(), 1);
    QVERIFY2(loop.match(loops.first()).captured(1).toInt() >= 5, qPrintable(loops.first()));

    static const QRegularExpression keep(QStringLiteral("^keep (\\S+) (\\S+) '(.*)'$"));
    QStringList started;
    for (const QString &line : script) {
        const QRegularExpressionMatch m = keep.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        const QString command = m.captured(3);
        const QStringList unit = units.value(name);
        QVERIFY2(!unit.isEmpty(), qPrintable(name));
        QCOMPARE(m.captured(2), unitValue(unit, QStringLiteral("User")));
        QVERIFY2(command.endsWith(QStringLiteral("exec ") + unitValue(unit, "ExecStart")),
                 qPrintable(line));
        const QString folder = unitValue(unit, QStringLiteral("WorkingDirectory"));
        if (!folder.isEmpty())
            QVERIFY2(command.contains(QStringLiteral("cd %1 && ").arg(folder)), qPrintable(line));
        for (const QString &value : unitValues(unit, QStringLiteral("Environment"))) {
            if (!value.startsWith(QLatin1String("XDG_RUNTIME_DIR=")))
                QVERIFY2(command.contains(value + QLatin1Char(' ')), qPrintable(line));
        }
        // A unit it needs is started first; where that one counts as started only once it is
        // up, the command waits as its unit does.
        static const QRegularExpression wait(QStringLiteral("^/bin/sh -c '(.*)'$"));
        for (const QString &needed : namedUnits(unit, QStringLiteral("Requires"))) {
            QVERIFY2(started.contains(needed), qPrintable(line));
            const QRegularExpressionMatch up =
                wait.match(unitValue(units.value(needed), QStringLiteral("ExecStartPost")));
            if (up.hasMatch()) {
                QVERIFY2(command.startsWith(up.captured(1) + QStringLiteral("; ")),
                         qPrintable(line));
            }
        }
        started.append(name);
    }
    // Every program unit has its line.
    for (auto unit = units.cbegin(); unit != units.cend(); ++unit) {
        if (!unitValue(*unit, QStringLiteral("User")).isEmpty())
            QVERIFY2(started.contains(unit.key()), qPrintable(unit.key()));
    }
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
