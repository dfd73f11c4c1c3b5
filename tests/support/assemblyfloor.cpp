/*
 * Seeds an assembly cell's database and settings for tests, and hands out the rules objects and
 * screen that work on them. The constructor pins the clock, sets the station's settings and
 * operator, writes the cell's family list, and seeds the location, four parts with setups and one
 * defect. The add methods lay demands, painted parts, cars and completion rows on top through the
 * floor's db connection. The rules and inspection methods are built from that same connection and
 * the station's settings, operator and badges, so what a test seeds is what they read.
 */
#include "assemblyfloor.h"

#include "seed.h"

#include "assembly/assemblyscreens.h"
#include "assembly/assy.h"
#include "platform/clock.h"
#include "platform/station.h"

#include <QTest>

AssemblyFloor::AssemblyFloor(TestStation::Engine engine, bool badgeScan)
    : TestFloor(engine, cell, QStringLiteral("ASSY"))
{
    // Pinned before any seeding, so the times taken from testDayAt agree with what the rules read;
    // for example, a question closes at 10:00 plus seven days.
    Clock::pin(testDayAt("10:00"));
    st.settings().cellstatus = stockStatus;
    st.settings().mylocation = QStringLiteral("Assembly area");
    st.settings().autologon = badgeScan;
    st.signedOn() = Operator{user, true};
    // One family per line with CRLF breaks; BRK-F01 is in BUMPER but is marked excluded in the
    // parts below.
    st.writeSetting(QStringLiteral("myassy.txt"), "BUMPER\r\nMIRROR\r\n");
    seed::addLocation(*db, cell, badgeScan);

    struct Part { const char *code, *description, *family; bool excluded; };
    const Part parts[] = {{"BMP-F01", "Front bumper", "BUMPER", false},
                          {"BMP-R01", "Rear bumper", "BUMPER", false},
                          {"BRK-F01", "Bumper bracket", "BUMPER", true},
                          {"MIR-L01", "Mirror cap LH", "MIRROR", false}};
    for (const Part &p : parts) {
        // The second field is the code lower-cased, e.g. "bmp-f01"; every part also gets a setup
        // on jig JX, LINE1.
        seed::addPart(*db, p.code, QString::fromLatin1(p.code).toLower(), p.description,
                      p.family, p.excluded);
        seed::addPartSetup(*db, p.code, p.description, "JX", "LINE1", "All", "Body", 1, 1,
                           true);
    }
    db->insert("defects", {{"defectdesc", "Scratch"}, {"sequence", 1}});
}

qint64 AssemblyFloor::addDemand(qint64 id, int car, const QString &code, const QString &colour)
{
    // The paint code is the colour's first letter plus "01", e.g. "R01" for RED and "B01" for
    // BLUE.
    seed::addDemand(*db, id, car, code, colour, colour.left(1) + QStringLiteral("01"));
    db->exec("UPDATE demand SET jig1status=?, jig2status=?, jig3status=?, jig4status=? "
             "WHERE id=?", {"p1", "p2", "p3", "p4", id});
    return id;
}

qint64 AssemblyFloor::addPaintedPart(const QString &code, const QString &colour,
                                     const QString &status, qint64 demandId, bool lastprocess,
                                     int route)
{
    seed::Jig j;
    j.line = QStringLiteral("LINE1");
    j.jigcode = QStringLiteral("JX");
    j.description = code;
    j.colour = colour;
    j.route = route;
    j.fcastin = testDayAt("06:00");
    j.planStatus = 3;
    j.positions = {seed::Position{code, demandId, 1, status, lastprocess}};
    // The jig holds a single position, so partIds holds just this part.
    return seed::addJig(*db, j).partIds.first();
}

AssemblyFloor::BumperCar AssemblyFloor::addBumperCar(int car, qint64 firstDemand)
{
    const QString red = QStringLiteral("RED");
    BumperCar c;
    c.car = car;
    c.frontDemand = addDemand(firstDemand, car, "BMP-F01", red);
    c.rearDemand = addDemand(firstDemand + 1, car, "BMP-R01", "BLUE");
    c.bracketDemand = addDemand(firstDemand + 2, car, "BRK-F01", red);
    c.mirrorDemand = addDemand(firstDemand + 3, car, "MIR-L01", red);
    c.secondFrontDemand = addDemand(firstDemand + 4, car, "BMP-F01", red);
    c.frontPart = addPaintedPart("BMP-F01", red, stockStatus, c.frontDemand);
    c.rearPart = addPaintedPart("BMP-R01", red, "mezzanine", c.rearDemand);
    addPaintedPart("BMP-F01", red, stockStatus, c.secondFrontDemand, false);
    return c;
}

void AssemblyFloor::addBadgeUser()
{
    seed::addUser(*db, "1077", "Bob", "Grant", QString());
    // Maps user code 7 in the session's badges to the clock number just seeded, tying the badge to
    // that user row.
    st.session().badges.setUserCode(7, QStringLiteral("1077"));
}

void AssemblyFloor::addAftermarketCar()
{
    const QString primer = QStringLiteral("AM Primer");
    addDemand(3001, 15001, "BMP-F01", primer);
    addDemand(3002, 15001, "BMP-F01", primer);
    addDemand(3003, 15001, "BRK-F01", primer);
}

AssemblyFloor::BespokeCar AssemblyFloor::addBespokeCar()
{
    const QString primer = QStringLiteral("Bespoke Primer");
    constexpr int car = 25001;
    addDemand(4001, car, "BMP-F01", primer);
    addDemand(4002, car, "BMP-R01", primer);
    addDemand(4003, car, "BRK-F01", primer);
    addDemand(4004, car, "MIR-L01", primer);
    BespokeCar c;
    c.assembledFront = addPaintedPart("BMP-F01", primer, "Assembled", 4001);
    // The car is set on the part row after it is made, since addPaintedPart takes no car.
    db->update("jig_detail", c.assembledFront, {{"finalcar_id", car}});
    c.mirror = addPaintedPart("MIR-L01", primer, stockStatus, 4004);
    return c;
}

AssyRules AssemblyFloor::rules(const QString &mycell)
{
    return AssyRules(*db, st.dbFolder(), mycell, st.settings(), st.signedOn(),
                     st.session().badges);
}

SubAssyRules AssemblyFloor::subRules(SubAssyKind kind)
{
    // Always at the floor's own cell, unlike rules(), which takes one.
    return SubAssyRules(kind, *db, cell, st.settings(), st.signedOn(), st.session().badges);
}

void AssemblyFloor::addQuestion(const QString &message, const QString &code,
                                const QString &exclusion)
{
    // Closes seven days after the pinned 10:00, so the question stays open throughout the test
    // day.
    db->insert("qcmessages", {{"message", message}, {"closedate", testDayAt("10:00").addDays(7)},
                              {"location", cell}, {"route", 0}, {"code", code},
                              {"exclusion", exclusion}});
}

AssyScreen *AssemblyFloor::openAssyScreen()
{
    // Activation is awaited so that input a test sends reaches the screen; if it fails, the test
    // goes on with only a warning.
    auto *screen = static_cast<AssyScreen *>(createAssyScreen(st.context()));
    screen->show();
    screen->activateWindow();
    if (!QTest::qWaitForWindowActive(screen))
        qWarning("The assembly screen did not become active");
    return screen;
}

QString AssemblyFloor::partLine(qint64 partId) const
{
    const Row p = part(partId);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(p.text("status"), p.text("demand_id"), p.text("history_id"), p.text("finalcar_id"));
}

AssemblyFloor::CompletedCar AssemblyFloor::addCompletedCar(int car, qint64 firstDemand)
{
    CompletedCar c;
    // Fills the BumperCar part of c; the three extra ids stay zero until they are set below.
    static_cast<BumperCar &>(c) = addBumperCar(car, firstDemand);
    // Only these two demands get a lastprocess here; the others keep what seed::addDemand gave
    // them.
    db->exec("UPDATE demand SET lastprocess=3 WHERE id=?", {c.rearDemand});
    db->exec("UPDATE demand SET lastprocess=5 WHERE id=?", {c.bracketDemand});
    // The spare is given no demand, so it is painted on the default demand 999 and assembled on
    // 999 below.
    c.sparePart = addPaintedPart("BMP-F01", "RED", stockStatus);
    c.mirrorPart = addPaintedPart("MIR-L01", "RED", stockStatus, c.mirrorDemand);
    // Assembling only rewrites each part row's status, car and demand; the second front bumper's
    // part is never assembled.
    assemble(c.frontPart, car, c.frontDemand);
    assemble(c.rearPart, car, c.rearDemand);
    assemble(c.sparePart, car, 999);
    assemble(c.mirrorPart, car, c.mirrorDemand);
    // A completion is written for BUMPER only, though the mirror cap is assembled too.
    c.completion = addCompletion(car, "BUMPER", "Assembled", testDayAt("09:00"));
    return c;
}

GreenspotRules AssemblyFloor::inspection()
{
    return inspection(*db);
}

GreenspotRules AssemblyFloor::inspection(Db &station)
{
    return GreenspotRules(station, cell, st.settings(), st.signedOn(), st.session().badges);
}

void AssemblyFloor::assemble(qint64 partId, int car, qint64 demandId)
{
    db->exec("UPDATE jig_detail SET status='Assembled', finalcar_id=?, demand_id=? WHERE id=?",
             {car, demandId, partId});
}

qint64 AssemblyFloor::addCompletion(int car, const QString &family, const QString &status,
                                    const QDateTime &when)
{
    // The car number goes into sequence, and the colour is always RED.
    return db->insert("finalproduct", {{"sequence", car}, {"product", family}, {"timestamp", when},
                                {"status", status}, {"colour", "RED"}});
}

QualityAsker QualityAnswers::ask()
{
    // The lambda keeps this, so the QualityAnswers must outlive every call of the asker; each call
    // records before running meanwhile, so meanwhile already sees the dialog it runs during.
    return [this](const QString &heading, const QStringList &asked) {
        headings.append(heading);
        questions += asked;
        if (meanwhile)
            meanwhile();
        return answer;
    };
}
