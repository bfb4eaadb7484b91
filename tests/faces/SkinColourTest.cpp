#include "faces/SkinColour.h"

#include <gtest/gtest.h>

namespace {

struct ColourCase {
  int r, g, b;
  bool skin;
};

TEST(IsSkinColour, SkinAndNotSkin) {
  const ColourCase cases[] = {
      {200, 150, 120, true},   // bright skin: Y 161, Cb -24, Cr 27
      {160, 100, 80, true},    // mid skin
      {90, 60, 45, true},      // dark skin, under the luminance split
      {255, 255, 255, false},  // white
      {128, 128, 128, false},  // grey: no chroma
      {0, 0, 0, false},        // black
      {0, 0, 255, false},      // blue
      {255, 0, 0, false},      // saturated red: Cr above its upper bound
      {120, 160, 90, false},   // green foliage
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(IsSkinColour(c.r, c.g, c.b), c.skin) << c.r << ", " << c.g << ", " << c.b;
  }
}

// A picture whose pixels are skin exactly where marked; everything else is blue.
class SkinRegion : public ::testing::Test {
 protected:
  cv::Mat image{64, 64, CV_8UC3, cv::Scalar(255, 0, 0)};
  void MarkSkin(int x, int y) { image.at<cv::Vec3b>(y, x) = cv::Vec3b(120, 150, 200); }
  // Marks the first n of the samples a rectangle at (x0, y0) is judged on, row by row.
  void MarkSamples(int x0, int y0, int columns, int n) {
    for (int k = 0; k < n; ++k) MarkSkin(x0 + 2 * (k % columns), y0 + 2 * (k / columns));
  }
};

TEST_F(SkinRegion, MoreThanFortyPercentIsNeeded) {
  // 20 x 20: 100 samples over a quarter area of 100.
  MarkSamples(4, 6, 10, 40);
  EXPECT_FALSE(IsSkinRegion(image, cv::Rect(4, 6, 20, 20)));
  MarkSamples(4, 6, 10, 41);
  EXPECT_TRUE(IsSkinRegion(image, cv::Rect(4, 6, 20, 20)));
}

TEST_F(SkinRegion, OddSizesAreJudgedOnAQuarterOfTheArea) {
  // 21 x 21: 100 samples but a quarter area of 110, so 45 skin samples make 40 percent.
  MarkSamples(0, 0, 10, 45);
  EXPECT_FALSE(IsSkinRegion(image, cv::Rect(0, 0, 21, 21)));
  MarkSamples(0, 0, 10, 46);
  EXPECT_TRUE(IsSkinRegion(image, cv::Rect(0, 0, 21, 21)));
}

TEST_F(SkinRegion, SamplesEverySecondPixelFromTheCorner) {
  for (int y = 5; y < 64; y += 2) {
    for (int x = 3; x < 64; x += 2) MarkSkin(x, y);
  }
  EXPECT_TRUE(IsSkinRegion(image, cv::Rect(3, 5, 30, 30)));
  EXPECT_FALSE(IsSkinRegion(image, cv::Rect(4, 5, 30, 30)));
  EXPECT_FALSE(IsSkinRegion(image, cv::Rect(3, 6, 30, 30)));
}

TEST_F(SkinRegion, RectangleTooSmallToSampleIsNotSkin) {
  image.setTo(cv::Scalar(120, 150, 200));
  EXPECT_FALSE(IsSkinRegion(image, cv::Rect(0, 0, 1, 3)));
  EXPECT_TRUE(IsSkinRegion(image, cv::Rect(0, 0, 2, 2)));
}

}  // namespace
