#pragma once

#include "stationlog.h"

#include <QRandomGenerator>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

// A station told to die inside a write: a watcher thread of its own sends the station SIGKILL
// at a random moment while one of its actions' writes runs (the call of the rules that writes,
// its transaction in it), as a power cut or a killed process would meet it. The moment is
// drawn from how long this station's writes have taken so far, so most kills land inside one.
// Before the kill the watcher logs "kill" with the action's index and kind.
namespace stress {

class WriteKiller
{
public:
    // `spared` writes are let through whole before the one that is cut off.
    WriteKiller(StationLogWriter &log, quint64 seed, int spared);
    ~WriteKiller();
    WriteKiller(const WriteKiller &) = delete;
    WriteKiller &operator=(const WriteKiller &) = delete;

    void enter(int action, const QString &kind);
    void leave();

private:
    void watch();

    StationLogWriter &m_log;
    QRandomGenerator m_rng;
    int m_spared;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_inside = false;
    bool m_stopping = false;
    quint64 m_serial = 0;         // counts the writes entered
    int m_action = 0;
    QString m_kind;
    qint64 m_enteredNs = 0;
    qint64 m_typicalNs = 5000000;  // a running mean of the writes' durations
    std::thread m_thread;
};

} // namespace stress
