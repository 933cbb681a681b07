#include "catalog/navigation.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "catalog/records.h"
#include "platform/catalog_file.h"
#include "platform/console.h"
#include "screens/catalog_form.h"

namespace {

// The most bytes one read of a walk takes, so that a walk over a long stretch keeps memory flat.
constexpr std::size_t walkChunk = 64 * 1024;
// The first read of a look back for a line start; each further one doubles, up to walkChunk.
constexpr std::size_t firstLookBack = 512;

// ---------------------------------------------------------------------------------------------
// Lines from raw bytes
//
// Where lines begin depends on the bytes before: with CR line ends a CR is text when the text
// byte before it in its line is an LF, and an LF right after a line-ending CR goes with it, so in
// a run such as LF CR LF CR every CR's part follows from the one before. A CR whose nearest byte
// before it that is not NUL is no LF (or that has none) ends a line whatever came earlier: the
// LF rule cannot apply to it. So a line start found right after such a CR is exact, and splitting
// onwards from it with readLine's own rules gives exactly the lines that reading from byte 1
// gives. With LF line ends every LF ends a line, and the line after it is as exact.

// Splits bytes into lines as readLine does, fed in order from a line start on.
struct LineSplitter {
  bool lineFeedEnds = false;
  int64_t lineStart = 0;
  std::string text;                    // NULs dropped; cut to textLimit bytes as readLine cuts it
  bool afterLineFeed = false;          // CR line ends: the last text byte is an LF
  bool endedAtCarriageReturn = false;  // CR line ends: the line ended at the byte before, and an
                                       // LF at the next byte goes with it
  bool carriageReturnHeld = false;     // LF line ends: a CR waits, dropped when an LF comes next
};

void addText(LineSplitter& split, char byte) {
  if (split.text.size() < textLimit) split.text += byte;
}

// Hands the line that ends before `next` to onLine(start, next, text) and starts the next line.
template <class OnLine>
void endLine(LineSplitter& split, int64_t next, OnLine& onLine) {
  onLine(split.lineStart, next, split.text);
  split.lineStart = next;
  split.text.clear();
  split.afterLineFeed = false;
  split.endedAtCarriageReturn = false;
  split.carriageReturnHeld = false;
}

// Feeds `count` bytes that stand at 0-based `offset`, the bytes fed before having ended there.
template <class OnLine>
void feedBytes(LineSplitter& split, int64_t offset, const char* bytes, std::size_t count,
               OnLine& onLine) {
  for (std::size_t i = 0; i < count; ++i) {
    const char byte = bytes[i];
    const int64_t at = offset + static_cast<int64_t>(i);
    if (split.lineFeedEnds) {
      if (byte == '\n') {
        endLine(split, at + 1, onLine);
        continue;
      }
      if (byte == '\0') continue;
      if (split.carriageReturnHeld) addText(split, '\r');
      split.carriageReturnHeld = byte == '\r';
      if (!split.carriageReturnHeld) addText(split, byte);
      continue;
    }
    if (split.endedAtCarriageReturn) {
      if (byte == '\n') {
        endLine(split, at + 1, onLine);
        continue;
      }
      endLine(split, at, onLine);
    }
    if (byte == '\0') continue;
    if (byte == '\r' && !split.afterLineFeed) {
      split.endedAtCarriageReturn = true;
      continue;
    }
    split.afterLineFeed = byte == '\n';
    addText(split, byte);
  }
}

// The data ends at `end`: hands on the line that ends there, if any.
template <class OnLine>
void finishLines(LineSplitter& split, int64_t end, OnLine& onLine) {
  if (split.carriageReturnHeld) addText(split, '\r');
  if (split.endedAtCarriageReturn || split.lineStart < end) endLine(split, end, onLine);
}

// The latest line start at or before 0-based `target` that is certain without the bytes before
// it (see above), or 0. Reads backwards from `target` until it finds one.
int64_t lineStartAtOrBefore(int64_t target) {
  if (target <= 0) return 0;
  const bool lineFeedEnds = catalogFile.lineFeedEnds;
  std::string bytes;
  std::size_t chunk = firstLookBack;
  int64_t high = target;  // bytes from here on have been looked at
  // A CR above whose part waits for the nearest byte before it that is not NUL, and the byte
  // right after that CR.
  int64_t waiting = -1;
  char afterWaiting = 0;
  const auto startAfter = [](int64_t carriageReturn, char after) {
    return carriageReturn + 1 + (after == '\n' ? 1 : 0);
  };
  while (high > 0) {
    const int64_t low = std::max<int64_t>(0, high - static_cast<int64_t>(chunk));
    // One byte more than the bytes looked at now: the byte after a CR at high - 1.
    bytes.resize(static_cast<std::size_t>(high - low) + 1);
    bytes.resize(readBytesAt(low, bytes.data(), bytes.size()));
    if (bytes.empty()) return 0;  // the file was cut short below target
    for (int64_t at = std::min<int64_t>(high, low + static_cast<int64_t>(bytes.size())) - 1;
         at >= low; --at) {
      const char byte = bytes[static_cast<std::size_t>(at - low)];
      const char after = at + 1 - low < static_cast<int64_t>(bytes.size())
                             ? bytes[static_cast<std::size_t>(at + 1 - low)]
                             : '\0';
      if (lineFeedEnds) {
        if (byte == '\n') return at + 1;
        continue;
      }
      if (byte == '\0') continue;
      if (waiting >= 0 && byte != '\n' && startAfter(waiting, afterWaiting) <= target)
        return startAfter(waiting, afterWaiting);
      waiting = -1;
      if (byte == '\r') {
        waiting = at;
        afterWaiting = after;
      }
    }
    high = low;
    chunk = std::min(2 * chunk, walkChunk);
  }
  if (waiting >= 0 && startAfter(waiting, afterWaiting) <= target)
    return startAfter(waiting, afterWaiting);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Records from lines

// Splits the lines of [from, to), `from` a line start and `to` a line start or the end of the
// data, and calls onRecord(start, imageName) in order for each record that begins after `from`:
// after each marker line, but at `to` only when nameAtTo gives the image name of a record there.
// Returns the image name that a record beginning at `from` has.
template <class OnRecord>
std::string walkRecords(int64_t from, int64_t to, const std::string* nameAtTo, OnRecord onRecord) {
  LineSplitter split;
  split.lineFeedEnds = catalogFile.lineFeedEnds;
  split.lineStart = from;
  bool first = true;
  bool afterMarker = false;
  int64_t lastEnd = from;
  std::string nameAtFrom;
  const std::string noName;  // a record that begins with its marker line shows an empty name
  auto onLine = [&](int64_t start, int64_t next, const std::string& text) {
    const bool marker = isMarkerLine(text);
    const std::string& name = marker ? noName : text;
    if (first)
      nameAtFrom = name;
    else if (afterMarker)
      onRecord(start, name);
    first = false;
    afterMarker = marker;
    lastEnd = next;
  };
  std::string bytes;
  int64_t at = from;
  while (at < to) {
    bytes.resize(static_cast<std::size_t>(std::min<int64_t>(to - at, walkChunk)));
    const std::size_t got = readBytesAt(at, bytes.data(), bytes.size());
    feedBytes(split, at, bytes.data(), got, onLine);
    at += static_cast<int64_t>(got);
    if (got < bytes.size()) break;  // the file was cut short: its data ends here
  }
  finishLines(split, at, onLine);
  if (afterMarker && nameAtTo != nullptr && lastEnd == to) onRecord(to, *nameAtTo);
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
    const int64_t from = lineStartAtOrBefore(seekTarget - 1);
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
