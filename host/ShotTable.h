// The readable shot listing printed when no output file is asked for.
#pragma once

#include <string>

#include "host/AnalysisOutcome.h"

std::string WriteShotTable(const AnalysisOutcome& outcome);
