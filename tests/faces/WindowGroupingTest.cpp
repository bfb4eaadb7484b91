/*
 * Holds GroupWindows to cv::groupRectangles on random windows, and ClipToPicture to a few worked
 * rectangles. Windows() draws the input and both groupings work on their own copy of it. The seed
 * differs from run to run and is printed on failure, so a failing list can be drawn again by
 * fixing it.
 */
#include "faces/WindowGrouping.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <opencv2/objdetect.hpp>

namespace {

// Clusters of windows of a few sizes with jittered edges, as a cascade accepts them around
// a face, some inside others, so that groups form, merge and hide each other.
std::vector<cv::Rect> Windows(std::mt19937& random) {
  const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<cv::Rect> windows;
  // Zero clusters is a possible draw, so the empty list is covered too.
  const int clusters = between(0, 6);
  for (int c = 0; c < clusters; ++c) {
    const int size = between(20, 120);
    const cv::Point centre(between(0, 400), between(0, 300));
    const int count = between(1, 9);
    for (int i = 0; i < count; ++i) {
      // A divisor of 3 to 12 gives a window of 120 a jitter of 10 to 40. The side stays positive,
      // as at most a third of the size is taken off.
      const int jitter = size / between(3, 12);
      const int side = size + between(-jitter, jitter);
      windows.emplace_back(centre.x - side / 2 + between(-jitter, jitter), centre.y - side / 2 + between(-jitter, jitter),
                           side, side);
    }
  }
  // Mixes the clusters, so that grouping cannot rely on neighbours standing next to each other.
  std::shuffle(windows.begin(), windows.end(), random);
  return windows;
}

TEST(WindowGrouping, GroupsAsOpenCvGroups) {
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  for (int i = 0; i < 3000; ++i) {
    const std::vector<cv::Rect> windows = Windows(random);
    for (const int minNeighbours : {0, 1, 3}) {
      for (const double eps : {0.2, 0.5}) {
        std::vector<cv::Rect> expected = windows, grouped = windows;
        cv::groupRectangles(expected, minNeighbours, eps);
        GroupWindows(grouped, minNeighbours, eps);
        // Vector equality also demands the same order of groups.
        ASSERT_EQ(grouped, expected) << "case " << i << " of seed " << seed << ", neighbours " << minNeighbours
                                     << ", eps " << eps;
      }
    }
  }
}

TEST(WindowGrouping, ClipsToThePicture) {
  // The first loses 5 pixels at the left and top, the second is cut to 10 x 10. The third starts
  // at the right edge and the last ends at x 0, so nothing is left of them and they are dropped.
  std::vector<cv::Rect> rects = {{-5, -5, 10, 10}, {90, 40, 20, 20}, {100, 10, 5, 5}, {10, 10, 5, 5}, {-8, 0, 8, 8}};
  ClipToPicture(rects, cv::Size(100, 50));
  const std::vector<cv::Rect> expected = {{0, 0, 5, 5}, {90, 40, 10, 10}, {10, 10, 5, 5}};
  EXPECT_EQ(rects, expected);
}

}  // namespace
