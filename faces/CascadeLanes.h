// The cascade kernels written once for vectors of windows, one window per lane. Each
// instruction set's file supplies its vector operations (Ops, in its own anonymous
// namespace) and instantiates the kernels there, compiled with its own flags only.
//
// Each lane repeats cascade_window's arithmetic step for step: the same integer sums, the
// same single-precision products and sums in the same order, the stage sums in double
// precision (half the lanes to a vector), and the square root and quotient of the variance,
// which IEEE arithmetic rounds the same in vector and scalar registers.
//
// Ops provides, for kLanes lanes: Ints, Floats and Doubles (kLanes / 2 lanes); LoadInts,
// LoadFloats, StoreFloats; Add and Sub of Ints; Floats from Ints; Splat, Add, Mul of Floats
// and Doubles; Below (a < b) and Select(mask, yes, no) of Floats; LowDoubles and HighDoubles
// of Ints and of Floats; Sub, Sqrt, Div of Doubles; Floats from two Doubles (Narrow); the
// lanes as bits where Doubles a > b (Above) or not a < b (NotBelow); Floats masked to the
// lanes of some bits (Keep); and the bits of the lanes whose byte in an array is 1 (Ones).
#pragma once

#include <cstdint>

#include "faces/CascadeKernels.h"

namespace cascade_lanes {

template <typename Ops>
struct Kernels {
  using Ints = typename Ops::Ints;
  using Floats = typename Ops::Floats;
  using Doubles = typename Ops::Doubles;
  static constexpr int32_t kLanes = Ops::kLanes;
  static constexpr int32_t kHalf = kLanes / 2;

  // A rectangle's sums from the loads of its four corners, modulo 2^32.
  template <typename Load>
  static Ints RectSums(Load load, const int32_t corners[4]) {
    return Ops::Add(Ops::Sub(Ops::Sub(load(corners[0]), load(corners[1])), load(corners[2])), load(corners[3]));
  }

  template <typename Load>
  static Floats FeatureValues(Load load, const StumpPlan& stump, Floats factors) {
    const auto weighted = [&](int r) {
      return Ops::Mul(Ops::Splat(stump.weights[r]), Ops::ToFloats(RectSums(load, stump.corners[r])));
    };
    Floats values = Ops::Add(weighted(0), weighted(1));
    if (stump.rects == 3) values = Ops::Add(values, weighted(2));
    return Ops::Mul(values, factors);
  }

  // The lanes (as bits) whose windows pass the stage.
  template <typename Load>
  static unsigned PassesStage(Load load, const StumpPlan* stumps, const HaarStage& stage, Floats factors) {
    Doubles low = Ops::Splat(0.0);
    Doubles high = low;
    for (int32_t i = 0; i < stage.count; ++i) {
      const StumpPlan& stump = stumps[stage.first + i];
      const Floats below = Ops::Below(FeatureValues(load, stump, factors), Ops::Splat(stump.threshold));
      const Floats leaves = Ops::Select(below, Ops::Splat(stump.left), Ops::Splat(stump.right));
      low = Ops::Add(low, Ops::LowDoubles(leaves));
      high = Ops::Add(high, Ops::HighDoubles(leaves));
    }
    const Doubles threshold = Ops::Splat(static_cast<double>(stage.threshold));
    return Ops::NotBelow(low, threshold) | Ops::NotBelow(high, threshold) << kHalf;
  }

  static void FirstStage(const CascadeRow& row, const CascadePlan& plan, uint8_t* passed, float* factors) {
    const Doubles area = Ops::Splat(plan.normArea);
    const Doubles one = Ops::Splat(1.0);
    for (int32_t i = 0; i < row.count; i += kLanes) {
      const int32_t* sum = row.sum + i;
      const int32_t* squares = row.squares + i;
      const auto loadSum = [sum](int32_t at) { return Ops::LoadInts(sum + at); };
      const auto loadSquares = [squares](int32_t at) { return Ops::LoadInts(squares + at); };
      const Ints valueSums = RectSums(loadSum, plan.norm);
      const Ints squareSums = RectSums(loadSquares, plan.norm);
      const auto spread = [&](Doubles values, Doubles squares2) {
        return Ops::Sub(Ops::Mul(area, squares2), Ops::Mul(values, values));
      };
      const Doubles spreadLow = spread(Ops::LowDoubles(valueSums), Ops::LowDoubles(squareSums));
      const Doubles spreadHigh = spread(Ops::HighDoubles(valueSums), Ops::HighDoubles(squareSums));
      const Floats factor = Ops::Narrow(Ops::Div(one, Ops::Sqrt(spreadLow)), Ops::Div(one, Ops::Sqrt(spreadHigh)));
      // Searched: a positive spread and a factor that makes the area times it below a tenth.
      const Doubles zero = Ops::Splat(0.0);
      const Doubles tenth = Ops::Splat(0.1);
      const unsigned positive = Ops::Above(spreadLow, zero) | Ops::Above(spreadHigh, zero) << kHalf;
      const unsigned small = Ops::Above(tenth, Ops::Mul(area, Ops::LowDoubles(factor))) |
                             Ops::Above(tenth, Ops::Mul(area, Ops::HighDoubles(factor))) << kHalf;
      const unsigned searched = positive & small;
      const Floats kept = Ops::Keep(factor, searched);
      Ops::StoreFloats(factors + i, kept);
      const unsigned pass = searched == 0 ? 0 : PassesStage(loadSum, plan.stumps.data(), plan.stages[0], kept);
      for (int32_t lane = 0; lane < kLanes; ++lane) {
        passed[i + lane] = !(searched >> lane & 1) ? kTooEven : static_cast<uint8_t>(pass >> lane & 1);
      }
    }
  }

  static void LaterStages(const CascadeRow& row, const CascadePlan& plan, int32_t first, uint8_t* passed,
                          const float* factors) {
    for (int32_t i = 0; i < row.count; i += kLanes) {
      unsigned live = Ops::Ones(passed + i);
      if (row.count - i < kLanes) live &= (1u << (row.count - i)) - 1;
      if (live == 0) continue;
      const int32_t* sum = row.sum + i;
      const auto load = [sum](int32_t at) { return Ops::LoadInts(sum + at); };
      const Floats factor = Ops::LoadFloats(factors + i);
      const unsigned searched = live;
      for (int32_t s = first; s < plan.stageCount && live != 0; ++s) {
        live &= PassesStage(load, plan.stumps.data(), plan.stages[s], factor);
      }
      for (unsigned rest = searched; rest != 0; rest &= rest - 1) {
        const int lane = __builtin_ctz(rest);
        passed[i + lane] = live >> lane & 1;
      }
    }
  }
};

}  // namespace cascade_lanes
