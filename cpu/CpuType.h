// The motion estimator's processor type: which of its kernel sets to install.
#pragma once

#include <cstdint>

#include "cpu/CpuFeatures.h"

enum CpuType : int {
  kCpuTypePlain = 0,
  kCpuTypeMmx = 1,
  kCpuTypeSse = 2,
  kCpuType3DNow = 3,
  kCpuType3DNowExt = 4,
  kCpuTypeSse2 = 5,
};

// The features the kernel set of a type is built for; an unknown type stands for none.
constexpr uint32_t CpuTypeFeatures(int32_t type) {
  switch (type) {
    case kCpuTypeMmx: return SIMD_MMX;
    case kCpuTypeSse: return SIMD_MMX | SIMD_SSE;
    case kCpuType3DNow: return SIMD_MMX | SIMD_3DNOW;
    case kCpuType3DNowExt: return SIMD_MMX | SIMD_3DNOWEXT;
    case kCpuTypeSse2: return SIMD_MMX | SIMD_SSE | SIMD_SSE2;
    default: return 0;
  }
}

// Feature bits of the registry override, laid out as leaf 1 EDX and leaf 0x80000001 EDX.
constexpr uint32_t kCpuBitMmx = 1u << 23;
constexpr uint32_t kCpuBitSse = 1u << 25;
constexpr uint32_t kCpuBitSse2 = 1u << 26;
constexpr uint32_t kCpuBit3DNowExt = 1u << 30;
constexpr uint32_t kCpuBit3DNow = 1u << 31;

// The type for a processor with or without CPUID and with these SIMD features. The registry
// override is read on every call, so a value changed between two calls takes effect.
int ChooseCpuType(bool hasCpuid, uint32_t features);

// The type for this process: its processor and CpuFeatures(), with the registry override.
int ChooseCpuType();

// Reads the DWORD "ENC_CPUTYPE" under HKEY_LOCAL_MACHINE "SOFTWARE\Quillmark". Returns
// true when it was read; mask is 0 otherwise.
bool ReadCpuTypeOverride(uint32_t& mask);
