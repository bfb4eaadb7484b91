/*
 * Checks what Init derives from the settings: kernel, scan mode, thresholds, picture geometry,
 * vector ranges, neighbour offsets and the cost buffer. Tests build settings with Frames or
 * Configured, call Init and read the results back through accessors; only the last one calls Run.
 * Init may be repeated on one object, and several tests depend on what survives that: raster
 * levels keep earlier thresholds, and a smaller picture keeps the buffer with its contents. Free
 * drops the buffer, so the next Init starts from zeros.
 */
#include <gtest/gtest.h>

#include <vector>

#include "motion/MotionEstimator.h"

namespace {

// Fields not set here keep the defaults of MotionSettings.
MotionSettings Frames(int32_t paddedWidth, int32_t paddedHeight, int32_t width, int32_t height) {
  MotionSettings s;
  s.paddedWidth = paddedWidth;
  s.paddedHeight = paddedHeight;
  s.width = width;
  s.height = height;
  return s;
}

// An estimator already initialised with a range of -127 to 127, wide enough for the narrower
// vertical limit of field pictures to show.
struct Configured {
  CMotionEstimator estimator;
  Configured(int32_t paddedWidth, int32_t paddedHeight, int32_t width, int32_t height,
             int32_t level = 4, int32_t structure = 0) {
    MotionSettings s = Frames(paddedWidth, paddedHeight, width, height);
    s.rangeMax = 127;
    s.rangeMin = -127;
    s.level = level;
    s.pictureStructure = structure;
    estimator.Init(s);
  }
};

// A new estimator already has usable settings and thresholds before Init is called.
TEST(EstimatorInit, ConstructorValues) {
  CMotionEstimator e;
  const MotionSettings& s = e.Settings();
  EXPECT_EQ(s.rangeMax, 15);
  EXPECT_EQ(s.rangeMin, -16);
  EXPECT_EQ(s.level, 1);
  EXPECT_EQ(s.cpuType, 0);
  EXPECT_EQ(s.pictureStructure, 0);
  EXPECT_FALSE(s.yield);
  EXPECT_EQ(e.KernelIndex(), 3);
  EXPECT_EQ(e.ScanMode(), 1);
  EXPECT_EQ(e.SkipThreshold(), 2048u);
  EXPECT_EQ(e.FillThreshold(), 1024u);
}

TEST(EstimatorInit, LevelTablesBySizeAndLevel) {
  struct Case {
    int32_t width, height, level;
    int32_t kernelIndex, scanMode;
    uint32_t skip, fill;  // 2048, 1024 stay when the scan is raster
  };
  // The same level means different things by picture size: level 4 is a raster scan with kernel 0
  // at 384 x 288, but a checkerboard with kernel 3 at 480 x 360. The 400 x 288 row shows that
  // slightly exceeding the limit is enough to switch tables.
  const Case cases[] = {
      // 384 x 288 is exactly the small-picture limit.
      {384, 288, 4, 0, 0, 2048, 1024}, {384, 288, 0, 3, 1, 2048, 1024},
      {384, 288, 3, 0, 1, 2048, 512},  {384, 288, 7, 0, 0, 2048, 1024},
      {480, 360, 4, 3, 1, 1024, 512},  {480, 360, 0, 4, 1, 2048, 1024},
      {480, 360, 5, 2, 0, 2048, 1024}, {480, 360, 7, 0, 0, 2048, 1024},
      {400, 288, 4, 3, 1, 1024, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
    // Rounds up to whole macroblocks: 360 + 15 = 375, which becomes 368.
    Configured e((c.width + 15) & ~15, (c.height + 15) & ~15, c.width, c.height, c.level);
    EXPECT_EQ(e.estimator.KernelIndex(), c.kernelIndex);
    EXPECT_EQ(e.estimator.ScanMode(), c.scanMode);
    EXPECT_EQ(e.estimator.SkipThreshold(), c.skip);
    EXPECT_EQ(e.estimator.FillThreshold(), c.fill);
    EXPECT_EQ(e.estimator.FrameKernel().fn, MotionKernelSetFor(0).frame[c.kernelIndex].fn);
    EXPECT_EQ(e.estimator.FieldKernel().fn, MotionKernelSetFor(0).field[c.kernelIndex].fn);
  }
}

TEST(EstimatorInit, CheckerboardThresholdsByLevelAndKeptByRasterLevels) {
  // One large-picture estimator through levels 0 to 7: levels 5 to 7 scan in raster order
  // and keep what level 4 set.
  const uint32_t expected[8][2] = {{2048, 1024}, {2048, 1024}, {2048, 1024}, {2048, 512},
                                   {1024, 512},  {1024, 512},  {1024, 512},  {1024, 512}};
  // One object on purpose: a new estimator at level 5 would report 2048 and 1024, as the table
  // test above expects.
  CMotionEstimator e;
  MotionSettings s = Frames(480, 368, 480, 360);
  for (int32_t level = 0; level < 8; ++level) {
    s.level = level;
    e.Init(s);
    EXPECT_EQ(e.SkipThreshold(), expected[level][0]) << level;
    EXPECT_EQ(e.FillThreshold(), expected[level][1]) << level;
  }
}

TEST(EstimatorInit, GeometryOfAPictureCentredInItsPadding) {
  // Half of the 8 spare columns goes to the left, so the picture covers pixels 4 to 363. Columns 0
  // and 22 are only partly covered but still count, which gives 23 columns and 23 * 18 = 414
  // blocks.
  Configured e(368, 288, 360, 288);
  const MotionGeometry& g = e.estimator.Geometry();
  EXPECT_EQ(g.stride, 368);
  EXPECT_EQ(g.offX, 4);
  EXPECT_EQ(g.offY, 0);
  EXPECT_EQ(g.right, 364);
  EXPECT_EQ(g.bottom, 288);
  EXPECT_EQ(g.firstColumn, 0);
  EXPECT_EQ(g.lastColumn, 22);
  EXPECT_EQ(g.columns, 23);
  EXPECT_EQ(g.firstRow, 0);
  EXPECT_EQ(g.lastRow, 17);
  EXPECT_EQ(g.rows, 18);
  EXPECT_EQ(g.count, 23 * 18);
}

TEST(EstimatorInit, RangesAndSearchSetupByStructureAndScan) {
  struct Case {
    int32_t structure, level;
    MotionRanges ranges;
    SearchSetup setup;
  };
  // 352 x 288: 22 columns, 18 rows.
  const Case cases[] = {
      {0, 4, {-127, 127, -127, 127}, {-1, -22, -21, 16, 20 * 16, 16, 1024, 512}},
      {2, 4, {-127, 127, -63, 63}, {-1, -22, -21, 16, 20 * 16, 16, 512, 256}},
      {1, 4, {-127, 127, -127, 127}, {-1, -22, -21, 16, 20 * 16, 16, 1024, 512}},
      {0, 0, {-127, 127, -127, 127}, {-2, -44, -42, 32, 19 * 16, 32, 1024, 512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "structure " << c.structure << " level " << c.level);
    Configured e(352, 288, 352, 288, c.level, c.structure);
    const MotionRanges& r = e.estimator.Ranges();
    EXPECT_EQ(r.minX, c.ranges.minX);
    EXPECT_EQ(r.maxX, c.ranges.maxX);
    EXPECT_EQ(r.minY, c.ranges.minY);
    EXPECT_EQ(r.maxY, c.ranges.maxY);
    const SearchSetup& s = e.estimator.Setup();
    EXPECT_EQ(s.left, c.setup.left);
    EXPECT_EQ(s.top, c.setup.top);
    EXPECT_EQ(s.topRight, c.setup.topRight);
    EXPECT_EQ(s.minX, c.setup.minX);
    EXPECT_EQ(s.maxX, c.setup.maxX);
    EXPECT_EQ(s.minY, c.setup.minY);
    EXPECT_EQ(s.thresholdHigh, c.setup.thresholdHigh);
    EXPECT_EQ(s.thresholdLow, c.setup.thresholdLow);
    EXPECT_EQ(e.estimator.PictureStructure(), c.structure);
  }
}

// Both are initialised before either is read, so state shared between them would give the first
// one the second one's values.
TEST(EstimatorInit, EachEstimatorKeepsItsOwnPictureStructure) {
  Configured field(64, 64, 64, 64, 4, 2);
  Configured frame(64, 64, 64, 64, 4, 0);
  EXPECT_EQ(field.estimator.PictureStructure(), 2);
  EXPECT_EQ(field.estimator.Ranges().maxY, 63);
  EXPECT_EQ(field.estimator.Setup().thresholdLow, 256u);
  EXPECT_EQ(frame.estimator.PictureStructure(), 0);
  EXPECT_EQ(frame.estimator.Ranges().maxY, 127);
  EXPECT_EQ(frame.estimator.Setup().thresholdLow, 512u);
}

TEST(EstimatorCostBuffer, InitAgainKeepsTheBufferAndItsContents) {
  Configured e(64, 48, 64, 48);
  uint32_t* first = e.estimator.CostArray(0);
  ASSERT_NE(first, nullptr);
  // The arrays lie one after another, 12 entries apart for the 4 x 3 blocks of this picture.
  for (int32_t i = 1; i < CMotionEstimator::kCostArrays; ++i)
    EXPECT_EQ(e.estimator.CostArray(i), first + i * 12);
  for (int32_t i = 0; i < 12 * 8; ++i) EXPECT_EQ(first[i], 0u);
  // A marker that tells a kept buffer from one that was cleared or allocated anew.
  first[5] = 77;
  MotionSettings smaller = e.estimator.Settings();
  // Four blocks instead of twelve, so the existing buffer is large enough.
  smaller.paddedWidth = smaller.paddedHeight = smaller.width = smaller.height = 32;
  smaller.level = 0;
  e.estimator.Init(smaller);
  EXPECT_EQ(e.estimator.CostArray(0), first);
  EXPECT_EQ(e.estimator.CostArray(0)[5], 77u);
  EXPECT_EQ(e.estimator.RunCount(), 0);
  e.estimator.Free();
  EXPECT_EQ(e.estimator.CostArray(0), nullptr);
  e.estimator.Init(smaller);
  ASSERT_NE(e.estimator.CostArray(0), nullptr);
  EXPECT_EQ(e.estimator.CostArray(0)[5], 0u);
}

// The grid grows from 4 to 16 blocks, so the eight arrays need 128 entries where 32 were enough,
// and the last array starts at entry 112.
TEST(EstimatorCostBuffer, ALargerGridGetsABufferItsArraysFitIn) {
  Configured e(32, 32, 32, 32);
  MotionSettings larger = e.estimator.Settings();
  larger.paddedWidth = larger.paddedHeight = larger.width = larger.height = 64;
  e.estimator.Init(larger);
  uint32_t* base = e.estimator.CostArray(0);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(e.estimator.CostArray(7), base + 7 * 16);
  // Every entry of every array is inside the buffer (ASan checks the writes).
  for (int32_t i = 0; i < 16 * 8; ++i) base[i] = 1;
}

TEST(EstimatorCostBuffer, AFailedAllocationGivesZeroVectors) {
  // The constructor takes the allocation function, which lets the test make it fail.
  CMotionEstimator e([](size_t) -> void* { return nullptr; });
  e.Init(Frames(64, 48, 64, 48));
  EXPECT_EQ(e.CostArray(0), nullptr);
  // The frames differ by 190 at every pixel, so the zero vectors do not come from a perfect match.
  std::vector<uint8_t> current(64 * 48, 10), previous(64 * 48, 200);
  std::vector<MotionVector> vectors(12, MotionVector{5, 5});
  e.inputs.current = current.data();
  e.inputs.reference = previous.data();
  e.inputs.vectors = vectors.data();
  e.inputs.bestCost = e.CostArray(0);
  e.inputs.zeroCost = e.CostArray(1);
  e.Run();
  // The run is counted even though there is no cost buffer to work with.
  EXPECT_EQ(e.RunCount(), 1);
  for (const MotionVector& v : vectors) {
    EXPECT_EQ(v.dx, 0);
    EXPECT_EQ(v.dy, 0);
  }
}

}  // namespace
