#include "engine/ShotSegmenter.h"

#include <utility>

namespace {

// A histogram difference below this turns a pixel hit into an unstable frame.
constexpr float kHistogramThreshold = 0.1f;

// Frame f of a two-frame transition is a flash when it is brighter than both neighbours
// by more than the ratio. A dark neighbour (0) passes; 0 over 0 does not.
bool IsFlash(const AnalysisResult& segment, int32_t f, float flashRatio) noexcept {
  const float luma = static_cast<float>(segment.frames[f].meanLuma);
  const float next = static_cast<float>(segment.frames[f + 1].meanLuma);
  const float before = static_cast<float>(segment.frames[f - 1].meanLuma);
  return luma / next > flashRatio && luma / before > flashRatio;
}

void ExtendShot(ShotRecord& shot, int32_t lastFrame) noexcept {
  shot.lastFrame = lastFrame;
  shot.frameCount = shot.lastFrame - shot.firstFrame + 1;
}

}  // namespace

void ShotSegmenter::Clear() noexcept {
  shotStart_ = 0;
  inTransition_ = false;
  lastUnstable_ = false;
  flashContinues_ = false;
  mergeFloor_ = 0;
}

bool ShotSegmenter::CutTest(CutDetector& detector, const uint8_t* current,
                            const uint8_t* previous) noexcept {
  if (!detector.PixelDifference(current, previous)) {
    lastUnstable_ = false;
    return false;
  }
  // The picture changed strongly; without a matching change of its histogram it is taken
  // for an unstable picture, not a new one.
  detector.HistogramDifference(current, previous);
  lastUnstable_ = detector.Measure() < kHistogramThreshold;
  return !lastUnstable_;
}

bool ShotSegmenter::Step(AnalysisResult& segment, FrameRecord& r, bool cut) noexcept {
  const int32_t k = segment.frameCount;

  if (cut) {
    r.isCut = 1;
    if (k >= 1 && segment.frames[k - 1].isCut) {
      inTransition_ = true;
      return true;
    }
    ShotRecord closed;
    closed.firstFrame = shotStart_;
    closed.lastFrame = k - 1;
    CloseShot(segment, std::move(closed));
    shotStart_ = k;
    // The first frame of a shot has no motion of its own; the shot takes its successor's
    // when it closes.
    r.motionSum = 0;
    r.motionSumRaw = 0;
    r.netMotion = 0;
    r.motionClass = kMotionNone;
    return false;
  }

  if (inTransition_) {
    ShotRecord transition;
    transition.firstFrame = shotStart_;
    transition.lastFrame = k - 1;
    transition.isTransition = 1;
    CloseShot(segment, std::move(transition));
    for (int32_t i = shotStart_; i < k; ++i) segment.frames[i].isUnstable = 1;
    inTransition_ = false;
    shotStart_ = k;
  }
  return true;
}

void ShotSegmenter::CloseLastShot(AnalysisResult& segment) noexcept {
  ShotRecord last;
  last.firstFrame = shotStart_;
  last.lastFrame = segment.frameCount - 1;
  CloseShot(segment, std::move(last));
  shotStart_ = 0;
}

void ShotSegmenter::CloseShot(AnalysisResult& segment, ShotRecord s) noexcept {
  s.frameCount = s.lastFrame - s.firstFrame + 1;
  const int32_t length = s.frameCount;

  if (segment.shotCount > 0) {
    ShotRecord& last = segment.shots.back();
    if (flashContinues_) {
      // The shot a flash interrupted goes on.
      ExtendShot(last, s.lastFrame);
      flashContinues_ = false;
      MergeShortShots(segment);
      return;
    }
    if (length == 2 && s.firstFrame != 0 && IsFlash(segment, s.firstFrame, params_.flashRatio)) {
      ExtendShot(last, s.lastFrame);
      last.AddFlash(s.firstFrame - last.firstFrame);
      flashContinues_ = true;
      return;
    }
    if (length >= params_.minShotLength) MergeShortShots(segment);
  }

  const int32_t first = s.firstFrame;
  if (segment.AddShot(std::move(s)) == nullptr) return;
  // The first frame's motion was zeroed at the cut.
  if (length > 1) {
    FrameRecord& head = segment.frames[first];
    const FrameRecord& next = segment.frames[first + 1];
    head.motionSum = next.motionSum;
    head.motionSumRaw = next.motionSumRaw;
    head.netMotion = next.netMotion;
  }
}

void ShotSegmenter::MergeShortShots(AnalysisResult& segment) noexcept {
  const int32_t minLength = params_.minShotLength;
  const int32_t n = segment.shotCount;
  const int32_t lo = mergeFloor_;
  if (n - 1 < lo) return;

  int32_t j = n - 1;
  while (j >= lo && segment.shots[j].frameCount >= minLength) --j;
  if (j < lo) return;

  // A shot of exactly the minimum length stays, but receives no merged shots.
  int32_t target = 0;
  if (j >= 1) {
    for (int32_t t = j - 1; t >= lo; --t) {
      if (segment.shots[t].frameCount > minLength) {
        target = t;
        break;
      }
    }
  }
  if (target == j) return;

  ShotRecord& into = segment.shots[target];
  for (int32_t m = target + 1; m <= j; ++m) {
    const ShotRecord& merged = segment.shots[m];
    for (int32_t flash : merged.flashes) into.AddFlash(flash + merged.firstFrame - into.firstFrame);
  }
  ExtendShot(into, segment.shots[j].lastFrame);
  segment.RemoveShots(target + 1, j + 1);
  mergeFloor_ = target;
}
