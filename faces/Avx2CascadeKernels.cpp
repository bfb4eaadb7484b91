// Eight windows at a time. Each lane repeats cascade_window's arithmetic step for step: the
// same integer sums, the same single-precision products and sums in the same order, the
// stage sums in double precision, and the square root and quotient of the variance, which
// IEEE arithmetic rounds the same in vector and scalar registers.
#include <immintrin.h>

#include "faces/CascadeKernels.h"

namespace {

// A rectangle's sums from the loads of its four corners, modulo 2^32.
template <typename Load>
__m256i RectSums(Load load, const int32_t corners[4]) {
  const __m256i sums = _mm256_sub_epi32(_mm256_sub_epi32(load(corners[0]), load(corners[1])), load(corners[2]));
  return _mm256_add_epi32(sums, load(corners[3]));
}

template <typename Load>
__m256 FeatureValues(Load load, const StumpPlan& stump, __m256 factors) {
  const auto weighted = [&](int r) {
    return _mm256_mul_ps(_mm256_set1_ps(stump.weights[r]), _mm256_cvtepi32_ps(RectSums(load, stump.corners[r])));
  };
  __m256 values = _mm256_add_ps(weighted(0), weighted(1));
  if (stump.rects == 3) values = _mm256_add_ps(values, weighted(2));
  return _mm256_mul_ps(values, factors);
}

__m256d Low(__m256 v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
__m256d High(__m256 v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }

// The lanes (as bits) whose windows pass the stage.
template <typename Load>
unsigned PassesStage(Load load, const StumpPlan* stumps, const HaarStage& stage, __m256 factors) {
  __m256d low = _mm256_setzero_pd();
  __m256d high = _mm256_setzero_pd();
  for (int32_t i = 0; i < stage.count; ++i) {
    const StumpPlan& stump = stumps[stage.first + i];
    const __m256 below = _mm256_cmp_ps(FeatureValues(load, stump, factors), _mm256_set1_ps(stump.threshold), _CMP_LT_OQ);
    const __m256 leaves = _mm256_blendv_ps(_mm256_set1_ps(stump.right), _mm256_set1_ps(stump.left), below);
    low = _mm256_add_pd(low, Low(leaves));
    high = _mm256_add_pd(high, High(leaves));
  }
  const __m256d threshold = _mm256_set1_pd(static_cast<double>(stage.threshold));
  return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(low, threshold, _CMP_NLT_UQ))) |
         static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(high, threshold, _CMP_NLT_UQ))) << 4;
}

// The lanes of bits as a mask of whole lanes.
__m256 LaneMask(unsigned bits) {
  const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lanes);
  return _mm256_castsi256_ps(_mm256_cmpeq_epi32(set, lanes));
}

}  // namespace

void FirstStageAvx2(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors) {
  const __m256d area = _mm256_set1_pd(plan.normArea);
  for (int32_t i = 0; i < row.count; i += kCascadeLanes) {
    const int32_t* sum = row.sum + i;
    const int32_t* squares = row.squares + i;
    const auto loadSum = [sum](int32_t at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + at)); };
    const auto loadSquares = [squares](int32_t at) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(squares + at));
    };
    const __m256i valueSums = RectSums(loadSum, plan.norm);
    const __m256i squareSums = RectSums(loadSquares, plan.norm);
    const auto spread = [&](__m128i values, __m128i squares4) {
      const __m256d v = _mm256_cvtepi32_pd(values);
      return _mm256_sub_pd(_mm256_mul_pd(area, _mm256_cvtepi32_pd(squares4)), _mm256_mul_pd(v, v));
    };
    const __m256d spreadLow = spread(_mm256_castsi256_si128(valueSums), _mm256_castsi256_si128(squareSums));
    const __m256d spreadHigh = spread(_mm256_extracti128_si256(valueSums, 1), _mm256_extracti128_si256(squareSums, 1));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m128 factorLow = _mm256_cvtpd_ps(_mm256_div_pd(one, _mm256_sqrt_pd(spreadLow)));
    const __m128 factorHigh = _mm256_cvtpd_ps(_mm256_div_pd(one, _mm256_sqrt_pd(spreadHigh)));
    const auto usable = [&](__m256d spread4, __m128 factor4) {
      const __m256d zero = _mm256_setzero_pd();
      const __m256d small = _mm256_cmp_pd(_mm256_mul_pd(area, _mm256_cvtps_pd(factor4)), _mm256_set1_pd(0.1), _CMP_LT_OQ);
      return static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(spread4, zero, _CMP_GT_OQ), small)));
    };
    const unsigned searched = usable(spreadLow, factorLow) | usable(spreadHigh, factorHigh) << 4;
    const __m256 factor8 = _mm256_and_ps(_mm256_set_m128(factorHigh, factorLow), LaneMask(searched));
    _mm256_storeu_ps(factors + i, factor8);
    const unsigned pass = searched == 0 ? 0 : PassesStage(loadSum, plan.stumps.data(), plan.stages[0], factor8);
    for (int32_t lane = 0; lane < kCascadeLanes; ++lane) {
      passed[i + lane] = !(searched >> lane & 1) ? kTooEven : static_cast<uint8_t>(pass >> lane & 1);
    }
  }
}

void LaterStagesAvx2(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                     const float* factors) {
  for (int32_t i = 0; i < row.count; i += kCascadeLanes) {
    const __m128i flags = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(passed + i));
    unsigned live = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_set1_epi8(1)))) & 0xFF;
    if (row.count - i < kCascadeLanes) live &= (1u << (row.count - i)) - 1;
    if (live == 0) continue;
    const int32_t* sum = row.sum + i;
    const auto load = [sum](int32_t at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sum + at)); };
    const __m256 factor8 = _mm256_loadu_ps(factors + i);
    const unsigned searched = live;
    for (int32_t s = first; s < plan.stageCount && live != 0; ++s) {
      live &= PassesStage(load, plan.stumps.data(), plan.stages[s], factor8);
    }
    for (unsigned rest = searched; rest != 0; rest &= rest - 1) {
      const int lane = __builtin_ctz(rest);
      passed[i + lane] = live >> lane & 1;
    }
  }
}
