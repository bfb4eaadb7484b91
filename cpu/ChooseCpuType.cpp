#include "cpu/CpuAccess.h"
#include "cpu/CpuInfo.h"

namespace {

// The first bit present wins, in this order, so a mask copied from an SSE2 processor's
// leaf 1 EDX (MMX, SSE and SSE2 all set) selects the MMX kernels.
int TypeFromOverride(uint32_t mask) {
  if (mask & kCpuBitMmx) return CpuTypeMmx;
  if (mask & kCpuBitSse) return CpuTypeSse;
  if (mask & kCpuBit3DNow) return CpuType3DNow;
  if (mask & kCpuBit3DNowExt) return CpuType3DNowExt;
  if (mask & kCpuBitSse2) return CpuTypeSse2;
  return -1;
}

int TypeFromFeatures(const CpuInfo& info) {
  if (!info.hasMmx) return CpuTypePlain;
  if (info.hasSse2) return CpuTypeSse2;
  if (info.hasSse) return CpuTypeSse;
  if (info.has3DNowExt) return CpuType3DNowExt;
  if (info.has3DNow) return CpuType3DNow;
  return CpuTypeMmx;
}

}  // namespace

int ChooseCpuType() { return ChooseCpuType(NativeCpuAccess()); }

int ChooseCpuType(CpuAccess& cpu) {
  if (IdentifyCpu(cpu) == -1) return CpuTypePlain;
  uint32_t mask = 0;
  if (ReadCpuTypeOverride(mask) && mask != 0) {
    const int type = TypeFromOverride(mask);
    if (type != -1) return type;
  }
  return TypeFromFeatures(g_cpuInfo);
}

bool IsHyperThreadingActive() { return g_cpuInfo.htStatus == HtEnabled; }
