// Frames per second of the analysis filter alone: decoded YUY2 samples already in memory go
// through its input pin's Receive, with the analysis recording every frame, at 720 x 576
// (analysed at half size) and 1920 x 1080, with the kernels chosen for this processor, or,
// given --plain_kernels, with every table at its plain variants (pixel kernels and the
// estimator's processor type 0, unless the registry overrides the type). The features are
// fixed once per process, so each run measures one of the two. The process runs on one
// processor. Each is measured with the default
// parameters and again with face sampling off (a sampling interval of 1 samples no frame),
// since the face detector costs more than all the rest.
//
// The pictures pan across a photograph with a face, three pixels right and one down a frame,
// 32 frames long, so that the estimator meets real motion, the face detector a real face,
// and every 32nd frame is a cut.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "cpu/CpuFeatures.h"
#include "tarnwick/AnalysisParams.h"
#include "platform/MediaGuids.h"
#include "tests/support/AnalysisGraph.h"
#include "tests/support/TestSample.h"
#include "tests/support/VideoType.h"

namespace {

using Graph = testsupport::AnalysisGraph;
using Sample = testsupport::CTestSample;

constexpr int kFrames = 32;

// A panning view of a photograph with a frontal face, as YUY2 frames of width x height.
std::vector<std::unique_ptr<Sample>> PanningSamples(int width, int height) {
  static const cv::Mat photo = cv::imread(SAMPLE_PHOTO, cv::IMREAD_COLOR);
  if (photo.empty()) return {};
  // Large enough for the pan and in the photograph's proportions.
  const int side = std::max(width + 3 * kFrames, height + kFrames);
  cv::Mat scene;
  cv::resize(photo, scene, cv::Size(side, side), 0, 0, cv::INTER_LINEAR);
  cv::Mat yuv;
  cv::cvtColor(scene, yuv, cv::COLOR_BGR2YUV);

  std::vector<std::unique_ptr<Sample>> samples;
  for (int k = 0; k < kFrames; ++k) {
    auto sample = std::make_unique<Sample>(static_cast<std::size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y) {
      const cv::Vec3b* row = yuv.ptr<cv::Vec3b>(y + k) + 3 * k;
      uint8_t* out = sample->bytes.data() + static_cast<std::size_t>(y) * width * 2;
      for (int x = 0; x < width; x += 2) {
        out[2 * x] = row[x][0];
        out[2 * x + 1] = row[x][1];
        out[2 * x + 2] = row[x + 1][0];
        out[2 * x + 3] = row[x][2];
      }
    }
    sample->sync = true;
    sample->time = std::pair{REFERENCE_TIME{k} * 400000, REFERENCE_TIME{k + 1} * 400000};
    samples.push_back(std::move(sample));
  }
  return samples;
}

void Analyse(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const std::vector<std::unique_ptr<Sample>> samples = PanningSamples(width, height);
  if (samples.empty()) return state.SkipWithError("no photograph");
  // Connecting the input prepares the engine and configures the estimator.
  Graph graph(Graph::Feed::kReceived);
  if (!graph.Created() || graph.ConnectInput(testsupport::VideoType(MEDIASUBTYPE_YUY2, width, -height, 16).type) != S_OK ||
      graph.ConnectOutput() != S_OK || graph.Run() != S_OK) {
    return state.SkipWithError("the filter did not connect");
  }
  AnalysisParams params;
  if (state.range(2) == 0) params.faceInterval = 1;
  graph.control->SetParameters(&params);
  graph.control->BeginSegment(0, 1);

  std::size_t next = 0;
  for (auto _ : state) {
    graph.Receive(samples[next].get());
    next = (next + 1) % samples.size();
  }
  AnalysisResult* segment = nullptr;
  graph.control->GetResult(&segment);
  if (segment == nullptr || segment->frameCount != static_cast<int32_t>(state.iterations())) {
    return state.SkipWithError("not every frame was analysed");
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// width, height, face sampling
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"width", "height", "faces"});
  for (const int faces : {1, 0}) b->Args({720, 576, faces})->Args({1920, 1080, faces});
  b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// Takes --plain_kernels out of the arguments; whether it was there.
bool TakePlainKernelsFlag(int& argc, char** argv) {
  const int before = argc;
  argc = static_cast<int>(std::remove_if(argv + 1, argv + argc,
                                         [](const char* a) { return std::string_view(a) == "--plain_kernels"; }) -
                          argv);
  return argc != before;
}

}  // namespace

int main(int argc, char** argv) {
  const bool plain = TakePlainKernelsFlag(argc, argv);
  if (plain && !ForceCpuFeatures(0)) return 1;
  benchmark::RegisterBenchmark(plain ? "Plain" : "Selected", Analyse)->Apply(Sizes);
  // One processor for everything, face detection included.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      sched_setaffinity(0, sizeof one, &one);
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
