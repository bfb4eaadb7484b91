#include "engine/FrameMeasures.h"

#include <cmath>
#include <limits>

namespace {

// Values beyond the field's range (possible only for very large analysis sizes) are held
// at its limit rather than wrapped.
int32_t TruncateToField(double value) noexcept {
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

}  // namespace

void MeasureFrame(FrameRecord& record, const uint8_t* grey, int32_t width, int32_t height) noexcept {
  const int64_t n = int64_t{width} * height;
  if (n <= 0) return;

  uint64_t sum = 0;
  uint32_t bins[32] = {};
  for (int64_t i = 0; i < n; ++i) {
    sum += grey[i];
    ++bins[grey[i] >> 3];
  }
  record.meanLuma = static_cast<int32_t>(static_cast<double>(sum) / static_cast<double>(n));

  // The variance of the bin counts. A single full bin squares to n^2, far beyond 32 bits.
  uint64_t s1 = 0;
  uint64_t s2 = 0;
  for (uint32_t count : bins) {
    s1 += count;
    s2 += uint64_t{count} * count;
  }
  const double meanCount = static_cast<double>(s1) / 32.0;
  record.histogramConcentration = TruncateToField(static_cast<double>(s2) / 32.0 - meanCount * meanCount);
}
