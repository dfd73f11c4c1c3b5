/*
 * Qt Test cases for the scrap-analysis dialog that runScrapAnalysis shows: the operator touches a
 * part picture, the dialog swaps it for a grid of defect descriptions, and touching a filled cell
 * writes one row to defectsfound. seedStation fills a TestStation's database with demo pictures, a
 * part on a jig and a signed-on operator, and returns the request naming that part. Each test
 * queues dialog handlers on a ModalScript, calls runScrapAnalysis, then checks the returned
 * ScrapResult, its recorded flag and touched position, along with the defectsfound rows. Widgets
 * are found by object name and sizes compared in pixels through formPixels.
 */
#include "testfloor.h"
#include "teststation.h"

#include "platform/clock.h"
#include "platform/flexgrid.h"
#include "platform/screenunits.h"
#include "quality/scrapanalysis.h"
#include "seed.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace {

// The part pictures are 200 x 100 pixels; "blank.bmp" from the demo pictures is 320 x 180.
const QSize partPictureSize(200, 100);
const QSize blankSize(320, 180);

// Makes any missing folders first, then saves a single-colour bitmap of the part picture size; a
// failed save records a test failure.
void writePicture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(partPictureSize, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY2(image.save(path, "BMP"), qPrintable(path));
}

// A station with the part pictures, a part "B100" on a jig and its operator signed on.
// Returns the scrap analysis's request for the part.
ScrapRequest seedStation(TestStation &ts, Db &db, const QString &bmp)
{
    // The demo pictures supply blank.bmp; b100.bmp is the only part picture written, so any other
    // bmp name has no file behind it.
    seed::writeDemoPictures(ts.dbFolder() + QStringLiteral("/bmp"), {});
    writePicture(ts.dbFolder() + QStringLiteral("/bmp/b100.bmp"));
    // The part row keeps `bmp` exactly as given, which the data rows use for missing, empty and
    // path-like names.
    seed::addPart(db, QStringLiteral("B100"), bmp, QStringLiteral("Front bumper"));
    seed::Jig jig;
    jig.line = QStringLiteral("LINE1");
    jig.jigcode = QStringLiteral("J1");
    jig.colour = QStringLiteral("Red");
    jig.fcastin = QDateTime(QDate(2024, 3, 5), QTime(6, 0));
    jig.positions = {seed::Position{QStringLiteral("B100")}};
    // The jig has one B100 position, whose part id the request carries.
    const qint64 partId = seed::addJig(db, jig).partIds.first();
    ts.signedOn().myuser = QStringLiteral("Ann Smith - 1234");
    return {qint32(partId), QStringLiteral("Rework")};
}

ScrapResult runScrapAnalysis(TestStation &ts, const ScrapRequest &request)
{
    return ::runScrapAnalysis(ts.settings(), ts.signedOn(), request);
}

DefectPosition defectPosition(QDialog *d)
{
    auto *dialog = qobject_cast<ScrapAnalysisDialog *>(d);
    // {-1, -1} for anything that is not a ScrapAnalysisDialog, which then fails the 0 to 1 range
    // checks that follow.
    return dialog ? dialog->defectPosition() : DefectPosition{-1, -1};
}

void addDefects(Db &db, const QStringList &descriptions)
{
    // Written in reverse, so that only the sequence puts them in order.
    for (qsizetype k = descriptions.size() - 1; k >= 0; --k) {
        // Sequence is k + 1, so the first description gets sequence 1.
        db.insert(QStringLiteral("defects"),
                  {{QStringLiteral("defectdesc"), descriptions.at(k)},
                   {QStringLiteral("sequence"), int(k + 1)}});
    }
}

qint64 defectsFound(Db &db)
{
    return rowCount(db, QStringLiteral("defectsfound"));
}

QLabel *picture(QDialog *d)
{
    return d->findChild<QLabel *>(QStringLiteral("Picture1"));
}

FlexGrid *grid(QDialog *d)
{
    return d->findChild<FlexGrid *>(QStringLiteral("defectgrid"));
}

// A press of `button` at `at` within the picture box (the corner 0,0 included, which the
// QTest mouse functions take for the centre).
void touchPicture(QDialog *d, Qt::MouseButton button, const QPoint &at)
{
    QLabel *box = picture(d);
    // Only a press is sent, with no release; the dialog acts on the press alone, as the tests
    // check right after.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), box->mapToGlobal(QPointF(at)),
                      button, button, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

QPoint topLeft(QDialog *d)
{
    // contentsRect leaves out the box's border, so this is the first picture pixel rather than the
    // frame corner.
    return picture(d)->contentsRect().topLeft();
}

// Runs the checks on the shown dialog; a failed check must not leave the modal open.
void expectDialog(ModalScript &script, const ModalScript::Handler &handler)
{
    script.expect([handler](QDialog *d) {
        handler(d);
        // A failed check returns from the handler early; reject then ends the modal loop so
        // runScrapAnalysis returns.
        if (d->isVisible())
            d->reject();
    });
}

} // namespace

class TestScrapAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void showsThePartPictureOrTheBlankOne_data();
    void showsThePartPictureOrTheBlankOne();
    void touchGivesFractionsOfThePicture_data();
    void touchGivesFractionsOfThePicture();
    void gridHoldsTheDescriptionsFourToARow();
    void fallbacksShowTheBlankPictureAndEmptyCells_data();
    void fallbacksShowTheBlankPictureAndEmptyCells();
    void pickRecordsOneDefect_data();
    void pickRecordsOneDefect();
    void emptyDefectListAndUnknownPartStillClose();
    void refusedInsertIsReportedAndTheDialogStaysClosable();
};

// noImage says the blank picture and its "No image available" label must show: for a missing file,
// an empty name, names that reach outside the bmp folder with either separator, a sub-folder, or a
// part id with no parts row.
void TestScrapAnalysis::showsThePartPictureOrTheBlankOne_data()
{
    QTest::addColumn<QString>("bmp");
    QTest::addColumn<bool>("knownPart");
    QTest::addColumn<bool>("noImage");
    QTest::newRow("picture present") << "b100" << true << false;
    QTest::newRow("picture file missing") << "b200" << true << true;
    QTest::newRow("empty picture name") << "" << true << true;
    QTest::newRow("parent folder") << "../secret" << true << true;
    QTest::newRow("parent folder, Windows form") << "..\\secret" << true << true;
    QTest::newRow("sub-folder") << "sub/b100" << true << true;
    QTest::newRow("unknown part id") << "b100" << false << true;
}

void TestScrapAnalysis::showsThePartPictureOrTheBlankOne()
{
    QFETCH(QString, bmp);
    QFETCH(bool, knownPart);
    QFETCH(bool, noImage);

    TestStation ts;
    auto db = ts.openDb();
    ScrapRequest request = seedStation(ts, *db, bmp);
    // Pictures a name with separators would reach.
    writePicture(ts.dbFolder() + QStringLiteral("/secret.bmp"));
    writePicture(ts.dbFolder() + QStringLiteral("/bmp/sub/b100.bmp"));
    // No parts row has this id.
    if (!knownPart)
        request.mypartid = 987654;

    ModalScript script;
    expectDialog(script, [&](QDialog *d) {
        QCOMPARE(d->objectName(), QStringLiteral("scrapanaly"));
        QCOMPARE(d->windowTitle(), ts.config().caption());
        QLabel *box = picture(d);
        QVERIFY(box->isVisible());
        QVERIFY(!grid(d)->isVisible());
        // The box's contents take the size of whichever picture is shown, blank or part.
        QCOMPARE(box->contentsRect().size(),
                 formPixels(d, noImage ? blankSize : partPictureSize));
        auto *label = d->findChild<QLabel *>(QStringLiteral("noimage"));
        QCOMPARE(label->isVisible(), noImage);
        if (noImage) {
            QCOMPARE(label->text(), QStringLiteral("No image available"));
            QVERIFY2(box->contentsRect().contains(label->geometry()),
                     "the label must be seen within the blank picture");
        }
        d->close();
    });
    // Closing without picking a defect records nothing.
    QCOMPARE(runScrapAnalysis(ts, request).recorded, false);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(defectsFound(*db), 0);
}

// Any mouse button counts; two rows press on the border outside the picture's contents.
void TestScrapAnalysis::touchGivesFractionsOfThePicture_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("where");
    QTest::newRow("top left, left button") << Qt::LeftButton << "top left";
    QTest::newRow("bottom right, right button") << Qt::RightButton << "bottom right";
    QTest::newRow("border at the top left") << Qt::LeftButton << "border top left";
    QTest::newRow("border at the bottom right") << Qt::MiddleButton << "border bottom right";
}

void TestScrapAnalysis::touchGivesFractionsOfThePicture()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, where);

    TestStation ts;
    auto db = ts.openDb();
    const ScrapRequest request = seedStation(ts, *db, QStringLiteral("b100"));
    addDefects(*db, {QStringLiteral("Scratch")});
    ModalScript script;
    expectDialog(script, [&](QDialog *d) {
        const QRect inside = picture(d)->contentsRect();
        const QRect box = picture(d)->rect();
        QVERIFY(inside != box);   // the box has a border to press on
        const QPoint at = where == QLatin1String("top left")          ? inside.topLeft()
                        : where == QLatin1String("bottom right")      ? inside.bottomRight()
                        : where == QLatin1String("border top left")   ? box.topLeft()
                                                                      : box.bottomRight();
        touchPicture(d, button, at);
        QVERIFY(!picture(d)->isVisible());
        QVERIFY(grid(d)->isVisible());
        // Closed after the touch: nothing is recorded.
        d->close();
    });
    const ScrapResult result = runScrapAnalysis(ts, request);
    QCOMPARE(result.recorded, false);
    QCOMPARE(defectsFound(*db), 0);
    // The position is returned even though nothing was recorded.
    const float x = result.position.defectx;
    const float y = result.position.defecty;
    // Fractions are the offset from the contents corner over the whole box: with a 204 x 104 box,
    // bottom right gives 199/204, about 0.975, and 99/104, about 0.952, hence the lower bound of
    // 0.9 for y; border presses at top left give 0, 0.
    if (where.endsWith(QLatin1String("bottom right"))) {
        QVERIFY2(x > 0.95f && x < 1.0f && y > 0.9f && y < 1.0f,
                 qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    } else {
        QCOMPARE(x, 0.0f);
        QCOMPARE(y, 0.0f);
    }
}

void TestScrapAnalysis::fallbacksShowTheBlankPictureAndEmptyCells_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("blankShown");   // false: not even "blank.bmp" could be shown
    // blankShown is false only when blank.bmp itself has been removed.
    QTest::newRow("part code without a parts row") << "no parts row" << true;
    QTest::newRow("null picture name") << "null bmp" << true;
    QTest::newRow("picture file that cannot be read") << "undecodable" << true;
    QTest::newRow("blank.bmp missing too") << "no blank" << false;
}

void TestScrapAnalysis::fallbacksShowTheBlankPictureAndEmptyCells()
{
    QFETCH(QString, problem);
    QFETCH(bool, blankShown);

    TestStation ts;
    auto db = ts.openDb();
    const QString bmpFolder = ts.dbFolder() + QStringLiteral("/bmp");
    const ScrapRequest request =
        seedStation(ts, *db, problem == QLatin1String("undecodable") ? QStringLiteral("b300")
                                                                     : QStringLiteral("b200"));
    if (problem == QLatin1String("no parts row")) {
        db->exec(QStringLiteral("DELETE FROM parts"));
    } else if (problem == QLatin1String("null bmp")) {
        db->exec(QStringLiteral("UPDATE parts SET bmp = NULL"));
        // Confirms the column is SQL NULL rather than an empty string.
        QVERIFY(db->query(QStringLiteral("SELECT bmp FROM parts")).first().isNull("bmp"));
    } else if (problem == QLatin1String("undecodable")) {
        QFile broken(bmpFolder + QStringLiteral("/b300.bmp"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The file exists but holds no valid bitmap data, so loading it fails.
        broken.write("BM this is no bitmap");
    } else {
        QVERIFY(QFile::remove(bmpFolder + QStringLiteral("/blank.bmp")));
    }
    // A description the planning office left empty shows as an empty cell.
    addDefects(*db, {QStringLiteral("Scratch"), QStringLiteral("placeholder"),
                     QStringLiteral("Dirt")});
    // Clears the description of the second entry, written as "placeholder".
    db->exec(QStringLiteral("UPDATE defects SET defectdesc = NULL WHERE sequence = 2"));

    ModalScript script;
    expectDialog(script, [&](QDialog *d) {
        QLabel *box = picture(d);
        QVERIFY(box->isVisible());
        auto *label = d->findChild<QLabel *>(QStringLiteral("noimage"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("No image available"));
        // A null pixmap means not even the blank picture could be loaded.
        QCOMPARE(box->pixmap().isNull(), !blankShown);
        // With no picture at all the box keeps its own size and can still be touched.
        if (blankShown)
            QCOMPARE(box->contentsRect().size(), formPixels(d, blankSize));
        else
            QCOMPARE(box->size(), twipsRect(d, 240, 360, 15180, 5640).size());
        QVERIFY(box->rect().contains(label->geometry()));

        // A touch on the label is a touch on the picture.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        QVERIFY(grid(d)->isVisible());
        const DefectPosition at = defectPosition(d);
        // The label's centre lies inside the picture, so both fractions fall strictly between 0
        // and 1.
        QVERIFY(at.defectx > 0 && at.defectx < 1);
        QVERIFY(at.defecty > 0 && at.defecty < 1);

        FlexGrid *g = grid(d);
        // Three descriptions fill one row of four; the NULL one shows as an empty cell.
        QCOMPARE(g->rows(), 1);
        QCOMPARE(g->text(0, 0), QStringLiteral("Scratch"));
        QCOMPARE(g->text(0, 1), QString());
        QCOMPARE(g->text(0, 2), QStringLiteral("Dirt"));
        // Touching the empty cell records nothing and leaves the dialog open.
        g->touch(0, 1);
        QVERIFY(d->isVisible());
        d->close();
    });
    QCOMPARE(runScrapAnalysis(ts, request).recorded, false);
    QCOMPARE(script.pending(), 0);
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(defectsFound(*db), 0);
}

// Nine descriptions at four to a row need three rows; cell k sits at row k / 4, column k % 4, so
// "Defect 5" is at 1, 1, and value() returns empty text for cells 9 to 11.
void TestScrapAnalysis::gridHoldsTheDescriptionsFourToARow()
{
    TestStation ts;
    auto db = ts.openDb();
    const ScrapRequest request = seedStation(ts, *db, QStringLiteral("b100"));
    QStringList descriptions;
    for (int k = 0; k < 9; ++k)
        descriptions.append(QStringLiteral("Defect %1").arg(k));
    addDefects(*db, descriptions);

    ModalScript script;
    expectDialog(script, [&](QDialog *d) {
        FlexGrid *g = grid(d);
        QCOMPARE(g->rows(), 3);
        QCOMPARE(g->cols(), 4);
        QCOMPARE(g->fixedRows(), 0);
        QCOMPARE(g->fixedCols(), 0);
        QCOMPARE(g->gridFontSize(), 16.0);
        QVERIFY(g->gridFontBold());
        for (int r = 0; r < 3; ++r)
            QCOMPARE(g->rowHeight(r), 1000);
        for (int k = 0; k < 12; ++k) {
            QCOMPARE(g->colWidth(k % 4), 3750);
            QCOMPARE(g->text(k / 4, k % 4), descriptions.value(k));
        }
        // The picture must be touched before the grid is shown.
        touchPicture(d, Qt::LeftButton, topLeft(d));
        // An empty cell of the last row records nothing and leaves the list up.
        QVERIFY(g->touch(2, 2));
        QVERIFY(d->isVisible());
        d->close();
    });
    QCOMPARE(runScrapAnalysis(ts, request).recorded, false);
    QCOMPARE(defectsFound(*db), 0);
}

void TestScrapAnalysis::pickRecordsOneDefect_data()
{
    // Rows come from the engine helpers with both scrap modes; the mode must end up in the
    // condition column.
    addEngineColumn();
    QTest::addColumn<QString>("mode");
    addEngineRowsWith({QStringLiteral("Rework"), QStringLiteral("Scrap")});
}

void TestScrapAnalysis::pickRecordsOneDefect()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, mode);
    TestStation ts(engine);
    auto db = ts.openDb();
    ScrapRequest request = seedStation(ts, *db, QStringLiteral("b100"));
    const qint64 partId = request.mypartid;
    request.scrapmode = mode;
    addDefects(*db, {QStringLiteral("Dirt"), QStringLiteral("Run"), QStringLiteral("Orange peel"),
                     QStringLiteral("Crater"), QStringLiteral("Scratch")});
    const QDateTime moment = wallClock(QDate(2024, 3, 5), QTime(14, 3, 9));
    // Pins the clock so the stored timestamp can be compared exactly.
    Clock::pin(moment);

    ModalScript script;
    QPoint at;
    QSize box;
    expectDialog(script, [&](QDialog *d) {
        box = picture(d)->size();
        // The box is the picture and its border.
        QCOMPARE(box, formPixels(d, partPictureSize) + QSize(4, 4));
        // An offset of 50, 25 pixels from the picture's first pixel.
        at = topLeft(d) + QPoint(50, 25);
        touchPicture(d, Qt::LeftButton, at);
        // Five descriptions at four to a row put the fifth, "Scratch", at row 1, column 0.
        QCOMPARE(grid(d)->text(1, 0), QStringLiteral("Scratch"));
        QVERIFY(grid(d)->touch(1, 0));
    });
    // The next opening starts again from the picture.
    bool freshOpening = false;
    expectDialog(script, [&](QDialog *d) {
        freshOpening = picture(d)->isVisible() && !grid(d)->isVisible();
        touchPicture(d, Qt::LeftButton, topLeft(d));
        // The second opening picks "Run" at 0, 1, adding a second row.
        grid(d)->touch(0, 1);
    });

    const ScrapResult result = runScrapAnalysis(ts, request);
    QCOMPARE(result.recorded, true);
    // With the picture at 200 x 100 pixels the box is 204 x 104, giving 50/204 and 25/104.
    QCOMPARE(result.position.defectx, 50.0f / float(box.width()));
    QCOMPARE(result.position.defecty, 25.0f / float(box.height()));
    // Only the first call has run so far, so exactly one row exists.
    const Recordset rows = db->query(QStringLiteral("SELECT * FROM defectsfound"));
    QCOMPARE(rows.size(), 1);
    const Row &row = rows.first();
    QCOMPARE(row.integer("jig_detail_id"), partId);
    QCOMPARE(row.text("defect"), QStringLiteral("Scratch"));
    QCOMPARE(float(row.number("col")), result.position.defectx);
    QCOMPARE(float(row.number("row")), result.position.defecty);
    QCOMPARE(row.dateTime("timestamp"), moment);
    // The user column stores the signed-on user's text as set by seedStation.
    QCOMPARE(row.text("user_id"), QStringLiteral("Ann Smith - 1234"));
    QCOMPARE(row.text("condition"), mode);
    // The location comes from the jig's line.
    QCOMPARE(row.text("location"), QStringLiteral("LINE1"));

    // This call runs the second queued handler.
    QCOMPARE(runScrapAnalysis(ts, request).recorded, true);
    QVERIFY(freshOpening);
    QCOMPARE(defectsFound(*db), 2);
    QCOMPARE(script.pending(), 0);
}

// An unknown part id and an empty defects table: the grid has no rows, a click on it does nothing,
// and closing still ends the call.
void TestScrapAnalysis::emptyDefectListAndUnknownPartStillClose()
{
    TestStation ts;
    auto db = ts.openDb();
    ScrapRequest request = seedStation(ts, *db, QStringLiteral("b100"));
    request.mypartid = 987654;
    ModalScript script;
    expectDialog(script, [&](QDialog *d) {
        touchPicture(d, Qt::LeftButton, topLeft(d));
        FlexGrid *g = grid(d);
        QCOMPARE(g->rows(), 0);
        QTest::mouseClick(g, Qt::LeftButton, Qt::NoModifier, g->rect().center());
        QVERIFY(d->isVisible());
        d->close();
    });
    QCOMPARE(runScrapAnalysis(ts, request).recorded, false);
    QCOMPARE(defectsFound(*db), 0);
    QVERIFY(script.unexpected().isEmpty());
}

void TestScrapAnalysis::refusedInsertIsReportedAndTheDialogStaysClosable()
{
    TestStation ts;
    auto db = ts.openDb();
    const ScrapRequest request = seedStation(ts, *db, QStringLiteral("b100"));
    addDefects(*db, {QStringLiteral("Scratch")});
    ModalScript script;
    bool openAfterMessage = false;
    expectDialog(script, [&](QDialog *d) {
        // Dropping the table inside the handler makes the insert for the pick fail.
        db->exec(QStringLiteral("DROP TABLE defectsfound"));
        touchPicture(d, Qt::LeftButton, topLeft(d));
        grid(d)->touch(0, 0);
        openAfterMessage = d->isVisible();
        d->close();
    });
    // Queues acceptance of the message box shown when the insert fails.
    script.expectOk();
    QCOMPARE(runScrapAnalysis(ts, request).recorded, false);
    QVERIFY(openAfterMessage);
    // Exactly one message is shown for the refused insert.
    QCOMPARE(script.messages().size(), 1);
    QVERIFY2(script.messages().first().startsWith(QStringLiteral("The defect was not recorded")),
             qPrintable(script.messages().first()));
    QCOMPARE(script.pending(), 0);
}

QTEST_MAIN(TestScrapAnalysis)
#include "tst_scrapanalysis.moc"
