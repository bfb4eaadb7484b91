// "lumetra analyze" for one input: runs it through the graph, reads the results in place
// and writes what was asked for.
#pragma once

#include <string>

#include "host/CommandLine.h"
#include "host/ExitStatus.h"
#include "host/StopSignals.h"

// The exit status; with a batch log, the input's line is added to it unless it was
// stopped.
int AnalyzeInput(const AnalyzeOptions& options, const std::string& input);
