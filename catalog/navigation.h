#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/records.h"

// The moves between records. Each decides which record is current: it leaves it in currentRecord
// with the browsing values, and the file position behind it, so Next goes on from there. Showing
// it is the caller's. A move whose read fails changes nothing.

// The image name that was current when Previous began.
inline std::string savedImageName;

// Next: the record after the current one, the first again after the last.
void moveToNextRecord();
// First: the first record.
void moveToFirstRecord();
// Previous: the nearest record before the current one whose image name differs from the current
// one's; the first record, with one beep, when there is none or that one is the first. On the
// first record (or before any) it only beeps, changes nothing and returns false.
bool moveToPreviousRecord();
// Last: the last record before the end of the data, found from the file's size now.
void moveToLastRecord();

// The records shown before the last jumps (First, Last, Find, Find Next, the first record after
// Not Found, Go to, a record opened from the list), latest last: Backspace goes back to them one
// by one. Emptied when the catalog's size changes.
inline constexpr std::size_t placesKept = 32;
struct BackPlaces {
  std::vector<int64_t> starts;  // record starts
  int64_t forSize = -1;         // the file's size they were noted in
};
inline BackPlaces backPlaces;

// Notes `start`, the record shown before a jump that showed another, as a place to go back to;
// the oldest goes when placesKept are kept.
void notePlace(int64_t start);
// Runs a move that is a jump: the record shown before it becomes a place Backspace goes back to,
// when the move showed another.
template <class Move>
void jump(Move move) {
  const int64_t before = recordStart;
  move();
  if (before > 0 && recordStart != before) notePlace(before);
}
// Backspace: makes the record of the last place noted current, and drops that place; false when
// there is none (a beep is the caller's).
bool moveBack();
