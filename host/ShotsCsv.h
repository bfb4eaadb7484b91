// One row per shot in the columns and conventions of the common scene-list CSV (a first
// row listing the cut timecodes, frames numbered from 1, end frame and end time exclusive),
// followed by columns of our own: transition, flashes, best frame and its score.
#pragma once

#include <string>

#include "host/AnalysisOutcome.h"

std::string WriteShotsCsv(const AnalysisOutcome& outcome);
