#include "faces/CascadeKernels.h"

#include <cpuid.h>
#include <immintrin.h>

// SSE2 from CPUID leaf 1; AVX2 from leaf 7, usable only when the operating system saves the
// AVX registers (OSXSAVE, and XCR0 with the SSE and AVX state bits).
uint32_t CascadeCpuFeatures() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0, nullptr) < 1) return 0;
  __cpuid(1, eax, ebx, ecx, edx);
  uint32_t features = 0;
  if (edx & bit_SSE2) features |= kCascadeSse2;
  const bool osSavesAvx = (ecx & bit_OSXSAVE) && (ecx & bit_AVX) && (_xgetbv(0) & 6) == 6;
  if (!osSavesAvx || __get_cpuid_max(0, nullptr) < 7) return features;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  if ((features & kCascadeSse2) && (ebx & bit_AVX2)) features |= kCascadeAvx2;
  return features;
}
