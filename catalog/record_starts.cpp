#include "catalog/record_starts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "catalog/records.h"
#include "platform/data_file/catalog_file.h"

namespace {

// The most bytes one read of a walk takes, so that a walk over a long stretch keeps memory flat.
constexpr std::size_t walkChunk = 64 * 1024;

// Splits the lines of [from, to), `from` a line start and `to` a line start or the end of the
// data, and calls onRecord(start) in order for each record that begins after `from`: after each
// marker line, but at `to` only when `recordAtTo` says a record begins there.
template <class OnRecord>
void walkRecords(int64_t from, int64_t to, bool recordAtTo, OnRecord onRecord) {
  // The walk reads past a 0x1A: Last looks for the end of the data itself.
  LineSplitter split{catalogFile.lineFeedEnds, false};
  RecordAssembler record;
  bool first = true;
  int64_t lineStart = from;
  std::string text;
  const auto takeLine = [&](int64_t next) {
    assembleLine(record, text);
    if (openedRecord(record) && !first) onRecord(lineStart);
    first = false;
    lineStart = next;
    text.clear();
    startLine(split);
  };
  std::string bytes;
  int64_t at = from;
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

// Steps back from the record boundary `to` (0-based) in strides, each reading the lines from a
// line start at or before its target up to where the stride before began, to the nearest record
// that begins before `to`, or to byte 1 when the strides reach it first.
StepBack stepBackFrom(int64_t to) {
  int64_t target = to + 1;
  bool belowStart = false;  // `to` is where a stride began, so a record there counts
  for (;;) {
    // At least a stride below where the last stride began reading.
    target = std::min(target, to + 1) - backwardStride;
    const int64_t from = lineStartAtOrBefore(target - 1, catalogFile.lineFeedEnds, readBytesAt);
    int64_t taken = -1;
    walkRecords(from, to, belowStart, [&](int64_t start) { taken = start; });
    if (taken >= 0) return {taken + 1, target};
    if (from == 0) return {1, target};
    // Whether a record begins at `from` the next walk tells, which reads the line before it.
    to = from;
    belowStart = true;
  }
}

// The end of the data: the first 0x1A in the file's last endOfDataWindow bytes, where a catalog
// written by older systems carries its end-of-file byte, or the file's end. Found once for the
// catalog's length, so that Last reads only around the last record after that.
int64_t dataEndOffset() {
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
