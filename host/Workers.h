// Several inputs at once: each input is analysed by its own worker process, a lumetra of
// its own, so that inputs share nothing (the motion estimator serves one filter per
// process) and one input's failure cannot harm another's outputs.
#pragma once

#include <string>
#include <vector>

#include "host/CommandLine.h"

// The outputs of each input inside the output folder: DIR/NAME.json, NAME.shots.csv,
// NAME.series.csv and NAME.html, NAME being the input's file name without its extension,
// numbered when two inputs share it.
std::vector<std::string> OutputNames(const std::vector<std::string>& inputs);

// The arguments of the worker that analyses input number index.
std::vector<std::string> WorkerArguments(const AnalyzeOptions& options, std::size_t index,
                                         const std::string& name);

// Runs the workers, at most options.jobs at a time, and returns the highest exit status
// among them (0 when all succeeded). Makes the output folder when it is missing. With a
// batch log each worker hands its line over a pipe and this process adds it to the log
// as the worker ends. A stop signal is passed on to the running workers, which remove
// what they had begun to write; no further worker starts, and once all have ended the
// status is that of the stop.
int RunWorkers(const AnalyzeOptions& options);
