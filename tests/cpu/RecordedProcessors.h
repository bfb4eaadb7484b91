// CPUID leaves as processors of each kind report them.
#pragma once

#include "RecordedCpu.h"

// Leaf 1 EDX of a Pentium 4: MMX, SSE, SSE2 and HTT among the rest.
constexpr uint32_t kPentium4Edx = 0xBFEBFBFF;

// A Pentium 4 / Xeon (family 15) reporting logicalPerPackage logical processors.
inline RecordedCpu Pentium4(int logicalPerPackage, uint32_t edx = kPentium4Edx) {
  RecordedCpu cpu;
  cpu.SetVendor("GenuineIntel");
  cpu.leaves[0].eax = 2;
  cpu.leaves[1] = {0x00000F27, 0x00000809u | uint32_t(logicalPerPackage) << 16, 0, edx};
  cpu.leaves[0x80000000] = {0x80000004, 0, 0, 0};
  return cpu;
}

// Pentium III: MMX and SSE, no extended leaves.
inline RecordedCpu PentiumIII() {
  RecordedCpu cpu;
  cpu.SetVendor("GenuineIntel");
  cpu.leaves[0].eax = 3;
  cpu.leaves[1] = {0x00000683, 0, 0, 0x0383F9FF};
  return cpu;
}

// Pentium with MMX: nothing else.
inline RecordedCpu PentiumMmx() {
  RecordedCpu cpu;
  cpu.SetVendor("GenuineIntel");
  cpu.leaves[0].eax = 1;
  cpu.leaves[1] = {0x00000544, 0, 0, 0x008001BF};
  return cpu;
}

// Athlon (family 6): MMX, 3DNow! and extended 3DNow!, no SSE.
inline RecordedCpu Athlon() {
  RecordedCpu cpu;
  cpu.SetVendor("AuthenticAMD");
  cpu.leaves[0].eax = 1;
  cpu.leaves[1] = {0x00000644, 0, 0, 0x0183F9FF};
  cpu.leaves[0x80000000] = {0x80000006, 0, 0, 0};
  cpu.leaves[0x80000001] = {0x00000744, 0, 0, 0xC1C7F9FF};
  return cpu;
}

// K6-2 (family 5): MMX and 3DNow!, without the extensions.
inline RecordedCpu K6_2() {
  RecordedCpu cpu;
  cpu.SetVendor("AuthenticAMD");
  cpu.leaves[0].eax = 1;
  cpu.leaves[1] = {0x0000058C, 0, 0, 0x008021BF};
  cpu.leaves[0x80000000] = {0x80000005, 0, 0, 0};
  cpu.leaves[0x80000001] = {0x0000058C, 0, 0, 0x808029BF};
  return cpu;
}
