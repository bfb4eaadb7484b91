// The extended-3DNow! versions: the byte-SAD instruction of the extended MMX set, the
// same sampling and checkpoints as the SSE versions, and the MMX state cleared on
// return. That clear would be the 3DNow! fast one (femms); the processors these are run
// and tested on have no 3DNow!, so they clear with emms, which every MMX processor has.
#include "motion/ByteSadOps.h"
#include "motion/RowSegmentKernels.h"

namespace {

using Ops = ByteSadOps<CandidatePrefetch::kOff, MmxStateOnReturn::kCleared>;

}  // namespace

uint32_t SadFullExt3DNow(const KernelContext& context, int32_t blockX, int32_t blockY,
                         int32_t candX, int32_t candY) {
  return RowStopSad<Ops, 16, 1>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde256Ext3DNow(const KernelContext& context, int32_t blockX, int32_t blockY,
                           int32_t candX, int32_t candY) {
  return SegmentPde<Ops, kPde256Plan>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde64Ext3DNow(const KernelContext& context, int32_t blockX, int32_t blockY,
                          int32_t candX, int32_t candY) {
  return SegmentPde<Ops, kPde64PlanByteSad>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde32Ext3DNow(const KernelContext& context, int32_t blockX, int32_t blockY,
                          int32_t candX, int32_t candY) {
  return SegmentPde<Ops, kPde32PlanByteSad>(context, blockX, blockY, candX, candY);
}

uint32_t FieldSadFullExt3DNow(const KernelContext& context, int32_t blockX, int32_t blockY,
                              int32_t candX, int32_t candY) {
  return RowStopSad<Ops, 8, 2>(context, blockX, blockY, candX, candY);
}
