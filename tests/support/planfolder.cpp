/*
 * Builds a batch planner's plan folder under a test station's temporary root. The constructor
 * points FLOORTRACKER_DRIVE_ROOT at "drive" under that root, makes the plan database's file, seeds
 * the planner files and opens the plan database into db. The other members read or change that
 * folder and database for the test.
 */
#include "planfolder.h"

#include "planseed.h"

#include "batchplanner/planplace.h"

#include <QDir>
#include <QFile>

TestPlanFolder::TestPlanFolder(TestStation::Engine engine, const QString &line)
    : st(engine),
      m_driveRoot("FLOORTRACKER_DRIVE_ROOT",
                  QDir(st.root()).filePath(QStringLiteral("drive")).toLocal8Bit())
{
    // The folder must exist before the database file or database.txt is put into it.
    QDir().mkpath(folder());
    if (engine == TestStation::Engine::PostgreSQL) {
        // The plan tables go into the station's throw-away database, named the same way.
        QFile::copy(QDir(st.settingsFolder()).filePath(QStringLiteral("database.txt")),
                    QDir(folder()).filePath(QStringLiteral("database.txt")));
    } else {
        // Only an empty SQLite file is created here; nothing is written into it.
        QFile file(QDir(folder()).filePath(QStringLiteral("paintsystem.db")));
        file.open(QIODevice::WriteOnly);
    }
    // A seeding failure stops the whole test program rather than only this test.
    const QString error = seed::writePlannerFiles(driveRoot(), folder(), line);
    if (!error.isEmpty())
        qFatal("The plan folder cannot be made: %s", qPrintable(error));
    db = openDb();
}

QString TestPlanFolder::folder() const
{
    return QDir(st.root()).filePath(QStringLiteral("plan"));
}

QString TestPlanFolder::driveRoot() const
{
    return QDir(st.root()).filePath(QStringLiteral("drive"));
}

void TestPlanFolder::writeDriveFile(const QString &name, const QByteArray &content)
{
    const QString path = QDir(driveRoot()).filePath(QStringLiteral("c/") + name);
    // A null content removes the file, while an empty but non-null content writes a zero-byte
    // file.
    if (content.isNull()) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

std::unique_ptr<Db> TestPlanFolder::openDb() const
{
    return openPlanDb(folder());
}

BatchPlanRules TestPlanFolder::positioned(const QString &line) const
{
    // start() runs before getnextjigs() on a fresh rules object reading through db, so db must
    // already be open.
    BatchPlanRules rules(*db, line);
    rules.start();
    rules.getnextjigs();
    return rules;
}

Row TestPlanFolder::plan(qint64 urn) const
{
    return db->query(QStringLiteral("SELECT * FROM paintplan WHERE plan_urn=?"), {urn}).first();
}
