// Sends the per-frame series and shot marks of every segment to the host's sink.
#pragma once

#include <cstdint>

#include "tarnwick/ResultModel.h"

class AnalysisSink;

// Does nothing when sink is null.
void ExportSegments(const ResultStore& store, AnalysisSink* sink, uint32_t cookie);
