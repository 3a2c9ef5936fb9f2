#pragma once

// What the code under test may cost at most, set with setrlimit for as long
// as an instance lives: address space beyond what the process holds now,
// and processor time beyond what it has used, so that a regression fails
// (std::bad_alloc, or SIGXCPU ending the test) instead of taking the
// machine. Under AddressSanitizer, whose shadow memory is reserved address
// space, only the time is bounded. ChildLimits() is the same for a process
// the test starts (QProcess::setChildProcessModifier).

#include <QtGlobal>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZAVIK_COST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAVIK_COST_UNDER_ASAN 1
#endif
#endif

// Whether address space can be bounded here.
inline bool MemoryCanBeBounded()
{
#ifdef ZAVIK_COST_UNDER_ASAN
    return false;
#else
    return true;
#endif
}

class TCostLimit {
public:
    TCostLimit(qint64 megabytes, int seconds)
    {
        getrlimit(RLIMIT_AS, &m_memory);
        getrlimit(RLIMIT_CPU, &m_time);
        if (MemoryCanBeBounded()) {
            std::ifstream statm("/proc/self/statm");
            long pages = 0;
            statm >> pages;
            rlimit memory = m_memory;
            memory.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(megabytes) * 1024 * 1024;
            setrlimit(RLIMIT_AS, &memory);
        }
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        rlimit time = m_time;
        time.rlim_cur = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1 + seconds);
        setrlimit(RLIMIT_CPU, &time);
    }
    ~TCostLimit()
    {
        setrlimit(RLIMIT_AS, &m_memory);
        setrlimit(RLIMIT_CPU, &m_time);
    }
    TCostLimit(const TCostLimit&) = delete;
    TCostLimit& operator=(const TCostLimit&) = delete;

private:
    rlimit m_memory{};
    rlimit m_time{};
};

// For a child process: at most `megabytes` of address space (not under
// AddressSanitizer) and `seconds` of processor time.
inline void ChildLimits(qint64 megabytes, int seconds)
{
    if (MemoryCanBeBounded()) {
        const rlimit memory{rlim_t(megabytes) * 1024 * 1024, rlim_t(megabytes) * 1024 * 1024};
        setrlimit(RLIMIT_AS, &memory);
    }
    const rlimit time{rlim_t(seconds), rlim_t(seconds)};
    setrlimit(RLIMIT_CPU, &time);
}
