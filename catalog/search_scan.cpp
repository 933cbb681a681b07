#include "catalog/search_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/vectors.h"

#if VELMAR_SSE2
#include <emmintrin.h>
#endif
#if VELMAR_AVX2
#include <immintrin.h>
#endif

#include "catalog/records.h"
#include "platform/data_file/catalog_file.h"

namespace {

constexpr int64_t noPosition = -1;
constexpr int64_t farAway = std::numeric_limits<int64_t>::max();

// ---------------------------------------------------------------------------------------------
// Line by line

enum class LinesEnd { found, notFound, recordEnd };

// Record by record from the reading position, which it takes as the start of a record, each
// line searched (the marker line too) and stored by its number. Returns recordEnd after the first
// marker line without a hit that ends past the 0-based offset `stopAfter`; the record state
// there is what it would be had the scan gone on.
LinesEnd scanLines(std::string_view text, int64_t stopAfter) {
  std::string upper;
  for (;;) {
    if (atEnd()) return LinesEnd::notFound;
    bool hit = false;
    const RecordRead read = readRecordWith(
        catalogFile.reading, tellPosition(), &currentRecord,
        [&](const RecordLine& line) { hit = hit || lineHoldsText(line.text, text, upper); });
    recordStart = read.start;
    if (read.line1End != 0) recordPosition = read.line1End;
    recordHasMoreLines = recordHasMoreLines || read.moreLines;
    if (!read.closed) return LinesEnd::notFound;
    if (hit) return LinesEnd::found;
    clearRecord();
    if (read.end - 1 > stopAfter) return LinesEnd::recordEnd;
  }
}

// ---------------------------------------------------------------------------------------------
// Whole blocks
//
// In a plain stretch of the file (PlainStretch, line_splitter.h) lines begin exactly after a
// one-byte line end, called the line end below. The search text holds no CR, LF or NUL, so it
// occurs in a line exactly where it occurs in the bytes, letters folded by upperCase. The block
// scan therefore searches the bytes whole for the text and for the bytes that end a plain stretch
// (a NUL, a 0x1A, the two bytes that break one), and a run of bytes without a line end long enough
// to hold a line over textLimit. Nothing else is looked at on the way, not even marker lines.
//
// When it meets one of these, it looks back from there for the record boundaries: the start of
// the last record with a line 1 (a line 1 that is no marker line), found from the marker line
// before it; or else the region's start, where the record state is the line by line scan's. From
// there it reads line by line with scanLines, which stores the record found exactly as the
// search does, or raises the same error at the same line (lines over textLimit are cut there as
// readLine cuts them), and after a stretch read line by line
// it carries on over whole blocks from the next record boundary. A hit in a line that is no
// marker line is not read at once: the search goes on over whole blocks for the marker line that
// closes its record, since a hit after the last marker line of the file does not count.
//
// Looking back needs the marker line before a record: when the buffer moves on, it keeps the two
// lines before the bytes it searches next, and the start of the last record with a line 1 among
// the bytes it drops, so that looking back never needs a byte it no longer holds.

// The longest text searched over whole blocks; a longer one is searched line by line.
constexpr std::size_t longestBlockText = 1024;
// The look-ahead that the rest of a hit, the first bytes of a marker line and the vector loads
// need.
constexpr std::size_t shortestLookAhead = longestBlockText + 128;
// Zero bytes after the data held, for the vector loads and the compare of a text that reach past
// the file's end.
constexpr std::size_t padding = longestBlockText + 128;
// A run of this many bytes from one line end to the next may hold a line over textLimit, which
// is searched as readLine cuts it.
constexpr int64_t longestLineEndGap = static_cast<int64_t>(textLimit) + 1;

constexpr int blockWidth = 64;  // bytes per mask word

// The most bytes kept behind the bytes searched next: two whole lines (the run from one line end to
// the next is never longer, or the search reads line by line) and the bytes around them.
constexpr int64_t keptBehind = 2 * longestLineEndGap + 2 * blockWidth;

using PatternByte = FoldedByte;

// The first and last byte of the text as the block search compares them.
struct Pattern {
  bool matchable;  // false when no line can hold the text; then no hit is ever looked for
  bool twoForms;   // the first or last byte is a capital with an accent, whose `other` counts
  std::size_t length;
  PatternByte first, last;
};

Pattern patternOf(std::string_view text) {
  Pattern pattern{true, false, text.size(), {0, 0, 0}, {0, 0, 0}};
  // A small letter with a capital is never in an upper-case copy.
  for (const char c : text)
    if (c == endOfData || upperCase(c) != c) pattern.matchable = false;
  if (!pattern.matchable) {
    // Compares with NUL, whose bytes are looked at anyway.
    pattern.length = 1;
    return pattern;
  }
  pattern.first = foldedByteOf(text.front());
  pattern.last = foldedByteOf(text.back());
  pattern.twoForms =
      pattern.first.other != pattern.first.value || pattern.last.other != pattern.last.value;
  return pattern;
}

// What is searched for while a hit waits for the marker line that closes its record: the
// apostrophes that may begin one.
constexpr Pattern apostrophes{true, false, 1, {'\'', 0, '\''}, {'\'', 0, '\''}};

// How the file's lines end, as the block masks look for it: the plain stretches of the file's
// line-end mode (line_splitter.h).
using LineEnds = PlainStretch;

// One bit per byte of a 64-byte block, bit i for byte i.
struct BlockMasks {
  uint64_t events;    // a possible hit, a NUL, a 0x1A, or the two bytes of LineEnds in a row
  uint64_t lineEnds;  // the line end
};

// The masks come in two forms: with `twoForms` the first and last byte are also compared with
// their `other`, which costs two compares more per vector; without, those are left out.
#if VELMAR_SSE2

template <bool twoForms>
BlockMasks blockMasks(const unsigned char* bytes, const Pattern& pattern, const LineEnds& ends) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(pattern.first.value));
  const __m128i firstFold = _mm_set1_epi8(static_cast<char>(pattern.first.fold));
  const __m128i firstOther = _mm_set1_epi8(static_cast<char>(pattern.first.other));
  const __m128i last = _mm_set1_epi8(static_cast<char>(pattern.last.value));
  const __m128i lastFold = _mm_set1_epi8(static_cast<char>(pattern.last.fold));
  const __m128i lastOther = _mm_set1_epi8(static_cast<char>(pattern.last.other));
  const __m128i nul = _mm_setzero_si128();
  const __m128i stop = _mm_set1_epi8(endOfData);
  const __m128i lineEnd = _mm_set1_epi8(static_cast<char>(ends.lineEnd));
  const __m128i breakFirst = _mm_set1_epi8(static_cast<char>(ends.breakFirst));
  const __m128i breakSecond = _mm_set1_epi8(static_cast<char>(ends.breakSecond));
  BlockMasks masks{0, 0};
  for (int part = 0; part < blockWidth / 16; ++part) {
    const unsigned char* at = bytes + part * 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + pattern.length - 1));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    __m128i firstHit = _mm_cmpeq_epi8(_mm_or_si128(v, firstFold), first);
    __m128i lastHit = _mm_cmpeq_epi8(_mm_or_si128(w, lastFold), last);
    if constexpr (twoForms) {
      firstHit = _mm_or_si128(firstHit, _mm_cmpeq_epi8(v, firstOther));
      lastHit = _mm_or_si128(lastHit, _mm_cmpeq_epi8(w, lastOther));
    }
    const __m128i hit = _mm_and_si128(firstHit, lastHit);
    const __m128i lineBreak =
        _mm_and_si128(_mm_cmpeq_epi8(v, breakFirst), _mm_cmpeq_epi8(next, breakSecond));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, stop)), lineBreak);
    const int shift = part * 16;
    masks.events |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(hit, special))))
        << shift;
    masks.lineEnds |=
        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lineEnd))))
        << shift;
  }
  return masks;
}

#elif VELMAR_NEON

template <bool twoForms>
BlockMasks blockMasks(const unsigned char* bytes, const Pattern& pattern, const LineEnds& ends) {
  const uint8x16_t first = vdupq_n_u8(pattern.first.value);
  const uint8x16_t firstFold = vdupq_n_u8(pattern.first.fold);
  const uint8x16_t firstOther = vdupq_n_u8(pattern.first.other);
  const uint8x16_t last = vdupq_n_u8(pattern.last.value);
  const uint8x16_t lastFold = vdupq_n_u8(pattern.last.fold);
  const uint8x16_t lastOther = vdupq_n_u8(pattern.last.other);
  const uint8x16_t nul = vdupq_n_u8(0);
  const uint8x16_t stop = vdupq_n_u8(static_cast<unsigned char>(endOfData));
  const uint8x16_t lineEnd = vdupq_n_u8(ends.lineEnd);
  const uint8x16_t breakFirst = vdupq_n_u8(ends.breakFirst);
  const uint8x16_t breakSecond = vdupq_n_u8(ends.breakSecond);
  // NEON has no movemask: each byte keeps its bit of the eight-byte group it is in, and pairwise
  // additions gather the groups of the four parts into the bytes of one mask word.
  constexpr uint8_t bitOf[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t bits = vld1q_u8(bitOf);
  uint8x16_t events[blockWidth / 16];
  uint8x16_t lineEnds[blockWidth / 16];
  for (int part = 0; part < blockWidth / 16; ++part) {
    const unsigned char* at = bytes + part * 16;
    const uint8x16_t v = vld1q_u8(at);
    const uint8x16_t w = vld1q_u8(at + pattern.length - 1);
    const uint8x16_t next = vld1q_u8(at + 1);
    uint8x16_t firstHit = vceqq_u8(vorrq_u8(v, firstFold), first);
    uint8x16_t lastHit = vceqq_u8(vorrq_u8(w, lastFold), last);
    if constexpr (twoForms) {
      firstHit = vorrq_u8(firstHit, vceqq_u8(v, firstOther));
      lastHit = vorrq_u8(lastHit, vceqq_u8(w, lastOther));
    }
    const uint8x16_t hit = vandq_u8(firstHit, lastHit);
    const uint8x16_t lineBreak = vandq_u8(vceqq_u8(v, breakFirst), vceqq_u8(next, breakSecond));
    const uint8x16_t special = vorrq_u8(vorrq_u8(vceqq_u8(v, nul), vceqq_u8(v, stop)), lineBreak);
    events[part] = vandq_u8(vorrq_u8(hit, special), bits);
    lineEnds[part] = vandq_u8(vceqq_u8(v, lineEnd), bits);
  }
  const uint8x16_t eventBytes =
      vpaddq_u8(vpaddq_u8(events[0], events[1]), vpaddq_u8(events[2], events[3]));
  const uint8x16_t lineEndBytes =
      vpaddq_u8(vpaddq_u8(lineEnds[0], lineEnds[1]), vpaddq_u8(lineEnds[2], lineEnds[3]));
  const uint64x2_t words = vreinterpretq_u64_u8(vpaddq_u8(eventBytes, lineEndBytes));
  return {vgetq_lane_u64(words, 0), vgetq_lane_u64(words, 1)};
}

#else

// Matches a byte as the vectors do.
inline bool matches(unsigned char c, const PatternByte& byte) {
  return (c | byte.fold) == byte.value || c == byte.other;
}

template <bool twoForms>
BlockMasks blockMasks(const unsigned char* bytes, const Pattern& pattern, const LineEnds& ends) {
  BlockMasks masks{0, 0};
  for (int i = 0; i < blockWidth; ++i) {
    const unsigned char c = bytes[i];
    const bool hit =
        matches(c, pattern.first) && matches(bytes[i + pattern.length - 1], pattern.last);
    const uint64_t bit = uint64_t{1} << i;
    if (hit || c == 0 || c == static_cast<unsigned char>(endOfData) ||
        (c == ends.breakFirst && bytes[i + 1] == ends.breakSecond))
      masks.events |= bit;
    if (c == ends.lineEnd) masks.lineEnds |= bit;
  }
  return masks;
}

#endif

#if VELMAR_AVX2

// The same masks 32 bytes to a compare, on processors that have AVX2.
__attribute__((target("avx2"))) inline uint64_t bitsOf(__m256i compared) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(compared)));
}

template <bool twoForms>
__attribute__((target("avx2"))) inline BlockMasks wideBlockMasks(const unsigned char* bytes,
                                                                 const Pattern& pattern,
                                                                 const LineEnds& ends) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern.first.value));
  const __m256i firstFold = _mm256_set1_epi8(static_cast<char>(pattern.first.fold));
  const __m256i firstOther = _mm256_set1_epi8(static_cast<char>(pattern.first.other));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(pattern.last.value));
  const __m256i lastFold = _mm256_set1_epi8(static_cast<char>(pattern.last.fold));
  const __m256i lastOther = _mm256_set1_epi8(static_cast<char>(pattern.last.other));
  const __m256i nul = _mm256_setzero_si256();
  const __m256i stop = _mm256_set1_epi8(endOfData);
  const __m256i lineEnd = _mm256_set1_epi8(static_cast<char>(ends.lineEnd));
  const __m256i breakFirst = _mm256_set1_epi8(static_cast<char>(ends.breakFirst));
  const __m256i breakSecond = _mm256_set1_epi8(static_cast<char>(ends.breakSecond));
  BlockMasks masks{0, 0};
  for (int part = 0; part < blockWidth / 32; ++part) {
    const unsigned char* at = bytes + part * 32;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + pattern.length - 1));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    __m256i firstHit = _mm256_cmpeq_epi8(_mm256_or_si256(v, firstFold), first);
    __m256i lastHit = _mm256_cmpeq_epi8(_mm256_or_si256(w, lastFold), last);
    if constexpr (twoForms) {
      firstHit = _mm256_or_si256(firstHit, _mm256_cmpeq_epi8(v, firstOther));
      lastHit = _mm256_or_si256(lastHit, _mm256_cmpeq_epi8(w, lastOther));
    }
    const __m256i hit = _mm256_and_si256(firstHit, lastHit);
    const __m256i lineBreak =
        _mm256_and_si256(_mm256_cmpeq_epi8(v, breakFirst), _mm256_cmpeq_epi8(next, breakSecond));
    const __m256i special = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, nul), _mm256_cmpeq_epi8(v, stop)), lineBreak);
    const int shift = part * 32;
    masks.events |= bitsOf(_mm256_or_si256(hit, special)) << shift;
    masks.lineEnds |= bitsOf(_mm256_cmpeq_epi8(v, lineEnd)) << shift;
  }
  return masks;
}

#endif

struct BlockScan {
  std::string_view text;
  Pattern pattern;
  LineEnds ends;
  std::size_t lookAhead;                    // bytes held past the bytes searched
  std::size_t blockBytes;                   // bytes searched per read, growing to
  std::size_t largestBlockBytes;            // this
  std::size_t capacity;                     // bytes the buffer holds, padding not counted
  std::unique_ptr<unsigned char[]> buffer;  // file bytes from bufferBase on, then zero padding
  int64_t bufferBase = 0;                   // 0-based file offset of buffer[0]
  int64_t bufferEnd = 0;                    // file offset after the last byte held
  bool fileEndHeld = false;                 // bufferEnd is the end of the file
  int64_t regionStart = 0;                  // where the whole-block search began: a record start
                                            // where the record state is the line by line scan's;
                                            // bytes before it are not looked at, as readLine does
                                            // not look back
  int64_t lastLineEnd = -1;                 // offset of the last line end passed
  int64_t keptLine1Start = noPosition;      // lastLine1Before the bytes searched when the buffer
                                            // last moved on, whose marker line it may have dropped
  int64_t readFrom = noPosition;            // where a reading line by line begins: the start of a
                                            // record with a line 1, or noPosition for regionStart
  bool hitPending = false;                  // a hit was passed in a line that is no marker line
  int64_t lastRecord = farAway;             // the record that holds this offset is the last one
                                            // searched
};

// What became of the search of a stretch.
struct Step {
  enum Kind { carryOn, found, notFound, resume, hitPending } kind;
  int64_t resumeAt = 0;  // for resume: a record start, the reading position there; for
                         // hitPending: the byte after the hit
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
  scan.lastLineEnd = position - 1;
  scan.keptLine1Start = noPosition;
  scan.readFrom = noPosition;
  scan.hitPending = false;
}

// Reads up to `wanted` more bytes of the file after the bytes held, notes whether the file ended
// there, and zeroes the padding after them.
void readOn(BlockScan& scan, std::size_t wanted) {
  const auto held = static_cast<std::size_t>(scan.bufferEnd - scan.bufferBase);
  char* into = reinterpret_cast<char*>(scan.buffer.get()) + held;
  const std::size_t got = readBytesAt(scan.bufferEnd, into, wanted);
  scan.bufferEnd += static_cast<int64_t>(got);
  scan.fileEndHeld = got < wanted;
  std::memset(into + got, 0, padding);
}

// Fills the buffer with the file from `position` on.
void loadFrom(BlockScan& scan, int64_t position) {
  scan.bufferBase = position;
  scan.bufferEnd = position;
  readOn(scan, scan.blockBytes + scan.lookAhead);
}

// The last `byte` in the `length` bytes at `from`, or null (memrchr, which not every C library
// has). Eight bytes at a time with an exact test for a zero byte: the quick one may also flag the
// bytes above a zero one, which here would be the later ones.
const unsigned char* lastByteIn(const unsigned char* from, std::size_t length, unsigned char byte) {
  constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t pattern = 0x0101010101010101ull * byte;
  for (; length >= 8; length -= 8) {
    uint64_t word;
    std::memcpy(&word, from + length - 8, sizeof word);
    word ^= pattern;
    if (const uint64_t zeros = ~(((word & low7) + low7) | word | low7); zeros != 0) {
      const int index = std::endian::native == std::endian::little
                            ? (63 - std::countl_zero(zeros)) / 8
                            : 7 - std::countr_zero(zeros) / 8;
      return from + length - 8 + index;
    }
  }
  while (length > 0)
    if (from[--length] == byte) return from + length;
  return nullptr;
}

// The offset of the first line end in [from, to), or noPosition.
int64_t firstLineEnd(const BlockScan& scan, int64_t from, int64_t to) {
  if (from >= to) return noPosition;
  const void* found =
      std::memchr(bytesAt(scan, from), scan.ends.lineEnd, static_cast<std::size_t>(to - from));
  return found == nullptr ? noPosition
                          : from + (static_cast<const unsigned char*>(found) - bytesAt(scan, from));
}

// The offset of the last line end in [from, to), or noPosition.
int64_t lastLineEndIn(const BlockScan& scan, int64_t from, int64_t to) {
  if (from >= to) return noPosition;
  const void* found =
      lastByteIn(bytesAt(scan, from), static_cast<std::size_t>(to - from), scan.ends.lineEnd);
  return found == nullptr ? noPosition
                          : from + (static_cast<const unsigned char*>(found) - bytesAt(scan, from));
}

// The start of the line after the line end at `lineEnd`, whose next byte is held: a CR takes an
// LF right after it along.
int64_t lineStartAfter(const BlockScan& scan, int64_t lineEnd) {
  return lineEnd + plainLineEndLength(scan.ends, byteAt(scan, lineEnd + 1));
}

// True when a line begins at `offset`: at the region's start, after a line end, or after a CR LF.
bool lineStartsAt(const BlockScan& scan, int64_t offset) {
  if (offset == scan.regionStart) return true;
  const unsigned char before = byteAt(scan, offset - 1);
  if (before == scan.ends.lineEnd) return true;
  return offset - 2 >= scan.regionStart && byteAt(scan, offset - 2) == scan.ends.lineEnd &&
         plainLineEndLength(scan.ends, before) == 2;
}

// True when the bytes at `offset` begin a marker line, by the marker test itself: the bytes
// after the data held are zeros, which no marker holds.
bool markerBytesAt(const BlockScan& scan, int64_t offset) {
  return isMarkerLine({reinterpret_cast<const char*>(bytesAt(scan, offset)), recordMarker.size()});
}

// True when a marker line begins at `offset`.
bool markerLineAt(const BlockScan& scan, int64_t offset) {
  return markerBytesAt(scan, offset) && lineStartsAt(scan, offset);
}

// The start of the last record, from the region's start on, whose line 1 is no marker line and
// ends in a line end before `limit` (at the file's end: begins before it), or noPosition when there
// is none. Every byte before `limit` has been searched, so lines begin exactly where the bytes say,
// and such a line 1 is read without fail. Each record after the first begins after a marker
// line, so the marker lines are looked for from `limit` back, as far as the buffer holds them;
// the records before that are the kept one's.
int64_t lastLine1Before(const BlockScan& scan, int64_t limit, bool atFileEnd) {
  const int64_t low = std::max(scan.regionStart, scan.bufferBase);
  int64_t before = limit;
  while (before > low) {
    const void* found =
        lastByteIn(bytesAt(scan, low), static_cast<std::size_t>(before - low), '\'');
    if (found == nullptr) break;
    const int64_t at = low + (static_cast<const unsigned char*>(found) - bytesAt(scan, low));
    before = at;
    // Whether a line begins here depends on the two bytes before, which are no longer held.
    if (low != scan.regionStart && at - 2 < low) break;
    if (at + 2 >= limit || !markerLineAt(scan, at)) continue;
    const int64_t markerEnd = firstLineEnd(scan, at + 3, limit);
    if (markerEnd == noPosition) continue;
    const int64_t start = lineStartAfter(scan, markerEnd);
    if (start >= limit || markerBytesAt(scan, start)) continue;
    if (!atFileEnd && firstLineEnd(scan, start, limit) == noPosition) continue;
    return start;
  }
  return low == scan.regionStart ? noPosition : scan.keptLine1Start;
}

// Moves on to the bytes after `searchedTo`: keeps what follows it and what looking back may need
// before it, and reads blockBytes more. A record whose line 1 ends after `searchedTo`
// begins at the earliest in the line that holds the last line end before it; its marker line is the
// line before that, and the two bytes before that tell that a line begins there.
void advance(BlockScan& scan, int64_t searchedTo) {
  scan.keptLine1Start = lastLine1Before(scan, searchedTo, false);
  const int64_t low = std::max(scan.regionStart, scan.bufferBase);
  const int64_t lastEnd = lastLineEndIn(scan, low, searchedTo);
  const int64_t endBefore = lastEnd == noPosition ? noPosition : lastLineEndIn(scan, low, lastEnd);
  const int64_t needed = endBefore == noPosition ? low : endBefore - 1;
  // Never more than keptBehind, as no run between line ends passed is longer than a line; the bound
  // only keeps the buffer's size.
  const int64_t keepFrom =
      std::max({scan.bufferBase, std::min(searchedTo - 2, needed), searchedTo - keptBehind});
  const auto kept = static_cast<std::size_t>(scan.bufferEnd - keepFrom);
  std::memmove(scan.buffer.get(), bytesAt(scan, keepFrom), kept);
  scan.bufferBase = keepFrom;
  scan.blockBytes = std::min(2 * scan.blockBytes, scan.largestBlockBytes);
  readOn(scan, scan.blockBytes);
}

// True when the text stands at `offset`, letters folded by upperCase.
bool textAt(const BlockScan& scan, int64_t offset) {
  if (offset + static_cast<int64_t>(scan.text.size()) > scan.bufferEnd) return false;
  const unsigned char* bytes = bytesAt(scan, offset);
  for (std::size_t i = 0; i < scan.text.size(); ++i)
    if (upperCase(static_cast<char>(bytes[i])) != scan.text[i]) return false;
  return true;
}

// Reads line by line from the start of the last record with a line 1, whose line 1 sets
// recordPosition again, or else from the region's start; on to the first record boundary past
// `stopAfter`, or past the last record searched, which ends the search.
Step readLineByLine(BlockScan& scan, int64_t stopAfter) {
  const int64_t from = scan.readFrom != noPosition ? scan.readFrom : scan.regionStart;
  seekPosition(from + 1);
  if (from != scan.regionStart) clearRecord();
  switch (scanLines(scan.text, std::min(stopAfter, scan.lastRecord))) {
    case LinesEnd::found: return {Step::found};
    case LinesEnd::notFound: return {Step::notFound};
    case LinesEnd::recordEnd: break;
  }
  const int64_t boundary = tellPosition() - 1;
  if (boundary > scan.lastRecord) return {Step::notFound};
  return {Step::resume, boundary};
}

// Something at `offset` that the whole-block search cannot follow: the records around it are
// read line by line, on to the first record boundary past it, or to the end of the record found
// when a hit waits. (A hit that the line by line reading does not find, one that reaches into
// the bytes cut off a line over textLimit, ends there too, and the search goes on after it.)
Step cannotFollow(BlockScan& scan, int64_t offset) {
  if (scan.hitPending) return readLineByLine(scan, offset);
  scan.readFrom = lastLine1Before(scan, offset, false);
  return readLineByLine(scan, offset);
}

Step hitAt(BlockScan& scan, int64_t offset) {
  scan.readFrom = lastLine1Before(scan, offset, false);
  // The line that holds the hit begins after the last line end before it.
  const int64_t low = std::max(scan.regionStart, scan.bufferBase);
  const int64_t lineEnd = lastLineEndIn(scan, low, offset);
  if (lineEnd == noPosition && low != scan.regionStart) return readLineByLine(scan, offset);
  const int64_t lineStart =
      lineEnd == noPosition ? scan.regionStart : lineStartAfter(scan, lineEnd);
  // A hit in a marker line: that line closes the record found.
  if (markerBytesAt(scan, lineStart)) return readLineByLine(scan, offset);
  // Otherwise the record found ends at the next marker line, if one comes.
  scan.hitPending = true;
  return {Step::hitPending, offset + 1};
}

// A marker line may begin at `offset` while a hit waits.
Step apostropheAt(BlockScan& scan, int64_t offset) {
  if (markerLineAt(scan, offset)) return readLineByLine(scan, offset);
  return {Step::carryOn};
}

// Searches [from, to) of the bytes held, block by block, events in the order of their offsets.
// Inlined into one function for each kind of vector, so that the masks are computed inline.
template <BlockMasks (*masksOf)(const unsigned char*, const Pattern&, const LineEnds&)>
[[gnu::always_inline]] inline Step searchStretchWith(BlockScan& scan, int64_t from, int64_t to) {
  const Pattern pattern = scan.hitPending ? apostrophes : scan.pattern;
  const int64_t regionStart = scan.regionStart;
  const LineEnds ends = scan.ends;
  int64_t lastLineEnd = scan.lastLineEnd;
  for (int64_t block = from; block < to; block += blockWidth) {
    const unsigned char* bytes = bytesAt(scan, block);
    const uint64_t own =
        to - block >= blockWidth ? ~uint64_t{0} : (uint64_t{1} << (to - block)) - 1;
    const BlockMasks masks = masksOf(bytes, pattern, ends);
    const uint64_t lineEnds = masks.lineEnds & own;
    const int64_t gapEnd =
        lineEnds != 0 ? block + __builtin_ctzll(lineEnds) : std::min(block + blockWidth, to);
    if (gapEnd - lastLineEnd > longestLineEndGap) return cannotFollow(scan, block);

    uint64_t events = masks.events & own;
    while (events != 0) {
      const int bit = __builtin_ctzll(events);
      events &= events - 1;
      const int64_t offset = block + bit;
      const unsigned char c = bytes[bit];
      if (c == '\n') {
        // With CR line ends: the LF of a CR LF, before the CR of the next line. (With LF line
        // ends no LF is an event.)
        if (offset > regionStart && bytes[bit - 1] == '\r') continue;
        return cannotFollow(scan, offset);
      }
      if (c == 0 || c == static_cast<unsigned char>(endOfData)) return cannotFollow(scan, offset);
      if (scan.hitPending) {
        const Step step = apostropheAt(scan, offset);
        if (step.kind != Step::carryOn) return step;
      } else if (pattern.matchable && textAt(scan, offset)) {
        // The search goes on after the hit, so the line ends before it count as passed.
        const uint64_t passed = lineEnds & ((uint64_t{1} << bit) - 1);
        scan.lastLineEnd = passed != 0 ? block + 63 - __builtin_clzll(passed) : lastLineEnd;
        return hitAt(scan, offset);
      }
    }
    if (lineEnds != 0) lastLineEnd = block + 63 - __builtin_clzll(lineEnds);
  }
  scan.lastLineEnd = lastLineEnd;
  return {Step::carryOn};
}

template <bool twoForms>
Step narrowSearchStretch(BlockScan& scan, int64_t from, int64_t to) {
  return searchStretchWith<blockMasks<twoForms>>(scan, from, to);
}

#if VELMAR_AVX2
template <bool twoForms>
__attribute__((target("avx2"))) Step wideSearchStretch(BlockScan& scan, int64_t from, int64_t to) {
  return searchStretchWith<wideBlockMasks<twoForms>>(scan, from, to);
}
#endif

Step searchStretch(BlockScan& scan, int64_t from, int64_t to) {
  // While a hit waits, only apostrophes are looked for.
  const bool twoForms = scan.pattern.twoForms && !scan.hitPending;
#if VELMAR_AVX2
  static const bool wideVectors = __builtin_cpu_supports("avx2");
  if (wideVectors && scanVectors == ScanVectors::widest)
    return twoForms ? wideSearchStretch<true>(scan, from, to)
                    : wideSearchStretch<false>(scan, from, to);
#endif
  return twoForms ? narrowSearchStretch<true>(scan, from, to)
                  : narrowSearchStretch<false>(scan, from, to);
}

// The end of the file came in the whole-block search: nothing found. recordPosition is set as
// the last line 1 read would have set it, and the file is left at its end.
ScanEnd endOfFile(BlockScan& scan) {
  const int64_t fileEnd = scan.bufferEnd;
  const int64_t line1 = lastLine1Before(scan, fileEnd, true);
  const int64_t from = line1 != noPosition ? line1 : scan.regionStart;
  if (from < fileEnd) {
    seekPosition(from + 1);
    std::string line;
    if (!isMarkerLine(readLineLent(line))) recordPosition = tellPosition();  // as line 1 sets it
  }
  seekPosition(fileEnd + 1);
  return ScanEnd::notFound;
}

// ---------------------------------------------------------------------------------------------
// Counting the records

// Zero bytes after the stretch a count holds, for the vector loads past its end.
constexpr std::size_t countPadding = 2 * blockWidth;

// A record begins at 0-based `start`: counted and marked; false when the count stops there.
[[gnu::always_inline]] inline bool recordBegins(RecordScan& scan, int64_t start) {
  ++scan.counted;
  scan.lastStart = start + 1;
  if (scan.counted == scan.nextMark) {
    scan.nextMark += scan.markEvery;
    if (scan.marks != nullptr) scan.marks->emplace_back(scan.lastStart, scan.counted);
  }
  if (scan.counted < scan.untilNumber && scan.lastStart < scan.untilStart) return true;
  scan.stopped = true;
  return false;
}

// The line begun at scan.lineStart has ended: the first of a record when one was ahead. False when
// the count stops there.
bool countLine(RecordScan& scan) {
  scan.inLine = false;
  const bool begins = scan.recordAhead;
  scan.recordAhead = isMarkerLine(scan.head);
  return !begins || recordBegins(scan, scan.lineStart);
}

// Splits the `count` bytes at `bytes` (file offset `base`) into lines by the line rules, going on
// with a line begun before them, and counts the records they begin; at the file's end (`fileEnds`)
// the last line ends there. Leaves scan.at after the bytes split.
void countLines(RecordScan& scan, const char* bytes, std::size_t count, int64_t base,
                bool fileEnds) {
  std::size_t used = 0;
  while (used < count) {
    if (!scan.inLine) {
      scan.inLine = true;
      scan.lineStart = base + static_cast<int64_t>(used);
      scan.head.clear();
      startLine(scan.split);
    }
    const Split part = splitLine(scan.split, bytes + used, count - used, scan.head);
    used += part.used;
    if (scan.head.size() > recordMarker.size()) scan.head.resize(recordMarker.size());
    if (part.end == SplitEnd::more) break;
    if (part.end == SplitEnd::endOfData) {
      // The line ends in front of the 0x1A, if one was begun; the data ends there.
      if (scan.split.started && !countLine(scan)) {
        scan.at = base + static_cast<int64_t>(used);
        return;
      }
      scan.ended = true;
      scan.dataEnd = base + static_cast<int64_t>(used);
      scan.at = scan.dataEnd;
      return;
    }
    if (!countLine(scan)) {
      // Stopped behind the line that began the record: the count can go on from there.
      scan.at = base + static_cast<int64_t>(used);
      return;
    }
  }
  scan.at = base + static_cast<int64_t>(used);
  if (!fileEnds || used < count) return;
  if (scan.inLine && finishLine(scan.split, scan.head) && !countLine(scan)) return;
  scan.inLine = false;
  scan.ended = true;
  scan.dataEnd = scan.at;
}

// How far the count over plain bytes got.
struct PlainCount {
  std::size_t to;  // the line start it got to, of the bytes held
  bool notPlain;   // it stopped in front of bytes that are not plain, which the line rules take
};

// Counts the records that begin in the `count` bytes held at `bytes` (file offset `base`, a line
// start with none of its line read), where they are plain: a marker line is an apostrophe at a
// line start and P and A after it, and the record after it begins behind its line end. Goes to
// the last line start before the bytes' end, or at the file's end to their end; or stops at the
// line start before bytes that are not plain (NUL, 0x1A, with CR line ends an LF before a CR).
template <BlockMasks (*masksOf)(const unsigned char*, const Pattern&, const LineEnds&)>
[[gnu::always_inline]] inline PlainCount countPlainWith(RecordScan& scan,
                                                        const unsigned char* bytes,
                                                        std::size_t count, int64_t base,
                                                        bool fileEnds, const LineEnds& ends) {
  const auto notPlainAt = [&](std::size_t at) {
    const unsigned char c = bytes[at];
    return c == 0 || c == static_cast<unsigned char>(endOfData) ||
           (c == ends.breakFirst && bytes[at + 1] == ends.breakSecond);
  };
  if (scan.recordAhead) {
    // The line here begins a record, unless the data ends in front of it.
    if (count == 0 || notPlainAt(0)) return {0, count != 0};
    scan.recordAhead = false;
    if (!recordBegins(scan, base)) return {0, false};
  }
  std::size_t limit = count;
  if (!fileEnds) {
    const unsigned char* lastEnd = count > 1 ? lastByteIn(bytes, count - 1, ends.lineEnd) : nullptr;
    if (lastEnd == nullptr) return {0, true};  // a line longer than the bytes held
    const auto end = static_cast<std::size_t>(lastEnd - bytes);
    limit = end + static_cast<std::size_t>(plainLineEndLength(ends, bytes[end + 1]));
  }
  const auto lineStartsAt = [&](std::size_t at) {
    if (at == 0 || bytes[at - 1] == ends.lineEnd) return true;
    return at >= 2 && bytes[at - 2] == ends.lineEnd && plainLineEndLength(ends, bytes[at - 1]) == 2;
  };
  // The last line start at or before `at`: not behind a CR whose LF is at `at`.
  const auto lineStartBefore = [&](std::size_t at) -> std::size_t {
    for (std::size_t before = at; before > 0;) {
      const unsigned char* lineEnd = lastByteIn(bytes, before, ends.lineEnd);
      if (lineEnd == nullptr) break;
      const auto end = static_cast<std::size_t>(lineEnd - bytes);
      const std::size_t start =
          end + static_cast<std::size_t>(plainLineEndLength(ends, bytes[end + 1]));
      if (start <= at) return start;
      before = end;
    }
    return 0;
  };
  for (std::size_t block = 0; block < limit; block += blockWidth) {
    const BlockMasks masks = masksOf(bytes + block, apostrophes, ends);
    const uint64_t own =
        limit - block >= blockWidth ? ~uint64_t{0} : (uint64_t{1} << (limit - block)) - 1;
    for (uint64_t events = masks.events & own; events != 0; events &= events - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(events));
      if (bytes[at] != '\'') return {lineStartBefore(at), true};
      // P and A in either case (no other byte has them as its capital).
      static_assert(recordMarker[1] == 'P' && recordMarker[2] == 'A');
      if ((bytes[at + 1] | 0x20) != 'p' || (bytes[at + 2] | 0x20) != 'a' || !lineStartsAt(at))
        continue;
      // A marker line: the record after it begins behind its line end, where a byte follows. Its
      // line end is mostly in the block's mask, and then so is anything in it that is not plain.
      const int bit = static_cast<int>(at - block);
      const uint64_t endsAfter =
          bit + 3 < blockWidth ? masks.lineEnds & own & (~uint64_t{0} << (bit + 3)) : 0;
      std::size_t end = 0;
      if (endsAfter != 0) {
        end = block + static_cast<std::size_t>(std::countr_zero(endsAfter));
      } else {
        const void* found =
            std::memchr(bytes + at + 3, ends.lineEnd, limit - std::min(limit, at + 3));
        if (found == nullptr) return {limit, false};  // the last line of the file
        end = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
      }
      const std::size_t next =
          end + static_cast<std::size_t>(plainLineEndLength(ends, bytes[end + 1]));
      bool checked = false;
      if (endsAfter != 0 && next < block + blockWidth) {
        const int nextBit = static_cast<int>(next - block);
        const uint64_t inLine = ((uint64_t{1} << nextBit) - 1) & ~((uint64_t{2} << bit) - 1);
        checked = (masks.events & inLine) == 0;
      }
      if (!checked)
        for (std::size_t i = at; i < next; ++i)
          if (notPlainAt(i)) return {lineStartBefore(at), true};
      if (next == count) {
        // Whether a byte follows, the next stretch tells.
        scan.recordAhead = !fileEnds;
        return {next, false};
      }
      // A 0x1A (or a NUL) right behind it: the line rules tell whether a record begins there.
      if (notPlainAt(next)) {
        scan.recordAhead = true;
        return {next, true};
      }
      if (!recordBegins(scan, base + static_cast<int64_t>(next))) return {next, false};
    }
  }
  return {limit, false};
}

PlainCount narrowCountPlain(RecordScan& scan, const unsigned char* bytes, std::size_t count,
                            int64_t base, bool fileEnds, const LineEnds& ends) {
  return countPlainWith<blockMasks<false>>(scan, bytes, count, base, fileEnds, ends);
}

#if VELMAR_AVX2
__attribute__((target("avx2"))) PlainCount wideCountPlain(RecordScan& scan,
                                                          const unsigned char* bytes,
                                                          std::size_t count, int64_t base,
                                                          bool fileEnds, const LineEnds& ends) {
  return countPlainWith<wideBlockMasks<false>>(scan, bytes, count, base, fileEnds, ends);
}
#endif

PlainCount countPlain(RecordScan& scan, const unsigned char* bytes, std::size_t count, int64_t base,
                      bool fileEnds, const LineEnds& ends) {
#if VELMAR_AVX2
  static const bool wideVectors = __builtin_cpu_supports("avx2");
  if (wideVectors && scanVectors == ScanVectors::widest)
    return wideCountPlain(scan, bytes, count, base, fileEnds, ends);
#endif
  return narrowCountPlain(scan, bytes, count, base, fileEnds, ends);
}

}  // namespace

FoldedByte foldedByteOf(char c) {
  const auto capital = static_cast<unsigned char>(c);
  if (c >= 'A' && c <= 'Z') {
    const auto small = static_cast<unsigned char>(capital | 0x20);
    return {small, 0x20, small};
  }
  for (const CasePair pair : accentedCasePairs)
    if (pair.capital == capital) return {capital, 0, pair.small};
  return {capital, 0, capital};
}

ScanEnd scanLineByLine(std::string_view text, int64_t lastRecord) {
  return scanLines(text, lastRecord) == LinesEnd::found ? ScanEnd::found : ScanEnd::notFound;
}

ScanEnd scanForText(std::string_view text, ScanSizes sizes, int64_t lastRecord) {
  if (atEnd()) return ScanEnd::notFound;
  // Texts the bytes cannot be searched for whole: none is typed at the Find prompt.
  const bool lineBound = text.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos;
  if (text.empty() || text.size() > longestBlockText || lineBound)
    return scanLineByLine(text, lastRecord);

  BlockScan scan;
  scan.text = text;
  scan.pattern = patternOf(text);
  scan.ends = plainStretchOf(catalogFile.lineFeedEnds);
  scan.lastRecord = lastRecord;
  scan.lookAhead = std::max(sizes.lookAhead, shortestLookAhead);
  scan.largestBlockBytes = std::max<std::size_t>(sizes.blockBytes, 1);
  scan.blockBytes = sizes.firstBlockBytes != 0
                        ? std::min(sizes.firstBlockBytes, scan.largestBlockBytes)
                        : scan.largestBlockBytes;
  scan.capacity = static_cast<std::size_t>(keptBehind) + scan.largestBlockBytes + scan.lookAhead;
  // Not zeroed: only the bytes read and the padding after them are ever looked at.
  scan.buffer.reset(new unsigned char[scan.capacity + padding]);

  int64_t position = tellPosition() - 1;
  startRegion(scan, position);
  loadFrom(scan, position);
  for (;;) {
    int64_t searchEnd =
        scan.fileEndHeld ? scan.bufferEnd : scan.bufferEnd - static_cast<int64_t>(scan.lookAhead);
    // The last record searched is read line by line from the record boundary before it, as at
    // anything the whole-block search cannot follow.
    const bool lastRecordHere = lastRecord <= searchEnd;
    if (lastRecordHere) searchEnd = std::max(position, lastRecord);
    Step step = searchStretch(scan, position, searchEnd);
    if (step.kind == Step::carryOn && lastRecordHere) step = cannotFollow(scan, searchEnd);
    switch (step.kind) {
      case Step::found: return ScanEnd::found;
      case Step::notFound: return ScanEnd::notFound;
      case Step::resume:
        position = step.resumeAt;
        startRegion(scan, position);
        if (position >= searchEnd) loadFrom(scan, position);
        continue;
      case Step::hitPending:
        // On from the hit, now for marker lines.
        position = step.resumeAt;
        continue;
      case Step::carryOn: break;
    }
    if (scan.fileEndHeld) return endOfFile(scan);
    position = searchEnd;
    advance(scan, searchEnd);
  }
}

RecordScan recordScanFrom(int64_t start, int64_t number, bool lineFeedEnds) {
  RecordScan scan;
  scan.at = start - 1;
  scan.counted = number - 1;
  scan.split = LineSplitter{lineFeedEnds, true};
  return scan;
}

void countStretch(RecordScan& scan, std::size_t bytes) {
  if (scan.ended || scan.stopped) return;
  if (scan.buffer.size() < bytes + countPadding) scan.buffer.resize(bytes + countPadding);
  char* const held = reinterpret_cast<char*>(scan.buffer.data());
  const std::size_t count = readBytesAt(scan.at, held, bytes);
  std::memset(held + count, 0, countPadding);
  const bool fileEnds = count < bytes;
  const int64_t base = scan.at;
  std::size_t used = 0;
  if (!scan.inLine) {
    const PlainCount plain = countPlain(scan, scan.buffer.data(), count, base, fileEnds,
                                        plainStretchOf(scan.split.lineFeedEnds));
    used = plain.to;
    scan.at = base + static_cast<int64_t>(used);
    if (scan.stopped) return;  // behind the record it stopped at: the count can go on from there
    if (!plain.notPlain) {
      if (fileEnds && used == count) {
        scan.ended = true;
        scan.dataEnd = scan.at;
      }
      return;
    }
  }
  countLines(scan, held + used, count - used, base + static_cast<int64_t>(used), fileEnds);
}
