// Cutting a segment into shots while its frames stream in: a single cut starts a new shot,
// a run of cuts becomes a transition shot, a two-frame burst of brightness folds back into
// the shot it interrupted, and shots shorter than the minimum length merge into the long
// shot before them. The segmenter decides on measures made elsewhere (the cut detector's,
// the frames' mean luminance); the frames and shots it works on are the segment's.
#pragma once

#include <cstdint>

#include "engine/CutDetector.h"
#include "tarnwick/AnalysisParams.h"
#include "tarnwick/ResultModel.h"

class ShotSegmenter {
 public:
  // Reads the flash ratio and the minimum shot length from params at every use.
  explicit ShotSegmenter(const AnalysisParams& params) noexcept : params_(params) {}
  ShotSegmenter(const ShotSegmenter&) = delete;
  ShotSegmenter& operator=(const ShotSegmenter&) = delete;

  // Forgets the shot in progress and every mark left by earlier frames: for a new
  // segment, whose frame indices start again at 0.
  void Clear() noexcept;

  // The two-stage cut test on a frame pair of the detector's size. A strong pixel change
  // whose histogram barely changed is no cut but an unstable frame (LastUnstable).
  bool CutTest(CutDetector& detector, const uint8_t* current, const uint8_t* previous) noexcept;

  // The shot logic for r, the record the segment's next frame is about to get, given that
  // frame's cut verdict. True when the frame's motion is to be measured: always but at the
  // first frame of a new shot, whose motion fields it zeroes instead.
  [[nodiscard]] bool Step(AnalysisResult& segment, FrameRecord& r, bool cut) noexcept;

  // Closes the shot in progress at the segment's last frame; the next shot starts at 0.
  void CloseLastShot(AnalysisResult& segment) noexcept;

  // Completes s from its first and last frame and adds it to the segment, folds it into
  // the last shot (a flash, or the rest of a shot a flash interrupted), merging the most
  // recent run of short shots where a long shot closes.
  void CloseShot(AnalysisResult& segment, ShotRecord s) noexcept;

  // The cut test's verdict on the last frame pair: changed, but not cut.
  bool LastUnstable() const noexcept { return lastUnstable_; }

 private:
  void MergeShortShots(AnalysisResult& segment) noexcept;

  const AnalysisParams& params_;
  int32_t mergeFloor_ = 0;  // shots below it are never merged again
  int32_t shotStart_ = 0;   // first frame of the shot in progress
  bool inTransition_ = false;
  bool lastUnstable_ = false;
  bool flashContinues_ = false;  // the next closed shot continues the last shot
};
