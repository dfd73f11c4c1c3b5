/*
 * Checks badge sign-in. userCodeSlot turns a scanned code into a slot from 1 to 200, or into
 * nothing. scanlogin reads the clock number stored in that BadgeCodes slot, finds the users row
 * with that clock number, and writes the operator's name and relabel right into an Operator. The
 * sign-in test runs once for each engine row against a freshly seeded TestStation database. The
 * refusal test checks that a refused scan leaves the operator signed in before unchanged.
 */
#include "teststation.h"

#include "seed.h"
#include "startup/badges.h"
#include "startup/passwords.h"

#include "platform/station.h"

#include <QTest>

// Registering BadgeScan lets scanRefused_data use it as a QTest data column.
Q_DECLARE_METATYPE(BadgeScan)

class TestBadges : public QObject
{
    Q_OBJECT
private slots:
    void userCodeSlots_data();
    void userCodeSlots();
    void scanSignsInTheSlotsUser_data();
    void scanSignsInTheSlotsUser();
    void scanRefused_data();
    void scanRefused();
};

void TestBadges::userCodeSlots_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("slot");   // 0: refused
    QTest::newRow("first") << "1" << 1;
    QTest::newRow("last") << "200" << 200;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("above range") << "201" << 0;
    QTest::newRow("no number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("negative") << "-3" << 0;
    // A leading number followed by text still counts, and blanks before or inside the digits are
    // ignored, so "1 2 " reads as 12.
    QTest::newRow("number then text") << "12abc" << 12;
    QTest::newRow("blanks before") << "  7" << 7;
    QTest::newRow("blanks inside") << "1 2 " << 12;
    // A fraction rounds half to even, so 2.5 gives slot 2 and 3.5 gives slot 4.
    QTest::newRow("half to even down") << "2.5" << 2;
    QTest::newRow("half to even up") << "3.5" << 4;
    // The range is checked before rounding: 0.6 would round to 1 and 200.4 to 200, yet both are
    // refused.
    QTest::newRow("below 1 before rounding") << "0.6" << 0;
    QTest::newRow("above 200 before rounding") << "200.4" << 0;
}

void TestBadges::userCodeSlots()
{
    QFETCH(QString, code);
    QFETCH(int, slot);
    const std::optional<int> found = userCodeSlot(code);
    // On a wrong acceptance, the failure text names the slot that was found.
    if (slot == 0)
        QVERIFY2(!found, qPrintable(QStringLiteral("slot %1").arg(found.value_or(0))));
    else
        QCOMPARE(found, std::optional<int>(slot));
}

void TestBadges::scanSignsInTheSlotsUser_data()
{
    // The engine column and its rows come from the shared helpers, so the sign-in check runs once
    // per row with that engine.
    addEngineColumn();
    addEngineRows();
}

void TestBadges::scanSignsInTheSlotsUser()
{
    QFETCH(TestStation::Engine, engine);
    TestStation st(engine);
    auto db = st.openDb();
    // Ann Lee has clock 1042 and relabel flag "Y". Mary-Jo O'Neil has flag "y", which the checks
    // below show is not read as a relabel right.
    seed::addUser(*db, QStringLiteral("1042"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                  hashPassword(QStringLiteral("1234")), QStringLiteral("Y"));
    seed::addUser(*db, QStringLiteral("2001"), QStringLiteral("Mary-Jo"),
                  QStringLiteral("O'Neil"), hashPassword(QStringLiteral("x")),
                  QStringLiteral("y"));

    BadgeCodes codes;
    Operator signedOn{QStringLiteral("Bob Grant - 1077"), false};
    codes.setUserCode(17, QStringLiteral("1042"));
    // Slot 17 holds clock 1042, so scanning "17" signs in that user as "first last - clock".
    QCOMPARE(scanlogin(*db, codes, QStringLiteral("17"), signedOn), BadgeScan::Accepted);
    QCOMPARE(signedOn.myuser, QStringLiteral("Ann Lee - 1042"));
    // The operator who scanned works with his own relabel right, as after Log in.
    QVERIFY(signedOn.canrelabel);

    // A slot set again belongs to the new user; "y" is no relabel right.
    codes.setUserCode(17, QStringLiteral("2001"));
    QCOMPARE(scanlogin(*db, codes, QStringLiteral("17"), signedOn), BadgeScan::Accepted);
    QCOMPARE(signedOn.myuser, QStringLiteral("Mary-Jo O'Neil - 2001"));
    QVERIFY(!signedOn.canrelabel);

    // A freed slot signs nobody in, and the user signed in before stays.
    codes.cancelUserCode(17);
    QCOMPARE(scanlogin(*db, codes, QStringLiteral("17"), signedOn), BadgeScan::UnknownUser);
    QCOMPARE(signedOn.myuser, QStringLiteral("Mary-Jo O'Neil - 2001"));
}

void TestBadges::scanRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("slotHolds");   // slot 5's clock number
    QTest::addColumn<BadgeScan>("scan");
    // The empty-slot row stores "" in slot 5. It must not match the seeded user below whose clock
    // number is empty.
    QTest::newRow("empty slot") << "5" << "" << BadgeScan::UnknownUser;
    QTest::newRow("clock of no user") << "5" << "9999" << BadgeScan::UnknownUser;
    // Codes outside 1 to 200 are refused as NotAUserCode, whatever slot 5 holds.
    QTest::newRow("code 0") << "0" << "1042" << BadgeScan::NotAUserCode;
    QTest::newRow("code 201") << "201" << "1042" << BadgeScan::NotAUserCode;
    QTest::newRow("no number") << "abc" << "1042" << BadgeScan::NotAUserCode;
}

void TestBadges::scanRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, slotHolds);
    QFETCH(BadgeScan, scan);
    TestStation st;
    auto db = st.openDb();
    seed::addUser(*db, QStringLiteral("1042"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                  hashPassword(QStringLiteral("1234")));
    // A users row without a clock number is no one's badge either.
    seed::addUser(*db, QString(QLatin1String("")), QStringLiteral("No"), QStringLiteral("Clock"),
                  hashPassword(QStringLiteral("1234")));
    BadgeCodes codes;
    // For the "empty slot" row this stores an empty clock number, the same value as the clockless
    // users row seeded above.
    codes.setUserCode(5, slotHolds);
    Operator signedOn{QStringLiteral("Bob Grant - 1077"), false};
    QCOMPARE(scanlogin(*db, codes, code, signedOn), scan);
    // Every refusal leaves the operator signed in before exactly as they were.
    QCOMPARE(signedOn.myuser, QStringLiteral("Bob Grant - 1077"));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBadges)
#include "tst_badges.moc"
