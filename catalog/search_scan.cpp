#include "catalog/search_scan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalog/records.h"
#include "platform/catalog_file.h"

namespace {

constexpr int64_t noPosition = -1;
constexpr int64_t farAway = std::numeric_limits<int64_t>::max();

// ---------------------------------------------------------------------------------------------
// Line by line

// True when the upper-case copy of `line` holds `text`. An empty line holds nothing. `upper` is
// the copy's storage, kept by the caller so that lines do not allocate one each.
bool lineHolds(std::string_view line, std::string_view text, std::string& upper) {
  if (line.empty()) return false;
  upper.assign(line);
  for (char& c : upper) c = upperCase(c);
  return upper.find(text) != std::string::npos;
}

enum class LinesEnd { found, notFound, recordEnd };

// The search's own loop, from the reading position, which it takes as the start of a record:
// test for the end, read a line, search it, then close the record at a marker line or store the
// line by its number. Returns recordEnd after the first marker line without a hit that ends
// past the 0-based offset `stopAfter`; the record state there is what it would be had the scan
// gone on.
LinesEnd scanLines(std::string_view text, int64_t stopAfter) {
  std::string upper;
  int lineNumber = 1;
  bool hit = false;
  for (;;) {
    if (atEnd()) return LinesEnd::notFound;
    std::string line = readLine();
    if (!hit) hit = lineHolds(line, text, upper);
    if (isMarkerLine(line)) {
      if (hit) return LinesEnd::found;
      clearRecord();
      lineNumber = 1;
      if (tellPosition() - 1 > stopAfter) return LinesEnd::recordEnd;
      continue;
    }
    storeRecordLine(lineNumber, std::move(line));
    // Lines past the eleventh are all alike to the store, so the count stops at 12 and a record
    // of any length cannot overflow it.
    if (lineNumber < 12) ++lineNumber;
  }
}

// ---------------------------------------------------------------------------------------------
// Whole blocks
//
// Where a stretch of the file holds no NUL, no 0x1A and no CR that follows a text LF, every CR
// ends a line and takes an LF right after it along, so lines begin exactly after a CR or a CR LF.
// The search text holds no CR, LF or NUL, so it occurs in a line exactly where it occurs in the
// bytes, letters a to z folded. The block scan therefore searches the bytes whole for the text
// and for the apostrophes that may begin marker lines, and keeps only the record boundaries:
// the start of the record being passed and the start of the last record that had a line 1.
//
// When it meets a hit, or something it cannot follow exactly (a NUL, a 0x1A, a CR after a text
// LF, a run of bytes without CR long enough to hold a line over textLimit), it goes back to the
// start of the last record with a line 1 (or to the point where the record state is known) and
// reads on line by line with scanLines, which stores the record found exactly as the search does,
// or raises the same error at the same line. After a stretch read line by line it carries on
// over whole blocks from the next record boundary.

// The longest text searched over whole blocks; a longer one is searched line by line.
constexpr std::size_t longestBlockText = 1024;
// The look-ahead that the rest of a hit and the vector loads need. With the default, which holds
// a marker line of up to textLimit bytes too, the end of every marker line is known.
constexpr std::size_t shortestLookAhead = longestBlockText + 128;
static_assert(ScanSizes{}.lookAhead > textLimit + 2);
// Zero bytes after the data held, for the vector loads and the compare of a text that reach past
// the file's end.
constexpr std::size_t padding = longestBlockText + 128;
// A run of this many bytes from one CR to the next may hold a line over textLimit.
constexpr int64_t longestCarriageReturnGap = static_cast<int64_t>(textLimit) + 1;

constexpr int blockWidth = 64;  // bytes per mask word

// The first and last byte of the text as the block search compares them: a letter is compared
// with the bit 0x20 set on both sides, so A and a both match it; other bytes compare exactly.
struct Pattern {
  bool matchable;  // false when no line can hold the text; then no hit is ever looked for
  std::size_t length;
  unsigned char first, firstFold;
  unsigned char last, lastFold;
};

Pattern patternOf(std::string_view text) {
  Pattern pattern{true, text.size(), 0, 0, 0, 0};
  for (const char c : text)
    if (c == endOfData || (c >= 'a' && c <= 'z')) pattern.matchable = false;
  if (!pattern.matchable) {
    // Compares with NUL, whose bytes are looked at anyway.
    pattern.length = 1;
    return pattern;
  }
  const auto fold = [](char c) -> unsigned char { return c >= 'A' && c <= 'Z' ? 0x20 : 0; };
  pattern.firstFold = fold(text.front());
  pattern.first = static_cast<unsigned char>(text.front()) | pattern.firstFold;
  pattern.lastFold = fold(text.back());
  pattern.last = static_cast<unsigned char>(text.back()) | pattern.lastFold;
  return pattern;
}

// One bit per byte of a 64-byte block, bit i for byte i.
struct BlockMasks {
  uint64_t events;           // a possible hit, an apostrophe, a NUL or a 0x1A
  uint64_t lineFeeds;        // LF
  uint64_t carriageReturns;  // CR
};

#if defined(__SSE2__)

BlockMasks blockMasks(const unsigned char* bytes, const Pattern& pattern) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(pattern.first));
  const __m128i firstFold = _mm_set1_epi8(static_cast<char>(pattern.firstFold));
  const __m128i last = _mm_set1_epi8(static_cast<char>(pattern.last));
  const __m128i lastFold = _mm_set1_epi8(static_cast<char>(pattern.lastFold));
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i nul = _mm_setzero_si128();
  const __m128i stop = _mm_set1_epi8(endOfData);
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  BlockMasks masks{0, 0, 0};
  for (int part = 0; part < blockWidth / 16; ++part) {
    const unsigned char* at = bytes + part * 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + pattern.length - 1));
    const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v, firstFold), first),
                                      _mm_cmpeq_epi8(_mm_or_si128(w, lastFold), last));
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, apostrophe),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, stop)));
    const int shift = part * 16;
    masks.events |= static_cast<uint64_t>(
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(hit, special))))
                    << shift;
    masks.lineFeeds |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineFeed))))
        << shift;
    masks.carriageReturns |= static_cast<uint64_t>(static_cast<uint32_t>(
                                 _mm_movemask_epi8(_mm_cmpeq_epi8(v, carriageReturn))))
                             << shift;
  }
  return masks;
}

#else

BlockMasks blockMasks(const unsigned char* bytes, const Pattern& pattern) {
  BlockMasks masks{0, 0, 0};
  for (int i = 0; i < blockWidth; ++i) {
    const unsigned char c = bytes[i];
    const bool hit = (c | pattern.firstFold) == pattern.first &&
                     (bytes[i + pattern.length - 1] | pattern.lastFold) == pattern.last;
    const uint64_t bit = uint64_t{1} << i;
    if (hit || c == '\'' || c == 0 || c == static_cast<unsigned char>(endOfData))
      masks.events |= bit;
    if (c == '\n') masks.lineFeeds |= bit;
    if (c == '\r') masks.carriageReturns |= bit;
  }
  return masks;
}

#endif

struct BlockScan {
  std::string_view text;
  Pattern pattern;
  std::size_t lookAhead;                // bytes held past the bytes searched
  std::size_t capacity;                 // bytes the buffer holds, padding not counted
  std::unique_ptr<unsigned char[]> buffer;  // file bytes from bufferBase on, then zero padding
  int64_t bufferBase = 0;               // 0-based file offset of buffer[0]
  int64_t bufferEnd = 0;                // file offset after the last byte held
  bool fileEndHeld = false;             // bufferEnd is the end of the file
  int64_t regionStart = 0;              // where the whole-block search began; bytes before it
                                        // are not looked at, as readLine does not look back
  int64_t safePoint = 0;                // the record state there is the line by line scan's
  int64_t lastLine1Start = noPosition;  // start of the last closed record whose line 1 is no
                                        // marker line
  int64_t recordStart = 0;              // start of the record being passed; farAway while the
                                        // end of its marker line lies past the bytes held
  int64_t lastCarriageReturn = -1;      // offset of the last CR passed
  bool hitPending = false;              // the record being passed holds the text
};

// What became of the search of a stretch.
struct Step {
  enum Kind { carryOn, found, notFound, resume } kind;
  int64_t resumeAt = 0;  // for resume: a record start, the reading position there
};

unsigned char byteAt(const BlockScan& scan, int64_t offset) {
  return scan.buffer[static_cast<std::size_t>(offset - scan.bufferBase)];
}

const unsigned char* bytesAt(const BlockScan& scan, int64_t offset) {
  return scan.buffer.get() + (offset - scan.bufferBase);
}

// Starts the whole-block search afresh at `position`, a record start where the record state is
// the line by line scan's.
void startRegion(BlockScan& scan, int64_t position) {
  scan.regionStart = position;
  scan.safePoint = position;
  scan.lastLine1Start = noPosition;
  scan.recordStart = position;
  scan.lastCarriageReturn = position - 1;
  scan.hitPending = false;
}

void zeroPadding(BlockScan& scan) {
  const auto held = static_cast<std::size_t>(scan.bufferEnd - scan.bufferBase);
  std::memset(scan.buffer.get() + held, 0, padding);
}

// Fills the buffer with the file from `position` on.
void loadFrom(BlockScan& scan, int64_t position) {
  char* into = reinterpret_cast<char*>(scan.buffer.get());
  const std::size_t got = readBytesAt(position, into, scan.capacity);
  scan.bufferBase = position;
  scan.bufferEnd = position + static_cast<int64_t>(got);
  scan.fileEndHeld = got < scan.capacity;
  zeroPadding(scan);
}

// Moves on to the bytes after `searchedTo`: keeps what follows it and the two bytes before it
// (the line-start test looks back two bytes), and reads the rest of the buffer.
void advance(BlockScan& scan, int64_t searchedTo) {
  const int64_t keepFrom = std::max(searchedTo - 2, scan.bufferBase);
  const auto kept = static_cast<std::size_t>(scan.bufferEnd - keepFrom);
  std::memmove(scan.buffer.get(), bytesAt(scan, keepFrom), kept);
  scan.bufferBase = keepFrom;
  char* into = reinterpret_cast<char*>(scan.buffer.get()) + kept;
  const std::size_t wanted = scan.capacity - kept;
  const std::size_t got = readBytesAt(scan.bufferEnd, into, wanted);
  scan.bufferEnd += static_cast<int64_t>(got);
  scan.fileEndHeld = got < wanted;
  zeroPadding(scan);
}

// True when a line begins at `offset`: at the region's start, after a CR, or after a CR LF.
bool lineStartsAt(const BlockScan& scan, int64_t offset) {
  if (offset == scan.regionStart) return true;
  const unsigned char before = byteAt(scan, offset - 1);
  if (before == '\r') return true;
  return before == '\n' && offset - 2 >= scan.regionStart && byteAt(scan, offset - 2) == '\r';
}

// True when a marker line begins at `offset`, which holds an apostrophe.
bool markerLineAt(const BlockScan& scan, int64_t offset) {
  return lineStartsAt(scan, offset) && upperCase(static_cast<char>(byteAt(scan, offset + 1))) ==
                                           recordMarker[1] &&
         upperCase(static_cast<char>(byteAt(scan, offset + 2))) == recordMarker[2];
}

// The start of the line after the one at `offset`, or farAway when its end is not held.
int64_t nextLineStart(const BlockScan& scan, int64_t offset) {
  const auto left = static_cast<std::size_t>(scan.bufferEnd - offset);
  const void* found = std::memchr(bytesAt(scan, offset), '\r', left);
  if (found == nullptr) return scan.fileEndHeld ? scan.bufferEnd : farAway;
  const int64_t carriageReturn =
      offset + (static_cast<const unsigned char*>(found) - bytesAt(scan, offset));
  if (carriageReturn + 1 < scan.bufferEnd)
    return carriageReturn + 1 + (byteAt(scan, carriageReturn + 1) == '\n' ? 1 : 0);
  return scan.fileEndHeld ? carriageReturn + 1 : farAway;
}

// True when the text stands at `offset`, letters a to z folded.
bool textAt(const BlockScan& scan, int64_t offset) {
  if (offset + static_cast<int64_t>(scan.text.size()) > scan.bufferEnd) return false;
  const unsigned char* bytes = bytesAt(scan, offset);
  for (std::size_t i = 0; i < scan.text.size(); ++i)
    if (upperCase(static_cast<char>(bytes[i])) != scan.text[i]) return false;
  return true;
}

// Reads line by line from the last point whose record state is known exactly: the start of the
// last record with a line 1, whose line 1 sets recordPosition again, or else the safe point.
Step readLineByLine(BlockScan& scan, int64_t stopAfter) {
  const int64_t from =
      scan.lastLine1Start != noPosition ? scan.lastLine1Start : scan.safePoint;
  seekPosition(from + 1);
  if (from != scan.safePoint) clearRecord();
  switch (scanLines(scan.text, stopAfter)) {
    case LinesEnd::found: return {Step::found};
    case LinesEnd::notFound: return {Step::notFound};
    case LinesEnd::recordEnd: break;
  }
  return {Step::resume, tellPosition() - 1};
}

// Something at `offset` that the whole-block search cannot follow: the records around it are
// read line by line, on to the first record boundary past it.
Step cannotFollow(BlockScan& scan, int64_t offset) {
  return readLineByLine(scan, scan.hitPending ? farAway : offset);
}

Step markerLine(BlockScan& scan, int64_t offset) {
  if (scan.hitPending) return readLineByLine(scan, farAway);
  // The marker line before ended past the bytes held then, so where the record between began is
  // not known (with the default look-ahead, only a line over textLimit gets here).
  if (scan.recordStart == farAway) return cannotFollow(scan, offset);
  if (offset > scan.recordStart) scan.lastLine1Start = scan.recordStart;
  scan.recordStart = nextLineStart(scan, offset);
  return {Step::carryOn};
}

Step hitAt(BlockScan& scan, int64_t offset) {
  // A hit in the record being passed waits for the marker line that closes it: a hit after the
  // last marker line of the file does not count, and needs no reading line by line.
  if (offset >= scan.recordStart) {
    scan.hitPending = true;
    return {Step::carryOn};
  }
  // A hit in the marker line just passed: that line closes the record found.
  return readLineByLine(scan, farAway);
}

// Searches [from, to) of the bytes held, block by block, events in the order of their offsets.
Step searchStretch(BlockScan& scan, int64_t from, int64_t to) {
  for (int64_t block = from; block < to; block += blockWidth) {
    const unsigned char* bytes = bytesAt(scan, block);
    const uint64_t own = to - block >= blockWidth ? ~uint64_t{0}
                                                  : (uint64_t{1} << (to - block)) - 1;
    const BlockMasks masks = blockMasks(bytes, scan.pattern);
    const uint64_t carriageReturns = masks.carriageReturns;
    const uint64_t afterCarriageReturn =
        (carriageReturns << 1) | (block > scan.regionStart && bytes[-1] == '\r' ? 1 : 0);
    const uint64_t beforeCarriageReturn =
        (carriageReturns >> 1) | (bytes[blockWidth] == '\r' ? uint64_t{1} << 63 : 0);
    // An LF that is text (not the LF of a CR LF) followed by a CR, which is then text as well.
    const uint64_t textCarriageReturns = masks.lineFeeds & ~afterCarriageReturn & beforeCarriageReturn;
    uint64_t events = (masks.events | textCarriageReturns) & own;
    const uint64_t ownCarriageReturns = carriageReturns & own;

    const int64_t gapEnd = ownCarriageReturns != 0
                               ? block + __builtin_ctzll(ownCarriageReturns)
                               : std::min(block + blockWidth, to);
    if (gapEnd - scan.lastCarriageReturn > longestCarriageReturnGap)
      return cannotFollow(scan, block);

    while (events != 0) {
      const int bit = __builtin_ctzll(events);
      events &= events - 1;
      const int64_t offset = block + bit;
      const unsigned char c = bytes[bit];
      if (c == 0 || c == static_cast<unsigned char>(endOfData) || c == '\n')
        return cannotFollow(scan, offset);
      if (c == '\'' && markerLineAt(scan, offset)) {
        const Step step = markerLine(scan, offset);
        if (step.kind != Step::carryOn) return step;
      }
      if (scan.pattern.matchable && !scan.hitPending && textAt(scan, offset)) {
        const Step step = hitAt(scan, offset);
        if (step.kind != Step::carryOn) return step;
      }
    }
    if (ownCarriageReturns != 0)
      scan.lastCarriageReturn = block + 63 - __builtin_clzll(ownCarriageReturns);
  }
  return {Step::carryOn};
}

// The end of the file came in the whole-block search: nothing found. recordPosition is set as
// the last line 1 read would have set it, and the file is left at its end.
ScanEnd endOfFile(BlockScan& scan) {
  // Where a marker line's end was never held, the record after it is not known: read it.
  if (scan.recordStart == farAway) {
    const Step step = readLineByLine(scan, farAway);
    return step.kind == Step::found ? ScanEnd::found : ScanEnd::notFound;
  }
  const int64_t fileEnd = scan.bufferEnd;
  const int64_t line1 = scan.recordStart < fileEnd ? scan.recordStart : scan.lastLine1Start;
  if (line1 != noPosition) {
    seekPosition(line1 + 1);
    readLine();
    recordPosition = static_cast<float>(tellPosition());
  }
  seekPosition(fileEnd + 1);
  return ScanEnd::notFound;
}

}  // namespace

ScanEnd scanLineByLine(std::string_view text) {
  return scanLines(text, farAway) == LinesEnd::found ? ScanEnd::found : ScanEnd::notFound;
}

ScanEnd scanForText(std::string_view text, ScanSizes sizes) {
  if (atEnd()) return ScanEnd::notFound;
  // Texts the bytes cannot be searched for whole: none is typed at the Find prompt.
  const bool lineBound = text.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos;
  if (text.empty() || text.size() > longestBlockText || lineBound) return scanLineByLine(text);

  BlockScan scan;
  scan.text = text;
  scan.pattern = patternOf(text);
  scan.lookAhead = std::max(sizes.lookAhead, shortestLookAhead);
  scan.capacity = 2 + std::max<std::size_t>(sizes.blockBytes, 1) + scan.lookAhead;
  // Not zeroed: only the bytes read and the padding after them are ever looked at.
  scan.buffer.reset(new unsigned char[scan.capacity + padding]);

  int64_t position = tellPosition() - 1;
  startRegion(scan, position);
  loadFrom(scan, position);
  for (;;) {
    const int64_t searchEnd =
        scan.fileEndHeld ? scan.bufferEnd : scan.bufferEnd - static_cast<int64_t>(scan.lookAhead);
    const Step step = searchStretch(scan, position, searchEnd);
    switch (step.kind) {
      case Step::found: return ScanEnd::found;
      case Step::notFound: return ScanEnd::notFound;
      case Step::resume:
        position = step.resumeAt;
        startRegion(scan, position);
        if (position >= searchEnd) loadFrom(scan, position);
        continue;
      case Step::carryOn: break;
    }
    if (scan.fileEndHeld) return endOfFile(scan);
    position = searchEnd;
    advance(scan, searchEnd);
  }
}
