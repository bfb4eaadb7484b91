/*
 * Tests motion measurement from the bottom up: first the classification of hand-made vectors and
 * the dropping of long ones, then how an engine sets up its estimator for a given size, and last
 * the vectors it finds between real photographs. The last test feeds frames through the engine,
 * then runs a second estimator with the same settings on buffers it builds itself, and expects
 * equal vectors block by block. Both halves rely on the engine having been prepared before its
 * estimator is looked at.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/MotionActivity.h"

namespace {

// A run of equal vectors, so that a million blocks fit in one table row.
struct VectorRun {
  int64_t count;
  MotionVector v;
};

std::vector<MotionVector> Vectors(const std::vector<VectorRun>& runs) {
  std::vector<MotionVector> vectors;
  for (const VectorRun& run : runs) vectors.insert(vectors.end(), run.count, run.v);
  return vectors;
}

TEST(MotionActivity, ClassificationTable) {
  struct Case {
    const char* name;
    std::vector<VectorRun> runs;
    int32_t motionSum, netMotion, motionClass;
  };
  // motionSum adds the truncated length of each vector, while netMotion is the length of their sum
  // and is 1 where they cancel out. For 100 vectors (1, 1) that is 100 * 1 = 100 against
  // sqrt(100^2 + 100^2) = 141. In the ratio row 26 of 50 blocks move, the sum is 26 * 3 = 78, the
  // net 69 - 9 = 60, and 78 / 60 = 1.3. Its mean length must be taken over the moving blocks, 78 /
  // 26 = 3; over all 50 it would be 1.56 and fail the 2.5 limit.
  const Case cases[] = {
      {"all zero", {{100, {0, 0}}}, 0, 1, kMotionNone},
      {"uniform: all blocks by (3, 0)", {{100, {3, 0}}}, 300, 300, kMotionUniform},
      {"scattered: half (3, 0), half (-3, 0)", {{50, {3, 0}}, {50, {-3, 0}}}, 300, 1,
       kMotionScattered},
      {"uniform direction but coverage 40", {{40, {3, 0}}, {60, {0, 0}}}, 120, 120, kMotionNone},
      {"mean length 2.5 is not above 2.5", {{50, {3, 0}}, {50, {2, 0}}}, 250, 250, kMotionNone},
      {"lengths are truncated: (1, 1) counts 1", {{100, {1, 1}}}, 100, 141, kMotionNone},
      {"ratio 1.3 is still uniform", {{23, {3, 0}}, {3, {-3, 0}}, {24, {0, 0}}}, 78, 60,
       kMotionUniform},
      {"sums too large for 32-bit squares", {{1000000, {63, 0}}}, 63000000, 63000000,
       kMotionUniform},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MotionVector> vectors = Vectors(c.runs);
    FrameRecord r;
    ClassifyVectors(vectors.data(), static_cast<int64_t>(vectors.size()), r);
    EXPECT_EQ(r.motionSum, c.motionSum);
    // With no other step in between, the raw sum equals the final one.
    EXPECT_EQ(r.motionSumRaw, c.motionSum);
    EXPECT_EQ(r.netMotion, c.netMotion);
    EXPECT_EQ(r.motionClass, c.motionClass);
  }
}

TEST(MotionActivity, VectorsOfLength64OrMoreAreDiscarded) {
  // The limit applies to the length, not to each component: (40, 48) has 3904, below 64^2 = 4096,
  // and stays, while (-45, -46) has 4141 and goes although both parts are short. (0, 64) is
  // exactly at the limit and goes.
  std::vector<MotionVector> vectors = {{40, 48}, {48, 48}, {0, 64}, {-63, 0}, {-45, -46}};
  DiscardLongVectors(vectors.data(), 5);
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {40, 48}, {0, 0}, {0, 0}, {-63, 0}, {0, 0}};
  for (size_t i = 0; i < vectors.size(); ++i) {
    EXPECT_EQ(vectors[i].dx, expected[i].first) << i;
    EXPECT_EQ(vectors[i].dy, expected[i].second) << i;
  }
}

TEST(MotionActivity, EstimatorConfiguredForTheWorkingSize) {
  struct Case {
    int32_t width, height;
    bool padded;
    int32_t paddedWidth, paddedHeight, offX, offY, scanMode, kernelIndex;
  };
  // Each side is rounded up to a multiple of 16 and the excess split in two: 630 becomes 640 with
  // 5 columns on the left, 350 becomes 352 with 1 row above. A size that already fits is not
  // padded.
  const Case cases[] = {
      {352, 288, false, 352, 288, 0, 0, 0, 0},
      {360, 240, true, 368, 240, 4, 0, 0, 0},
      {630, 350, true, 640, 352, 5, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const auto engine = CAnalysisEngine::Create();
    ASSERT_TRUE(Prepare(*engine, c.width, c.height));
    const MotionMeasurement& motion = engine->Internals().motion;
    const CMotionEstimator& e = motion.Estimator();
    const MotionSettings& s = e.Settings();
    EXPECT_EQ(motion.PaddedMode(), c.padded);
    EXPECT_EQ(s.paddedWidth, c.paddedWidth);
    EXPECT_EQ(s.paddedHeight, c.paddedHeight);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(e.Geometry().offX, c.offX);
    EXPECT_EQ(e.Geometry().offY, c.offY);
    // The estimator writes one vector per block, so its count must match the block grid the store
    // tells hosts about.
    EXPECT_EQ(e.Geometry().count, engine->Store().blockColumns * engine->Store().blockRows);
    EXPECT_EQ(s.rangeMax, 127);
    EXPECT_EQ(s.rangeMin, -127);
    EXPECT_EQ(s.level, 4);
    EXPECT_FALSE(s.yield);
    EXPECT_EQ(e.ScanMode(), c.scanMode);
    EXPECT_EQ(e.KernelIndex(), c.kernelIndex);
    EXPECT_EQ(e.PictureStructure(), 0);
    EXPECT_GE(s.cpuType, 0);
    EXPECT_LE(s.cpuType, 5);
    EXPECT_NE(e.CostArray(0), nullptr);
  }
}

// Without its cost buffer the estimator would report no motion at all; the measurement
// refuses to be prepared instead, and holds nothing.
TEST(MotionActivity, NoCostBufferNoMeasurement) {
  // The allocator passed in fails on every request. 360 is a width that needs padding, so
  // PaddedMode staying false shows that the failed preparation left no trace.
  MotionMeasurement motion([](size_t) -> void* { return nullptr; });
  EXPECT_FALSE(motion.Prepare(360, 240));
  EXPECT_EQ(motion.Vectors(), nullptr);
  EXPECT_FALSE(motion.PaddedMode());

  // The same size with the default allocator succeeds, so the size was not what made the first one
  // fail.
  MotionMeasurement working;
  ASSERT_TRUE(working.Prepare(360, 240));
  EXPECT_NE(working.Vectors(), nullptr);
  EXPECT_NE(working.Estimator().CostArray(0), nullptr);
}

// Frames cut from real photographs at (left, top) of the working size.
class PhotoFrames {
 public:
  // A file that cannot be read leaves an empty picture and raises nothing; check Loaded before
  // calling Write.
  PhotoFrames(const char* name, int32_t width, int32_t height)
      : photo_(cv::imread(std::string(SAMPLE_PHOTOS) + "/" + name, cv::IMREAD_GRAYSCALE)),
        width_(width),
        height_(height) {}
  bool Loaded() const { return !photo_.empty(); }
  void Write(uint8_t* grey, int32_t left, int32_t top) const {
    // Rows are packed without gaps. The photograph must reach at least to left + width and top +
    // height, as nothing here clips.
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        grey[y * width_ + x] = photo_.at<uint8_t>(top + y, left + x);
  }

 private:
  cv::Mat photo_;
  int32_t width_, height_;
};

// In a padded working size the frame after a cut is estimated against the cut frame,
// with the picture centred in the padding as the estimator's geometry has it: the engine's
// vectors are those of an estimator given centred copies of the two frames.
TEST(MotionActivity, PaddedFramesFollowEveryFrameSoTheFrameAfterACutMatchesTheCut) {
  // 360 x 280 is padded to 368 x 288, which puts the picture 4 pixels in from the left and the
  // top.
  const int32_t width = 360, height = 280, dx = 3, dy = -2;
  const PhotoFrames before("coffee.png", width, height);
  const PhotoFrames after("motorcycle_left.png", width, height);
  ASSERT_TRUE(before.Loaded());
  ASSERT_TRUE(after.Loaded());
  const auto engine = CAnalysisEngine::Create();
  ASSERT_TRUE(Prepare(*engine, width, height));
  const MotionMeasurement& motion = engine->Internals().motion;
  ASSERT_TRUE(motion.PaddedMode());
  engine->BeginSegment(0, 0);
  before.Write(engine->CurrentGrey(), 40, 40);
  engine->AnalyzeFrame();
  before.Write(engine->CurrentGrey(), 40, 40);
  engine->AnalyzeFrame();
  after.Write(engine->CurrentGrey(), 40, 40);  // a cut: not estimated
  engine->AnalyzeFrame();
  // A pixel (x, y) of this frame is photo pixel (43 + x, 38 + y), which the cut frame shows at (x
  // + 3, y - 2). The match exists only if the cut frame was kept as the previous one.
  after.Write(engine->CurrentGrey(), 40 + dx, 40 + dy);  // its blocks match the cut at (dx, dy)
  engine->AnalyzeFrame();

  const AnalysisResult& segment = *engine->CurrentSegment();
  ASSERT_EQ(segment.frameCount, 4);
  EXPECT_EQ(segment.frames[2].isCut, 1);
  EXPECT_EQ(segment.frames[3].isCut, 0);
  EXPECT_EQ(segment.frames[3].motionClass, kMotionUniform);

  const CMotionEstimator& configured = motion.Estimator();
  const MotionGeometry& g = configured.Geometry();
  // Zero-filled, so the border around the picture is black in both buffers.
  std::vector<uint8_t> grey(width * height), cut(g.stride * g.paddedHeight, 0),
      moved(g.stride * g.paddedHeight, 0);
  // Copies whatever grey holds at the time of the call, so grey is written anew before each use;
  // rows are placed by stride, not by width.
  const auto centre = [&](std::vector<uint8_t>& padded) {
    for (int32_t y = 0; y < height; ++y)
      std::copy_n(&grey[y * width], width, &padded[(g.offY + y) * g.stride + g.offX]);
  };
  after.Write(grey.data(), 40, 40);
  centre(cut);
  after.Write(grey.data(), 40 + dx, 40 + dy);
  centre(moved);
  CMotionEstimator reference;
  reference.Init(configured.Settings());
  std::vector<MotionVector> expected(g.count);
  // Current picture first, then the one it is searched in. The cost arrays are the reference's
  // own, available after Init, so the engine's estimator is left untouched.
  reference.inputs = {moved.data(), cut.data(), expected.data(), reference.CostArray(0),
                      reference.CostArray(1), {}};
  reference.Run();
  // The engine's vectors have been through this step, so the reference needs it before the two are
  // compared.
  DiscardLongVectors(expected.data(), g.count);

  int32_t found = 0;
  for (int32_t mb = 0; mb < g.count; ++mb) {
    const MotionVector v = motion.Vectors()[mb];
    EXPECT_EQ(v.dx, expected[mb].dx) << mb;
    EXPECT_EQ(v.dy, expected[mb].dy) << mb;
    found += v.dx == dx && v.dy == dy;
  }
  // Blocks along the border cannot reach the true match, and the predictive search carries
  // a wrong start a few rows on; most blocks still find it.
  EXPECT_GE(found * 2, g.count) << found << " of " << g.count;
}

}  // namespace
