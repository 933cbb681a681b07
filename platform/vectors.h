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

#if !defined(VELMAR_NO_SIMD) && defined(__aarch64__) && defined(__ARM_NEON)
#define VELMAR_NEON 1
#else
#define VELMAR_NEON 0
#endif
