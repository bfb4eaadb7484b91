/*
 * Writes the shots as CSV: a line of cut timecodes, a line of column names, then a row per shot.
 * Everything comes from one SummariseShots call, so the first line and the rows describe the same
 * shots.
 */
#include "host/ShotsCsv.h"

#include <cstdio>

#include "host/ShotSummary.h"
#include "host/Timecode.h"

namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds < 0.0 ? 0.0 : seconds);
  return text;
}

}  // namespace

std::string WriteShotsCsv(const AnalysisOutcome& outcome) {
  const std::vector<ShotSummary> shots = SummariseShots(outcome);
  std::string out = "Timecode List:";
  // Starts at 1 because the first shot's start is not a cut: shots starting at 0, 2 and 5 seconds
  // list 00:00:02.000 and 00:00:05.000.
  for (std::size_t i = 1; i < shots.size(); ++i) {
    out += ',' + FormatTimecode(shots[i].startSeconds);
  }
  out +=
      "\nScene Number,Start Frame,Start Timecode,Start Time (seconds),End Frame,End Timecode,"
      "End Time (seconds),Length (frames),Length (timecode),Length (seconds),"
      "Transition,Flashes,Best Frame,Best Score\n";
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotSummary& s = shots[i];
    const double length = s.endSeconds - s.startSeconds;
    // Stays empty for a shot without a best frame, which keeps the column in place.
    char score[32] = "";
    if (s.bestFrame >= 0) std::snprintf(score, sizeof score, "%.4f", s.bestScore);
    const std::string best =
        s.bestFrame >= 0 ? std::to_string(s.bestNumber + 1) : "";
    // The start gets 1 added and the end does not: a shot over stream frames 0 to 49 has endNumber
    // 50 and is written as start 1, end 50, length 50.
    out += std::to_string(i + 1) + ',' + std::to_string(s.firstNumber + 1) + ',' +
           FormatTimecode(s.startSeconds) + ',' + Seconds(s.startSeconds) + ',' +
           std::to_string(s.endNumber) + ',' + FormatTimecode(s.endSeconds) + ',' +
           Seconds(s.endSeconds) + ',' + std::to_string(s.endNumber - s.firstNumber) + ',' +
           FormatTimecode(length) + ',' + Seconds(length) + ',' +
           (s.shot->isTransition ? "1" : "0") + ',' + std::to_string(s.shot->flashCount) + ',' +
           best + ',' + score + '\n';
  }
  return out;
}
