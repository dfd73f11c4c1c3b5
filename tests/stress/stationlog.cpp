/*
 * Writes and reads the station logs. write stamps each event with the monotonic clock, the wall
 * clock and the station number, joins them with the event's fields by tabs into one line, and
 * appends it to a file opened with O_APPEND. readStationLog splits a log file back into LogEvent
 * records, one per whole line. The two share only this line format, so a change to the field order
 * must be made in both.
 */
#include "stationlog.h"

#include <QFile>

#include <fcntl.h>
#include <stdexcept>
#include <time.h>
#include <unistd.h>

namespace stress {

namespace {

// Seconds and nanoseconds are folded into one count: 2 s and 5 ns give 2000000005.
qint64 clockNs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Tabs and line breaks inside a field become blanks, so one field can neither split into two nor
// end its line early: a comment typed "a\tb" is logged as "a b".
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

qint64 monotonicNs()
{
    return clockNs(CLOCK_MONOTONIC);
}

qint64 systemNs()
{
    return clockNs(CLOCK_REALTIME);
}

StationLogWriter::StationLogWriter(const QString &path, int station) : m_station(station)
{
    // With O_APPEND every write lands at the file's current end, even when a restarted station or
    // another writer has the same file open.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                  0644);
    if (m_fd < 0)
        throw std::runtime_error("cannot open the station log " + path.toStdString());
}

StationLogWriter::~StationLogWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void StationLogWriter::write(const QString &event, const QStringList &fields)
{
    QStringList parts{QString::number(monotonicNs()), QString::number(systemNs()),
                      QString::number(m_station), event};
    for (const QString &f : fields)
        parts.append(oneLine(f));
    const QByteArray line = parts.join(QLatin1Char('\t')).toUtf8() + '\n';
    // One write of a whole line: O_APPEND keeps lines of a restarted station after the old.
    qsizetype done = 0;
    // A short write goes on from where it stopped; a result of 0 or less gives up on the rest of
    // that line.
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.constData() + done, size_t(line.size() - done));
        if (n <= 0)
            return;   // a full disk loses log lines, not the station's work
        done += n;
    }
}

QVector<LogEvent> readStationLog(const QString &path)
{
    QVector<LogEvent> events;
    QFile file(path);
    // A log that is missing or cannot be opened reads as no events.
    if (!file.open(QIODevice::ReadOnly))
        return events;
    const QByteArray all = file.readAll();
    const QList<QByteArray> lines = all.split('\n');
    // The last piece is either empty or a line cut by a kill.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QStringList parts = QString::fromUtf8(lines.at(i)).split(QLatin1Char('\t'));
        // A line of fewer than four fields cannot hold the two stamps, the station and the event,
        // so it is skipped.
        if (parts.size() < 4)
            continue;
        LogEvent e;
        bool ok1 = false;
        bool ok2 = false;
        bool ok3 = false;
        e.mono = parts.at(0).toLongLong(&ok1);
        e.sys = parts.at(1).toLongLong(&ok2);
        e.station = parts.at(2).toInt(&ok3);
        // A line whose stamps or station are not whole numbers is skipped rather than read as
        // zeros.
        if (!ok1 || !ok2 || !ok3)
            continue;
        e.event = parts.at(3);
        // mid(4) is empty for a line that ends with its event.
        e.fields = parts.mid(4);
        events.append(e);
    }
    return events;
}

} // namespace stress
