/*
 * Decides whether a station may open an SQLite database in a given folder. sqliteFolderProblem
 * first asks networkFileSystemOf for a file-system name. That name comes from a probe installed by
 * setFileSystemProbe, or else from statfs's type number looked up in networkFileSystemName. If the
 * folder is local, it then checks write access to the database file, its folder and any log files
 * already beside it. The probe is held in a function-local static: an empty function means statfs
 * is used.
 */
#include "dbfolder.h"

#include <QFile>
#include <QObject>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif
#include <pwd.h>
#include <unistd.h>

namespace {

FileSystemProbe &probeOverride()
{
    // Created on first use and kept for the whole process; a default-constructed std::function
    // converts to false, which means no override is set.
    static FileSystemProbe probe;
    return probe;
}

QString statfsNetworkFileSystem(const QString &folder)
{
#ifdef Q_OS_LINUX
    struct statfs info{};
    // A failing statfs (missing folder, no permission) gives an empty name, so the folder counts
    // as local and the write checks decide.
    if (statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return networkFileSystemName(static_cast<long long>(info.f_type));
#else
    Q_UNUSED(folder);
    return {};
#endif
}

QString processUser()
{
    // Without a passwd entry the message names the numeric effective user id.
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

bool writable(const QString &path)
{
    // A path that does not exist fails access() too, so a database file not yet made counts as
    // unwritable.
    return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

QString networkFileSystemName(long long type)
{
    // The type numbers of the Linux kernel's network file systems (linux/magic.h and the file
    // systems' own headers). The 9P file system is left out: it also serves the Windows drives
    // of a Linux running under Windows, which are the computer's own disks.
    struct Known
    {
        unsigned long long type;
        const char *name;
    };
    static const Known known[] = {
        {0x6969, "NFS"},
        {0x517B, "SMB"},
        {0xFF534D42, "CIFS"},
        {0xFE534D42, "SMB2"},
        {0x5346414F, "AFS"},
        {0x6B414653, "AFS"},
        {0x73757245, "Coda"},
        {0x564C, "NCP"},
        {0x00C36400, "Ceph"},
        {0x0BD00BD0, "Lustre"},
        {0x47504653, "GPFS"},
    };
    // Only the low 32 bits are compared, so a type number that arrives sign-extended into a
    // negative long long still matches its entry in the table.
    const auto wanted = static_cast<unsigned long long>(type) & 0xFFFFFFFFull;
    for (const Known &k : known) {
        if (k.type == wanted)
            return QString::fromLatin1(k.name);
    }
    return {};
}

QString networkFileSystemOf(const QString &folder)
{
    // Only a set probe is called; setFileSystemProbe with an empty function brings back the statfs
    // look-up.
    if (const FileSystemProbe &probe = probeOverride())
        return probe(folder);
    return statfsNetworkFileSystem(folder);
}

void setFileSystemProbe(FileSystemProbe probe)
{
    probeOverride() = std::move(probe);
}

QString sqliteFolderProblem(const QString &folder, const QString &file,
                            const QString &shownFolder, const QString &shownFile)
{
    // The network check comes first, so a folder on such a file system gets that message even when
    // everything in it is writable.
    if (const QString network = networkFileSystemOf(folder); !network.isEmpty()) {
        return QObject::tr("The database folder %1 lies on a network file system (%2). The "
                           "SQLite database serves the stations of one computer and must lie "
                           "on its own disk: stations on several computers sharing it there "
                           "would lose or corrupt data. Stations on several computers share a "
                           "PostgreSQL database (database.txt in the settings folder).")
            .arg(shownFolder, network);
    }
    // The log files that another station's user made are written by every station too.
    const auto logUnwritable = [&](const char *suffix) {
        const QString log = file + QLatin1String(suffix);
        // A log file that does not exist yet is no problem; one that exists, perhaps made by
        // another station's user, must be writable by this one.
        return QFile::exists(log) && !writable(log);
    };
    // The folder must be writable as well, because SQLite creates the log files there.
    if (!writable(file) || !writable(folder) || logUnwritable("-wal") || logUnwritable("-shm")) {
        return QObject::tr("The database file %1 cannot be written by the user \"%2\" this "
                           "station runs as. Every station's user needs write access to the "
                           "database file and to its folder %3, where the database makes its "
                           "log files.")
            .arg(shownFile, processUser(), shownFolder);
    }
    return {};
}
