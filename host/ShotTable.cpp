/*
 * Builds the text listing of an analysis: the source and its totals, a preview line when there was
 * one, then a row per shot. The rows come from SummariseShots, and a heading goes in wherever the
 * segment changes if the store has several.
 */
#include "host/ShotTable.h"

#include <cstdio>

#include "host/ShotSummary.h"
#include "host/Timecode.h"

namespace {

// Cuts the result at 255 characters, and the values must match the format's conversions as for
// printf. The source path is appended without it, so a long path stays whole.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::string WriteShotTable(const AnalysisOutcome& outcome) {
  const ResultStore& store = *outcome.store;
  int64_t frames = 0;
  for (const AnalysisResult& segment : store.segments) frames += segment.frameCount;
  const std::vector<ShotSummary> shots = SummariseShots(outcome);

  std::string out = outcome.source.path + '\n';
  out += Format("  %dx%d %s (analysed at %dx%d), %.3f frames/s, %s, %lld frames, %zu shots\n",
                outcome.source.width, outcome.source.height, outcome.source.pixelFormat.c_str(),
                store.width, store.height, FrameRateOf(outcome),
                FormatTimecode(store.duration).c_str(), static_cast<long long>(frames),
                shots.size());
  // A negative count stands for no preview, while 0 is still reported.
  if (outcome.previewFrames >= 0) {
    out += Format("  preview: %lld pictures shown\n", static_cast<long long>(outcome.previewFrames));
  }
  out += Format("\n%6s  %-12s  %-12s  %7s  %-10s  %7s  %10s  %6s\n", "Shot", "Start", "End",
                "Frames", "Kind", "Flashes", "Best frame", "Score");
  // No segment has index -1, so the first shot gets a heading too when there are several segments.
  int32_t segment = -1;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotSummary& s = shots[i];
    // The comparison relies on the shots of one segment following each other, as SummariseShots
    // lists them.
    if (store.segmentCount > 1 && s.segment != segment) {
      segment = s.segment;
      const AnalysisResult& r = store.segments[segment];
      out += Format("  segment %d: %s - %s\n", segment + 1,
                    FormatTimecode(static_cast<double>(r.startTime) / kUnitsPerSecond).c_str(),
                    FormatTimecode(static_cast<double>(r.stopTime) / kUnitsPerSecond).c_str());
    }
    // Stream numbers count from 0 and the listing from 1, so best number 122 is shown as 123. A
    // shot without a best frame gets a dash here and for its score.
    const std::string best =
        s.bestFrame >= 0 ? std::to_string(s.bestNumber + 1) : std::string("-");
    const std::string score = s.bestFrame >= 0 ? Format("%.3f", s.bestScore) : std::string("-");
    out += Format("%6zu  %-12s  %-12s  %7lld  %-10s  %7d  %10s  %6s\n", i + 1,
                  FormatTimecode(s.startSeconds).c_str(), FormatTimecode(s.endSeconds).c_str(),
                  static_cast<long long>(s.endNumber - s.firstNumber),
                  s.shot->isTransition ? "transition" : "shot", s.shot->flashCount, best.c_str(),
                  score.c_str());
  }
  return out;
}
