/*
 * Lets Python push decoded numpy pictures through the analysis graph and collect one result object
 * at the end. The constructor checks the options, then builds and starts the graph; each push
 * checks its array and hands the memory on; finish ends the stream, copies the results out and
 * drops the graph. Work on the graph runs with the GIL released and, for push and finish, under
 * one mutex. Once a finish has begun, later pushes and finishes are refused.
 */
#include "python/src/Engine.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "python/src/Arguments.h"
#include "python/src/ComApartment.h"
#include "python/src/PushAnalysis.h"
#include "python/src/PythonErrors.h"
#include "python/src/ResultObjects.h"
#include "tarnwick/PixelFormat.h"

namespace py = pybind11;

namespace {

// Writes the shape as Python prints a tuple: (480, 640, 3), and (640,) with its comma for one
// dimension.
std::string ShapeText(const py::array& frame) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < frame.ndim(); ++d) {
    text += (d > 0 ? ", " : "") + std::to_string(frame.shape(d));
  }
  return text + (frame.ndim() == 1 ? ",)" : ")");
}

constexpr const char* kFinished = "the engine has finished: a new one takes more frames";

class Engine {
 public:
  Engine(int32_t width, int32_t height, const std::string& format, const py::handle& params,
         std::optional<double> frameRate)
      : type_{PixelFormatOf(format), width, height, frameRate.value_or(0.0)} {
    if (width <= 0 || height <= 0) throw py::value_error("width and height must be positive");
    if (type_.format.fourcc == kFourccYuy2 && width % 2 != 0) {
      throw py::value_error("width: a YUY2 picture holds whole pixel pairs, so its width is even");
    }
    // Without frame_rate the type keeps 0.0, which later makes push demand a time. A given rate of
    // 0, NaN or infinity is refused here so that it can't pass for that.
    if (frameRate && !(std::isfinite(*frameRate) && *frameRate > 0.0)) {
      throw py::value_error("frame_rate must be a positive number of frames per second");
    }
    analysis_ = std::make_unique<PushAnalysis>(type_, ParamsOf(params));
    bool started = false;
    {
      py::gil_scoped_release release;
      ComApartment com;
      started = analysis_->Start();
    }
    if (!started) RaiseFailure(analysis_->Failure());
  }

  ~Engine() {
    py::gil_scoped_release release;
    analysis_.reset();
  }

  void Push(const py::handle& picture, std::optional<double> time) {
    if (!py::isinstance<py::array>(picture)) {
      throw py::type_error("frame: a numpy array is needed, not " +
                           py::cast<std::string>(py::str(py::type::of(picture).attr("__name__"))));
    }
    py::array frame = py::reinterpret_borrow<py::array>(picture);
    Check(frame);
    std::optional<int64_t> start;
    if (time) {
      start = UnitsOf(*time, "time");
    } else if (type_.frameRate <= 0.0) {
      throw py::value_error("time: the engine has no frame_rate, so each frame needs its time");
    }
    // Rows are copied as they lie; pixels inside a row must follow each other.
    const py::ssize_t channels = frame.shape(2);
    // Only the row stride is free: a 640-wide YUY2 crop of a 1920-wide picture has strides (3840,
    // 2, 1) and goes through uncopied, as does a vertically flipped view with its negative stride.
    // Reversed channels give a last stride of -1 and are copied first.
    if (frame.strides(2) != 1 || frame.strides(1) != channels) {
      frame = py::module_::import("numpy").attr("ascontiguousarray")(frame);
    }
    // Taken after the copy above, and valid as long as frame holds the array.
    const auto* first = static_cast<const uint8_t*>(frame.data());
    const std::ptrdiff_t rowStride = frame.strides(0);
    bool finished = false;
    bool pushed = false;
    {
      py::gil_scoped_release release;
      // Locked only after the GIL is released, and unlocked before it is taken back. In the other
      // order one thread could hold the GIL and wait for the lock while the lock's owner waits for
      // the GIL.
      const std::lock_guard<std::mutex> hold(lock_);
      finished = finished_;
      if (!finished) {
        ComApartment com;
        pushed = analysis_->Push(first, rowStride, start);
      }
    }
    if (finished) throw std::runtime_error(kFinished);
    if (!pushed) RaiseFailure(analysis_->Failure());
  }

  py::object Finish() {
    std::shared_ptr<KeptResult> kept;
    bool finished = false;
    {
      py::gil_scoped_release release;
      const std::lock_guard<std::mutex> hold(lock_);
      finished = finished_;
      // Set before the attempt, so a finish that fails also ends the engine and a second one gets
      // the finished message.
      finished_ = true;
      if (!finished) {
        ComApartment com;
        // The store is copied while the graph still exists; kept stays null only when the analysis
        // could not finish.
        if (analysis_->Finish()) kept = KeepResult(std::move(analysis_->Outcome()), {});
      }
    }
    if (finished) throw std::runtime_error(kFinished);
    if (kept == nullptr) RaiseFailure(analysis_->Failure());
    {
      // The graph goes now; the results stay.
      py::gil_scoped_release release;
      analysis_.reset();
    }
    return MakeResult(std::move(kept));
  }

 private:
  // Refuses an array whose extent differs from the type's before its memory is read, since the
  // push copies height rows of full width unchecked. A 640x480 engine in YUY2 takes the shape
  // (480, 640, 2).
  void Check(const py::array& frame) const {
    if (!frame.dtype().is(py::dtype::of<uint8_t>())) {
      throw py::value_error("frame: the dtype is " + py::cast<std::string>(py::str(frame.dtype())) +
                            ", not uint8");
    }
    const py::ssize_t channels = type_.format.fourcc == kFourccRgb32 ? 4 : 2;
    if (frame.ndim() != 3 || frame.shape(0) != type_.height || frame.shape(1) != type_.width ||
        frame.shape(2) != channels) {
      throw py::value_error("frame: the shape is " + ShapeText(frame) + ", not (" +
                            std::to_string(type_.height) + ", " + std::to_string(type_.width) +
                            ", " + std::to_string(channels) + ") for " +
                            (channels == 4 ? "RGB32" : "YUY2") + " pictures of " +
                            std::to_string(type_.width) + "x" + std::to_string(type_.height));
    }
  }

  const PictureType type_;
  std::mutex lock_;  // one push or finish at a time
  // Null after a successful finish, so finished_ is tested under the lock before this is used.
  std::unique_ptr<PushAnalysis> analysis_;
  bool finished_ = false;
};

}  // namespace

void DefineEngine(py::module_& module) {
  py::class_<Engine>(module, "Engine", R"(Analyses frames decoded elsewhere (PyAV, OpenCV, decord).

Engine(width, height, format="yuy2", params=None, *, frame_rate=None)

Each frame goes through the same graph and filter as a file's. push(frame, time=None)
takes a numpy uint8 array of height x width x 2 (YUY2: Y0 U Y1 V per two pixels) or
height x width x 4 (RGB32: blue, green, red and an unused byte), first row on top (the
format "rgb32-bottom-up" hands it to the filter last row first); time is its
presentation time in seconds, by default the end of the frame before at frame_rate.
finish() returns the Result.)")
      .def(py::init<int32_t, int32_t, const std::string&, const py::handle&, std::optional<double>>(),
           py::arg("width"), py::arg("height"), py::arg("format") = "yuy2",
           py::arg("params") = py::none(), py::kw_only(), py::arg("frame_rate") = py::none())
      .def("push", &Engine::Push, py::arg("frame"), py::arg("time") = py::none(),
           "Analyses one frame before it returns, with the GIL released.")
      .def("finish", &Engine::Finish, "Ends the stream and returns the Result.");
}
