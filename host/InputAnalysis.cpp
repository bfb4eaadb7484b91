#include "host/InputAnalysis.h"

#include <algorithm>
#include <thread>

#include "host/ExitStatus.h"
#include "host/FilterModule.h"
#include "host/StandardInput.h"
#include "host/StreamWarnings.h"
#include "host/Timecode.h"
#include "host/WideText.h"
#include "tarnwick/PixelFormat.h"

namespace {

// Conversion threads: a quarter of the processors, as the decoder's own threads and the
// analysis want the rest. Each converts whole pictures, so one that waits for a processor
// delays only its own picture while the others go on.
int ConversionThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores / 4, 1, 4);
}

// The segments to analyse: the ranges asked for, cut to the stream, or the whole stream.
std::vector<TimeRange> SegmentsOf(const std::vector<TimeRange>& ranges, int64_t duration,
                                  std::string& error) {
  if (ranges.empty()) return {{0, duration}};
  std::vector<TimeRange> segments;
  for (const TimeRange& r : ranges) {
    if (duration > 0 && r.start >= duration) {
      error = "the range " + FormatTimecode(r.start / 1e7) + "-" + FormatTimecode(r.stop / 1e7) +
              " starts after the end (" + FormatTimecode(duration / 1e7) + ")";
      return {};
    }
    segments.push_back({r.start, duration > 0 ? std::min(r.stop, duration) : r.stop});
  }
  return segments;
}

}  // namespace

bool InputAnalysis::Fail(int status, const std::string& what, const std::string& reason) {
  failure_ = {status, what, reason};
  return false;
}

bool InputAnalysis::Open() {
  const std::string& input = request_.input;
  std::string error;
  source_ = ComPtr<CFfmpegSource>::Adopt(
      CFfmpegSource::Create(input, request_.format, ConversionThreads(), error));
  if (!source_) return Fail(error == kOutOfMemory ? kExitInternal : kExitInput, input, error);
  segments_ = SegmentsOf(request_.ranges, source_->Info().duration, error);
  if (segments_.empty()) return Fail(kExitUsage, input, error);
  return true;
}

bool InputAnalysis::Run(AnalysisProgress& progress, const std::atomic<bool>& stop) {
  const std::string& input = request_.input;
  const VideoStreamInfo& info = source_->Info();
  std::string error;
  if (!graph_.Connect(source_.Get(), error)) return Fail(kExitInternal, input, error);
  IAnalysisControl* control = graph_.Control();
  const std::u16string widePath = ToWide(input);
  // Standard input cannot be read again to find its length: one it does not state is
  // measured, and given to the filter afterwards.
  const bool measureLength = IsStandardInput(input) && info.duration <= 0;
  const HRESULT hr =
      measureLength
          ? S_OK
          : control->SetSourceFile(widePath.c_str(), static_cast<double>(info.duration) / 1e7);
  // The filter answers bare codes for names it cannot keep, which are not failures to it.
  if (hr != S_OK) {
    return Fail(kExitInput, input,
                hr == kFileNameTooLong || hr == kInvalidFileName
                    ? "the path is too long for the filter (at most 259 bytes)"
                    : "the filter refuses the file (" + HresultText(hr) + ")");
  }
  graph_.Configure(request_.params, request_.preview);

  outcome_.source = {input,          static_cast<double>(info.duration) / 1e7,
                     info.width,     info.height,
                     request_.format.fourcc == kFourccRgb32 ? "RG32" : "YUY2",
                     info.frameRate, info.codec};
  outcome_.params = request_.params;
  if (!PlaySegments(progress, stop)) return false;

  CFfmpegSourcePin* pin = source_->OutputPin();
  warnings_ = StreamWarnings(source_->Decoder(), pin->DeliveredEnd(),
                             info.duration <= 0 || segments_.back().stop >= info.duration);
  if (measureLength) {
    control->SetSourceFile(widePath.c_str(), static_cast<double>(pin->DeliveredEnd()) / 1e7);
    outcome_.source.duration = static_cast<double>(pin->DeliveredEnd()) / 1e7;
  }
  if (!graph_.ReadResults(info.frameRate, outcome_)) {
    return Fail(kExitInternal, input, "the filter gave no results");
  }
  if (request_.preview) outcome_.previewFrames = graph_.Renderer()->Received();
  return true;
}

bool InputAnalysis::PlaySegments(AnalysisProgress& progress, const std::atomic<bool>& stop) {
  const std::string& input = request_.input;
  const VideoStreamInfo& info = source_->Info();
  IAnalysisControl* control = graph_.Control();
  CFfmpegSourcePin* pin = source_->OutputPin();
  std::string error;
  int64_t frames = 0;
  for (const TimeRange& segment : segments_) {
    LONGLONG start = segment.start, stopAt = segment.stop > 0 ? segment.stop : INT64_MAX;
    const HRESULT hr = graph_.Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning,
                                                      &stopAt, AM_SEEKING_AbsolutePositioning);
    if (FAILED(hr)) return Fail(kExitInternal, input, "cannot seek (" + HresultText(hr) + ")");
    control->BeginSegment(segment.start, segment.stop);

    const double seconds = static_cast<double>(segment.stop - segment.start) / 1e7;
    progress.SegmentStarted(static_cast<int64_t>(seconds * info.frameRate + 0.5));
    const bool ended =
        graph_.Play([&] { progress.FramesDone(pin->Delivered()); }, stop, error);
    progress.SegmentEnded();
    if (stop) {
      stopped_ = true;
      return false;
    }
    if (pin->SeekFailed()) return Fail(kExitInput, input, "cannot seek to the range asked for");
    if (!ended) return Fail(kExitInternal, input, pin->Failure().empty() ? error : pin->Failure());
    control->Finish();
    const std::vector<int64_t>& times = pin->DeliveredTimes();
    frames += static_cast<int64_t>(times.size());
    outcome_.times.push_back({times, pin->DeliveredEnd()});
    // Frames are counted from the stream's first; after a seek, from the time of the first.
    outcome_.firstFrameNumbers.push_back(
        segment.start <= 0 || times.empty() || info.frameRate <= 0.0
            ? 0
            : static_cast<int64_t>(times.front() * info.frameRate / 1e7 + 0.5));
  }
  if (frames == 0) {
    return Fail(kExitInput, input, NoFrameReason(source_->Decoder(), !request_.ranges.empty()));
  }
  return true;
}
