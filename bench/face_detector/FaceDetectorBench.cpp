// The face search on a portrait with one frontal face (the image-processing library's sample
// astronaut.png), scaled to fit the picture without distortion and centred on grey, at three
// picture sizes: the detector's own search (Detect) and, for comparison, the same work done
// with OpenCV's cascade search (OpenCvDetect), both on one thread. The ratio of their CPU
// times is what the detector's search saves. Pass another photograph with FACE_BENCH_PHOTO
// to time a different picture. Writing a frame into the face image is timed too, by each
// variant of the writers this processor runs (WriteFaceImage/width/height/RGB32 0 or YUY2 1
// /variant: 0 plain, 1 SSE2, 2 AVX2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <random>
#include <vector>

#include "faces/FaceDetector.h"
#include "faces/FaceImageKernels.h"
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

void BM_WriteFaceImage(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const bool yuy2 = state.range(2) == 1;
  const uint32_t sets[] = {0, SIMD_SSE2, SIMD_SSE2 | SIMD_AVX2};
  const uint32_t set = sets[state.range(3)];
  if ((CpuFeatures() & set) != set) {
    state.SkipWithError("not on this processor");
    return;
  }
  const FaceImageKernels kernels = SelectFaceImageKernels(set);
  FaceDetector detector;
  if (detector.CreateImage(width, height) != 0) {
    state.SkipWithError("face image not made");
    return;
  }
  const std::size_t frameStep = (yuy2 ? 2 : 4) * static_cast<std::size_t>(width);
  std::vector<uint8_t> frame(frameStep * height);
  std::mt19937 random(1);
  for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
  for (auto _ : state) {
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = detector.ImageData() + y * detector.ImageStep();
      if (yuy2) {
        kernels.yuy2Row(frame.data() + y * frameStep, row, width / 2);
      } else {
        kernels.rgb32Row(frame.data() + y * frameStep, row, width);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(kernels.name);
}

void Writers(benchmark::internal::Benchmark* b) {
  for (const auto& size : {std::pair{352, 288}, std::pair{960, 540}}) {
    for (int format = 0; format < 2; ++format) {
      for (int variant = 0; variant < 3; ++variant) b->Args({size.first, size.second, format, variant});
    }
  }
  b->Unit(benchmark::kMicrosecond);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({352, 288})->Args({960, 540})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Detect)->Apply(Sizes);
BENCHMARK(BM_OpenCvDetect)->Apply(Sizes);
BENCHMARK(BM_WriteFaceImage)->Apply(Writers);

}  // namespace
