// The per-frame face measurement on sampled frames.
#include "engine/AnalysisEngine.h"
#include "engine/PixelFormat.h"
#include "faces/FaceImageConversion.h"

void CAnalysisEngine::RunFaceStage(FrameRecord& r, const uint8_t* rawFrame) noexcept {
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

  if (faceDetector_.Detect() <= 0) return;
  const float ratio = FaceAreaRatio(faceDetector_.Faces(), width, height);
  r.faceAreaRatio = ratio;
  lastFaceAreaRatio_ = ratio;
  faceHoldCount_ = params_.faceHold;
}
