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

  // A count per grey level, in four interleaved copies: consecutive pixels of a flat
  // picture then update different counters instead of waiting on one. The sum and the
  // 32 bins follow from the levels.
  uint32_t levels[4][256] = {};
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++levels[0][grey[i]];
    ++levels[1][grey[i + 1]];
    ++levels[2][grey[i + 2]];
    ++levels[3][grey[i + 3]];
  }
  for (; i < n; ++i) ++levels[0][grey[i]];
  uint64_t sum = 0;
  uint64_t bins[32] = {};
  for (int v = 0; v < 256; ++v) {
    const uint64_t count = uint64_t{levels[0][v]} + levels[1][v] + levels[2][v] + levels[3][v];
    sum += count * static_cast<uint64_t>(v);
    bins[v >> 3] += count;
  }
  record.meanLuma = static_cast<int32_t>(static_cast<double>(sum) / static_cast<double>(n));

  // The variance of the bin counts. A single full bin squares to n^2, far beyond 32 bits.
  uint64_t s1 = 0;
  uint64_t s2 = 0;
  for (const uint64_t count : bins) {
    s1 += count;
    s2 += count * count;
  }
  const double meanCount = static_cast<double>(s1) / 32.0;
  record.histogramConcentration = TruncateToField(static_cast<double>(s2) / 32.0 - meanCount * meanCount);
}
