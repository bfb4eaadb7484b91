// The analysis of pictures a caller decoded itself: the push source, the filter and the
// null renderer in lumetra's graph, one segment from the first picture to the last, and
// the results read as lumetra reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarnwick/AnalysisParams.h"
#include "host/AnalysisFailure.h"
#include "host/AnalysisGraph.h"
#include "host/AnalysisOutcome.h"
#include "platform/ComPtr.h"
#include "python/src/PushSource.h"

class PushAnalysis {
 public:
  // The type's frame rate is 0 when the caller times every picture itself.
  PushAnalysis(const PictureType& type, const AnalysisParams& params);
  PushAnalysis(const PushAnalysis&) = delete;
  PushAnalysis& operator=(const PushAnalysis&) = delete;

  // Builds the graph and sets it running. False with the failure.
  bool Start();
  // Analyses one picture (rows as CPushSourcePin::Push takes them) shown from time, in
  // 100-ns units; without a time, from the end of the one before (the first from 0).
  // False with the failure.
  bool Push(const uint8_t* firstRow, std::ptrdiff_t rowStride, std::optional<int64_t> time);
  // Ends the stream, finishes the segment and reads the results into Outcome(). False
  // with the failure.
  bool Finish();

  const AnalysisFailure& Failure() const { return failure_; }
  // The results; those read in place stay valid while this object lives.
  AnalysisOutcome& Outcome() { return outcome_; }

 private:
  bool Fail(int status, const std::string& reason);
  // How long a picture is on screen: a frame at the frame rate, else as long as the gap
  // before it.
  int64_t FrameDuration() const;

  const PictureType type_;
  const AnalysisParams params_;
  ComPtr<CPushSource> source_;
  AnalysisGraph graph_;  // after the source, so that it lets go of it first
  AnalysisOutcome outcome_;
  AnalysisFailure failure_;
  std::vector<int64_t> times_;
};
