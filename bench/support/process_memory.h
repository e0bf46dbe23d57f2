#pragma once
// Resident memory of this process, for the benchmarks' reports (Linux).
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace bench_support {

/// Resident set size now, in KiB.
inline long currentRssKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

/// Highest resident set size so far, in KiB.
inline long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace bench_support
