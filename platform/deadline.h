#pragma once
#include <algorithm>
#include <chrono>

// Deadlines on the monotonic clock, for every wait that must end by a time: the escape delay, the
// terminal's answers, pauses and tones, the printer.
using Deadline = std::chrono::steady_clock::time_point;

// The deadline `milliseconds` from now.
inline Deadline deadlineIn(int milliseconds) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// The whole milliseconds left until `deadline`; 0 once less than one is left.
inline int millisecondsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30));
}
