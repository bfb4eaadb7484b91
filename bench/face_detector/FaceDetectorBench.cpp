// The face search on a portrait with one frontal face (the image-processing library's sample
// astronaut.png), scaled to fit the picture without distortion and centred on grey, at three
// picture sizes: the detector's own search (Detect) and, for comparison, the same work done
// with OpenCV's cascade search (OpenCvDetect), both on one thread. The ratio of their CPU
// times is what the detector's search saves. Pass another photograph with FACE_BENCH_PHOTO
// to time a different picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "faces/FaceDetector.h"
#include "faces/FrontalFaceCascade.h"
#include "faces/SkinColour.h"

namespace {

// Writes the photograph into the detector's face image; false when there is none.
bool Show(benchmark::State& state, FaceDetector& detector) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const char* path = std::getenv("FACE_BENCH_PHOTO");
  const cv::Mat photo = cv::imread(path != nullptr ? path : SAMPLE_PHOTO, cv::IMREAD_COLOR);
  if (photo.empty()) {
    state.SkipWithError("photograph not found");
    return false;
  }
  if (detector.CreateImage(width, height) != 0) {
    state.SkipWithError("face image not made");
    return false;
  }
  cv::Mat image(height, width, CV_8UC3, detector.ImageData(), detector.ImageStep());
  image.setTo(cv::Scalar::all(128));
  const double scale = std::min(double(width) / photo.cols, double(height) / photo.rows);
  const cv::Size fitted(int(photo.cols * scale), int(photo.rows * scale));
  const cv::Rect place((width - fitted.width) / 2, (height - fitted.height) / 2, fitted.width,
                       fitted.height);
  cv::Mat target = image(place);
  cv::resize(photo, target, fitted, 0, 0, cv::INTER_AREA);
  return true;
}

void BM_Detect(benchmark::State& state) {
  FaceDetector detector;
  if (!Show(state, detector)) return;
  int32_t faces = detector.Detect();  // the first search prepares the working memory
  for (auto _ : state) {
    faces = detector.Detect();
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = faces;
}

// What Detect did with OpenCV's search: grey, the cascade search, the skin test.
void BM_OpenCvDetect(benchmark::State& state) {
  FaceDetector detector;
  if (!Show(state, detector)) return;
  const cv::FileStorage file(std::string(FrontalFaceCascadeText()), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  cv::CascadeClassifier cascade;
  cascade.read(file.getFirstTopLevelNode());
  const cv::Mat image(detector.ImageHeight(), detector.ImageWidth(), CV_8UC3, detector.ImageData(),
                      detector.ImageStep());
  cv::Mat grey;
  std::vector<cv::Rect> found;
  int32_t faces = 0;
  for (auto _ : state) {
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    cascade.detectMultiScale(grey, found, 2.0, 3, 0, cv::Size(24, 24));
    faces = static_cast<int32_t>(std::count_if(found.begin(), found.end(),
                                               [&](const cv::Rect& r) { return IsSkinRegion(image, r); }));
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = faces;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({352, 288})->Args({960, 540})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Detect)->Apply(Sizes);
BENCHMARK(BM_OpenCvDetect)->Apply(Sizes);

}  // namespace
