// Analyses two still scenes, dark then bright, with the engine alone, and prints what the
// records say. Nothing of the engine's own build is at hand here but what it installs.
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/AnalysisEngine.h"
#include "tarnwick/PixelFormat.h"
#include "tarnwick/ResultModel.h"

int main() {
  constexpr int32_t kWidth = 64;
  constexpr int32_t kHeight = 48;
  constexpr int kSceneFrames = 40;
  const std::unique_ptr<CAnalysisEngine> engine = CAnalysisEngine::Create();
  if (engine == nullptr) return 1;
  engine->SetPixelFormat(kFourccYuy2);
  if (engine->SetFrameSize(kWidth, kHeight) != 0 || !engine->Prepare()) return 2;

  engine->BeginSegment(0, 10'000'000);
  for (int i = 0; i < 2 * kSceneFrames; ++i) {
    const int level = i < kSceneFrames ? 40 : 200;
    std::memset(engine->CurrentGrey(), level, kWidth * kHeight);
    std::memset(engine->RawFrameBuffer(), level, 2 * kWidth * kHeight);
    engine->AnalyzeFrame();
  }
  engine->Finish();

  const AnalysisResult* segment = engine->CurrentSegment();
  if (segment == nullptr) return 3;
  std::printf("frames %d shots %d", segment->frameCount, segment->shotCount);
  for (const ShotRecord& shot : segment->shots) std::printf(" [%d-%d]", shot.firstFrame, shot.lastFrame);
  std::printf(" luma %d %d\n", segment->frames[0].meanLuma, segment->frames[segment->frameCount - 1].meanLuma);
  return 0;
}
