// What must hold of the results whatever the input: every count matches its list, and a
// finished segment's shots cover its frames in order with records in their ranges.
#pragma once

#include "tarnwick/ResultModel.h"
#include "fuzz/FuzzCheck.h"

inline void CheckCounts(const ResultStore& store) {
  FUZZ_CHECK(store.segmentCount == store.segments.size());
  for (const AnalysisResult& segment : store.segments) {
    FUZZ_CHECK(segment.frameCount == segment.frames.size());
    FUZZ_CHECK(segment.shotCount == segment.shots.size());
    for (const ShotRecord& shot : segment.shots) {
      FUZZ_CHECK(shot.flashCount == shot.flashes.size());
      FUZZ_CHECK(shot.unstableCount == shot.unstableFrames.size());
    }
  }
}

inline void CheckFinished(const AnalysisResult& segment) {
  int32_t next = 0;
  for (const ShotRecord& shot : segment.shots) {
    FUZZ_CHECK(shot.firstFrame == next);
    FUZZ_CHECK(shot.lastFrame >= shot.firstFrame);
    FUZZ_CHECK(shot.frameCount == shot.lastFrame - shot.firstFrame + 1);
    for (const int32_t flash : shot.flashes) FUZZ_CHECK(flash >= 0 && flash < shot.frameCount);
    int32_t previous = -1;
    for (const int32_t unstable : shot.unstableFrames) {
      FUZZ_CHECK(unstable > previous && unstable < shot.frameCount);
      FUZZ_CHECK(segment.frames[shot.firstFrame + unstable].isUnstable == 1);
      previous = unstable;
    }
    next = shot.lastFrame + 1;
  }
  FUZZ_CHECK(next == segment.frameCount);
  for (const FrameRecord& frame : segment.frames) {
    FUZZ_CHECK(frame.isCut <= 1 && frame.isUnstable <= 1);
    FUZZ_CHECK(frame.motionClass >= 0 && frame.motionClass <= 2);
    FUZZ_CHECK(frame.meanLuma >= 0 && frame.meanLuma <= 255);
    FUZZ_CHECK(frame.motionSum >= 0 && frame.motionSum <= 50000);
  }
}
