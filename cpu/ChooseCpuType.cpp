#include "cpu/CpuInfo.h"
#include "cpu/CpuType.h"

namespace {

// The first bit present wins, in this order, so a mask copied from an SSE2 processor's
// leaf 1 EDX (MMX, SSE and SSE2 all set) selects the MMX kernels.
int TypeFromOverride(uint32_t mask) {
  if (mask & kCpuBitMmx) return kCpuTypeMmx;
  if (mask & kCpuBitSse) return kCpuTypeSse;
  if (mask & kCpuBit3DNow) return kCpuType3DNow;
  if (mask & kCpuBit3DNowExt) return kCpuType3DNowExt;
  if (mask & kCpuBitSse2) return kCpuTypeSse2;
  return -1;
}

int TypeFromFeatures(uint32_t features) {
  if (!(features & SIMD_MMX)) return kCpuTypePlain;
  if (features & SIMD_SSE2) return kCpuTypeSse2;
  if (features & SIMD_SSE) return kCpuTypeSse;
  if (features & SIMD_3DNOWEXT) return kCpuType3DNowExt;
  if (features & SIMD_3DNOW) return kCpuType3DNow;
  return kCpuTypeMmx;
}

}  // namespace

int ChooseCpuType(bool hasCpuid, uint32_t features) {
  if (!hasCpuid) return kCpuTypePlain;
  uint32_t mask = 0;
  if (ReadCpuTypeOverride(mask) && mask != 0) {
    const int type = TypeFromOverride(mask);
    if (type != -1) return type;
  }
  return TypeFromFeatures(features);
}

int ChooseCpuType() { return ChooseCpuType(ProcessorInfo().hasCpuid, CpuFeatures()); }
