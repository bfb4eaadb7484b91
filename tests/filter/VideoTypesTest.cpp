/*
 * Drives the acceptance check, the geometry reading and the flip decision for video types through
 * three tables of cases. Each row builds its types with VideoType or the Yuy2 and Rgb32
 * shorthands, and a parameterised test compares the result with what the row expects. Geometry is
 * read only from types that have passed CheckVideoType. Row names serve as test names and as the
 * text printed for a failing case.
 */
#include "filter/VideoTypes.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ErrorCodes.h"
#include "tests/support/VideoType.h"

namespace {

using testsupport::VideoType;

struct TypeCase {
  const char* name;
  // A function rather than a finished type, so the type is built inside the running test and a row
  // can take several statements to alter it.
  std::function<VideoType()> make;
  bool accepted;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// struct's bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class MediaTypeTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MediaTypeTable, AcceptsOnlyPicturesTheFilterCanRead) {
  const VideoType video = GetParam().make();
  EXPECT_EQ(CheckVideoType(video.type), GetParam().accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
}

// A positive height means bottom-up rows for RGB, so Rgb32() is bottom-up unless a row passes a
// negative height.
VideoType Yuy2(LONG width = 352, LONG height = 288) { return VideoType(MEDIASUBTYPE_YUY2, width, height, 16); }
VideoType Rgb32(LONG width = 352, LONG height = 288) { return VideoType(MEDIASUBTYPE_RGB32, width, height, 32); }

// The last argument turns row names into test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, MediaTypeTable,
    ::testing::Values(
        TypeCase{"Yuy2", [] { return Yuy2(); }, true},
        TypeCase{"Yuy2AtAnyBitCount", [] { return VideoType(MEDIASUBTYPE_YUY2, 352, 288, 12); }, true},
        TypeCase{"Rgb32", [] { return Rgb32(); }, true},
        TypeCase{"Rgb32TopDown", [] { return Rgb32(352, -288); }, true},
        TypeCase{"Rgb32At24Bits", [] { return VideoType(MEDIASUBTYPE_RGB32, 352, 288, 24); }, false},
        TypeCase{"Rgb32VideoInfo2", [] { return VideoType(MEDIASUBTYPE_RGB32, 352, 288, 32, FORMAT_VideoInfo2); },
                 true},
        TypeCase{"Rgb32VideoInfo2At24Bits",
                 [] { return VideoType(MEDIASUBTYPE_RGB32, 352, 288, 24, FORMAT_VideoInfo2); }, false},
        TypeCase{"Rgb24Subtype", [] { return VideoType(MEDIASUBTYPE_RGB24, 352, 288, 24); }, false},
        TypeCase{"AudioMajorType",
                 [] {
                   // Nothing but the major type differs from the accepted Yuy2 row, so the refusal
                   // can have no other cause.
                   VideoType t = Yuy2();
                   t.type.majortype = MEDIATYPE_Audio;
                   return t;
                 },
                 false},
        TypeCase{"NoFormatBlock", [] { return Yuy2().Truncate(0); }, false},
        TypeCase{"FormatBlockShorterThanItsHeader", [] { return Rgb32().Truncate(sizeof(VIDEOINFOHEADER) - 1); },
                 false},
        TypeCase{"VideoInfo2BlockOfVideoInfoLength",
                 [] {
                   // Long enough for a VIDEOINFOHEADER, but the format type promises the longer
                   // VIDEOINFOHEADER2, so the length has to be checked against the header that is
                   // named.
                   return VideoType(MEDIASUBTYPE_YUY2, 352, 288, 16, FORMAT_VideoInfo2)
                       .Truncate(sizeof(VIDEOINFOHEADER));
                 },
                 false},
        TypeCase{"OtherFormatType",
                 [] {
                   // The format block stays in place, so the refusal rests on the format type
                   // alone.
                   VideoType t = Yuy2();
                   t.type.formattype = FORMAT_None;
                   return t;
                 },
                 false},
        TypeCase{"ZeroWidth", [] { return Rgb32(0, 288); }, false},
        TypeCase{"ZeroHeight", [] { return Rgb32(352, 0); }, false},
        TypeCase{"SourceWiderThanBitmap",
                 [] { return VideoType(MEDIASUBTYPE_RGB32, 352, 288, 32, FORMAT_VideoInfo, {0, 0, 360, 288}); },
                 false},
        TypeCase{"SourceTallerThanBitmap",
                 [] { return VideoType(MEDIASUBTYPE_RGB32, 352, -288, 32, FORMAT_VideoInfo, {0, 0, 352, 300}); },
                 false},
        TypeCase{"BufferBeyond32Bits", [] { return Rgb32(30000, 30000); }, false},
        // Row bytes times rows beyond even 64 bits.
        TypeCase{"BufferBeyond64Bits",
                 [] {
                   // 2147483646 pixels of 65535 bits are about 1.76e13 bytes a row; a million rows
                   // make about 1.76e19, above the signed 64-bit maximum of about 9.2e18. A
                   // product that wrapped could pass for a small size.
                   VideoType t = Yuy2();
                   t.Header().biWidth = 2147483646;
                   t.Header().biHeight = 1000000;
                   t.Header().biBitCount = 65535;
                   return t;
                 },
                 false},
        TypeCase{"OddYuy2Width", [] { return Yuy2(351, 288); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct GeometryCase {
  const char* name;
  VideoType video;
  FrameGeometry expected;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class InputGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(InputGeometry, ComesFromTheBitmapAndSourceRectangle) {
  ASSERT_EQ(CheckVideoType(GetParam().video.type), S_OK);
  FrameGeometry g;
  // A marker value: finding 77 again afterwards shows that reading the input leaves the output
  // stride alone. For that reason the outputStride in the row's expected geometry is not compared.
  g.outputStride = 77;
  ReadInputGeometry(GetParam().video.type, g);
  const FrameGeometry& e = GetParam().expected;
  EXPECT_EQ(g.visibleWidth, e.visibleWidth);
  EXPECT_EQ(g.visibleHeight, e.visibleHeight);
  EXPECT_EQ(g.inputStride, e.inputStride);
  EXPECT_EQ(g.visibleRowLength, e.visibleRowLength);
  EXPECT_EQ(g.fourcc, e.fourcc);
  EXPECT_EQ(g.halfSize, e.halfSize);
  EXPECT_EQ(g.outputStride, 77);
}

// The stride follows the bitmap and the visible size follows the source rectangle: a YUY2 bitmap
// 768 wide with a source 720 wide gives 768 * 2 = 1536 and 720 * 2 = 1440 bytes. An empty
// rectangle stands for the whole bitmap, and a height of -288 is reported as 288.
INSTANTIATE_TEST_SUITE_P(
    Pictures, InputGeometry,
    ::testing::Values(
        GeometryCase{"LargePictureIsHalved", Yuy2(720, 576), {720, 576, 1440, 1440, 0, kFourccYuy2, true}},
        GeometryCase{"JustBelowHalving", Rgb32(640, 312), {640, 312, 2560, 2560, 0, kFourccRgb32, false}},
        GeometryCase{"EmptySourceRectangleTopDown",
                     VideoType(MEDIASUBTYPE_RGB32, 352, -288, 32, FORMAT_VideoInfo, {0, 0, 0, 0}),
                     {352, 288, 1408, 1408, 0, kFourccRgb32, false}},
        GeometryCase{"SourceRectangleNarrowerThanBitmap",
                     VideoType(MEDIASUBTYPE_YUY2, 768, 240, 16, FORMAT_VideoInfo2, {0, 0, 720, 240}),
                     {720, 240, 1536, 1440, 0, kFourccYuy2, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlipCase {
  const char* name;
  VideoType input;
  VideoType output;
  bool flip;
};

void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.name; }

class Flip : public ::testing::TestWithParam<FlipCase> {};

TEST_P(Flip, IsSetWhenEitherSideIsABottomUpRgbPicture) {
  VideoType input = GetParam().input;
  VideoType output = GetParam().output;
  EXPECT_EQ(FlipFlag(input.Header(), output.Header()), GetParam().flip);
}

// Two bottom-up RGB sides still set the flag; they do not cancel out. The YUY2 rows have positive
// heights too, yet these do not count as bottom-up.
INSTANTIATE_TEST_SUITE_P(Pairs, Flip,
                         ::testing::Values(FlipCase{"BottomUpRgbInput", Rgb32(352, 288), Rgb32(352, 288), true},
                                           FlipCase{"BottomUpRgbInputYuy2Output", Rgb32(352, 288), Yuy2(), true},
                                           FlipCase{"BottomUpRgbOutput", Rgb32(352, -288), Rgb32(352, 288), true},
                                           FlipCase{"BothTopDown", Rgb32(352, -288), Rgb32(352, -288), false},
                                           FlipCase{"Yuy2BothSides", Yuy2(), Yuy2(), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
