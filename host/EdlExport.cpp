#include "host/EdlExport.h"

#include <cstdio>
#include <filesystem>

#include "host/ShotSummary.h"
#include "host/Timecode.h"
#include "host/Utf8.h"

namespace {

// Edit controllers number events with three digits.
constexpr int kEventNumbers = 999;

// A name on one line of the list: no control characters, valid UTF-8.
std::string OneLine(const std::string& text) {
  std::string line = ToValidUtf8(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}

}  // namespace

std::string WriteEdl(const AnalysisOutcome& outcome) {
  const std::filesystem::path input(outcome.source.path);
  const std::string clip = OneLine(input.filename().string());
  const double rate = FrameRateOf(outcome);
  const int timecodeRate = TimecodeRate(rate);
  const auto timecode = [&](int64_t frames) { return FormatFrameTimecode(frames, timecodeRate); };

  std::string out = "TITLE: " + OneLine(input.stem().string()) + "\nFCM: NON-DROP FRAME\n";
  int64_t record = 0;
  int event = 0;
  for (const ShotSummary& s : SummariseShots(outcome)) {
    const int64_t in = SecondsToFrames(s.startSeconds, rate);
    const int64_t length = SecondsToFrames(s.endSeconds, rate) - in;
    if (length <= 0) continue;  // no frame of its own at the clip's rate
    // After 999 the numbers start again at 001.
    event = event % kEventNumbers + 1;
    char line[128];
    std::snprintf(line, sizeof line, "\n%03d  %-8s %-5s %-4s %3s %s %s %s %s\n", event, "AX", "V",
                  "C", "", timecode(in).c_str(), timecode(in + length).c_str(),
                  timecode(record).c_str(), timecode(record + length).c_str());
    out += line;
    out += "* FROM CLIP NAME: " + clip + "\n";
    record += length;
  }
  return out;
}
