#pragma once

#include "db.h"

#include <QString>
#include <functional>
#include <memory>

struct StationSettings;

// The screen start every screen and dialog makes when it loads: the database folder and the
// cell name are read again from the settings folder and the screen opens a connection of its
// own. What the start read belongs to the screen for as long as it is open. A settings file
// that cannot be read, or a database that cannot be reached, is a fault that ends the
// program, as at start-up.
struct ScreenStart
{
    QString dbdrive;
    QString mycell;
    QString caption;           // names the engine and the database, never a password
    std::unique_ptr<Db> db;
};

ScreenStart opendb(const StationSettings &settings);

// The connection for a database folder the caller already read (the sign-in screen). A server
// that cannot be reached is a DbServerAway that ends the program, unless the caller waits for
// the server.
std::unique_ptr<Db> openDatabase(const StationSettings &settings, const QString &dbdrive);

// A screen's load. A database that fails there leaves no usable screen: like a missing
// settings file, the fault ends the run with its message.
void runScreenLoad(const std::function<void()> &load);
