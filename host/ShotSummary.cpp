/*
 * Flattens the segments of an analysis into one list of shots, each with its stream frame numbers,
 * times and best frame, and ranks that list for highlights. SummariseShots keeps stream order,
 * while TopHighlights works on a copy of its result. The summaries point at the shot records in
 * the outcome's store, so the store must outlive them and stay unchanged.
 */
#include "host/ShotSummary.h"

#include <algorithm>

std::vector<ShotSummary> SummariseShots(const AnalysisOutcome& outcome) {
  std::vector<ShotSummary> summaries;
  const ResultStore& store = *outcome.store;
  for (int32_t s = 0; s < store.segments.size(); ++s) {
    const AnalysisResult& segment = store.segments[s];
    const int64_t base = FirstFrameNumber(outcome, s);
    for (const ShotRecord& shot : segment.shots) {
      // Shots of a segment whose frames are missing are listed without a best frame.
      const int32_t first = std::clamp(shot.firstFrame, 0, segment.frames.size());
      // Limits the search to frames that exist: with 10 frames, a shot of 8 to 12 is searched from
      // 8 to 9. A shot of 12 to 15 gives first 10 and last 9, so the loop does not run and
      // bestFrame stays -1.
      const int32_t last = std::clamp(shot.lastFrame, first - 1, segment.frames.size() - 1);
      ShotSummary summary{s,
                          &shot,
                          base + shot.firstFrame,
                          base + shot.lastFrame + 1,
                          FrameSeconds(outcome, s, shot.firstFrame),
                          FrameSeconds(outcome, s, shot.lastFrame + 1),
                          -1,
                          -1,
                          0.0f};
      for (int32_t f = first; f <= last; ++f) {
        // The strict comparison lets the earliest frame win a tie.
        if (summary.bestFrame < 0 || segment.frames[f].score > summary.bestScore) {
          summary.bestFrame = f;
          summary.bestNumber = base + f;
          summary.bestScore = segment.frames[f].score;
        }
      }
      summaries.push_back(summary);
    }
  }
  return summaries;
}

std::vector<ShotSummary> TopHighlights(const std::vector<ShotSummary>& shots, std::size_t count) {
  std::vector<ShotSummary> ranked;
  for (const ShotSummary& s : shots) {
    if (s.bestFrame >= 0) ranked.push_back(s);
  }
  // A stable sort keeps shots of equal score in the order they were given.
  std::stable_sort(ranked.begin(), ranked.end(), [](const ShotSummary& a, const ShotSummary& b) {
    return a.bestScore > b.bestScore;
  });
  if (ranked.size() > count) ranked.resize(count);
  return ranked;
}
