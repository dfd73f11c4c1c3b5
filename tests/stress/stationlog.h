#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The log a station driver keeps of what it did: one line per event, written with a single
// append so that a station killed at any moment leaves whole lines (a cut last line is
// ignored when read). Fields are separated by tabs:
//   <monotonic ns> <system ns> <station> <event> <fields...>
// Monotonic nanoseconds come from the machine's one monotonic clock, so the lines of all the
// stations on one computer can be compared.

namespace stress {

qint64 monotonicNs();
qint64 systemNs();

class StationLogWriter
{
public:
    // Appends to `path` (created when missing). Throws std::runtime_error when it cannot.
    StationLogWriter(const QString &path, int station);
    ~StationLogWriter();
    StationLogWriter(const StationLogWriter &) = delete;
    StationLogWriter &operator=(const StationLogWriter &) = delete;

    void write(const QString &event, const QStringList &fields = {});

private:
    int m_fd = -1;
    int m_station = 0;
};

struct LogEvent
{
    qint64 mono = 0;
    qint64 sys = 0;
    int station = 0;
    QString event;
    QStringList fields;
};

// Every whole line of a log, in order.
QVector<LogEvent> readStationLog(const QString &path);

} // namespace stress
