#include <cstring>

#include "cpu/CpuAccess.h"
#include "cpu/CpuFeatures.h"
#include "cpu/CpuInfo.h"

namespace {


bool Bit(uint32_t value, int bit) { return (value >> bit & 1u) != 0; }

// A register read of a leaf that faulted counts as all zero bits.
CpuidRegs Leaf(CpuAccess& cpu, uint32_t leaf) {
  CpuidRegs regs = {};
  if (!cpu.Cpuid(leaf, regs)) regs = {};
  return regs;
}

// AVX2 is usable when the processor has it and the operating system saves the SSE and AVX
// register state (XCR0 bits 1 and 2) on a task switch.
bool HasUsableAvx2(CpuAccess& cpu, uint32_t highestLeaf, const CpuidRegs& leaf1) {
  constexpr uint64_t kSseAndAvxState = 0x6;
  if (highestLeaf < 7 || !Bit(leaf1.ecx, 27) || !Bit(leaf1.ecx, 28)) return false;
  if ((cpu.SavedRegisterState() & kSseAndAvxState) != kSseAndAvxState) return false;
  return Bit(Leaf(cpu, 7).ebx, 5);
}

}  // namespace

int IdentifyFeatures(CpuAccess& cpu, CpuInfo& info) {
  info.features = 0;
  info.hasCpuid = cpu.CanToggleIdFlag();
  if (!info.hasCpuid) return -1;

  const CpuidRegs leaf0 = Leaf(cpu, 0);
  std::memcpy(info.vendor + 0, &leaf0.ebx, 4);
  std::memcpy(info.vendor + 4, &leaf0.edx, 4);
  std::memcpy(info.vendor + 8, &leaf0.ecx, 4);
  // A processor whose highest standard leaf is 0 has no leaf 1 to report features in.
  if (leaf0.eax == 0) return 0;

  const CpuidRegs leaf1 = Leaf(cpu, 1);
  if (Bit(leaf1.edx, 23)) info.features |= SIMD_MMX;
  if (Bit(leaf1.edx, 25)) info.features |= SIMD_SSE;
  if (Bit(leaf1.edx, 26)) info.features |= SIMD_SSE2;
  if (HasUsableAvx2(cpu, leaf0.eax, leaf1)) info.features |= SIMD_AVX2;

  // Every vendor but Intel reports 3DNow! in the extended leaf from family 5 on (AMD,
  // Centaur, Cyrix, Transmeta and any other); Intel never has it there.
  if (!IsIntel(info) && RegisterBits(leaf1.eax, 8, 4) >= 5 && Leaf(cpu, 0x80000000).eax > 0x80000000u) {
    const CpuidRegs extended = Leaf(cpu, 0x80000001);
    if (Bit(extended.edx, 31)) info.features |= SIMD_3DNOW;
    if (Bit(extended.edx, 30)) info.features |= SIMD_3DNOWEXT;
  }
  return 0;
}

int IdentifyCpu(CpuAccess& cpu, CpuInfo& info) {
  if (IdentifyFeatures(cpu, info) == -1) return -1;
  DetectHyperThreading(cpu, info);
  return 0;
}
