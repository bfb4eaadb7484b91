// Every cascade kernel this processor can run against the plain one, on the same rows of
// random pictures: rows of every length (so that groups end part-way), pictures even enough
// to leave windows unsearched and busy enough to let many pass the first stages.
#include "faces/CascadeKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "faces/FrontalFaceCascade.h"

namespace {

struct Planes {
  PlaneLayout layout;
  std::vector<int32_t> sum, squares;
};

// The integrals of a random picture: noise of the given spread around mid-grey, on a
// gradient.
Planes RandomPlanes(std::mt19937& random, int width, int height, int spread) {
  cv::Mat picture(height, width, CV_8UC1);
  std::uniform_int_distribution<int> noise(-spread, spread);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(64 + x + noise(random));
  }
  Planes planes;
  planes.layout = {width + 1, false, 0};
  const std::size_t ints = static_cast<std::size_t>(width + 1) * (height + 2) + 64;
  planes.sum.assign(ints, 0);
  planes.squares.assign(ints, 0);
  cv::Mat sum(height + 1, width + 1, CV_32SC1, planes.sum.data());
  cv::Mat squares(height + 1, width + 1, CV_32SC1, planes.squares.data());
  cv::integral(picture, sum, squares, cv::noArray(), CV_32S, CV_32S);
  return planes;
}

TEST(CascadeKernels, EveryVariantAgreesWithThePlainOne) {
  const CascadeKernels plain = SelectCascadeKernels(0);
  const uint32_t features = CpuFeatures();
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  CascadePlan plan;
  for (const uint32_t set : {SIMD_SSE2, SIMD_SSE2 | SIMD_AVX2}) {
    if ((features & set) != set) continue;
    const CascadeKernels kernels = SelectCascadeKernels(set);
    for (const int spread : {0, 3, 20, 60, 127}) {
      const int width = 24 + 40, height = 24 + 8;
      const Planes planes = RandomPlanes(random, width, height, spread);
      CompileCascadePlan(*FrontalFaceCascade(), planes.layout, plan);
      for (int y = 0; y < height + 1 - 24; ++y) {
        for (int count = 1; count <= width + 1 - 24; ++count) {
          const std::size_t start = static_cast<std::size_t>(y) * planes.layout.stride;
          const CascadeRow row{planes.sum.data() + start, planes.squares.data() + start, count};
          std::vector<uint8_t> passed(count + kCascadeLanes), expectedPassed(passed);
          std::vector<float> factors(count + kCascadeLanes), expectedFactors(factors);
          plain.firstStage(row, plan, expectedPassed.data(), expectedFactors.data());
          kernels.firstStage(row, plan, passed.data(), factors.data());
          const auto where = [&] {
            return testing::Message() << kernels.name << ", spread " << spread << ", row " << y << ", " << count
                                      << " windows, seed " << seed;
          };
          ASSERT_EQ(std::vector<uint8_t>(passed.begin(), passed.begin() + count),
                    std::vector<uint8_t>(expectedPassed.begin(), expectedPassed.begin() + count))
              << where();
          ASSERT_EQ(std::memcmp(factors.data(), expectedFactors.data(), count * sizeof(float)), 0) << where();

          // Every window that passed the first stage goes on, whether or not the search
          // would spare it; the others must be left as they are.
          plain.laterStages(row, plan, 1, expectedPassed.data(), expectedFactors.data());
          kernels.laterStages(row, plan, 1, passed.data(), factors.data());
          ASSERT_EQ(std::vector<uint8_t>(passed.begin(), passed.begin() + count),
                    std::vector<uint8_t>(expectedPassed.begin(), expectedPassed.begin() + count))
              << where();
        }
      }
    }
  }
}

}  // namespace
