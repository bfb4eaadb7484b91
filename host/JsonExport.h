// The results of one input as a JSON document: source, parameters, and every segment with
// its shots and frames as the filter's store holds them.
#pragma once

#include <string>

#include "host/AnalysisOutcome.h"

std::string WriteJson(const AnalysisOutcome& outcome);
