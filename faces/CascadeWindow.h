// One window of the cascade search, evaluated one operation at a time: the arithmetic that
// the vector kernels reproduce lane by lane. Every rounding step is written out (sums in
// 32-bit integers, feature values in single precision, stage sums in double precision) and
// the files that use this header are compiled without contraction into fused multiply-adds,
// so that each result is the same bit for bit whichever code computes it.
#pragma once

#include <cmath>
#include <cstdint>

#include "faces/CascadePlan.h"

namespace cascade_window {

// A rectangle's sum from its four corners. The integral planes wrap around 2^32 on large
// pictures; the difference of corners is still exact, so it is taken modulo 2^32.
inline int32_t RectSum(const int32_t* plane, const int32_t corners[4]) noexcept {
  const uint32_t sum = static_cast<uint32_t>(plane[corners[0]]) - static_cast<uint32_t>(plane[corners[1]]) -
                       static_cast<uint32_t>(plane[corners[2]]) + static_cast<uint32_t>(plane[corners[3]]);
  return static_cast<int32_t>(sum);
}

// The factor that normalises the window's feature values by its standard deviation (over
// the inner rectangle), or 0 when the window is too even to be searched: a deviation of at
// most a tenth of a grey level per pixel of the rectangle's area.
inline float VarianceFactor(const int32_t* sum, const int32_t* squares, const CascadePlan& plan) noexcept {
  const int32_t valueSum = RectSum(sum, plan.norm);
  const uint32_t squareSum = static_cast<uint32_t>(RectSum(squares, plan.norm));
  double spread = plan.normArea * static_cast<double>(squareSum);
  spread -= static_cast<double>(valueSum) * static_cast<double>(valueSum);
  if (!(spread > 0.0)) return 0.0f;
  const float factor = static_cast<float>(1.0 / std::sqrt(spread));
  return plan.normArea * static_cast<double>(factor) < 0.1 ? factor : 0.0f;
}

inline float FeatureValue(const int32_t* sum, const StumpPlan& stump, float factor) noexcept {
  const float first = stump.weights[0] * static_cast<float>(RectSum(sum, stump.corners[0]));
  const float second = stump.weights[1] * static_cast<float>(RectSum(sum, stump.corners[1]));
  float value = first + second;
  if (stump.rects == 3) {
    const float third = stump.weights[2] * static_cast<float>(RectSum(sum, stump.corners[2]));
    value = value + third;
  }
  return value * factor;
}

// True when the window passes the stage.
inline bool PassesStage(const int32_t* sum, const StumpPlan* stumps, const HaarStage& stage,
                        float factor) noexcept {
  double total = 0.0;
  for (int32_t i = 0; i < stage.count; ++i) {
    const StumpPlan& stump = stumps[stage.first + i];
    total += FeatureValue(sum, stump, factor) < stump.threshold ? stump.left : stump.right;
  }
  return !(total < static_cast<double>(stage.threshold));
}

// The number of stages from first on that the window passes before one rejects it (all of
// them when none does), up to last.
inline int32_t PassedStages(const int32_t* sum, const CascadePlan& plan, int32_t first, int32_t last,
                            float factor) noexcept {
  int32_t stage = first;
  while (stage < last && PassesStage(sum, plan.stumps.data(), plan.stages[stage], factor)) ++stage;
  return stage;
}

}  // namespace cascade_window
