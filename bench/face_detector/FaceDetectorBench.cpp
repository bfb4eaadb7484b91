// Detect on a portrait with one frontal face (the image-processing library's sample
// astronaut.png), scaled to fit the working size without distortion and centred on grey.
// Pass another photograph with FACE_BENCH_PHOTO to time a different picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "faces/FaceDetector.h"

namespace {

void BM_Detect(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const char* path = std::getenv("FACE_BENCH_PHOTO");
  const cv::Mat photo = cv::imread(path != nullptr ? path : SAMPLE_PHOTO, cv::IMREAD_COLOR);
  if (photo.empty()) {
    state.SkipWithError("photograph not found");
    return;
  }
  FaceDetector detector;
  if (detector.CreateImage(width, height) != 0) {
    state.SkipWithError("face image not made");
    return;
  }
  cv::Mat image(height, width, CV_8UC3, detector.ImageData(), detector.ImageStep());
  image.setTo(cv::Scalar::all(128));
  const double scale = std::min(double(width) / photo.cols, double(height) / photo.rows);
  const cv::Size fitted(int(photo.cols * scale), int(photo.rows * scale));
  const cv::Rect place((width - fitted.width) / 2, (height - fitted.height) / 2, fitted.width,
                       fitted.height);
  cv::Mat target = image(place);
  cv::resize(photo, target, fitted, 0, 0, cv::INTER_AREA);

  int32_t faces = 0;
  for (auto _ : state) {
    faces = detector.Detect();
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = faces;
}

BENCHMARK(BM_Detect)->Args({352, 288})->Args({960, 540})->Unit(benchmark::kMillisecond);

}  // namespace
