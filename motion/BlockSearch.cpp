// The per-macroblock search: a predictive, threshold-terminated diamond search, and the
// neighbour-based fill of the checkerboard scan.
#include <algorithm>
#include <cstdlib>

#include "motion/MotionEstimator.h"

namespace {

// Marks a neighbour whose cost Fill did not measure. It lies above kFillLimit, so when no
// neighbour was measured the fallback to zero motion is taken.
constexpr uint32_t kNoCost = 0x7FFFFFFF;
// Equals 256 * 255, the largest sum of absolute differences a 16x16 block can reach.
constexpr uint32_t kFillLimit = 0xFF00;

// dx, dy and the entry at which the next iteration starts after this one has won.
struct PatternEntry {
  int32_t dx;
  int32_t dy;
  int32_t next;
};

// After a win the opposite entry would lead back to the old centre, so three entries from next on
// are enough: when entry 0 (0, 1) wins, entries 3, 0 and 1 follow and (0, -1) is left out.
constexpr PatternEntry kSmallDiamond[4] = {{0, 1, 3}, {1, 0, 0}, {0, -1, 1}, {-1, 0, 2}};
// An axis win opens five new points, a diagonal win three. After entry 0 (0, 2), entries 6, 7, 0,
// 1 and 2 are tried; the other three fall on the old centre or on points of the previous round.
constexpr PatternEntry kLargeDiamond[8] = {{0, 2, 6},  {1, 1, 0},   {2, 0, 0},  {1, -1, 2},
                                           {0, -2, 2}, {-1, -1, 4}, {-2, 0, 4}, {-1, 1, 6}};

enum class Pattern { kSmall, kLarge, kPredictors };

bool IsZero(const MotionVector& v) { return v.dx == 0 && v.dy == 0; }

int32_t Length1(const MotionVector& v) { return std::abs(v.dx) + std::abs(v.dy); }

// Field candidates keep the block's field parity.
int32_t EvenDisplacement(int32_t d) { return 2 * (d / 2); }

}  // namespace

MotionVector CMotionEstimator::PredictiveDiamondSearch(int32_t x, int32_t y) {
  return Search(frameContext_, frameKernel_.fn, x, y, 0, false);
}

// y is the macroblock's row position plus the field parity: 0 first field, 1 second.
MotionVector CMotionEstimator::FieldPredictiveDiamondSearch(int32_t x, int32_t y) {
  return Search(fieldContext_, fieldKernel_.fn, x, y - y % 16, y % 16, true);
}

MotionVector CMotionEstimator::NeighbourFill(int32_t column, int32_t row) {
  return Fill(frameContext_, frameKernel_.fn, column, row, 0, false);
}

MotionVector CMotionEstimator::FieldNeighbourFill(int32_t column, int32_t row, int32_t parity) {
  return Fill(fieldContext_, fieldKernel_.fn, column, row, parity, true);
}

// Bounds are inclusive, and the whole 16x16 candidate must lie inside the picture, not merely the
// padded buffer. With a range of -16..15 and blockX = 64, candX runs from 48 to 79 unless a
// picture edge is nearer.
bool CMotionEstimator::InWindow(int32_t blockX, int32_t blockY, int32_t candX,
                                int32_t candY) const {
  const MotionGeometry& g = geometry_;
  return candX >= g.offX && candX >= blockX + ranges_.minX && candX <= g.right - 16 &&
         candX <= blockX + ranges_.maxX && candY >= g.offY && candY >= blockY + ranges_.minY &&
         candY <= g.bottom - 16 && candY <= blockY + ranges_.maxY;
}

// Tries zero motion first, then walks a pattern chosen from the neighbours' vectors, stopping once
// a cost is low enough. It reads the neighbours' vectors and best costs from the current outputs,
// so those must be final by now. The vector is only returned; the caller has to store it before
// later macroblocks use it as a predictor.
MotionVector CMotionEstimator::Search(const KernelContext& kernel, MotionKernelFn cost, int32_t x,
                                      int32_t y, int32_t parity, bool evenVertical) {
  const int32_t mb = (y / 16) * geometry_.columns + x / 16;
  const int32_t blockY = y + parity;
  const uint32_t cost0 = cost(kernel, x, blockY, x, blockY);
  outputs_.zeroCost[mb] = cost0;
  uint32_t best = cost0;
  int32_t bestX = x;
  int32_t bestY = blockY;
  const auto finish = [&]() -> MotionVector {
    outputs_.bestCost[mb] = best;
    return {bestX - x, bestY - blockY};
  };
  // Only the horizontal minimum is tested, so a zero there switches off the vertical search too;
  // both cost outputs are still written.
  if (ranges_.minX == 0) return finish();

  const bool hasLeft = x >= setup_.minX;
  const bool hasTop = y >= setup_.minY;
  const bool hasTopRight = hasTop && x <= setup_.maxX;
  uint32_t threshold = setup_.thresholdLow;
  uint32_t limit = setup_.thresholdLow;
  if (hasLeft && hasTopRight) {
    const uint32_t costs[3] = {outputs_.bestCost[mb + setup_.left],
                               outputs_.bestCost[mb + setup_.top],
                               outputs_.bestCost[mb + setup_.topRight]};
    const uint32_t maxCost = std::max({costs[0], costs[1], costs[2]});
    const uint32_t minCost = std::min({costs[0], costs[1], costs[2]});
    const bool allStill = IsZero(outputs_.vectors[mb + setup_.left]) &&
                          IsZero(outputs_.vectors[mb + setup_.top]) &&
                          IsZero(outputs_.vectors[mb + setup_.topRight]);
    // With limits 512 and 1024 and neighbour costs 700, 900 and 1500, zero motion is accepted up
    // to 1024 if all three neighbours stood still, otherwise up to 700.
    threshold = std::max(std::min(allStill ? maxCost : minCost, setup_.thresholdHigh),
                         setup_.thresholdLow);
    // Not clamped, unlike threshold: during the walk, an improvement no worse than the worst
    // neighbour ends the search.
    limit = maxCost;
  }
  if (cost0 <= threshold) return finish();

  const MotionVector predictors[3] = {
      hasLeft ? outputs_.vectors[mb + setup_.left] : MotionVector{0, 0},
      hasTop ? outputs_.vectors[mb + setup_.top] : MotionVector{0, 0},
      hasTopRight ? outputs_.vectors[mb + setup_.topRight] : MotionVector{0, 0}};
  const int32_t reach =
      std::max({Length1(predictors[0]), Length1(predictors[1]), Length1(predictors[2])});
  // Lengths add both axes: a neighbour vector (2, -1) has length 3, so the neighbours' vectors
  // themselves are tried first.
  Pattern pattern = reach <= 1 ? Pattern::kSmall : reach == 2 ? Pattern::kLarge : Pattern::kPredictors;
  if (pattern == Pattern::kPredictors) limit = setup_.thresholdLow;

  int32_t centreX = x;
  int32_t centreY = blockY;
  int32_t start = 0;
  int32_t count = pattern == Pattern::kSmall ? 4 : pattern == Pattern::kLarge ? 8 : 3;
  bool closing = false;  // the last small diamond after a large diamond stood still
  // This ends because a round that continues has either lowered the best cost or moved on to
  // another pattern.
  for (;;) {
    // The full pattern length, needed for wrapping; count is how many entries this round tries.
    const int32_t size = pattern == Pattern::kSmall ? 4 : pattern == Pattern::kLarge ? 8 : 3;
    int32_t winner = -1;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t entry = (start + i) % size;
      int32_t candX;
      int32_t candY;
      if (pattern == Pattern::kPredictors) {
        candX = x + predictors[entry].dx;
        candY = blockY + predictors[entry].dy;
      } else {
        const PatternEntry& step =
            pattern == Pattern::kSmall ? kSmallDiamond[entry] : kLargeDiamond[entry];
        candX = centreX + step.dx;
        candY = centreY + step.dy;
      }
      // Rounds the displacement toward zero, not the absolute row: 3 becomes 2 and -3 becomes -2,
      // whichever field the block starts in.
      if (evenVertical) candY = blockY + EvenDisplacement(candY - blockY);
      if (!InWindow(x, blockY, candX, candY)) continue;
      const uint32_t c = cost(kernel, x, blockY, candX, candY);
      // Strictly lower, so on a tie the position found earlier stays.
      if (static_cast<int32_t>(c) < static_cast<int32_t>(best)) {
        best = c;
        bestX = candX;
        bestY = candY;
        winner = entry;
        if (c <= limit) return finish();
      }
    }
    const bool moved = bestX != centreX || bestY != centreY;
    if (closing) return finish();
    // The best predictor, or zero motion if none beat it, becomes the centre of a full small
    // diamond, which then repeats until it stands still.
    if (pattern == Pattern::kPredictors) {
      pattern = Pattern::kSmall;
      start = 0;
      count = 4;
    } else if (!moved) {
      if (pattern == Pattern::kSmall) return finish();
      pattern = Pattern::kSmall;
      start = 0;
      count = 4;
      closing = true;
    } else {
      // The centre equalled the best position when this round began, so having moved means an
      // entry won and winner is a valid index.
      const PatternEntry& won =
          pattern == Pattern::kSmall ? kSmallDiamond[winner] : kLargeDiamond[winner];
      const bool axisStep = won.dx == 0 || won.dy == 0;
      start = won.next;
      count = pattern == Pattern::kLarge && axisStep ? 5 : 3;
    }
    centreX = bestX;
    centreY = bestY;
  }
}

// Borrows a vector from the four adjacent macroblocks without searching around it, so their
// vectors must already be stored. The first one below the fill threshold is taken at once, even if
// a later one would cost less.
MotionVector CMotionEstimator::Fill(const KernelContext& kernel, MotionKernelFn cost,
                                    int32_t column, int32_t row, int32_t parity,
                                    bool fieldNeighboursOnly) {
  const MotionGeometry& g = geometry_;
  const int32_t x = 16 * column;
  const int32_t y = 16 * row + parity;
  const int32_t mb = row * g.columns + column;
  const uint32_t cost0 = cost(kernel, x, y, x, y);
  outputs_.zeroCost[mb] = cost0;
  // Strictly below, so a threshold of 1 accepts only an exact match.
  if (cost0 < fillThreshold_) {
    outputs_.bestCost[mb] = cost0;
    return {0, 0};
  }

  // Left, top, right, bottom.
  const bool present[4] = {column != 0, row != 0, column != g.columns - 1, row != g.rows - 1};
  const int32_t neighbour[4] = {mb - 1, mb - g.columns, mb + 1, mb + g.columns};
  uint32_t costs[4] = {kNoCost, kNoCost, kNoCost, kNoCost};
  for (int32_t i = 0; i < 4; ++i) {
    if (!present[i]) continue;
    if (fieldNeighboursOnly && inputs.field.type[neighbour[i]] != 2) continue;
    const MotionVector v = outputs_.vectors[neighbour[i]];
    const int32_t candX = x + v.dx;
    const int32_t candY = y + v.dy;
    // Checked against the padded buffer, not the picture: a borrowed vector may reach into the
    // border here but never past the buffer.
    if (candX < 0 || candX > g.stride - 16 || candY < 0 || candY > g.paddedHeight - 16) continue;
    costs[i] = cost(kernel, x, y, candX, candY);
    if (costs[i] < fillThreshold_) {
      outputs_.bestCost[mb] = costs[i];
      return v;
    }
  }
  // Ties go to bottom over top, left over right, and horizontal over vertical.
  const int32_t vertical = costs[1] < costs[3] ? 1 : 3;
  const int32_t horizontal = costs[2] < costs[0] ? 2 : 0;
  const int32_t chosen = costs[vertical] < costs[horizontal] ? vertical : horizontal;
  if (costs[chosen] >= kFillLimit) {
    outputs_.bestCost[mb] = cost0;
    return {0, 0};
  }
  outputs_.bestCost[mb] = costs[chosen];
  return outputs_.vectors[neighbour[chosen]];
}
