// The assembly cell's car scan, part scan and "Complete" of an 8-row car, and the
// final-inspection screen's part scan, "Accept" and "Reject" of a completed car, each with
// its floor.

#include "operations.h"

#include "benchkit.h"
#include "floors.h"

#include "assembly/partrows.h"
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace benchkit;

namespace {

// The family the benchmark's cars need, eight parts of it each, and the cell's stock.
const QString family = QStringLiteral("BENCHSET");
const QString stockStatus = QStringLiteral("Mezzanine");
const QString carColour = QStringLiteral("RED");
constexpr int rowsPerCar = 8;
constexpr qint64 carBase = 8000000;
// The spare parts of the family in the cell's stock besides the cars', of each code in
// each colour, as a stock area holds them.
const QStringList stockColours = {QStringLiteral("RED"), QStringLiteral("BLUE"),
                                  QStringLiteral("WHITE"), QStringLiteral("BLACK")};
constexpr int sparesPerCode = 6;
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

// A part of the family's k-th code, for `demand`, in the cell's stock.
seed::Position inStock(int k, qint64 demand)
{
    seed::Position p;
    p.code = codeOf(k);
    p.demandId = demand;
    p.status = stockStatus;
    p.lastprocess = true;
    return p;
}

// Control `name` of row k of a part-row panel.
template<class T>
T *rowControl(QWidget *screen, const char *name, int k)
{
    return named<T>(screen, qPrintable(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(k)));
}

// Shows `text` in control `name` of row k of a part-row panel.
template<class T>
void showInRow(QWidget *screen, const char *name, int k, const QString &text)
{
    T *control = rowControl<T>(screen, name, k);
    control->setText(text);
    control->show();
}

// The caption of row k: code, description and colour, as the row shows them.
void showRowCaption(QWidget *screen, int k, const QString &code, const QString &description,
                    const QString &colour)
{
    PartRow row;
    row.code = code;
    row.description = description;
    row.colour = colour;
    showInRow<QLabel>(screen, "Label5", k, row.caption());
}

// The rows and boxes of the assembly screen after a car scan, as the car scan of `carId`
// showed them.
void checkCarShown(QWidget *screen, qint64 carId)
{
    for (int k = 0; k < rowsPerCar; ++k) {
        const auto *status = rowControl<QLineEdit>(screen, "jigstatus", k);
        if (!rowControl<QLabel>(screen, "Label5", k)->isVisible() || status->text() != stockStatus
            || rowControl<QLineEdit>(screen, "availableparts", k)->text().toInt() < 1)
            fail(QStringLiteral("the car %1 is not shown on row %2").arg(carId).arg(k));
    }
    if (named<QLineEdit>(screen, "myid")->text() != QString::number(carId)
        || !named<QLineEdit>(screen, "scanitem")->isEnabled())
        fail(QStringLiteral("the car %1 was not loaded").arg(carId));
}

// What the car-scan floor read, shown on the controls the car scan fills: each row's caption,
// planned-part status, stock count and empty part box, and the boxes ready for parts. The
// stock counts read are `stock`, those the screen showed for the car before.
void showCarRead(QWidget *screen, qint64 carId, const HandWritten::CarRead &car,
                 const QVector<qint64> &stock)
{
    if (car.rows.size() != rowsPerCar || !car.completion.isEmpty())
        fail(QStringLiteral("floor: the car %1 was read with %2 rows")
                 .arg(carId).arg(car.rows.size()));
    for (int k = 0; k < rowsPerCar; ++k) {
        const HandWritten::CarRowRead &r = car.rows.at(k);
        if (r.planned != stockStatus || r.stock != stock.at(k))
            fail(QStringLiteral("floor: the demand %1 was read with %2 in stock, not %3")
                     .arg(r.demandId).arg(r.stock).arg(stock.at(k)));
        showRowCaption(screen, k, r.code, r.description, r.colour);
        showInRow<QLineEdit>(screen, "jigstatus", k, *r.planned);
        showInRow<QLineEdit>(screen, "availableparts", k, QString::number(r.stock));
        showInRow<QLineEdit>(screen, "selectedpart", k, QString());
    }
    auto *myid = named<QLineEdit>(screen, "myid");
    myid->setText(QString::number(carId));
    auto *scanitem = named<QLineEdit>(screen, "scanitem");
    scanitem->setEnabled(true);
    scanitem->setFocus();
    myid->setEnabled(false);
}

// What the part-scan floor read, shown as the part scan shows a part placed on row k.
void showPartRead(QWidget *screen, int k, const std::optional<HandWritten::PartRead> &part)
{
    if (!part || part->code != codeOf(k) || part->status != stockStatus)
        fail(QStringLiteral("floor: the part of row %1 was not read").arg(k));
    named<QLabel>(screen, "thispart")->setText(part->code + QStringLiteral(" : ")
                                               + part->description + QLatin1Char(' ')
                                               + part->colour);
    rowControl<QLineEdit>(screen, "selectedpart", k)->setText(QString::number(part->id));
    named<QLineEdit>(screen, "scanitem")->clear();
}

// What the final-inspection scan's floor read, shown as the scan shows a car: each part's
// row with its caption, mark toggle, part id and defect button, the car and its status.
void showInspectionRead(QWidget *screen, qint64 carId, qint64 scanned,
                        const HandWritten::InspectionRead &car)
{
    if (car.carId != carId || car.parts.size() != rowsPerCar
        || car.completion != QStringLiteral("Assembled"))
        fail(QStringLiteral("floor: the car %1 was not read at inspection").arg(carId));
    for (int k = 0; k < rowsPerCar; ++k) {
        const HandWritten::PartRead &p = car.parts.at(k);
        showRowCaption(screen, k, p.code, p.description, p.colour);
        showInRow<QPushButton>(screen, "Command3", k, markCaption(InspectionMark::Reject));
        showInRow<QLineEdit>(screen, "selectedpart", k, QString::number(p.id));
        rowControl<QPushButton>(screen, "Command7", k)->show();
    }
    named<QLineEdit>(screen, "scanitem")->setText(QString::number(scanned));
    named<QLineEdit>(screen, "myid")->setText(QString::number(carId));
    named<QLabel>(screen, "Label6")->setText(QStringLiteral("Status = ") + car.completion);
}

} // namespace

// A jig of the family's parts painted in `colour` and unloaded, on the benchmark's line.
seed::Jig OperationBench::setJig(const QString &colour, const QDateTime &fcastin) const
{
    seed::Jig jig;
    jig.line = m_setup.line;
    jig.jigcode = QStringLiteral("JIG-SET");
    jig.description = QStringLiteral("Set jig");
    jig.colour = colour;
    jig.fcastin = fcastin;
    jig.planStatus = 3;
    return jig;
}

// A car of the family in build order, its eight parts painted and in the cell's stock.
OperationBench::Car OperationBench::carInStock()
{
    Car car;
    car.id = carBase + ++m_cars;
    seed::Jig jig = setJig(carColour, m_setup.now.addDays(-1));
    Transaction tx(m_db);
    for (int k = 0; k < rowsPerCar; ++k) {
        const qint64 demand = m_nextDemand++;
        seed::addDemand(m_db, demand, int(car.id), codeOf(k), carColour, QStringLiteral("R01"));
        car.demands.append(demand);
        jig.positions.append(inStock(k, demand));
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
        for (const QString &colour : stockColours) {
            seed::Jig spares = setJig(colour, m_setup.now.addDays(-2));
            for (int k = 0; k < rowsPerCar * sparesPerCode; ++k)
                spares.positions.append(inStock(k % rowsPerCar, 999));
            seed::addJig(m_db, spares);
        }
        tx.commit();
    }
    QVector<Timing> all;
    QVector<Car> completed = timeCompletion(all);
    timeInspection(completed, all);
    backToLoading();
    return all;
}

// The car's number in the car box (the car scan), its eight parts scanned onto its rows (the
// scan of the last is timed) and "Complete", each to the screen painted; after "Complete" the
// screen waits for the next car. The floors read and write the same rows for another car and
// show and paint the same controls.
QVector<OperationBench::Car> OperationBench::timeCompletion(QVector<Timing> &all)
{
    Timing carScan = timing("car_scan", QStringLiteral("assembly: car scan (8 rows)"), actionMs);
    Timing carScanFloor = timing("car_scan_floor", QStringLiteral("  floor: same reads by hand"));
    Timing partScan = timing("part_scan", QStringLiteral("assembly: part scan (row 8 of 8)"),
                             actionMs);
    Timing partScanFloor =
        timing("part_scan_floor", QStringLiteral("  floor: same read by hand"));
    Timing t = timing("complete", QStringLiteral("assembly: Complete (8 rows)"), actionMs);
    Timing floor = timing("complete_floor", QStringLiteral("  floor: same writes by hand"));
    const seed::StationFiles files = assemblyCell("ASSY", "ASSY1", assemblyLocation);
    QPointer<QWidget> screen = signInCell(QStringLiteral("station-assy"), files, m_otherSession,
                                          QStringLiteral("assy"));
    auto *myid = named<QLineEdit>(screen, "myid");
    auto *scanitem = named<QLineEdit>(screen, "scanitem");
    HandWritten handWritten(m_db, files.cell, user);
    QVector<Car> completed;
    const int last = rowsPerCar - 1;
    for (int run = 0; run < total(); ++run) {
        const Car car = carInStock();
        Car other = carInStock();
        QElapsedTimer timer;
        myid->setText(QString::number(car.id));
        startClock(timer);
        emit myid->returnPressed();
        keep(carScan, run, paintedMs(timer, screen));
        checkNoMessage();
        checkCarShown(screen, car.id);
        // The floor reads the other car once this car's parts have left the stock.
        QVector<qint64> stockAfter;
        for (int k = 0; k < rowsPerCar; ++k) {
            const auto *shown = rowControl<QLineEdit>(screen, "availableparts", k);
            stockAfter.append(shown->text().toInt() - 1);
        }
        for (int k = 0; k < last; ++k)
            enter(scanitem, QString::number(car.parts.at(k)));
        const QString partBefore = named<QLabel>(screen, "thispart")->text();
        scanitem->setText(QString::number(car.parts.at(last)));
        startClock(timer);
        emit scanitem->returnPressed();
        keep(partScan, run, paintedMs(timer, screen));
        checkNoMessage();
        if (rowControl<QLineEdit>(screen, "selectedpart", last)->text()
            != QString::number(car.parts.at(last)))
            fail(QStringLiteral("the part %1 was not placed").arg(car.parts.at(last)));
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

        startClock(timer);
        showCarRead(screen, other.id, handWritten.readCar(other.id, family, stockStatus),
                    stockAfter);
        keep(carScanFloor, run, paintedMs(timer, screen));
        // The rows before the last hold their parts, and the part scanned before is shown.
        for (int k = 0; k < last; ++k) {
            rowControl<QLineEdit>(screen, "selectedpart", k)
                ->setText(QString::number(other.parts.at(k)));
        }
        named<QLabel>(screen, "thispart")->setText(partBefore);
        startClock(timer);
        showPartRead(screen, last, handWritten.readPart(other.parts.at(last)));
        keep(partScanFloor, run, paintedMs(timer, screen));
        // The screen waits for a car again, as "Complete" leaves it.
        press(screen, "Command2");
        startClock(timer);
        other.completion = handWritten.completeCar(other.id, family, carColour, other.parts,
                                                   other.demands, assemblyLocation);
        paintNow(screen);
        keep(floor, run, elapsedMs(timer));
        completed.append(other);
    }
    checkNoMessage();
    delete screen;
    all += {carScan, carScanFloor, partScan, partScanFloor, t, floor};
    return completed;
}

// A part of a completed car scanned at the final-inspection cell (the scan before "Accept" is
// timed), and "Accept", or one part marked for recovery and "Reject", to the screen painted,
// waiting for the next car. The floors read and write the same rows for another car and
// paint the same screen.
void OperationBench::timeInspection(QVector<Car> cars, QVector<Timing> &all)
{
    Timing scan = timing("inspection_scan", QStringLiteral("inspection: part scan (8 parts)"),
                         actionMs);
    Timing scanFloor = timing("inspection_scan_floor",
                              QStringLiteral("  floor: same reads by hand"));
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
            QElapsedTimer timer;
            scanitem->setText(QString::number(car.parts.first()));
            startClock(timer);
            emit scanitem->returnPressed();
            if (accepting)
                keep(scan, run, paintedMs(timer, screen));
            if (carBox->text() != QString::number(car.id)
                || !rowControl<QLabel>(screen, "Label5", rowsPerCar - 1)->isVisible())
                fail(QStringLiteral("the car %1 was not found at inspection").arg(car.id));
            if (!accepting)
                press(screen, "Command3_0");
            checkNoMessage();
            startClock(timer);
            press(screen, accepting ? "Command4" : "Command1");
            keep(accepting ? accept : reject, run, paintedMs(timer, screen));
            checkNoMessage();
            const QString decided = statusOf(completionOf(car));
            if (decided != (accepting ? QStringLiteral("Stock") : QStringLiteral("Rejected QC")))
                fail(QStringLiteral("the car %1 was not decided: %2").arg(car.id).arg(decided));

            const Car &other = cars.at(4 * run + (accepting ? 1 : 3));
            if (accepting) {
                const qint64 scanned = other.parts.first();
                startClock(timer);
                showInspectionRead(screen, other.id, scanned,
                                   handWritten.readCompletedCar(scanned));
                keep(scanFloor, run, paintedMs(timer, screen));
                // The screen waits for a car again, as the decision leaves it.
                press(screen, "Command2");
            }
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
    all += {scan, scanFloor, accept, acceptFloor, reject, rejectFloor};
}
