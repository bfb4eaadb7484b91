// The progress of an analysis as Python sees it while the GIL is released: the callable
// is given the frames analysed since it was last called (as tqdm's update takes them),
// and Ctrl-C and any exception the callable raises stop the analysis, to be raised again
// once it has stopped.
#pragma once

#include <atomic>
#include <optional>

#include <pybind11/pybind11.h>

#include "host/InputAnalysis.h"

class PythonProgress final : public AnalysisProgress {
 public:
  // callback may be None.
  explicit PythonProgress(pybind11::object callback) : callback_(std::move(callback)) {}
  ~PythonProgress() override;

  void SegmentStarted(int64_t) override { reported_ = 0; }
  void FramesDone(int64_t done) override;
  void SegmentEnded() override {}

  // Set when the analysis is to stop.
  const std::atomic<bool>& Stop() const { return stop_; }
  // Raises what stopped the analysis, if anything did; with the GIL held.
  void RaiseIfStopped();

 private:
  pybind11::object callback_;
  int64_t reported_ = 0;
  std::atomic<bool> stop_{false};
  std::optional<pybind11::error_already_set> error_;
};
