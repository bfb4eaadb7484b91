/*
 * Runs block matching on frame pairs of one fixed size and reduces the vectors to a record's
 * motion fields. Prepare must succeed first; then each frame goes through TakeFrame, Measure if it
 * is to be estimated, and Swap. In padded mode TakeFrame fills the current padded copy, and Swap
 * makes it the reference for the next frame. One vector array is reused for all pairs: the
 * estimator is handed it, then the long vectors are dropped and the rest classified in place.
 */
#include "engine/MotionMeasurement.h"

#include <cstring>
#include <new>

#include "cpu/CpuType.h"
#include "engine/MotionActivity.h"
#include "pixel/PixelKernels.h"

bool MotionMeasurement::Prepare(int32_t width, int32_t height) noexcept {
  width_ = width;
  height_ = height;
  // Rounds up to whole macroblocks: 720 stays 720, 1080 becomes 1088.
  const int32_t paddedWidth = (width + 15) & ~15;
  const int32_t paddedHeight = (height + 15) & ~15;
  blockCount_ = int64_t{paddedWidth / 16} * (paddedHeight / 16);
  vectors_.reset(new (std::nothrow) MotionVector[static_cast<std::size_t>(blockCount_)]());

  const int32_t cpuType = ChooseCpuType();
  paddedMode_ = width % 16 != 0 || height % 16 != 0;
  const bool padded =
      !paddedMode_ || padded_.Allocate(static_cast<std::size_t>(paddedWidth) * paddedHeight);
  // Frames, not fields, searched up to 127 pixels each way at level 4.
  estimator_.Init({.paddedWidth = paddedWidth,
                   .paddedHeight = paddedHeight,
                   .width = width,
                   .height = height,
                   .rangeMax = 127,
                   .rangeMin = -127,
                   .cpuType = cpuType,
                   .level = 4,
                   .pictureStructure = 0,
                   .yield = false});

  // Without its cost buffer the estimator would report no motion for every frame.
  if (!vectors_ || !padded || estimator_.CostArray(0) == nullptr) {
    Release();
    return false;
  }
  return true;
}

void MotionMeasurement::Release() noexcept {
  vectors_.reset();
  blockCount_ = 0;
  padded_.Release();
  paddedMode_ = false;
  estimator_.Free();
}

void MotionMeasurement::TakeFrame(const uint8_t* grey, bool firstOfSegment) noexcept {
  // Without padding Measure reads the caller's frames directly, so there is nothing to copy.
  if (!paddedMode_) return;
  CopyToPadded(padded_.Current(), grey);
  if (firstOfSegment) {
    // With no frame before it in the segment, the first frame would otherwise be compared with
    // whatever the previous buffer still holds.
    const MotionGeometry& g = estimator_.Geometry();
    PixelKernels().CopyBytes(padded_.Previous(), padded_.Current(), g.stride * g.paddedHeight);
  }
}

// The picture goes where the estimator's geometry expects it, centred in the padding;
// the padding itself stays as allocated.
void MotionMeasurement::CopyToPadded(uint8_t* padded, const uint8_t* grey) const noexcept {
  const MotionGeometry& g = estimator_.Geometry();
  // Copied row by row, because source rows lie width_ bytes apart and padded rows a stride apart.
  for (int32_t y = 0; y < height_; ++y)
    std::memcpy(padded + (g.offY + y) * g.stride + g.offX, grey + y * width_, width_);
}

void MotionMeasurement::Measure(FrameRecord& r, const uint8_t* current,
                                const uint8_t* previous) noexcept {
  RunInputs& in = estimator_.inputs;
  // The pointers are set on each call, since Swap changes which padded buffer is current.
  in.current = paddedMode_ ? padded_.Current() : current;
  in.reference = paddedMode_ ? padded_.Previous() : previous;
  in.vectors = vectors_.get();
  in.bestCost = estimator_.CostArray(0);
  in.zeroCost = estimator_.CostArray(1);
  estimator_.Run();
  // Must come before classification, so that mismatches enter neither the sums nor the count of
  // moving blocks.
  DiscardLongVectors(vectors_.get(), blockCount_);
  ClassifyVectors(vectors_.get(), blockCount_, r);
}

void MotionMeasurement::Swap() noexcept {
  if (paddedMode_) padded_.Swap();
}
