#pragma once

// Makes the disk "fill up" for this process: while an instance lives, no
// file can grow beyond the given size, and a write past it fails instead of
// raising a signal. For tests of saves that fail part-way.

#include <csignal>
#include <sys/resource.h>

class DiskFillsAt {
public:
    explicit DiskFillsAt(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~DiskFillsAt() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    DiskFillsAt(const DiskFillsAt&) = delete;
    DiskFillsAt& operator=(const DiskFillsAt&) = delete;

private:
    rlimit m_saved{};
};
