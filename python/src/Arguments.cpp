#include "python/src/Arguments.h"

#include <cctype>
#include <cmath>
#include <string>

#include "host/ParamOption.h"
#include "host/Timecode.h"
#include "tarnwick/PixelFormat.h"

namespace py = pybind11;

PictureFormat PixelFormatOf(const std::string& format) {
  std::string lower = format;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "yuy2") return {kFourccYuy2};
  if (lower == "rgb32") return {kFourccRgb32};
  if (lower == "rgb32-bottom-up") return {kFourccRgb32, true};
  throw py::value_error("format: '" + format + "' is none of 'yuy2', 'rgb32' and 'rgb32-bottom-up'");
}

AnalysisParams ParamsOf(const py::handle& params) {
  AnalysisParams block;
  if (params.is_none()) return block;
  for (const auto& [name, value] : py::dict(py::reinterpret_borrow<py::object>(params))) {
    // Numbers are written as Python writes them, the shortest text that reads back as the
    // same number, and then read as --param reads them.
    const std::string assignment =
        py::cast<std::string>(py::str(name)) + "=" + py::cast<std::string>(py::str(value));
    const std::string error = ApplyParam(block, assignment);
    if (!error.empty()) throw py::value_error(error);
  }
  return block;
}

std::vector<TimeRange> RangesOf(const py::handle& ranges) {
  std::vector<TimeRange> result;
  if (ranges.is_none()) return result;
  for (const py::handle item : ranges) {
    std::optional<TimeRange> range;
    if (py::isinstance<py::str>(item)) {
      range = ParseTimeRange(py::cast<std::string>(item));
    } else {
      const py::tuple pair = py::tuple(py::reinterpret_borrow<py::object>(item));
      if (pair.size() != 2) {
        throw py::value_error("ranges: " + py::cast<std::string>(py::repr(item)) +
                              " is neither 'START-END' nor a pair of times");
      }
      range = TimeRangeOf(py::cast<double>(pair[0]), py::cast<double>(pair[1]));
    }
    if (!range) {
      throw py::value_error("ranges: " + py::cast<std::string>(py::repr(item)) +
                            " is not a range of times in seconds, the end after the start");
    }
    result.push_back(*range);
  }
  return result;
}

int64_t UnitsOf(double seconds, const char* what) {
  if (!std::isfinite(seconds)) throw py::value_error(std::string(what) + ": a time must be finite");
  return SecondsToUnits(seconds);
}
