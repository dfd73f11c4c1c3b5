#pragma once

#include <csignal>
#include <sys/resource.h>

// A full disk for one scope, without root: the process may not make any file longer than
// `bytes`, and a write past that fails with "File too large" instead of raising the signal
// that would end the process. Both come back as they were when the scope ends.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes = 0)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        rlimit limit = m_oldLimit;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = nullptr;
};
