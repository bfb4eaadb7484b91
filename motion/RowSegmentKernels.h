// The early-exit rules of the accelerated kernels, written once over the arithmetic of
// one instruction set. Each instruction set's source includes this file and instantiates
// the rules with its own operations:
//
//   Ops::Acc                        a running sum in registers
//   Ops::Zero()                     an empty sum
//   Ops::Add(acc, block, cand)      acc plus the absolute differences of 8 pixel pairs
//   Ops::Total(acc)                 the sum as an integer
//   Ops::Above(acc, limit)          whether the sum is above limit (signed)
//   Ops::Prefetch(cand)             hint that a candidate row will be read (may do nothing)
//   Ops::Leave()                    what the version does to the MMX state on return
//
// Everything here has internal linkage: every source compiles its own copy with its own
// instruction-set flags, so the linker can never hand one set's code to another.
#pragma once

#include <cstdint>

#include "motion/MotionKernels.h"

namespace {

constexpr uint32_t kStopped = 0x7FFFFFFF;

// An 8-pixel piece of a block row: columns 0-7 (row n L) or 8-15 (row n R), and whether
// a checkpoint follows it.
struct Segment {
  int32_t row;
  int32_t column;
  bool checkpoint;
};

template <int32_t N>
struct SegmentPlan {
  static constexpr int32_t kSegments = N;
  Segment segments[N];
  uint32_t scale;

  constexpr int32_t Checkpoints() const {
    int32_t count = 0;
    for (const Segment& segment : segments) count += segment.checkpoint ? 1 : 0;
    return count;
  }
  constexpr bool EndsWithCheckpoint() const { return segments[N - 1].checkpoint; }
  // Whether segment i is the first one of its row, so that a row is prefetched once.
  constexpr bool StartsRow(int32_t i) const {
    return i == 0 || segments[i].row != segments[i - 1].row;
  }
};

// Both halves of every row in order, a checkpoint after each row.
constexpr SegmentPlan<32> EveryRowPlan() {
  SegmentPlan<32> plan{};
  for (int32_t row = 0; row < 16; ++row) {
    plan.segments[2 * row] = {row, 0, false};
    plan.segments[2 * row + 1] = {row, 8, true};
  }
  plan.scale = 1;
  return plan;
}

// The eight segments of the 64-sample kernels: 0L 3L 3R 6R 9L 12L 12R 15R.
constexpr SegmentPlan<8> Plan64(bool (&&checkpoints)[8]) {
  constexpr int32_t rows[8] = {0, 3, 3, 6, 9, 12, 12, 15};
  constexpr int32_t columns[8] = {0, 0, 8, 8, 0, 0, 8, 8};
  SegmentPlan<8> plan{};
  for (int32_t i = 0; i < 8; ++i) plan.segments[i] = {rows[i], columns[i], checkpoints[i]};
  plan.scale = 4;
  return plan;
}

// The four segments of the 32-sample kernels: 0L 5R 9L 14R.
constexpr SegmentPlan<4> Plan32(bool (&&checkpoints)[4]) {
  constexpr int32_t rows[4] = {0, 5, 9, 14};
  constexpr int32_t columns[4] = {0, 8, 0, 8};
  SegmentPlan<4> plan{};
  for (int32_t i = 0; i < 4; ++i) plan.segments[i] = {rows[i], columns[i], checkpoints[i]};
  plan.scale = 8;
  return plan;
}

constexpr SegmentPlan<32> kPde256Plan = EveryRowPlan();
constexpr SegmentPlan<8> kPde64PlanMmx =
    Plan64({false, true, false, true, false, true, false, true});
constexpr SegmentPlan<8> kPde64PlanByteSad =
    Plan64({false, false, true, true, true, true, true, true});
constexpr SegmentPlan<4> kPde32PlanMmx = Plan32({false, true, false, true});
constexpr SegmentPlan<4> kPde32PlanByteSad = Plan32({false, true, true, true});

// Records the block of this call; true when it is another block than the previous call's,
// which makes the call a first evaluation.
inline bool StartsNewBlock(KernelState& state, int32_t blockX, int32_t blockY) {
  if (blockX == state.lastBlockX && blockY == state.lastBlockY) return false;
  state.lastBlockX = blockX;
  state.lastBlockY = blockY;
  return true;
}

// Checkpoint `index` with running sum `sum`: false when a later evaluation has gone past
// the profile and must stop; otherwise the sum is recorded as that checkpoint's partial.
inline bool PassesCheckpoint(KernelState& state, bool first, int32_t index, uint32_t sum) {
  if (!first && static_cast<int32_t>(sum) > static_cast<int32_t>(state.threshold[index]))
    return false;
  state.partial[index] = sum;
  return true;
}

// A candidate that passed every checkpoint becomes the profile later ones are measured
// against; its total (the last partial) is returned scaled.
inline uint32_t CompleteEvaluation(KernelState& state, int32_t checkpoints, uint32_t scale) {
  const uint32_t total = state.partial[checkpoints - 1];
  for (int32_t k = 0; k < checkpoints; ++k)
    state.threshold[k] = state.partial[k] + (total - state.partial[k]) / 8;
  state.lastTotal = total;
  return total * scale;
}

// Sum of Rows rows, RowStep apart, in order; after each row the kernel gives up as soon
// as the running sum is above the best complete cost of this block and returns best + 1.
template <class Ops, int32_t Rows, int32_t RowStep>
uint32_t RowStopSad(const KernelContext& context, int32_t blockX, int32_t blockY,
                    int32_t candX, int32_t candY) {
  KernelState& state = *context.state;
  if (StartsNewBlock(state, blockX, blockY)) state.best = 0x7FFFFFFF;
  const int32_t stride = context.stride;
  const uint8_t* block = context.current + blockY * stride + blockX;
  const uint8_t* cand = context.reference + candY * stride + candX;
  typename Ops::Acc acc = Ops::Zero();
#pragma GCC unroll 16
  for (int32_t row = 0; row < Rows; ++row) {
    const int32_t at = row * RowStep * stride;
    acc = Ops::Add(acc, block + at, cand + at);
    acc = Ops::Add(acc, block + at + 8, cand + at + 8);
    if (Ops::Above(acc, state.best)) {
      Ops::Leave();
      return static_cast<uint32_t>(state.best) + 1;
    }
  }
  const uint32_t total = Ops::Total(acc);
  state.best = static_cast<int32_t>(total);
  Ops::Leave();
  return total;
}

// Partial-distortion elimination over the plan's segments. A first evaluation sums every
// segment and sets the profile; a later one stops at the first checkpoint whose running
// sum is above the profile and returns 0x7FFFFFFF, worse than any cost.
template <class Ops, const auto& Plan>
uint32_t SegmentPde(const KernelContext& context, int32_t blockX, int32_t blockY,
                    int32_t candX, int32_t candY) {
  static_assert(Plan.EndsWithCheckpoint(), "the total is taken at the last checkpoint");
  KernelState& state = *context.state;
  const bool first = StartsNewBlock(state, blockX, blockY);
  const int32_t stride = context.stride;
  const uint8_t* block = context.current + blockY * stride + blockX;
  const uint8_t* cand = context.reference + candY * stride + candX;
  // The loops are unrolled, so that every segment's offset and checkpoint is a constant.
#pragma GCC unroll 32
  for (int32_t i = 0; i < Plan.kSegments; ++i)
    if (Plan.StartsRow(i)) Ops::Prefetch(cand + Plan.segments[i].row * stride);
  typename Ops::Acc acc = Ops::Zero();
  int32_t checkpoint = 0;
#pragma GCC unroll 32
  for (const Segment& segment : Plan.segments) {
    const int32_t at = segment.row * stride + segment.column;
    acc = Ops::Add(acc, block + at, cand + at);
    if (!segment.checkpoint) continue;
    if (!PassesCheckpoint(state, first, checkpoint++, Ops::Total(acc))) {
      Ops::Leave();
      return kStopped;
    }
  }
  Ops::Leave();
  return CompleteEvaluation(state, Plan.Checkpoints(), Plan.scale);
}

}  // namespace
