// Everything the exporters read about one analysed input: what the source is, the
// parameters it was analysed with, the records read in place from the filter's result
// store, what the host's sink received, and the pictures of chosen frames.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/AnalysisParams.h"
#include "tarnwick/ResultModel.h"
#include "host/SeriesCapture.h"

struct SourceInfo {
  std::string path;
  double duration = 0.0;  // seconds
  int32_t width = 0;      // decoded picture size
  int32_t height = 0;
  std::string pixelFormat;  // four-character code handed to the filter: "YUY2" or "RG32"
  double frameRate = 0.0;   // frames per second of the stream, 0 when unknown
  std::string codec;
};

// When the frames of a segment were on screen, as the stream's presentation times:
// 100-ns units from the start of the stream.
struct SegmentTimes {
  std::vector<int64_t> frames;  // each delivered frame's start
  int64_t end = 0;              // the end of the last one
};

struct AnalysisOutcome {
  SourceInfo source;
  AnalysisParams params;
  const ResultStore* store = nullptr;  // the filter's store, read in place
  CSeriesCapture series;                // what the filter sent to the host's sink
  // The stream's times of each segment's frames, as the source delivered them. A segment
  // without them, or with another number of frames than its records, is timed by what
  // the filter exported.
  std::vector<SegmentTimes> times;
  // Stream frame number of each segment's first frame; segments without an entry are
  // placed from their start time and the frame rate.
  std::vector<int64_t> firstFrameNumbers;
  // Preview pictures the filter delivered to the renderer; -1 when the Preview option was off.
  int64_t previewFrames = -1;
  // JPEG pictures of chosen frames, by (segment, frame index).
  std::map<std::pair<int32_t, int32_t>, std::string> pictures;
};

// The frame rate used to number frames: the stream's own, else the one the filter's store
// carries.
double FrameRateOf(const AnalysisOutcome& outcome);

// Stream frame number of the segment's first frame.
int64_t FirstFrameNumber(const AnalysisOutcome& outcome, int32_t segment);

// When a frame of a segment came on screen, in 100-ns units from the start of the stream:
// its presentation time, else the time the filter exported for it (index frameCount then
// gives the segment's stop), else nothing. Index frameCount gives the end of the
// segment's last frame. Every output that shows a frame's time takes it from here.
std::optional<int64_t> FrameTime(const AnalysisOutcome& outcome, int32_t segment, int32_t index);

// The same in seconds, 0 when there is none.
double FrameSeconds(const AnalysisOutcome& outcome, int32_t segment, int32_t index);
