// The report's timeline: score, motion, luminance and face area over time in four lanes,
// with shot boundaries, transitions and flashes marked, as one inline SVG element.
#pragma once

#include <string>
#include <vector>

#include "host/AnalysisOutcome.h"
#include "host/ShotSummary.h"

std::string WriteTimelineSvg(const AnalysisOutcome& outcome,
                             const std::vector<ShotSummary>& shots);
