#pragma once
// What the benchmarks measure with: the calling thread's CPU time (other work on a loaded machine
// disturbs it little), the median and percentiles of samples.

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tiko::bench {

inline double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The value below which `share` (0..1) of the samples lie, nearest rank; 0 without samples.
inline double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

inline double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

}  // namespace tiko::bench
