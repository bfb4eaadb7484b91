#include <cstring>

#include "cpu/CpuAccess.h"
#include "cpu/CpuInfo.h"

CpuInfo g_cpuInfo = {};

namespace {

constexpr char kIntel[] = "GenuineIntel";

bool IsIntel(const CpuInfo& info) { return std::memcmp(info.vendor, kIntel, 12) == 0; }

// Bits low .. low + count - 1 of a register.
uint32_t Bits(uint32_t value, int low, int count) {
  return (value >> low) & ((1u << count) - 1);
}

// A register read of a leaf that faulted counts as all zero bits.
CpuidRegs Leaf(CpuAccess& cpu, uint32_t leaf) {
  CpuidRegs regs = {};
  if (!cpu.Cpuid(leaf, regs)) regs = {};
  return regs;
}

// Hyper-threading needs an Intel processor of base family 15 or of an extended family that
// sets the HTT bit.
bool SupportsHyperThreading(CpuAccess& cpu, const CpuInfo& info) {
  if (!IsIntel(info)) return false;
  CpuidRegs leaf1;
  if (!cpu.Cpuid(1, leaf1)) return false;
  const bool family15OrLater = Bits(leaf1.eax, 8, 4) == 0xF || Bits(leaf1.eax, 20, 4) != 0;
  return family15OrLater && (leaf1.edx & (1u << 28)) != 0;
}

// Counts logical and physical processors. A logical processor other than the first of
// its package shows an initial APIC ID with bits below the package's ID bits, so the walk
// pins the process to each processor in turn and reads its APIC ID there.
void DetectHyperThreading(CpuAccess& cpu, CpuInfo& info) {
  const int processors = cpu.ProcessorCount();
  info.physicalCount = processors;
  if (!SupportsHyperThreading(cpu, info)) {
    info.logicalPerPackage = 1;
    info.htStatus = HtNotCapable;
    return;
  }
  info.logicalPerPackage = static_cast<int>(Bits(Leaf(cpu, 1).ebx, 16, 8));
  if (info.logicalPerPackage == 0) {
    info.htStatus = HtNotCapable;
    return;
  }

  uint32_t physicalIdMask = 0xFF;
  for (int count = 1; count < info.logicalPerPackage; count *= 2)
    physicalIdMask = (physicalIdMask << 1) & 0xFF;

  uint64_t processMask = 0, systemMask = 0;
  if (!cpu.GetAffinityMasks(processMask, systemMask) || processMask != systemMask) {
    // Processors outside the process's reach cannot be visited.
    info.physicalCount = -1;
    info.htStatus = HtCannotDetect;
    return;
  }

  bool logicalFound = false;
  // The bit stops when it shifts out, so a mask with its top bit set ends the walk too.
  for (uint64_t bit = 1; bit != 0 && bit <= processMask; bit <<= 1) {
    if ((processMask & bit) == 0 || !cpu.SetProcessAffinity(bit)) continue;
    cpu.GiveUpTimeSlice();
    const uint32_t apicId = Bits(Leaf(cpu, 1).ebx, 24, 8);
    if ((apicId & ~physicalIdMask & 0xFF) != 0) logicalFound = true;
  }
  cpu.SetProcessAffinity(processMask);

  if (info.logicalPerPackage == 1) {
    info.htStatus = HtDisabled;
  } else if (!logicalFound) {
    info.htStatus = HtSupportedNotEnabled;
  } else {
    info.physicalCount = processors / info.logicalPerPackage;
    info.htStatus = HtEnabled;
  }
}

}  // namespace

int IdentifyCpu() { return IdentifyCpu(NativeCpuAccess()); }

int IdentifyCpu(CpuAccess& cpu) {
  CpuInfo& info = g_cpuInfo;
  info.hasMmx = info.hasSse = info.hasSse2 = info.has3DNow = info.has3DNowExt = false;
  if (!cpu.CanToggleIdFlag()) return -1;

  const CpuidRegs leaf0 = Leaf(cpu, 0);
  std::memcpy(info.vendor + 0, &leaf0.ebx, 4);
  std::memcpy(info.vendor + 4, &leaf0.edx, 4);
  std::memcpy(info.vendor + 8, &leaf0.ecx, 4);

  const CpuidRegs leaf1 = Leaf(cpu, 1);
  info.hasMmx = (leaf1.edx & (1u << 23)) != 0;
  info.hasSse = (leaf1.edx & (1u << 25)) != 0;
  info.hasSse2 = (leaf1.edx & (1u << 26)) != 0;

  // Every vendor but Intel reports 3DNow! in the extended leaf from family 5 on (AMD,
  // Centaur, Cyrix, Transmeta and any other); Intel never has it there.
  if (!IsIntel(info) && Bits(leaf1.eax, 8, 4) >= 5 && Leaf(cpu, 0x80000000).eax > 0x80000000u) {
    const CpuidRegs extended = Leaf(cpu, 0x80000001);
    info.has3DNow = (extended.edx & (1u << 31)) != 0;
    info.has3DNowExt = (extended.edx & (1u << 30)) != 0;
  }

  DetectHyperThreading(cpu, info);
  return 0;
}
