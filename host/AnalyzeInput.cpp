#include "host/AnalyzeInput.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "engine/PixelFormat.h"
#include "host/AnalysisGraph.h"
#include "host/AnalysisOutcome.h"
#include "host/BatchLog.h"
#include "host/EdlExport.h"
#include "host/FilterModule.h"
#include "host/FramePictures.h"
#include "host/HtmlReport.h"
#include "host/JsonExport.h"
#include "host/OtioExport.h"
#include "host/OutputSet.h"
#include "host/Progress.h"
#include "host/SeriesCsv.h"
#include "host/ShotImages.h"
#include "host/ShotSummary.h"
#include "host/ShotTable.h"
#include "host/ShotsCsv.h"
#include "host/StandardInput.h"
#include "host/StreamWarnings.h"
#include "host/Timecode.h"
#include "host/WideText.h"

namespace {

constexpr DWORD kSinkCookie = 1;

// What ended the input, for the batch log.
struct Failure {
  std::string what;
  std::string reason;
};
Failure& LastFailure() {
  static Failure failure;
  return failure;
}

int Fail(int status, const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "lumetra: %s: %s\n", what.c_str(), reason.c_str());
  LastFailure() = {what, reason};
  return status;
}

// Conversion threads: a quarter of the processors, as the decoder's own threads and the
// analysis want the rest. Each converts whole pictures, so one that waits for a processor
// delays only its own picture while the others go on.
int ConversionThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores / 4, 1, 4);
}

std::string SeriesOf(const AnalysisOutcome& outcome) { return WriteSeriesCsv(outcome.series); }

// The segments to analyse: the ranges asked for, cut to the stream, or the whole stream.
std::vector<TimeRange> SegmentsOf(const AnalyzeOptions& options, int64_t duration,
                                  std::string& error) {
  if (options.ranges.empty()) return {{0, duration}};
  std::vector<TimeRange> segments;
  for (const TimeRange& r : options.ranges) {
    if (duration > 0 && r.start >= duration) {
      error = "the range " + FormatTimecode(r.start / 1e7) + "-" + FormatTimecode(r.stop / 1e7) +
              " starts after the end (" + FormatTimecode(duration / 1e7) + ")";
      return {};
    }
    segments.push_back({r.start, duration > 0 ? std::min(r.stop, duration) : r.stop});
  }
  return segments;
}

// The frames whose pictures are shown: the best frame of each shot in the report, the
// frames of the images asked for.
std::vector<std::pair<int32_t, int32_t>> PictureFrames(const AnalyzeOptions& options,
                                                       const std::vector<ShotSummary>& shots) {
  std::set<std::pair<int32_t, int32_t>> frames;
  if (!options.report.empty()) {
    for (const ShotSummary& s : shots) {
      if (s.bestFrame >= 0) frames.emplace(s.segment, s.bestFrame);
    }
  }
  if (!options.images.empty()) {
    for (const ShotImage& image : ShotImages(shots)) frames.emplace(image.segment, image.frame);
  }
  return {frames.begin(), frames.end()};
}

// Standard input was read once and is gone: its report and images go without pictures.
void AddPictures(AnalysisOutcome& outcome, const std::string& input,
                 const std::vector<std::pair<int32_t, int32_t>>& wanted) {
  if (IsStandardInput(input)) {
    std::fprintf(stderr, "lumetra: %s: warning: no pictures of standard input are shown\n",
                 input.c_str());
    return;
  }
  std::vector<std::pair<int32_t, int32_t>> frames;
  std::vector<int64_t> times;
  for (const auto& [segment, frame] : wanted) {
    const std::optional<int64_t> time = FrameTime(outcome, segment, frame);
    if (!time) continue;
    frames.emplace_back(segment, frame);
    times.push_back(*time);
  }
  const std::vector<std::string> pictures = MakeFramePictures(input, times);
  for (std::size_t i = 0; i < frames.size(); ++i) outcome.pictures[frames[i]] = pictures[i];
}

// Adds the images of the shots to the outputs: 0, or the exit status with the path and
// the reason of one that cannot be an output.
int AddShotImages(OutputSet& outputs, const ImageFolder& folder, const AnalysisOutcome& outcome,
                  const std::vector<ShotSummary>& shots, std::string& path, std::string& reason) {
  int missing = 0;
  for (const ShotImage& image : ShotImages(shots)) {
    const auto picture = outcome.pictures.find({image.segment, image.frame});
    if (picture == outcome.pictures.end() || picture->second.empty()) {
      ++missing;
      continue;
    }
    path = folder.PathOf(image.name);
    if (const int status = outputs.Add(path, reason); status != kExitOk) return status;
    outputs.Contents(outputs.Size() - 1) = picture->second;
  }
  if (missing > 0) {
    std::fprintf(stderr, "lumetra: %s: warning: %d frames could not be decoded again for images\n",
                 outcome.source.path.c_str(), missing);
  }
  return kExitOk;
}

// Everything of one input but its batch-log line; on success, with a log, the line.
int Analyse(const AnalyzeOptions& options, const std::string& input, std::string* line) {
  AnalysisGraph graph;
  std::string error;
  if (!graph.OpenSource(input, {options.pixelFormat, options.bottomUp}, ConversionThreads(), error)) {
    return Fail(error == kOutOfMemory ? kExitInternal : kExitInput, input, error);
  }
  const VideoStreamInfo& info = graph.Source()->Info();
  const std::vector<TimeRange> segments = SegmentsOf(options, info.duration, error);
  if (segments.empty()) return Fail(kExitUsage, input, error);

  // Every output is made ready before the work, so that one that cannot be written is
  // known at once; none is written unless everything succeeded. (The image folder outlives
  // the outputs, whose temporary files are gone before it may go.)
  ImageFolder images;
  OutputSet outputs(input);
  std::vector<std::string (*)(const AnalysisOutcome&)> writers;
  const std::pair<const std::string*, std::string (*)(const AnalysisOutcome&)> asked[] = {
      {&options.json, WriteJson},         {&options.shotsCsv, WriteShotsCsv},
      {&options.seriesCsv, SeriesOf},     {&options.report, WriteHtmlReport},
      {&options.edl, WriteEdl},           {&options.otio, WriteOtio}};
  if (!options.jsonl.empty()) {
    if (const int status = outputs.Claim(options.jsonl, error); status != kExitOk) {
      return Fail(status, options.jsonl, error);
    }
  }
  for (const auto& [path, write] : asked) {
    if (path->empty()) continue;
    if (const int status = outputs.Add(*path, error); status != kExitOk) {
      return Fail(status, *path, error);
    }
    writers.push_back(write);
  }
  if (!options.images.empty() && !images.Prepare(options.images, error)) {
    return Fail(kExitOutput, options.images, error);
  }

  if (!graph.Connect(error)) return Fail(kExitInternal, input, error);
  IAnalysisControl* control = graph.Control();
  const std::u16string widePath = ToWide(input);
  // Standard input cannot be read again to find its length: one it does not state is
  // measured, and given to the filter afterwards.
  const bool measureLength = IsStandardInput(input) && info.duration <= 0;
  HRESULT hr = measureLength
                   ? S_OK
                   : control->SetSourceFile(widePath.c_str(), static_cast<double>(info.duration) / 1e7);
  // The filter answers bare codes for names it cannot keep, which are not failures to it.
  if (hr != S_OK) {
    return Fail(kExitInput, input,
                hr == kFileNameTooLong || hr == kInvalidFileName
                    ? "the path is too long for the filter (at most 259 bytes)"
                    : "the filter refuses the file (" + HresultText(hr) + ")");
  }
  control->SetParameters(&options.params);
  const BYTE preview = options.preview ? 1 : 0;
  control->SetOptions(&preview, 1);

  AnalysisOutcome outcome;
  outcome.source = {input,          static_cast<double>(info.duration) / 1e7,
                    info.width,     info.height,
                    options.pixelFormat == kFourccRgb32 ? "RG32" : "YUY2",
                    info.frameRate, info.codec};
  outcome.params = options.params;

  int64_t frames = 0;
  CFfmpegSourcePin* pin = graph.Source()->OutputPin();
  for (const TimeRange& segment : segments) {
    LONGLONG start = segment.start, stop = segment.stop > 0 ? segment.stop : INT64_MAX;
    hr = graph.Seeking()->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                       AM_SEEKING_AbsolutePositioning);
    if (FAILED(hr)) return Fail(kExitInternal, input, "cannot seek (" + HresultText(hr) + ")");
    control->BeginSegment(segment.start, segment.stop);

    const double seconds = static_cast<double>(segment.stop - segment.start) / 1e7;
    Progress progress(input, static_cast<int64_t>(seconds * info.frameRate + 0.5), options.quiet);
    const bool ended =
        graph.Play([&](int64_t done) { progress.Update(done); }, StopRequested(), error);
    progress.Done();
    if (StopRequested()) return StoppedStatus();
    if (pin->SeekFailed()) return Fail(kExitInput, input, "cannot seek to the range asked for");
    if (!ended) return Fail(kExitInternal, input, pin->Failure().empty() ? error : pin->Failure());
    control->Finish();
    const std::vector<int64_t>& times = pin->DeliveredTimes();
    frames += static_cast<int64_t>(times.size());
    outcome.times.push_back({times, pin->DeliveredEnd()});
    // Frames are counted from the stream's first; after a seek, from the time of the first.
    outcome.firstFrameNumbers.push_back(
        segment.start <= 0 || times.empty() || info.frameRate <= 0.0
            ? 0
            : static_cast<int64_t>(times.front() * info.frameRate / 1e7 + 0.5));
  }
  if (frames == 0) {
    return Fail(kExitInput, input, NoFrameReason(graph.Source()->Decoder(), !options.ranges.empty()));
  }
  for (const std::string& warning :
       StreamWarnings(graph.Source()->Decoder(), pin->DeliveredEnd(),
                      info.duration <= 0 || segments.back().stop >= info.duration)) {
    std::fprintf(stderr, "lumetra: %s: %s\n", input.c_str(), warning.c_str());
  }
  if (measureLength) {
    control->SetSourceFile(widePath.c_str(), static_cast<double>(pin->DeliveredEnd()) / 1e7);
    outcome.source.duration = static_cast<double>(pin->DeliveredEnd()) / 1e7;
  }

  // The host tells the frame rate itself rather than have the filter guess it from the
  // segment's whole seconds.
  if (info.frameRate > 0.0) control->SetFrameRate(static_cast<float>(info.frameRate));
  control->SetSink(&outcome.series, kSinkCookie);
  control->ExportResults();
  control->SetSink(nullptr, kSinkCookie);
  ResultStore* store = nullptr;
  control->GetResultStore(&store);
  if (store == nullptr || outcome.series.Failed()) {
    return Fail(kExitInternal, input, "the filter gave no results");
  }
  outcome.store = store;
  if (options.preview) outcome.previewFrames = graph.Renderer()->Received();

  const std::vector<ShotSummary> shots = SummariseShots(outcome);
  const std::vector<std::pair<int32_t, int32_t>> pictured = PictureFrames(options, shots);
  if (!pictured.empty()) AddPictures(outcome, input, pictured);
  if (!options.AnyOutputFile() && options.jsonl.empty()) {
    const std::string table = WriteShotTable(outcome);
    std::fwrite(table.data(), 1, table.size(), stdout);
    return kExitOk;  // a write error shows when standard output is flushed
  }
  for (std::size_t i = 0; i < writers.size(); ++i) outputs.Contents(i) = writers[i](outcome);
  std::string path;
  if (!options.images.empty()) {
    if (const int status = AddShotImages(outputs, images, outcome, shots, path, error);
        status != kExitOk) {
      return Fail(status, path, error);
    }
  }
  if (StopRequested()) return StoppedStatus();
  if (!outputs.Commit(path, error)) return Fail(kExitOutput, path, error);
  images.Keep();
  if (line != nullptr) *line = AnalysedLine(input, outcome);
  return kExitOk;
}

}  // namespace

int AnalyzeInput(const AnalyzeOptions& options, const std::string& input) {
  BatchLog log;
  std::string reason;
  if (!options.jsonl.empty() && !log.Open(options.jsonl, reason)) {
    return Fail(kExitOutput, options.jsonl, reason);
  }
  std::string line;
  const int status = Analyse(options, input, log.IsOpen() ? &line : nullptr);
  // A stop may show as the failure of what it interrupted (the open of a FIFO).
  if (StopRequested() && status != kExitOk) return StoppedStatus();
  if (!log.IsOpen()) return status;
  if (status != kExitOk) {
    const Failure& failure = LastFailure();
    line = FailedLine(input, status,
                      failure.what == input ? failure.reason : failure.what + ": " + failure.reason);
  }
  if (!log.Append(line, reason)) {
    Fail(kExitOutput, options.jsonl, reason);
    return status == kExitOk ? kExitOutput : status;
  }
  return status;
}
