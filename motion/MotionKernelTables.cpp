// The kernel set installed for each processor type, made from the list of versions at
// compile time and never written, so every estimator of the process reads the same tables.
#include <iterator>

#include "cpu/CpuType.h"
#include "motion/MotionKernels.h"

namespace {

struct Version {
  MotionKernelFn fn;
  KernelTable table;
  int32_t slot;
  uint32_t features;
  MmxState mmxState;
};

#define TARNWICK_VERSION_ENTRY(function, table, slot, features, mmxState) \
  {function, KernelTable::table, slot, features, MmxState::mmxState},
constexpr Version kVersions[] = {TARNWICK_MOTION_KERNELS(TARNWICK_VERSION_ENTRY)};
#undef TARNWICK_VERSION_ENTRY

static_assert(std::size(kVersions) == kKernelStateCount);

// Every slot at the last version of the list that the features allow; a version's index
// in the list is the index of its state record.
constexpr MotionKernelSet SetFor(uint32_t features) {
  MotionKernelSet set{};
  for (int32_t i = 0; i < kKernelStateCount; ++i) {
    const Version& v = kVersions[i];
    if ((v.features & features) != v.features) continue;
    (v.table == KernelTable::kField ? set.field : set.frame)[v.slot] = {v.fn, i};
  }
  bool leftSet = false;
  for (const MotionKernel* table : {set.frame, set.field})
    for (int32_t slot = 0; slot < kKernelSlots; ++slot)
      leftSet = leftSet || kVersions[table[slot].stateIndex].mmxState == MmxState::kLeftSet;
  set.clearMmxState = leftSet ? ClearMmxState : nullptr;
  return set;
}

constexpr MotionKernelSet kSets[6] = {
    SetFor(CpuTypeFeatures(kCpuTypePlain)), SetFor(CpuTypeFeatures(kCpuTypeMmx)),
    SetFor(CpuTypeFeatures(kCpuTypeSse)),   SetFor(CpuTypeFeatures(kCpuType3DNow)),
    SetFor(CpuTypeFeatures(kCpuType3DNowExt)), SetFor(CpuTypeFeatures(kCpuTypeSse2))};

}  // namespace

const MotionKernelSet& MotionKernelSetFor(int32_t cpuType) {
  return cpuType >= 0 && cpuType < 6 ? kSets[cpuType] : kSets[0];
}
