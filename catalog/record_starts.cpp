#include "catalog/record_starts.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "catalog/record_count.h"
#include "catalog/records.h"
#include "platform/data_file/catalog_file.h"

namespace {

// The most bytes one read of a walk takes, so that a walk over a long stretch keeps memory flat.
constexpr std::size_t walkChunk = 64 * 1024;

// A line begun at a line start whose bytes up to `resumeAt` hold no CR and no LF, so that a walk
// can take it up there: `head`, the first bytes of its text (NULs dropped), tell whether it is a
// marker line.
struct LineBegun {
  int64_t resumeAt;
  std::string head;
};

// Splits the lines of [from, to), `from` a line start and `to` a line start or the end of the
// data, and calls onRecord(start) in order for each record that begins after `from`: after each
// marker line, but at `to` only when `recordAtTo` says a record begins there. With `begun`, the
// line at `from` is taken up at its resumeAt.
template <class OnRecord>
void walkRecords(int64_t from, int64_t to, bool recordAtTo, OnRecord onRecord,
                 const LineBegun* begun = nullptr) {
  // The walk reads past a 0x1A: Last looks for the end of the data itself.
  LineSplitter split{catalogFile.lineFeedEnds, false};
  RecordAssembler record;
  bool first = true;
  int64_t lineStart = from;
  std::string text;
  int64_t at = from;
  if (begun != nullptr) {
    at = begun->resumeAt;
    text = begun->head;
    split.started = true;
  }
  const auto takeLine = [&](int64_t next) {
    assembleLine(record, text);
    if (openedRecord(record) && !first) onRecord(lineStart);
    first = false;
    lineStart = next;
    text.clear();
    startLine(split);
  };
  std::string bytes;
  while (at < to) {
    bytes.resize(static_cast<std::size_t>(std::min<int64_t>(to - at, walkChunk)));
    const std::size_t got = readBytesAt(at, bytes.data(), bytes.size());
    for (std::size_t used = 0; used < got;) {
      const Split part = splitLine(split, bytes.data() + used, got - used, text);
      used += part.used;
      if (part.end != SplitEnd::more) takeLine(at + static_cast<int64_t>(used));
    }
    at += static_cast<int64_t>(got);
    if (got < bytes.size()) break;  // the file was cut short: its data ends here
  }
  if (finishLine(split, text)) takeLine(at);
  if (record.complete && record.closed && recordAtTo && lineStart == to) onRecord(to);
}

// A walk need not read again the bytes the look back read where they are this many and more.
constexpr int64_t longestRereading = 64 * 1024;
// How far the first bytes of a line are looked for.
constexpr std::size_t headProbeBytes = 4 * 1024;

// The line at `from` taken up at `resumeAt`, where the bytes between hold no CR or LF and its
// first bytes decide whether it is a marker line; none where they do not (a line beginning with
// an apostrophe and then a long run of NULs).
std::optional<LineBegun> lineBegun(int64_t from, int64_t resumeAt) {
  std::string probe(headProbeBytes, '\0');
  probe.resize(readBytesAt(from, probe.data(), probe.size()));
  std::string head;
  for (const char c : probe) {
    if (c == '\0') continue;
    // Once a byte differs from the marker's, the line is no marker line whatever follows.
    if (upperCase(c) != recordMarker[head.size()]) return LineBegun{resumeAt, head + c};
    head += c;
    if (head.size() == recordMarker.size()) return LineBegun{resumeAt, head};
  }
  return std::nullopt;
}

// Steps back from the record boundary `to` (0-based) in strides, each reading the lines from a
// line start at or before its target up to where the stride before began, to the nearest record
// that begins before `to`, or to byte 1 when the strides reach it first.
StepBack stepBackFrom(int64_t to) {
  int64_t target = to + 1;
  bool belowStart = false;  // `to` is where a stride began, so a record there counts
  for (;;) {
    // At least a stride below where the last stride began reading.
    target = std::min(target, to + 1) - backwardStride;
    const LineStartFound look =
        findLineStartAtOrBefore(target - 1, catalogFile.lineFeedEnds, readBytesAt);
    const int64_t from = look.start;
    // A long line looked back through (a run of NULs) is not read again.
    std::optional<LineBegun> begun;
    if (look.plainToTarget && target - 1 - from >= longestRereading)
      begun = lineBegun(from, target - 1);
    int64_t taken = -1;
    walkRecords(
        from, to, belowStart, [&](int64_t start) { taken = start; }, begun ? &*begun : nullptr);
    if (taken >= 0) return {taken + 1, target};
    if (from == 0) return {1, target};
    // Whether a record begins at `from` the next walk tells, which reads the line before it.
    to = from;
    belowStart = true;
  }
}

// The end of the data: where the count found it once it is done; before, the first 0x1A in the
// file's last endOfDataWindow bytes, where a catalog written by older systems carries its
// end-of-file byte, or the file's end. Found once for the catalog's length, so that Last reads
// only around the last record after that.
int64_t dataEndOffset() {
  // The count has read the whole file, and found its first 0x1A wherever it stands.
  if (const int64_t counted = countedDataEnd(); counted >= 0) return counted;
  if (dataEndFor == fileLength) return dataEnd;
  const int64_t low = std::max<int64_t>(0, fileLength - endOfDataWindow);
  std::string bytes(static_cast<std::size_t>(fileLength - low), '\0');
  bytes.resize(readBytesAt(low, bytes.data(), bytes.size()));
  const void* stop = std::memchr(bytes.data(), endOfData, bytes.size());
  dataEnd = stop == nullptr ? low + static_cast<int64_t>(bytes.size())
                            : low + (static_cast<const char*>(stop) - bytes.data());
  dataEndFor = fileLength;
  return dataEnd;
}

}  // namespace

StepBack recordStartBefore(int64_t start) { return stepBackFrom(start - 1); }

StepBack lastRecordStart() { return stepBackFrom(dataEndOffset()); }
