// A prepared engine at a small working size, fed with uniform grey frames, and a
// readable summary of a segment's shots. The engine's parts are within reach.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/AnalysisEngine.h"
#include "engine/AnalysisEngineImpl.h"
#include "tarnwick/PixelFormat.h"

struct ShotBounds {
  int32_t first;
  int32_t last;
  bool transition;
  bool operator==(const ShotBounds&) const = default;
};

inline std::vector<ShotBounds> Shots(const AnalysisResult& segment) {
  std::vector<ShotBounds> bounds;
  for (const ShotRecord& shot : segment.shots) {
    bounds.push_back({shot.firstFrame, shot.lastFrame, shot.isTransition != 0});
  }
  return bounds;
}

// True when the engine took its buffers.
inline bool Prepare(CAnalysisEngine& engine, int32_t width, int32_t height) {
  engine.SetPixelFormat(kFourccRgb32);
  engine.SetFrameSize(width, height);
  return engine.Prepare();
}

// Writes count frames of one grey level and analyses each.
inline void Feed(CAnalysisEngine& engine, uint8_t level, int count = 1) {
  const std::size_t n = static_cast<std::size_t>(engine.Width()) * engine.Height();
  for (int i = 0; i < count; ++i) {
    std::memset(engine.CurrentGrey(), level, n);
    engine.AnalyzeFrame();
  }
}

// Consecutive shots of the given lengths, each a different level from its neighbours, so
// that every boundary is a single cut.
inline void FeedShots(CAnalysisEngine& engine, const std::vector<int>& lengths) {
  for (std::size_t i = 0; i < lengths.size(); ++i) Feed(engine, i % 2 ? 200 : 50, lengths[i]);
}
