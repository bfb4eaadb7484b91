/*
 * Answers when a segment's frames were shown and how they are numbered. Each answer prefers what
 * the host learned from the stream and falls back on what the filter stored or exported. Only
 * FrameRateOf accepts an outcome without a store, and segment indexes must be valid for the store.
 */
#include "host/AnalysisOutcome.h"

#include <cmath>

#include "host/Timecode.h"

namespace {

constexpr int32_t kLumaSeries = 18;  // every series carries the same frame times

// The time the filter exported for a frame of a segment; index frameCount gives the
// segment's stop. Nothing when the sink did not receive that segment's series.
std::optional<int64_t> ExportedFrameTime(const AnalysisOutcome& outcome, int32_t segment,
                                         int32_t index) {
  const AnalysisResult& result = outcome.store->segments[segment];
  // Decided before the captured series is looked at, so the stop time is available even if the
  // sink received nothing.
  if (index >= result.frames.size()) return result.stopTime;
  const auto& captured = outcome.series.Segments();
  if (segment >= static_cast<int32_t>(captured.size())) return std::nullopt;
  const CapturedSeries* series = captured[segment].Find(kLumaSeries);
  if (series == nullptr || index >= static_cast<int32_t>(series->entries.size())) {
    return std::nullopt;
  }
  return series->entries[index].time;
}

}  // namespace

double FrameRateOf(const AnalysisOutcome& outcome) {
  if (outcome.source.frameRate > 0.0) return outcome.source.frameRate;
  return outcome.store != nullptr && outcome.store->frameRate > 0.0f ? outcome.store->frameRate
                                                                      : 0.0;
}

int64_t FirstFrameNumber(const AnalysisOutcome& outcome, int32_t segment) {
  if (segment < static_cast<int32_t>(outcome.firstFrameNumbers.size())) {
    return outcome.firstFrameNumbers[segment];
  }
  // At 25 frames per second a start of 20,300,000 units gives 50.75, hence frame 50. The small
  // addition keeps a product just under a whole number from losing a frame.
  const double rate = FrameRateOf(outcome);
  const int64_t start = outcome.store->segments[segment].startTime;
  // The frame on screen at the segment's start.
  return rate > 0.0 ? static_cast<int64_t>(std::floor(start * rate / kUnitsPerSecond + 1e-6)) : 0;
}

std::optional<int64_t> FrameTime(const AnalysisOutcome& outcome, int32_t segment,
                                 int32_t index) {
  const int32_t frames = outcome.store->segments[segment].frames.size();
  if (segment < static_cast<int32_t>(outcome.times.size()) && index >= 0 && index <= frames) {
    const SegmentTimes& times = outcome.times[segment];
    // With differing counts an index could mean different frames in the two lists, so none of the
    // segment's stream times are used. With three frames, indexes 0 to 2 give starts and 3 gives
    // the end.
    if (static_cast<int32_t>(times.frames.size()) == frames) {
      return index < frames ? times.frames[index] : times.end;
    }
  }
  return ExportedFrameTime(outcome, segment, index);
}

double FrameSeconds(const AnalysisOutcome& outcome, int32_t segment, int32_t index) {
  const auto time = FrameTime(outcome, segment, index);
  // A result of 0 may also be a real time; FrameTime tells the two apart.
  return time ? static_cast<double>(*time) / kUnitsPerSecond : 0.0;
}
