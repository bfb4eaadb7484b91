#include "engine/AnalysisEngine.h"

#include <new>
#include <utility>

#include "engine/FrameMeasures.h"
#include "engine/PixelFormat.h"
#include "engine/PostAnalysis.h"
#include "engine/SegmentExport.h"
#include "pixel/PixelKernels.h"

namespace {

// Frames of this many pixels or more are measured and cut-tested at half size.
constexpr int64_t kHalfModePixels = 30000;

std::unique_ptr<uint8_t[]> AllocateBytes(int64_t n) noexcept {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<std::size_t>(n)]());
}

}  // namespace

CAnalysisEngine::CAnalysisEngine() noexcept { Reset(); }

CAnalysisEngine::~CAnalysisEngine() { CompleteFaceSearch(); }

int32_t CAnalysisEngine::SetFrameSize(int32_t width, int32_t height) noexcept {
  if (store_.width != -1 || store_.height != -1) return -1;
  store_.width = width;
  store_.height = height;
  store_.blockColumns = (width + 15) >> 4;
  store_.blockRows = (height + 15) >> 4;
  return faceDetector_.CreateImage(width, height);
}

void CAnalysisEngine::Prepare() noexcept {
  if (rawFrame_ != nullptr || greyA_ || greyB_ || motionVectors_) return;
  const int32_t width = store_.width;
  const int32_t height = store_.height;
  if (width <= 0 || height <= 0) return;
  const int64_t n = int64_t{width} * height;
  // Kernels take 32-bit byte counts, and an RGB32 frame holds 4n bytes.
  if (n > INT32_MAX / 4) return;

  const int64_t rawBytes = pixelFormat_ == kFourccRgb32 ? 4 * n : pixelFormat_ == kFourccYuy2 ? 2 * n : 0;
  bool complete = true;
  if (rawBytes != 0) {
    rawFrameBuffer_ = AllocateBytes(rawBytes);
    complete = complete && rawFrameBuffer_;
  }
  greyA_ = AllocateBytes(n);
  greyB_ = AllocateBytes(n);
  const int64_t blocks = int64_t{store_.blockColumns} * store_.blockRows;
  motionVectors_.reset(new (std::nothrow) MotionVector[static_cast<std::size_t>(blocks)]());
  complete = complete && greyA_ && greyB_ && motionVectors_;

  if (n >= kHalfModePixels) {
    halfWidth_ = width >> 1;
    halfHeight_ = height >> 1;
    const int64_t halfBytes = int64_t{halfWidth_} * halfHeight_;
    halfA_ = AllocateBytes(halfBytes);
    halfB_ = AllocateBytes(halfBytes);
    complete = complete && halfA_ && halfB_;
    halfMode_ = true;
  } else {
    halfWidth_ = width;
    halfHeight_ = height;
    halfMode_ = false;
  }
  if (!complete) {
    // Without its buffers the engine ignores frames; nothing half-made is kept.
    ReleaseBuffers();
    return;
  }

  rawFrame_ = rawFrameBuffer_.get();
  currentGrey_ = greyA_.get();
  previousGrey_ = greyB_.get();
  halfCurrent_ = halfA_.get();
  halfPrevious_ = halfB_.get();
  cutDetector_.SetSize(halfWidth_, halfHeight_);
  ConfigureEstimator();
  if (paddedMode_ && (!paddedA_ || !paddedB_)) {
    ReleaseBuffers();
    return;
  }
  prepared_ = true;
}

void CAnalysisEngine::ReleaseBuffers() noexcept {
  // Nothing may point into what is released: the intake writes where these point.
  rawFrame_ = nullptr;
  currentGrey_ = previousGrey_ = nullptr;
  halfCurrent_ = halfPrevious_ = nullptr;
  rawFrameBuffer_.reset();
  greyA_.reset();
  greyB_.reset();
  halfA_.reset();
  halfB_.reset();
  motionVectors_.reset();
  paddedA_.reset();
  paddedB_.reset();
  paddedCurrent_ = paddedPrevious_ = nullptr;
  estimator_.Free();
  halfWidth_ = halfHeight_ = 0;
  halfMode_ = false;
  paddedMode_ = false;
}

void CAnalysisEngine::AnalyzeFrame() noexcept {
  // A finished segment holds normalised, scored records; frames added to it would open a
  // shot from frame 0 over the closed ones.
  if (segment_ == nullptr || segmentFinished_ || !prepared_) return;

  FrameRecord r;
  const int32_t k = segment_->frameCount;

  // An interval below 1 samples no frame.
  const int32_t interval = params_.faceInterval;
  if (interval >= 1 && k % interval == 1) {
    // The hold depends on the outcome of the search before.
    CompleteFaceSearch();
    if (faceHoldCount_ >= 1) {
      r.faceAreaRatio = lastFaceAreaRatio_;
      --faceHoldCount_;
    } else {
      RunFaceStage(r, rawFrame_);
    }
  }

  const int32_t width = store_.width;
  const int32_t height = store_.height;
  if (halfMode_) {
    PixelKernels().DecimateGrey(halfCurrent_, currentGrey_, width, height);
    MeasureFrame(r, halfCurrent_, halfWidth_, halfHeight_);
  } else {
    MeasureFrame(r, currentGrey_, width, height);
  }

  // Every frame gets its padded copy, estimated or not, so that the padded previous
  // frame is always the frame just before.
  if (paddedMode_) CopyToPadded(paddedCurrent_, currentGrey_);

  // The first frame of a segment is compared with itself.
  if (k == 0) {
    PixelKernels().CopyBytes(previousGrey_, currentGrey_, width * height);
    if (halfMode_) PixelKernels().CopyBytes(halfPrevious_, halfCurrent_, halfWidth_ * halfHeight_);
    if (paddedMode_) {
      const MotionGeometry& g = estimator_.Geometry();
      PixelKernels().CopyBytes(paddedPrevious_, paddedCurrent_, g.stride * g.paddedHeight);
    }
  }

  ShotStep(r);
  r.isUnstable = lastUnstable_ ? 1 : 0;
  // A record that could not be kept takes no face result; a later frame takes its index.
  if (segment_->AddFrame(r) == nullptr && faceSearchPending_ && pendingFace_.frame == k) {
    pendingFace_.frame = -1;
  }
  SwapBuffers();
}

void CAnalysisEngine::SwapBuffers() noexcept {
  std::swap(currentGrey_, previousGrey_);
  if (halfMode_) std::swap(halfCurrent_, halfPrevious_);
  if (paddedMode_) std::swap(paddedCurrent_, paddedPrevious_);
}

void CAnalysisEngine::ClearShotState() noexcept {
  shotStart_ = 0;
  inTransition_ = false;
  lastUnstable_ = false;
  flashContinues_ = false;
  mergeFloor_ = 0;
}

void CAnalysisEngine::BeginSegment(int64_t startTime, int64_t stopTime) noexcept {
  // Shot indices of an earlier segment mean nothing in the new frame list; the face hold
  // is carried on, so the search in progress settles it first.
  CompleteFaceSearch();
  ClearShotState();
  segment_ = store_.AddSegment(startTime, stopTime);
  segmentFinished_ = false;
}

void CAnalysisEngine::Reset() noexcept {
  // A search still running would set the hold again after it is cleared here.
  CompleteFaceSearch();
  ClearShotState();
  faceHoldCount_ = 0;
  lastFaceAreaRatio_ = 0.0f;
  store_.Clear();
  segment_ = nullptr;
  segmentFinished_ = false;
}

void CAnalysisEngine::Finish() noexcept {
  CompleteFaceSearch();
  // Closing again would lay a shot over the whole segment and revise the records twice.
  if (segment_ == nullptr || segmentFinished_ || segment_->frameCount == 0) return;
  ShotRecord last;
  last.firstFrame = shotStart_;
  last.lastFrame = segment_->frameCount - 1;
  CloseShot(std::move(last));
  RunPostAnalysis(*segment_, halfWidth_, halfHeight_);
  shotStart_ = 0;
  segmentFinished_ = true;
}

void CAnalysisEngine::Export(AnalysisSink* sink, uint32_t cookie) noexcept {
  CompleteFaceSearch();
  ExportSegments(store_, sink, cookie);
}
