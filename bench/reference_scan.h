#pragma once
// The floor of a search: the plainest scan that finds a text in a file the way the whole-block
// search does, with no line or record rules at all. `read` into one 64 KiB buffer, a vector filter
// on the text's first and last byte folded as the search folds them (a to z either way, an
// accented capital with its small letter), `memcmp` on the candidates, hits counted. No search
// that keeps the reader's rules can be faster.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "catalog/search_scan.h"
#include "platform/vectors.h"

#if VELMAR_SSE2
#include <emmintrin.h>
#endif
#if VELMAR_AVX2
#include <immintrin.h>
#endif

namespace reference {

// The text's first and last byte as the search folds them.
struct Filter {
  FoldedByte first, last;
  std::size_t length;
};

// Candidates among the 32 positions at `at`: bit i when byte i and byte i + length - 1 pass.
[[gnu::always_inline]] inline uint32_t candidates32(const unsigned char* at, const Filter& filter) {
  uint32_t bits = 0;
#if VELMAR_SSE2
  for (int half = 0; half < 2; ++half) {
    const unsigned char* p = at + half * 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + filter.length - 1));
    const __m128i first = _mm_or_si128(
        _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(static_cast<char>(filter.first.fold))),
                       _mm_set1_epi8(static_cast<char>(filter.first.value))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(filter.first.other))));
    const __m128i last = _mm_or_si128(
        _mm_cmpeq_epi8(_mm_or_si128(w, _mm_set1_epi8(static_cast<char>(filter.last.fold))),
                       _mm_set1_epi8(static_cast<char>(filter.last.value))),
        _mm_cmpeq_epi8(w, _mm_set1_epi8(static_cast<char>(filter.last.other))));
    bits |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(first, last))) << (half * 16);
  }
#elif VELMAR_NEON
  for (int i = 0; i < 32; i += 16) {
    const uint8x16_t v = vld1q_u8(at + i);
    const uint8x16_t w = vld1q_u8(at + i + filter.length - 1);
    const uint8x16_t first = vorrq_u8(
        vceqq_u8(vorrq_u8(v, vdupq_n_u8(filter.first.fold)), vdupq_n_u8(filter.first.value)),
        vceqq_u8(v, vdupq_n_u8(filter.first.other)));
    const uint8x16_t last =
        vorrq_u8(vceqq_u8(vorrq_u8(w, vdupq_n_u8(filter.last.fold)), vdupq_n_u8(filter.last.value)),
                 vceqq_u8(w, vdupq_n_u8(filter.last.other)));
    const uint64_t nibbles = nibbleMaskOf(vandq_u8(first, last));
    for (int b = 0; b < 16; ++b)
      if ((nibbles >> (4 * b)) & 1) bits |= uint32_t{1} << (i + b);
  }
#else
  for (int i = 0; i < 32; ++i) {
    const unsigned char a = at[i], z = at[i + filter.length - 1];
    const bool first = (a | filter.first.fold) == filter.first.value || a == filter.first.other;
    const bool last = (z | filter.last.fold) == filter.last.value || z == filter.last.other;
    if (first && last) bits |= uint32_t{1} << i;
  }
#endif
  return bits;
}

#if VELMAR_AVX2
__attribute__((target("avx2"))) inline uint32_t wideCandidates32(const unsigned char* at,
                                                                 const Filter& filter) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + filter.length - 1));
  const __m256i first = _mm256_or_si256(
      _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(static_cast<char>(filter.first.fold))),
                        _mm256_set1_epi8(static_cast<char>(filter.first.value))),
      _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(filter.first.other))));
  const __m256i last = _mm256_or_si256(
      _mm256_cmpeq_epi8(_mm256_or_si256(w, _mm256_set1_epi8(static_cast<char>(filter.last.fold))),
                        _mm256_set1_epi8(static_cast<char>(filter.last.value))),
      _mm256_cmpeq_epi8(w, _mm256_set1_epi8(static_cast<char>(filter.last.other))));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(first, last)));
}
#endif

// Counts the places in the file at `path` where `text` stands byte for byte among the
// candidates; -1 when the file cannot be read.
template <uint32_t (*candidatesOf)(const unsigned char*, const Filter&)>
[[gnu::always_inline]] inline long countWith(const char* path, const std::string& text) {
  constexpr std::size_t blockBytes = 64 * 1024;
  const Filter filter{foldedByteOf(upperCase(text.front())), foldedByteOf(upperCase(text.back())),
                      text.size()};
  const std::size_t carry = text.size() - 1;  // a hit may begin in the block before
  std::vector<unsigned char> buffer(carry + blockBytes + 64 + text.size(), 0);
  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return -1;
  long hits = 0;
  std::size_t held = 0;  // bytes at the buffer's start kept from the block before
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer.data() + held, blockBytes);
    if (got < 0) {
      ::close(descriptor);
      return -1;
    }
    const std::size_t end = held + static_cast<std::size_t>(got);
    std::memset(buffer.data() + end, 0, 64 + text.size());
    // Positions where the whole text fits in the bytes held.
    const std::size_t starts = end >= text.size() ? end - text.size() + 1 : 0;
    for (std::size_t at = 0; at < starts; at += 32) {
      uint32_t bits = candidatesOf(buffer.data() + at, filter);
      if (starts - at < 32) bits &= (uint32_t{1} << (starts - at)) - 1;
      for (; bits != 0; bits &= bits - 1) {
        const std::size_t offset = at + static_cast<std::size_t>(__builtin_ctz(bits));
        if (std::memcmp(buffer.data() + offset, text.data(), text.size()) == 0) ++hits;
      }
    }
    if (got == 0) break;
    held = std::min(carry, end);
    std::memmove(buffer.data(), buffer.data() + end - held, held);
  }
  ::close(descriptor);
  return hits;
}

// The scan with each kind of vector, the filter inlined into it.
inline long countNarrow(const char* path, const std::string& text) {
  return countWith<candidates32>(path, text);
}
#if VELMAR_AVX2
__attribute__((target("avx2"))) inline long countWide(const char* path, const std::string& text) {
  return countWith<wideCandidates32>(path, text);
}
#endif

// The count with the widest vectors the processor has, as the search takes them.
inline long countHits(const char* path, const std::string& text) {
#if VELMAR_AVX2
  if (__builtin_cpu_supports("avx2")) return countWide(path, text);
#endif
  return countNarrow(path, text);
}

}  // namespace reference
