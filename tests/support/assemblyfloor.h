#pragma once

#include "testfloor.h"

#include "assembly/assyrules.h"
#include "assembly/greenspotrules.h"
#include "assembly/subassyrules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class AssyScreen;

// An assembly cell: the cell "ASSY1" with the function "ASSY", which counts parts in
// "Mezzanine" as its stock and assembles the families "BUMPER" and "MIRROR" (its
// "myassy.txt"). The parts: front and rear bumpers and a bumper bracket that is not assembled
// here (family "BUMPER"), a mirror cap (family "MIRROR"); painted on line "LINE1".
class AssemblyFloor : public TestFloor
{
public:
    static inline const QString cell = QStringLiteral("ASSY1");
    static inline const QString stockStatus = QStringLiteral("Mezzanine");
    static inline const QString user = QStringLiteral("Ann Lee - 1042");

    explicit AssemblyFloor(TestStation::Engine engine = TestStation::Engine::SQLite,
                           bool badgeScan = false);

    // A demand of car `car` for a part in a colour; its four slots hold "p1" .. "p4", so a
    // test sees which slot a write changed.
    qint64 addDemand(qint64 id, int car, const QString &code, const QString &colour);
    // A painted part on a jig of its own, on line "LINE1" at route step `route`; returns its
    // part id.
    qint64 addPaintedPart(const QString &code, const QString &colour, const QString &status,
                          qint64 demandId = 999, bool lastprocess = true, int route = 1);
    // Car `car` in red, its demands from `firstDemand` up: a front bumper, a rear bumper
    // (its demand written in blue), a bracket that is not assembled here, a mirror cap and a
    // second front bumper. The first front bumper's part is painted and in stock here, the
    // rear bumper's in "mezzanine" (the stock status but for its case), the second front
    // bumper's is not at its last process.
    struct BumperCar
    {
        int car = 0;
        qint64 frontDemand = 0;
        qint64 rearDemand = 0;
        qint64 bracketDemand = 0;
        qint64 mirrorDemand = 0;
        qint64 secondFrontDemand = 0;
        qint64 frontPart = 0;
        qint64 rearPart = 0;
    };
    BumperCar addBumperCar(int car = 5001, qint64 firstDemand = 2001);

    // Bob Grant, clock 1077, whose badge carries user code 7.
    static inline const QString badgeUser = QStringLiteral("Bob Grant - 1077");
    void addBadgeUser();

    // Aftermarket car 15001 in "AM Primer": two front bumpers (demands 3001, 3002) and a
    // bumper bracket (3003), which the assembly screen leaves out; no part painted for them.
    void addAftermarketCar();
    // Bespoke car 25001 in "Bespoke Primer": a front bumper (demand 4001) whose part is
    // assembled on the car already, a rear bumper (4002), a bracket (4003) and a mirror cap
    // (4004) whose part is in stock.
    struct BespokeCar
    {
        qint64 assembledFront = 0;
        qint64 mirror = 0;
    };
    BespokeCar addBespokeCar();

    // The assembly screen's rules on the floor's connection, at the cell `mycell`.
    AssyRules rules(const QString &mycell = cell);
    // The aftermarket or bespoke screen's rules on the floor's connection.
    SubAssyRules subRules(SubAssyKind kind);

    // An open quality question of the cell for a part code in a colour ("All": every colour).
    void addQuestion(const QString &message, const QString &code, const QString &exclusion);

    // A part row as the completion tests compare it: status, demand, former demand (history_id)
    // and car (finalcar_id), a blank between them.
    QString partLine(qint64 partId) const;

    // The assembly screen on the floor's station, shown and active.
    AssyScreen *openAssyScreen();

    // Bumper car `car` as the assembly screen completes it: its front and rear bumpers and a
    // spare front bumper of no demand (999) assembled into it, a mirror cap assembled into it
    // in the family "MIRROR", and one completion row "Assembled" of the family "BUMPER" at
    // 09:00. The rear bumper's demand ends at route step 3, the bracket's at 5 (no slot).
    struct CompletedCar : BumperCar
    {
        qint64 sparePart = 0;
        qint64 mirrorPart = 0;
        qint64 completion = 0;
    };
    CompletedCar addCompletedCar(int car = 5001, qint64 firstDemand = 2001);
    // The final-inspection screen's rules on a connection to the floor: the floor's own, or
    // another station's.
    GreenspotRules inspection();
    GreenspotRules inspection(Db &station);
    // Puts a part into car `car`, assembled on demand `demandId`.
    void assemble(qint64 partId, int car, qint64 demandId);

    // A completion row of a car and family.
    qint64 addCompletion(int car, const QString &family, const QString &status,
                         const QDateTime &when);
};

// Answers the quality dialogs of a completion: every one with `answer`, noting what it was
// asked; `meanwhile` runs while a dialog is up (another station at work).
struct QualityAnswers
{
    bool answer = true;
    std::function<void()> meanwhile;
    QStringList headings;
    QStringList questions;

    QualityAsker ask();
};
