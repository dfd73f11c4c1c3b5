/*
 * Kills the whole process midway through a station's write, from a watcher thread started in the
 * constructor. enter and leave bracket each write under the mutex and wake the watcher; once the
 * first `spared` writes pass, it waits a random delay and, if the same write is still inside, logs
 * a Kill and sends SIGKILL.
 */
#include "writekill.h"

#include "stationdriver.h"

#include <chrono>
#include <csignal>
#include <unistd.h>

namespace stress {

WriteKiller::WriteKiller(StationLogWriter &log, quint64 seed, int spared)
    : m_log(log), m_rng(seed), m_spared(spared), m_thread([this] { watch(); })
{
}

WriteKiller::~WriteKiller()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void WriteKiller::enter(int action, const QString &kind)
{
    {
        std::lock_guard lock(m_mutex);
        m_inside = true;
        ++m_serial;
        m_action = action;
        m_kind = kind;
        m_enteredNs = monotonicNs();
    }
    m_changed.notify_all();
}

void WriteKiller::leave()
{
    {
        // While the watcher kills, it holds the lock: the write it cuts off cannot end first.
        std::lock_guard lock(m_mutex);
        m_inside = false;
        // Running average giving the newest write a quarter weight: a typical 400000 ns and an
        // 800000 ns write give 500000.
        m_typicalNs = (3 * m_typicalNs + (monotonicNs() - m_enteredNs)) / 4;
    }
    m_changed.notify_all();
}

void WriteKiller::watch()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_inside; });
        if (m_stopping)
            return;
        // The serial tells a later write from this one, should leave and enter both happen during
        // the wait.
        const quint64 serial = m_serial;
        const auto same = [this, serial] {
            return m_stopping || !m_inside || m_serial != serial;
        };
        if (m_spared > 0) {
            --m_spared;
            m_changed.wait(lock, same);
            continue;
        }
        const qint64 span = qMax<qint64>(m_typicalNs + m_typicalNs / 2, 100000);
        const auto delay = std::chrono::nanoseconds(m_rng.bounded(span));
        if (m_changed.wait_for(lock, delay, same))
            continue;   // the write ended first: the next one is tried
        // Logged before the signal, as SIGKILL ends the process at once.
        m_log.write(LogEventName::Kill, {QString::number(m_action), m_kind});
        ::kill(::getpid(), SIGKILL);
    }
}

} // namespace stress
