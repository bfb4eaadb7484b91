// An analysis outcome built from records directly: two segments, a flash, a transition,
// and the series the engine's export sends for them.
#pragma once

#include <memory>

#include "engine/SegmentExport.h"
#include "host/AnalysisOutcome.h"

// Builds a small, fixed analysis result without running an analysis. FillSegment writes frame
// records from simple formulas of the frame index and then lays shots over them; the fixture fills
// a store with two segments and exports the series from it last.
struct ShotSpec {
  int32_t first;
  int32_t last;
  bool transition;
  std::vector<int32_t> flashes;
};

// Needs at least one score per frame, and shots that lie within the frames, as both are used as
// indexes unchecked.
inline void FillSegment(AnalysisResult& segment, int32_t frames,
                        const std::vector<ShotSpec>& shots, const std::vector<float>& scores) {
  for (int32_t i = 0; i < frames; ++i) {
    FrameRecord f;
    f.meanLuma = 10 + i;
    f.histogramConcentration = 100 * i;
    f.motionSum = 7 * i;
    f.motionSumRaw = 8 * i;
    f.netMotion = i + 1;
    f.faceAreaRatio = 0.5f * static_cast<float>(i) * 1000.0f;
    f.score = scores[i];
    f.motionClass = i % 3;
    segment.AddFrame(f);
  }
  for (const ShotSpec& spec : shots) {
    ShotRecord shot;
    shot.firstFrame = spec.first;
    shot.lastFrame = spec.last;
    // Both ends belong to the shot: 4 to 5 is two frames.
    shot.frameCount = spec.last - spec.first + 1;
    shot.isTransition = spec.transition;
    for (int32_t p : spec.flashes) shot.AddFlash(p);
    if (spec.transition) {
      for (int32_t f = spec.first; f <= spec.last; ++f) {
        segment.frames[f].isCut = 1;
        segment.frames[f].isUnstable = 1;
        // Counted from the start of the shot, while the frame flags above use the segment's index:
        // frames 4 and 5 are added as 0 and 1.
        shot.AddUnstable(f - spec.first);
      }
    }
    segment.AddShot(std::move(shot));
  }
}

// Segment 0: 0.4 s, ten frames at 25 frames/s, shots 0-3 (flash at 2), 4-5 (transition),
// 6-9. Segment 1: from 2 s to 2.2 s, five frames, one shot.
struct OutcomeFixture {
  OutcomeFixture() {
    store->duration = 2.2;
    store->frameRate = 25.0f;
    store->width = 320;
    store->height = 180;
    FillSegment(*store->AddSegment(0, 4'000'000), 10,
                {{0, 3, false, {2}}, {4, 5, true, {}}, {6, 9, false, {}}},
                {0.1f, 1.5f, 0.2f, 0.3f, 0.4f, 0.7f, 0.5f, 0.6f, 2.25f, 0.1f});
    FillSegment(*store->AddSegment(20'000'000, 22'000'000), 5, {{0, 4, false, {}}},
                {0.2f, 0.4f, 0.6f, 1.0f, 0.8f});
    store->segmentCount = store->segments.size();

    // The name holds characters that markup and JSON must escape, and the source is twice the
    // stored size each way, so mixing them up shows.
    outcome.source = {"clips/<cut> & \"flash\".mp4", 2.2, 640, 360, "YUY2", 25.0, "h264"};
    outcome.params.minShotLength = 12;
    outcome.store = store.get();
    ExportSegments(*store, &outcome.series, 7);
  }

  // Declared before the outcome, which holds a plain pointer to it, and so destroyed after it.
  std::unique_ptr<ResultStore> store = std::make_unique<ResultStore>();
  AnalysisOutcome outcome;
};
