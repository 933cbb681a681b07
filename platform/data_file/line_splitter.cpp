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
    if (byte == '\0') continue;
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

int64_t lineStartAtOrBefore(int64_t target, bool lineFeedEnds, ReadBytes readBytes) {
  if (target <= 0) return 0;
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
    bytes.resize(readBytes(low, bytes.data(), bytes.size()));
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
    chunk = std::min(2 * chunk, lookBackChunk);
  }
  if (waiting >= 0 && startAfter(waiting, afterWaiting) <= target)
    return startAfter(waiting, afterWaiting);
  return 0;
}
