#include "platform/screenunits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QtTest>

class TestScreenUnits : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void twipsConvertAtTheStationScale_data();
    void twipsConvertAtTheStationScale();
    void scaleCanBeChangedButNotBroken();
    void controlsArePlacedFromTwips();
    void windowsFontsMapToInstalledOnes_data();
    void windowsFontsMapToInstalledOnes();
    void centuryGothicFallsBackToSans();
};

void TestScreenUnits::cleanup()
{
    setTwipsPerPixel(15.0);
}

void TestScreenUnits::twipsConvertAtTheStationScale_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("plan grid width") << 19935 << 1329;
    QTest::newRow("row height, rounds down") << 800 << 53;
    QTest::newRow("defect row, rounds up") << 1000 << 67;
    QTest::newRow("zero-width column") << 0 << 0;
    QTest::newRow("frame above its container") << -120 << -8;
}

void TestScreenUnits::twipsConvertAtTheStationScale()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(twipsPerPixel(), 15.0);
    QCOMPARE(twipsToPixels(twips), pixels);
    QCOMPARE(twipsRect(twips, 0, 0, twips), QRect(pixels, 0, 0, pixels));
}

void TestScreenUnits::scaleCanBeChangedButNotBroken()
{
    setTwipsPerPixel(10.0);
    QCOMPARE(twipsToPixels(800), 80);
    QCOMPARE(pixelsToTwips(80), 800);
    setTwipsPerPixel(0);
    setTwipsPerPixel(-3);
    setTwipsPerPixel(qQNaN());
    QCOMPARE(twipsPerPixel(), 10.0);
}

void TestScreenUnits::controlsArePlacedFromTwips()
{
    QLabel label;
    placeControl(&label, 7200, 9960, 3855, 615);
    QCOMPARE(label.geometry(), QRect(480, 664, 257, 41));
    placeControl(nullptr, 0, 0, 10, 10);
}

void TestScreenUnits::windowsFontsMapToInstalledOnes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("family");
    QTest::newRow("grid default") << "MS Sans Serif" << 8.25 << false << "Liberation Sans";
    QTest::newRow("buttons") << "Arial" << 18.0 << true << "Liberation Sans";
    QTest::newRow("any case") << "arial" << 14.25 << true << "Liberation Sans";
    QTest::newRow("narrow button") << "Arial Narrow" << 18.0 << false
                                   << "Liberation Sans Narrow";
    QTest::newRow("headings") << "Century Gothic" << 26.25 << true << "URW Gothic";
    QTest::newRow("other names pass") << "DejaVu Serif" << 12.0 << false << "DejaVu Serif";
}

void TestScreenUnits::windowsFontsMapToInstalledOnes()
{
    QFETCH(QString, name);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(QString, family);

    const QFont font = stationFont(name, size, bold);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), size);
    QCOMPARE(font.bold(), bold);
    // A family that two foundries install is named with its foundry ("URW Gothic [urw]").
    const auto withoutFoundry = [](const QString &name) {
        return name.section(QStringLiteral(" ["), 0, 0);
    };
    bool installed = false;
    for (const QString &f : QFontDatabase::families())
        installed = installed || withoutFoundry(f) == family;
    if (installed)
        QCOMPARE(withoutFoundry(QFontInfo(font).family()), family);
}

void TestScreenUnits::centuryGothicFallsBackToSans()
{
    // Without URW Gothic installed the hint still picks a sans-serif face.
    const QFont font = stationFont("century gothic", 26.25, true);
    QCOMPARE(font.family(), QStringLiteral("URW Gothic"));
    QCOMPARE(font.styleHint(), QFont::SansSerif);
    QVERIFY2(!QFontInfo(font).family().isEmpty(), "no font resolved for Century Gothic");
}

QTEST_MAIN(TestScreenUnits)
#include "tst_screenunits.moc"
