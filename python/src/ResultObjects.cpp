/*
 * Builds the Python view of a finished analysis: source and parameter dicts, and for each segment
 * a list of shots and a numpy array of frames. The Result constructor converts all of this at once
 * and holds on to the kept results, from which the warnings, the JSON and the counts in repr are
 * read later. Python objects are made throughout, so the GIL must be held, except while the JSON
 * is written. DefineResults must run before MakeResult, as it registers the types being cast.
 */
#include "python/src/ResultObjects.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "host/JsonExport.h"
#include "host/ShotSummary.h"
#include "host/Timecode.h"

namespace py = pybind11;

namespace {

// One frame's record and its presentation time, as a row of the frames array.
struct FrameRow {
  double time;  // seconds; NaN when the frame has none
  bool isCut;
  bool isUnstable;
  int32_t meanLuma;
  int32_t histogramConcentration;
  int32_t motionSum;
  int32_t motionSumRaw;
  int32_t netMotion;
  float faceAreaRatio;
  float score;
  int32_t motionClass;
};

struct Shot {
  int32_t firstFrame;
  int32_t lastFrame;
  int32_t frameCount;
  std::optional<double> start;  // seconds
  std::optional<double> end;
  bool transition;
  std::vector<int32_t> flashes;
  std::vector<int32_t> unstableFrames;
  // Set together with score; both are empty, None in Python, when the shot has no best frame.
  std::optional<int32_t> bestFrame;
  std::optional<float> score;
};

struct Segment {
  double start;  // seconds
  double stop;
  py::list shots;
  py::array frames;
};

class Result {
 public:
  explicit Result(std::shared_ptr<KeptResult> kept);

  // Owns the store that its outcome points to, so it must live as long as this object.
  std::shared_ptr<KeptResult> kept;
  py::dict source;
  py::dict params;
  py::list segments;
};

// 400000 units become 0.04 seconds; no time stays no time.
std::optional<double> Seconds(std::optional<int64_t> time) {
  if (!time) return std::nullopt;
  return static_cast<double>(*time) / kUnitsPerSecond;
}

// Makes a one-dimensional structured array that owns its rows, so the frames stay usable in Python
// without the Result.
py::array FramesOf(const AnalysisOutcome& outcome, int32_t s) {
  const RecordList<FrameRecord>& frames = outcome.store->segments[s].frames;
  py::array_t<FrameRow> rows(frames.size());
  FrameRow* row = rows.mutable_data();
  // The bytes between the fields too are set, as the array's bytes may be saved.
  if (frames.size() > 0) std::memset(row, 0, sizeof(FrameRow) * frames.size());
  for (int32_t i = 0; i < frames.size(); ++i, ++row) {
    // The values below must stand in the order of FrameRow's fields; several neighbours share a
    // type, so a swap would still compile.
    const FrameRecord& f = frames[i];
    *row = {Seconds(FrameTime(outcome, s, i)).value_or(std::numeric_limits<double>::quiet_NaN()),
            f.isCut != 0,
            f.isUnstable != 0,
            f.meanLuma,
            f.histogramConcentration,
            f.motionSum,
            f.motionSumRaw,
            f.netMotion,
            f.faceAreaRatio,
            f.score,
            f.motionClass};
  }
  return rows;
}

Shot ShotOf(const AnalysisOutcome& outcome, const ShotSummary& summary) {
  const ShotRecord& shot = *summary.shot;
  // The end is the time of the frame after the last: for frames 0 to 24, FrameTime is asked for
  // frame 25.
  Shot made{shot.firstFrame,
            shot.lastFrame,
            shot.frameCount,
            Seconds(FrameTime(outcome, summary.segment, shot.firstFrame)),
            Seconds(FrameTime(outcome, summary.segment, shot.lastFrame + 1)),
            shot.isTransition != 0,
            {shot.flashes.begin(), shot.flashes.end()},
            {shot.unstableFrames.begin(), shot.unstableFrames.end()},
            std::nullopt,
            std::nullopt};
  // A negative index means no frame was chosen, and the score is then left out too.
  if (summary.bestFrame >= 0) {
    made.bestFrame = summary.bestFrame;
    made.score = summary.bestScore;
  }
  return made;
}

Result::Result(std::shared_ptr<KeptResult> keptResult) : kept(std::move(keptResult)) {
  const AnalysisOutcome& outcome = kept->outcome;
  const ResultStore& store = *outcome.store;
  source["path"] = outcome.source.path;
  source["duration"] = store.duration;
  source["width"] = outcome.source.width;
  source["height"] = outcome.source.height;
  source["pixelFormat"] = outcome.source.pixelFormat;
  source["workingWidth"] = store.width;
  source["workingHeight"] = store.height;
  source["frameRate"] = store.frameRate;
  params["flashRatio"] = outcome.params.flashRatio;
  params["minShotLength"] = outcome.params.minShotLength;
  params["faceInterval"] = outcome.params.faceInterval;
  params["faceHold"] = outcome.params.faceHold;

  const std::vector<ShotSummary> summaries = SummariseShots(outcome);
  // One iterator runs through the summaries across all segments, so they must come ordered by
  // segment. With two shots in segment 0, none in 1 and one in 2, the inner loop takes 2, 0 and 1
  // of them. A summary of an earlier segment found late would block those after it.
  auto summary = summaries.begin();
  for (int32_t s = 0; s < store.segments.size(); ++s) {
    const AnalysisResult& segment = store.segments[s];
    Segment made{static_cast<double>(segment.startTime) / kUnitsPerSecond,
                 static_cast<double>(segment.stopTime) / kUnitsPerSecond, py::list(),
                 FramesOf(outcome, s)};
    for (; summary != summaries.end() && summary->segment == s; ++summary) {
      made.shots.append(py::cast(ShotOf(outcome, *summary)));
    }
    segments.append(py::cast(std::move(made)));
  }
}

std::string ShotRepr(const Shot& shot) {
  return "<tarnwick.Shot frames " + std::to_string(shot.firstFrame) + "-" +
         std::to_string(shot.lastFrame) + (shot.transition ? ", transition" : "") + ">";
}

std::string ResultRepr(const Result& result) {
  // Shots and frames are counted from the C++ records, so no shot or array is converted for this.
  int64_t shots = 0, frames = 0;
  for (const AnalysisResult& segment : result.kept->store.segments) {
    shots += segment.shots.size();
    frames += segment.frames.size();
  }
  return "<tarnwick.Result " + py::cast<std::string>(py::repr(result.source["path"])) + ", " +
         std::to_string(py::len(result.segments)) + " segments, " + std::to_string(shots) +
         " shots, " + std::to_string(frames) + " frames>";
}

}  // namespace

void DefineResults(py::module_& module) {
  // Must run before the first array of FrameRow is made. The field names here become the names in
  // Python, such as frames['meanLuma'], so renaming one changes the interface.
  PYBIND11_NUMPY_DTYPE(FrameRow, time, isCut, isUnstable, meanLuma, histogramConcentration,
                       motionSum, motionSumRaw, netMotion, faceAreaRatio, score, motionClass);

  // The two lists are C++ vectors converted at each read, so a change made to shot.flashes in
  // Python is lost.
  py::class_<Shot>(module, "Shot",
                   "One shot of a segment. Frames are indices into the segment's frames; "
                   "times are the stream's presentation times in seconds.")
      .def_readonly("first_frame", &Shot::firstFrame)
      .def_readonly("last_frame", &Shot::lastFrame)
      .def_readonly("frame_count", &Shot::frameCount)
      .def_readonly("start", &Shot::start, "when its first frame comes on screen")
      .def_readonly("end", &Shot::end, "when its last frame leaves the screen")
      .def_readonly("transition", &Shot::transition, "a run of cut frames")
      .def_readonly("flashes", &Shot::flashes, "flash positions from the first frame")
      .def_readonly("unstable_frames", &Shot::unstableFrames,
                    "positions of unstable frames from the first frame")
      .def_readonly("best_frame", &Shot::bestFrame, "the highest-scoring frame")
      .def_readonly("score", &Shot::score, "the best frame's score")
      .def("__repr__", &ShotRepr);

  // shots is one Python list held by the segment: it can't be replaced from Python, but its
  // contents can be changed.
  py::class_<Segment>(module, "Segment", "One analysed time range of the input.")
      .def_readonly("start", &Segment::start, "seconds")
      .def_readonly("stop", &Segment::stop, "seconds; 0 when the stream's end was unknown")
      .def_readonly("shots", &Segment::shots)
      .def_readonly("frames", &Segment::frames,
                    "one row per frame: its time in seconds and the fields of its record");

  // The holder must be a shared_ptr, as MakeResult casts one.
  py::class_<Result, std::shared_ptr<Result>>(module, "Result",
                                              "The analysis of one input or of pushed frames.")
      .def_readonly("source", &Result::source)
      .def_readonly("params", &Result::params)
      .def_readonly("segments", &Result::segments)
      .def_property_readonly("warnings", [](const Result& r) { return r.kept->warnings; },
                             "what the stream lacked, the analysis nonetheless done")
      .def(
          "to_json",
          [](const Result& r) {
            // Declared outside the block so that the text outlives it and becomes a str with the
            // GIL held again.
            std::string json;
            {
              py::gil_scoped_release release;
              json = WriteJson(r.kept->outcome);
            }
            return json;
          },
          "The JSON document lumetra analyze --json writes, exactly.")
      .def("__repr__", &ResultRepr);
}

// Callers take the GIL back before this call, since the constructor makes Python objects.
py::object MakeResult(std::shared_ptr<KeptResult> kept) {
  return py::cast(std::make_shared<Result>(std::move(kept)));
}
