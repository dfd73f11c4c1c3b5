/*
 * Checks how the next-step instruction for a part is looked up and how it is shown. The lookup
 * cases seed partsmessages rows on each database engine and ask shownext for a key of location,
 * code, colour and route. They compare that answer with the one read from a MessageBook that
 * nextStepBook builds for several codes at once. NextStepList turns parts into numbered entries
 * with primer notes, and NextFrame lays entries out as labels found by object name, so the widget
 * cases fill a frame with setEntries, show its parent and read those labels back. cleanup calls
 * closeAllScreens after each case.
 */
#include "teststation.h"

#include "platform/screenunits.h"
#include "floor/nextframe.h"
#include "floor/nextstep.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

namespace {

// Default location of every seeded instruction; rows given another location must never answer the
// bumper key.
const QString location = QStringLiteral("Paint line 1 unload");

// Adds one partsmessages row; exclusion holds either a colour name or All, and where falls back to
// the shared location.
void addInstruction(Db &db, const QString &message, const QString &code, qint64 route,
                    const QString &exclusion, const QString &where = location)
{
    db.insert(QStringLiteral("partsmessages"), {{"message", message}, {"location", where},
                                                 {"route", route}, {"code", code},
                                                 {"exclusion", exclusion}});
}

// Key used by most lookups: the shared location, code B100, colour Flame Red, route 3.
const MessageKey bumper{location, QStringLiteral("B100"), QStringLiteral("Flame Red"), 3};

// Builds count entries numbered from 1, so entry k reads Part k  Red over Go to stock k, the texts
// the frame test checks label by label.
QVector<NextStepEntry> entries(int count)
{
    QVector<NextStepEntry> list;
    for (int k = 1; k <= count; ++k)
        list.append({QStringLiteral("Part %1  Red").arg(k),
                     QStringLiteral("Go to stock %1").arg(k)});
    return list;
}

// The line's place inside the frame once it has been scrolled into view.
QRect shownIn(NextFrame &frame, QLabel *line)
{
    frame.scrollArea()->ensureWidgetVisible(line, 0, 0);
    // Mapping the label's corner to the frame gives a rectangle in frame coordinates, which can be
    // compared with frame->rect().
    return QRect(line->mapTo(&frame, QPoint(0, 0)), line->size());
}

} // namespace

class TestNextStep : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { closeAllScreens(); }

    void mostSpecificInstructionWins_data();
    void mostSpecificInstructionWins();
    void routeOnlyTakesAnyRouteSecond_data();
    void routeOnlyTakesAnyRouteSecond();
    void listNumbersEntriesAndAddsPrimerNotes();
    void frameShowsEveryEntryWithinItsEdge();
    void frameReusesItsLinesAndOkHidesIt();
    void statusChangeFrameShowsOneMessage();
};

void TestNextStep::mostSpecificInstructionWins_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("present");
    // Each digit names a step to seed; the string none holds no digit, so digitValue gives -1 for
    // each of its letters and no step row is added.
    addEngineRowsWith({"1234", "234", "34", "4", "13", "none"});
}

void TestNextStep::mostSpecificInstructionWins()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(QString, present);
    TestStation ts(engine);
    auto db = ts.openDb();
    for (const QChar step : present) {
        const int n = step.digitValue();
        if (n < 1)
            continue;
        // Steps 1 and 2 carry the bumper's route and steps 3 and 4 carry route 0; odd steps carry
        // its colour and even ones All. So step 1 is route 3 with Flame Red and step 4 is route 0
        // with All, and the expected answer, the first digit of each ascending row string, is the
        // most specific step present.
        const qint64 route = n <= 2 ? bumper.route : 0;
        const QString exclusion = n % 2 == 1 ? bumper.colour : QStringLiteral("All");
        // Two rows of a step: the first kept is shown.
        addInstruction(*db, QStringLiteral("step %1 first").arg(n), bumper.code, route, exclusion);
        addInstruction(*db, QStringLiteral("step %1 second").arg(n), bumper.code, route,
                       exclusion);
    }
    // Three near misses, each off the bumper key in one field: location, code, or route 2 instead
    // of 3. The none row proves that none of them, route 2 included, is taken.
    addInstruction(*db, "other place", bumper.code, 3, "All", "Paint line 2 unload");
    addInstruction(*db, "other code", "B200", 3, "All");
    addInstruction(*db, "other route", bumper.code, 2, "All");

    const std::optional<QString> found = shownext(*db, bumper);
    // The instructions of several parts read at once answer each part alike.
    const MessageBook book = nextStepBook(*db, location, {"B200", bumper.code, "B300"});
    // B300 has no rows at all, so the book must answer it with nothing rather than with another
    // code's instruction.
    QCOMPARE(shownext(book, bumper), found);
    QCOMPARE(shownext(book, {location, "B200", bumper.colour, 3}), QStringLiteral("other code"));
    QVERIFY(!shownext(book, {location, "B300", bumper.colour, 3}));

    if (present == QLatin1String("none"))
        QVERIFY(!found);
    else
        QCOMPARE(found, QStringLiteral("step %1 first").arg(present.at(0).digitValue()));
}

void TestNextStep::routeOnlyTakesAnyRouteSecond_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("routeRow");
    QTest::addColumn<QString>("expected");
    for (const auto engine : {TestStation::Engine::SQLite, TestStation::Engine::PostgreSQL}) {
        const QString e = TestStation::engineName(engine);
        QTest::addRow("%s route step", qPrintable(e)) << engine << true << "route 3, any colour";
        QTest::addRow("%s any route", qPrintable(e)) << engine << false << "route 5";
    }
}

void TestNextStep::routeOnlyTakesAnyRouteSecond()
{
    QFETCH(TestStation::Engine, engine);
    QFETCH(bool, routeRow);
    QFETCH(QString, expected);
    TestStation ts(engine);
    auto db = ts.openDb();
    // The batch unload and the status change look at no colour, and then at any route, not
    // route 0.
    addInstruction(*db, "route 5", bumper.code, 5, "Black");
    if (routeRow)
        addInstruction(*db, "route 3, any colour", bumper.code, 3, "Black");
    addInstruction(*db, "other place", bumper.code, 3, "All", "Paint line 2 unload");

    // Both seeded rows name Black, not Flame Red, and still answer. With the route-3 row present
    // it beats route 5; without it the route-5 row is taken although the bumper runs route 3, and
    // the row at another place is taken in neither case.
    QCOMPARE(shownext(*db, bumper, MessageOrder::RouteOnly), expected);
}

// Entries follow the order in which parts are added. A part's instruction gets its place in the
// list appended, 1 for the first part and 3 for the third, and a primer note follows that part's
// instruction. The part line is part and colour joined by two spaces. Mirror has no instruction
// but still gets its note, while Grille and Sill get nothing, so primer names are matched with
// their case and without trimming.
void TestNextStep::listNumbersEntriesAndAddsPrimerNotes()
{
    NextStepList list;
    list.addPart("Front bumper", "Flame Red", QStringLiteral("Send to assembly"));
    list.addPart("Mirror", "Bespoke Primer", std::nullopt);
    list.addPart("Spoiler", "AM Primer", QStringLiteral("Pack for dispatch"));
    list.addPart("Grille", "bespoke primer", std::nullopt);
    list.addPart("Sill", "AM Primer ", std::nullopt);

    const QVector<NextStepEntry> expected = {
        {"Front bumper  Flame Red", "Send to assembly 1"},
        {"Mirror  Bespoke Primer", "NOTE : Bespoke part!"},
        {"Spoiler  AM Primer", "Pack for dispatch 3"},
        {"Spoiler  AM Primer", "NOTE : After Market part!"},
    };
    QCOMPARE(list.entries().size(), expected.size());
    for (qsizetype k = 0; k < expected.size(); ++k) {
        QCOMPARE(list.entries().at(k).partLine, expected.at(k).partLine);
        QCOMPARE(list.entries().at(k).message, expected.at(k).message);
    }

    list.clear();
    QVERIFY(list.isEmpty());
    // The batch unload's one instruction, without notes.
    list.addInstruction("Panel", "Bespoke Primer", "Stack flat");
    // Numbering starts again at 1 after clear.
    QCOMPARE(list.entries().size(), 1);
    QCOMPARE(list.entries().first().message, QStringLiteral("Stack flat 1"));
}

// Each of twelve entries is checked after scrolling it into view. It must lie within the frame and
// clear of the OK button, with the part line above its message on a yellow background and the
// message bold and italic.
void TestNextStep::frameShowsEveryEntryWithinItsEdge()
{
    QWidget dialog;
    dialog.setObjectName("loadframe");
    sizeForm(&dialog, 20175, 10935);
    auto *frame = new NextFrame(&dialog);
    QVERIFY(!frame->isVisibleTo(&dialog));
    frame->setEntries(entries(12));
    dialog.show();
    frame->show();

    QCOMPARE(frame->objectName(), QStringLiteral("nextframe"));
    QCOMPARE(frame->shownEntries(), 12);
    auto *ok = control<QPushButton>(frame, "Command9");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    const QRect okArea(ok->geometry());
    for (int k = 0; k < 12; ++k) {
        auto *part = control<QLabel>(frame, QStringLiteral("myunloadedmessage_%1").arg(k));
        auto *message = control<QLabel>(frame, QStringLiteral("nextlabel_%1").arg(k));
        QVERIFY(part->isVisible() && message->isVisible());
        QCOMPARE(part->text(), QStringLiteral("Part %1  Red").arg(k + 1));
        QCOMPARE(message->text(), QStringLiteral("Go to stock %1").arg(k + 1));
        QCOMPARE(part->palette().color(QPalette::Window), QColor(255, 255, 128));
        QVERIFY(message->font().bold() && message->font().italic());
        QVERIFY(part->y() < message->y());
        for (QLabel *line : {part, message}) {
            const QRect shown = shownIn(*frame, line);
            const QString name = line->objectName();
            QVERIFY2(frame->rect().contains(shown),
                     qPrintable(QStringLiteral("%1 lies outside the frame").arg(name)));
            QVERIFY2(!shown.intersects(okArea),
                     qPrintable(QStringLiteral("%1 lies under OK").arg(name)));
        }
    }
}

// Filling five entries and then two keeps the labels of the last three but hides them, so exactly
// one nextlabel_4 exists. Clicking OK emits okPressed once and hides the frame.
void TestNextStep::frameReusesItsLinesAndOkHidesIt()
{
    QWidget dialog;
    sizeForm(&dialog, 20175, 10935);
    auto *frame = new NextFrame(&dialog);
    frame->setEntries(entries(5));
    frame->setEntries(entries(2));
    dialog.show();
    frame->show();

    QVERIFY(control<QLabel>(frame, "nextlabel_1")->isVisible());
    for (int k = 2; k < 5; ++k) {
        QVERIFY(!control<QLabel>(frame, QStringLiteral("nextlabel_%1").arg(k))->isVisible());
        QVERIFY(!control<QLabel>(frame, QStringLiteral("myunloadedmessage_%1").arg(k))
                     ->isVisible());
    }
    QCOMPARE(frame->findChildren<QLabel *>("nextlabel_4").size(), 1);

    QSignalSpy ok(frame, &NextFrame::okPressed);
    QTest::mouseClick(control<QPushButton>(frame, "Command9"), Qt::LeftButton);
    QCOMPARE(ok.size(), 1);
    QVERIFY(!frame->isVisible());
}

// The status-change layout has a single unnumbered nextlabel and no part labels. Only the first
// entry's message is shown, shownEntries is 1, and its OK button is Command2 instead of Command9.
void TestNextStep::statusChangeFrameShowsOneMessage()
{
    QWidget screen;
    sizeForm(&screen, 15360, 11520);
    auto *frame = new NextFrame(&screen, NextFrameLayout::statusChange());
    frame->setEntries({{"Front bumper  Red", "Send to assembly"}, {"x", "not shown"}});
    screen.show();
    frame->show();

    auto *message = control<QLabel>(frame, "nextlabel");
    QCOMPARE(message->text(), QStringLiteral("Send to assembly"));
    QVERIFY(message->isVisible());
    QVERIFY(frame->findChildren<QLabel *>(QRegularExpression("myunloadedmessage|nextlabel_"))
                .isEmpty());
    QCOMPARE(control<QPushButton>(frame, "Command2")->text(), QStringLiteral("OK"));
    QCOMPARE(frame->shownEntries(), 1);
}

QTEST_MAIN(TestNextStep)
#include "tst_nextstep.moc"
