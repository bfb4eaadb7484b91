#include "engine/AnalysisEngine.h"

#include <new>
#include <utility>

#include "engine/AnalysisEngineImpl.h"
#include "engine/FrameMeasures.h"
#include "engine/PostAnalysis.h"
#include "engine/SegmentExport.h"
#include "pixel/PixelKernels.h"
#include "tarnwick/PixelFormat.h"

namespace {

// Frames of this many pixels or more are measured and cut-tested at half size.
constexpr int64_t kHalfModePixels = 30000;

std::unique_ptr<uint8_t[]> AllocateBytes(int64_t n) noexcept {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<std::size_t>(n)]());
}

}  // namespace

std::unique_ptr<CAnalysisEngine> CAnalysisEngine::Create() noexcept {
  std::unique_ptr<Impl> impl(new (std::nothrow) Impl);
  if (!impl) return nullptr;
  return std::unique_ptr<CAnalysisEngine>(new (std::nothrow) CAnalysisEngine(std::move(impl)));
}

CAnalysisEngine::CAnalysisEngine(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {
  Reset();
}

// The face stage's thread stops before the parts it works on go.
CAnalysisEngine::~CAnalysisEngine() = default;

int32_t CAnalysisEngine::SetFrameSize(int32_t width, int32_t height) noexcept {
  ResultStore& store = impl_->store;
  if (store.width != -1 || store.height != -1) return -1;
  store.width = width;
  store.height = height;
  store.blockColumns = (width + 15) >> 4;
  store.blockRows = (height + 15) >> 4;
  return impl_->faces.CreateImage(width, height);
}

bool CAnalysisEngine::Prepare() noexcept {
  Impl& e = *impl_;
  if (e.prepared) return true;
  const int32_t width = e.store.width;
  const int32_t height = e.store.height;
  if (width <= 0 || height <= 0) return false;
  const int64_t n = int64_t{width} * height;
  // Kernels take 32-bit byte counts, and an RGB32 frame holds 4n bytes.
  if (n > INT32_MAX / 4) return false;

  const int64_t rawBytes =
      e.pixelFormat == kFourccRgb32 ? 4 * n : e.pixelFormat == kFourccYuy2 ? 2 * n : 0;
  bool complete = true;
  if (rawBytes != 0) {
    e.rawFrameBuffer = AllocateBytes(rawBytes);
    complete = complete && e.rawFrameBuffer;
  }
  complete = e.grey.Allocate(static_cast<std::size_t>(n)) && complete;
  if (n >= kHalfModePixels) {
    e.halfWidth = width >> 1;
    e.halfHeight = height >> 1;
    e.halfMode = true;
    complete = e.half.Allocate(static_cast<std::size_t>(int64_t{e.halfWidth} * e.halfHeight)) && complete;
  } else {
    e.halfWidth = width;
    e.halfHeight = height;
    e.halfMode = false;
  }
  // Without its buffers the engine ignores frames; nothing half-made is kept.
  if (!complete || !e.motion.Prepare(width, height) || !e.faces.Prepare(e.pixelFormat)) {
    e.ReleaseBuffers();
    return false;
  }
  e.rawFrame = e.rawFrameBuffer.get();
  e.cutDetector.SetSize(e.halfWidth, e.halfHeight);
  e.prepared = true;
  return true;
}

bool CAnalysisEngine::Prepared() const noexcept { return impl_->prepared; }

void CAnalysisEngine::Impl::ReleaseBuffers() noexcept {
  rawFrame = nullptr;
  rawFrameBuffer.reset();
  grey.Release();
  half.Release();
  halfWidth = halfHeight = 0;
  halfMode = false;
  motion.Release();
  faces.Release();
  prepared = false;
}

void CAnalysisEngine::AnalyzeFrame() noexcept {
  Impl& e = *impl_;
  // A finished segment holds normalised, scored records; frames added to it would open a
  // shot from frame 0 over the closed ones.
  if (e.segment == nullptr || e.segmentFinished || !e.prepared) return;
  AnalysisResult& segment = *e.segment;
  // A frame that could not be recorded must leave no trace in the shots or the face stage:
  // without room for its record it is not analysed at all.
  if (!segment.frames.Reserve(segment.frameCount + 1)) return;

  FrameRecord r;
  const int32_t k = segment.frameCount;
  e.faces.Sample(r, segment, {e.rawFrame, e.pixelFormat, e.bottomUp}, e.params);

  const int32_t width = e.store.width;
  const int32_t height = e.store.height;
  uint8_t* grey = e.grey.Current();
  if (e.halfMode) {
    PixelKernels().DecimateGrey(e.half.Current(), grey, width, height);
    MeasureFrame(r, e.half.Current(), e.halfWidth, e.halfHeight);
  } else {
    MeasureFrame(r, grey, width, height);
  }

  // The first frame of a segment is compared with itself.
  const bool first = k == 0;
  if (first) {
    PixelKernels().CopyBytes(e.grey.Previous(), grey, width * height);
    if (e.halfMode) PixelKernels().CopyBytes(e.half.Previous(), e.half.Current(), e.halfWidth * e.halfHeight);
  }
  e.motion.TakeFrame(grey, first);

  const FramePair& measured = e.halfMode ? e.half : e.grey;
  const bool cut = e.shots.CutTest(e.cutDetector, measured.Current(), measured.Previous());
  if (e.shots.Step(segment, r, cut)) e.motion.Measure(r, grey, e.grey.Previous());
  r.isUnstable = e.shots.LastUnstable() ? 1 : 0;
  segment.AddFrame(r);
  e.SwapBuffers();
}

void CAnalysisEngine::Impl::SwapBuffers() noexcept {
  grey.Swap();
  if (halfMode) half.Swap();
  motion.Swap();
}

void CAnalysisEngine::BeginSegment(int64_t startTime, int64_t stopTime) noexcept {
  Impl& e = *impl_;
  // Shot indices of an earlier segment mean nothing in the new frame list; the face hold
  // is carried on, so the search in progress settles it first.
  e.faces.Complete();
  e.shots.Clear();
  e.segment = e.store.AddSegment(startTime, stopTime);
  e.segmentFinished = false;
}

void CAnalysisEngine::Reset() noexcept {
  Impl& e = *impl_;
  e.faces.ClearHold();
  e.shots.Clear();
  e.store.Clear();
  e.segment = nullptr;
  e.segmentFinished = false;
}

void CAnalysisEngine::Finish() noexcept {
  Impl& e = *impl_;
  e.faces.Complete();
  // Closing again would lay a shot over the whole segment and revise the records twice.
  if (e.segment == nullptr || e.segmentFinished || e.segment->frameCount == 0) return;
  e.shots.CloseLastShot(*e.segment);
  RunPostAnalysis(*e.segment, e.halfWidth, e.halfHeight);
  e.segmentFinished = true;
}

void CAnalysisEngine::Export(AnalysisSink* sink, uint32_t cookie) noexcept {
  impl_->faces.Complete();
  ExportSegments(impl_->store, sink, cookie);
}

void CAnalysisEngine::SetFaceSearchThread(bool on) noexcept { impl_->faces.SetSearchThread(on); }

ResultStore& CAnalysisEngine::Store() noexcept {
  impl_->faces.Complete();
  return impl_->store;
}

AnalysisResult* CAnalysisEngine::CurrentSegment() noexcept {
  impl_->faces.Complete();
  return impl_->segment;
}

const AnalysisParams& CAnalysisEngine::Parameters() const noexcept { return impl_->params; }
void CAnalysisEngine::SetParameters(const AnalysisParams& params) noexcept { impl_->params = params; }

uint32_t CAnalysisEngine::PixelFormat() const noexcept { return impl_->pixelFormat; }
void CAnalysisEngine::SetPixelFormat(uint32_t fourcc) noexcept { impl_->pixelFormat = fourcc; }

bool CAnalysisEngine::BottomUp() const noexcept { return impl_->bottomUp; }
void CAnalysisEngine::SetBottomUp(bool bottomUp) noexcept { impl_->bottomUp = bottomUp; }

const uint8_t* CAnalysisEngine::RawFrame() const noexcept { return impl_->rawFrame; }
void CAnalysisEngine::SetRawFrame(const uint8_t* frame) noexcept { impl_->rawFrame = frame; }
uint8_t* CAnalysisEngine::RawFrameBuffer() const noexcept { return impl_->rawFrameBuffer.get(); }

uint8_t* CAnalysisEngine::CurrentGrey() const noexcept { return impl_->grey.Current(); }

int32_t CAnalysisEngine::Width() const noexcept { return impl_->store.width; }
int32_t CAnalysisEngine::Height() const noexcept { return impl_->store.height; }
