// lumetra's writers (JSON, the shots and series CSV files, the HTML report, the edit list
// and the OpenTimelineIO timeline) on records of any values the engine's types can hold:
// shots in order over a segment's frames (with gaps where a shot could not be recorded),
// flashes and unstable frames inside them, measures of any value and shares and scores of
// any the engine gives, segments of any length anywhere in half a year of stream, frame
// times going forward that the source may or may not have given, frame rates up to 655 a
// second or none, an input name of any bytes and pictures of any frames.
//
// What must hold: the JSON documents parse and give the source's name back when it is
// valid UTF-8; every row of a CSV file has as many cells as its header.
//
// Input: the store's fields, then each segment (up to four) with its frames and shots,
// then the source's description and the stream times.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/SegmentExport.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "host/AnalysisOutcome.h"
#include "host/EdlExport.h"
#include "host/HtmlReport.h"
#include "host/JsonExport.h"
#include "host/OtioExport.h"
#include "host/SeriesCsv.h"
#include "host/ShotsCsv.h"
#include "host/Utf8.h"
#include "tests/host/JsonValue.h"
#include "tests/host/TextLines.h"

namespace {

std::string TakeText(FuzzInput& in) {
  const std::span<const uint8_t> bytes = in.TakeBytes(in.Take<uint8_t>() % 48);
  return std::string(bytes.begin(), bytes.end());
}

// An input's name as the command line gives it: not empty (standard input is "-"), and
// without a zero byte.
std::string TakeName(FuzzInput& in) {
  std::string name = TakeText(in);
  std::erase(name, '\0');
  return name.empty() ? "-" : name;
}

FrameRecord TakeFrame(FuzzInput& in) {
  FrameRecord f;
  f.meanLuma = in.Take<int32_t>();
  f.histogramConcentration = in.Take<int32_t>();
  f.motionSum = in.Take<int32_t>();
  f.motionSumRaw = in.Take<int32_t>();
  f.netMotion = in.Take<int32_t>();
  // Shares and scores as the engine makes them: finite, the score's hundredfold within
  // 32 bits.
  f.faceAreaRatio = static_cast<float>(in.Take<uint32_t>() % 10'000'000) / 100.0f;
  f.score = static_cast<float>(in.Take<int32_t>() % 2'000'000'000) / 1000.0f;
  f.motionClass = in.Take<int32_t>();
  const uint8_t flags = in.Take<uint8_t>();
  f.isCut = flags & 1;
  f.isUnstable = (flags >> 1) & 1;
  return f;
}

// Shots one after the other over the frames; a shot the engine could not record leaves a
// gap before the next.
void TakeShots(FuzzInput& in, AnalysisResult& segment) {
  int32_t next = 0;
  while (next < segment.frameCount && in.Take<uint8_t>() % 8 != 0) {
    const int32_t first = next + (in.Take<uint8_t>() % 16 == 0 ? 1 : 0);
    if (first >= segment.frameCount) break;
    const int32_t last = std::min(segment.frameCount - 1, first + in.Take<uint8_t>() % 12);
    ShotRecord shot;
    shot.firstFrame = first;
    shot.lastFrame = last;
    shot.frameCount = last - first + 1;
    shot.isTransition = in.Take<uint8_t>() % 4 == 0;
    for (int32_t p = 0; p < shot.frameCount; ++p) {
      const uint8_t mark = in.Take<uint8_t>();
      if (mark % 7 == 0) shot.AddFlash(p);
      if (mark % 5 == 0) shot.AddUnstable(p);
    }
    segment.AddShot(std::move(shot));
    next = last + 1;
  }
}

void TakeSegments(FuzzInput& in, ResultStore& store) {
  const int segments = in.Take<uint8_t>() % 5;
  for (int s = 0; s < segments; ++s) {
    // A segment ends where it starts or later, as hosts begin them, within half a year.
    const int64_t start = in.Take<int64_t>() & ((int64_t{1} << 47) - 1);
    AnalysisResult* segment = store.AddSegment(start, start + in.Take<uint32_t>());
    if (segment == nullptr) return;
    const int frames = in.Take<uint8_t>() % 40;
    for (int i = 0; i < frames; ++i) segment->AddFrame(TakeFrame(in));
    TakeShots(in, *segment);
  }
  store.segmentCount = store.segments.size();
}

void TakeTimes(FuzzInput& in, AnalysisOutcome& outcome) {
  for (int32_t s = 0; s < outcome.store->segmentCount; ++s) {
    const uint8_t kind = in.Take<uint8_t>() % 4;
    if (kind == 0) continue;
    SegmentTimes times;
    // As many as the records, or another number.
    const int32_t count = kind == 1 ? in.Take<uint8_t>() % 40 : outcome.store->segments[s].frameCount;
    // Forward only, as the source stamps frames.
    int64_t time = in.Take<int32_t>();
    for (int32_t i = 0; i < count; ++i) {
      times.frames.push_back(time);
      time += in.Take<uint8_t>() % 2 == 0 ? 400000 : in.Take<uint32_t>();
    }
    times.end = time;
    outcome.times.push_back(std::move(times));
    if (in.TakeBool()) outcome.firstFrameNumbers.push_back(in.Take<int32_t>());
  }
}

void CheckJson(const std::string& text, const std::string& path, bool withSource) {
  const std::optional<JsonValue> document = JsonReader::Parse(text);
  FUZZ_CHECK(document.has_value());
  if (withSource && ToValidUtf8(path) == path) FUZZ_CHECK((*document)["source"]["path"].text == path);
}

// Every line from the header on has the header's number of cells.
void CheckCsv(const std::string& text, std::size_t headerLine) {
  const std::vector<std::string> lines = Lines(text);
  FUZZ_CHECK(lines.size() > headerLine);
  const std::size_t cells = Cells(lines[headerLine]).size();
  for (std::size_t i = headerLine + 1; i < lines.size(); ++i) FUZZ_CHECK(Cells(lines[i]).size() == cells);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  ResultStore store;
  store.duration = in.Take<uint32_t>() / 1000.0;
  store.frameRate = static_cast<float>(in.Take<uint16_t>()) / 100.0f;
  store.width = in.Take<int16_t>();
  store.height = in.Take<int16_t>();
  TakeSegments(in, store);

  AnalysisOutcome outcome;
  outcome.store = &store;
  outcome.source.path = TakeName(in);
  outcome.source.duration = store.duration;
  outcome.source.width = in.Take<int16_t>();
  outcome.source.height = in.Take<int16_t>();
  outcome.source.pixelFormat = in.TakeBool() ? "YUY2" : "RG32";
  outcome.source.frameRate = in.Take<uint8_t>() % 4 == 0 ? in.Take<uint16_t>() / 100.0 : 25.0;
  outcome.source.codec = TakeText(in);
  const std::span<const uint8_t> params = in.TakeBytes(sizeof outcome.params);
  if (!params.empty()) std::memcpy(&outcome.params, params.data(), params.size());
  outcome.previewFrames = in.Take<int8_t>();
  ExportSegments(store, &outcome.series, in.Take<uint32_t>());
  TakeTimes(in, outcome);
  for (int32_t s = 0; s < store.segmentCount; ++s) {
    if (store.segments[s].frameCount > 0 && in.TakeBool()) outcome.pictures[{s, 0}] = TakeText(in);
  }

  CheckJson(WriteJson(outcome), outcome.source.path, true);
  CheckJson(WriteOtio(outcome), outcome.source.path, false);
  CheckCsv(WriteShotsCsv(outcome), 1);
  CheckCsv(WriteSeriesCsv(outcome.series), 0);
  WriteHtmlReport(outcome);
  WriteEdl(outcome);
  return 0;
}
