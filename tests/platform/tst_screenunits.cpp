/*
 * Checks conversion between twips and screen pixels, and how forms, controls, fonts and pictures
 * are sized from twips. The process holds one twips-per-pixel scale, 15 by default, and a
 * form-scaling mode. In FitScreen mode sizeForm gives each form its own scale fitted to its
 * screen, and controls, fonts and pictures on that form then convert at it; in ProcessScale mode
 * forms keep the process scale. Font helpers map Windows font names to installed families, and
 * placeControl shrinks captions that would be cut. cleanup restores the shared scale and mode
 * after each test so one test's settings never reach the next.
 */
#include "platform/screenunits.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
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
    void controlsThatMeetInTwipsMeetOnTheScreen();
    void scaleFitsLayoutsToTheScreen_data();
    void scaleFitsLayoutsToTheScreen();
    void formsTakeTheirScreensScale();
    void pinnedFormsKeepTheProcessScale();
    void captionsThatWouldBeCutAreSetSmaller_data();
    void captionsThatWouldBeCutAreSetSmaller();
    void windowsFontsMapToInstalledOnes_data();
    void windowsFontsMapToInstalledOnes();
    void centuryGothicFallsBackToSans();
};

// Runs after each test; twipsConvertAtTheStationScale asserts a scale of 15, so any scale or mode
// a test sets must be undone here.
void TestScreenUnits::cleanup()
{
    setTwipsPerPixel(15.0);
    setFormScaling(FormScaling::FitScreen);
}

// Pixels are twips divided by 15, rounded to nearest: 19935/15 is exactly 1329, 800/15 = 53.3 goes
// down to 53, 1000/15 = 66.7 goes up to 67, and -120/15 = -8 shows negative offsets convert too.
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
    // The rect's x and height both use the row's twips, so both come out as the row's pixel count.
    QCOMPARE(twipsRect(twips, 0, 0, twips), QRect(pixels, 0, 0, pixels));
}

void TestScreenUnits::scaleCanBeChangedButNotBroken()
{
    setTwipsPerPixel(10.0);
    QCOMPARE(twipsToPixels(800), 80);
    QCOMPARE(pixelsToTwips(80), 800);
    // Zero, negative and NaN scales are ignored rather than stored, so the scale read back is
    // still the 10 set before them.
    setTwipsPerPixel(0);
    setTwipsPerPixel(-3);
    setTwipsPerPixel(qQNaN());
    QCOMPARE(twipsPerPixel(), 10.0);
}

void TestScreenUnits::controlsArePlacedFromTwips()
{
    QLabel label;
    placeControl(&label, 7200, 9960, 3855, 615);
    // At 15 twips per pixel: 7200/15 = 480, 9960/15 = 664, 3855/15 = 257, 615/15 = 41.
    QCOMPARE(label.geometry(), QRect(480, 664, 257, 41));
    // A null control must be accepted without a crash; nothing else is checked.
    placeControl(nullptr, 0, 0, 10, 10);
}

void TestScreenUnits::controlsThatMeetInTwipsMeetOnTheScreen()
{
    // The scrap dialog's logo box ends where its client area ends.
    setTwipsPerPixel(16.06);
    // At 16.06 the top 8040 gives 500.6, rounded to 501, and the end 8790 gives 547.3, rounded to
    // 547, but the height 750 alone gives 46.7, rounded to 47; twipsRect must take the height from
    // the rounded ends (547 − 501 = 46), or the logo would end one pixel past the client area.
    const QRect logo = twipsRect(120, 8040, 3495, 750);
    QCOMPARE(logo.bottom() + 1, twipsToPixels(8790));
    // The box ending at 8040 twips must stop on the pixel just above the logo's top (both 501),
    // leaving no gap or overlap.
    QCOMPARE(twipsRect(120, 0, 3495, 8040).bottom() + 1, logo.top());
}

// Each screen is paired with the loading screen's layout, a smaller form, and two layouts that
// exceed it in one direction only.
void TestScreenUnits::scaleFitsLayoutsToTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("layout");
    const QSize screens[] = {{1024, 768}, {1280, 1024}, {1366, 768}, {1920, 1080}, {800, 600}};
    for (const QSize &screen : screens) {
        const QString size = QStringLiteral("%1x%2 ").arg(screen.width()).arg(screen.height());
        QTest::newRow(qPrintable(size + QStringLiteral("loading screen")))
            << screen << stationLayoutTwips;
        QTest::newRow(qPrintable(size + QStringLiteral("confirmation")))
            << screen << QSize(7770, 3690);
        QTest::newRow(qPrintable(size + QStringLiteral("wider than the loading screen")))
            << screen << QSize(30000, 9000);
        QTest::newRow(qPrintable(size + QStringLiteral("taller than the loading screen")))
            << screen << QSize(15000, 16000);
    }
}

void TestScreenUnits::scaleFitsLayoutsToTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, layout);
    const double scale = fittingTwipsPerPixel(screen, layout);
    // fill is the larger of the width and height fractions of the screen a layout takes at this
    // one scale.
    const auto fill = [&](const QSize &twips) {
        return qMax(twips.width() / scale / screen.width(),
                    twips.height() / scale / screen.height());
    };
    // Both the form and the largest layouts fit, with room for a frame, at one scale for width
    // and height; the larger of them fills most of the screen.
    const QByteArray shown = QByteArray::number(scale);
    // Below 1 leaves room for the frame; the check below keeps the scale from being so coarse that
    // everything shrinks needlessly. The scale is printed on failure.
    QVERIFY2(fill(layout) < 1 && fill(stationLayoutTwips) < 1, shown);
    // Layouts no larger than the loading screen must get the same scale, so forms on one screen
    // match; larger ones may take a coarser scale to fit.
    QVERIFY2(qMax(fill(layout), fill(stationLayoutTwips)) > 0.9, shown);
    // Every form on a screen takes the same scale, unless it is larger than the loading screen.
    if (layout.width() <= stationLayoutTwips.width()
        && layout.height() <= stationLayoutTwips.height())
        QCOMPARE(scale, fittingTwipsPerPixel(screen, stationLayoutTwips));
}

void TestScreenUnits::formsTakeTheirScreensScale()
{
    // The form's scale is fitted to its own screen's available area, and its pixel size is the
    // twips at that scale, rounded.
    QWidget form;
    sizeForm(&form, 10700, 5500);
    const double scale =
        fittingTwipsPerPixel(form.screen()->availableGeometry().size(), QSize(10700, 5500));
    QCOMPARE(twipsPerPixel(&form), scale);
    QCOMPARE(form.size(), QSize(qRound(10700 / scale), qRound(5500 / scale)));

    // Its controls are placed and their fonts sized at the form's scale, not the process's.
    QLabel label(QStringLiteral("OK"), &form);
    placeControl(&label, 7560, 360, 2535, 675);
    QCOMPARE(label.geometry().topLeft(), QPoint(qRound(7560 / scale), qRound(360 / scale)));
    // The widget overload converts at the scale of the control's form, while the plain overload
    // still uses the process scale (7560/15 = 504).
    QCOMPARE(twipsToPixels(&label, 7560), qRound(7560 / scale));
    QCOMPARE(twipsToPixels(7560), 504);
    const QFont font = stationFont(&label, QStringLiteral("Arial"), 18, true);
    // The point size is multiplied by 15 over the form's scale and by 96 over the widget's
    // vertical DPI, so text keeps its proportion to its box. Pictures given in pixels are rescaled
    // the same way: 219 px becomes 219 × 15 / scale.
    QCOMPARE(font.pointSizeF(), 18 * 15 / scale * 96 / label.logicalDpiY());
    QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
    QVERIFY(font.bold());
    // The form's own font, inherited by controls that have none, is scaled too.
    QCOMPARE(form.font().pointSizeF(),
             QApplication::font().pointSizeF() * 15 / scale * 96 / form.logicalDpiY());

    // A picture's pixels are the layout's.
    QCOMPARE(formPixels(&label, QSize(219, 50)),
             QSize(qRound(219 * 15 / scale), qRound(50 * 15 / scale)));
}

void TestScreenUnits::pinnedFormsKeepTheProcessScale()
{
    // ProcessScale keeps the form at 15, so 7770/15 = 518 and 3690/15 = 246; Fixed sets both the
    // minimum and the maximum size to that.
    setFormScaling(FormScaling::ProcessScale);
    QWidget form;
    sizeForm(&form, 7770, 3690, FormSize::Fixed);
    QCOMPARE(twipsPerPixel(&form), 15.0);
    QCOMPARE(form.minimumSize(), QSize(518, 246));
    QCOMPARE(form.maximumSize(), QSize(518, 246));
    // With a scale ratio of 15/15 = 1, only the DPI correction is left in the size.
    QCOMPARE(formFont(&form, stationFont(QStringLiteral("Arial"), 18)).pointSizeF(),
             18.0 * 96 / form.logicalDpiY());
}

void TestScreenUnits::captionsThatWouldBeCutAreSetSmaller_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("points");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("fitsAsDrawn");
    QTest::newRow("Location caption") << "label" << "Location :" << 26.25
                                      << QRect(360, 480, 2415, 615) << false;
    QTest::newRow("wide button") << "button" << "Add Comment" << 18.0
                                 << QRect(13920, 9480, 1935, 1095) << false;
    QTest::newRow("word wider than a wrapping label")
        << "wrapping label" << "Supercalifragilistic" << 24.0 << QRect(0, 0, 2400, 1455)
        << false;
    QTest::newRow("wrapped lines below the box")
        << "wrapping label" << "Please select a reason for loading out of sequence" << 24.0
        << QRect(9720, 2400, 5775, 900) << false;
    QTest::newRow("letters taller than the box") << "label" << "Page 1 of 3" << 18.0
                                                 << QRect(0, 0, 3855, 300) << false;
    QTest::newRow("fits") << "button" << "OK" << 24.0 << QRect(720, 480, 2175, 1095) << true;
    QTest::newRow("wraps within its box")
        << "wrapping label" << "Please select a reason for missing the jig" << 24.0
        << QRect(9720, 2400, 5775, 1455) << true;
}

void TestScreenUnits::captionsThatWouldBeCutAreSetSmaller()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(double, points);
    QFETCH(QRect, twips);
    QFETCH(bool, fitsAsDrawn);
    // ProcessScale keeps each row's pixel box the same whatever screen the test runs on.
    setFormScaling(FormScaling::ProcessScale);
    QWidget form;
    sizeForm(&form, 20000, 11000);
    QWidget *control = nullptr;
    if (kind == QLatin1String("button")) {
        control = new QPushButton(caption, &form);
    } else {
        auto *label = new QLabel(caption, &form);
        label->setWordWrap(kind == QLatin1String("wrapping label"));
        if (label->wordWrap())
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control = label;
    }
    // Font and geometry are set directly, without placeControl, so captionFits reports whether the
    // full-size caption would be cut.
    control->setFont(stationFont(QStringLiteral("Arial"), points, true));
    control->setGeometry(twipsRect(&form, twips.x(), twips.y(), twips.width(), twips.height()));
    QCOMPARE(captionFits(control), fitsAsDrawn);

    // placeControl shrinks the font only where needed: it ends up smaller exactly in the rows that
    // did not fit, and it stays bold.
    placeControl(control, twips.x(), twips.y(), twips.width(), twips.height());
    QVERIFY(captionFits(control));
    QCOMPARE(control->font().pointSizeF() < points, !fitsAsDrawn);
    QVERIFY(control->font().bold());
}

void TestScreenUnits::windowsFontsMapToInstalledOnes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("family");
    // Names match regardless of case; Arial and MS Sans Serif both map to Liberation Sans, and
    // unknown names pass through unchanged.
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

    // Only the family changes; size and bold come through as given.
    const QFont font = stationFont(name, size, bold);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), size);
    QCOMPARE(font.bold(), bold);
    // A family that two foundries install is named with its foundry ("URW Gothic [urw]").
    const auto withoutFoundry = [](const QString &name) {
        // section up to the first " [" returns the whole name when there is no foundry suffix.
        return name.section(QStringLiteral(" ["), 0, 0);
    };
    // The resolved face is compared only where the mapped family is installed; otherwise the font
    // system substitutes a different face.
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
    // The name matches ignoring case and the requested family stays URW Gothic; the only check of
    // what is drawn is that some face resolves.
    QCOMPARE(font.family(), QStringLiteral("URW Gothic"));
    QCOMPARE(font.styleHint(), QFont::SansSerif);
    QVERIFY2(!QFontInfo(font).family().isEmpty(), "no font resolved for Century Gothic");
}

QTEST_MAIN(TestScreenUnits)
#include "tst_screenunits.moc"
