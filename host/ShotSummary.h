// What the shot listings show of each shot: where it lies in the stream and its best frame.
#pragma once

#include <cstdint>
#include <vector>

#include "host/AnalysisOutcome.h"

struct ShotSummary {
  int32_t segment;
  const ShotRecord* shot;
  int64_t firstNumber;  // stream frame number of the shot's first frame, from 0
  int64_t endNumber;    // one past its last frame
  double startSeconds;  // start of the first frame
  double endSeconds;    // end of the last frame
  int32_t bestFrame;    // index within the segment of the highest-scoring frame
  int64_t bestNumber;   // its stream frame number
  float bestScore;
};

// Every shot of every segment, in order.
std::vector<ShotSummary> SummariseShots(const AnalysisOutcome& outcome);

// The highest-scoring shots by their best frame, best first, at most count of them.
std::vector<ShotSummary> TopHighlights(const std::vector<ShotSummary>& shots, std::size_t count);
