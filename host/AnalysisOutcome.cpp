#include "host/AnalysisOutcome.h"

#include <cmath>

#include "host/Timecode.h"

namespace {
constexpr int32_t kLumaSeries = 18;  // every series carries the same frame times
}

double FrameRateOf(const AnalysisOutcome& outcome) {
  if (outcome.source.frameRate > 0.0) return outcome.source.frameRate;
  return outcome.store != nullptr && outcome.store->frameRate > 0.0f ? outcome.store->frameRate
                                                                      : 0.0;
}

int64_t FirstFrameNumber(const AnalysisOutcome& outcome, int32_t segment) {
  if (segment < static_cast<int32_t>(outcome.firstFrameNumbers.size())) {
    return outcome.firstFrameNumbers[segment];
  }
  const double rate = FrameRateOf(outcome);
  const int64_t start = outcome.store->segments[segment].startTime;
  // The frame on screen at the segment's start.
  return rate > 0.0 ? static_cast<int64_t>(std::floor(start * rate / kUnitsPerSecond + 1e-6)) : 0;
}

std::optional<int64_t> ExportedFrameTime(const AnalysisOutcome& outcome, int32_t segment,
                                         int32_t index) {
  const AnalysisResult& result = outcome.store->segments[segment];
  if (index >= result.frames.size()) return result.stopTime;
  const auto& captured = outcome.series.Segments();
  if (segment >= static_cast<int32_t>(captured.size())) return std::nullopt;
  const CapturedSeries* series = captured[segment].Find(kLumaSeries);
  if (series == nullptr || index >= static_cast<int32_t>(series->entries.size())) {
    return std::nullopt;
  }
  return series->entries[index].time;
}

double FrameSeconds(const AnalysisOutcome& outcome, int32_t segment, int32_t index) {
  const double rate = FrameRateOf(outcome);
  if (rate > 0.0) return static_cast<double>(FirstFrameNumber(outcome, segment) + index) / rate;
  const auto time = ExportedFrameTime(outcome, segment, index);
  return time ? static_cast<double>(*time) / kUnitsPerSecond : 0.0;
}
