/*
 * Answers the processor and scheduling queries of CpuAccess from the real machine, through x86
 * instructions and Win32 calls. Built for another architecture, the instruction-based queries
 * report false or zero, while the Win32 ones work unchanged. One stateless object serves every
 * caller.
 */
#include "cpu/CpuAccess.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "platform/System.h"

namespace {

constexpr unsigned kIdFlag = 1u << 21;

class Native final : public CpuAccess {
 public:
  bool CanToggleIdFlag() override {
#if defined(__x86_64__) || defined(__i386__)
    const auto before = __readeflags();
    __writeeflags(before ^ kIdFlag);
    // Read back because a processor without CPUID leaves bit 21 as it was, and the XOR below then
    // gives 0.
    const auto after = __readeflags();
    __writeeflags(before);
    return ((before ^ after) & kIdFlag) != 0;
#else
    return false;
#endif
  }

  bool Cpuid(uint32_t leaf, CpuidRegs& regs) override {
#if defined(__x86_64__) || defined(__i386__)
    __cpuid_count(leaf, 0, regs.eax, regs.ebx, regs.ecx, regs.edx);
    return true;
#else
    regs = {};
    return false;
#endif
  }

  uint64_t SavedRegisterState() override {
#if defined(__x86_64__) || defined(__i386__)
    // XGETBV with ECX = 0, written out so that no file needs the XSAVE instruction set.
    uint32_t low = 0, high = 0;
    // This instruction faults unless the operating system has enabled XSAVE, so callers must check
    // CPUID's OSXSAVE bit first.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t{high} << 32 | low;
#else
    return 0;
#endif
  }

  int ProcessorCount() override {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
  }

  bool GetAffinityMasks(uint64_t& processMask, uint64_t& systemMask) override {
    DWORD_PTR process = 0, system = 0;
    // On failure both outputs keep the caller's values.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
    processMask = process;
    systemMask = system;
    return true;
  }

  bool SetProcessAffinity(uint64_t mask) override {
    return SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(mask)) != FALSE;
  }

  void GiveUpTimeSlice() override { Sleep(0); }
};

}  // namespace

CpuAccess& NativeCpuAccess() {
  static Native native;
  return native;
}
