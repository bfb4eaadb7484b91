#include "cpu/CpuAccess.h"
#include "cpu/CpuInfo.h"

namespace {

uint32_t Leaf1Ebx(CpuAccess& cpu) {
  CpuidRegs regs = {};
  return cpu.Cpuid(1, regs) ? regs.ebx : 0;
}

// Hyper-threading needs an Intel processor of base family 15 or of an extended family that
// sets the HTT bit.
bool SupportsHyperThreading(CpuAccess& cpu, const CpuInfo& info) {
  if (!IsIntel(info)) return false;
  CpuidRegs leaf1;
  if (!cpu.Cpuid(1, leaf1)) return false;
  const bool family15OrLater = RegisterBits(leaf1.eax, 8, 4) == 0xF || RegisterBits(leaf1.eax, 20, 4) != 0;
  return family15OrLater && (leaf1.edx & (1u << 28)) != 0;
}

}  // namespace

// A logical processor other than the first of its package shows an initial APIC ID with
// bits below the package's ID bits, so the walk pins the process to each processor in turn
// and reads its APIC ID there.
void DetectHyperThreading(CpuAccess& cpu, CpuInfo& info) {
  const int processors = cpu.ProcessorCount();
  info.physicalCount = processors;
  if (!SupportsHyperThreading(cpu, info)) {
    info.logicalPerPackage = 1;
    info.htStatus = kHtNotCapable;
    return;
  }
  info.logicalPerPackage = static_cast<int>(RegisterBits(Leaf1Ebx(cpu), 16, 8));
  if (info.logicalPerPackage == 0) {
    info.htStatus = kHtNotCapable;
    return;
  }

  uint32_t physicalIdMask = 0xFF;
  for (int count = 1; count < info.logicalPerPackage; count *= 2)
    physicalIdMask = (physicalIdMask << 1) & 0xFF;

  uint64_t processMask = 0, systemMask = 0;
  if (!cpu.GetAffinityMasks(processMask, systemMask) || processMask != systemMask) {
    // Processors outside the process's reach cannot be visited.
    info.physicalCount = -1;
    info.htStatus = kHtCannotDetect;
    return;
  }

  bool logicalFound = false;
  // The bit stops when it shifts out, so a mask with its top bit set ends the walk too.
  for (uint64_t bit = 1; bit != 0 && bit <= processMask; bit <<= 1) {
    if ((processMask & bit) == 0 || !cpu.SetProcessAffinity(bit)) continue;
    cpu.GiveUpTimeSlice();
    const uint32_t apicId = RegisterBits(Leaf1Ebx(cpu), 24, 8);
    if ((apicId & ~physicalIdMask & 0xFF) != 0) logicalFound = true;
  }
  cpu.SetProcessAffinity(processMask);

  if (info.logicalPerPackage == 1) {
    info.htStatus = kHtDisabled;
  } else if (!logicalFound) {
    info.htStatus = kHtSupportedNotEnabled;
  } else {
    info.physicalCount = processors / info.logicalPerPackage;
    info.htStatus = kHtEnabled;
  }
}
