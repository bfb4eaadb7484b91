// What must hold of the results whatever the input: every count matches its list, a
// finished segment's shots cover its frames in order with records in their ranges, and an
// export sends every segment whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tarnwick/ResultModel.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/RecordingSink.h"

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

// A segment finished without all the memory it needed may lack shots at its gaps; what it
// has still lies within its frames, in order.
inline void CheckFinished(const AnalysisResult& segment, bool whole = true) {
  int32_t next = 0;
  for (const ShotRecord& shot : segment.shots) {
    FUZZ_CHECK(whole ? shot.firstFrame == next : shot.firstFrame >= next);
    FUZZ_CHECK(shot.lastFrame >= shot.firstFrame && shot.lastFrame < segment.frameCount);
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
  FUZZ_CHECK(whole ? next == segment.frameCount : next <= segment.frameCount);
  for (const FrameRecord& frame : segment.frames) {
    FUZZ_CHECK(frame.isCut <= 1 && frame.isUnstable <= 1);
    FUZZ_CHECK(frame.motionClass >= 0 && frame.motionClass <= 2);
    FUZZ_CHECK(frame.meanLuma >= 0 && frame.meanLuma <= 255);
    FUZZ_CHECK(frame.motionSum >= 0 && frame.motionSum <= 50000);
  }
}

// What one export sent with this cookie: for every segment in order its eight series, one
// entry per frame, in the hosts' order of codes, then a mark per shot; or nothing at all
// when it could not get the memory for its entries.
inline void CheckExported(const ResultStore& store, uint32_t cookie,
                          std::span<const testsupport::CRecordingSink::Call> calls) {
  if (calls.empty()) return;
  static constexpr int32_t kCodes[] = {18, 19, 21, 20, 22, 23, 24, 25};
  std::size_t next = 0;
  for (const AnalysisResult& segment : store.segments) {
    for (const int32_t code : kCodes) {
      FUZZ_CHECK(next < calls.size());
      const testsupport::CRecordingSink::Call& series = calls[next++];
      FUZZ_CHECK(!series.isMark && series.code == code && series.cookie == cookie);
      FUZZ_CHECK(series.times.size() == static_cast<std::size_t>(segment.frames.size()));
    }
    for (int32_t shot = 0; shot < segment.shots.size(); ++shot) {
      FUZZ_CHECK(next < calls.size());
      const testsupport::CRecordingSink::Call& mark = calls[next++];
      FUZZ_CHECK(mark.isMark && mark.code == 24 && mark.values[0] == 101 && mark.cookie == cookie);
    }
  }
  FUZZ_CHECK(next == calls.size());
}
