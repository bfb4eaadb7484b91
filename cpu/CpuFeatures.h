// The processor's SIMD features as one mask, and the mask by which this process chooses its
// processor-specific code (pixel kernels, motion kernels, the face cascade).
#pragma once

#include <cstdint>

constexpr uint32_t SIMD_MMX = 1;
constexpr uint32_t SIMD_3DNOW = 2;
constexpr uint32_t SIMD_3DNOWEXT = 4;
constexpr uint32_t SIMD_SSE = 8;
constexpr uint32_t SIMD_SSE2 = 16;
// AVX2 instructions with the operating system saving the AVX registers.
constexpr uint32_t SIMD_AVX2 = 32;

// The features every choice of the process goes by: the processor's own, identified once on
// first use, or the ones ForceCpuFeatures set before that. They never change afterwards.
// Safe to call from any thread.
uint32_t CpuFeatures();

// For tests and benchmarks: fixes the process's features to mask without the bits the
// processor lacks, so a forced mask can only take features away. Works only before the
// features are fixed (by an earlier call of either function); false otherwise, and nothing
// changes.
bool ForceCpuFeatures(uint32_t mask);
