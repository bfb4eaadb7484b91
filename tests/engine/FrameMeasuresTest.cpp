/*
 * Pins the measures taken from one grey picture and the differences between two, each against
 * values worked out by hand. A table row gives a formula from pixel index to level; Picture turns
 * it into a buffer, the code under test runs on that buffer, and the result is compared with the
 * row. The cut detector keeps its latest measure as state, so each difference is read before the
 * next one is taken.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/CutDetector.h"
#include "engine/FrameMeasures.h"

namespace {

struct MeasureCase {
  const char* name;
  int32_t width;
  int32_t height;
  // Takes the index in row order, y * width + x, and gives the level there.
  std::function<uint8_t(int32_t)> pixel;
  int32_t meanLuma;
  int32_t concentration;
};

std::vector<uint8_t> Picture(int32_t n, const std::function<uint8_t(int32_t)>& pixel) {
  std::vector<uint8_t> grey(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) grey[i] = pixel(i);
  return grey;
}

TEST(MeasureFrame, MeanAndConcentration) {
  // The rows sit on edges: levels 1 and 2 average 1.5 and must give 1, and a single 250 among five
  // pixels gives 250 / 5 = 50, where a skipped last pixel would give 0.
  const MeasureCase cases[] = {
      // (3072 / 32)^2 * 31
      {"uniform grey", 64, 48, [](int32_t) { return uint8_t{128}; }, 128, 285696},
      {"equal bins", 64, 48, [](int32_t i) { return uint8_t((i % 32) * 8 + 3); }, 127, 0},
      // S2 = 48000^2 overflows 32 bits; (1500^2) * 31
      {"48000 pixels in one bin", 240, 200, [](int32_t) { return uint8_t{7}; }, 7, 69750000},
      {"mean truncated", 2, 1, [](int32_t i) { return uint8_t(i + 1); }, 1, 0},
      // Five pixels: the last one falls outside the four-pixel steps.
      {"last pixel counted", 5, 1, [](int32_t i) { return uint8_t(i == 4 ? 250 : 0); }, 50, 0},
      // 9 x 9 of levels i * 37 mod 256: sum 10056, one to three pixels a bin.
      {"scattered levels", 9, 9, [](int32_t i) { return uint8_t(i * 37 % 256); }, 124, 0},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> grey = Picture(c.width * c.height, c.pixel);
    FrameRecord record;
    MeasureFrame(record, grey.data(), c.width, c.height);
    EXPECT_EQ(record.meanLuma, c.meanLuma);
    EXPECT_EQ(record.histogramConcentration, c.concentration);
  }
}

struct DifferenceCase {
  const char* name;
  std::function<uint8_t(int32_t)> current;
  std::function<uint8_t(int32_t)> previous;
  float pixelMeasure;
  bool hit;
  float histogramMeasure;
};

TEST(CutDetector, PixelAndHistogramDifference) {
  // 20 pixels: a pixel difference of exactly 0.1 is a summed difference of 512.
  const DifferenceCase cases[] = {
      {"identical", [](int32_t i) { return uint8_t(i * 9); }, [](int32_t i) { return uint8_t(i * 9); },
       0.0f, false, 0.0f},
      {"black against white", [](int32_t) { return uint8_t{0}; }, [](int32_t) { return uint8_t{255}; },
       255.0f / 256.0f, true, 1.0f},
      {"exactly 0.1 is no hit", [](int32_t i) { return uint8_t(i < 16 ? 32 : 0); },
       [](int32_t) { return uint8_t{0}; }, 0.1f, false, 0.8f},
      {"just above 0.1", [](int32_t i) { return uint8_t(i < 15 ? 32 : i == 15 ? 33 : 0); },
       [](int32_t) { return uint8_t{0}; }, 513.0f / 5120.0f, true, 0.8f},
  };
  // Sixteen pixels that differ by 32 sum to 512, and 512 / (20 * 256) is 0.1: no hit, as the limit
  // itself does not count. One more level makes 513 and a hit. In both rows 16 of 20 pixels change
  // bin, hence 0.8.
  for (const DifferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> current = Picture(20, c.current);
    const std::vector<uint8_t> previous = Picture(20, c.previous);
    CutDetector detector;
    // The 5 x 4 size has to agree with the 20 pixels of each picture.
    detector.SetSize(5, 4);
    EXPECT_EQ(detector.PixelDifference(current.data(), previous.data()), c.hit);
    EXPECT_FLOAT_EQ(detector.Measure(), c.pixelMeasure);
    // Replaces the value Measure returned for the pixel difference, which is why that one was
    // checked first.
    detector.HistogramDifference(current.data(), previous.data());
    EXPECT_FLOAT_EQ(detector.Measure(), c.histogramMeasure);
  }
}

}  // namespace
