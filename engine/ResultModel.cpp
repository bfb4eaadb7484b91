/*
 * Empties a result store and appends segments to it, taking segmentCount from the list itself
 * after each append so that the two agree.
 */
#include "tarnwick/ResultModel.h"

void ResultStore::Clear() noexcept {
  segments.Clear();
  reservedSpans.Clear();
  reservedItems.Clear();
  reservedFrames.Clear();
  reservedShots.Clear();
  reservedWords.Clear();
  reservedItems2.Clear();
  segmentCount = 0;
  reserved1 = 0;
  reserved2 = 0;
}

AnalysisResult* ResultStore::AddSegment(int64_t startTime, int64_t stopTime) noexcept {
  AnalysisResult* added = segments.Append(AnalysisResult(startTime, stopTime));
  segmentCount = segments.size();
  return added;
}
