// The arguments the Python functions share, checked as lumetra checks its options: the
// pixel format, the parameters by their names and the time ranges. Each raises ValueError
// (or TypeError) with one line saying what is wrong.
#pragma once

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

#include "tarnwick/AnalysisParams.h"
#include "host/PictureFormat.h"
#include "host/TimeRange.h"

// "yuy2", "rgb32" or "rgb32-bottom-up", in any case, as --format takes them: the pictures
// handed to the filter.
PictureFormat PixelFormatOf(const std::string& format);

// None, or a mapping of parameter names (as --param takes them) to numbers.
AnalysisParams ParamsOf(const pybind11::handle& params);

// None, or an iterable of ranges: each "START-END" as --range takes it, or a pair of
// times in seconds.
std::vector<TimeRange> RangesOf(const pybind11::handle& ranges);

// A time in seconds as 100-ns units, the nearest one; it must be finite.
int64_t UnitsOf(double seconds, const char* what);
