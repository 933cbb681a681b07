#pragma once

// The vector instructions the block scans are built for, chosen at build time: 1 or 0 each.
// SSE2 is in every x86-64 processor; AVX2 is compiled beside it on x86-64 and taken only where
// the processor has it; NEON is in every ARM64 processor. VELMAR_NO_SIMD (the build's
// VELMAR_SIMD=OFF) leaves all of them out, so the plain loops run everywhere.

#if !defined(VELMAR_NO_SIMD) && defined(__SSE2__)
#define VELMAR_SSE2 1
#else
#define VELMAR_SSE2 0
#endif

#if !defined(VELMAR_NO_SIMD) && defined(__x86_64__)
#define VELMAR_AVX2 1
#else
#define VELMAR_AVX2 0
#endif

// Little-endian only: the masks below read the lanes in memory order.
#if !defined(VELMAR_NO_SIMD) && defined(__aarch64__) && defined(__ARM_NEON) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VELMAR_NEON 1
#else
#define VELMAR_NEON 0
#endif

#if VELMAR_NEON
#include <arm_neon.h>

#include <cstdint>

// Four bits per byte of a compare's result (each byte all ones or all zeros), byte i at bits 4i to
// 4i + 3: what SSE2's movemask gives, in one narrowing shift, for finding the first or the last
// marked byte (countr_zero / 4).
inline uint64_t nibbleMaskOf(uint8x16_t compared) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(compared), 4)), 0);
}
#endif
