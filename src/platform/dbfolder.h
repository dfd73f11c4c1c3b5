#pragma once

#include <QString>
#include <functional>

// Checks of the folder that holds a station's SQLite database before a connection opens it.
// SQLite keeps its write-ahead log and the index of it beside the database file and shares
// them between the connections through memory of one computer: stations on several computers
// sharing one file over a network file system would lose or corrupt data. Such a folder is
// refused; stations on several computers share a PostgreSQL database instead.

// The name of the network file system of a Linux file-system type number (statfs's f_type),
// empty for a local one.
QString networkFileSystemName(long long type);

// The network file system the folder lies on, empty when it lies on a local disk or cannot be
// told. Tests replace the look-up (an empty function restores the real one).
using FileSystemProbe = std::function<QString(const QString &folder)>;
QString networkFileSystemOf(const QString &folder);
void setFileSystemProbe(FileSystemProbe probe);

// Why the SQLite database `file` in `folder` (host paths; `shownFolder` and `shownFile` as a
// message shows them) must not be opened: the folder is on a network file system, or the
// station's user may not write the file or the folder. Empty when it may be opened.
QString sqliteFolderProblem(const QString &folder, const QString &file,
                            const QString &shownFolder, const QString &shownFile);
