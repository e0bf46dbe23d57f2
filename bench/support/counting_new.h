#pragma once
// Counts every global operator new of the process (bench/support/counting_new.cpp
// replaces it): a benchmark links that file to report allocations per step or frame.

namespace bench_support {

/// Global operator new calls since the process started.
long long newCount();

}  // namespace bench_support
