/*
 * Runs one segment of pictures, supplied by the caller, through a graph. Start connects the
 * source, opens the segment and sets the graph running; Push times and delivers each picture;
 * Finish ends the stream, waits for it and reads the results. The calls must come in that order.
 * times_ holds the start of each accepted picture and later yields the end, the duration and, if
 * needed, the frame rate.
 */
#include "python/src/PushAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/ExitStatus.h"
#include "host/FilterModule.h"
#include "host/Timecode.h"
#include "host/VideoDecoder.h"
#include "tarnwick/PixelFormat.h"

PushAnalysis::PushAnalysis(const PictureType& type, const AnalysisParams& params)
    : type_(type), params_(params) {}

bool PushAnalysis::Fail(int status, const std::string& reason) {
  failure_ = {status, "", reason};
  return false;
}

int64_t PushAnalysis::FrameDuration() const {
  // At 25 frames per second this is 400000 units. Without a rate the last two starts decide, which
  // gives 0 for a first picture and a negative value when times run backwards.
  if (type_.frameRate > 0.0) return std::llround(kUnitsPerSecond / type_.frameRate);
  const std::size_t n = times_.size();
  return n >= 2 ? times_[n - 1] - times_[n - 2] : 0;
}

bool PushAnalysis::Start() {
  source_ = ComPtr<CPushSource>::Adopt(CPushSource::Create(type_));
  if (!source_) return Fail(kExitInternal, kOutOfMemory);
  std::string error;
  if (!graph_.Connect(source_.Get(), error)) return Fail(kExitInternal, error);
  graph_.Configure(params_, false);
  // Where the stream ends is known only after its last picture, as for a stream of
  // unknown length.
  graph_.Control()->BeginSegment(0, 0);
  outcome_.source = {"",
                     0.0,
                     type_.width,
                     type_.height,
                     type_.format.fourcc == kFourccRgb32 ? "RG32" : "YUY2",
                     type_.frameRate,
                     ""};
  outcome_.params = params_;
  if (!graph_.Run(error)) return Fail(kExitInternal, error);
  return true;
}

bool PushAnalysis::Push(const uint8_t* firstRow, std::ptrdiff_t rowStride,
                        std::optional<int64_t> time) {
  // FrameDuration is read here before the new start joins times_, and below after it. With no rate
  // and starts at 0 and 500000, the second picture ends at 1000000. The minimum of 1 unit keeps
  // each end after its start.
  const int64_t start =
      time ? *time : times_.empty() ? 0 : times_.back() + std::max<int64_t>(FrameDuration(), 1);
  times_.push_back(start);
  const int64_t end = start + std::max<int64_t>(FrameDuration(), 1);
  const HRESULT hr = source_->OutputPin()->Push(firstRow, rowStride, start, end);
  if (hr == S_OK) return true;
  // A refused picture must not count towards the end or the rate.
  times_.pop_back();
  return Fail(kExitInternal, hr == E_OUTOFMEMORY
                                 ? std::string(kOutOfMemory)
                                 : "the filter refused a picture (" + HresultText(hr) + ")");
}

bool PushAnalysis::Finish() {
  // Also guards the calls of back and front below, which need a picture.
  if (times_.empty()) return Fail(kExitInput, "no picture was pushed");
  std::string error;
  HRESULT hr = source_->OutputPin()->DeliverEndOfStream();
  if (FAILED(hr)) return Fail(kExitInternal, "the stream does not end (" + HresultText(hr) + ")");
  const std::atomic<bool> never{false};
  if (!graph_.WaitForEnd([] {}, never, error)) return Fail(kExitInternal, error);
  IAnalysisControl* control = graph_.Control();
  control->Finish();
  const int64_t end = times_.back() + std::max<int64_t>(FrameDuration(), 1);
  outcome_.times.push_back({times_, end});
  outcome_.firstFrameNumbers.push_back(0);
  outcome_.source.duration = static_cast<double>(end) / kUnitsPerSecond;
  hr = control->SetSourceFile(u"", outcome_.source.duration);
  if (hr != S_OK) return Fail(kExitInternal, "the filter refuses the stream (" + HresultText(hr) + ")");
  // Without a rate of its own the stream's is its pictures over the time they cover.
  const double covered = static_cast<double>(end - times_.front()) / kUnitsPerSecond;
  // Three pictures at 0, 400000 and 800000 end at 1200000, so they cover 0.12 seconds and the rate
  // is 25.
  const double rate = type_.frameRate > 0.0 ? type_.frameRate
                      : covered > 0.0          ? static_cast<double>(times_.size()) / covered
                                               : 0.0;
  if (!graph_.ReadResults(rate, outcome_)) return Fail(kExitInternal, "the filter gave no results");
  return true;
}
