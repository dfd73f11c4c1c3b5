// A new plant brought into use as docs/plant-setup.md walks through it: the first station
// makes the schema in an empty database, docs/plant-example.sql fills the rows the stations
// need, --set-password gives a user a password, and the user signs in and works.
#include "teststation.h"

#include "loading/addjigsrules.h"
#include "startup/signin.h"

#include <QFile>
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
    void exampleBringsANewDatabaseIntoUse_data();
    void exampleBringsANewDatabaseIntoUse();
};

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

    const QStringList statements =
        sqlStatements(QStringLiteral(FLOORTRACKER_DOCS_DIR "/plant-example.sql"));
    QVERIFY(statements.size() > 10);
    {
        std::unique_ptr<Db> db = st.openDb();
        for (const QString &statement : statements) {
            try {
                db->exec(statement);
            } catch (const Fault &e) {
                QFAIL(qPrintable(e.message() + QStringLiteral("\n") + statement));
            }
        }
    }

    QString said;
    QTextStream output(&said);
    const int rc = setPasswordCommand(
        QStringLiteral("2001"), [] { return std::optional<QString>(QStringLiteral("s3cret")); },
        output, output);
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

QTEST_MAIN(TestPlantSetup)
#include "tst_plantsetup.moc"
