// Four windows at a time. Each lane repeats cascade_window's arithmetic step for step: the
// same integer sums, the same single-precision products and sums in the same order, the
// stage sums in double precision, and the square root and quotient of the variance, which
// IEEE arithmetic rounds the same in vector and scalar registers.
#include <emmintrin.h>

#include "faces/CascadeKernels.h"

namespace {

constexpr int32_t kLanes = 4;

template <typename Load>
__m128i RectSums(Load load, const int32_t corners[4]) {
  const __m128i sums = _mm_sub_epi32(_mm_sub_epi32(load(corners[0]), load(corners[1])), load(corners[2]));
  return _mm_add_epi32(sums, load(corners[3]));
}

template <typename Load>
__m128 FeatureValues(Load load, const StumpPlan& stump, __m128 factors) {
  const auto weighted = [&](int r) {
    return _mm_mul_ps(_mm_set1_ps(stump.weights[r]), _mm_cvtepi32_ps(RectSums(load, stump.corners[r])));
  };
  __m128 values = _mm_add_ps(weighted(0), weighted(1));
  if (stump.rects == 3) values = _mm_add_ps(values, weighted(2));
  return _mm_mul_ps(values, factors);
}

__m128d Low(__m128 v) { return _mm_cvtps_pd(v); }
__m128d High(__m128 v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }

template <typename Load>
unsigned PassesStage(Load load, const StumpPlan* stumps, const HaarStage& stage, __m128 factors) {
  __m128d low = _mm_setzero_pd();
  __m128d high = _mm_setzero_pd();
  for (int32_t i = 0; i < stage.count; ++i) {
    const StumpPlan& stump = stumps[stage.first + i];
    const __m128 below = _mm_cmplt_ps(FeatureValues(load, stump, factors), _mm_set1_ps(stump.threshold));
    const __m128 leaves =
        _mm_or_ps(_mm_and_ps(below, _mm_set1_ps(stump.left)), _mm_andnot_ps(below, _mm_set1_ps(stump.right)));
    low = _mm_add_pd(low, Low(leaves));
    high = _mm_add_pd(high, High(leaves));
  }
  const __m128d threshold = _mm_set1_pd(static_cast<double>(stage.threshold));
  return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnlt_pd(low, threshold))) |
         static_cast<unsigned>(_mm_movemask_pd(_mm_cmpnlt_pd(high, threshold))) << 2;
}

__m128 LaneMask(unsigned bits) {
  const __m128i lanes = _mm_setr_epi32(1, 2, 4, 8);
  const __m128i set = _mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lanes);
  return _mm_castsi128_ps(_mm_cmpeq_epi32(set, lanes));
}

}  // namespace

void FirstStageSse2(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors) {
  const __m128d area = _mm_set1_pd(plan.normArea);
  for (int32_t i = 0; i < row.count; i += kLanes) {
    const int32_t* sum = row.sum + i;
    const int32_t* squares = row.squares + i;
    const auto loadSum = [sum](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + at)); };
    const auto loadSquares = [squares](int32_t at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(squares + at));
    };
    const __m128i valueSums = RectSums(loadSum, plan.norm);
    const __m128i squareSums = RectSums(loadSquares, plan.norm);
    const auto spread = [&](__m128i values, __m128i squares2) {
      const __m128d v = _mm_cvtepi32_pd(values);
      return _mm_sub_pd(_mm_mul_pd(area, _mm_cvtepi32_pd(squares2)), _mm_mul_pd(v, v));
    };
    const __m128d spreadLow = spread(valueSums, squareSums);
    const __m128d spreadHigh = spread(_mm_shuffle_epi32(valueSums, 0xEE), _mm_shuffle_epi32(squareSums, 0xEE));
    const __m128d one = _mm_set1_pd(1.0);
    const __m128 factorLow = _mm_cvtpd_ps(_mm_div_pd(one, _mm_sqrt_pd(spreadLow)));
    const __m128 factorHigh = _mm_cvtpd_ps(_mm_div_pd(one, _mm_sqrt_pd(spreadHigh)));
    const auto usable = [&](__m128d spread2, __m128 factor2) {
      const __m128d small = _mm_cmplt_pd(_mm_mul_pd(area, _mm_cvtps_pd(factor2)), _mm_set1_pd(0.1));
      return static_cast<unsigned>(_mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(spread2, _mm_setzero_pd()), small)));
    };
    const unsigned searched = usable(spreadLow, factorLow) | usable(spreadHigh, factorHigh) << 2;
    const __m128 factor4 = _mm_and_ps(_mm_movelh_ps(factorLow, factorHigh), LaneMask(searched));
    _mm_storeu_ps(factors + i, factor4);
    const unsigned pass = searched == 0 ? 0 : PassesStage(loadSum, plan.stumps.data(), plan.stages[0], factor4);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
      passed[i + lane] = !(searched >> lane & 1) ? kTooEven : static_cast<uint8_t>(pass >> lane & 1);
    }
  }
}

void LaterStagesSse2(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                     const float* factors) {
  for (int32_t i = 0; i < row.count; i += kLanes) {
    unsigned live = 0;
    for (int32_t lane = 0; lane < kLanes && i + lane < row.count; ++lane) live |= (passed[i + lane] == 1 ? 1u : 0u) << lane;
    if (live == 0) continue;
    const int32_t* sum = row.sum + i;
    const auto load = [sum](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + at)); };
    const __m128 factor4 = _mm_loadu_ps(factors + i);
    const unsigned searched = live;
    for (int32_t s = first; s < plan.stageCount && live != 0; ++s) {
      live &= PassesStage(load, plan.stumps.data(), plan.stages[s], factor4);
    }
    for (unsigned rest = searched; rest != 0; rest &= rest - 1) {
      const int lane = __builtin_ctz(rest);
      passed[i + lane] = live >> lane & 1;
    }
  }
}
