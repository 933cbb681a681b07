#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// The printing benches' one loop: times `repetitions` runs of `job` (which returns false when it
// failed) and prints `NAME ms`, `NAME slowest ms` and `NAME first ms` lines, the median, the
// slowest and the first. Returns the exit status: 1 when a run failed, else 0.
template <typename Job>
int timeJobs(const char* name, int repetitions, Job job) {
  std::vector<double> milliseconds;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!job()) return 1;
    milliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  const double first = milliseconds.front();
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("%s ms = %.3f\n%s slowest ms = %.3f\n%s first ms = %.3f\n", name,
              milliseconds[milliseconds.size() / 2], name, milliseconds.back(), name, first);
  return 0;
}
