/*
 * Calls back into Python from an analysis that runs without the GIL, and keeps the exception that
 * stops it until it can be raised.
 */
#include "python/src/PythonProgress.h"

namespace py = pybind11;

PythonProgress::~PythonProgress() {
  // The callable and a kept exception are Python objects.
  py::gil_scoped_acquire gil;
  error_.reset();
  callback_ = py::object();
}

void PythonProgress::FramesDone(int64_t done) {
  if (stop_) return;
  py::gil_scoped_acquire gil;
  try {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    // Totals of 10 and then 25 give the callable 10 and 15.
    if (!callback_.is_none() && done > reported_) callback_(done - reported_);
    reported_ = done;
  } catch (py::error_already_set& error) {
    error_ = std::move(error);
    stop_ = true;
  }
}

void PythonProgress::RaiseIfStopped() {
  if (!error_) return;
  py::error_already_set error = std::move(*error_);
  error_.reset();
  throw error;
}
