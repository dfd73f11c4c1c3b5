/*
 * Tests the station's sign-in screen end to end through ScreenRouter::showSignIn. It covers
 * loading the user list and selectors, log in checks and password hashing, routing to a work
 * screen by cell function, selector codes typed into the password box, saving the printer choice,
 * badge codes, and the command-line set-password tool. Each test builds a Floor, which is a test
 * station seeded with users, its cell and an answering print server, and creates it before the
 * screen is shown. A ModalScript records and answers dialogs; its expectations must be queued
 * before the action that raises them. Controls are reached by object name through the helpers
 * below, and cleanup closes every screen so each test starts with none visible.
 */
#include "fulldisk.h"
#include "imitatedprinting.h"
#include "testfloor.h"
#include "teststation.h"

#include "seed.h"
#include "app/stationscreens.h"
#include "startup/actions.h"
#include "startup/badges.h"
#include "startup/confirmation.h"
#include "startup/passwords.h"
#include "startup/router.h"
#include "startup/signin.h"

#include "platform/clock.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTest>
#include <QTextStream>
#include <QTimer>

namespace {

// The list text the tests expect for user 1042, built as first name, last name, " - ", clock
// number.
const QString annLee = QStringLiteral("Ann Lee - 1042");

// Users as the planning office keeps them: hashed passwords, one still in clear, one with
// none, a name with "-" and "'", and one whose password happens to be the function code.
void seedUsers(Db &db)
{
    // Ann has a hashed password and "Y" as her last field; logInChecks expects her to get
    // canrelabel while Mary-Jo's "y" in small letters does not.
    seed::addUser(db, QStringLiteral("1042"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                  hashPassword(QStringLiteral("Ab12")), QStringLiteral("Y"));
    seed::addUser(db, QStringLiteral("2001"), QStringLiteral("Mary-Jo"), QStringLiteral("O'Neil"),
                  hashPassword(QStringLiteral("mj99")), QStringLiteral("y"));
    // Carl's password is kept in clear; clearTextPasswordUpgraded expects it rewritten as a hash
    // after his first right log in.
    seed::addUser(db, QStringLiteral("3003"), QStringLiteral("Carl"), QStringLiteral("Ashby"),
                  QStringLiteral("open1"));
    // Dee's stored password is empty; the tests expect log in refused both with nothing typed and
    // with text typed.
    seed::addUser(db, QStringLiteral("4004"), QStringLiteral("Dee"), QStringLiteral("Blank"),
                  QString(QLatin1String("")));
    // Eve's password is the function code "qv", so the selector tests can show that typing it
    // still opens the selector rather than signing her in.
    seed::addUser(db, QStringLiteral("5005"), QStringLiteral("Eve"), QStringLiteral("Zed"),
                  hashPassword(QStringLiteral("qv")));
}

// A station with the users and its cell in locations, and a print server that answers.
struct Floor : TestFloor
{
    // The imitated print server for this floor; tests set its printer list and answer through
    // operator-> before the screen asks for them.
    ImitatedPrinting printing;

    // The defaults give SQLite, cell LINE1 and function LOAD, which the tests expect to route a
    // good log in to the "load1" screen.
    explicit Floor(TestStation::Engine engine = TestStation::Engine::SQLite,
                   const QString &cell = QStringLiteral("LINE1"),
                   const QString &function = QStringLiteral("LOAD"))
        : TestFloor(engine, cell, function)
    {
        // Seeding runs after the TestFloor constructor, so the database behind db already exists;
        // five users are added, which is the count later tests compare against.
        seedUsers(*db);
        // The cell's row in locations; cellNotFoundStillFillsList deletes every row to reach the
        // "Cell not found" message.
        seed::addLocation(*db, cell, true);
        // Settings for the cell; loadFillsScreen expects autologon true and gridmode 2 after the
        // load.
        seed::addSettings(*db, cell, 120, true, 10);   // the line's row the loading screen reads
    }
};

// Finds a shown, parentless top-level widget by object name, returning the first match or null
// when none is visible, so a work screen can be reached after routing.
QWidget *visibleScreen(const QString &name)
{
    // Hidden windows and child widgets are skipped, so a sign-in screen that was closed but not
    // yet deleted is never returned.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && !w->parentWidget() && w->objectName() == name)
            return w;
    }
    return nullptr;
}

// Object names of the sign-in controls: the user list, the password box, the badge-code box and
// the function and printer selectors.
QComboBox *userlist(QWidget *s) { return control<QComboBox>(s, QStringLiteral("userlist")); }
QLineEdit *password(QWidget *s) { return control<QLineEdit>(s, QStringLiteral("mypassword")); }
QLineEdit *userscan(QWidget *s) { return control<QLineEdit>(s, QStringLiteral("myuserscan")); }
QComboBox *functions(QWidget *s) { return control<QComboBox>(s, QStringLiteral("Combo1")); }
QComboBox *printers(QWidget *s) { return control<QComboBox>(s, QStringLiteral("printerslistx")); }

QWidget *showSignIn()
{
    // Null is returned when the load ends the program, and also when the station skips the sign-in
    // and opens the status-change screen directly (the Mezzanine tests).
    return ScreenRouter::showSignIn();
}

void choose(QWidget *s, const QString &clock)
{
    // The clock number is the item data of the list entry; an empty clock leaves nobody chosen,
    // and a clock missing from the list also gives -1 because findData returns -1.
    userlist(s)->setCurrentIndex(clock.isEmpty() ? -1 : userlist(s)->findData(clock));
}

void press(QWidget *s, const QString &button)
{
    // click() emits clicked at once, so everything the button does, including any modal the
    // ModalScript answers, has happened when press returns.
    control<QPushButton>(s, button)->click();
}

// Log in as the operator does: choose the user, type into the password box, then press "Command1",
// the Log in button.
void logIn(QWidget *s, const QString &clock, const QString &typed)
{
    // The order matters: the user is chosen before the password is typed, and both are set before
    // the button reads them.
    choose(s, clock);
    password(s)->setText(typed);
    press(s, QStringLiteral("Command1"));
}

QString storedPassword(Db &db, const QString &clock)
{
    // Reads the raw column, so a test can tell a hash from clear text; first() takes the only row
    // for the clock.
    return db.query(QStringLiteral("SELECT password FROM users WHERE clock = ?"), {clock})
        .first()
        .text(QStringLiteral("password"));
}

// Counts the badge slots holding a clock; setYourCode expects exactly one after a good tie and
// none after a refusal.
int filledSlots(const BadgeCodes &codes)
{
    int n = 0;
    for (const QString &clock : codes.usercodes())
        n += clock.isEmpty() ? 0 : 1;
    return n;
}

bool activate(QWidget *s)
{
    // Keyboard tests need the window active, or focus moves and key clicks would not reach the
    // widgets.
    s->activateWindow();
    // Returns false if the window manager did not activate the window in time, which the callers
    // turn into a failure.
    return QTest::qWaitForWindowActive(s);
}

} // namespace

// Qt Test runs the slots in declared order; each foo_data slot supplies the rows its foo runs once
// per row.
class TestSignIn : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any test.
    void initTestCase();
    // Runs before each test row.
    void init();
    // Runs after each test row, including failed ones.
    void cleanup();

    void loadFillsScreen_data();
    void loadFillsScreen();
    // One row per database engine, so the same checks run on each.
    void userListIgnoresCase_data() { addEngineColumn(); addEngineRows(); }
    void userListIgnoresCase();
    void cellNotFoundStillFillsList();
    void loadFaultsEndTheProgram_data();
    void loadFaultsEndTheProgram();

    void logInChecks_data();
    void logInChecks();
    void userRemovedSinceListFilled();
    void clearTextPasswordUpgraded_data();
    void clearTextPasswordUpgraded();
    void usersTheStationMayNotWrite_data();
    void usersTheStationMayNotWrite();
    void damagedHashRefused_data();
    void damagedHashRefused();
    void routing_data();
    void routing();
    void unknownFunctionStaysOnSignIn();
    void closingWorkScreen_data();
    void closingWorkScreen();
    void mezzanineGoesStraightToStatus();
    void mezzanineInSmallLettersSignsIn();
    void demoMezzanineBooksScannedParts();

    void userListMovesFocusToPassword();
    void functionCodeThenAnyKeyShowsSelector();
    void printerCodeAndEnterShowsPrinters();
    void functionCodeAndEnterShowsSelectorOnly();
    void functionSelectorIgnoresTypedText_data();
    void functionSelectorIgnoresTypedText();
    void selectorCodesFromSettings();
    void keyboardFillsPasswordBox();
    void printerSelectorRewritesPrinterFile_data();
    void printerSelectorRewritesPrinterFile();
    void printerChoiceNotMade_data();
    void printerChoiceNotMade();

    void setYourCode_data();
    void setYourCode();
    void cancelYourCode();

    void setPasswordCommandStoresHash_data();
    void setPasswordCommandStoresHash();
    void setPasswordCommandRefusals_data();
    void setPasswordCommandRefusals();
};

void TestSignIn::initTestCase()
{
    // The router builds screens by name, so every station screen is registered once before any
    // test shows one.
    registerStationScreens();
}

void TestSignIn::init()
{
    // The load-fault tests stop the program; the flag is cleared so the next test does not start
    // stopped.
    resetProgramStopped();
}

void TestSignIn::cleanup()
{
    // Each test expects visibleScreens() to list only what it opened, so screens left by the
    // previous row are closed here.
    closeAllScreens();
}

void TestSignIn::loadFillsScreen_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestSignIn::loadFillsScreen()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    QCOMPARE(s->objectName(), QStringLiteral("passscreen"));
    QVERIFY(s->isVisible());
    // The title carries the station's database folder after "Log in - ".
    QCOMPARE(s->windowTitle(), QStringLiteral("Log in - ") + floor.st.dbFolder());

    QStringList entries;
    for (int i = 0; i < userlist(s)->count(); ++i)
        entries.append(userlist(s)->itemText(i));
    // Sorted by last name, then first name: Ashby, Blank, Lee, O'Neil, Zed.
    QCOMPARE(entries, (QStringList{"Carl Ashby - 3003", "Dee Blank - 4004", annLee,
                                   "Mary-Jo O'Neil - 2001", "Eve Zed - 5005"}));
    // Entry 2 is Ann Lee, and its data is her clock number, which choose() relies on.
    QCOMPARE(userlist(s)->itemData(2).toString(), QStringLiteral("1042"));
    // Nobody is preselected; the operator must pick a name.
    QCOMPARE(userlist(s)->currentIndex(), -1);
    QCOMPARE(password(s)->echoMode(), QLineEdit::Password);
    // Each character shows as "*".
    QCOMPARE(password(s)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                             password(s)),
             int('*'));
    // Four typed characters must show as four stars, not the text itself.
    password(s)->setText(QStringLiteral("Ab12"));
    QCOMPARE(password(s)->displayText(), QStringLiteral("****"));
    password(s)->clear();

    // Label3 shows the printer name read at load, "TestPrinter" on the test station.
    QCOMPARE(control<QLabel>(s, QStringLiteral("Label3"))->text(), QStringLiteral("TestPrinter"));
    // Both selectors stay hidden until their code is typed in the password box.
    QVERIFY(!functions(s)->isVisible());
    QVERIFY(!printers(s)->isVisible());
    QStringList functionEntries;
    for (int i = 0; i < functions(s)->count(); ++i)
        functionEntries.append(functions(s)->itemText(i));
    // The function names show in mixed case; choosing one sets myfunction to that text, so index 1
    // gives "Ex" and index 3 gives "Unload" in later tests.
    QCOMPARE(functionEntries,
             (QStringList{"Assy", "Ex", "Load", "Unload", "Status", "Stock"}));
    QCOMPARE(control<QPushButton>(s, QStringLiteral("Command3"))->text(),
             QStringLiteral("Set your code"));
    QCOMPARE(control<QPushButton>(s, QStringLiteral("Command4"))->text(),
             QStringLiteral("Cancel your code"));

    QVERIFY(floor.st.settings().autologon);
    QCOMPARE(floor.st.settings().gridmode, qint16(2));
    // A clean load raises no dialog at all; any text shown is printed on failure.
    QVERIFY2(modals.messages().isEmpty(), qPrintable(modals.messages().join('|')));
    QVERIFY(modals.unexpected().isEmpty());
}

void TestSignIn::userListIgnoresCase()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    // Two extra names: a last name starting with a small letter and a second "Ashby" in small
    // letters.
    seed::addUser(*floor.db, QStringLiteral("6006"), QStringLiteral("Kim"),
                  QStringLiteral("de Vries"), QString());
    seed::addUser(*floor.db, QStringLiteral("7007"), QStringLiteral("Sam"),
                  QStringLiteral("ashby"), QString());
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    QStringList entries;
    for (int i = 0; i < userlist(s)->count(); ++i)
        entries.append(userlist(s)->itemText(i));
    // As the stations' first database sorted text: small and capital letters alike.
    QCOMPARE(entries, (QStringList{"Carl Ashby - 3003", "Sam ashby - 7007", "Dee Blank - 4004",
                                   "Kim de Vries - 6006", annLee, "Mary-Jo O'Neil - 2001",
                                   "Eve Zed - 5005"}));
}

void TestSignIn::cellNotFoundStillFillsList()
{
    // A cell named LINE9 with no locations row at all, so the lookup finds nothing.
    Floor floor(TestStation::Engine::SQLite, QStringLiteral("LINE9"));
    floor.db->exec(QStringLiteral("DELETE FROM locations"));
    // Set beforehand to show that the failed lookup leaves autologon as it was.
    floor.st.settings().autologon = true;   // as a previous load left it
    ModalScript modals;
    // The message is raised during the load itself, so the answer is queued before showSignIn.
    modals.expectOk();
    QWidget *s = showSignIn();
    QVERIFY(s);
    QCOMPARE(modals.messages(), QStringList{"Cell not found"});
    // The missing cell is only a warning: all five users are still listed and a right log in still
    // routes to "load1".
    QCOMPARE(userlist(s)->count(), 5);
    QVERIFY(floor.st.settings().autologon);

    logIn(s, QStringLiteral("1042"), QStringLiteral("Ab12"));
    QCOMPARE(visibleScreens(), QStringList{"load1"});
}

void TestSignIn::loadFaultsEndTheProgram_data()
{
    using Prepare = std::function<void(Floor &)>;
    // Each row holds a step that spoils the freshly built floor before the screen loads, and text
    // the fatal message must contain.
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QString>("says");
    // The station's function file is removed; the message is expected to name it.
    QTest::newRow("settings file missing")
        << Prepare([](Floor &f) { f.st.removeSetting(QStringLiteral("myfunction.txt")); })
        << "myfunction.txt";
    // Not a settings file, but no sign-in can work without the users: the start ends too.
    QTest::newRow("users unreadable")
        << Prepare([](Floor &f) { f.db->exec(QStringLiteral("DROP TABLE users")); })
        << "users";
}

void TestSignIn::loadFaultsEndTheProgram()
{
    using Prepare = std::function<void(Floor &)>;
    QFETCH(Prepare, prepare);
    QFETCH(QString, says);
    Floor floor;
    prepare(floor);
    ModalScript modals;
    QString shown;
    QString message;
    // The handler records the dialog's object name and, for a MessageBox, its text, then accepts
    // it so the load can go on to stop the program.
    modals.expect([&](QDialog *d) {
        shown = d->objectName();
        if (auto *box = qobject_cast<MessageBox *>(d))
            message = box->text();
        d->accept();
    });
    // A fatal load shows no sign-in screen.
    QVERIFY(!showSignIn());
    QCOMPARE(shown, QStringLiteral("fatalerror"));
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY(programStopped());
    // No screen is left on view once the program has stopped.
    QCOMPARE(visibleScreens(), QStringList{});
}

void TestSignIn::logInChecks_data()
{
    // An empty clock leaves nobody chosen.
    QTest::addColumn<QString>("clock");      // empty: no user chosen
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");    // empty: signed in
    QTest::addColumn<bool>("canrelabel");

    // Most refusals give this same text, so the message does not tell a wrong password from an
    // unusable one.
    const QString check = QStringLiteral("Please check password");
    QTest::newRow("no user chosen")
        << "" << "Ab12" << "Please select your name from the list and enter your password"
        << false;
    QTest::newRow("wrong password") << "1042" << "Ab13" << check << false;
    // The comparison keeps case: "aB12" does not match "Ab12".
    QTest::newRow("other case") << "1042" << "aB12" << check << false;
    // Blanks around the typed password are dropped before the check, so this signs in and grants
    // relabel.
    QTest::newRow("trimmed right password") << "1042" << "  Ab12 " << "" << true;
    QTest::newRow("relabel y in small letters") << "2001" << "mj99" << "" << false;
    QTest::newRow("empty stored password, nothing typed") << "4004" << "" << check << false;
    QTest::newRow("empty stored password, text typed") << "4004" << "x" << check << false;
    // Clicking Log in with a selector code checks it as a password like any other text; it opens
    // no selector.
    QTest::newRow("function code is no password") << "1042" << "qv" << check << false;
    QTest::newRow("printer code is no password") << "1042" << "wombelix" << check << false;
}

void TestSignIn::logInChecks()
{
    QFETCH(QString, clock);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, canrelabel);
    Floor floor;
    ModalScript modals;
    // A QPointer because a good log in schedules the sign-in screen's deletion; the pointer is
    // still valid for the checks below since posted deletes have not run.
    QPointer<QWidget> s = showSignIn();
    QVERIFY(s);
    // Only refusals show a message box, so an answer is queued only for them.
    if (!message.isEmpty())
        modals.expectOk();
    logIn(s, clock, typed);

    if (message.isEmpty()) {
        QVERIFY2(modals.messages().isEmpty(), qPrintable(modals.messages().join('|')));
        QCOMPARE(visibleScreens(), QStringList{"load1"});
        // The signed-on name is the list entry text, not the clock number.
        QCOMPARE(floor.st.signedOn().myuser, userlist(s)->currentText());
        QCOMPARE(floor.st.signedOn().canrelabel, canrelabel);
        return;
    }
    QCOMPARE(modals.messages(), QStringList{message});
    QCOMPARE(visibleScreens(), QStringList{"passscreen"});
    // A refusal keeps what was typed and who was chosen, so the operator can correct it.
    QCOMPARE(password(s)->text(), typed);
    QCOMPARE(userlist(s)->currentIndex(), clock.isEmpty() ? -1 : userlist(s)->findData(clock));
    // A failed Log in signs nobody on.
    QCOMPARE(floor.st.signedOn().myuser, QString());
    QCOMPARE(floor.st.signedOn().canrelabel, false);
}

void TestSignIn::userRemovedSinceListFilled()
{
    Floor floor;
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    // The user is deleted after the list was filled, so the entry is still shown but has no row to
    // check against.
    floor.db->exec(QStringLiteral("DELETE FROM users WHERE clock = ?"), {QStringLiteral("1042")});
    modals.expectOk();
    logIn(s, QStringLiteral("1042"), QStringLiteral("Ab12"));
    // A vanished user is reported with the same text as a wrong password.
    QCOMPARE(modals.messages(), QStringList{"Please check password"});
    QCOMPARE(visibleScreens(), QStringList{"passscreen"});
}

void TestSignIn::clearTextPasswordUpgraded_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestSignIn::clearTextPasswordUpgraded()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    ModalScript modals;
    QPointer<QWidget> s = showSignIn();
    QVERIFY(s);

    modals.expectOk();
    // A wrong password against a clear-text row must leave the row untouched.
    logIn(s, QStringLiteral("3003"), QStringLiteral("open2"));
    QCOMPARE(modals.messages(), QStringList{"Please check password"});
    QCOMPARE(storedPassword(*floor.db, QStringLiteral("3003")), QStringLiteral("open1"));

    // A leading blank is trimmed, so " open1" matches the clear text and the row is rewritten as a
    // hash.
    logIn(s, QStringLiteral("3003"), QStringLiteral(" open1"));
    QCOMPARE(visibleScreens(), QStringList{"load1"});
    const QString stored = storedPassword(*floor.db, QStringLiteral("3003"));
    QVERIFY2(isPasswordHash(stored), qPrintable(stored));
    // The new hash accepts the old password and rejects the wrong one.
    QCOMPARE(checkPassword(stored, QStringLiteral("open1")), PasswordCheck::Match);
    QCOMPARE(checkPassword(stored, QStringLiteral("open2")), PasswordCheck::Mismatch);
}

void TestSignIn::usersTheStationMayNotWrite_data()
{
    addEngineColumn();
    addEngineRows();
}

// The station may read users but not write it (the table is kept outside the program): a
// right password still kept in clear signs in and ties a badge code, and stays in clear; no
// database message is shown.
void TestSignIn::usersTheStationMayNotWrite()
{
    QFETCH(TestStation::Engine, engine);
    Floor floor(engine);
    if (engine == TestStation::Engine::SQLite) {
        // On SQLite a trigger aborts every update of users, which is how this engine refuses the
        // write.
        floor.db->exec(QStringLiteral("CREATE TRIGGER users_kept BEFORE UPDATE ON users BEGIN "
                                      "SELECT RAISE(ABORT, 'users is kept by the office'); END"));
    } else {
        // A role of the station's own, which may write every table but users.
        const DbConfig config = floor.st.config();
        // On the server engine, a login role named after the database gets every table and
        // sequence but loses insert, update and delete on users.
        const QString role = config.name + QStringLiteral("_station");
        QSqlQuery q(floor.db->handle());
        for (const QString &sql :
             {QStringLiteral("CREATE ROLE %1 LOGIN"),
              QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1"),
              QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1"),
              QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON users FROM %1")})
            QVERIFY2(q.exec(sql.arg(role)), qPrintable(q.lastError().text()));
        // database.txt is rewritten so the station connects as the limited role; arg(config.name,
        // role) fills %3 and %4 in one call.
        floor.st.writeSetting(QStringLiteral("database.txt"),
                              QStringLiteral("postgresql,%1,%2,%3,%4\r\n")
                                  .arg(config.host)
                                  .arg(config.port)
                                  .arg(config.name, role)
                                  .toUtf8());
    }
    ModalScript modals;
    QPointer<QWidget> s = showSignIn();
    QVERIFY(s);
    choose(s, QStringLiteral("3003"));
    password(s)->setText(QStringLiteral("open1"));
    // Badge code 7 and Set your code ("Command3"): the tie is kept in the session, so it works
    // though users cannot be written.
    userscan(s)->setText(QStringLiteral("7"));
    press(s, QStringLiteral("Command3"));
    // Slot 7 now holds Carl's clock number.
    QCOMPARE(floor.st.session().badges.usercodes()[7], QStringLiteral("3003"));
    logIn(s, QStringLiteral("3003"), QStringLiteral("open1"));
    QCOMPARE(visibleScreens(), QStringList{"load1"});
    QCOMPARE(floor.st.signedOn().myuser, QStringLiteral("Carl Ashby - 3003"));
    // The refused rewrite of the password raises no message and no box.
    QCOMPARE(modals.messages(), QStringList());
    QCOMPARE(modals.boxes(), QStringList());
    // The right clear-text password signed in, yet the row is still in clear because the rewrite
    // was refused.
    QCOMPARE(storedPassword(*floor.db, QStringLiteral("3003")), QStringLiteral("open1"));
}

void TestSignIn::damagedHashRefused_data()
{
    QTest::addColumn<QString>("rounds");
    QTest::addColumn<bool>("damaged");
    // The test treats field 1 of the '$'-separated hash as its round count; counts from 60000 up
    // to ten times it, 600000, are accepted.
    QTest::newRow("the program's own count") << "60000" << false;
    QTest::newRow("ten times it") << "600000" << false;
    // One round above that limit, a zero count and text that is no number are all reported as
    // Damaged.
    QTest::newRow("one more") << "600001" << true;
    QTest::newRow("far above") << "4000000000" << true;
    QTest::newRow("none") << "0" << true;
    QTest::newRow("no number") << "many" << true;
}

// A stored hash names its own round count; a count far above the program's own would hold the
// screen for minutes, and is refused as a damaged row.
void TestSignIn::damagedHashRefused()
{
    QFETCH(QString, rounds);
    QFETCH(bool, damaged);
    Floor floor;
    // A real hash of "Ab12" is built and only its round field swapped, so nothing but the count
    // can make it fail.
    QStringList parts = hashPassword(QStringLiteral("Ab12")).split(QLatin1Char('$'));
    parts[1] = rounds;
    const QString stored = parts.join(QLatin1Char('$'));
    floor.db->exec(QStringLiteral("UPDATE users SET password=? WHERE clock=?"),
                   {stored, QStringLiteral("1042")});
    // checkPassword is tested directly first; it must report Damaged exactly for the rows marked
    // so.
    QCOMPARE(checkPassword(stored, QStringLiteral("Ab12")) == PasswordCheck::Damaged, damaged);
    // Accepted counts are not logged in with, since hashing 600000 rounds would only slow the
    // test.
    if (!damaged)
        return;
    ModalScript modals;
    QPointer<QWidget> s = showSignIn();
    QVERIFY(s);
    modals.expectOk();
    logIn(s, QStringLiteral("1042"), QStringLiteral("Ab12"));
    // The damaged row gets its own message naming the clock number, not the wrong-password text.
    QCOMPARE(modals.messages(),
             QStringList{"The password kept for clock number 1042 is damaged; please ask the "
                         "office to set it again."});
    QCOMPARE(floor.st.signedOn().myuser, QString());
    QCOMPARE(visibleScreens(), QStringList{"passscreen"});
}

void TestSignIn::routing_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("screen");
    // When named is set, the work screen must show the not-available text with that function and a
    // Log off button; every row here leaves it empty.
    QTest::addColumn<QString>("named");   // the function a screen not built yet names; empty
                                          // for a built screen
    QTest::newRow("LOAD") << "LOAD" << "load1" << "";
    QTest::newRow("EX") << "EX" << "expedite" << "";
    QTest::newRow("UNLOAD") << "UNLOAD" << "unload1" << "";
    QTest::newRow("STATUS") << "STATUS" << "statuschange" << "";
    // STATUS and STOCK both route to the status-change screen.
    QTest::newRow("STOCK") << "STOCK" << "statuschange" << "";
    QTest::newRow("ASSY") << "ASSY" << "assy" << "";
    QTest::newRow("GREENSPOT") << "GREENSPOT" << "greenspot" << "";
    // Function names are matched regardless of case: "assy" and "GreenSpot" route like their
    // capital forms.
    QTest::newRow("assy in small letters") << "assy" << "assy" << "";
    QTest::newRow("GreenSpot") << "GreenSpot" << "greenspot" << "";
}

void TestSignIn::routing()
{
    QFETCH(QString, function);
    QFETCH(QString, screen);
    QFETCH(QString, named);
    // The cell's function comes from the row, with LINE1 and a right log in for Ann.
    Floor floor(TestStation::Engine::SQLite, QStringLiteral("LINE1"), function);
    ModalScript modals;
    QPointer<QWidget> s = showSignIn();
    QVERIFY(s);
    logIn(s, QStringLiteral("1042"), QStringLiteral("Ab12"));
    QCOMPARE(visibleScreens(), QStringList{screen});
    if (!named.isEmpty()) {
        QWidget *work = visibleScreen(screen);
        QCOMPARE(control<QLabel>(work, QStringLiteral("Label1"))->text(),
                 QStringLiteral("The cell function \"%1\" is not available yet at this "
                                "station.").arg(named));
        QCOMPARE(control<QPushButton>(work, QStringLiteral("Command1"))->text(),
                 QStringLiteral("Log off"));
    }
    // The sign-in screen is deleted later, not at once; flushing deferred deletes lets the
    // QPointer show that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!s);
}

void TestSignIn::unknownFunctionStaysOnSignIn()
{
    // "Stores" is in no routing row, so no screen can be chosen for it.
    Floor floor(TestStation::Engine::SQLite, QStringLiteral("LINE1"), QStringLiteral("Stores"));
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    modals.expectOk();
    logIn(s, QStringLiteral("1042"), QStringLiteral("Ab12"));
    QCOMPARE(modals.messages(), QStringList{"The cell function \"Stores\" names no screen"});
    // The operator stays on the sign-in screen after the message.
    QCOMPARE(visibleScreens(), QStringList{"passscreen"});
}

void TestSignIn::closingWorkScreen_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("backToSignIn");
    // An empty logOut means the window itself is closed; status change is left by its "Command6"
    // button.
    QTest::addColumn<QString>("logOut");   // the screen's button that leaves it; none: close
    QTest::newRow("unloading") << "UNLOAD" << "unload1" << true << "";
    QTest::newRow("status change") << "STATUS" << "statuschange" << true << "Command6";
    QTest::newRow("assembly") << "ASSY" << "assy" << true << "";
    // Closing final inspection or expedite leaves no screen at all; the others bring the sign-in
    // back.
    QTest::newRow("final inspection") << "GREENSPOT" << "greenspot" << false << "";
    QTest::newRow("expedite") << "EX" << "expedite" << false << "";
}

void TestSignIn::closingWorkScreen()
{
    QFETCH(QString, function);
    QFETCH(QString, screen);
    QFETCH(bool, backToSignIn);
    QFETCH(QString, logOut);
    Floor floor(TestStation::Engine::SQLite, QStringLiteral("LINE1"), function);
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    logIn(s, QStringLiteral("1042"), QStringLiteral("Ab12"));
    QWidget *work = visibleScreen(screen);
    QVERIFY(work);
    if (logOut.isEmpty())
        work->close();
    else
        press(work, logOut);
    if (!backToSignIn) {
        QCOMPARE(visibleScreens(), QStringList{});
        return;
    }
    // The work screens built so far bring it back once their close has ended.
    QTRY_COMPARE(visibleScreens(), QStringList{"passscreen"});
    // A fresh sign-in: its load ran again, nobody chosen.
    QWidget *again = visibleScreen(QStringLiteral("passscreen"));
    // The reopened sign-in is a new one: all five users are loaded and nobody is chosen.
    QCOMPARE(userlist(again)->count(), 5);
    QCOMPARE(userlist(again)->currentIndex(), -1);
}

void TestSignIn::mezzanineGoesStraightToStatus()
{
    // A cell named exactly "Mezzanine" skips the sign-in whatever its function, here LOAD.
    Floor floor(TestStation::Engine::SQLite, QStringLiteral("Mezzanine"), QStringLiteral("LOAD"));
    ModalScript modals;
    // showSignIn returns null here without stopping the program, unlike a fatal load.
    QVERIFY(!showSignIn());
    QVERIFY(!programStopped());
    QCOMPARE(visibleScreens(), QStringList{"statuschange"});
    // Whatever function the cell file names; nobody is signed on.
    QPointer<QWidget> status = visibleScreen(QStringLiteral("statuschange"));
    QCOMPARE(control<QLabel>(status, QStringLiteral("Label1"))->text(), QString());
    // With nobody signed on, Command1_4 on the status screen is disabled.
    QVERIFY(!control<QPushButton>(status, QStringLiteral("Command1_4"))->isEnabled());
    QCOMPARE(floor.st.signedOn().myuser, QString());
    // autologon is still true, as the Floor's settings seeded it.
    QVERIFY(floor.st.settings().autologon);

    // Its log out brings the sign-in back, which opens a fresh status-change screen before
    // the old one goes: one is left, and whoever had scanned a badge is signed off.
    floor.st.signedOn() = Operator{annLee, true};
    press(status, QStringLiteral("Command6"));
    // The old status screen goes through deferred delete; flushing lets the QPointer become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!status);
    // Exactly one status-change screen is left, the new one, and the program still runs.
    QCOMPARE(visibleScreens(), QStringList{"statuschange"});
    QCOMPARE(floor.st.signedOn().myuser, QString());
    QVERIFY(!floor.st.signedOn().canrelabel);
    status = visibleScreen(QStringLiteral("statuschange"));
    QCOMPARE(control<QLabel>(status, QStringLiteral("Label1"))->text(), QString());
    QVERIFY(!programStopped());
    QVERIFY(modals.unexpected().isEmpty());
}

// The demo's Mezzanine station opens without the sign-in screen, where badge codes are set: it
// takes a scanned part at once rather than waiting for a badge.
void TestSignIn::demoMezzanineBooksScannedParts()
{
    // A plain TestFloor: no Floor seeding, since the demo data brings its own users and parts for
    // LINE1.
    TestFloor floor(TestStation::Engine::SQLite, QStringLiteral("Mezzanine"),
                    QStringLiteral("STATUS"));
    seed::seedDemoDatabase(*floor.db, QStringLiteral("LINE1"), Clock::now());
    // The lowest id among parts in status 'Unloaded' is the part to scan; the check below ensures
    // the demo made one.
    const qint64 part = floor.db->query("SELECT MIN(id) AS id FROM jig_detail "
                                        "WHERE status='Unloaded'").first().integer("id");
    QVERIFY(part > 0);
    ModalScript modals;
    QVERIFY(!showSignIn());
    QWidget *status = visibleScreen(QStringLiteral("statuschange"));
    QVERIFY(status);
    // The demo settings leave autologon off, unlike the Floor's.
    QVERIFY(!floor.st.settings().autologon);
    auto *myid = control<QLineEdit>(status, QStringLiteral("myid"));
    QVERIFY(myid->isEnabled());
    myid->setText(QString::number(part));
    // Return in the id box books the part; its status becomes the cell name, "Mezzanine".
    QTest::keyClick(myid, Qt::Key_Return);
    QCOMPARE(floor.part(part).text("status"), QStringLiteral("Mezzanine"));
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.messages().join(',')));
}

void TestSignIn::mezzanineInSmallLettersSignsIn()
{
    // "mezzanine" in small letters does not match, so this cell gets the normal sign-in screen.
    Floor floor(TestStation::Engine::SQLite, QStringLiteral("mezzanine"), QStringLiteral("LOAD"));
    ModalScript modals;
    QVERIFY(showSignIn());
    QCOMPARE(visibleScreens(), QStringList{"passscreen"});
}

void TestSignIn::userListMovesFocusToPassword()
{
    Floor floor;
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    // Focus moves only in an active window, so the test fails early if activation does not happen.
    QVERIFY(activate(s));
    userlist(s)->setFocus();
    // Return in the user list moves focus to the password box; QTRY_VERIFY retries because the
    // move is checked as it may come later.
    QTest::keyClick(userlist(s), Qt::Key_Return);
    QTRY_VERIFY(password(s)->hasFocus());

    userlist(s)->setFocus();
    // Picking an entry, shown by the activated signal, moves focus the same way.
    emit userlist(s)->activated(2);
    QTRY_VERIFY(password(s)->hasFocus());
}

void TestSignIn::functionCodeThenAnyKeyShowsSelector()
{
    Floor floor;
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    // Typing the whole code shows nothing yet; the check runs at the following key press, whatever
    // key it is.
    QTest::keyClicks(password(s), QStringLiteral("qv"));
    QVERIFY(!functions(s)->isVisible());   // the code acts at the key after it
    QTest::keyClick(password(s), Qt::Key_X);
    QVERIFY(functions(s)->isVisible());

    // The choice holds for this sign-in only; the file is not changed.
    emit functions(s)->activated(1);
    QCOMPARE(floor.st.settings().myfunction, QStringLiteral("Ex"));
    logIn(s, QStringLiteral("1042"), QStringLiteral("Ab12"));
    QCOMPARE(visibleScreens(), QStringList{"expedite"});
    // The function file's first item is still LOAD, so the next sign-in starts from it again.
    QCOMPARE(readItem(floor.st.settings().settingsFile(QStringLiteral("myfunction.txt")), 1),
             std::optional<QString>(QStringLiteral("LOAD")));
}

void TestSignIn::printerCodeAndEnterShowsPrinters()
{
    Floor floor;
    ImitatedPrinting &printing = floor.printing;
    // The imitated server lists these two printers.
    printing->printers = QStringList{QStringLiteral("Zebra"), QStringLiteral("Laser")};
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    choose(s, QStringLiteral("1042"));
    QTest::keyClicks(password(s), QStringLiteral("wombelix"));
    QVERIFY(!printers(s)->isVisible());
    // Return after the printer code opens the printer selector filled from the server instead of
    // trying a log in.
    QTest::keyClick(password(s), Qt::Key_Return);
    QVERIFY(printers(s)->isVisible());
    QCOMPARE(printers(s)->count(), 2);
    QVERIFY(!functions(s)->isVisible());
    QCOMPARE(modals.messages(), QStringList{});
    QCOMPARE(visibleScreens(), QStringList{"passscreen"});

    // A print server that does not answer is told as such; the selector is shown empty.
    printing->server = PrintAnswer::NoAnswer;
    printers(s)->hide();
    password(s)->clear();
    QTest::keyClicks(password(s), QStringLiteral("wombelix"));
    modals.expectOk();
    QTest::keyClick(password(s), Qt::Key_Return);
    // The operator is told the server did not answer in time, and the selector is still shown,
    // empty.
    QCOMPARE(modals.messages(), QStringList{"The printers cannot be listed: the print server "
                                            "did not answer within 3.5 seconds."});
    QVERIFY(printers(s)->isVisible());
    QCOMPARE(printers(s)->count(), 0);
}

void TestSignIn::functionCodeAndEnterShowsSelectorOnly()
{
    Floor floor;
    ModalScript modals;
    QPointer<QWidget> s = showSignIn();
    QVERIFY(s);
    // Eve's own password is the code: it is still no password, Enter shows the selector only.
    for (const QString &clock : {QStringLiteral("1042"), QStringLiteral("5005")}) {
        password(s)->clear();
        choose(s, clock);
        QTest::keyClicks(password(s), QStringLiteral("qv"));
        QTest::keyClick(password(s), clock == QLatin1String("1042") ? Qt::Key_Return
                                                                   : Qt::Key_Enter);
        QVERIFY(functions(s)->isVisible());
        QCOMPARE(modals.messages(), QStringList{});
        QCOMPARE(visibleScreens(), QStringList{"passscreen"});
        QCOMPARE(floor.st.signedOn().myuser, QString());
    }

    // Any other text with Enter is Log in.
    emit functions(s)->activated(1);
    password(s)->clear();
    choose(s, QStringLiteral("1042"));
    QTest::keyClicks(password(s), QStringLiteral("Ab12"));
    QTest::keyClick(password(s), Qt::Key_Return);
    QCOMPARE(visibleScreens(), QStringList{"expedite"});
    QCOMPARE(floor.st.signedOn().myuser, annLee);
}

void TestSignIn::functionSelectorIgnoresTypedText_data()
{
    QTest::addColumn<QString>("typed");
    // Each row types into the selector; matching an entry exactly, in small letters, by its start
    // or not at all changes nothing.
    QTest::newRow("an entry as written") << "Unload";
    QTest::newRow("an entry in small letters") << "unload";
    QTest::newRow("the start of an entry") << "Sta";
    QTest::newRow("no entry") << "Stores";
}

void TestSignIn::functionSelectorIgnoresTypedText()
{
    QFETCH(QString, typed);
    Floor floor;
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    QVERIFY(activate(s));
    QTest::keyClicks(password(s), QStringLiteral("qv"));
    QTest::keyClick(password(s), Qt::Key_X);
    QComboBox *selector = functions(s);
    QVERIFY(selector->isVisible());

    selector->setFocus();
    QTest::keyClicks(selector, typed);
    QTest::keyClick(selector, Qt::Key_Return);
    // Return and Enter in the selector do not count as a choice: myfunction stays LOAD and no
    // entry is current.
    QTest::keyClick(selector, Qt::Key_Enter);
    QCOMPARE(floor.st.settings().myfunction, QStringLiteral("LOAD"));
    QCOMPARE(selector->currentIndex(), -1);

    // Choosing an entry is what counts.
    emit selector->activated(3);
    QCOMPARE(floor.st.settings().myfunction, QStringLiteral("Unload"));
    QCOMPARE(modals.messages(), QStringList{});
}

void TestSignIn::selectorCodesFromSettings()
{
    Floor floor;
    // A two-line codes file: in this test the first line acts as the function code and the second
    // as the printer code.
    floor.st.writeSetting(QStringLiteral("selectorcodes.txt"), "fn1\r\npr2\r\n");
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    choose(s, QStringLiteral("1042"));

    // The built-in printer code no longer opens anything; it is checked as a password and refused.
    QTest::keyClicks(password(s), QStringLiteral("wombelix"));
    modals.expectOk();
    QTest::keyClick(password(s), Qt::Key_Return);
    QCOMPARE(modals.messages(), QStringList{"Please check password"});
    QVERIFY(!printers(s)->isVisible());

    password(s)->clear();
    QTest::keyClicks(password(s), QStringLiteral("pr2"));
    QTest::keyClick(password(s), Qt::Key_Return);
    QVERIFY(printers(s)->isVisible());

    password(s)->clear();
    QTest::keyClicks(password(s), QStringLiteral("qv"));
    // The built-in function code no longer shows the selector, while "fn1" does.
    QTest::keyClick(password(s), Qt::Key_A);
    QVERIFY(!functions(s)->isVisible());
    password(s)->clear();
    QTest::keyClicks(password(s), QStringLiteral("fn1"));
    QTest::keyClick(password(s), Qt::Key_A);
    QVERIFY(functions(s)->isVisible());
    // The one refusal above is the only message in the whole test.
    QCOMPARE(modals.messages().size(), 1);
}

void TestSignIn::keyboardFillsPasswordBox()
{
    Floor floor;
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    // A press on the password box opens the on-screen keyboard "keyb"; the handler clicks three of
    // its keys, which must leave "ab" in the box.
    modals.expect([](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("keyb"));
        for (const char *key : {"Command1_0", "Command1_1", "Command1_41"})
            ModalScript::click(d, QString::fromLatin1(key));
    });
    QTest::mousePress(password(s), Qt::LeftButton);
    QCOMPARE(password(s)->text(), QStringLiteral("ab"));

    // Closed without its OK key: the box is left empty.
    modals.expect([](QDialog *d) { d->reject(); });
    QTest::mousePress(password(s), Qt::LeftButton);
    QCOMPARE(password(s)->text(), QString());
    // Both queued handlers were used and no dialog came unasked.
    QCOMPARE(modals.pending(), 0);
    QVERIFY(modals.unexpected().isEmpty());
}

void TestSignIn::printerSelectorRewritesPrinterFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("written");
    // The file holds the name in double quotes followed by CRLF; blanks are kept, commas need
    // nothing more and an inner quote is doubled.
    QTest::newRow("plain") << "Zebra 1" << QByteArray("\"Zebra 1\"\r\n");
    QTest::newRow("comma") << "Office, Floor 2" << QByteArray("\"Office, Floor 2\"\r\n");
    QTest::newRow("blanks around it") << "  Bay 3  " << QByteArray("\"  Bay 3  \"\r\n");
    QTest::newRow("quote") << "Bay \"A\"" << QByteArray("\"Bay \"\"A\"\"\"\r\n");
}

void TestSignIn::printerSelectorRewritesPrinterFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, written);
    Floor floor;
    ImitatedPrinting &printing = floor.printing;
    printing->printers = QStringList{name};
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    // The test station has no printer; choosing one gives it one.
    QVERIFY(floor.st.settings().printsToPdf);
    // The entry is added by hand, since the selector fills only after its code is typed.
    printers(s)->addItem(name);
    const QString file = floor.st.settings().settingsFile(QStringLiteral("myprinter.txt"));

    // Choices while the load runs are ignored.
    {
        // A second SignInRules, after readSettings and before finishLoad, stands for a load still
        // running; it must refuse the choice and leave the file as it was.
        SignInRules loading(floor.st.session());
        loading.readSettings();
        QVERIFY(loading.startingUp());
        QString error;
        QVERIFY(!loading.choosePrinter(name, &error));
        QCOMPARE(readItem(file, 1), std::optional<QString>(QStringLiteral("TestPrinter")));
        loading.finishLoad();
        QVERIFY(!loading.startingUp());
    }

    // Choosing the added entry, which is the last one.
    emit printers(s)->activated(printers(s)->count() - 1);
    QFile bytes(hostPath(file));
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    // The file's bytes must match exactly, quotes and CRLF included.
    QCOMPARE(bytes.readAll(), written);
    QCOMPARE(readItem(file, 1), std::optional<QString>(name));
    QCOMPARE(control<QLabel>(s, QStringLiteral("Label3"))->text(), name);
    // Label-job file names keep the name read at load until the next sign-in, which reads
    // the name back whole.
    QCOMPARE(floor.st.settings().myprinter, QStringLiteral("TestPrinter"));
    QCOMPARE(modals.messages(), QStringList{});
    // The printer in use changes at once, and PDF printing is turned off.
    QCOMPARE(currentPrinterName(), name);
    QVERIFY(!floor.st.settings().printsToPdf);
    QWidget *again = showSignIn();
    QVERIFY(again);
    // The next sign-in's load reads the name back whole, quotes removed, into myprinter and
    // Label3.
    QCOMPARE(floor.st.settings().myprinter, name);
    QVERIFY(!floor.st.settings().printsToPdf);
    QCOMPARE(control<QLabel>(again, QStringLiteral("Label3"))->text(), name);
}

void TestSignIn::printerChoiceNotMade_data()
{
    // Each row either fills the disk while the choice is saved or has the print server refuse it.
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<PrintAnswer>("server");
    QTest::addColumn<QString>("message");
    QTest::newRow("full disk") << true << PrintAnswer::Done
                               << "The printer choice could not be saved: \"%1\" cannot be "
                                  "written (File too large).";
    QTest::newRow("print server down") << false << PrintAnswer::ServerDown
                                       << "Labels cannot be printed on \"Zebra\": the print "
                                          "server cannot be reached (Connection refused).";
}

// A choice that cannot be saved leaves the printer file as it was, and one the print server
// cannot serve leaves the station's printer as it was; the operator is told either way.
void TestSignIn::printerChoiceNotMade()
{
    QFETCH(bool, diskFull);
    QFETCH(PrintAnswer, server);
    QFETCH(QString, message);
    Floor floor;
    ImitatedPrinting &printing = floor.printing;
    printing->printers = QStringList{QStringLiteral("Zebra")};
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    const QString file =
        hostPath(floor.st.settings().settingsFile(QStringLiteral("myprinter.txt")));
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray earlier = before.readAll();
    printers(s)->addItem(QStringLiteral("Zebra"));
    // The imitated server gives this answer and reason for the chosen printer.
    printing->server = server;
    printing->serverReason = QStringLiteral("Connection refused");
    modals.expectOk();
    {
        // The full disk lasts only for this block, so the reload below can read the file again.
        std::optional<FullDisk> full;
        if (diskFull)
            full.emplace();
        emit printers(s)->activated(0);
    }
    QCOMPARE(modals.messages(),
             QStringList{message.replace(QLatin1String("%1"), QDir::toNativeSeparators(file))});
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    // A full disk leaves the file as it was; when the server is down the file is still rewritten.
    QCOMPARE(after.readAll() == earlier, diskFull);
    // The next sign-in's load reads the file as before.
    QVERIFY(showSignIn());
    // The next load reads whatever the file holds: the old "TestPrinter" after a full disk,
    // "Zebra" otherwise.
    QCOMPARE(floor.st.settings().myprinter, diskFull ? QStringLiteral("TestPrinter")
                                                      : QStringLiteral("Zebra"));
    // The printer in use changes only when the server answered Done.
    QCOMPARE(currentPrinterName(), server == PrintAnswer::Done ? QStringLiteral("Zebra")
                                                                : QString());
}

void TestSignIn::setYourCode_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // 0 means no slot may be filled.
    QTest::addColumn<int>("slot");   // the slot that then holds the clock; 0 none

    const QString scan = QStringLiteral("Please scan your id");
    const QString check = QStringLiteral("Please check password");
    QTest::newRow("no user chosen")
        << "" << "5" << "Ab12" << "Please select your name from the list and enter your password"
        << 0;
    // Badge codes run from 1 to 200; 0, 201 and text without a number are refused with "Please
    // scan your id".
    QTest::newRow("code 0") << "1042" << "0" << "Ab12" << scan << 0;
    QTest::newRow("code 201") << "1042" << "201" << "Ab12" << scan << 0;
    QTest::newRow("no number") << "1042" << "abc" << "Ab12" << scan << 0;
    QTest::newRow("code 200") << "1042" << "200" << "Ab12" << "" << 200;
    // A leading number is taken and the text after it ignored, so "17x" ties slot 17.
    QTest::newRow("code with text after it") << "2001" << "17x" << "mj99" << "" << 17;
    // A fraction is rounded half to even, so "2.5" ties slot 2.
    QTest::newRow("half to the even slot") << "1042" << "2.5" << "Ab12" << "" << 2;
    // A wrong or missing password refuses the tie with the log in text.
    QTest::newRow("wrong password") << "1042" << "200" << "Ab1" << check << 0;
    QTest::newRow("no stored password") << "4004" << "9" << "" << check << 0;
}

void TestSignIn::setYourCode()
{
    QFETCH(QString, clock);
    QFETCH(QString, scanned);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, slot);
    Floor floor;
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    QVERIFY(activate(s));
    choose(s, clock);
    password(s)->setText(typed);
    // Focus starts in the password box, so a scan refusal can be seen moving it to the badge box.
    password(s)->setFocus();
    userscan(s)->setText(scanned);
    if (!message.isEmpty())
        modals.expectOk();
    press(s, QStringLiteral("Command3"));

    QCOMPARE(modals.messages(), message.isEmpty() ? QStringList{} : QStringList{message});
    const BadgeCodes &codes = floor.st.session().badges;
    // At most one slot may be filled, and only for a row that expects one.
    QCOMPARE(filledSlots(codes), slot ? 1 : 0);
    if (slot)
        QCOMPARE(codes.usercodes()[slot], clock);
    // Tying a badge code signs nobody on.
    QCOMPARE(floor.st.signedOn().myuser, QString());
    // Only a bad code moves focus to the badge box for a rescan.
    if (message == QLatin1String("Please scan your id"))
        QCOMPARE(s->focusWidget(), userscan(s));
    QCOMPARE(visibleScreens(), QStringList{"passscreen"});
}

void TestSignIn::cancelYourCode()
{
    Floor floor;
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    QVERIFY(activate(s));
    BadgeCodes &codes = floor.st.session().badges;
    // Two slots are filled directly, so freeing one can be told from freeing all.
    codes.setUserCode(5, QStringLiteral("1042"));
    codes.setUserCode(6, QStringLiteral("2001"));

    // No user or password is needed to free a code.
    userscan(s)->setText(QStringLiteral("5"));
    press(s, QStringLiteral("Command4"));
    QCOMPARE(codes.usercodes()[5], QString());
    QCOMPARE(codes.usercodes()[6], QStringLiteral("2001"));
    QCOMPARE(modals.messages(), QStringList{});

    // The same code range applies to cancelling; each bad code gives the message and sends focus
    // to the badge box.
    for (const char *bad : {"0", "201", "abc"}) {
        password(s)->setFocus();
        userscan(s)->setText(QString::fromLatin1(bad));
        modals.expectOk();
        press(s, QStringLiteral("Command4"));
        QCOMPARE(s->focusWidget(), userscan(s));
    }
    // Three refusals give three equal messages, and slot 6 survives them all.
    QCOMPARE(modals.messages(), QStringList(3, QStringLiteral("Please scan your id")));
    QCOMPARE(codes.usercodes()[6], QStringLiteral("2001"));
}

namespace {

// Standard input as the password tool reads it: the lines in turn, then its end; the prompts
// it was asked with.
struct TypedLines
{
    // What standard input would give, one entry per read.
    QStringList lines;
    // Each prompt in the order it was asked; its size also tells how many reads happened.
    QStringList prompts;

    // Builds the tool's input from a reader and the askTwice flag; the reader captures this, so
    // TypedLines must outlive the returned PasswordInput.
    PasswordInput input(bool askTwice)
    {
        return {[this](const QString &prompt) -> std::optional<QString> {
                    // The prompt is recorded first, so a read past the last line still counts as
                    // asked.
                    prompts.append(prompt);
                    // Reads past the lines are end of input; with lines {"secret"} and askTwice,
                    // the second read gets nullopt.
                    if (prompts.size() > lines.size())
                        return std::nullopt;
                    // The n-th prompt gets the n-th line.
                    return lines.at(prompts.size() - 1);
                },
                askTwice};
    }
};

} // namespace

void TestSignIn::setPasswordCommandStoresHash_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("askTwice");   // read at a terminal
    QTest::addColumn<int>("asked");
    // From a pipe, one read is made and "other" is never taken.
    QTest::newRow("from a pipe: once") << QStringList{"new one", "other"} << false << 1;
    // At a terminal the password is asked twice; " new one" with a leading blank still counts as
    // the same, and "new one" is what is stored.
    QTest::newRow("at a terminal: twice") << QStringList{"new one", " new one"} << true << 2;
}

void TestSignIn::setPasswordCommandStoresHash()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, askTwice);
    QFETCH(int, asked);
    Floor floor;
    QString text;
    QString errorText;
    QTextStream output(&text);
    QTextStream errors(&errorText);
    TypedLines typed{lines, {}};
    const int rc = setPasswordCommand(QStringLiteral("1042"), typed.input(askTwice), output,
                                      errors);
    // Exit code 0 means stored; on failure the tool's error text is printed.
    QVERIFY2(rc == 0, qPrintable(errorText));
    QCOMPARE(typed.prompts.size(), asked);
    // Success goes to standard output only; standard error stays empty.
    QCOMPARE(text, QStringLiteral("The password of clock number \"1042\" is set.\n"));
    QCOMPARE(errorText, QString());
    const QString stored = storedPassword(*floor.db, QStringLiteral("1042"));
    QVERIFY2(isPasswordHash(stored), qPrintable(stored));
    QCOMPARE(checkPassword(stored, QStringLiteral("new one")), PasswordCheck::Match);
    QCOMPARE(checkPassword(stored, QStringLiteral("Ab12")), PasswordCheck::Mismatch);

    // The new password signs in.
    ModalScript modals;
    QWidget *s = showSignIn();
    QVERIFY(s);
    logIn(s, QStringLiteral("1042"), QStringLiteral("new one"));
    QCOMPARE(visibleScreens(), QStringList{"load1"});
}

void TestSignIn::setPasswordCommandRefusals_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QStringList>("lines");   // standard input; then its end
    QTest::addColumn<bool>("askTwice");
    QTest::addColumn<bool>("noWorkingFolder");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // Shared tail of the refusal text: the on-screen keyboard types only small letters, digits and
    // blanks.
    const QString cannotType = QStringLiteral(
        " that the stations' on-screen keyboard cannot type: it types only small letters (a to "
        "z), digits (0 to 9) and blanks. Nothing was changed.");
    QTest::newRow("unknown clock") << "9999" << QStringList{"secret"} << false << false << 1
                                   << "9999";
    // A password of blanks counts as empty.
    QTest::newRow("empty password") << "1042" << QStringList{"   "} << false << false << 1
                                    << "empty";
    // Input ending before any line gives a refusal mentioning nothing.
    QTest::newRow("no password given") << "1042" << QStringList{} << false << false << 1
                                       << "nothing";
    // No clock number is a usage error with exit code 2, and no prompt is made.
    QTest::newRow("no clock") << "" << QStringList{"secret"} << false << false << 2 << "Usage";
    // Without mypath.txt in the station's root the tool refuses with exit code 1, naming that
    // file, before any prompt.
    QTest::newRow("no station settings") << "1042" << QStringList{"secret"} << false << true
                                         << 1 << "mypath.txt";
    // A touch station could never sign the user in.
    QTest::newRow("a capital") << "1042" << QStringList{"Secret"} << false << false << 1
                               << "The password holds capital letters" + cannotType;
    QTest::newRow("a hyphen") << "1042" << QStringList{"se-cret"} << false << false << 1
                              << "The password holds characters" + cannotType;
    QTest::newRow("both") << "1042" << QStringList{"Se_cret"} << false << false << 1
                          << "The password holds capital letters and other characters"
                                 + cannotType;
    QTest::newRow("typed twice, differently")
        << "1042" << QStringList{"secret", "secrte"} << true << false << 1
        << "The two passwords differ; nothing was changed.";
    // Asked twice with only one line, the second read meets end of input and the passwords differ.
    QTest::newRow("typed once of two") << "1042" << QStringList{"secret"} << true << false << 1
                                       << "The two passwords differ";
}

void TestSignIn::setPasswordCommandRefusals()
{
    QFETCH(QString, clock);
    QFETCH(QStringList, lines);
    QFETCH(bool, askTwice);
    QFETCH(bool, noWorkingFolder);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    Floor floor;
    // Removing the station's path file must succeed, or the row would test nothing.
    if (noWorkingFolder)
        QVERIFY(QFile::remove(QDir(floor.st.root()).filePath(QStringLiteral("mypath.txt"))));
    QString text;
    QString errorText;
    QTextStream output(&text);
    QTextStream errors(&errorText);
    TypedLines typed{lines, {}};
    const int rc = setPasswordCommand(clock, typed.input(askTwice), output, errors);
    QCOMPARE(rc, exitCode);
    // A refusal is an error: it goes to standard error, nothing to standard output.
    QVERIFY2(errorText.contains(says), qPrintable(errorText));
    QCOMPARE(text, QString());
    // Without a station to work on, nobody is asked for a password.
    QCOMPARE(typed.prompts.isEmpty(), noWorkingFolder || clock.isEmpty());
    // Whatever the refusal, Ann's stored password still matches "Ab12".
    QCOMPARE(checkPassword(storedPassword(*floor.db, QStringLiteral("1042")),
                           QStringLiteral("Ab12")),
             PasswordCheck::Match);
}

// QTEST_MAIN with the widgets module linked creates the QApplication the screens need and runs
// every slot of TestSignIn.
QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
