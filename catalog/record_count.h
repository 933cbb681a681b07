#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "catalog/search_scan.h"

// The count of the catalog's records, and their numbers. The count runs from byte 1 once a
// number is first needed (the view's header, Go to, the list), between keys: each key acts as it
// comes and the count carries on after it. A mark every recordsPerMark records bounds every later
// number, and every record found by its number, to one mark's distance of reading. When the
// catalog's size changes, the count and its marks are dropped and begun again when next needed.

inline constexpr int64_t recordsPerMark = 4096;

struct RecordCount {
  int64_t forSize = -1;  // the file's size the count is made for; -1 while none is begun
  RecordScan scan;       // the count from byte 1, as far as it has got
  std::vector<std::pair<int64_t, int64_t>> marks;  // every recordsPerMark-th record: start, number
};
inline RecordCount recordCount;

// Begins the count of the catalog as it is now, unless it is begun already (a count made for
// another size of the file is dropped first), and has it go on between keys till it is done.
void needRecordCount();
// True while a count is begun and not done.
bool countUnderWay();
// Counts on over one stretch of the file (a few MiB). Reads only; the keyboard is not looked at.
void countOn();
// The number of records, once the count is done; 0 before.
int64_t recordTotal();
// The number (from 1) of the record that begins at 1-based `start`, once the count has passed it;
// 0 before, and for a position where no record begins.
int64_t numberOfRecord(int64_t start);
// The 1-based start of record `number`, where the count has reached it; 0 otherwise.
int64_t startOfRecord(int64_t number);
// Where the data ends (a 0-based offset), once the count has found it; -1 before.
int64_t countedDataEnd();
