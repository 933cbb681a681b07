#include "platform/data_file/line_splitter.h"

#include <algorithm>
#include <bit>

#include "platform/vectors.h"

#if VELMAR_SSE2
#include <emmintrin.h>
#endif

namespace {

// The first byte from `from` on that is CR, LF, NUL or 0x1A, or `end`: the bytes between are
// plain text in either line-end mode. Sixteen bytes at a time where the processor has the vectors
// for it (every x86-64 and ARM64 has).
[[gnu::always_inline]] inline const char* lineByteAhead(const char* from, const char* end) {
#if VELMAR_SSE2
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i ends = _mm_set1_epi8(endOfData);
  const __m128i zeros = _mm_setzero_si128();
  for (; end - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, ends), _mm_cmpeq_epi8(bytes, zeros)));
    if (const int mask = _mm_movemask_epi8(marks))
      return from + std::countr_zero(static_cast<unsigned>(mask));
  }
#elif VELMAR_NEON
  const uint8x16_t carriageReturns = vdupq_n_u8('\r');
  const uint8x16_t lineFeeds = vdupq_n_u8('\n');
  const uint8x16_t ends = vdupq_n_u8(endOfData);
  const uint8x16_t zeros = vdupq_n_u8(0);
  for (; end - from >= 16; from += 16) {
    const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const uint8_t*>(from));
    const uint8x16_t marks =
        vorrq_u8(vorrq_u8(vceqq_u8(bytes, carriageReturns), vceqq_u8(bytes, lineFeeds)),
                 vorrq_u8(vceqq_u8(bytes, ends), vceqq_u8(bytes, zeros)));
    if (const uint64_t mask = nibbleMaskOf(marks)) return from + std::countr_zero(mask) / 4;
  }
#endif
  for (; from < end; ++from)
    if (*from == '\r' || *from == '\n' || *from == '\0' || *from == endOfData) return from;
  return end;
}

// Where the bytes in [from, end) equal `byte` (`equal`) or differ from it: the first such byte
// from the front, or the last from the back, or null. Sixteen bytes at a time where the
// processor has the vectors for it, so that a run of NULs (a sparse file's hole) or a long line
// is passed at the speed of memory. The mask of sixteen bytes has `bitsPerByte` bits a byte.
#if VELMAR_NEON
constexpr int bitsPerByte = 4;
[[gnu::always_inline]] inline uint64_t markOf16(const char* at, char byte, bool equal) {
  const uint8x16_t same = vceqq_u8(vld1q_u8(reinterpret_cast<const uint8_t*>(at)),
                                   vdupq_n_u8(static_cast<uint8_t>(byte)));
  return nibbleMaskOf(equal ? same : vmvnq_u8(same));
}
#else
constexpr int bitsPerByte = 1;
[[gnu::always_inline]] inline uint64_t markOf16(const char* at, char byte, bool equal) {
#if VELMAR_SSE2
  const __m128i same =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_set1_epi8(byte));
  const auto mask = static_cast<uint64_t>(_mm_movemask_epi8(same));
  return equal ? mask : ~mask & 0xFFFFu;
#else
  uint64_t mask = 0;
  for (int i = 0; i < 16; ++i)
    if ((at[i] == byte) == equal) mask |= uint64_t{1} << i;
  return mask;
#endif
}
#endif

const char* firstByte(const char* from, const char* end, char byte, bool equal) {
  for (; end - from >= 16; from += 16)
    if (const uint64_t mask = markOf16(from, byte, equal))
      return from + std::countr_zero(mask) / bitsPerByte;
  for (; from < end; ++from)
    if ((*from == byte) == equal) return from;
  return nullptr;
}

const char* lastByte(const char* from, const char* end, char byte, bool equal) {
  for (; end - from >= 16; end -= 16)
    if (const uint64_t mask = markOf16(end - 16, byte, equal))
      return end - 16 + (63 - std::countl_zero(mask)) / bitsPerByte;
  while (end > from)
    if ((*--end == byte) == equal) return end;
  return nullptr;
}

// Adds `count` bytes of text to `text`, as far as textLimit allows, and notes a cut.
void addText(LineSplitter& split, std::string& text, const char* bytes, std::size_t count) {
  const std::size_t room = textLimit - std::min(text.size(), textLimit);
  if (count > room) {
    split.cut = true;
    count = room;
  }
  text.append(bytes, count);
}

void addTextByte(LineSplitter& split, std::string& text, char byte) {
  addText(split, text, &byte, 1);
}

// The CR held back in front of text that is not its LF is text itself.
void releaseCarriageReturn(LineSplitter& split, std::string& text) {
  if (split.carriageReturnHeld) addTextByte(split, text, '\r');
  split.carriageReturnHeld = false;
}

// A line whose text stands whole in [from, end) with its line end: the byte after that line
// end, or null.
const char* plainLineEnd(const LineSplitter& split, const char* from, const char* end,
                         const char* stop) {
  if (static_cast<std::size_t>(stop - from) > textLimit || stop == end) return nullptr;
  if (split.lineFeedEnds) {
    if (*stop == '\n') return stop + 1;
    if (*stop == '\r' && stop + 1 < end && stop[1] == '\n') return stop + 2;
    return nullptr;
  }
  // The byte after a CR tells whether an LF goes with it.
  if (*stop != '\r' || stop + 1 == end) return nullptr;
  return stop + (stop[1] == '\n' ? 2 : 1);
}

}  // namespace

void startLine(LineSplitter& split) {
  split = LineSplitter{split.lineFeedEnds, split.endOfDataEnds};
}

LentLine lendLine(const LineSplitter& split, const char* bytes, std::size_t count) {
  const char* const end = bytes + count;
  const char* const stop = lineByteAhead(bytes, end);
  const char* const next = plainLineEnd(split, bytes, end, stop);
  if (next == nullptr) return {nullptr, 0, 0};
  return {bytes, static_cast<std::size_t>(stop - bytes), static_cast<std::size_t>(next - bytes)};
}

Split splitLine(LineSplitter& split, const char* bytes, std::size_t count, std::string& text) {
  const char* p = bytes;
  const char* const end = bytes + count;
  const auto ended = [&](SplitEnd how) { return Split{static_cast<std::size_t>(p - bytes), how}; };
  while (p < end) {
    if (split.endedAtCarriageReturn) {
      if (*p == '\n') ++p;
      return ended(SplitEnd::line);
    }
    if (const char* const stop = lineByteAhead(p, end); stop != p) {
      releaseCarriageReturn(split, text);
      addText(split, text, p, static_cast<std::size_t>(stop - p));
      split.afterLineFeed = false;
      split.started = true;
      p = stop;
      continue;
    }
    const char byte = *p;
    if (byte == endOfData && split.endOfDataEnds) {
      releaseCarriageReturn(split, text);
      return ended(SplitEnd::endOfData);
    }
    ++p;
    split.started = true;
    if (byte == '\0') {
      const char* const notNul = firstByte(p, end, '\0', false);
      p = notNul != nullptr ? notNul : end;
      continue;
    }
    if (split.lineFeedEnds) {
      if (byte == '\n') return ended(SplitEnd::line);
      releaseCarriageReturn(split, text);
      split.carriageReturnHeld = byte == '\r';
      if (!split.carriageReturnHeld) addTextByte(split, text, byte);
      continue;
    }
    if (byte == '\r' && !split.afterLineFeed) {
      split.endedAtCarriageReturn = true;
      continue;
    }
    split.afterLineFeed = byte == '\n';
    addTextByte(split, text, byte);
  }
  return ended(SplitEnd::more);
}

bool finishLine(LineSplitter& split, std::string& text) {
  releaseCarriageReturn(split, text);
  return split.started;
}

namespace {

// The most bytes one read of the look back takes, and its first read; each further one doubles.
constexpr std::size_t lookBackChunk = 64 * 1024;
constexpr std::size_t firstLookBack = 512;

}  // namespace

LineStartFound findLineStartAtOrBefore(int64_t target, bool lineFeedEnds, ReadBytes readBytes) {
  if (target <= 0) return {0, true};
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
  // The lowest CR or LF below target looked at so far, where the bytes below a start are
  // looked at, and the two before it: the lowest of them at or above the start found tells
  // whether the line from there runs on plainly to target.
  int64_t breaks[3] = {target, target, target};
  const auto noteBreak = [&](int64_t offset) {
    breaks[2] = breaks[1];
    breaks[1] = breaks[0];
    breaks[0] = offset;
  };
  const auto found = [&](int64_t start) {
    int64_t plainTo = target;
    for (const int64_t at : breaks)
      if (at >= start) plainTo = std::min(plainTo, at);
    return LineStartFound{start, plainTo == target};
  };
  while (high > 0) {
    const int64_t low = std::max<int64_t>(0, high - static_cast<int64_t>(chunk));
    // One byte more than the bytes looked at now: the byte after a CR at high - 1.
    bytes.resize(static_cast<std::size_t>(high - low) + 1);
    bytes.resize(readBytes(low, bytes.data(), bytes.size()));
    if (bytes.empty()) return {0, false};  // the file was cut short below target
    const char* const first = bytes.data();
    const char* looked =
        first + (std::min<int64_t>(high, low + static_cast<int64_t>(bytes.size())) - low);
    // With LF line ends only an LF ends a line, and the CRs above it are noted; with CR line
    // ends every byte but NUL matters.
    while (const char* at = lastByte(first, looked, lineFeedEnds ? '\n' : '\0', lineFeedEnds)) {
      const int64_t offset = low + (at - first);
      if (lineFeedEnds) {
        if (const char* carriageReturn = firstByte(at + 1, looked, '\r', true))
          noteBreak(low + (carriageReturn - first));
        return found(offset + 1);
      }
      const char byte = *at;
      const char after = at + 1 < first + bytes.size() ? at[1] : '\0';
      if (waiting >= 0 && byte != '\n' && startAfter(waiting, afterWaiting) <= target)
        return found(startAfter(waiting, afterWaiting));
      waiting = -1;
      if (byte == '\r' || byte == '\n') noteBreak(offset);
      if (byte == '\r') {
        waiting = offset;
        afterWaiting = after;
      }
      looked = at;
    }
    if (lineFeedEnds) {
      if (const char* carriageReturn = firstByte(first, looked, '\r', true))
        noteBreak(low + (carriageReturn - first));
    }
    high = low;
    chunk = std::min(2 * chunk, lookBackChunk);
  }
  if (waiting >= 0 && startAfter(waiting, afterWaiting) <= target)
    return found(startAfter(waiting, afterWaiting));
  return found(0);
}

int64_t lineStartAtOrBefore(int64_t target, bool lineFeedEnds, ReadBytes readBytes) {
  return findLineStartAtOrBefore(target, lineFeedEnds, readBytes).start;
}
