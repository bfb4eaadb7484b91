/*
 * Climbs from plain to SSE2 to AVX2, stopping at the first missing feature: AVX2 without SSE2
 * gives plain.
 */
#include "faces/CascadeKernels.h"

CascadeKernels SelectCascadeKernels(uint32_t features) noexcept {
  CascadeKernels kernels{FirstStagePlain, LaterStagesPlain, "plain"};
  if (!(features & SIMD_SSE2)) return kernels;
  kernels = {FirstStageSse2, LaterStagesSse2, "sse2"};
  if (!(features & SIMD_AVX2)) return kernels;
  return {FirstStageAvx2, LaterStagesAvx2, "avx2"};
}
