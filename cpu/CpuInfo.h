// Processor identification: the features CPUID reports and the hyper-threading state.
#pragma once

#include <cstdint>
#include <cstring>

class CpuAccess;

struct CpuInfo {
  bool hasCpuid;
  char vendor[12];    // leaf 0 EBX, EDX, ECX; not terminated
  uint32_t features;  // SIMD_* bits (CpuFeatures.h), each as the processor reports it
  int htStatus;       // one of the HyperThreadingStatus values
  int logicalPerPackage;
  int physicalCount;
};

inline bool IsIntel(const CpuInfo& info) { return std::memcmp(info.vendor, "GenuineIntel", 12) == 0; }

enum HyperThreadingStatus : int {
  kHtNotCapable = 0,
  kHtEnabled = 1,
  kHtDisabled = 2,
  kHtSupportedNotEnabled = 3,
  kHtCannotDetect = 4,
};

// Reads the features into info. Returns 0, or -1 when the processor has no CPUID
// instruction (the features are then 0).
int IdentifyFeatures(CpuAccess& cpu, CpuInfo& info);

// Counts logical and physical processors into info's hyper-threading fields, moving the
// process to each processor of its affinity mask in turn and back. Needs the vendor.
void DetectHyperThreading(CpuAccess& cpu, CpuInfo& info);

// Both of the above. Without CPUID it returns -1 and leaves the hyper-threading fields as
// they were.
int IdentifyCpu(CpuAccess& cpu, CpuInfo& info);

// This process's processor, identified once, hyper-threading walk included, by the first
// call; safe to call from any thread.
const CpuInfo& ProcessorInfo();

// Whether ProcessorInfo found hyper-threading enabled.
bool IsHyperThreadingActive();
