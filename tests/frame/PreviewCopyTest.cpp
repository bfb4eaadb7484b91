/*
 * Runs FillPreviewSample on in-memory samples and reads the output sample back. The picture tests
 * number the input rows, fill the output with a marker byte and compare the result with the
 * expected row number or the marker. The property tests put opposite or stale values on the
 * output, which the input's must replace. The stride given to Geometry has to be the one the
 * output buffer was sized with, since rows are located by it.
 */
#include "frame/PreviewCopy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/MediaGuids.h"
#include "tarnwick/PixelFormat.h"
#include "tests/support/TestSample.h"

namespace {

using testsupport::CTestSample;

// Below 256, so the row numbers 0 to 239 each fit in one byte and no two rows share a fill value.
constexpr int kRows = 240;
constexpr int kRowLength = 1440;  // 720 YUY2 pixels
constexpr int kInputStride = 1536;
constexpr BYTE kUntouched = 0xAA;

FrameGeometry Geometry(int outputStride) {
  FrameGeometry g;
  g.visibleWidth = 720;
  g.visibleHeight = kRows;
  g.inputStride = kInputStride;
  g.visibleRowLength = kRowLength;
  g.outputStride = outputStride;
  g.fourcc = kFourccYuy2;
  return g;
}

// Every input row is filled with its own number, so a row's origin can be read back.
CTestSample NumberedInput() {
  CTestSample input(static_cast<std::size_t>(kInputStride) * kRows);
  // The 96 padding bytes of each row (1536 - 1440) get the number too, so padding copied into a
  // wider output row would show up from byte 1440 on.
  for (int r = 0; r < kRows; ++r) std::memset(input.Row(r, kInputStride), r, kInputStride);
  return input;
}

struct CopyCase {
  const char* name;
  bool flip;
  int outputStride;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class RowCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(RowCopy, CopiesVisibleRowsInOrderOrReversed) {
  const CopyCase& c = GetParam();
  CTestSample input = NumberedInput();
  CTestSample output(static_cast<std::size_t>(c.outputStride) * kRows, kUntouched);

  EXPECT_EQ(FillPreviewSample(&input, &output, Geometry(c.outputStride), c.flip), S_OK);

  for (int r = 0; r < kRows; ++r) {
    const BYTE* row = output.Row(r, c.outputStride);
    // Flipped, output row 0 must hold input row 239, and output row 239 input row 0.
    const BYTE from = static_cast<BYTE>(c.flip ? kRows - 1 - r : r);
    for (int i = 0; i < c.outputStride; ++i) {
      ASSERT_EQ(row[i], i < kRowLength ? from : kUntouched) << "row " << r << " byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Strides, RowCopy,
                         ::testing::Values(CopyCase{"Packed", false, kRowLength},
                                           CopyCase{"Flipped", true, kRowLength},
                                           CopyCase{"WiderOutputRows", false, 1536},
                                           CopyCase{"FlippedWiderOutputRows", true, 1536}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewCopy, OutputTooSmallForThePictureIsNotWritten) {
  CTestSample input = NumberedInput();
  // One byte short of the 345600 the picture needs. The call still returns S_OK but must leave the
  // whole buffer alone, not copy the rows that fit.
  CTestSample output(static_cast<std::size_t>(kRowLength) * kRows - 1, kUntouched);
  input.sync = true;

  EXPECT_EQ(FillPreviewSample(&input, &output, Geometry(kRowLength), false), S_OK);
  EXPECT_EQ(output.bytes, std::vector<BYTE>(output.bytes.size(), kUntouched));
  EXPECT_TRUE(output.sync) << "properties are carried over all the same";
}

struct PropertiesCase {
  const char* name;
  bool flags;        // sync point, preroll and discontinuity alike
  HRESULT timeResult;  // what the input's GetTime answers
  bool mediaTime;
  bool mediaType;
};

void PrintTo(const PropertiesCase& c, std::ostream* os) { *os << c.name; }

class CarriedProperties : public ::testing::TestWithParam<PropertiesCase> {};

TEST_P(CarriedProperties, FollowTheInput) {
  const PropertiesCase& c = GetParam();
  CTestSample input = NumberedInput();
  // Far from the picture's 345600 bytes, so a length worked out from the geometry would not pass
  // for the input's.
  input.actual = 1000;
  input.sync = input.preroll = input.discontinuity = c.flags;
  input.time = std::pair{REFERENCE_TIME{10}, REFERENCE_TIME{20}};
  input.timeResult = c.timeResult;
  if (c.mediaTime) input.mediaTime = std::pair{LONGLONG{3}, LONGLONG{4}};
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  if (c.mediaType) input.SetMediaType(&type);

  CTestSample output(static_cast<std::size_t>(kRowLength) * kRows);
  // Starting from the opposite values shows that a false flag is written as well as a true one.
  output.sync = output.preroll = output.discontinuity = !c.flags;
  output.SetMediaType(&type);  // left over from an earlier use of the buffer
  FillPreviewSample(&input, &output, Geometry(kRowLength), false);

  EXPECT_EQ(output.actual, 1000);
  EXPECT_EQ(output.sync, c.flags);
  EXPECT_EQ(output.preroll, c.flags);
  EXPECT_EQ(output.discontinuity, c.flags);
  // VFW_S_NO_STOP_TIME is a success code too, but a start without a stop must not be passed on, so
  // S_OK alone leads to a SetTime call.
  EXPECT_EQ(output.setTimeCalls, c.timeResult == S_OK ? 1 : 0);
  if (c.timeResult == S_OK) {
    EXPECT_EQ(output.time, (std::pair{REFERENCE_TIME{10}, REFERENCE_TIME{20}}));
  }
  EXPECT_EQ(output.mediaTime.has_value(), c.mediaTime);
  // Without a type on the input the stale one must be cleared. ASSERT keeps a missing type from
  // being dereferenced below.
  ASSERT_EQ(output.type != nullptr, c.mediaType);
  if (c.mediaType) {
    EXPECT_EQ(output.type->majortype, MEDIATYPE_Video);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, CarriedProperties,
    ::testing::Values(PropertiesCase{"PlainSample", false, S_OK, false, false},
                      PropertiesCase{"EveryFlagAndTime", true, S_OK, true, true},
                      PropertiesCase{"StartWithoutStop", false, VFW_S_NO_STOP_TIME, false, false},
                      PropertiesCase{"NoTime", true, VFW_E_SAMPLE_TIME_NOT_SET, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
