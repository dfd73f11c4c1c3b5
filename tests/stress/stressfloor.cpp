#include "stressfloor.h"

#include "seed.h"

#include <QVector>

namespace stress {

namespace {

struct SetupLine
{
    QString code;
    QString description;
    int numonjig;
};

struct JigType
{
    QString jig;
    QString description;
    QString batchtype;       // "1p": position mode; anything else is counted
    QVector<SetupLine> setup;
};

const QVector<JigType> &jigTypes()
{
    static const QVector<JigType> types = {
        {"JIG-A", "Bumper jig", "1p",
         {{"A1", "Front bumper", 2}, {"A2", "Rear bumper", 2}}},
        {"JIG-B", "Mirror jig", "1p", {{"B1", "Mirror cap", 3}}},
        // A batch rack: one position per set-up row carrying all its parts.
        {"JIG-Q", "Clip rack", "batch", {{"Q1", "Trim clip", 12}, {"Q2", "Grille clip", 20}}},
        // Counted, but a position per part.
        {"JIG-M", "Badge rack", "multi", {{"M1", "Badge", 4}}},
    };
    return types;
}

const QStringList colours = {"RED", "BLUE", "WHITE", "BLACK"};

} // namespace

QStringList floorReasons()
{
    return {"No part available", "Part damaged", "Jig damaged", "Other"};
}

int plannedJigsFor(int totalActions)
{
    // Loads take about a fifth of the actions' jigs off the queue and adding and replacing
    // puts most of them back; this keeps a queue of a few hundred jigs in a long run.
    return 100 + totalActions / 16;
}

FloorFigures seedFloor(Db &db, int plannedJigs, const QDateTime &now)
{
    FloorFigures figures;
    Transaction tx(db);
    seed::addSettings(db, floorCell, floorInterval, true, 10);
    seed::addLocation(db, floorCell, false);
    db.insert(QStringLiteral("cells"), {{"cell", floorCell}, {"default_runrate", 95}});
    seed::addColour(db, "RED", "R01", "GREY PRIMER", 5);
    seed::addColour(db, "BLUE", "B07", "GREY PRIMER", 0);
    seed::addColour(db, "WHITE", "W02", "WHITE PRIMER", 3);
    seed::addColour(db, "BLACK", "K01", "GREY PRIMER", 0);
    seed::addColour(db, "GREY PRIMER", "P01", "NA", 0);
    for (const QString &r : floorReasons())
        db.insert(QStringLiteral("fplossreasons"), {{"reason", r}});
    db.insert(QStringLiteral("dcheckstatus"), {{"status", floorAuditStatus},
                                               {"previousstatus", "Unloaded"}});
    db.insert(QStringLiteral("dcheckstatus"), {{"status", floorAuditStatus},
                                               {"previousstatus", "Rework"}});
    // A stop of the line half an hour from now, so recalculated times step over a window.
    db.insert(QStringLiteral("unavailabletime"),
              {{"starttime", now.addSecs(30 * 60)}, {"endtime", now.addSecs(40 * 60)},
               {"line", floorCell}});

    for (const JigType &t : jigTypes()) {
        int partsPerJig = 0;
        for (const SetupLine &s : t.setup) {
            seed::addPart(db, s.code, s.code.toLower(), s.description);
            seed::addPartSetup(db, s.code, s.description, t.jig, floorCell,
                               QStringLiteral("All"), QStringLiteral("Body"), 1, s.numonjig,
                               true);
            partsPerJig += s.numonjig;
        }
        seed::addJigSetup(db, t.jig, t.description, t.batchtype,
                          QStringLiteral("OP10 ") + t.description, partsPerJig);
        db.insert(QStringLiteral("jigspeed"),
                  {{"jigname", t.jig}, {"colour", "RED"}, {"line", floorCell}, {"runrate", 80}});
    }

    qint64 demandId = 1000;
    int car = 7000;
    QDateTime due = now.addSecs(-10 * 60);
    for (int j = 0; j < plannedJigs; ++j) {
        const JigType &t = jigTypes().at(j % jigTypes().size());
        const bool positionMode = t.batchtype == QLatin1String("1p");
        seed::Jig jig;
        jig.line = floorCell;
        jig.jigcode = t.jig;
        jig.description = t.description;
        jig.colour = colours.at((j / 2) % colours.size());
        jig.batchtype = t.batchtype;
        jig.runrate = 90;
        jig.fcastin = due;
        if (j % 9 == 4)
            jig.planComment = QStringLiteral("Customer waiting");
        for (const SetupLine &s : t.setup) {
            const bool batch = t.batchtype == QLatin1String("batch");
            const int positions = batch ? 1 : s.numonjig;
            for (int k = 0; k < positions; ++k) {
                seed::Position p;
                p.code = s.code;
                p.parts = batch ? s.numonjig : 1;
                p.lastprocess = true;
                // Every position-mode part fills a demand of its own; half the counted
                // positions do, so a counted position left empty keeps a real link.
                if (positionMode || (j + k) % 2 == 0) {
                    seed::addDemand(db, demandId, car, s.code, jig.colour,
                                    jig.colour.left(1) + QStringLiteral("01"));
                    p.demandId = demandId++;
                    ++figures.demandRows;
                }
                jig.positions.append(p);
                ++figures.positions;
            }
        }
        seed::addJig(db, jig);
        ++(positionMode ? figures.positionModeJigs : figures.quantityModeJigs);
        ++figures.plannedJigs;
        ++car;
        due = due.addSecs(floorInterval);
    }
    tx.commit();
    // A plant's database has its planner statistics; a freshly filled one has none until the
    // server's next automatic analysis, and the plan queries are then far slower.
    if (db.isPostgres())
        db.exec(QStringLiteral("ANALYZE"));
    return figures;
}

} // namespace stress
