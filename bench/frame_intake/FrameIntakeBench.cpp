/*
 * Times FrameIntake::Analyse on one synthetic RGB32 sample that is handed over again in every
 * iteration, so allocating and filling it stay outside the timing. Intake derives the geometry,
 * sets up an engine to match and runs the loop; the registered functions differ only in row width,
 * picture size and whether a segment is open.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/AnalysisEngine.h"
#include "frame/FrameIntake.h"
#include "tarnwick/PixelFormat.h"
#include "tests/support/TestSample.h"

namespace {

// An RGB32 picture of visibleWidth x height in rows of bitmapWidth pixels.
void Intake(benchmark::State& state, int bitmapWidth, int visibleWidth, int height, bool analyse) {
  FrameGeometry g;
  g.visibleWidth = visibleWidth;
  g.visibleHeight = height;
  g.inputStride = bitmapWidth * 4;
  g.visibleRowLength = visibleWidth * 4;
  g.fourcc = kFourccRgb32;
  // 352 x 288 gives 101376 pixels and stays at full size; 720 x 576 gives 414720 and is halved.
  g.halfSize = int64_t{visibleWidth} * height >= 200000;

  const std::unique_ptr<CAnalysisEngine> owner = CAnalysisEngine::Create();
  if (owner == nullptr) return state.SkipWithError("no engine");
  CAnalysisEngine& engine = *owner;
  engine.SetPixelFormat(kFourccRgb32);
  engine.SetFrameSize(g.WorkingWidth(), g.WorkingHeight());
  if (!engine.Prepare()) return state.SkipWithError("the engine has no buffers");
  // Without a segment the engine ignores the frame, which leaves the intake's own work.
  if (analyse) engine.BeginSegment(0, 1);

  testsupport::CTestSample sample(static_cast<std::size_t>(g.inputStride) * height);
  // As 7 is odd, the bytes run through all 256 values before repeating.
  for (std::size_t i = 0; i < sample.bytes.size(); ++i) sample.bytes[i] = static_cast<BYTE>(i * 7);
  sample.time = std::pair{REFERENCE_TIME{0}, REFERENCE_TIME{1}};
  FrameIntake intake;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(intake.Analyse(&sample, g, engine, start, stop));
  }
  state.SetItemsProcessed(state.iterations());
}

void InPlace(benchmark::State& state) { Intake(state, 352, 352, 288, false); }
// Rows lie 1472 bytes apart with 1408 visible, so 64 bytes of each are padding.
void Compacted(benchmark::State& state) { Intake(state, 368, 352, 288, false); }
void Halved(benchmark::State& state) { Intake(state, 720, 720, 576, false); }
void InPlaceAnalysed(benchmark::State& state) { Intake(state, 352, 352, 288, true); }

BENCHMARK(InPlace);
BENCHMARK(Compacted);
BENCHMARK(Halved);
BENCHMARK(InPlaceAnalysed);

}  // namespace
