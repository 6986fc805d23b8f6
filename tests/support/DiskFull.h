#pragma once

// Holds every file this process writes to a few bytes while it lives, as a
// full disk would: writes past the limit fail instead of ending the process.

#include <csignal>

#include <sys/resource.h>

namespace testsupport {

class DiskFull
{
public:
    explicit DiskFull(rlim_t bytes = 256)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    DiskFull(const DiskFull &) = delete;
    DiskFull &operator=(const DiskFull &) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace testsupport
