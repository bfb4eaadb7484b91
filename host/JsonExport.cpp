/*
 * Walks the outcome from the source and parameters down to segments, shots and frames, and writes
 * each through one JsonWriter, which places commas, line breaks and indentation. The order of
 * calls is the order in the document, and each key must be followed by exactly one value. Shots
 * and frames take one line each, while segments are spread over several.
 */
#include "host/JsonExport.h"

#include "host/JsonWriter.h"

namespace {

// The length, working size and frame rate come from the store, the picture's own size and format
// from the source. The path needs no cleaning here, as the writer replaces invalid UTF-8.
void WriteSource(JsonWriter& json, const AnalysisOutcome& outcome) {
  const ResultStore& store = *outcome.store;
  json.Key("source");
  json.BeginObject();
  json.Key("path");
  json.String(outcome.source.path);
  json.Key("duration");
  json.Double(store.duration);
  json.Key("width");
  json.Int(outcome.source.width);
  json.Key("height");
  json.Int(outcome.source.height);
  json.Key("pixelFormat");
  json.String(outcome.source.pixelFormat);
  json.Key("workingWidth");
  json.Int(store.width);
  json.Key("workingHeight");
  json.Int(store.height);
  json.Key("frameRate");
  json.Float(store.frameRate);
  json.EndObject();
}

void WriteParams(JsonWriter& json, const AnalysisParams& params) {
  json.Key("params");
  json.BeginObject();
  json.Key("flashRatio");
  json.Float(params.flashRatio);
  json.Key("minShotLength");
  json.Int(params.minShotLength);
  json.Key("faceInterval");
  json.Int(params.faceInterval);
  json.Key("faceHold");
  json.Int(params.faceHold);
  json.EndObject();
}

// A time that is not known becomes null, so the key just written still gets its value and the set
// of keys stays the same.
void WriteTime(JsonWriter& json, std::optional<int64_t> time) {
  if (time) {
    json.Int(*time);
  } else {
    json.Null();
  }
}

void WritePositions(JsonWriter& json, const RecordList<int32_t>& positions) {
  json.BeginArray(true);
  for (int32_t p : positions) json.Int(p);
  json.EndArray();
}

// s is the index of the segment, not of the shot; FrameTime needs it because frame positions count
// within a segment.
void WriteShot(JsonWriter& json, const AnalysisOutcome& outcome, int32_t s,
               const ShotRecord& shot) {
  json.BeginObject(true);
  json.Key("firstFrame");
  json.Int(shot.firstFrame);
  json.Key("lastFrame");
  json.Int(shot.lastFrame);
  json.Key("frameCount");
  json.Int(shot.frameCount);
  json.Key("isTransition");
  json.Bool(shot.isTransition != 0);
  json.Key("flashes");
  WritePositions(json, shot.flashes);
  json.Key("unstableFrames");
  WritePositions(json, shot.unstableFrames);
  json.Key("startTime");
  WriteTime(json, FrameTime(outcome, s, shot.firstFrame));
  json.Key("endTime");
  // lastFrame belongs to the shot, so its end is the time of the frame after it: a shot of frames
  // 0 to 47 ends at the time asked for position 48.
  WriteTime(json, FrameTime(outcome, s, shot.lastFrame + 1));
  json.EndObject();
}

// index is the position within segment s, so it starts again at 0 in the next segment.
void WriteFrame(JsonWriter& json, const AnalysisOutcome& outcome, int32_t s, int32_t index,
                const FrameRecord& frame) {
  json.BeginObject(true);
  json.Key("index");
  json.Int(index);
  json.Key("time");
  WriteTime(json, FrameTime(outcome, s, index));
  json.Key("isCut");
  json.Bool(frame.isCut != 0);
  json.Key("isUnstable");
  json.Bool(frame.isUnstable != 0);
  json.Key("meanLuma");
  json.Int(frame.meanLuma);
  json.Key("histogramConcentration");
  json.Int(frame.histogramConcentration);
  json.Key("motionSum");
  json.Int(frame.motionSum);
  json.Key("motionSumRaw");
  json.Int(frame.motionSumRaw);
  json.Key("netMotion");
  json.Int(frame.netMotion);
  json.Key("faceAreaRatio");
  json.Float(frame.faceAreaRatio);
  json.Key("score");
  json.Float(frame.score);
  json.Key("motionClass");
  json.Int(frame.motionClass);
  json.EndObject();
}

void WriteSegment(JsonWriter& json, const AnalysisOutcome& outcome, int32_t s) {
  const AnalysisResult& segment = outcome.store->segments[s];
  json.BeginObject();
  json.Key("startTime");
  json.Int(segment.startTime);
  json.Key("stopTime");
  json.Int(segment.stopTime);
  json.Key("frameCount");
  json.Int(segment.frameCount);
  json.Key("shotCount");
  json.Int(segment.shotCount);
  json.Key("shots");
  json.BeginArray();
  for (const ShotRecord& shot : segment.shots) WriteShot(json, outcome, s, shot);
  json.EndArray();
  json.Key("frames");
  json.BeginArray();
  // Counted by index, as the frame's position is written out and used to look up its time.
  for (int32_t i = 0; i < segment.frames.size(); ++i) {
    WriteFrame(json, outcome, s, i, segment.frames[i]);
  }
  json.EndArray();
  json.EndObject();
}

}  // namespace

std::string WriteJson(const AnalysisOutcome& outcome) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  WriteSource(json, outcome);
  WriteParams(json, outcome.params);
  json.Key("segments");
  json.BeginArray();
  // The index is passed on rather than the segment, since the time lookups need it as well.
  for (int32_t s = 0; s < outcome.store->segments.size(); ++s) WriteSegment(json, outcome, s);
  json.EndArray();
  // Closing the outermost object also ends the text with a line break.
  json.EndObject();
  return out;
}
