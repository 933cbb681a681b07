#include "catalog/record_count.h"

#include <algorithm>

#include "platform/console/keyboard.h"
#include "platform/data_file/catalog_file.h"

namespace {

// How much one step of the count reads: short enough that a key waits a millisecond or two.
constexpr std::size_t countStretchBytes = std::size_t{1} << 20;

bool countValid() { return recordCount.forSize == catalogFile.knownSize; }

// How much a look up from a mark reads at a time: about the records between two marks.
constexpr std::size_t lookUpStretchBytes = std::size_t{256} << 10;

using Mark = std::pair<int64_t, int64_t>;

// A count from the last mark that `atOrBefore` takes (record 1 where none does).
template <class AtOrBefore>
RecordScan scanFromMark(AtOrBefore atOrBefore) {
  const auto& marks = recordCount.marks;
  const auto after = std::partition_point(marks.begin(), marks.end(), atOrBefore);
  const Mark from = after == marks.begin() ? Mark{1, 1} : *std::prev(after);
  return recordScanFrom(from.first, from.second, catalogFile.lineFeedEnds);
}

// Counts `scan` on until it stops or ends.
void countToStop(RecordScan& scan) {
  const ReadsUnwatched unwatched;
  while (!scan.stopped && !scan.ended) countStretch(scan, lookUpStretchBytes);
}

// The idle work of the count: a stretch, and whether more remains.
bool countStep() {
  countOn();
  return countUnderWay();
}

}  // namespace

void needRecordCount() {
  if (!countValid()) {
    recordCount = RecordCount{};
    recordCount.forSize = catalogFile.knownSize;
    recordCount.scan = recordScanFrom(1, 1, catalogFile.lineFeedEnds);
    recordCount.scan.markEvery = recordsPerMark;
    recordCount.scan.nextMark = 1;
  }
  if (countUnderWay()) idleWork = countStep;
}

bool countUnderWay() { return countValid() && !recordCount.scan.ended; }

void countOn() {
  if (!countUnderWay()) return;
  // The marks go where the count keeps them, wherever the count itself is moved to.
  recordCount.scan.marks = &recordCount.marks;
  const ReadsUnwatched unwatched;
  countStretch(recordCount.scan, countStretchBytes);
}

int64_t recordTotal() {
  return countValid() && recordCount.scan.ended ? recordCount.scan.counted : 0;
}

int64_t numberOfRecord(int64_t start) {
  if (!countValid() || start <= 0 || start > recordCount.scan.lastStart) return 0;
  RecordScan scan = scanFromMark([&](const Mark& mark) { return mark.first <= start; });
  scan.untilStart = start;
  countToStop(scan);
  return scan.stopped && scan.lastStart == start ? scan.counted : 0;
}

int64_t startOfRecord(int64_t number) {
  if (!countValid() || number <= 0 || number > recordCount.scan.counted) return 0;
  // The count knows where the last record it counted begins: Go to the last record reads none.
  if (number == recordCount.scan.counted) return recordCount.scan.lastStart;
  RecordScan scan = scanFromMark([&](const Mark& mark) { return mark.second <= number; });
  scan.untilNumber = number;
  countToStop(scan);
  return scan.stopped ? scan.lastStart : 0;
}

int64_t countedDataEnd() {
  return countValid() && recordCount.scan.ended ? recordCount.scan.dataEnd : -1;
}
