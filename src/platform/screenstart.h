#pragma once

#include "db.h"

#include <QString>
#include <memory>

// The screen start every screen and dialog makes when it loads: the database folder and the
// cell name are read again from the settings folder and the screen opens a connection of its
// own. A settings file that cannot be read, or a database that cannot be reached, is a fault
// that ends the program, as at start-up.
struct ScreenStart
{
    QString dbdrive;
    QString caption;           // names the engine and the database, never a password
    std::unique_ptr<Db> db;
};

ScreenStart opendb();

// The connection for a database folder the caller already read (the sign-in screen).
std::unique_ptr<Db> openDatabase(const QString &dbdrive);
