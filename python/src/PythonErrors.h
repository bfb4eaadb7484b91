// How analysis failures and warnings reach Python: tarnwick.AnalysisError, whose message
// is the one lumetra prints, and RuntimeWarning.
#pragma once

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "host/AnalysisFailure.h"

// Creates tarnwick.AnalysisError in the module.
void DefineAnalysisError(pybind11::module_& module);

// Raises AnalysisError(failure.Message()) with the attributes status (lumetra's exit
// status), path (what failed, None when no path did) and reason.
[[noreturn]] void RaiseFailure(const AnalysisFailure& failure);

// Each warning as a RuntimeWarning, "PATH: " in front when there is a path.
void Warn(const std::string& path, const std::vector<std::string>& warnings);
