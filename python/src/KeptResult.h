// The results of one analysis kept apart from the graph that made them: a copy of the
// filter's store and what the host gathered beside it, so that the graph, its decoder and
// the filter can go as soon as the analysis is done.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/ResultModel.h"
#include "host/AnalysisOutcome.h"

struct KeptResult {
  ResultStore store;
  AnalysisOutcome outcome;  // its store is the one above
  std::vector<std::string> warnings;
};

// Takes over the outcome and copies the store it reads. Throws std::bad_alloc when the
// copy cannot be made whole.
std::shared_ptr<KeptResult> KeepResult(AnalysisOutcome&& outcome, std::vector<std::string> warnings);
