// The scan loops: in which order macroblocks are searched or filled, for each picture
// structure, with and without giving up the time slice as they go.
#include <thread>

#include "motion/MotionEstimator.h"

namespace {

constexpr uint32_t kNoCost = 0x7FFFFFFF;
constexpr uint8_t kFieldMacroblock = 2;

// Before the first macroblock of a pass and then before every fifth, lets another thread
// on the same processor run.
template <bool kYield>
struct PassYield {
  int32_t visited = 0;
  void BeforeMacroblock() {
    if constexpr (kYield) {
      if (visited % 5 == 0) std::this_thread::yield();
      ++visited;
    }
  }
};

// The macroblocks of one checkerboard pass: rows firstRow + rowPhase, + 2, ... and
// columns firstColumn + columnPhase, + 2, ..., rows top to bottom.
template <bool kYield, typename Visit>
void CheckerboardPass(const MotionGeometry& g, int32_t rowPhase, int32_t columnPhase,
                      Visit visit) {
  PassYield<kYield> pass;
  for (int32_t row = g.firstRow + rowPhase; row <= g.lastRow; row += 2)
    for (int32_t column = g.firstColumn + columnPhase; column <= g.lastColumn; column += 2) {
      pass.BeforeMacroblock();
      visit(column, row);
    }
}

}  // namespace

template <bool kYield>
void CMotionEstimator::RasterFrame() {
  const MotionGeometry& g = geometry_;
  PassYield<kYield> pass;
  for (int32_t row = g.firstRow; row <= g.lastRow; ++row)
    for (int32_t column = g.firstColumn; column <= g.lastColumn; ++column) {
      pass.BeforeMacroblock();
      outputs_.vectors[row * g.columns + column] = PredictiveDiamondSearch(16 * column, 16 * row);
    }
}

template <bool kYield, bool kSkipTest>
void CMotionEstimator::CheckerboardFrame() {
  const MotionGeometry& g = geometry_;
  // Naming cost array 2 as the best-cost output asks to skip blocks that were still in
  // the run that left its costs in array 0.
  const bool skip = kSkipTest && outputs_.bestCost == costArrays_[2];
  const auto search = [&](int32_t column, int32_t row) {
    const int32_t mb = row * g.columns + column;
    if (skip && costArrays_[0][mb] < skipThreshold_) {
      outputs_.vectors[mb] = {0, 0};
      outputs_.bestCost[mb] = kNoCost;
      outputs_.zeroCost[mb] = kNoCost;
      return;
    }
    outputs_.vectors[mb] = PredictiveDiamondSearch(16 * column, 16 * row);
  };
  const auto fill = [&](int32_t column, int32_t row) {
    outputs_.vectors[row * g.columns + column] = NeighbourFill(column, row);
  };
  CheckerboardPass<kYield>(g, 0, 0, search);
  CheckerboardPass<kYield>(g, 1, 1, search);
  CheckerboardPass<kYield>(g, 0, 1, fill);
  CheckerboardPass<kYield>(g, 1, 0, fill);
}

void CMotionEstimator::PointOutputsAtField(int32_t field) {
  outputs_ = {inputs.field.vectors[field], inputs.field.bestCost[field],
              inputs.field.zeroCost[field]};
}

void CMotionEstimator::SearchFieldAdaptive(int32_t column, int32_t row) {
  const int32_t mb = row * geometry_.columns + column;
  const FieldInputs& field = inputs.field;
  PointOutputsAtField(0);
  if (field.type[mb] == kFieldMacroblock) {
    field.vectors[0][mb] = FieldPredictiveDiamondSearch(16 * column, 16 * row);
    PointOutputsAtField(1);
    field.vectors[1][mb] = FieldPredictiveDiamondSearch(16 * column, 16 * row + 1);
    return;
  }
  const MotionVector v = PredictiveDiamondSearch(16 * column, 16 * row);
  field.vectors[0][mb] = v;
  field.vectors[1][mb] = v;
  field.bestCost[1][mb] = 0;
  field.zeroCost[1][mb] = 0;
}

void CMotionEstimator::FillFieldAdaptive(int32_t column, int32_t row) {
  const int32_t mb = row * geometry_.columns + column;
  const FieldInputs& field = inputs.field;
  PointOutputsAtField(0);
  if (field.type[mb] == kFieldMacroblock) {
    field.vectors[0][mb] = FieldNeighbourFill(column, row, 0);
    PointOutputsAtField(1);
    field.vectors[1][mb] = FieldNeighbourFill(column, row, 1);
    return;
  }
  field.vectors[0][mb] = NeighbourFill(column, row);
  field.bestCost[1][mb] = 0;
  field.zeroCost[1][mb] = 0;
}

// The field-adaptive loops work on the field arrays alone; the frame vector output is
// neither read nor written.
template <bool kYield>
void CMotionEstimator::RasterFieldAdaptive() {
  const MotionGeometry& g = geometry_;
  PassYield<kYield> pass;
  for (int32_t row = g.firstRow; row <= g.lastRow; ++row)
    for (int32_t column = g.firstColumn; column <= g.lastColumn; ++column) {
      pass.BeforeMacroblock();
      SearchFieldAdaptive(column, row);
    }
  outputs_ = {};
}

template <bool kYield>
void CMotionEstimator::CheckerboardFieldAdaptive() {
  const auto search = [this](int32_t column, int32_t row) { SearchFieldAdaptive(column, row); };
  const auto fill = [this](int32_t column, int32_t row) { FillFieldAdaptive(column, row); };
  CheckerboardPass<kYield>(geometry_, 0, 0, search);
  CheckerboardPass<kYield>(geometry_, 1, 1, search);
  CheckerboardPass<kYield>(geometry_, 0, 1, fill);
  CheckerboardPass<kYield>(geometry_, 1, 0, fill);
  outputs_ = {};
}

template void CMotionEstimator::RasterFrame<false>();
template void CMotionEstimator::RasterFrame<true>();
template void CMotionEstimator::CheckerboardFrame<false, false>();
template void CMotionEstimator::CheckerboardFrame<false, true>();
template void CMotionEstimator::CheckerboardFrame<true, false>();
template void CMotionEstimator::CheckerboardFrame<true, true>();
template void CMotionEstimator::RasterFieldAdaptive<false>();
template void CMotionEstimator::RasterFieldAdaptive<true>();
template void CMotionEstimator::CheckerboardFieldAdaptive<false>();
template void CMotionEstimator::CheckerboardFieldAdaptive<true>();
