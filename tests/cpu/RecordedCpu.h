// A processor and system made of recorded CPUID leaves and affinity masks, for driving
// identification through processors this machine is not.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "cpu/CpuAccess.h"
#include "cpu/CpuInfo.h"
#include "cpu/CpuType.h"

class RecordedCpu : public CpuAccess {
 public:
  bool idFlagToggles = true;
  std::map<uint32_t, CpuidRegs> leaves;
  // Initial APIC ID of processor i (the one selected by affinity bit i).
  std::map<int, uint8_t> apicIds;
  int processors = 1;
  uint64_t processMask = 1;
  uint64_t systemMask = 1;
  uint64_t refusedMasks = 0;  // single-processor masks SetProcessAffinity refuses
  uint64_t xcr0 = 0;
  std::vector<uint64_t> affinityCalls;

  bool CanToggleIdFlag() override { return idFlagToggles; }

  bool Cpuid(uint32_t leaf, CpuidRegs& regs) override {
    const auto found = leaves.find(leaf);
    regs = found == leaves.end() ? CpuidRegs{} : found->second;
    if (leaf == 1) regs.ebx = (regs.ebx & 0x00FFFFFF) | uint32_t(CurrentApicId()) << 24;
    return true;
  }

  uint64_t SavedRegisterState() override { return xcr0; }

  int ProcessorCount() override { return processors; }

  bool GetAffinityMasks(uint64_t& process, uint64_t& system) override {
    process = processMask;
    system = systemMask;
    return true;
  }

  bool SetProcessAffinity(uint64_t mask) override {
    affinityCalls.push_back(mask);
    if (mask & refusedMasks) return false;
    current_ = mask;
    return true;
  }

  void GiveUpTimeSlice() override {}

  void SetVendor(const char (&vendor)[13]) {
    CpuidRegs& leaf0 = leaves[0];
    std::memcpy(&leaf0.ebx, vendor + 0, 4);
    std::memcpy(&leaf0.edx, vendor + 4, 4);
    std::memcpy(&leaf0.ecx, vendor + 8, 4);
  }

 private:
  // The APIC ID of the lowest processor the process may run on.
  uint8_t CurrentApicId() const {
    const uint64_t mask = current_ ? current_ : processMask;
    for (int i = 0; i < 64; ++i)
      if (mask >> i & 1) {
        const auto found = apicIds.find(i);
        return found == apicIds.end() ? 0 : found->second;
      }
    return 0;
  }

  uint64_t current_ = 0;
};

// What a processor identifies as.
inline CpuInfo Identified(RecordedCpu& cpu) {
  CpuInfo info = {};
  IdentifyCpu(cpu, info);
  return info;
}

// The processor type chosen for it, with whatever override the registry holds.
inline int ChosenType(RecordedCpu& cpu) {
  const CpuInfo info = Identified(cpu);
  return ChooseCpuType(info.hasCpuid, info.features);
}
