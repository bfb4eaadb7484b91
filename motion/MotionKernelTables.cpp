// The kernel set installed for each processor type. Constant-initialised and never
// written, so every estimator of the process reads the same tables.
#include "motion/MotionKernels.h"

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

// By processor type: 0 plain, 1 MMX, 2 SSE, 3 3DNow!, 4 extended 3DNow!, 5 SSE2.
constexpr MotionKernelSet kSets[6] = {kPlainSet, kPlainSet, kPlainSet,
                                      kPlainSet, kPlainSet, kPlainSet};

}  // namespace

const MotionKernelSet& MotionKernelSetFor(int32_t cpuType) {
  return cpuType >= 0 && cpuType < 6 ? kSets[cpuType] : kSets[0];
}
