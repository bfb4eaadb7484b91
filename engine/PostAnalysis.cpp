#include "engine/PostAnalysis.h"

#include <algorithm>

namespace {

constexpr int32_t kBridgeWindow = 4;      // frames after an unstable frame that may close a gap
constexpr int32_t kResumeStep = 6;        // scan step after an unstable frame with no partner
constexpr int32_t kIsolationWindow = 16;  // frames each side that keep scattered motion
constexpr int32_t kWideningMargin = 12;   // frames added on both sides of scattered motion
constexpr int32_t kFaceSpread = 10;       // a face measure fills f - 10 ... f + 9
constexpr int32_t kCommonScale = 50000;

using Frames = RecordList<FrameRecord>;

// Shots lie within the segment's frames once the last one is closed; any other shot is
// left alone rather than read past the frames.
bool LiesWithin(const ShotRecord& shot, int32_t frameCount) {
  return shot.firstFrame >= 0 && shot.firstFrame <= shot.lastFrame &&
         shot.lastFrame < frameCount;
}

// Marks the frames between two unstable frames at most four apart. A partner frame does
// not start a gap of its own, and a frame without partner skips the scan ahead.
void BridgeUnstableGaps(Frames& frames) {
  const int32_t n = frames.size();
  int32_t i = 0;
  while (i < n) {
    if (!frames[i].isUnstable) {
      ++i;
      continue;
    }
    const int32_t windowEnd = std::min(i + kBridgeWindow, n - 1);
    int32_t partner = i + 1;
    while (partner <= windowEnd && !frames[partner].isUnstable) ++partner;
    if (partner > windowEnd) {
      i += kResumeStep;
      continue;
    }
    for (int32_t g = i + 1; g < partner; ++g) frames[g].isUnstable = 1;
    i = partner + 1;
  }
}

// Scattered motion on a single frame is taken for uniform motion.
void DemoteIsolatedScatteredMotion(Frames& frames) {
  const int32_t n = frames.size();
  for (int32_t i = 0; i < n; ++i) {
    if (frames[i].motionClass != kMotionScattered) continue;
    const int32_t from = std::max(i - kIsolationWindow, 0);
    const int32_t to = std::min(i + kIsolationWindow, n - 1);
    bool isolated = true;
    for (int32_t g = from; g <= to && isolated; ++g) {
      isolated = g == i || frames[g].motionClass != kMotionScattered;
    }
    if (isolated) frames[i].motionClass = kMotionUniform;
  }
}

// Joins scattered-motion frames up to twelve apart into one run and widens the run by
// twelve frames each side, never beyond the shot.
void WidenScatteredMotion(Frames& frames, const ShotRecord& shot) {
  const int32_t a = shot.firstFrame;
  const int32_t b = shot.lastFrame;
  int32_t f = a;
  while (f <= b) {
    if (frames[f].motionClass != kMotionScattered) {
      ++f;
      continue;
    }
    int32_t last = f;
    for (int32_t g = f + 1; g <= last + kWideningMargin && g <= b; ++g) {
      if (frames[g].motionClass == kMotionScattered) last = g;
    }
    const int32_t to = std::min(last + kWideningMargin, b);
    for (int32_t g = std::max(f - kWideningMargin, a); g <= to; ++g) {
      frames[g].motionClass = kMotionScattered;
    }
    f = last + kWideningMargin + 1;
  }
}

// Rebuilds the shot's unstable list and lends each measured face value to the stable,
// unmeasured frames around it. Frames that an earlier shot filled count as measured here;
// frames filled by this shot do not spread further. measured is scratch storage.
void ListUnstableAndSpreadFaces(Frames& frames, ShotRecord& shot, RecordList<int32_t>& measured) {
  const int32_t n = frames.size();
  const int32_t a = shot.firstFrame;
  shot.unstableFrames.Clear();
  shot.unstableCount = 0;
  measured.Clear();
  for (int32_t f = a; f <= shot.lastFrame; ++f) {
    if (frames[f].isUnstable) shot.AddUnstable(f - a);
    if (frames[f].faceAreaRatio > 0.0f) measured.Append(f);
  }
  for (const int32_t f : measured) {
    // Measures next to either end of the segment are not spread.
    if (f - kFaceSpread <= 0 || f + kFaceSpread >= n) continue;
    const float value = frames[f].faceAreaRatio;
    for (int32_t h = f - kFaceSpread; h < f + kFaceSpread; ++h) {
      if (!frames[h].isUnstable && frames[h].faceAreaRatio == 0.0f) frames[h].faceAreaRatio = value;
    }
  }
}

// Brings face area, motion and concentration to 0..50000. The largest concentration is
// that of a frame whose pixels all fall into one of the 32 bins.
void Normalise(Frames& frames, int32_t analysisWidth, int32_t analysisHeight) {
  const int64_t binShare = int64_t{analysisWidth} * analysisHeight / 32;
  const double maxConcentration =
      static_cast<double>(binShare) * static_cast<double>(binShare) * 31.0;
  for (FrameRecord& frame : frames) {
    frame.faceAreaRatio *= static_cast<float>(kCommonScale);
    frame.motionSum = std::min(frame.motionSum, kCommonScale);
    // Below 32 pixels no concentration is possible: 0 then, not a division by zero.
    frame.histogramConcentration =
        maxConcentration > 0.0
            ? static_cast<int32_t>(frame.histogramConcentration / maxConcentration * kCommonScale)
            : 0;
  }
}

// Scores every frame of the shot against the shot's largest face area, motion and
// concentration.
void ScoreFrames(Frames& frames, const ShotRecord& shot) {
  float maxFace = -1.0f;
  int32_t maxMotion = -1;
  int32_t maxConcentration = -1;
  for (int32_t f = shot.firstFrame; f <= shot.lastFrame; ++f) {
    maxFace = std::max(maxFace, frames[f].faceAreaRatio);
    maxMotion = std::max(maxMotion, frames[f].motionSum);
    maxConcentration = std::max(maxConcentration, frames[f].histogramConcentration);
  }
  if (maxFace == 0.0f) maxFace = 0.01f;
  if (maxMotion == 0) maxMotion = 1;
  if (maxConcentration == 0) maxConcentration = 1;

  for (int32_t f = shot.firstFrame; f <= shot.lastFrame; ++f) {
    FrameRecord& frame = frames[f];
    const double face = static_cast<double>(frame.faceAreaRatio) / maxFace;
    // Still frames with the shot's largest face, and uniform motion without a face.
    const double emphasis = frame.motionClass + face == 1.0 ? 1.0 : 0.0;
    const double scattered = frame.motionClass == kMotionScattered ? 1.0 : 0.0;
    const double picture = static_cast<double>(frame.histogramConcentration) / maxConcentration +
                           frame.meanLuma / 255.0;
    const double motion = static_cast<double>(frame.motionSum) / maxMotion;
    frame.score = static_cast<float>(0.2 * picture + 0.8 * emphasis + 0.6 * motion + scattered);
  }
}

}  // namespace

void RunPostAnalysis(AnalysisResult& segment, int32_t analysisWidth, int32_t analysisHeight) {
  Frames& frames = segment.frames;
  const int32_t n = frames.size();

  BridgeUnstableGaps(frames);
  DemoteIsolatedScatteredMotion(frames);
  for (const ShotRecord& shot : segment.shots) {
    if (LiesWithin(shot, n)) WidenScatteredMotion(frames, shot);
  }
  RecordList<int32_t> measured;
  for (ShotRecord& shot : segment.shots) {
    if (LiesWithin(shot, n)) ListUnstableAndSpreadFaces(frames, shot, measured);
  }
  Normalise(frames, analysisWidth, analysisHeight);
  for (const ShotRecord& shot : segment.shots) {
    if (LiesWithin(shot, n)) ScoreFrames(frames, shot);
  }
}
