#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The station's one-line settings files: plain text in the 8-bit Windows code page, read
// item by item like a comma-separated file (an item ends at a comma or a line end; an item
// in double quotes may hold commas; an empty item is an empty text).

QString decodeCodePage(const QByteArray &bytes);   // Windows-1252 to text
QByteArray encodeCodePage(const QString &text);    // text to Windows-1252 ("?" where none)

// Splits file content into its items, in order, across lines. Blank lines before the first
// line that holds anything give no item.
QStringList splitItems(const QString &content);

// Reads the items of a file; empty when the file cannot be opened. A file that begins with the
// UTF-8 byte-order mark (as a Windows editor saves "UTF-8") is read as UTF-8, every other file
// in the code page. `path` may be written in Windows form; it is mapped to the host
// first.
std::optional<QStringList> readItems(const QString &path);

// Item n (1-based) of a file: empty when the file or the item is missing.
std::optional<QString> readItem(const QString &path, int n);

// Writes `content` as the whole file at the host path `file`, or nothing: it goes into a
// temporary file beside it that is renamed over the file only when every byte is on the disk,
// so a full disk or a cut write leaves the earlier file as it was. The reason when it was not
// written (the system's words), empty when it was.
QString saveWholeFile(const QString &file, const QByteArray &content);

// Writes lines of items as the whole file, every item in double quotes (a quote inside
// doubled) and every line with a line end, so that reading it back gives the same items,
// commas and blanks in them included. False when the file cannot be written; the file is
// then as it was.
bool writeItems(const QString &path, const QList<QStringList> &lines);
// The same, with why the file could not be written (empty when it was).
QString saveItems(const QString &path, const QList<QStringList> &lines);
// One item as the whole file, the same way.
bool writeSingleItem(const QString &path, const QString &item);

// Windows-form paths. The settings files name folders the Windows way (C:\cells,
// \\server\share\db); composing follows that form and opening maps to the host:
//   C:\cells\op1       -> <drive root>/c/cells/op1   (drive root: FLOORTRACKER_DRIVE_ROOT, else /mnt)
//   \\server\share\db  -> <drive root>/server/share/db
//   /srv/cells\op1     -> /srv/cells/op1             (a host path with Windows separators)
QString joinWindowsPath(const QString &folder, const QString &name);
QString hostPath(const QString &path);

// A path as a message shows it, in double quotes: as it was opened on this machine, followed
// by the form the settings wrote it in where that maps elsewhere:
// "/mnt/c/cells/op1" (C:\cells\op1).
QString shownPath(const QString &path);

// The signed-on user's name: USERNAME, else USER, else empty.
QString stationUserName();

// A user name that may form part of a folder name (no separators, no "..").
bool isSafeUserName(const QString &name);

// The start-up message for a settings file at fault: it names the file and the reason
// ("was not found", ...).
QString settingsFileFault(const QString &path, const QString &reason);
// The same for a file that is empty or cannot be read.
QString unreadableSettingsFile(const QString &path);
// The fault alone, for a program that names itself in its start-up messages: "the settings
// file "…" is empty or cannot be read."
QString settingsFileProblem(const QString &path, const QString &reason);
QString unreadableFileProblem(const QString &path);
// "The station cannot start: " and the problem.
QString stationCannotStart(const QString &problem);
