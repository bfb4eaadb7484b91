// Processor identification and the choice of the motion estimator's processor type.
#pragma once

#include <cstdint>

class CpuAccess;

// What the last identification found. Process-wide and unlocked: identification runs on
// the thread that configures the estimator.
struct CpuInfo {
  char vendor[12];  // leaf 0 EBX, EDX, ECX; not terminated
  bool hasMmx;
  bool hasSse;
  bool hasSse2;
  bool has3DNow;
  bool has3DNowExt;
  int htStatus;  // one of the HyperThreadingStatus values
  int logicalPerPackage;
  int physicalCount;
};

extern CpuInfo g_cpuInfo;

enum HyperThreadingStatus : int {
  HtNotCapable = 0,
  HtEnabled = 1,
  HtDisabled = 2,
  HtSupportedNotEnabled = 3,
  HtCannotDetect = 4,
};

// The estimator's processor type codes: which of its kernel sets to install.
enum CpuType : int {
  CpuTypePlain = 0,
  CpuTypeMmx = 1,
  CpuTypeSse = 2,
  CpuType3DNow = 3,
  CpuType3DNowExt = 4,
  CpuTypeSse2 = 5,
};

// Feature bits of the registry override, laid out as leaf 1 EDX and leaf 0x80000001 EDX.
constexpr uint32_t kCpuBitMmx = 1u << 23;
constexpr uint32_t kCpuBitSse = 1u << 25;
constexpr uint32_t kCpuBitSse2 = 1u << 26;
constexpr uint32_t kCpuBit3DNowExt = 1u << 30;
constexpr uint32_t kCpuBit3DNow = 1u << 31;

// Rewrites g_cpuInfo. Returns 0, or -1 when the processor has no CPUID instruction (the
// feature flags are then false and the hyper-threading fields keep their values).
int IdentifyCpu();
int IdentifyCpu(CpuAccess& cpu);

// Identifies the processor again and returns a CpuType, honouring the registry override.
int ChooseCpuType();
int ChooseCpuType(CpuAccess& cpu);

// True when the last identification found hyper-threading enabled; identifies nothing.
bool IsHyperThreadingActive();

// Reads the DWORD "ENC_CPUTYPE" under HKEY_LOCAL_MACHINE "SOFTWARE\Quillmark". Returns
// true when it was read; mask is 0 otherwise.
bool ReadCpuTypeOverride(uint32_t& mask);
