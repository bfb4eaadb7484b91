// The SSE2 SadPde32: the SSE version's segments, checkpoints and results, two segments
// per 128-bit register so that one byte-SAD instruction sums both.
#include <emmintrin.h>

#include "motion/RowSegmentKernels.h"

namespace {

constexpr const SegmentPlan<4>& kPlan = kPde32PlanByteSad;
// Segments 0 and 1 are summed by one instruction, so no stop is possible between them; the other
// three segments each end at a checkpoint.
static_assert(!kPlan.segments[0].checkpoint && kPlan.Checkpoints() == 3,
              "the first register pair ends at the first checkpoint");

int32_t SegmentOffset(int32_t index, int32_t stride) {
  return kPlan.segments[index].row * stride + kPlan.segments[index].column;
}

// Segments `index` and `index + 1` in the low and high halves of one register.
__m128i LoadPair(const uint8_t* p, int32_t index, int32_t stride) {
  // Loads exactly 8 bytes and needs no alignment, so a segment at column 8 does not read past the
  // block's right edge.
  const __m128i low = _mm_loadl_epi64(
      reinterpret_cast<const __m128i*>(p + SegmentOffset(index, stride)));
  const __m128i high = _mm_loadl_epi64(
      reinterpret_cast<const __m128i*>(p + SegmentOffset(index + 1, stride)));
  return _mm_unpacklo_epi64(low, high);
}

// The byte-SAD leaves one sum in each 64-bit half, at most 8 * 255 = 2040, so the low 32 bits hold
// it whole.
uint32_t Low(__m128i sums) { return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)); }
uint32_t High(__m128i sums) { return Low(_mm_unpackhi_epi64(sums, sums)); }

}  // namespace

uint32_t SadPde32Sse2(const KernelContext& context, int32_t blockX, int32_t blockY,
                      int32_t candX, int32_t candY) {
  KernelState& state = *context.state;
  const bool first = StartsNewBlock(state, blockX, blockY);
  const int32_t stride = context.stride;
  const uint8_t* block = context.current + blockY * stride + blockX;
  const uint8_t* cand = context.reference + candY * stride + candX;
  for (const Segment& segment : kPlan.segments)
    _mm_prefetch(reinterpret_cast<const char*>(cand + segment.row * stride), _MM_HINT_T0);

  const __m128i front = _mm_sad_epu8(LoadPair(block, 0, stride), LoadPair(cand, 0, stride));
  uint32_t sum = Low(front) + High(front);
  if (!PassesCheckpoint(state, first, 0, sum)) return kStopped;
  // Loaded only once the first checkpoint has passed. Both remaining segments are summed together,
  // yet their checkpoints stay separate so that the recorded partials and stops match the SSE
  // plan.
  const __m128i back = _mm_sad_epu8(LoadPair(block, 2, stride), LoadPair(cand, 2, stride));
  sum += Low(back);
  if (!PassesCheckpoint(state, first, 1, sum)) return kStopped;
  sum += High(back);
  if (!PassesCheckpoint(state, first, 2, sum)) return kStopped;
  // Partials of 100, 150 and 200 set thresholds of 112, 156 and 200 and return 200 * 8 = 1600.
  return CompleteEvaluation(state, kPlan.Checkpoints(), kPlan.scale);
}
