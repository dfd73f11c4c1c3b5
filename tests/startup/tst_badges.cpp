#include "teststation.h"

#include "seed.h"
#include "startup/badges.h"
#include "startup/passwords.h"

#include "platform/station.h"

#include <QTest>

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
    QTest::newRow("number then text") << "12abc" << 12;
    QTest::newRow("blanks before") << "  7" << 7;
    QTest::newRow("half to even down") << "2.5" << 2;
    QTest::newRow("half to even up") << "3.5" << 4;
    QTest::newRow("below 1 before rounding") << "0.6" << 0;
    QTest::newRow("above 200 before rounding") << "200.4" << 0;
}

void TestBadges::userCodeSlots()
{
    QFETCH(QString, code);
    QFETCH(int, slot);
    const std::optional<int> found = userCodeSlot(code);
    if (slot == 0)
        QVERIFY2(!found, qPrintable(QStringLiteral("slot %1").arg(found.value_or(0))));
    else
        QCOMPARE(found, std::optional<int>(slot));
}

void TestBadges::scanSignsInTheSlotsUser_data()
{
    addEngineColumn();
    addEngineRows();
}

void TestBadges::scanSignsInTheSlotsUser()
{
    QFETCH(TestStation::Engine, engine);
    TestStation st(engine);
    auto db = st.openDb();
    seed::addUser(*db, QStringLiteral("1042"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                  hashPassword(QStringLiteral("1234")));
    seed::addUser(*db, QStringLiteral("2001"), QStringLiteral("Mary-Jo"),
                  QStringLiteral("O'Neil"), hashPassword(QStringLiteral("x")));

    BadgeCodes codes;
    Operator signedOn{QStringLiteral("Bob Grant - 1077"), true};
    codes.setUserCode(17, QStringLiteral("1042"));
    QVERIFY(scanlogin(*db, codes, QStringLiteral("17"), signedOn));
    QCOMPARE(signedOn.myuser, QStringLiteral("Ann Lee - 1042"));
    // The badge changes the user text only: the relabel right stays as Log in set it.
    QVERIFY(signedOn.canrelabel);

    // A slot set again belongs to the new user.
    codes.setUserCode(17, QStringLiteral("2001"));
    QVERIFY(scanlogin(*db, codes, QStringLiteral("17"), signedOn));
    QCOMPARE(signedOn.myuser, QStringLiteral("Mary-Jo O'Neil - 2001"));

    // A freed slot signs nobody in, and the user signed in before stays.
    codes.cancelUserCode(17);
    QVERIFY(!scanlogin(*db, codes, QStringLiteral("17"), signedOn));
    QCOMPARE(signedOn.myuser, QStringLiteral("Mary-Jo O'Neil - 2001"));
}

void TestBadges::scanRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("slotHolds");   // slot 5's clock number
    QTest::newRow("empty slot") << "5" << "";
    QTest::newRow("clock of no user") << "5" << "9999";
    QTest::newRow("code 0") << "0" << "1042";
    QTest::newRow("code 201") << "201" << "1042";
    QTest::newRow("no number") << "abc" << "1042";
}

void TestBadges::scanRefused()
{
    QFETCH(QString, code);
    QFETCH(QString, slotHolds);
    TestStation st;
    auto db = st.openDb();
    seed::addUser(*db, QStringLiteral("1042"), QStringLiteral("Ann"), QStringLiteral("Lee"),
                  hashPassword(QStringLiteral("1234")));
    BadgeCodes codes;
    codes.setUserCode(5, slotHolds);
    Operator signedOn{QStringLiteral("Bob Grant - 1077"), false};
    QVERIFY(!scanlogin(*db, codes, code, signedOn));
    QCOMPARE(signedOn.myuser, QStringLiteral("Bob Grant - 1077"));
}

QTEST_GUILESS_MAIN(TestBadges)
#include "tst_badges.moc"
