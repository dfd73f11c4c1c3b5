#pragma once

#include "testfloor.h"

#include "assembly/assyrules.h"
#include "assembly/greenspotrules.h"

#include <QDateTime>
#include <QString>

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

    // The assembly screen's rules on the floor's connection.
    AssyRules rules();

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
