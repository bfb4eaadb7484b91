// The MMX versions. MMX has no byte-SAD instruction: the absolute difference of two
// bytes is the OR of the two saturating subtractions, widened to 16-bit lanes and summed
// there, which cannot overflow because a whole block sums to at most 65280.
#include <mmintrin.h>

#include "motion/MmxLoad.h"
#include "motion/RowSegmentKernels.h"

namespace {

struct MmxOps {
  using Acc = __m64;

  static Acc Zero() { return _mm_setzero_si64(); }
  static Acc Add(Acc acc, const uint8_t* block, const uint8_t* cand) {
    const __m64 a = LoadPixels8(block);
    const __m64 b = LoadPixels8(cand);
    const __m64 diff = _mm_or_si64(_mm_subs_pu8(a, b), _mm_subs_pu8(b, a));
    const __m64 zero = _mm_setzero_si64();
    return _mm_add_pi16(acc, _mm_add_pi16(_mm_unpacklo_pi8(diff, zero),
                                          _mm_unpackhi_pi8(diff, zero)));
  }
  // Each lane holds at most 16320, so the signed multiply-add is exact.
  static uint32_t Total(Acc acc) {
    const __m64 pairs = _mm_madd_pi16(acc, _mm_set1_pi16(1));
    return static_cast<uint32_t>(_mm_cvtsi64_si32(_mm_add_pi32(pairs, _mm_srli_si64(pairs, 32))));
  }
  static bool Above(Acc acc, int32_t limit) { return static_cast<int32_t>(Total(acc)) > limit; }
  static void Prefetch(const uint8_t*) {}
  static void Leave() { _mm_empty(); }
};

}  // namespace

uint32_t SadFullMmx(const KernelContext& context, int32_t blockX, int32_t blockY,
                    int32_t candX, int32_t candY) {
  return RowStopSad<MmxOps, 16, 1>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde256Mmx(const KernelContext& context, int32_t blockX, int32_t blockY,
                      int32_t candX, int32_t candY) {
  return SegmentPde<MmxOps, kPde256Plan>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde64Mmx(const KernelContext& context, int32_t blockX, int32_t blockY,
                     int32_t candX, int32_t candY) {
  return SegmentPde<MmxOps, kPde64PlanMmx>(context, blockX, blockY, candX, candY);
}

uint32_t SadPde32Mmx(const KernelContext& context, int32_t blockX, int32_t blockY,
                     int32_t candX, int32_t candY) {
  return SegmentPde<MmxOps, kPde32PlanMmx>(context, blockX, blockY, candX, candY);
}

uint32_t FieldSadFullMmx(const KernelContext& context, int32_t blockX, int32_t blockY,
                         int32_t candX, int32_t candY) {
  return RowStopSad<MmxOps, 8, 2>(context, blockX, blockY, candX, candY);
}

void ClearMmxState() { _mm_empty(); }
