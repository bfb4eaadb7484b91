// Run of the motion estimator with the engine's settings on a real photograph and the
// same photograph moved by a known vector, for every processor type: a small picture
// (raster scan, SadFull) and a large one (checkerboard scan, SadPde64). Times are per
// macroblock; "recovered" is the share of interior macroblocks that found the shift.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "motion/MotionEstimator.h"

namespace {

constexpr int32_t kShiftX = 5;
constexpr int32_t kShiftY = -3;

// Current and previous luminance frames of paddedWidth x paddedHeight: the photograph
// scaled to cover the buffer with a margin, and the same picture moved so that the block
// at (x, y) of the current frame is found at (x + kShiftX, y + kShiftY) in the previous.
struct FramePair {
  int32_t paddedWidth = 0;
  int32_t paddedHeight = 0;
  std::vector<uint8_t> current;
  std::vector<uint8_t> previous;
};

bool MakeFramePair(int32_t paddedWidth, int32_t paddedHeight, FramePair& pair) {
  const cv::Mat photo = cv::imread(SAMPLE_PHOTO, cv::IMREAD_GRAYSCALE);
  if (photo.empty()) return false;
  constexpr int32_t kMargin = 8;
  cv::Mat scaled;
  cv::resize(photo, scaled, cv::Size(paddedWidth + 2 * kMargin, paddedHeight + 2 * kMargin), 0,
             0, cv::INTER_AREA);
  pair.paddedWidth = paddedWidth;
  pair.paddedHeight = paddedHeight;
  pair.current.resize(static_cast<size_t>(paddedWidth) * paddedHeight);
  pair.previous.resize(pair.current.size());
  for (int32_t y = 0; y < paddedHeight; ++y)
    for (int32_t x = 0; x < paddedWidth; ++x) {
      pair.current[y * paddedWidth + x] = scaled.at<uint8_t>(kMargin + y, kMargin + x);
      pair.previous[y * paddedWidth + x] =
          scaled.at<uint8_t>(kMargin + y - kShiftY, kMargin + x - kShiftX);
    }
  return true;
}

void RunEstimator(benchmark::State& state, int32_t width, int32_t height,
                  int32_t expectedKernel, int32_t expectedScan) {
  const int32_t cpuType = static_cast<int32_t>(state.range(0));
  const int32_t paddedWidth = (width + 15) / 16 * 16;
  const int32_t paddedHeight = (height + 15) / 16 * 16;
  FramePair pair;
  if (!MakeFramePair(paddedWidth, paddedHeight, pair)) {
    state.SkipWithError("cannot read " SAMPLE_PHOTO);
    return;
  }

  CMotionEstimator estimator;
  estimator.Init({.paddedWidth = paddedWidth, .paddedHeight = paddedHeight, .width = width,
                  .height = height, .rangeMax = 127, .rangeMin = -127, .cpuType = cpuType,
                  .level = 4});
  if (estimator.KernelIndex() != expectedKernel || estimator.ScanMode() != expectedScan) {
    state.SkipWithError("the level table chose another kernel or scan");
    return;
  }
  const MotionGeometry& g = estimator.Geometry();
  std::vector<MotionVector> vectors(g.count);
  estimator.inputs.current = pair.current.data();
  estimator.inputs.reference = pair.previous.data();
  estimator.inputs.vectors = vectors.data();
  estimator.inputs.bestCost = estimator.CostArray(0);
  estimator.inputs.zeroCost = estimator.CostArray(1);

  for (auto _ : state) {
    estimator.Run();
    benchmark::DoNotOptimize(vectors.data());
  }

  // Interior macroblocks: those whose whole search neighbourhood lies in the picture.
  int32_t interior = 0;
  int32_t recovered = 0;
  for (int32_t row = g.firstRow + 1; row < g.lastRow; ++row)
    for (int32_t column = g.firstColumn + 1; column < g.lastColumn; ++column) {
      const MotionVector& v = vectors[row * g.columns + column];
      ++interior;
      recovered += v.dx == kShiftX && v.dy == kShiftY ? 1 : 0;
    }
  const int32_t macroblocks = (g.lastRow - g.firstRow + 1) * (g.lastColumn - g.firstColumn + 1);
  state.counters["per_mb"] = benchmark::Counter(
      macroblocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["recovered"] = static_cast<double>(recovered) / interior;
  state.SetLabel("type " + std::to_string(cpuType));
}

void RasterSadFull360x288(benchmark::State& state) { RunEstimator(state, 360, 288, 0, 0); }
void CheckerboardSadPde64960x540(benchmark::State& state) {
  RunEstimator(state, 960, 540, 3, 1);
}

BENCHMARK(RasterSadFull360x288)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(CheckerboardSadPde64960x540)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
