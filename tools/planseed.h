#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Rows of the batch planner's plan database as the planning office writes them: the demo's
// plan folder and the planner's test fixtures are built with these. An invalid value is
// written as an empty field.
namespace seed {

struct PlanRow
{
    qint64 planUrn = 0;
    QString line = QStringLiteral("1");
    QVariant cycle;
    QVariant jignumber;
    QVariant jigtype;
    QVariant description;
    QVariant colour;
    QVariant ofnumber;
    QVariant partsperjig;
    QVariant partsperjig2;
    QVariant partsperjig3;
    QVariant specialinstruction;
    QVariant fcastin;
    QVariant fcastout;
    int status = 1;
    bool fixstart = false;
};

void addPlanRow(Db &db, const PlanRow &row);
// A batch of `jigs` rows from `first.planUrn` on, jig numbers counting up from
// `first.jignumber` (1 when empty), each row with `ofnumber` = `jigs`.
void addPlanBatch(Db &db, PlanRow first, int jigs);

void addPlanSetup(Db &db, const QString &line, double minutesperjig, double jigsinpaint,
                  int currentweek);

struct Product
{
    QString plandescription;
    QString colour;
    bool onlist = true;
    QVariant loadinginst;
    QVariant partsperjig;
    QVariant partsperjig2;
    QVariant jigtype;
    QVariant jitcar;
    QVariant jitcar2;
};
void addProduct(Db &db, const Product &product);

void addJigType(Db &db, const QString &jigtype, const QString &changetype);
void addEmptyReason(Db &db, const QString &reason);
void addChangeReason(Db &db, const QString &reason);
void addUnavailableHours(Db &db, const QString &line, const QDateTime &start, double hours);

// "C:\paintdrive.txt" naming `planFolder` and, unless `line` is null, "C:\paintline.txt"
// naming the line, under the drive root `driveRoot` (what FLOORTRACKER_DRIVE_ROOT names).
// Returns the reason when they cannot be written, else an empty text.
QString writePlannerFiles(const QString &driveRoot, const QString &planFolder,
                          const QString &line);

// The demo's week of plan for one line: the setup row, the products and jig types, the
// reason lists, the hours the line stands, and the week's batches, the first two cycles
// loaded before `now` and the rest planned from then on.
void seedDemoPlan(Db &db, const QString &line, const QDateTime &now);

// The demo station's plan folder <root>/plan with a seeded "paintsystem.db", and the planner
// machine's files under the drive root <root>/drive.
QString demoPlanFolder(const QString &root);
QString demoDriveRoot(const QString &root);
bool demoPlanReady(const QString &root);
bool makeDemoPlan(const QString &root, QString *error);

} // namespace seed
