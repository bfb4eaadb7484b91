// "lumetra analyze" for one input: runs it through the graph, reads the results in place
// and writes what was asked for.
#pragma once

#include <atomic>
#include <string>

#include "host/CommandLine.h"

// Exit statuses of the command.
enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = 1,     // wrong options
  kExitInput = 2,     // an input that cannot be used
  kExitOutput = 3,    // an output that cannot be written
  kExitInternal = 4,  // the filter or the graph failed
  kExitInterrupted = 130,
};

// Set from a signal handler to stop the analysis; outputs are then left unwritten.
std::atomic<bool>& StopRequested();

int AnalyzeInput(const AnalyzeOptions& options, const std::string& input);
