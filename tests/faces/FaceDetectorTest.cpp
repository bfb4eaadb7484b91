#include "faces/FaceDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "faces/FaceImageConversion.h"
#include "faces/FaceSearchThread.h"

namespace {

TEST(FaceAreaRatio, SummedAreasOverThePicture) {
  const std::vector<cv::Rect> faces = {{10, 20, 50, 50}, {200, 100, 30, 30}};
  EXPECT_FLOAT_EQ(FaceAreaRatio(faces, 352, 288), 3400.0f / 101376.0f);
  EXPECT_NEAR(FaceAreaRatio(faces, 352, 288), 0.03354, 1e-5);
}

TEST(FaceDetector, WithoutAnImageDetectionIsRefused) {
  FaceDetector detector;
  EXPECT_TRUE(detector.HasCascade());
  EXPECT_EQ(detector.ImageData(), nullptr);
  EXPECT_EQ(detector.Detect(), -1);
}

TEST(FaceDetector, ImageThatCannotBeMadeLeavesNone) {
  FaceDetector detector;
  ASSERT_EQ(detector.CreateImage(64, 48), 0);
  for (const auto& [width, height] : {std::pair{0, 48}, {64, -1}, {-5, -5}, {50000, 50000}, {INT32_MAX, 1}}) {
    EXPECT_EQ(detector.CreateImage(width, height), -1) << width << " x " << height;
    EXPECT_EQ(detector.ImageData(), nullptr);
    EXPECT_EQ(detector.ImageWidth(), 64);
    EXPECT_EQ(detector.ImageHeight(), 48);
    EXPECT_EQ(detector.Detect(), -1);
  }
}

// The photographs are sample images of an image-processing library (Debian python3-skimage):
// astronaut.png is a public-domain 512 x 512 portrait with one frontal face, its face about
// (180..270, 70..165); coffee.png a cup of coffee on a table.
cv::Mat Photo(const std::string& name) {
  return cv::imread(std::string(SAMPLE_PHOTOS) + "/" + name, cv::IMREAD_COLOR);
}

// Writes a colour picture into a new face image the way the engine writes an RGB32 frame.
void Show(FaceDetector& detector, const cv::Mat& picture) {
  ASSERT_FALSE(picture.empty());
  cv::Mat rgb32;
  cv::cvtColor(picture, rgb32, cv::COLOR_BGR2BGRA);
  ASSERT_EQ(detector.CreateImage(picture.cols, picture.rows), 0);
  CopyRgb32ToFaceImage(rgb32.data, false, detector.ImageData(), detector.ImageStep(),
                       picture.cols, picture.rows);
}

TEST(FaceDetector, FindsTheFaceInAPortrait) {
  FaceDetector detector;
  Show(detector, Photo("astronaut.png"));
  ASSERT_EQ(detector.Detect(), 1);
  const cv::Rect face = detector.Faces()[0];
  EXPECT_TRUE(face.contains({225, 115})) << face;
  EXPECT_GE(face.width, 48);
  const float ratio = FaceAreaRatio(detector.Faces(), 512, 512);
  EXPECT_GT(ratio, 0.02f);
  EXPECT_LT(ratio, 0.1f);

  // Only the latest detection is kept.
  std::fill_n(detector.ImageData(), detector.ImageStep() * 512, uint8_t{0});
  EXPECT_EQ(detector.Detect(), 0);
  EXPECT_TRUE(detector.Faces().empty());
}

TEST(FaceSearchThread, SearchesAsTheCallerWould) {
  FaceDetector caller;
  Show(caller, Photo("astronaut.png"));
  ASSERT_EQ(caller.Detect(), 1);

  FaceDetector detector;
  Show(detector, Photo("astronaut.png"));
  FaceSearchThread thread(detector);
  ASSERT_TRUE(thread.Start());
  EXPECT_EQ(thread.Wait(), 1);
  EXPECT_EQ(detector.Faces(), caller.Faces());

  // The same thread serves the next search.
  std::fill_n(detector.ImageData(), detector.ImageStep() * 512, uint8_t{0});
  ASSERT_TRUE(thread.Start());
  EXPECT_EQ(thread.Wait(), 0);
  EXPECT_TRUE(detector.Faces().empty());

  // Going away while a search runs lets it end first; the detector outlives the thread.
  ASSERT_TRUE(thread.Start());
}

TEST(FaceDetector, FindsNoFaceInAStillLife) {
  FaceDetector detector;
  Show(detector, Photo("coffee.png"));
  EXPECT_EQ(detector.Detect(), 0);
  EXPECT_TRUE(detector.Faces().empty());
}

TEST(FaceDetector, KeepsNoFaceWithoutSkinColour) {
  // The grey portrait reads the same to the cascade as the colour one, but has no skin.
  cv::Mat grey, picture;
  cv::cvtColor(Photo("astronaut.png"), grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(grey, picture, cv::COLOR_GRAY2BGR);
  FaceDetector detector;
  Show(detector, picture);
  EXPECT_EQ(detector.Detect(), 0);
}

TEST(FaceDetector, UnreadableCascadeFindsNothing) {
  for (const std::string_view text : {"", "not a cascade", "<?xml version=\"1.0\"?><opencv_storage>"}) {
    FaceDetector detector(text);
    EXPECT_FALSE(detector.HasCascade()) << text;
    Show(detector, Photo("astronaut.png"));
    EXPECT_EQ(detector.Detect(), 0) << text;
    EXPECT_TRUE(detector.Faces().empty());
  }
}

}  // namespace
