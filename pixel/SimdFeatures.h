// The processor's SIMD features as the pixel kernel selection sees them.
#pragma once

#include <cstdint>

constexpr uint32_t SIMD_MMX = 1;
constexpr uint32_t SIMD_SSE = 8;
constexpr uint32_t SIMD_SSE2 = 16;

struct CpuidRegisters {
  uint32_t eax, ebx, ecx, edx;
};

// Executes CPUID for a leaf. Detection takes it as a parameter so that tests can stand in
// for any processor.
using CpuidFn = CpuidRegisters (*)(uint32_t leaf);
CpuidRegisters ExecuteCpuid(uint32_t leaf);

// The feature mask that a processor's CPUID reports: MMX, then SSE only with MMX, then SSE2
// only with SSE; nothing when the highest standard leaf is 0.
uint32_t SimdFeatureMask(CpuidFn cpuid);

// Selects PixelKernels for this processor; run once while the module loads.
void DetectSimdFeatures();
