#include "engine/SegmentExport.h"

#include <algorithm>
#include <memory>
#include <new>

#include "tarnwick/AnalysisSink.h"

namespace {

struct Series {
  int32_t code;
  int32_t (*value)(const FrameRecord&);
};

// In the order hosts receive them.
constexpr Series kSeries[] = {
    {18, [](const FrameRecord& f) { return f.meanLuma; }},
    {19, [](const FrameRecord& f) { return f.histogramConcentration; }},
    {21, [](const FrameRecord& f) { return f.motionSum; }},
    {20, [](const FrameRecord& f) { return f.motionClass; }},
    {22, [](const FrameRecord& f) { return static_cast<int32_t>(f.faceAreaRatio); }},
    {23, [](const FrameRecord& f) { return static_cast<int32_t>(f.score * 100.0); }},
    {24, [](const FrameRecord&) { return int32_t{0}; }},
    {25, [](const FrameRecord& f) { return int32_t{f.isUnstable}; }},
};

constexpr int32_t kShotMarkCode = 24;
constexpr int32_t kShotMarkValue = 101;

// The segment's span shared evenly among its frames. A segment without frames has all
// its times at its start rather than a division by zero. The times are the host's, taken
// unchecked, so the span and the sum wrap around as two's-complement values instead of
// overflowing; the offset never exceeds the span, so its conversion cannot overflow.
int64_t FrameTime(const AnalysisResult& segment, int32_t index) {
  const int32_t frameCount = segment.frames.size();
  if (frameCount == 0) return segment.startTime;
  const uint64_t start = static_cast<uint64_t>(segment.startTime);
  const auto span = static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(segment.stopTime) - start));
  const auto offset = static_cast<int64_t>(static_cast<double>(index) / frameCount * span);
  return static_cast<int64_t>(start + static_cast<uint64_t>(offset));
}

}  // namespace

void ExportSegments(const ResultStore& store, AnalysisSink* sink, uint32_t cookie) {
  if (sink == nullptr) return;

  // One buffer serves every series of every segment: the host reads it only during the call.
  int32_t longest = 0;
  for (const AnalysisResult& segment : store.segments) {
    longest = std::max(longest, segment.frames.size());
  }
  const std::unique_ptr<SeriesEntry[]> entries(new (std::nothrow) SeriesEntry[longest]());
  if (entries == nullptr) return;

  for (const AnalysisResult& segment : store.segments) {
    const int32_t m = segment.frames.size();
    for (int32_t i = 0; i < m; ++i) entries[i].time = FrameTime(segment, i);
    for (const Series& series : kSeries) {
      for (int32_t i = 0; i < m; ++i) entries[i].value = series.value(segment.frames[i]);
      sink->PutSeries(cookie, series.code, m, entries.get());
    }
    for (const ShotRecord& shot : segment.shots) {
      sink->PutMark(cookie, kShotMarkCode, FrameTime(segment, shot.firstFrame), kShotMarkValue);
    }
  }
}
