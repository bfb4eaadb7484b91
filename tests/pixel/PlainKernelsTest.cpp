/*
 * Pins down the plain kernels on small inputs whose results can be worked out by hand. The
 * conversions take a length in source bytes, while the decimators take a width and height in
 * pixels and halve both. Several outputs are larger than needed or filled with 0xEE, so a write
 * past the expected end shows up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixel/PixelKernels.h"

namespace {

TEST(PlainKernels, SumAbsDiffCountsBothDirectionsAndNothingForEmptySizes) {
  const uint8_t a[] = {0, 255, 10, 7};
  const uint8_t b[] = {255, 0, 12, 7};
  // The differences are 255, 255, 2 and 0, so the sum is 512; a signed sum would let the first two
  // cancel.
  EXPECT_EQ(SumAbsDiffPlain(a, b, 4), 255u + 255u + 2u);
  EXPECT_EQ(SumAbsDiffPlain(a, a, 4), 0u);
  EXPECT_EQ(SumAbsDiffPlain(a, b, 0), 0u);
  EXPECT_EQ(SumAbsDiffPlain(a, b, -5), 0u);
}

TEST(PlainKernels, Rgb32ToGreyWeightsIgnoreTheFourthByte) {
  struct Case { uint8_t b, g, r, x, grey; };
  const Case cases[] = {
      {255, 255, 255, 0, 255}, {0, 0, 255, 9, 76}, {0, 255, 0, 200, 149}, {255, 0, 0, 255, 28}};
  // The pure channels give 76, 149 and 28, which add up to 253, yet white must give 255. Rounding
  // each channel down before adding would therefore fail.
  for (const Case& c : cases) {
    const uint8_t src[] = {c.b, c.g, c.r, c.x};
    uint8_t out = 0;
    Rgb32ToGreyPlain(&out, src, 4);
    EXPECT_EQ(out, c.grey) << int(c.b) << "," << int(c.g) << "," << int(c.r);
  }
  // Twenty source bytes are five pixels, so the sixth output byte must keep its 0.
  std::vector<uint8_t> src(20, 255), out(6, 0);
  Rgb32ToGreyPlain(out.data(), src.data(), 20);
  EXPECT_EQ(out, (std::vector<uint8_t>{255, 255, 255, 255, 255, 0}));
}

TEST(PlainKernels, Yuy2ToGreyKeepsTheLumaBytes) {
  const uint8_t src[] = {10, 200, 20, 50};
  uint8_t out[2] = {};
  Yuy2ToGreyPlain(out, src, 4);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 20);
}

TEST(PlainKernels, DecimateRgb32TakesEvenPixelsOfEvenRows) {
  const int w = 10, h = 5;
  std::vector<uint8_t> src(w * h * 4);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
  // Five rows give two output rows, 5 / 2, of five pixels: 40 bytes, then four guard bytes. Output
  // pixel (1, 1) comes from source pixel (2, 2), at byte (2 * 10 + 2) * 4 = 88.
  std::vector<uint8_t> out(2 * 5 * 4 + 4, 0xEE);
  DecimateRgb32Plain(out.data(), src.data(), w, h);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(out[(y * 5 + x) * 4 + c], src[((2 * y) * w + 2 * x) * 4 + c]);
  EXPECT_EQ(out[40], 0xEE);
}

TEST(PlainKernels, DecimateYuy2LeavesTheTailOfRowsWithWidthNotAMultipleOfFour) {
  // A source row is 1444 bytes: 180 groups of 8 and 4 left over. Each group yields its first 4
  // bytes, so 720 of the 722 bytes in an output row are written.
  const int w = 722, h = 4;
  std::vector<uint8_t> src(w * 2 * h);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> out(w * (h / 2), 0xEE);
  DecimateYuy2Plain(out.data(), src.data(), w, h);
  for (int y = 0; y < h / 2; ++y) {
    for (int k = 0; k < 180; ++k)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(out[y * w + 4 * k + c], src[(2 * y) * w * 2 + 8 * k + c]);
    EXPECT_EQ(out[y * w + 720], 0xEE);
    EXPECT_EQ(out[y * w + 721], 0xEE);
  }
}

TEST(PlainKernels, DecimateGreyTakesEvenColumnsAtTheSourceStride) {
  // With width 353 a row yields 176 pixels, and the last source column is dropped although its
  // index is even. Source rows still start 353 bytes apart, not 352.
  for (int w : {360, 353}) {
    const int h = 6;
    std::vector<uint8_t> src(w * h);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 13 + 5);
    const int ow = w / 2;
    std::vector<uint8_t> out(ow * (h / 2) + 1, 0xEE);
    DecimateGreyPlain(out.data(), src.data(), w, h);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < ow; ++x) ASSERT_EQ(out[y * ow + x], src[(2 * y) * w + 2 * x]) << w;
    EXPECT_EQ(out.back(), 0xEE);
  }
}

}  // namespace
