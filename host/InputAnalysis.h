// The analysis of one input, as "lumetra analyze" and every other host of the file source
// run it: the input decoded by the file source, each segment played through the filter
// in lumetra's graph, and the results read in place. Writing outputs is the caller's.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/AnalysisParams.h"
#include "host/AnalysisFailure.h"
#include "host/AnalysisGraph.h"
#include "host/AnalysisOutcome.h"
#include "host/FfmpegSource.h"
#include "host/PictureFormat.h"
#include "host/TimeRange.h"

// Told of the frames delivered while a segment plays.
class AnalysisProgress {
 public:
  virtual ~AnalysisProgress() = default;
  // A segment starts, with about this many frames (0 when unknown).
  virtual void SegmentStarted(int64_t expectedFrames) = 0;
  // Now and then: the frames delivered since the segment started.
  virtual void FramesDone(int64_t done) = 0;
  virtual void SegmentEnded() = 0;
};

struct AnalysisRequest {
  std::string input;
  PictureFormat format;           // the pictures handed to the filter
  std::vector<TimeRange> ranges;  // none: the whole input as one segment
  AnalysisParams params;
  bool preview = false;
};

class InputAnalysis {
 public:
  explicit InputAnalysis(AnalysisRequest request) : request_(std::move(request)) {}
  InputAnalysis(const InputAnalysis&) = delete;
  InputAnalysis& operator=(const InputAnalysis&) = delete;

  // Opens the input and works out its segments. False with the failure.
  bool Open();
  // Plays every segment through the filter and reads the results into Outcome(). False
  // with the failure, or when stop was set meanwhile (Stopped()).
  bool Run(AnalysisProgress& progress, const std::atomic<bool>& stop);

  const AnalysisFailure& Failure() const { return failure_; }
  bool Stopped() const { return stopped_; }
  // What the stream lacked, for a run that succeeded nonetheless: one line each, without
  // the input in front.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // The results; those read in place stay valid while this object lives.
  AnalysisOutcome& Outcome() { return outcome_; }
  const AnalysisRequest& Request() const { return request_; }

 private:
  bool Fail(int status, const std::string& what, const std::string& reason);
  bool PlaySegments(AnalysisProgress& progress, const std::atomic<bool>& stop);

  AnalysisRequest request_;
  ComPtr<CFfmpegSource> source_;
  std::vector<TimeRange> segments_;
  AnalysisGraph graph_;  // after the source, so that it lets go of it first
  AnalysisOutcome outcome_;
  AnalysisFailure failure_;
  bool stopped_ = false;
  std::vector<std::string> warnings_;
};
