// The kernel set installed for each processor type. Constant-initialised and never
// written, so every estimator of the process reads the same tables.
#include "motion/MotionKernels.h"
#include "motion/SimdMotionKernels.h"

namespace {

constexpr int32_t Frame(KernelFamily family, int32_t slot) {
  return KernelStateIndex(family, false, slot);
}
constexpr int32_t Field(KernelFamily family, int32_t slot) {
  return KernelStateIndex(family, true, slot);
}

constexpr KernelFamily kPlain = KernelFamily::Plain;

constexpr MotionKernelSet kPlainSet = {
    {{SadFullPlain, Frame(kPlain, 0)},
     {SadQuarterPlain, Frame(kPlain, 1)},
     {SadPde256Plain, Frame(kPlain, 2)},
     {SadPde64Plain, Frame(kPlain, 3)},
     {SadPde32Plain, Frame(kPlain, 4)}},
    {{FieldSadFullPlain, Field(kPlain, 0)},
     {FieldSadQuarterPlain, Field(kPlain, 1)},
     {FieldSadPde128Plain, Field(kPlain, 2)},
     {FieldSadPde32Plain, Field(kPlain, 3)},
     {FieldSadPde16Plain, Field(kPlain, 4)}}};

// A family has its own SadFull, SadPde256, SadPde64, SadPde32 and FieldSadFull. The quarter
// kernels compute the same exact sum on every processor, and the sampled field kernels
// serve only the field-adaptive structure, so those slots keep the plain versions (and
// the plain versions' state records) everywhere.
constexpr MotionKernelSet AcceleratedSet(KernelFamily family, MotionKernelFn sadFull,
                                         MotionKernelFn sadPde256, MotionKernelFn sadPde64,
                                         MotionKernelFn sadPde32, MotionKernelFn fieldSadFull) {
  MotionKernelSet set = kPlainSet;
  set.frame[0] = {sadFull, Frame(family, 0)};
  set.frame[2] = {sadPde256, Frame(family, 2)};
  set.frame[3] = {sadPde64, Frame(family, 3)};
  set.frame[4] = {sadPde32, Frame(family, 4)};
  set.field[0] = {fieldSadFull, Field(family, 0)};
  return set;
}

constexpr MotionKernelSet kMmxSet = AcceleratedSet(KernelFamily::Mmx, SadFullMmx, SadPde256Mmx,
                                                   SadPde64Mmx, SadPde32Mmx, FieldSadFullMmx);
constexpr MotionKernelSet kSseSet = AcceleratedSet(KernelFamily::Sse, SadFullSse, SadPde256Sse,
                                                   SadPde64Sse, SadPde32Sse, FieldSadFullSse);
constexpr MotionKernelSet kExt3DNowSet =
    AcceleratedSet(KernelFamily::Ext3DNow, SadFullExt3DNow, SadPde256Ext3DNow,
                   SadPde64Ext3DNow, SadPde32Ext3DNow, FieldSadFullExt3DNow);

// The SSE set with the SSE2 SadPde32.
constexpr MotionKernelSet Sse2Set() {
  MotionKernelSet set = kSseSet;
  set.frame[4] = {SadPde32Sse2, Frame(KernelFamily::Sse2, 4)};
  return set;
}

// By processor type: 0 plain, 1 MMX, 2 SSE, 3 3DNow! (the MMX set), 4 extended 3DNow!,
// 5 SSE2.
constexpr MotionKernelSet kSets[6] = {kPlainSet, kMmxSet,      kSseSet,
                                      kMmxSet,   kExt3DNowSet, Sse2Set()};

}  // namespace

const MotionKernelSet& MotionKernelSetFor(int32_t cpuType) {
  return cpuType >= 0 && cpuType < 6 ? kSets[cpuType] : kSets[0];
}
