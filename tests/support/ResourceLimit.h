#pragma once

// Bounds what this process may take while an instance lives: its address
// space grows by at most `bytes` beyond what it holds now, and it may use
// `cpuSeconds` more of processor time. Past the first an allocation fails
// (std::bad_alloc); past the second the process is stopped. A regression in
// memory or time then fails the test instead of taking the machine.

#include <QtGlobal>
#include <fstream>
#include <string>
#include <sys/resource.h>

class ResourceLimit {
public:
    ResourceLimit(qint64 bytes, int cpuSeconds)
    {
        getrlimit(RLIMIT_AS, &m_space);
        getrlimit(RLIMIT_CPU, &m_cpu);
        rlimit space = m_space;
        space.rlim_cur = rlim_t(AddressSpace() + bytes);
        if (m_space.rlim_max != RLIM_INFINITY && space.rlim_cur > m_space.rlim_max)
            space.rlim_cur = m_space.rlim_max;
        setrlimit(RLIMIT_AS, &space);
        rusage used{};
        getrusage(RUSAGE_SELF, &used);
        rlimit cpu = m_cpu;
        cpu.rlim_cur = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1 + cpuSeconds);
        setrlimit(RLIMIT_CPU, &cpu);
    }
    ~ResourceLimit()
    {
        setrlimit(RLIMIT_AS, &m_space);
        setrlimit(RLIMIT_CPU, &m_cpu);
    }
    ResourceLimit(const ResourceLimit&) = delete;
    ResourceLimit& operator=(const ResourceLimit&) = delete;

    // The address space the process has mapped, from /proc.
    static qint64 AddressSpace()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                return qint64(std::stoll(line.substr(7))) * 1024;
        return 0;
    }

private:
    rlimit m_space{};
    rlimit m_cpu{};
};
