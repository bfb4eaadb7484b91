#include "faces/FaceImageConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "faces/FaceImageKernels.h"

namespace {

// The plain writers and every variant this processor can run.
std::vector<FaceImageKernels> Variants() {
  std::vector<FaceImageKernels> variants;
  for (const uint32_t set : {0u, SIMD_SSE2, SIMD_SSE2 | SIMD_AVX2}) {
    if ((CpuFeatures() & set) == set) variants.push_back(SelectFaceImageKernels(set));
  }
  return variants;
}

// The face image with rows padded past their pixels, as an image row step may be.
struct Image {
  int32_t width, height;
  std::size_t step;
  std::vector<uint8_t> bytes;
  Image(int32_t w, int32_t h) : width(w), height(h), step(3 * w + 5), bytes(step * h, 0xEE) {}
  const uint8_t* Pixel(int x, int y) const { return &bytes[y * step + 3 * x]; }
  uint8_t* Data() { return bytes.data(); }
};

struct Bgr {
  int b, g, r;
};

struct Yuy2Case {
  uint8_t y0, u, y1, v;
  Bgr first, second;
};

TEST(ConvertYuy2ToFaceImage, MacropixelValues) {
  const Yuy2Case cases[] = {
      {100, 128, 100, 200, {100, 48, 200}, {100, 48, 200}},
      {250, 30, 250, 250, {76, 196, 255}, {76, 196, 255}},  // red clamped at 255
      {16, 128, 235, 128, {16, 16, 16}, {235, 235, 235}},   // no chroma: grey from each Y
      {10, 255, 10, 255, {235, 0, 188}, {235, 0, 188}},     // green clamped at 0
  };
  for (const Yuy2Case& c : cases) {
    const uint8_t frame[] = {c.y0, c.u, c.y1, c.v};
    Image image(2, 1);
    ConvertYuy2ToFaceImage(frame, image.Data(), image.step, 2, 1);
    const Bgr expected[] = {c.first, c.second};
    for (int x = 0; x < 2; ++x) {
      const uint8_t* p = image.Pixel(x, 0);
      EXPECT_EQ(p[0], expected[x].b) << int(c.y0) << " " << int(c.u) << " pixel " << x;
      EXPECT_EQ(p[1], expected[x].g) << int(c.y0) << " " << int(c.u) << " pixel " << x;
      EXPECT_EQ(p[2], expected[x].r) << int(c.y0) << " " << int(c.u) << " pixel " << x;
    }
  }
}

// Every luminance with every chroma pair against the conversion written out in 8-bit fixed
// point, each pixel rounded towards minus infinity and clamped on its own, by every variant.
TEST(FaceImageKernels, EveryYuy2ValueMatchesTheFixedPointFormula) {
  const auto clamp = [](int value) { return value < 0 ? 0 : value > 255 ? 255 : value; };
  std::vector<uint8_t> frame(4 * 256);
  std::vector<uint8_t> image(3 * 2 * 256);
  for (const FaceImageKernels& kernels : Variants()) {
    int mismatches = 0;
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < 256; ++v) {
        // 256 macropixels, one per luminance: Y0 = y, Y1 = 255 - y.
        for (int y = 0; y < 256; ++y) {
          const uint8_t pair[] = {uint8_t(y), uint8_t(u), uint8_t(255 - y), uint8_t(v)};
          std::copy(pair, pair + 4, &frame[4 * y]);
        }
        kernels.yuy2Row(frame.data(), image.data(), 256);
        for (int x = 0; x < 2 * 256; ++x) {
          const int luma = x % 2 == 0 ? x / 2 : 255 - x / 2;
          const int cu = u - 128;
          const int cv = v - 128;
          const uint8_t* p = &image[3 * x];
          const bool same = p[0] == clamp((256 * luma + 454 * cu) >> 8) &&
                            p[1] == clamp((256 * luma - 88 * cu - 183 * cv) >> 8) &&
                            p[2] == clamp((256 * luma + 359 * cv) >> 8);
          if (!same && ++mismatches <= 5) {
            ADD_FAILURE() << kernels.name << ": Y " << luma << " U " << u << " V " << v;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << kernels.name;
  }
}

// Random rows of every length up to a few vector steps and beyond, from and to addresses of
// every alignment: the same bytes as the plain writers, and nothing past the row.
TEST(FaceImageKernels, EveryVariantWritesThePlainBytesAndNoMore) {
  const FaceImageKernels plain = SelectFaceImageKernels(0);
  std::mt19937 random(17);
  std::vector<int32_t> lengths;
  for (int32_t n = 0; n <= 100; ++n) lengths.push_back(n);
  lengths.push_back(960);
  lengths.push_back(1283);
  for (const FaceImageKernels& kernels : Variants()) {
    for (const int32_t pixels : lengths) {
      const int32_t offset = pixels % 4;  // bytes from the start of the buffers
      std::vector<uint8_t> frame(4 * pixels + 64);
      for (uint8_t& b : frame) b = uint8_t(random());
      const uint8_t* in = frame.data() + offset;
      std::vector<uint8_t> expected(3 * pixels + 32 + offset, 0xEE), image(expected);
      plain.rgb32Row(in, expected.data() + offset, pixels);
      kernels.rgb32Row(in, image.data() + offset, pixels);
      EXPECT_EQ(image, expected) << kernels.name << ", RGB32, " << pixels << " pixels";
      std::fill(expected.begin(), expected.end(), 0xEE);
      std::fill(image.begin(), image.end(), 0xEE);
      plain.yuy2Row(in, expected.data() + offset, pixels / 2);
      kernels.yuy2Row(in, image.data() + offset, pixels / 2);
      EXPECT_EQ(image, expected) << kernels.name << ", YUY2, " << pixels / 2 << " pairs";
    }
  }
}

TEST(ConvertYuy2ToFaceImage, RowsInOrderAndOddLastColumnUntouched) {
  // 3 x 2: one macropixel per row (6 source bytes per row); the third column stays.
  const uint8_t frame[] = {50, 128, 60, 128, 0, 0,  //
                           70, 128, 80, 128, 0, 0};
  Image image(3, 2);
  ConvertYuy2ToFaceImage(frame, image.Data(), image.step, 3, 2);
  EXPECT_EQ(image.Pixel(0, 0)[1], 50);
  EXPECT_EQ(image.Pixel(1, 0)[1], 60);
  EXPECT_EQ(image.Pixel(0, 1)[1], 70);
  EXPECT_EQ(image.Pixel(1, 1)[1], 80);
  for (int y = 0; y < 2; ++y) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(image.Pixel(2, y)[k], 0xEE);
  }
  EXPECT_EQ(image.bytes[3 * 3], 0xEE) << "row padding written";
}

TEST(CopyRgb32ToFaceImage, RowOrderAndDroppedFourthByte) {
  // 2 x 3; each pixel's bytes tell its row and column, the fourth byte is 0xFF.
  std::vector<uint8_t> frame;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) {
      frame.insert(frame.end(), {uint8_t(10 * y + x), uint8_t(100 + y), uint8_t(200 + x), 0xFF});
    }
  }
  for (const bool bottomUp : {false, true}) {
    Image image(2, 3);
    CopyRgb32ToFaceImage(frame.data(), bottomUp, image.Data(), image.step, 2, 3);
    for (int y = 0; y < 3; ++y) {
      const int source = bottomUp ? 2 - y : y;
      for (int x = 0; x < 2; ++x) {
        const uint8_t* p = image.Pixel(x, y);
        EXPECT_EQ(p[0], 10 * source + x) << "bottomUp " << bottomUp << " row " << y;
        EXPECT_EQ(p[1], 100 + source);
        EXPECT_EQ(p[2], 200 + x);
      }
      EXPECT_EQ(image.bytes[y * image.step + 6], 0xEE) << "row padding written";
    }
  }
}

}  // namespace
