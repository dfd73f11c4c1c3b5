#pragma once

#include "scopedenv.h"
#include "teststation.h"

#include "batchplanner/batchplanrules.h"
#include "platform/db.h"

#include <QString>
#include <memory>

// A batch planner's machine for one test: a plan folder holding the plan database (SQLite
// "paintsystem.db", or for PostgreSQL a "database.txt" naming the test server's database), and
// "C:\paintdrive.txt" and "C:\paintline.txt" under a drive root of its own, which the path
// mapping uses while the fixture lives. The plan tables are made; the rest is the test's.
class TestPlanFolder
{
public:
    explicit TestPlanFolder(TestStation::Engine engine = TestStation::Engine::SQLite,
                            const QString &line = QStringLiteral("1"));

    QString folder() const;      // host path
    QString driveRoot() const;   // host path
    // "C:\paintdrive.txt" or "C:\paintline.txt" ("paintdrive.txt", ...) with this content,
    // written as it stands; a null content removes the file.
    void writeDriveFile(const QString &name, const QByteArray &content);

    std::unique_ptr<Db> openDb() const;

    // The planner's rules for `line` as the screen's load leaves them: on the week's first
    // planned jig, the grid read.
    BatchPlanRules positioned(const QString &line = QStringLiteral("1")) const;
    // The paintplan row at a plan position.
    Row plan(qint64 urn) const;

    TestStation st;   // the temporary folder, and the PostgreSQL database
    std::unique_ptr<Db> db;

private:
    ScopedEnv m_driveRoot;
};
