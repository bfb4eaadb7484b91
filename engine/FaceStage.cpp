// The per-frame face measurement on sampled frames.
#include "engine/AnalysisEngine.h"
#include "engine/PixelFormat.h"
#include "faces/FaceImageConversion.h"

void CAnalysisEngine::RunFaceStage(FrameRecord& r, const uint8_t* rawFrame) noexcept {
  // The face image is the search's until it ends.
  CompleteFaceSearch();
  uint8_t* image = faceDetector_.ImageData();
  if (image == nullptr) return;
  const int32_t width = faceDetector_.ImageWidth();
  const int32_t height = faceDetector_.ImageHeight();
  const std::size_t step = faceDetector_.ImageStep();
  // A frame in any other format leaves the face image as the last frame wrote it.
  if (rawFrame != nullptr && pixelFormat_ == kFourccRgb32) {
    CopyRgb32ToFaceImage(rawFrame, bottomUp_, image, step, width, height);
  } else if (rawFrame != nullptr && pixelFormat_ == kFourccYuy2) {
    ConvertYuy2ToFaceImage(rawFrame, image, step, width, height);
  }

  // r is the record the frame being analysed is about to get: the next of the current
  // segment. The raw frame is gone after this frame, but the face image now holds it.
  if (faceSearchThread_ && segment_ != nullptr && faceSearch_.Start()) {
    pendingFace_.segment = static_cast<int32_t>(segment_ - store_.segments.begin());
    pendingFace_.frame = segment_->frameCount;
    pendingFace_.hold = params_.faceHold;
    faceSearchPending_ = true;
    return;
  }
  ApplyFaceSearch(faceDetector_.Detect(), &r, params_.faceHold);
}

void CAnalysisEngine::ApplyFaceSearch(int32_t found, FrameRecord* r, int32_t hold) noexcept {
  if (found <= 0) return;
  const float ratio =
      FaceAreaRatio(faceDetector_.Faces(), faceDetector_.ImageWidth(), faceDetector_.ImageHeight());
  if (r != nullptr) r->faceAreaRatio = ratio;
  lastFaceAreaRatio_ = ratio;
  faceHoldCount_ = hold;
}

void CAnalysisEngine::CompleteFaceSearch() noexcept {
  if (!faceSearchPending_) return;
  faceSearchPending_ = false;
  const int32_t found = faceSearch_.Wait();
  FrameRecord* r = nullptr;
  if (pendingFace_.segment < store_.segments.size()) {
    AnalysisResult& segment = store_.segments[pendingFace_.segment];
    if (pendingFace_.frame >= 0 && pendingFace_.frame < segment.frames.size()) {
      r = &segment.frames[pendingFace_.frame];
    }
  }
  ApplyFaceSearch(found, r, pendingFace_.hold);
}

void CAnalysisEngine::SetFaceSearchThread(bool on) noexcept {
  CompleteFaceSearch();
  faceSearchThread_ = on;
}
