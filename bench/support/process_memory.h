#pragma once
// Resident memory of this process, for the benchmarks' reports (Linux).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace bench_support {

/// Resident set size now, in KiB. Read with plain system calls: no heap, so it
/// can be called inside a window where allocations are counted.
inline long currentRssKb() {
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return 0;
    char buf[128];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    long pages = 0, rss = 0;
    if (std::sscanf(buf, "%ld %ld", &pages, &rss) != 2) return 0;
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

/// Highest resident set size so far, in KiB.
inline long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace bench_support
