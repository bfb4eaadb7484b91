#include "engine/FaceStage.h"

#include <cstring>
#include <new>

#include "faces/FaceImageConversion.h"
#include "tarnwick/PixelFormat.h"

namespace {

std::size_t FrameBytes(uint32_t fourcc, int32_t width, int32_t height) noexcept {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  return fourcc == kFourccRgb32 ? 4 * pixels : fourcc == kFourccYuy2 ? 2 * pixels : 0;
}

}  // namespace

int32_t FaceStage::CreateImage(int32_t width, int32_t height) noexcept {
  Complete();
  return detector_.CreateImage(width, height);
}

bool FaceStage::Prepare(uint32_t fourcc) noexcept {
  Complete();
  // With the engine's buffers, so that a run short of memory fails here rather than going on
  // with searches that find nothing.
  if (!detector_.PrepareSearch()) return false;
  const std::size_t bytes = FrameBytes(fourcc, detector_.ImageWidth(), detector_.ImageHeight());
  if (detector_.ImageData() == nullptr || bytes <= keptCapacity_) return true;
  keptFrame_.reset(new (std::nothrow) uint8_t[bytes]);
  keptCapacity_ = keptFrame_ ? bytes : 0;
  return keptFrame_ != nullptr;
}

void FaceStage::Release() noexcept {
  Complete();
  keptFrame_.reset();
  keptCapacity_ = 0;
}

void FaceStage::Sample(FrameRecord& r, const AnalysisResult& segment, const FaceFrame& frame,
                       const AnalysisParams& params) noexcept {
  const int32_t k = segment.frameCount;
  // An interval below 1 samples no frame.
  const int32_t interval = params.faceInterval;
  if (interval < 1 || k % interval != 1) return;

  // The hold depends on the outcome of the search before, and the face image is that
  // search's until it ends.
  Complete();
  if (holdCount_ >= 1) {
    r.faceAreaRatio = lastRatio_;
    --holdCount_;
    return;
  }
  if (detector_.ImageData() == nullptr) return;

  if (searchThread_ && KeepFrame(frame) && thread_.Start(&FaceStage::WriteKeptFrame, this)) {
    pending_.segment = static_cast<int32_t>(&segment - store_.segments.begin());
    pending_.frame = k;
    pending_.hold = params.faceHold;
    searchPending_ = true;
    return;
  }
  WriteFaceImage(frame);
  Apply(detector_.Detect(), &r, params.faceHold);
}

bool FaceStage::KeepFrame(const FaceFrame& frame) noexcept {
  kept_ = frame;
  const std::size_t bytes = FrameBytes(frame.fourcc, detector_.ImageWidth(), detector_.ImageHeight());
  if (frame.pixels == nullptr || bytes == 0) {
    // Nothing to write: the search reads the face image as the last frame left it.
    kept_.pixels = nullptr;
    return true;
  }
  // A format other than the one prepared for: searched in place.
  if (bytes > keptCapacity_) return false;
  std::memcpy(keptFrame_.get(), frame.pixels, bytes);
  kept_.pixels = keptFrame_.get();
  return true;
}

// On the stage's thread, before the search.
void FaceStage::WriteKeptFrame(void* stage) noexcept {
  auto* self = static_cast<FaceStage*>(stage);
  self->WriteFaceImage(self->kept_);
}

void FaceStage::WriteFaceImage(const FaceFrame& frame) noexcept {
  uint8_t* image = detector_.ImageData();
  const int32_t width = detector_.ImageWidth();
  const int32_t height = detector_.ImageHeight();
  const std::size_t step = detector_.ImageStep();
  // A frame in any other format leaves the face image as the last frame wrote it.
  if (frame.pixels != nullptr && frame.fourcc == kFourccRgb32) {
    CopyRgb32ToFaceImage(frame.pixels, frame.bottomUp, image, step, width, height);
  } else if (frame.pixels != nullptr && frame.fourcc == kFourccYuy2) {
    ConvertYuy2ToFaceImage(frame.pixels, image, step, width, height);
  }
}

void FaceStage::Apply(int32_t found, FrameRecord* r, int32_t hold) noexcept {
  if (found <= 0) return;
  const float ratio =
      FaceAreaRatio(detector_.Faces(), detector_.ImageWidth(), detector_.ImageHeight());
  if (r != nullptr) r->faceAreaRatio = ratio;
  lastRatio_ = ratio;
  holdCount_ = hold;
}

void FaceStage::Complete() noexcept {
  if (!searchPending_) return;
  searchPending_ = false;
  const int32_t found = thread_.Wait();
  FrameRecord* r = nullptr;
  if (pending_.segment < store_.segments.size()) {
    AnalysisResult& segment = store_.segments[pending_.segment];
    if (pending_.frame >= 0 && pending_.frame < segment.frames.size()) {
      r = &segment.frames[pending_.frame];
    }
  }
  Apply(found, r, pending_.hold);
}

void FaceStage::ClearHold() noexcept {
  // A search still running would set the hold again.
  Complete();
  holdCount_ = 0;
  lastRatio_ = 0.0f;
}

void FaceStage::SetSearchThread(bool on) noexcept {
  Complete();
  searchThread_ = on;
}
