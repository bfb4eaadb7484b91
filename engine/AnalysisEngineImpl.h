// The parts of the analysis engine: what CAnalysisEngine orchestrates. Only the engine's
// own files and its tests include this.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/AnalysisEngine.h"
#include "engine/CutDetector.h"
#include "engine/FaceStage.h"
#include "engine/FramePair.h"
#include "engine/MotionMeasurement.h"
#include "engine/ShotSegmenter.h"

struct CAnalysisEngine::Impl {
  // Nothing may point into what is released: the intake writes where these point.
  void ReleaseBuffers() noexcept;
  // After each frame: the current pictures become the previous ones.
  void SwapBuffers() noexcept;

  AnalysisParams params;
  ResultStore store;  // the working size is its width and height
  AnalysisResult* segment = nullptr;
  bool segmentFinished = false;

  uint32_t pixelFormat = 0;
  bool bottomUp = false;

  const uint8_t* rawFrame = nullptr;
  std::unique_ptr<uint8_t[]> rawFrameBuffer;  // owned apart from rawFrame, which may be lent out
  FramePair grey;  // working size
  // In half mode frames are measured and cut-tested at half size; otherwise the half size
  // is the working size and there are no half buffers.
  FramePair half;
  int32_t halfWidth = 0;
  int32_t halfHeight = 0;
  bool halfMode = false;
  bool prepared = false;  // every buffer the analysis needs exists

  CutDetector cutDetector;
  ShotSegmenter shots{params};
  MotionMeasurement motion;
  FaceStage faces{store};
};
