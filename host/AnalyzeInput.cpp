#include "host/AnalyzeInput.h"

#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "host/AnalysisOutcome.h"
#include "host/BatchLog.h"
#include "host/EdlExport.h"
#include "host/FramePictures.h"
#include "host/HtmlReport.h"
#include "host/InputAnalysis.h"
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

namespace {

// What ended the input, for the batch log.
AnalysisFailure& LastFailure() {
  static AnalysisFailure failure;
  return failure;
}

int Fail(int status, const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "lumetra: %s: %s\n", what.c_str(), reason.c_str());
  LastFailure() = {status, what, reason};
  return status;
}

int Fail(const AnalysisFailure& failure) {
  return Fail(failure.status, failure.what, failure.reason);
}

std::string SeriesOf(const AnalysisOutcome& outcome) { return WriteSeriesCsv(outcome.series); }

// The progress display of each segment in turn.
class SegmentProgress final : public AnalysisProgress {
 public:
  SegmentProgress(const std::string& input, bool quiet) : input_(input), quiet_(quiet) {}

  void SegmentStarted(int64_t expectedFrames) override {
    shown_.emplace(input_, expectedFrames, quiet_);
  }
  void FramesDone(int64_t done) override { shown_->Update(done); }
  void SegmentEnded() override { shown_->Done(); }

 private:
  const std::string& input_;
  bool quiet_;
  std::optional<Progress> shown_;
};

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
  InputAnalysis analysis({input,
                          {options.pixelFormat, options.bottomUp},
                          options.ranges,
                          options.params,
                          options.preview});
  if (!analysis.Open()) return Fail(analysis.Failure());
  std::string error;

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

  SegmentProgress progress(input, options.quiet);
  const bool analysed = analysis.Run(progress, StopRequested());
  if (analysis.Stopped()) return StoppedStatus();
  for (const std::string& warning : analysis.Warnings()) {
    std::fprintf(stderr, "lumetra: %s: %s\n", input.c_str(), warning.c_str());
  }
  if (!analysed) return Fail(analysis.Failure());
  AnalysisOutcome& outcome = analysis.Outcome();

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
  if (status != kExitOk) line = FailedLine(input, status, LastFailure().ReasonOf(input));
  if (!log.Append(line, reason)) {
    Fail(kExitOutput, options.jsonl, reason);
    return status == kExitOk ? kExitOutput : status;
  }
  return status;
}
