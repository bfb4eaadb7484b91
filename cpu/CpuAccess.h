// What identification needs from the processor and the system, behind one interface so
// that recorded processors and narrowed affinity masks can stand in for the real ones.
#pragma once

#include <cstdint>

struct CpuidRegs {
  uint32_t eax, ebx, ecx, edx;
};

class CpuAccess {
 public:
  // Whether bit 21 (ID) of EFLAGS can be toggled, which is how CPUID announces itself.
  virtual bool CanToggleIdFlag() = 0;
  // Executes CPUID (sub-leaf 0); false when the instruction faulted.
  virtual bool Cpuid(uint32_t leaf, CpuidRegs& regs) = 0;
  // The register state the operating system saves (XCR0); only asked when CPUID reports
  // OSXSAVE, since the read faults otherwise.
  virtual uint64_t SavedRegisterState() = 0;
  // The number of processors the system reports.
  virtual int ProcessorCount() = 0;
  virtual bool GetAffinityMasks(uint64_t& processMask, uint64_t& systemMask) = 0;
  virtual bool SetProcessAffinity(uint64_t mask) = 0;
  // Gives up the time slice, so that a thread moved by an affinity change runs there.
  virtual void GiveUpTimeSlice() = 0;

 protected:
  ~CpuAccess() = default;
};

// The real processor and system.
CpuAccess& NativeCpuAccess();

// Bits low .. low + count - 1 of a register.
constexpr uint32_t RegisterBits(uint32_t value, int low, int count) {
  return (value >> low) & ((1u << count) - 1);
}
