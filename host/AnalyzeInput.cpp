#include "host/AnalyzeInput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "engine/PixelFormat.h"
#include "host/AnalysisGraph.h"
#include "host/AnalysisOutcome.h"
#include "host/AtomicOutput.h"
#include "host/FilterModule.h"
#include "host/FramePictures.h"
#include "host/HtmlReport.h"
#include "host/JsonExport.h"
#include "host/Progress.h"
#include "host/SeriesCsv.h"
#include "host/ShotSummary.h"
#include "host/ShotTable.h"
#include "host/ShotsCsv.h"
#include "host/Timecode.h"
#include "host/WideText.h"

namespace {

constexpr DWORD kSinkCookie = 1;

int Fail(int status, const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "lumetra: %s: %s\n", what.c_str(), reason.c_str());
  return status;
}

// Conversion threads: a quarter of the processors, as the decoder's own threads and the
// analysis want the rest. Each converts whole pictures, so one that waits for a processor
// delays only its own picture while the others go on.
int ConversionThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores / 4, 1, 4);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

struct Output {
  AtomicOutput file;
  std::string (*write)(const AnalysisOutcome&);
};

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

// The best frame of each shot, as the report shows it.
void AddPictures(AnalysisOutcome& outcome, const std::string& input,
                 const std::vector<std::vector<int64_t>>& frameTimes) {
  std::vector<std::pair<int32_t, int32_t>> frames;
  std::vector<int64_t> times;
  for (const ShotSummary& s : SummariseShots(outcome)) {
    if (s.bestFrame < 0 || s.segment >= static_cast<int32_t>(frameTimes.size())) continue;
    const std::vector<int64_t>& segment = frameTimes[s.segment];
    if (s.bestFrame >= static_cast<int32_t>(segment.size())) continue;
    frames.emplace_back(s.segment, s.bestFrame);
    times.push_back(segment[s.bestFrame]);
  }
  const std::vector<std::string> pictures = MakeFramePictures(input, times);
  for (std::size_t i = 0; i < frames.size(); ++i) outcome.pictures[frames[i]] = pictures[i];
}

}  // namespace

std::atomic<bool>& StopRequested() {
  static std::atomic<bool> stop{false};
  return stop;
}

int AnalyzeInput(const AnalyzeOptions& options, const std::string& input) {
  AnalysisGraph graph;
  std::string error;
  if (!graph.OpenSource(input, options.pixelFormat, ConversionThreads(), error)) {
    return Fail(kExitInput, input, error);
  }
  const VideoStreamInfo& info = graph.Source()->Info();
  const std::vector<TimeRange> segments = SegmentsOf(options, info.duration, error);
  if (segments.empty()) return Fail(kExitUsage, input, error);

  // Every output is made ready before the work, so that one that cannot be written is
  // known at once; none is written unless everything succeeded.
  std::vector<std::unique_ptr<Output>> outputs;
  const std::pair<const std::string*, std::string (*)(const AnalysisOutcome&)> asked[] = {
      {&options.json, WriteJson},
      {&options.shotsCsv, WriteShotsCsv},
      {&options.seriesCsv, SeriesOf},
      {&options.report, WriteHtmlReport}};
  for (const auto& [path, write] : asked) {
    if (path->empty()) continue;
    if (SameFile(*path, input)) return Fail(kExitOutput, *path, "is the input itself");
    outputs.push_back(std::make_unique<Output>(Output{AtomicOutput(*path), write}));
    if (!outputs.back()->file.Open()) {
      return Fail(kExitOutput, *path, outputs.back()->file.Error());
    }
  }

  if (!graph.Connect(error)) return Fail(kExitInternal, input, error);
  IAnalysisControl* control = graph.Control();
  const std::u16string widePath = ToWide(input);
  HRESULT hr = control->SetSourceFile(widePath.c_str(), static_cast<double>(info.duration) / 1e7);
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
  std::vector<std::vector<int64_t>> frameTimes;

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
    if (StopRequested()) return kExitInterrupted;
    CFfmpegSourcePin* pin = graph.Source()->OutputPin();
    if (pin->SeekFailed()) return Fail(kExitInput, input, "cannot seek to the range asked for");
    if (!ended) return Fail(kExitInternal, input, pin->Failure().empty() ? error : pin->Failure());
    control->Finish();
    frameTimes.push_back(pin->DeliveredTimes());
    outcome.firstFrameNumbers.push_back(
        pin->DeliveredTimes().empty() || info.frameRate <= 0.0
            ? 0
            : static_cast<int64_t>(pin->DeliveredTimes().front() * info.frameRate / 1e7 + 0.5));
  }

  VideoDecoder& decoder = graph.Source()->Decoder();
  if (decoder.DecodeErrors() > 0) {
    std::fprintf(stderr, "lumetra: %s: warning: %lld decode errors, the first at %s; the analysis went on\n",
                 input.c_str(), static_cast<long long>(decoder.DecodeErrors()),
                 FormatTimecode(decoder.FirstErrorTime() / 1e7).c_str());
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

  if (!options.report.empty()) AddPictures(outcome, input, frameTimes);
  if (outputs.empty()) {
    const std::string table = WriteShotTable(outcome);
    std::fwrite(table.data(), 1, table.size(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitOutput, "standard output", "write error");
  }
  for (const auto& output : outputs) {
    if (!output->file.Commit(output->write(outcome))) {
      return Fail(kExitOutput, output->file.Path(), output->file.Error());
    }
  }
  return kExitOk;
}
