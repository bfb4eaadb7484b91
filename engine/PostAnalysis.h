// The passes that complete a segment once its last shot is closed.
#pragma once

#include <cstdint>

#include "tarnwick/ResultModel.h"

// Bridges unstable gaps, revises the motion classes, lists each shot's unstable frames,
// spreads the sampled face measures, normalises the measures to 0..50000 and scores
// every frame within its shot. The analysis size is the size the frame measures ran at.
void RunPostAnalysis(AnalysisResult& segment, int32_t analysisWidth, int32_t analysisHeight);
