// The plain integer kernels: the reference for what every slot computes.
#include <cstdlib>

#include "motion/MotionKernels.h"

namespace {

// Both bytes are promoted to int before the subtraction, so the difference is signed and cannot
// wrap: 3 and 10 give -7, then 7.
uint32_t AbsDiff(uint8_t a, uint8_t b) { return static_cast<uint32_t>(std::abs(a - b)); }

// Sum over rows firstRow, firstRow + rowStep, ... (count rows) and every columnStep-th
// column of a 16-pixel row.
uint32_t GridSum(const KernelContext& context, int32_t blockX, int32_t blockY, int32_t candX,
                 int32_t candY, int32_t rows, int32_t rowStep, int32_t columnStep) {
  // Both pointers start at the top-left pixel of their block, so one offset serves both frames.
  const uint8_t* block = context.current + blockY * context.stride + blockX;
  const uint8_t* cand = context.reference + candY * context.stride + candX;
  uint32_t sum = 0;
  for (int32_t row = 0; row < rows; ++row) {
    // rowStep counts frame rows: 4 rows with a rowStep of 4 read rows 0, 4, 8 and 12 below the
    // start row.
    const int32_t at = row * rowStep * context.stride;
    for (int32_t column = 0; column < 16; column += columnStep)
      sum += AbsDiff(block[at + column], cand[at + column]);
  }
  return sum;
}

// What a stopped call reports: a cost two above the last complete total, or that total scaled,
// which ties with the complete candidate's own cost.
enum class StopReturn { kLastTotalPlusTwo, kScaledLastTotal };

// Partial-distortion elimination over the given samples with a checkpoint after every
// sample. The first call for a block evaluates completely and sets the threshold profile;
// later calls stop as soon as the running sum reaches the profile.
uint32_t SampledPde(const KernelContext& context, int32_t blockX, int32_t blockY, int32_t candX,
                    int32_t candY, const int32_t* offsets, int32_t count, uint32_t scale,
                    StopReturn stopReturn) {
  KernelState& state = *context.state;
  const uint8_t* block = context.current + blockY * context.stride + blockX;
  const uint8_t* cand = context.reference + candY * context.stride + candX;
  uint32_t sum = 0;
  // The stored thresholds belong to the previous block, so a new block must run to the end without
  // reading them.
  if (blockX != state.lastBlockX || blockY != state.lastBlockY) {
    state.best = 0x7FFFFFFF;
    state.lastBlockX = blockX;
    state.lastBlockY = blockY;
    for (int32_t k = 0; k < count; ++k) {
      sum += AbsDiff(block[offsets[k]], cand[offsets[k]]);
      state.partial[k] = sum;
    }
  } else {
    for (int32_t k = 0; k < count; ++k) {
      sum += AbsDiff(block[offsets[k]], cand[offsets[k]]);
      // The last threshold equals the last complete total, so a later candidate completes only
      // with a strictly lower total; an equal one stops here. After a total of 0 every threshold
      // is 0, and each later call for the block stops at its first sample. Stopping leaves
      // lastTotal and the thresholds as they were; the partial sums already overwritten do no
      // harm, because a complete evaluation rewrites them all.
      if (sum >= state.threshold[k])
        return stopReturn == StopReturn::kLastTotalPlusTwo ? state.lastTotal + 2
                                                          : state.lastTotal * scale;
      state.partial[k] = sum;
    }
  }
  state.lastTotal = sum;
  // Each threshold is the partial sum plus an eighth of what was still to come: with a total of
  // 800, a partial of 400 gives 400 + 400 / 8 = 450. Partial sums never fall, so the unsigned
  // subtraction cannot wrap.
  for (int32_t k = 0; k < count; ++k)
    state.threshold[k] = state.partial[k] + (sum - state.partial[k]) / 8;
  return sum * scale;
}

}  // namespace

uint32_t SadFullPlain(const KernelContext& context, int32_t blockX, int32_t blockY, int32_t candX,
                      int32_t candY) {
  return GridSum(context, blockX, blockY, candX, candY, 16, 1, 1);
}

uint32_t SadQuarterPlain(const KernelContext& context, int32_t blockX, int32_t blockY,
                         int32_t candX, int32_t candY) {
  // Samples 8 rows by 8 columns, 64 of 256 pixels, so the factor 4 brings the sum to full-block
  // size.
  return 4 * GridSum(context, blockX, blockY, candX, candY, 8, 2, 2);
}

uint32_t SadPde256Plain(const KernelContext& context, int32_t blockX, int32_t blockY,
                        int32_t candX, int32_t candY) {
  // With every pixel sampled the scale is 1, so a stopped call returns exactly two more than the
  // last complete cost.
  return SampledPde(context, blockX, blockY, candX, candY, context.offsets->order256, 256, 1,
                    StopReturn::kLastTotalPlusTwo);
}

uint32_t SadPde64Plain(const KernelContext& context, int32_t blockX, int32_t blockY,
                       int32_t candX, int32_t candY) {
  return SampledPde(context, blockX, blockY, candX, candY, context.offsets->order64, 64, 4,
                    StopReturn::kScaledLastTotal);
}

uint32_t SadPde32Plain(const KernelContext& context, int32_t blockX, int32_t blockY,
                       int32_t candX, int32_t candY) {
  // Takes only the first half of order64, so the scale doubles to 8: 32 samples stand for 256
  // pixels.
  return SampledPde(context, blockX, blockY, candX, candY, context.offsets->order64, 32, 8,
                    StopReturn::kScaledLastTotal);
}

uint32_t FieldSadFullPlain(const KernelContext& context, int32_t blockX, int32_t blockY,
                           int32_t candX, int32_t candY) {
  return GridSum(context, blockX, blockY, candX, candY, 8, 2, 1);
}

uint32_t FieldSadQuarterPlain(const KernelContext& context, int32_t blockX, int32_t blockY,
                              int32_t candX, int32_t candY) {
  // Reads 4 rows by 8 columns, 32 samples for the 128 pixels of one field, hence the factor 4.
  return 4 * GridSum(context, blockX, blockY, candX, candY, 4, 4, 2);
}

uint32_t FieldSadPde128Plain(const KernelContext& context, int32_t blockX, int32_t blockY,
                             int32_t candX, int32_t candY) {
  return SampledPde(context, blockX, blockY, candX, candY, context.offsets->field128, 128, 1,
                    StopReturn::kLastTotalPlusTwo);
}

uint32_t FieldSadPde32Plain(const KernelContext& context, int32_t blockX, int32_t blockY,
                            int32_t candX, int32_t candY) {
  // Visits the same 32 samples as SadPde32Plain, but scales by 4 because a field block has 128
  // pixels, not 256.
  return SampledPde(context, blockX, blockY, candX, candY, context.offsets->order64, 32, 4,
                    StopReturn::kScaledLastTotal);
}

uint32_t FieldSadPde16Plain(const KernelContext& context, int32_t blockX, int32_t blockY,
                            int32_t candX, int32_t candY) {
  // 16 samples times 8 again stand for the 128 pixels of the field.
  return SampledPde(context, blockX, blockY, candX, candY, context.offsets->order64, 16, 8,
                    StopReturn::kScaledLastTotal);
}
