// tarnwick.Engine: the analysis of frames the caller decoded itself, pushed one at a time
// as numpy arrays through the same graph as a file's.
#pragma once

#include <pybind11/pybind11.h>

// Defines Engine in the module.
void DefineEngine(pybind11::module_& module);
