/*
 * Scores how far two grey frames differ, by pixel or by histogram; both scores share measure_, so
 * each call replaces the last.
 */
#include "engine/CutDetector.h"

#include <cstdlib>

#include "pixel/PixelKernels.h"

namespace {

// A mean pixel difference above this fraction of the grey range is a hit.
constexpr float kPixelThreshold = 0.1f;

}  // namespace

bool CutDetector::PixelDifference(const uint8_t* current, const uint8_t* previous) noexcept {
  const int32_t n = width_ * height_;
  const uint32_t d = PixelKernels().SumAbsDiff(current, previous, n);
  // The product is 64-bit because n * 256 passes INT32_MAX from 8388608 pixels.
  measure_ = n > 0 ? static_cast<float>(d) / static_cast<float>(int64_t{n} * 256) : 0.0f;
  return measure_ > kPixelThreshold;
}

void CutDetector::HistogramDifference(const uint8_t* current, const uint8_t* previous) noexcept {
  const int32_t n = width_ * height_;
  int32_t currentBins[32] = {};
  int32_t previousBins[32] = {};
  for (int32_t i = 0; i < n; ++i) {
    ++currentBins[current[i] >> 3];
    ++previousBins[previous[i] >> 3];
  }
  int64_t d = 0;
  for (int bin = 0; bin < 32; ++bin) d += std::abs(currentBins[bin] - previousBins[bin]);
  // A pixel changing bins counts twice, hence 2n: 10 of 100 moving from one bin to another give 20
  // / 200 = 0.1.
  measure_ = n > 0 ? static_cast<float>(d) / static_cast<float>(int64_t{2} * n) : 0.0f;
}
