// Small readers of the two timeline formats editors take, written from the formats' rules
// rather than from our writers: a CMX 3600 edit decision list with its fixed columns, and
// an OpenTimelineIO document with its schema names and nesting. Each refuses the first
// thing out of place and says what.
#pragma once

#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/JsonValue.h"

struct EdlEvent {
  int number = 0;
  std::string reel, channel, transition;
  int64_t sourceIn = 0, sourceOut = 0, recordIn = 0, recordOut = 0;  // frames
  std::string clipName;                                               // "* FROM CLIP NAME:"
};

struct EdlList {
  std::string title;
  std::vector<EdlEvent> events;
};

// timecodeRate frames a second, non-drop frame.
inline std::optional<EdlList> ReadEdl(const std::string& text, int timecodeRate,
                                      std::string& problem) {
  std::istringstream in(text);
  std::string line;
  EdlList list;
  if (!std::getline(in, line) || line.rfind("TITLE: ", 0) != 0) {
    problem = "the first line is not the title";
    return std::nullopt;
  }
  list.title = line.substr(7);
  if (!std::getline(in, line) || line != "FCM: NON-DROP FRAME") {
    problem = "the second line is not the frame code mode";
    return std::nullopt;
  }
  // Event 1-3, reel 6-13, channel 15-19, transition 21-24, its length 26-28, then source
  // in, source out, record in and record out from column 30, each 11 wide.
  static const std::regex event(
      R"(^(\d{3})  (.{8}) (.{5}) (.{4}) (.{3}) (\d\d):(\d\d):(\d\d):(\d\d) (\d\d):(\d\d):(\d\d):(\d\d) (\d\d):(\d\d):(\d\d):(\d\d) (\d\d):(\d\d):(\d\d):(\d\d)$)");
  const auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.rfind("* FROM CLIP NAME: ", 0) == 0) {
      if (list.events.empty()) {
        problem = "a clip name before any event";
        return std::nullopt;
      }
      list.events.back().clipName = line.substr(18);
      continue;
    }
    std::smatch m;
    if (!std::regex_match(line, m, event)) {
      problem = "not an event line: '" + line + "'";
      return std::nullopt;
    }
    EdlEvent e;
    e.number = std::stoi(m[1]);
    e.reel = trimmed(m[2]);
    e.channel = trimmed(m[3]);
    e.transition = trimmed(m[4]);
    int64_t* times[] = {&e.sourceIn, &e.sourceOut, &e.recordIn, &e.recordOut};
    for (int t = 0; t < 4; ++t) {
      const int h = std::stoi(m[6 + 4 * t]), min = std::stoi(m[7 + 4 * t]),
                s = std::stoi(m[8 + 4 * t]), f = std::stoi(m[9 + 4 * t]);
      if (min > 59 || s > 59 || f >= timecodeRate) {
        problem = "a timecode out of range in '" + line + "'";
        return std::nullopt;
      }
      *times[t] = ((h * 60 + min) * 60 + s) * int64_t{timecodeRate} + f;
    }
    if (e.sourceOut <= e.sourceIn || e.recordOut - e.recordIn != e.sourceOut - e.sourceIn) {
      problem = "source and record lengths differ or are empty in '" + line + "'";
      return std::nullopt;
    }
    list.events.push_back(e);
  }
  return list;
}

struct OtioClip {
  std::string name;
  double rate = 0.0;
  double start = 0.0;     // frames at rate
  double duration = 0.0;  // frames at rate
  std::string targetUrl;
  JsonValue metadata;
};

// Timeline.1 > Stack.1 > one Track.1 of kind Video > Clip.1 each with a source range
// (TimeRange.1 of RationalTime.1) and an ExternalReference.1.
inline std::optional<std::vector<OtioClip>> ReadOtio(const std::string& text,
                                                     std::string& problem) {
  const auto doc = JsonReader::Parse(text);
  const auto is = [&](const JsonValue& v, const char* schema, const char* where) {
    if (v.kind == JsonValue::Kind::kObject && v["OTIO_SCHEMA"].text == schema) return true;
    problem = std::string(where) + " is not " + schema;
    return false;
  };
  if (!doc) {
    problem = "not JSON";
    return std::nullopt;
  }
  if (!is(*doc, "Timeline.1", "the document") || !is((*doc)["tracks"], "Stack.1", "tracks")) {
    return std::nullopt;
  }
  const JsonValue& tracks = (*doc)["tracks"]["children"];
  if (tracks.items.size() != 1 || !is(tracks[0], "Track.1", "the track")) {
    if (problem.empty()) problem = "not one track";
    return std::nullopt;
  }
  if (tracks[0]["kind"].text != "Video") {
    problem = "the track is not a video track";
    return std::nullopt;
  }
  std::vector<OtioClip> clips;
  for (const JsonValue& clip : tracks[0]["children"].items) {
    const JsonValue& range = clip["source_range"];
    if (!is(clip, "Clip.1", "a child") || !is(range, "TimeRange.1", "a source range") ||
        !is(range["start_time"], "RationalTime.1", "a start") ||
        !is(range["duration"], "RationalTime.1", "a duration") ||
        !is(clip["media_reference"], "ExternalReference.1", "a media reference")) {
      return std::nullopt;
    }
    if (range["start_time"]["rate"].number != range["duration"]["rate"].number) {
      problem = "a range with two rates";
      return std::nullopt;
    }
    clips.push_back({clip["name"].text, range["start_time"]["rate"].number,
                     range["start_time"]["value"].number, range["duration"]["value"].number,
                     clip["media_reference"]["target_url"].text, clip["metadata"]});
  }
  return clips;
}
