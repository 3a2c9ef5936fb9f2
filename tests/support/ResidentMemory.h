#pragma once

// The memory the process holds now (its resident set), from /proc.

#include <fstream>
#include <unistd.h>

inline long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}
