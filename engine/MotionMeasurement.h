// The motion measures of each frame pair: the block-matching estimator configured once for
// the working size, the padded copies it reads when that size is not a multiple of 16,
// the vectors it leaves, and their condensing into the record's motion fields. Motion is
// always measured at the working size, since the estimator needs whole macroblocks.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/FramePair.h"
#include "motion/MotionEstimator.h"
#include "tarnwick/ResultModel.h"

class MotionMeasurement {
 public:
  // The allocator is the estimator's, for its cost buffer.
  explicit MotionMeasurement(CostBufferAllocator allocator = nullptr) noexcept
      : estimator_(allocator) {}
  MotionMeasurement(const MotionMeasurement&) = delete;
  MotionMeasurement& operator=(const MotionMeasurement&) = delete;

  // Configures the estimator for grey frames of width x height (both positive) and takes
  // the vectors, the padded copies where needed and the estimator's cost buffer. False,
  // holding none of them, when memory is short.
  [[nodiscard]] bool Prepare(int32_t width, int32_t height) noexcept;
  void Release() noexcept;

  // Every analysed frame passes through here, estimated or not, so that the padded
  // previous frame is always the frame just before. The first frame of a segment is also
  // made its own previous frame.
  void TakeFrame(const uint8_t* grey, bool firstOfSegment) noexcept;

  // Estimates the pair of working-size grey frames, the one TakeFrame saw last against the
  // one before (in padded mode their padded copies, which it made), and writes motionSum,
  // motionSumRaw, netMotion and motionClass of r.
  void Measure(FrameRecord& r, const uint8_t* current, const uint8_t* previous) noexcept;

  // After each frame: the current frame becomes the previous one.
  void Swap() noexcept;

  // The working size is not a multiple of 16, so the estimator reads padded copies.
  bool PaddedMode() const noexcept { return paddedMode_; }
  const CMotionEstimator& Estimator() const noexcept { return estimator_; }
  // The vectors of the last estimated pair, one per macroblock, row-major.
  const MotionVector* Vectors() const noexcept { return vectors_.get(); }

 private:
  void CopyToPadded(uint8_t* padded, const uint8_t* grey) const noexcept;

  CMotionEstimator estimator_;
  std::unique_ptr<MotionVector[]> vectors_;
  int64_t blockCount_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  FramePair padded_;
  bool paddedMode_ = false;
};
