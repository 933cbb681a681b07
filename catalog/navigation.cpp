#include "catalog/navigation.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "catalog/records.h"
#include "platform/console/console.h"
#include "platform/data_file/catalog_file.h"
#include "screens/catalog_form.h"

namespace {

// The most bytes one read of a walk takes, so that a walk over a long stretch keeps memory flat.
constexpr std::size_t walkChunk = 64 * 1024;

// ---------------------------------------------------------------------------------------------
// Records from lines

// Splits the lines of [from, to), `from` a line start and `to` a line start or the end of the
// data, and calls onRecord(start, imageName) in order for each record that begins after `from`:
// after each marker line, but at `to` only when nameAtTo gives the image name of a record there.
// Returns the image name that a record beginning at `from` has.
template <class OnRecord>
std::string walkRecords(int64_t from, int64_t to, const std::string* nameAtTo, OnRecord onRecord) {
  // The walk reads past a 0x1A: Last looks for the end of the data itself.
  LineSplitter split{catalogFile.lineFeedEnds, false};
  RecordAssembler record;
  bool first = true;
  int64_t lineStart = from;
  std::string nameAtFrom;
  std::string text;
  const auto takeLine = [&](int64_t next) {
    const int64_t lineNumber = assembleLine(record, text);
    if (openedRecord(record)) {
      static const std::string noName;  // a record that begins with its marker line shows none
      const std::string& name = lineNumber == 0 ? noName : text;
      if (first)
        nameAtFrom = name;
      else
        onRecord(lineStart, name);
    }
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
  if (record.complete && record.closed && nameAtTo != nullptr && lineStart == to)
    onRecord(to, *nameAtTo);
  return nameAtFrom;
}

// Steps back from the record boundary `to` (0-based) in strides, each reading the lines from a
// line start at or before its target up to where the stride before began, and returns the start
// of the nearest record before `to` whose image name accept(name) takes; -1 when the strides
// reached byte 1 without one.
template <class Accept>
int64_t stepBackFrom(int64_t to, Accept accept) {
  seekTarget = to + 1;
  std::string nameAtTo;
  bool belowStart = false;  // `to` is where a stride began, so a record there counts
  for (;;) {
    // At least a stride below where the last stride began reading.
    seekTarget = std::min(seekTarget, to + 1) - backwardStride;
    const int64_t from = lineStartAtOrBefore(seekTarget - 1, catalogFile.lineFeedEnds, readBytesAt);
    int64_t taken = -1;
    std::string nameAtFrom = walkRecords(from, to, belowStart ? &nameAtTo : nullptr,
                                         [&](int64_t start, const std::string& name) {
                                           if (accept(name)) taken = start;
                                         });
    if (taken >= 0) return taken;
    if (from == 0) return -1;
    to = from;
    nameAtTo = std::move(nameAtFrom);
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

// Reads the record that begins at 0-based `start` into the emptied record, leaving the file
// behind it.
void readRecordAt(int64_t start) {
  seekPosition(start + 1);
  clearRecord();
  readRecord();
}

}  // namespace

void showNextRecord() {
  clearRecord();
  readRecord();
  showRecord();
}

void showFirstRecord() {
  readRecordAt(0);
  showRecord();
}

void showPreviousRecord() {
  if (recordStart <= 1) {
    beep();
    return;
  }
  savedImageName = currentRecord.imageName;
  const int64_t found =
      stepBackFrom(recordStart - 1, [](const std::string& name) { return name != savedImageName; });
  readRecordAt(std::max<int64_t>(found, 0));
  if (found < 0) beep();
  showRecord();
}

void showLastRecord() {
  fileLength = fileSize();  // records appended since start-up are reached too
  const int64_t found = stepBackFrom(dataEndOffset(), [](const std::string&) { return true; });
  readRecordAt(std::max<int64_t>(found, 0));
  showRecord();
}
