/*
 * Copies the results of an analysis out of the store its outcome points to, then takes over the
 * outcome itself and points it at the copy. The copy is compared with its source by the lengths of
 * its lists and of its name, and a short one raises std::bad_alloc while the caller's outcome is
 * still untouched.
 */
#include "python/src/KeptResult.h"

#include <new>

namespace {

// The record lists append nothing once memory runs out: a copy is whole when every list
// has as many elements as the one it copies.
bool SameShape(const ResultStore& a, const ResultStore& b) {
  if (a.segments.size() != b.segments.size()) return false;
  for (int32_t s = 0; s < a.segments.size(); ++s) {
    const AnalysisResult& x = a.segments[s];
    const AnalysisResult& y = b.segments[s];
    if (x.frames.size() != y.frames.size() || x.shots.size() != y.shots.size()) return false;
    for (int32_t i = 0; i < x.shots.size(); ++i) {
      if (x.shots[i].flashes.size() != y.shots[i].flashes.size() ||
          x.shots[i].unstableFrames.size() != y.shots[i].unstableFrames.size()) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<KeptResult> KeepResult(AnalysisOutcome&& outcome,
                                       std::vector<std::string> warnings) {
  auto kept = std::make_shared<KeptResult>();
  const ResultStore& from = *outcome.store;
  ResultStore& to = kept->store;
  to.sourceName = from.sourceName;
  to.segmentCount = from.segmentCount;
  to.segments = from.segments;
  to.duration = from.duration;
  to.frameRate = from.frameRate;
  to.width = from.width;
  to.height = from.height;
  to.blockColumns = from.blockColumns;
  to.blockRows = from.blockRows;
  if (!SameShape(from, to) || to.sourceName.length() != from.sourceName.length()) throw std::bad_alloc();
  kept->outcome = std::move(outcome);
  // The moved outcome still points to the old store, which goes with the graph; later readers must
  // reach the copy.
  kept->outcome.store = &kept->store;
  kept->warnings = std::move(warnings);
  return kept;
}
