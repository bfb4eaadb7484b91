// The process-wide processor record and feature mask: each written once, by the first call
// that needs it, and only read afterwards.
#include <mutex>

#include "cpu/CpuAccess.h"
#include "cpu/CpuFeatures.h"
#include "cpu/CpuInfo.h"

namespace {

// The features alone: kernel choices need them, and reading them moves nothing.
const CpuInfo& IdentifiedFeatures() {
  static const CpuInfo info = [] {
    CpuInfo identified = {};
    IdentifyFeatures(NativeCpuAccess(), identified);
    return identified;
  }();
  return info;
}

std::once_flag featuresFixed;
uint32_t processFeatures = 0;

}  // namespace

const CpuInfo& ProcessorInfo() {
  static const CpuInfo info = [] {
    CpuInfo identified = IdentifiedFeatures();
    if (identified.hasCpuid) DetectHyperThreading(NativeCpuAccess(), identified);
    return identified;
  }();
  return info;
}

bool IsHyperThreadingActive() { return ProcessorInfo().htStatus == kHtEnabled; }

uint32_t CpuFeatures() {
  std::call_once(featuresFixed, [] { processFeatures = IdentifiedFeatures().features; });
  return processFeatures;
}

bool ForceCpuFeatures(uint32_t mask) {
  bool forced = false;
  std::call_once(featuresFixed, [&] {
    processFeatures = mask & IdentifiedFeatures().features;
    forced = true;
  });
  return forced;
}
