#include "teststation.h"

#include "demostation.h"
#include "planseed.h"
#include "seed.h"

#include "app/stationscreens.h"
#include "expedite/expediterules.h"
#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/settingsfiles.h"
#include "platform/station.h"
#include "startup/router.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// The demo station of the run command: every cell it starts has its working folder, settings
// that open a work screen, and work to take up there at once; a station made by an earlier
// version gets what it lacks.
class TestDemoStation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyCellNamesAWorkScreen();
    void cellOpensOnItsWork_data();
    void cellOpensOnItsWork();
    void expediteBoardHasCarsOfBothCustomers();
    void earlierStationGetsEveryCell();

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_previousDir;
    Session m_session;
};

namespace {

using WorkCheck = std::function<void(QWidget *screen, const seed::DemoCell &cell,
                                     const QString &root)>;

std::unique_ptr<Db> demoDb(const QString &root)
{
    DbConfig config;
    config.folder = root + QStringLiteral("/db");
    return std::make_unique<Db>(config);
}

// What the operator of the cell would scan: the first number after the colon of its first hint
// ("Unloaded parts to book in: 94, 95": 94).
QString hintedNumber(const seed::DemoCell &cell, const QString &root)
{
    const QString hint = seed::demoCellHints(root, cell).value(0);
    return QRegularExpression(QStringLiteral(":\\D*(\\d+)")).match(hint).captured(1);
}

} // namespace

void TestDemoStation::initTestCase()
{
    m_dir.setAutoRemove(false);
    m_root = m_dir.path() + QStringLiteral("/demo-station");
    QStringList made;
    QCOMPARE(seed::prepareDemoStation(m_root, &made), QString());
    m_previousDir = QDir::currentPath();
    registerStationScreens();
}

void TestDemoStation::cleanup()
{
    closeAllScreens();
    ScreenRouter::useSession(nullptr);
    QDir::setCurrent(m_previousDir);
    if (!QTest::currentTestFailed())
        return;
    qWarning("The demo station is kept in %s", qPrintable(m_root));
}

void TestDemoStation::everyCellNamesAWorkScreen()
{
    QSet<QString> folders;
    for (const seed::DemoCell &cell : seed::demoCells()) {
        const QString folder = seed::demoCellFolder(m_root, cell);
        QVERIFY2(!folders.contains(folder), qPrintable(cell.word));
        folders.insert(folder);
        QVERIFY(QDir::setCurrent(folder));
        StationSettings settings;
        QCOMPARE(loadStationSettings(settings), m_root + QStringLiteral("/db"));
        QCOMPARE(settings.mycell, cell.cell);
        const QString screen = ScreenRouter::screenForFunction(settings.myfunction);
        QVERIFY2(ScreenRouter::screenNames().contains(screen), qPrintable(cell.word));
    }
    QVERIFY(seed::demoPlanReady(m_root));
}

void TestDemoStation::cellOpensOnItsWork_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<WorkCheck>("check");
    const auto gridRows = [](const char *grid) {
        return WorkCheck([grid](QWidget *screen, const seed::DemoCell &, const QString &) {
            QTRY_VERIFY(control<FlexGrid>(screen, QLatin1String(grid))->rows() > 2);
        });
    };
    QTest::newRow("load") << "load" << gridRows("loadgrid");
    QTest::newRow("unload") << "unload" << gridRows("loadgrid");
    // A stock cell books an unloaded part into its own status, the mezzanine at the scan.
    const WorkCheck booksPart = [](QWidget *screen, const seed::DemoCell &cell,
                                   const QString &root) {
        const QString part = hintedNumber(cell, root);
        QVERIFY(!part.isEmpty());
        enter(control<QLineEdit>(screen, QStringLiteral("myid")), part);
        if (cell.cell != QLatin1String("Mezzanine"))
            control<QPushButton>(screen, QStringLiteral("Command1_0"))->click();
        QCOMPARE(demoDb(root)->query(QStringLiteral("SELECT status FROM jig_detail WHERE id=?"),
                                     {part}).first().text("status"),
                 cell.cellstatus);
    };
    QTest::newRow("status") << "status" << booksPart;
    QTest::newRow("mezzanine") << "mezzanine" << booksPart;
    // The car's part of the cell's first family goes onto its row, and "Complete" completes
    // the car in the family.
    QTest::newRow("assy") << "assy" << WorkCheck([](QWidget *screen, const seed::DemoCell &cell,
                                                    const QString &root) {
        const QString hint = seed::demoCellHints(root, cell).value(0);
        const QString car = QRegularExpression(QStringLiteral("(\\d+)")).match(hint).captured(1);
        const QString part = QRegularExpression(QStringLiteral("(\\d+) \\(%1\\)")
                                                    .arg(cell.assyTypes.first()))
                                 .match(hint).captured(1);
        QVERIFY2(!part.isEmpty(), qPrintable(hint));
        enter(control<QLineEdit>(screen, QStringLiteral("myid")), car);
        QVERIFY(control<QLabel>(screen, QStringLiteral("Label5_0"))->isVisible());
        enter(control<QLineEdit>(screen, QStringLiteral("scanitem")), part);
        control<QPushButton>(screen, QStringLiteral("Command1"))->click();
        const Row assembled = demoDb(root)->query(QStringLiteral(
            "SELECT status, finalcar_id FROM jig_detail WHERE id=?"), {part}).first();
        QCOMPARE(assembled.text("status"), QStringLiteral("Assembled"));
        QCOMPARE(assembled.text("finalcar_id"), car);
    });
    QTest::newRow("greenspot") << "greenspot" << WorkCheck([](QWidget *screen,
                                                              const seed::DemoCell &cell,
                                                              const QString &root) {
        enter(control<QLineEdit>(screen, QStringLiteral("scanitem")), hintedNumber(cell, root));
        QVERIFY(control<QLabel>(screen, QStringLiteral("Label5_0"))->isVisible());
    });
    QTest::newRow("expedite") << "expedite" << gridRows("exgrid_1");
}

// Each cell as its operator starts it: the sign-in (none at the mezzanine) opens the cell's work
// screen without a message, and the work the cell's hint names is there.
void TestDemoStation::cellOpensOnItsWork()
{
    QFETCH(QString, word);
    QFETCH(WorkCheck, check);
    const seed::DemoCell *cell = seed::demoCellNamed(word);
    QVERIFY(cell);
    QVERIFY(QDir::setCurrent(seed::demoCellFolder(m_root, *cell)));
    m_session = Session();
    ScreenRouter::useSession(&m_session);
    ModalScript modals;
    const QString expected = ScreenRouter::screenForFunction(cell->function);
    if (QWidget *signIn = ScreenRouter::showSignIn()) {
        auto *users = control<QComboBox>(signIn, QStringLiteral("userlist"));
        users->setCurrentIndex(users->findData(QStringLiteral("1042")));
        control<QLineEdit>(signIn, QStringLiteral("mypassword"))->setText(QStringLiteral("1234"));
        control<QPushButton>(signIn, QStringLiteral("Command1"))->click();
    }
    QTRY_COMPARE(visibleScreens(), QStringList{expected});
    QWidget *screen = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == expected)
            screen = w;
    }
    check(screen, *cell, m_root);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(modals.unexpected().isEmpty(), qPrintable(modals.unexpected().join(',')));
    QVERIFY2(modals.boxes().isEmpty(), qPrintable(modals.boxes().join(',')));
}

// Both customers have cars on the board, and its parts come from every stock area.
void TestDemoStation::expediteBoardHasCarsOfBothCustomers()
{
    const std::unique_ptr<Db> db = demoDb(m_root);
    ExpediteBoard board(*db, QStringLiteral("DEMOTEST"));
    QSet<int> areas;
    for (int customer = 0; customer < 2; ++customer) {
        customer == 0 ? board.load() : board.switchCustomer();
        int cars = 0;
        for (int k = 0; k < ExpediteBoard::familyCount; ++k) {
            for (const BoardLine &line : board.grid(k).lines) {
                cars += line.kind == BoardLine::Kind::Car;
                if (line.area)
                    areas.insert(int(*line.area));
            }
        }
        QVERIFY2(cars >= 3, qPrintable(board.demandtype() + QLatin1Char(' ') + board.caption()));
    }
    QCOMPARE(areas.size(), stockAreaCount);
}

// A station of an earlier version: the loading cell's folder and a database without the other
// cells' work. It gets every cell's folder and a database for them, the earlier one kept; a
// second run makes nothing more.
void TestDemoStation::earlierStationGetsEveryCell()
{
    const QString root = m_dir.path() + QStringLiteral("/earlier");
    const seed::DemoCell &load = seed::demoCells().first();
    seed::StationFiles files = seed::demoCellFiles(root, load);
    files.assyTypes = {QStringLiteral("BMPF")};
    QCOMPARE(seed::writeStationFiles(root, files), QString());
    {
        DbConfig config;
        config.folder = files.dbFolder;
        createDatabaseFile(config);
        Db db(config);
        seed::seedDemoDatabase(db, load.cell, Clock::now());
    }

    QStringList made;
    QCOMPARE(seed::prepareDemoStation(root, &made), QString());
    QVERIFY(QFileInfo::exists(files.dbFolder + QStringLiteral("/trelm_sf.db.earlier")));
    for (const seed::DemoCell &cell : seed::demoCells()) {
        const QString folder = seed::demoCellFolder(root, cell);
        QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/mypath.txt")), qPrintable(cell.word));
    }
    QVERIFY(!seed::demoCellHints(root, *seed::demoCellNamed(QStringLiteral("greenspot")))
                 .isEmpty());
    // The loading cell's families are those of the new database.
    QDir::setCurrent(root);
    StationSettings settings;
    loadStationSettings(settings);
    QCOMPARE(readItem(settings.settingsFile(QStringLiteral("myassy.txt")), 1),
             std::optional<QString>(load.assyTypes.first()));

    made.clear();
    QCOMPARE(seed::prepareDemoStation(root, &made), QString());
    QCOMPARE(made, QStringList());
}

QTEST_MAIN(TestDemoStation)
#include "tst_demostation.moc"
