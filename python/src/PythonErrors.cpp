/*
 * Turns failures and warnings into Python exceptions and warnings. DefineAnalysisError must run
 * before RaiseFailure, which makes its exception from the type kept by ErrorType. All of it needs
 * the GIL.
 */
#include "python/src/PythonErrors.h"

namespace py = pybind11;

namespace {

py::handle& ErrorType() {
  static py::handle type;
  return type;
}

}  // namespace

void DefineAnalysisError(py::module_& module) {
  static py::exception<AnalysisFailure> error(module, "AnalysisError", PyExc_RuntimeError);
  error.doc() =
      "An input or a stream that could not be analysed. The message is the one lumetra "
      "prints; status is lumetra's exit status for it (1 a range that does not fit the input, "
      "2 an input that cannot be used, 4 the filter or the graph failed or the memory ran "
      "out), path what failed (None when no path did) and reason why.";
  // A borrowed handle; the static exception object above holds the reference.
  ErrorType() = error;
}

void RaiseFailure(const AnalysisFailure& failure) {
  py::object error = py::reinterpret_borrow<py::object>(ErrorType())(failure.Message());
  error.attr("status") = failure.status;
  error.attr("path") = failure.what.empty() ? py::none() : py::object(py::str(failure.what));
  error.attr("reason") = failure.reason;
  // The instance itself is set, so the attributes given above travel with it.
  PyErr_SetObject(ErrorType().ptr(), error.ptr());
  throw py::error_already_set();
}

void Warn(const std::string& path, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) {
    const std::string message = path.empty() ? warning : path + ": " + warning;
    // Nonzero when a filter turns the warning into an error; the remaining warnings are then not
    // given.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) throw py::error_already_set();
  }
}
