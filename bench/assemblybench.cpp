// The assembly cell's "Complete" of an 8-row car and the final-inspection screen's "Accept"
// and "Reject" of a completed car, each with its floor.

#include "operations.h"

#include "benchkit.h"
#include "floors.h"

#include "platform/clock.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

using namespace benchkit;

namespace {

// The family the benchmark's cars need, eight parts of it each, and the cell's stock.
const QString family = QStringLiteral("BENCHSET");
const QString stockStatus = QStringLiteral("Mezzanine");
const QString carColour = QStringLiteral("RED");
constexpr int rowsPerCar = 8;
constexpr qint64 carBase = 8000000;
const QString assemblyLocation = QStringLiteral("Assembly area");
const QString inspectionLocation = QStringLiteral("Final inspection");

QString codeOf(int k)
{
    return QStringLiteral("SET-%1").arg(k + 1);
}

// A cell of the assembly road: its stock and the family it assembles are the benchmark's.
seed::StationFiles assemblyCell(const char *function, const char *cell, const QString &location)
{
    seed::StationFiles files;
    files.function = QLatin1String(function);
    files.cell = QLatin1String(cell);
    files.location = location;
    files.cellstatus = stockStatus;
    files.assyTypes = {family};
    return files;
}

// The text box's text, and the scanner's Enter after it.
void enter(QLineEdit *box, const QString &text)
{
    box->setText(text);
    emit box->returnPressed();
}

} // namespace

// A car of the family in build order, its eight parts painted and in the cell's stock.
OperationBench::Car OperationBench::carInStock()
{
    Car car;
    car.id = carBase + ++m_cars;
    seed::Jig jig;
    jig.line = m_setup.line;
    jig.jigcode = QStringLiteral("JIG-SET");
    jig.description = QStringLiteral("Set jig");
    jig.colour = carColour;
    jig.fcastin = m_setup.now.addDays(-1);
    jig.planStatus = 3;
    Transaction tx(m_db);
    for (int k = 0; k < rowsPerCar; ++k) {
        const qint64 demand = m_nextDemand++;
        seed::addDemand(m_db, demand, int(car.id), codeOf(k), carColour, QStringLiteral("R01"));
        car.demands.append(demand);
        seed::Position p;
        p.code = codeOf(k);
        p.demandId = demand;
        p.status = stockStatus;
        p.lastprocess = true;
        jig.positions.append(p);
    }
    car.parts = seed::addJig(m_db, jig).partIds;
    tx.commit();
    return car;
}

QVector<Timing> OperationBench::timeAssembly()
{
    {
        Transaction tx(m_db);
        for (int k = 0; k < rowsPerCar; ++k) {
            seed::addPart(m_db, codeOf(k), codeOf(k).toLower(),
                          QStringLiteral("Set part %1").arg(k + 1), family);
        }
        for (const char *cell : {"ASSY1", "QZI1"})
            seed::addLocation(m_db, QLatin1String(cell), false);
        tx.commit();
    }
    QVector<Timing> all;
    QVector<Car> completed = timeCompletion(all);
    timeInspection(completed, all);
    backToLoading();
    return all;
}

// The car's number in the car box, its eight parts scanned onto its rows, and "Complete" to
// the screen painted, waiting for the next car. The floor writes the same rows for another
// car and paints the same screen.
QVector<OperationBench::Car> OperationBench::timeCompletion(QVector<Timing> &all)
{
    Timing t = timing("complete", QStringLiteral("assembly: Complete (8 rows)"), actionMs);
    Timing floor = timing("complete_floor", QStringLiteral("  floor: same writes by hand"));
    const seed::StationFiles files = assemblyCell("ASSY", "ASSY1", assemblyLocation);
    QPointer<QWidget> screen = signInCell(QStringLiteral("station-assy"), files, m_otherSession,
                                          QStringLiteral("assy"));
    auto *myid = named<QLineEdit>(screen, "myid");
    auto *scanitem = named<QLineEdit>(screen, "scanitem");
    HandWritten handWritten(m_db, files.cell, user);
    QVector<Car> completed;
    for (int run = 0; run < total(); ++run) {
        const Car car = carInStock();
        enter(myid, QString::number(car.id));
        for (const qint64 part : car.parts)
            enter(scanitem, QString::number(part));
        checkNoMessage();
        QElapsedTimer timer;
        startClock(timer);
        press(screen, "Command1");
        keep(t, run, paintedMs(timer, screen));
        checkNoMessage();
        if (!myid->isEnabled()
            || m_db.query(QStringLiteral("SELECT COUNT(*) AS n FROM jig_detail WHERE "
                                         "finalcar_id=? AND status=?"),
                          {car.id, QStringLiteral("Assembled")})
                       .first().integer(QStringLiteral("n")) != rowsPerCar)
            fail(QStringLiteral("the car %1 was not completed").arg(car.id));
        completed.append(car);

        Car other = carInStock();
        startClock(timer);
        other.completion = handWritten.completeCar(other.id, family, carColour, other.parts,
                                                   other.demands, assemblyLocation);
        paintNow(screen);
        keep(floor, run, elapsedMs(timer));
        completed.append(other);
    }
    checkNoMessage();
    delete screen;
    all += {t, floor};
    return completed;
}

// A part of a completed car scanned at the final-inspection cell, and "Accept", or one part
// marked for recovery and "Reject", to the screen painted, waiting for the next car. The
// floors write the same rows for another car and paint the same screen.
void OperationBench::timeInspection(QVector<Car> cars, QVector<Timing> &all)
{
    Timing accept = timing("accept", QStringLiteral("inspection: Accept (8 parts)"), actionMs);
    Timing acceptFloor = timing("accept_floor", QStringLiteral("  floor: same writes by hand"));
    Timing reject = timing("reject", QStringLiteral("inspection: Reject (8 parts)"), actionMs);
    Timing rejectFloor = timing("reject_floor", QStringLiteral("  floor: same writes by hand"));
    const seed::StationFiles files = assemblyCell("GREENSPOT", "QZI1", inspectionLocation);
    QPointer<QWidget> screen = signInCell(QStringLiteral("station-qzi"), files, m_otherSession,
                                          QStringLiteral("greenspot"));
    auto *scanitem = named<QLineEdit>(screen, "scanitem");
    auto *carBox = named<QLineEdit>(screen, "myid");
    HandWritten handWritten(m_db, files.cell, user);
    HandWritten completion(m_db, QStringLiteral("ASSY1"), user);
    // A completed car for each run of the four, made by hand where the assembly runs made
    // too few.
    while (cars.size() < 4 * total()) {
        Car car = carInStock();
        car.completion = completion.completeCar(car.id, family, carColour, car.parts,
                                                car.demands, assemblyLocation);
        cars.append(car);
    }
    const auto completionOf = [this](const Car &car) {
        return m_db.query(QStringLiteral("SELECT id FROM finalproduct WHERE sequence=? "
                                         "ORDER BY id DESC LIMIT 1"), {car.id})
            .first().integer(QStringLiteral("id"));
    };
    const auto statusOf = [this](qint64 completionId) {
        return m_db.query(QStringLiteral("SELECT status FROM finalproduct WHERE id=?"),
                          {completionId}).first().text(QStringLiteral("status"));
    };
    for (int run = 0; run < total(); ++run) {
        for (const bool accepting : {true, false}) {
            const Car &car = cars.at(4 * run + (accepting ? 0 : 2));
            enter(scanitem, QString::number(car.parts.first()));
            if (carBox->text() != QString::number(car.id))
                fail(QStringLiteral("the car %1 was not found at inspection").arg(car.id));
            if (!accepting)
                press(screen, "Command3_0");
            checkNoMessage();
            QElapsedTimer timer;
            startClock(timer);
            press(screen, accepting ? "Command4" : "Command1");
            keep(accepting ? accept : reject, run, paintedMs(timer, screen));
            checkNoMessage();
            const QString decided = statusOf(completionOf(car));
            if (decided != (accepting ? QStringLiteral("Stock") : QStringLiteral("Rejected QC")))
                fail(QStringLiteral("the car %1 was not decided: %2").arg(car.id).arg(decided));

            const Car &other = cars.at(4 * run + (accepting ? 1 : 3));
            const qint64 otherCompletion = completionOf(other);
            startClock(timer);
            if (accepting) {
                handWritten.acceptCar(otherCompletion, other.parts.first(), carColour,
                                      inspectionLocation);
            } else {
                handWritten.rejectCar(otherCompletion, other.parts, other.demands,
                                      inspectionLocation);
            }
            paintNow(screen);
            keep(accepting ? acceptFloor : rejectFloor, run, elapsedMs(timer));
        }
    }
    checkNoMessage();
    delete screen;
    all += {accept, acceptFloor, reject, rejectFloor};
}
