/*
 * Feeds samples of random bytes through FrameIntake into a real analysis engine and compares the
 * grey picture and the raw frame with values worked out separately from the same bytes. Each case
 * becomes a FrameGeometry, which describes the sample to the intake and also gives the working
 * size for the engine. The engine needs its format, size, buffers and a segment before a frame can
 * be recorded; the refusal tests spoil one of these conditions, the geometry or the sample, and
 * check the error.
 */
#include "frame/FrameIntake.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/AnalysisEngine.h"
#include "tarnwick/PixelFormat.h"
#include "tests/support/TestSample.h"

namespace {

using testsupport::CTestSample;

// bitmapWidth gives the stride and visibleWidth the part that is analysed. At 768 and 720 in YUY2
// a row takes 1536 bytes, of which 1440 are picture and 96 are padding to be dropped.
struct IntakeCase {
  const char* name;
  uint32_t fourcc;
  int bitmapWidth;
  int visibleWidth;
  int height;
  bool half;
};

int BytesPerPixel(uint32_t fourcc) { return fourcc == kFourccRgb32 ? 4 : 2; }

FrameGeometry GeometryOf(const IntakeCase& c) {
  FrameGeometry g;
  g.visibleWidth = c.visibleWidth;
  g.visibleHeight = c.height;
  g.inputStride = c.bitmapWidth * BytesPerPixel(c.fourcc);
  g.visibleRowLength = c.visibleWidth * BytesPerPixel(c.fourcc);
  g.fourcc = c.fourcc;
  g.halfSize = c.half;
  return g;
}

// The source pixel that working pixel (x, y) comes from: every second pixel of every
// second row when halving, YUY2 keeping its macropixels whole.
int SourceX(const IntakeCase& c, int x) {
  if (!c.half) return x;
  // Working pixels 0, 1, 2, 3 come from source pixels 0, 2, 4, 6 in RGB32, but from 0, 1, 4, 5 in
  // YUY2, where two neighbours share their colour bytes and must stay together.
  return c.fourcc == kFourccRgb32 ? 2 * x : (x & ~1) * 2 + (x & 1);
}

uint8_t ExpectedGrey(const IntakeCase& c, CTestSample& s, int x, int y) {
  const FrameGeometry g = GeometryOf(c);
  const BYTE* row = s.Row(c.half ? 2 * y : y, g.inputStride);
  const int sx = SourceX(c, x);
  // YUY2 keeps luma in its even bytes, which serves as grey unchanged.
  if (c.fourcc == kFourccYuy2) return row[2 * sx];
  const BYTE* p = row + 4 * sx;
  // The bytes lie in the order blue, green, red. The weights add up to 256, so shifting by 8 keeps
  // the range: white gives 256 * 255 >> 8 = 255.
  return static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
}

class IntakeTest : public ::testing::Test {
 protected:
  // Takes the working size, after any halving, not the size of the incoming picture.
  void Prepare(uint32_t fourcc, int width, int height) {
    engine.SetPixelFormat(fourcc);
    engine.SetFrameSize(width, height);
    ASSERT_TRUE(engine.Prepare());
    engine.BeginSegment(0, 10'000'000);
  }

  static CTestSample RandomSample(const FrameGeometry& g) {
    CTestSample s(static_cast<std::size_t>(g.inputStride) * g.visibleHeight);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (BYTE& b : s.bytes) b = static_cast<BYTE>(random());
    s.time = std::pair{REFERENCE_TIME{400'000}, REFERENCE_TIME{800'000}};
    return s;
  }

  const std::unique_ptr<CAnalysisEngine> owner = CAnalysisEngine::Create();
  CAnalysisEngine& engine = *owner;
  FrameIntake intake;
  // No sample here has a negative time, so -1 shows that nothing was recorded.
  REFERENCE_TIME lastStart = -1;
  REFERENCE_TIME lastStop = -1;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const IntakeCase& c, std::ostream* os) { *os << c.name; }

class IntakeCases : public IntakeTest, public ::testing::WithParamInterface<IntakeCase> {};

TEST_P(IntakeCases, WritesTheWorkingPictureAndRecordsTheFrame) {
  const IntakeCase& c = GetParam();
  const FrameGeometry g = GeometryOf(c);
  Prepare(c.fourcc, g.WorkingWidth(), g.WorkingHeight());
  CTestSample sample = RandomSample(g);
  const std::vector<BYTE> before = sample.bytes;
  // Fetched before the call, so that the comparison uses the buffer that was current when the
  // frame was written.
  const uint8_t* grey = engine.CurrentGrey();

  ASSERT_EQ(intake.Analyse(&sample, g, engine, lastStart, lastStop), S_OK);

  EXPECT_EQ(sample.bytes, before) << "the sample is read, never written";
  EXPECT_EQ(engine.CurrentSegment()->frameCount, 1);
  EXPECT_EQ(engine.RawFrame(), engine.RawFrameBuffer()) << "the raw-frame pointer is given back";
  EXPECT_EQ(lastStart, 400'000);
  EXPECT_EQ(lastStop, 800'000);

  const int w = g.WorkingWidth();
  for (int y = 0; y < g.WorkingHeight(); ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(grey[y * w + x], ExpectedGrey(c, sample, x, y)) << "at " << x << "," << y;
    }
  }
  if (c.half) {
    // The raw frame buffer holds the halved picture in its own format, rows packed.
    const int bytes = BytesPerPixel(c.fourcc);
    const uint8_t* raw = engine.RawFrameBuffer();
    for (int y = 0; y < g.WorkingHeight(); ++y) {
      for (int x = 0; x < w; ++x) {
        const BYTE* from = sample.Row(2 * y, g.inputStride) + SourceX(c, x) * bytes;
        ASSERT_EQ(0, std::memcmp(raw + (y * w + x) * bytes, from, bytes)) << "at " << x << "," << y;
      }
    }
  }
}

// The cases cover padding and halving separately, together and not at all. In the last one, 722
// and 578 halve to the odd numbers 361 and 289.
INSTANTIATE_TEST_SUITE_P(
    Pictures, IntakeCases,
    ::testing::Values(IntakeCase{"Rgb32InPlace", kFourccRgb32, 320, 320, 240, false},
                      IntakeCase{"Yuy2RowsCompacted", kFourccYuy2, 768, 720, 240, false},
                      IntakeCase{"Yuy2Halved", kFourccYuy2, 720, 720, 576, true},
                      IntakeCase{"Rgb32CompactedAndHalved", kFourccRgb32, 736, 722, 578, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows of 768 pixels with 720 visible need compacting for every sample, so the second and third
// frames run with a buffer that was already used.
TEST_F(IntakeTest, KeepsAnalysingAcrossSamplesWithTheCompactionBufferKept) {
  const IntakeCase c{"", kFourccYuy2, 768, 720, 240, false};
  const FrameGeometry g = GeometryOf(c);
  Prepare(c.fourcc, g.WorkingWidth(), g.WorkingHeight());
  for (int i = 0; i < 3; ++i) {
    CTestSample sample = RandomSample(g);
    ASSERT_EQ(intake.Analyse(&sample, g, engine, lastStart, lastStop), S_OK);
  }
  EXPECT_EQ(engine.CurrentSegment()->frameCount, 3);
}

// Samples that must not reach the engine: no record is made and no time recorded.
struct RefusedCase {
  const char* name;
  HRESULT result;
  // Receives a good sample with matching geometry and breaks one thing in them before Analyse is
  // called.
  void (*spoil)(CTestSample&, FrameGeometry&);
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedSamples : public IntakeTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSamples, LeaveTheRecordsUnchanged) {
  FrameGeometry g = GeometryOf({"", kFourccYuy2, 352, 352, 288, false});
  Prepare(kFourccYuy2, 352, 288);
  CTestSample sample = RandomSample(g);
  GetParam().spoil(sample, g);

  EXPECT_EQ(intake.Analyse(&sample, g, engine, lastStart, lastStop), GetParam().result);
  EXPECT_EQ(engine.CurrentSegment()->frameCount, 0);
  EXPECT_EQ(lastStop, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RefusedSamples,
    ::testing::Values(
        RefusedCase{"BufferUnavailable", E_FAIL, [](CTestSample& s, FrameGeometry&) { s.pointerFails = true; }},
        RefusedCase{"ShorterThanThePicture", E_INVALIDARG,
                    [](CTestSample& s, FrameGeometry&) { s.actual -= 1; }},
        RefusedCase{"OtherSizeThanTheEngine", E_UNEXPECTED,
                    [](CTestSample&, FrameGeometry& g) {
                      // The sample has more than enough bytes for 144 rows, so the mismatch with
                      // the engine's 288 is what gets refused.
                      g.visibleHeight = 144;  // a reconnection the engine was not sized for
                    }},
        RefusedCase{"RowsNotTwoBytesAPixel", E_INVALIDARG,
                    [](CTestSample&, FrameGeometry& g) { g.visibleRowLength = g.visibleWidth; }},
        RefusedCase{"OddYuy2Width", E_INVALIDARG,
                    [](CTestSample&, FrameGeometry& g) {
                      // 351 pixels in 702 bytes still make two bytes a pixel, leaving the odd
                      // width as the fault. E_INVALIDARG instead of E_UNEXPECTED shows that it is
                      // found before the size is compared with the engine's.
                      g.visibleWidth -= 1;
                      g.visibleRowLength -= 2;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// A matching size and an open segment are not enough: without Prepare the frame must be refused.
TEST_F(IntakeTest, UnpreparedEngineIsNotWritten) {
  const FrameGeometry g = GeometryOf({"", kFourccRgb32, 64, 64, 48, false});
  engine.SetFrameSize(64, 48);  // sized, but no buffers
  engine.BeginSegment(0, 1);
  CTestSample sample = RandomSample(g);
  EXPECT_EQ(intake.Analyse(&sample, g, engine, lastStart, lastStop), E_UNEXPECTED);
}

}  // namespace
