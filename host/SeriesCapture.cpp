/*
 * Copies the series and marks that the filter sends into a list of segments. No call announces a
 * new segment, so PutSeries infers it from what the last one already holds, and PutMark adds to
 * the last one. Reference counts are constant, so the object lives as long as its owner keeps it.
 */
#include "host/SeriesCapture.h"

#include <new>
#include <utility>

namespace {
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);
constexpr int32_t kOk = 0;
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
}  // namespace

// The result points into series and is invalid once series grows.
const CapturedSeries* CapturedSegment::Find(int32_t code) const {
  for (const CapturedSeries& s : series) {
    if (s.code == code) return &s;
  }
  return nullptr;
}

int32_t TARNWICK_COM_CALL CSeriesCapture::QueryInterface(const InterfaceId&, void** object) {
  // The filter never asks; nothing else is handed this object.
  if (object != nullptr) *object = nullptr;
  return kNoInterface;
}

// The filter calls these across the COM boundary, so nothing may escape them.
int32_t TARNWICK_COM_CALL CSeriesCapture::PutMark(uint32_t, int32_t code, int64_t time, int32_t value) {
  try {
    // A mark that arrives before any series still needs a segment to go into.
    if (segments_.empty()) segments_.emplace_back();
    segments_.back().marks.push_back({code, time, value});
    return kOk;
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return kOutOfMemory;
  }
}

int32_t TARNWICK_COM_CALL CSeriesCapture::PutSeries(uint32_t, int32_t code, int32_t count,
                                                   const SeriesEntry* entries) {
  try {
    // Marks close a segment, so a series after them starts a new one even if its code is new:
    // series 1, mark, series 2 gives two segments.
    if (segments_.empty() || segments_.back().Find(code) != nullptr ||
        !segments_.back().marks.empty()) {
      segments_.emplace_back();
    }
    CapturedSeries series{code, {}};
    // A null or empty series is kept without entries, so Find still reports its code as sent.
    if (entries != nullptr && count > 0) series.entries.assign(entries, entries + count);
    segments_.back().series.push_back(std::move(series));
    return kOk;
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return kOutOfMemory;
  }
}
