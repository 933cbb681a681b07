#pragma once
#include <cstddef>
#include <cstdint>

// Long reads: a stretch of reading the data file between two keys that goes on past
// longReadMilliseconds (a huge line, a slow disk, a hole of NUL bytes) shows "Reading..." on the
// status line, and from then on Esc or Ctrl+C stop it (StopKeyTyped, platform/console/keyboard.h)
// and a Q typed meanwhile ends the program (QuitKeyTyped), however deep inside a move the read
// is. The work abandoned puts back what it changed (BrowsingKept, catalog/records.h).

inline constexpr int longReadMilliseconds = 500;

// Watches every read of the data file from now on: start-up sets it.
void watchLongReads();

// While one lives the reads are work that shows its own message, the search's: the stop keys
// count from the start, and so does a Q typed after it began.
struct BusyReading {
  BusyReading();
  ~BusyReading();
  BusyReading(const BusyReading&) = delete;
  BusyReading& operator=(const BusyReading&) = delete;

  bool wasBusy;
  std::size_t keysBefore;
};
