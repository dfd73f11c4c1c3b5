// A new plant brought into use as docs/plant-setup.md walks through it: the first station
// makes the schema in an empty database, docs/plant-example.sql fills the rows the stations
// need, --set-password gives a user a password, and the user signs in and works; the batch
// planner makes its tables, docs/plan-example.sql fills its plan, and the planner loads the
// week's first batch.
#include "planfolder.h"
#include "teststation.h"

#include "batchplanner/tovranebatch.h"
#include "loading/addjigsrules.h"
#include "platform/flexgrid.h"
#include "startup/signin.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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
    QCOMPARE(addJigs.readPositions().size(), 1);
    QCOMPARE(addJigs.readParts().size(), 1);
    QVERIFY(addJigs.pickPart(0));
    QVERIFY(addJigs.setupRefusal(addJigs.part()).isEmpty());
    const QVector<ColourLine> &colours = addJigs.readColours([](const QString &) {});
    QCOMPARE(colours.size(), 1);
    QVERIFY(addJigs.pickColour(0));
    QCOMPARE(addJigs.colour(), QStringLiteral("RED"));
    const AddJigsRequest request = addJigs.request(QStringLiteral("1"), 0);
    QVERIFY2(AddJigsRules::refusal(request).isEmpty(), qPrintable(AddJigsRules::refusal(request)));
    QCOMPARE(addJigs.addToPlan(request).size(), 1);
    QCOMPARE(addJigs.readPositions().size(), 2);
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
