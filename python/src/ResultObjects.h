// The results as Python objects: tarnwick.Result with its segments, each with its shots
// and its frames as a numpy structured array, and the JSON lumetra writes.
#pragma once

#include <memory>

#include <pybind11/pybind11.h>

#include "python/src/KeptResult.h"

// Defines Result, Segment and Shot in the module.
void DefineResults(pybind11::module_& module);

// The Result of kept results; with the GIL held.
pybind11::object MakeResult(std::shared_ptr<KeptResult> kept);
