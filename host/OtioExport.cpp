/*
 * Writes an analysis outcome as nested JSON objects through one JsonWriter. WriteOtio opens the
 * timeline, stack and track in turn, lets Clip write one child per summarised shot, then closes
 * them in reverse. A single frame rate, taken from the outcome, serves all clips, so their times
 * share one scale. The writer emits text as it is called, so the order of calls is the order of
 * the members.
 */
#include "host/OtioExport.h"

#include <cstdio>
#include <filesystem>

#include "host/JsonWriter.h"
#include "host/ShotSummary.h"
#include "host/Timecode.h"

namespace {

// Leaves the object open after its schema name: the caller adds the other members and must end it
// with EndObject.
void Schema(JsonWriter& json, const char* schema) {
  json.BeginObject();
  json.Key("OTIO_SCHEMA");
  json.String(schema);
}

void EmptyObject(JsonWriter& json, const char* key) {
  json.Key(key);
  json.BeginObject();
  json.EndObject();
}

void EmptyList(JsonWriter& json, const char* key) {
  json.Key(key);
  json.BeginArray();
  json.EndArray();
}

void RationalTime(JsonWriter& json, const char* key, int64_t frames, double rate) {
  json.Key(key);
  json.BeginObject(true);
  json.Key("OTIO_SCHEMA");
  json.String("RationalTime.1");
  json.Key("rate");
  json.Real(rate);
  json.Key("value");
  // Real keeps the fraction, so a count of 48 frames is written as 48.0 and stays a floating-point
  // number for readers that tell the two apart.
  json.Real(static_cast<double>(frames));
  json.EndObject();
}

// What every item of a composition holds besides its own fields.
void ItemFields(JsonWriter& json, const std::string& name) {
  EmptyObject(json, "metadata");
  json.Key("name");
  json.String(name);
  json.Key("source_range");
  json.Null();
  EmptyList(json, "effects");
  EmptyList(json, "markers");
  json.Key("enabled");
  json.Bool(true);
}

void Analysis(JsonWriter& json, std::size_t number, const ShotSummary& s) {
  json.Key("metadata");
  json.BeginObject();
  json.Key("tarnwick");
  json.BeginObject();
  json.Key("shot");
  json.Int(static_cast<int64_t>(number));
  json.Key("firstFrame");
  // Shots run from 0 with an exclusive end, the output from 1 with an inclusive one. A shot of
  // frames 0 to 47 has the end 48 and is written as 1 and 48, so only the first frame gets the +
  // 1.
  json.Int(s.firstNumber + 1);
  json.Key("lastFrame");
  json.Int(s.endNumber);
  json.Key("transition");
  json.Bool(s.shot->isTransition != 0);
  json.Key("flashes");
  json.BeginArray(true);
  // Flashes are stored relative to the shot's first frame: position 5 in a shot starting at 48 is
  // written as 48 + 5 + 1 = 54.
  for (int32_t p : s.shot->flashes) json.Int(s.firstNumber + p + 1);
  json.EndArray();
  json.Key("bestFrame");
  // A negative bestFrame means the shot has none. Both keys are still written, as null, so each
  // clip has the same members.
  if (s.bestFrame >= 0) {
    json.Int(s.bestNumber + 1);
  } else {
    json.Null();
  }
  json.Key("score");
  if (s.bestFrame >= 0) {
    json.Float(s.bestScore);
  } else {
    json.Null();
  }
  json.EndObject();
  json.EndObject();
}

void MediaReference(JsonWriter& json, const std::string& input) {
  const bool standardInput = input == "-";
  json.Key("media_reference");
  // Standard input leaves no file to refer to.
  Schema(json, standardInput ? "MissingReference.1" : "ExternalReference.1");
  EmptyObject(json, "metadata");
  json.Key("name");
  json.String(standardInput ? std::string() : std::filesystem::path(input).filename().string());
  json.Key("available_range");
  json.Null();
  json.Key("available_image_bounds");
  json.Null();
  // A missing reference has nowhere to point, so target_url is left out and not written as null.
  if (!standardInput) {
    json.Key("target_url");
    json.String(FileUrl(input));
  }
  json.EndObject();
}

void Clip(JsonWriter& json, const AnalysisOutcome& outcome, std::size_t number,
          const ShotSummary& s, double rate) {
  const int64_t in = SecondsToFrames(s.startSeconds, rate);
  // The length is the difference of the two converted ends, not a conversion of the duration.
  // Shots that share a boundary then share its frame number, and rounding opens no gap or overlap
  // between clips.
  const int64_t length = SecondsToFrames(s.endSeconds, rate) - in;
  Schema(json, "Clip.1");
  Analysis(json, number, s);
  char name[32];
  // Pads to three digits, so 7 gives "shot 007" and 1000 gives "shot 1000"; 32 bytes hold even the
  // largest 64-bit number.
  std::snprintf(name, sizeof name, "shot %03zu", number);
  json.Key("name");
  json.String(name);
  json.Key("source_range");
  Schema(json, "TimeRange.1");
  RationalTime(json, "duration", length, rate);
  RationalTime(json, "start_time", in, rate);
  json.EndObject();
  EmptyList(json, "effects");
  EmptyList(json, "markers");
  json.Key("enabled");
  json.Bool(true);
  MediaReference(json, outcome.source.path);
  json.EndObject();
}

}  // namespace

std::string FileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The path need not exist: dots are resolved in the text alone and symbolic links are not
  // followed. Bytes are read as unsigned so that c >> 4 stays within kHex; a space (0x20) becomes
  // %20, and a two-byte UTF-8 letter becomes two escapes.
  for (unsigned char c : std::filesystem::absolute(path).lexically_normal().string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string WriteOtio(const AnalysisOutcome& outcome) {
  const double rate = FrameRateOf(outcome);
  std::string out;
  JsonWriter json(out);
  Schema(json, "Timeline.1");
  EmptyObject(json, "metadata");
  json.Key("name");
  json.String(std::filesystem::path(outcome.source.path).stem().string());
  json.Key("global_start_time");
  json.Null();
  json.Key("tracks");
  Schema(json, "Stack.1");
  ItemFields(json, "tracks");
  json.Key("children");
  json.BeginArray();
  Schema(json, "Track.1");
  ItemFields(json, "Shots");
  json.Key("children");
  json.BeginArray();
  const std::vector<ShotSummary> shots = SummariseShots(outcome);
  for (std::size_t i = 0; i < shots.size(); ++i) Clip(json, outcome, i + 1, shots[i], rate);
  // Closing mirrors the opening: the clip list, the track after its kind, the stack's list, the
  // stack, the timeline.
  json.EndArray();
  json.Key("kind");
  json.String("Video");
  json.EndObject();
  json.EndArray();
  json.EndObject();
  json.EndObject();
  return out;
}
