// The SSE versions: the byte-SAD instruction on each 8-byte half of a row, in MMX
// registers, with the candidate rows of the sampled kernels prefetched. They leave the
// MMX state set; Run clears it once before it returns instead of every call paying for it.
#include "motion/ByteSadOps.h"
#include "motion/RowSegmentKernels.h"

namespace {

using Ops = ByteSadOps<CandidatePrefetch::kOn, MmxStateOnReturn::kLeftSet>;

}  // namespace

uint32_t SadFullSse(const KernelContext& context, int32_t blockX, int32_t blockY,
                    int32_t candX, int32_t candY) {
  return RowStopSad<Ops, 16, 1>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde256Sse(const KernelContext& context, int32_t blockX, int32_t blockY,
                      int32_t candX, int32_t candY) {
  return SegmentPde<Ops, kPde256Plan>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde64Sse(const KernelContext& context, int32_t blockX, int32_t blockY,
                     int32_t candX, int32_t candY) {
  return SegmentPde<Ops, kPde64PlanByteSad>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde32Sse(const KernelContext& context, int32_t blockX, int32_t blockY,
                     int32_t candX, int32_t candY) {
  return SegmentPde<Ops, kPde32PlanByteSad>(context, blockX, blockY, candX, candY);
}

uint32_t FieldSadFullSse(const KernelContext& context, int32_t blockX, int32_t blockY,
                         int32_t candX, int32_t candY) {
  return RowStopSad<Ops, 8, 2>(context, blockX, blockY, candX, candY);
}
