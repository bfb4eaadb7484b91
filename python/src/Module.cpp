// The tarnwick._tarnwick extension: files analysed as "lumetra analyze" analyses them,
// frames pushed through the same graph, and the batch-log lines of tarnwick.batch.
#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include <pybind11/pybind11.h>

#include "host/BatchLog.h"
#include "host/FfmpegLog.h"
#include "host/FilterModule.h"
#include "host/InputAnalysis.h"
#include "python/src/Arguments.h"
#include "python/src/ComApartment.h"
#include "python/src/Engine.h"
#include "python/src/PythonErrors.h"
#include "python/src/PythonProgress.h"
#include "python/src/ResultObjects.h"

namespace py = pybind11;

namespace {

// The folder of this extension, where the package keeps the filter's module.
std::string ExtensionFolder() {
  // dladdr finds the loaded module that holds the address of this very function, so the folder is
  // the extension's and not that of the Python program. The result is empty when the lookup fails.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ExtensionFolder), &info) == 0 || info.dli_fname == nullptr) {
    return "";
  }
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

// The path's bytes as the system has them.
std::string PathOf(const py::handle& path) {
  // os.fsencode takes str, bytes and path objects, and gives back the original bytes of a file
  // name that does not decode, which a plain conversion to UTF-8 would refuse.
  return py::cast<std::string>(py::module_::import("os").attr("fsencode")(path));
}

AnalysisRequest RequestOf(const py::handle& path, const py::handle& ranges,
                          const std::string& format, const py::handle& params) {
  // The braces evaluate from left to right, so with several bad arguments the path's error comes
  // first, then the format's, the ranges' and the parameters'. The conversions read Python
  // objects, so the GIL must be held.
  return {PathOf(path), PixelFormatOf(format), RangesOf(ranges), ParamsOf(params), false};
}

// Analyses the input with the GIL released and raises what stopped it; true when it was
// analysed, its warnings then given to Python.
bool Run(InputAnalysis& analysis, PythonProgress& progress) {
  bool done = false;
  {
    py::gil_scoped_release release;
    ComApartment com;
    // Run is skipped when Open fails. The stop flag passed beside the observer is the one
    // FramesDone sets.
    done = analysis.Open() && analysis.Run(progress, progress.Stop());
  }
  // Comes first, so Ctrl-C or an exception of the callable reaches Python as itself and not as an
  // AnalysisError.
  progress.RaiseIfStopped();
  // This too can raise, when Python's filters turn warnings into errors.
  if (done) Warn(analysis.Request().input, analysis.Warnings());
  return done;
}

py::object Analyze(const py::handle& path, const py::handle& ranges, const std::string& format,
                   const py::handle& params, const py::object& progress) {
  // Declared before the analysis, so it is destroyed after it.
  PythonProgress observer(progress);
  auto analysis = std::make_unique<InputAnalysis>(RequestOf(path, ranges, format, params));
  const bool done = Run(*analysis, observer);
  std::shared_ptr<KeptResult> kept;
  AnalysisFailure failure;
  {
    py::gil_scoped_release release;
    if (done) {
      kept = KeepResult(std::move(analysis->Outcome()), analysis->Warnings());
    } else {
      // Copied, because the analysis that holds it is destroyed before the failure is raised.
      failure = analysis->Failure();
    }
    // The graph, its decoder and its threads go; the results stay.
    analysis.reset();
  }
  if (!done) RaiseFailure(failure);
  return MakeResult(std::move(kept));
}

// Unlike Analyze it turns a failed analysis into a line instead of raising, but bad arguments,
// Ctrl-C and warnings made into errors still raise.
std::string BatchLine(const py::handle& path, const py::handle& ranges, const std::string& format,
                      const py::handle& params) {
  // Even without a callable the observer checks for signals, so Ctrl-C can stop this analysis too.
  PythonProgress observer{py::none()};
  auto analysis = std::make_unique<InputAnalysis>(RequestOf(path, ranges, format, params));
  const bool done = Run(*analysis, observer);
  py::gil_scoped_release release;
  const std::string& input = analysis->Request().input;
  const AnalysisFailure& failure = analysis->Failure();
  std::string line = done ? AnalysedLine(input, analysis->Outcome())
                          : FailedLine(input, failure.status, failure.ReasonOf(input));
  // Must come after the line is made, as input and failure refer into the analysis. Left to the
  // end of the function, the teardown would run after release has taken the GIL back.
  analysis.reset();
  return line;
}

}  // namespace

PYBIND11_MODULE(_tarnwick, module) {
  module.doc() = "The Quillmark Lumetra Filter's analysis, as the lumetra command runs it.";
  // FFmpeg's own messages stay unshown, as lumetra shows them only when asked.
  RouteFfmpegLog(false);
  UseModuleFolder(ExtensionFolder());

  DefineAnalysisError(module);
  DefineResults(module);
  DefineEngine(module);

  module.def("analyze", &Analyze, py::arg("path"), py::kw_only(), py::arg("ranges") = py::none(),
             py::arg("format") = "yuy2", py::arg("params") = py::none(),
             py::arg("progress") = py::none(),
             R"(Analyses a video file as "lumetra analyze" does and returns its Result.

ranges: None for the whole file, else one segment per range, each "START-END" (seconds
or HH:MM:SS.mmm, as --range takes it) or a pair of seconds. format: "yuy2", "rgb32" or
"rgb32-bottom-up", the pictures handed to the filter. params: a mapping of parameter names to values, as
--param takes them. progress: a callable given the number of frames analysed since its
last call (tqdm's update). The GIL is released while the frames are analysed. Raises
AnalysisError with lumetra's message when the file cannot be analysed.)");
  module.def("_batch_line", &BatchLine, py::arg("path"), py::kw_only(),
             py::arg("ranges") = py::none(), py::arg("format") = "yuy2",
             py::arg("params") = py::none(),
             "The line lumetra analyze --jsonl writes for the input, analysed or failed.");
  module.def(
      "_failed_line",
      [](const std::string& path, int status, const std::string& reason) {
        return FailedLine(path, status, reason);
      },
      py::arg("path"), py::arg("status"), py::arg("reason"),
      "The batch-log line of an input that failed for this reason.");
  module.def(
      "_check_options",
      [](const py::handle& ranges, const std::string& format, const py::handle& params) {
        // Only the exceptions matter, so the converted values are dropped. RequestOf uses the same
        // three converters, so an option refused here is refused there.
        RangesOf(ranges);
        PixelFormatOf(format);
        ParamsOf(params);
      },
      py::kw_only(), py::arg("ranges") = py::none(), py::arg("format") = "yuy2",
      py::arg("params") = py::none(), "Raises ValueError for options analyze would refuse.");
}
