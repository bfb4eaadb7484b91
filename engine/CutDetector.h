// The two difference measures between consecutive grey frames that the cut test decides on.
#pragma once

#include <cstdint>

class CutDetector {
 public:
  CutDetector() noexcept = default;
  CutDetector(const CutDetector&) = delete;
  CutDetector& operator=(const CutDetector&) = delete;
  ~CutDetector() = default;

  // The frames compared are width x height bytes, rows packed.
  void SetSize(int32_t width, int32_t height) noexcept {
    width_ = width;
    height_ = height;
  }
  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }

  // The last difference measure computed.
  float Measure() const noexcept { return measure_; }

  // Mean absolute pixel difference as a fraction of the grey range; true when it exceeds
  // 0.1 (strictly).
  bool PixelDifference(const uint8_t* current, const uint8_t* previous) noexcept;

  // Half the summed difference of the two 32-bin histograms, as a fraction of the pixel
  // count: 0 for equal histograms, 1 when no bin is shared. Read back with Measure().
  void HistogramDifference(const uint8_t* current, const uint8_t* previous) noexcept;

 private:
  int32_t width_ = -1;
  int32_t height_ = -1;
  float measure_ = 0.0f;
};
