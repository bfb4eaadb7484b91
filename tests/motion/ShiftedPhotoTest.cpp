#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "motion/MotionEstimator.h"

namespace {

// A real photograph with texture, flat wall and sharp edges.
const std::string kPhoto = std::string(SAMPLE_PHOTOS) + "/motorcycle_left.png";

struct Case {
  const char* name;
  int32_t width, height, level, structure;
  int32_t dx, dy;
  int32_t percent;  // of the interior blocks that must get the true vector
};

// Current frame: the photograph at (left, top); reference: at (left - dx, top - dy), so
// that every block's true vector is (dx, dy). Padded frames, picture centred.
struct ShiftedPair {
  int32_t paddedWidth, paddedHeight, offX, offY;
  std::vector<uint8_t> current, reference;

  ShiftedPair(const cv::Mat& photo, const Case& c)
      : paddedWidth((c.width + 15) & ~15),
        paddedHeight((c.height + 15) & ~15),
        offX((paddedWidth - c.width) / 2),
        offY((paddedHeight - c.height) / 2),
        current(paddedWidth * paddedHeight, 0),
        reference(paddedWidth * paddedHeight, 0) {
    const int32_t left = 40, top = 40;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const size_t at = (y + offY) * paddedWidth + x + offX;
        current[at] = photo.at<uint8_t>(top + y, left + x);
        reference[at] = photo.at<uint8_t>(top - c.dy + y, left - c.dx + x);
      }
  }
};

// Macroblocks whose block and true match lie inside the picture, away from its border.
bool Interior(const MotionGeometry& g, int32_t column, int32_t row, const Case& c) {
  const int32_t x = 16 * column, y = 16 * row;
  return x >= g.offX + 16 && y >= g.offY + 16 && x + 32 <= g.right && y + 32 <= g.bottom &&
         x + c.dx >= g.offX && y + c.dy >= g.offY && x + c.dx + 16 <= g.right &&
         y + c.dy + 16 <= g.bottom;
}

TEST(ShiftedPhoto, KnownShiftIsRecoveredInTheInteriorForEveryProcessorType) {
  const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(photo.empty()) << kPhoto;
  const Case cases[] = {
      {"small picture: raster scan, full SAD", 352, 288, 4, 0, 3, -2, 95},
      {"small picture with padding: raster", 360, 280, 4, 0, -5, 4, 95},
      {"large picture: checkerboard scan, 64 samples", 480, 360, 4, 0, 6, 3, 95},
      // 32 samples, in some versions from only four row segments, see little of a block.
      {"large picture: checkerboard, 32 samples", 480, 360, 0, 0, -4, -7, 90},
      {"large picture: raster, 256 samples", 480, 360, 5, 0, 2, 5, 95},
      // Field blocks move vertically only in steps of two, so fewer settle on the truth.
      {"field-adaptive structure, every block a field block", 352, 288, 4, 1, 3, 0, 88},
      {"field-adaptive structure, checkerboard", 480, 352, 4, 1, -2, 4, 88},
  };
  for (const Case& c : cases) {
    for (int32_t type = 0; type < 6; ++type) {
      for (bool yield : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", type " << type << ", yield " << yield);
        ShiftedPair frames(photo, c);
        CMotionEstimator e;
        MotionSettings s;
        s.paddedWidth = frames.paddedWidth;
        s.paddedHeight = frames.paddedHeight;
        s.width = c.width;
        s.height = c.height;
        s.rangeMax = 127;
        s.rangeMin = -127;
        s.cpuType = type;
        s.level = c.level;
        s.pictureStructure = c.structure;
        s.yield = yield;
        e.Init(s);
        const MotionGeometry& g = e.Geometry();
        std::vector<MotionVector> vectors(g.count), first(g.count), second(g.count);
        std::vector<uint32_t> fieldCosts(4 * g.count);
        std::vector<uint8_t> types(g.count, 2);
        e.inputs.current = frames.current.data();
        e.inputs.reference = frames.reference.data();
        e.inputs.vectors = vectors.data();
        e.inputs.bestCost = e.CostArray(0);
        e.inputs.zeroCost = e.CostArray(1);
        e.inputs.field = {types.data(),
                          {first.data(), second.data()},
                          {&fieldCosts[0], &fieldCosts[g.count]},
                          {&fieldCosts[2 * g.count], &fieldCosts[3 * g.count]}};
        e.Run();
        const bool fields = c.structure == 1;
        int32_t interior = 0, found = 0;
        for (int32_t row = g.firstRow; row <= g.lastRow; ++row)
          for (int32_t column = g.firstColumn; column <= g.lastColumn; ++column) {
            if (!Interior(g, column, row, c)) continue;
            const int32_t mb = row * g.columns + column;
            ++interior;
            const auto hit = [&](const MotionVector& v) { return v.dx == c.dx && v.dy == c.dy; };
            found += fields ? hit(first[mb]) && hit(second[mb]) : hit(vectors[mb]);
          }
        ASSERT_GT(interior, 50);
        // Blocks of flat, featureless wall may keep the zero vector or an equally good one.
        EXPECT_GE(found * 100, interior * c.percent) << found << " of " << interior;
      }
    }
  }
}

}  // namespace
