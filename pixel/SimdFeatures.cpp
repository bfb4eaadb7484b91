/*
 * Runs CPUID and turns its feature bits into the cumulative mask that kernel selection climbs.
 */
#include "pixel/SimdFeatures.h"

#include <cpuid.h>

#include "pixel/PixelKernels.h"

CpuidRegisters ExecuteCpuid(uint32_t leaf) {
  CpuidRegisters r{};
  __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

uint32_t SimdFeatureMask(CpuidFn cpuid) {
  if (cpuid(0).eax == 0) return 0;
  const uint32_t edx = cpuid(1).edx;
  uint32_t mask = 0;
  // Bits 23, 25 and 26 stand for MMX, SSE and SSE2; each missing one returns what was gathered so
  // far.
  if (!(edx & (1u << 23))) return mask;
  mask |= SIMD_MMX;
  if (!(edx & (1u << 25))) return mask;
  mask |= SIMD_SSE;
  if (!(edx & (1u << 26))) return mask;
  return mask | SIMD_SSE2;
}

void DetectSimdFeatures() { SelectPixelKernels(SimdFeatureMask(ExecuteCpuid), PixelKernels); }
