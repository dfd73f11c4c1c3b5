/*
 * Holds the table of counted-position cases and turns a case into database rows: a one-position
 * jig in the case's status and plan status, then, when the case has a loaded count, a count row
 * beside it. addCountedRows turns the same table into test data rows by index, so a test finds its
 * case with countedCases().at(counted).
 */
#include "countedpositions.h"

#include "seed.h"

#include <QtTest>

const QVector<CountedCase> &countedCases()
{
    // Built once on first call, so the indexes the rows carry stay valid; cases that give no
    // planStatus take 2, and the plan case gives 1.
    static const QVector<CountedCase> cases = {
        {"in the line", QStringLiteral("Loaded"), 10, std::nullopt,
         QStringLiteral(" and stands for 10 parts, which its jig's unload books by count")},
        {"unloaded 7 OK 3 NG", QStringLiteral("Unloaded"), 10, std::array{7, 3, 0},
         QStringLiteral(" and stands for 10 parts (7 OK, 3 NG, 0 Rework)"), 3},
        {"loaded with none", QStringLiteral("Unloaded"), std::nullopt, std::nullopt,
         QStringLiteral(": no parts were loaded on it, so it stands for none."), 3},
        {"all NG", QStringLiteral("Unloaded"), 10, std::array{0, 10, 0},
         QStringLiteral(" and stands for 10 parts (0 OK, 10 NG, 0 Rework)"), 3},
        {"all Rework", QStringLiteral("Unloaded"), 10, std::array{0, 0, 10},
         QStringLiteral(" and stands for 10 parts (0 OK, 0 NG, 10 Rework)"), 3},
        {"in the plan", QStringLiteral("Planned"), std::nullopt, std::nullopt,
         QStringLiteral(", which has not been loaded yet: its jig's load and unload will count "
                        "the parts on it, not part by part."),
         1},
        {"moved, left by its unload", QStringLiteral("Mezzanine"), 10, std::nullopt,
         QStringLiteral(" and stands for 10 parts; another cell moved it while its jig was in "
                        "the line, so its jig's unload left it as it was and booked none of "
                        "them."),
         3},
    };
    return cases;
}

void addCountedRows(CountedRows which)
{
    QTest::addColumn<TestStation::Engine>("engine");
    QTest::addColumn<int>("counted");
    for (int k = 0; k < countedCases().size(); ++k) {
        // The only case dropped here is the one with plan status 1.
        if (which == CountedRows::Loaded && countedCases().at(k).planStatus == 1)
            continue;
        // The row carries the index k, not the case, so the test reads the case back through
        // countedCases().
        addEngineRowsNamed(countedCases().at(k).name, [k](QTestData &row) { row << k; });
    }
}

qint64 addCountedPosition(Db &db, const CountedCase &c, const QString &code,
                          const QString &colour, qint64 demandId, int route,
                          const QString &status)
{
    seed::Jig j;
    j.line = QStringLiteral("LINE1");
    j.jigcode = countedJigCode;
    j.description = code;
    j.colour = colour;
    j.batchtype = QStringLiteral("batch");
    j.route = route;
    j.fcastin = testDayAt("06:00");
    j.planStatus = c.planStatus;
    // The same 12 is used for the count row below: with 10 loaded, empty comes to 2.
    j.positions = {seed::Position{code, demandId, 12, status.isEmpty() ? c.status : status,
                                  true}};
    const qint64 id = seed::addJig(db, j).partIds.first();
    // The "loaded with none" case has no loaded value, so no count row is written at all.
    if (c.loaded) {
        Fields counts{{"jig_detail_id", id}, {"loaded", *c.loaded}, {"empty", 12 - *c.loaded}};
        // Only unloaded cases carry OK, NG and Rework; "in the line" writes loaded and empty
        // alone, and p_empty is 0 whenever counts are written.
        if (c.counts) {
            counts += Fields{{"p_ok", c.counts->at(0)}, {"p_ng", c.counts->at(1)},
                       {"p_rework", c.counts->at(2)}, {"p_empty", 0}};
        }
        db.insert(QStringLiteral("jig_detail_parts"), counts);
    }
    return id;
}

QString countedOpening(qint64 partId)
{
    // E.g. part 57 gives "Part 57 is position 1 of the counted jig JG-B".
    return QStringLiteral("Part %1 is position 1 of the counted jig %2").arg(partId).arg(
        countedJigCode);
}
