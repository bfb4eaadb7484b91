#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineTestSupport.h"
#include "tests/support/FailingAllocation.h"

namespace {

using Bounds = std::vector<ShotBounds>;
using testsupport::RefuseNextAllocation;

TEST(EngineSizing, HalfModeFromThirtyThousandPixels) {
  struct Case {
    int32_t width, height;
    bool halfMode;
    int32_t halfWidth, halfHeight, blockColumns, blockRows;
  };
  const Case cases[] = {
      {200, 150, true, 100, 75, 13, 10},
      {199, 150, false, 199, 150, 13, 10},
      {352, 288, true, 176, 144, 22, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const auto engine = CAnalysisEngine::Create();
    ASSERT_TRUE(Prepare(*engine, c.width, c.height));
    const CAnalysisEngine::Impl& parts = engine->Internals();
    EXPECT_EQ(parts.halfMode, c.halfMode);
    EXPECT_EQ(parts.halfWidth, c.halfWidth);
    EXPECT_EQ(parts.halfHeight, c.halfHeight);
    EXPECT_EQ(parts.cutDetector.Width(), c.halfWidth);
    EXPECT_EQ(parts.cutDetector.Height(), c.halfHeight);
    EXPECT_EQ(engine->Store().blockColumns, c.blockColumns);
    EXPECT_EQ(engine->Store().blockRows, c.blockRows);
    EXPECT_EQ(engine->RawFrame(), engine->RawFrameBuffer());
    EXPECT_NE(engine->RawFrameBuffer(), nullptr);

    // Even rows black, odd rows white: the half-size copy keeps only the black rows.
    engine->BeginSegment(0, 0);
    for (int32_t y = 0; y < c.height; ++y) {
      std::memset(engine->CurrentGrey() + y * c.width, y % 2 ? 255 : 0, c.width);
    }
    engine->AnalyzeFrame();
    EXPECT_EQ(engine->CurrentSegment()->frames[0].meanLuma, c.halfMode ? 0 : 127);

    engine->Reset();
    EXPECT_EQ(parts.halfMode, c.halfMode);
  }
}

TEST(EngineSizing, FirstSizeWins) {
  const auto engine = CAnalysisEngine::Create();
  EXPECT_EQ(engine->Width(), -1);
  EXPECT_EQ(engine->SetFrameSize(64, 48), 0);
  EXPECT_EQ(engine->SetFrameSize(320, 240), -1);
  EXPECT_EQ(engine->Width(), 64);
  EXPECT_EQ(engine->Height(), 48);
  EXPECT_EQ(engine->Store().blockColumns, 4);
  EXPECT_EQ(engine->Store().blockRows, 3);
}

TEST(EngineFrames, IgnoredWithoutSegmentOrBuffers) {
  const auto unprepared = CAnalysisEngine::Create();
  EXPECT_FALSE(unprepared->Prepare()) << "no size";
  unprepared->SetFrameSize(16, 12);
  unprepared->BeginSegment(0, 0);
  unprepared->AnalyzeFrame();
  EXPECT_EQ(unprepared->CurrentSegment()->frameCount, 0);

  // A size whose frame buffers could not be addressed leaves the engine without buffers.
  const auto oversized = CAnalysisEngine::Create();
  EXPECT_FALSE(Prepare(*oversized, 50000, 50000));
  EXPECT_FALSE(oversized->Prepared());
  EXPECT_EQ(oversized->CurrentGrey(), nullptr);
  oversized->BeginSegment(0, 0);
  oversized->AnalyzeFrame();
  EXPECT_EQ(oversized->CurrentSegment()->frameCount, 0);

  // 18 x 12 needs padded copies of 32 x 16 bytes for the motion estimator. Without them
  // the engine holds no buffer it could hand out, and a later Prepare may try again.
  const auto unpadded = CAnalysisEngine::Create();
  RefuseNextAllocation(32 * 16);
  EXPECT_FALSE(Prepare(*unpadded, 18, 12));
  RefuseNextAllocation(0);
  EXPECT_FALSE(unpadded->Prepared());
  ASSERT_EQ(unpadded->CurrentGrey(), nullptr);
  EXPECT_EQ(unpadded->RawFrame(), nullptr);
  unpadded->BeginSegment(0, 0);
  unpadded->AnalyzeFrame();
  EXPECT_EQ(unpadded->CurrentSegment()->frameCount, 0);
  ASSERT_TRUE(unpadded->Prepare());
  EXPECT_TRUE(unpadded->Prepare()) << "prepared already";
  ASSERT_NE(unpadded->CurrentGrey(), nullptr);
  EXPECT_EQ(unpadded->RawFrame(), unpadded->RawFrameBuffer());
  Feed(*unpadded, 80);
  EXPECT_EQ(unpadded->CurrentSegment()->frameCount, 1);

  const auto engine = CAnalysisEngine::Create();
  ASSERT_TRUE(Prepare(*engine, 16, 12));
  Feed(*engine, 80);  // before the first segment
  EXPECT_EQ(engine->Store().segmentCount, 0);
  engine->BeginSegment(0, 0);
  Feed(*engine, 80, 3);
  engine->Reset();
  Feed(*engine, 80);  // after a reset, before the next segment
  EXPECT_EQ(engine->CurrentSegment(), nullptr);
  EXPECT_EQ(engine->Store().segmentCount, 0);
  engine->BeginSegment(0, 0);
  Feed(*engine, 80, 2);
  EXPECT_EQ(engine->CurrentSegment()->frameCount, 2);
}

// A frame whose record cannot be kept is not analysed: the cut it would have made opens no
// shot past the last recorded frame.
TEST(EngineFrames, AFrameThatCannotBeRecordedLeavesNoShot) {
  const auto engine = CAnalysisEngine::Create();
  ASSERT_TRUE(Prepare(*engine, 16, 12));
  engine->BeginSegment(0, 0);
  Feed(*engine, 50, 4);  // as many as the frame list's first storage holds
  testsupport::FailAllocationsAfter(0);
  Feed(*engine, 200);  // a cut
  testsupport::AllowAllocations();
  engine->Finish();
  const AnalysisResult& segment = *engine->CurrentSegment();
  EXPECT_EQ(segment.frameCount, 4);
  EXPECT_EQ(Shots(segment), (Bounds{{0, 3, false}}));
}

TEST(EngineFrames, FaceIntervalBelowOneSamplesNothing) {
  for (int32_t interval : {0, -1, -15}) {
    SCOPED_TRACE(interval);
    const auto engine = CAnalysisEngine::Create();
    AnalysisParams params;
    params.faceInterval = interval;
    engine->SetParameters(params);
    ASSERT_TRUE(Prepare(*engine, 16, 12));
    engine->BeginSegment(0, 0);
    Feed(*engine, 80, 20);
    EXPECT_EQ(engine->CurrentSegment()->frameCount, 20);
  }
}

TEST(EngineSegments, EachSegmentStartsClean) {
  const auto engine = CAnalysisEngine::Create();
  ASSERT_TRUE(Prepare(*engine, 16, 12));
  // The first segment leaves merged shots behind and stops inside a transition.
  engine->BeginSegment(0, 10'000'000);
  FeedShots(*engine, {40, 40, 5, 40});
  Feed(*engine, 50);
  Feed(*engine, 200);
  ASSERT_EQ(engine->CurrentSegment()->frames.back().isCut, 1);

  // The second begins with a frame unlike the last one of the first.
  engine->BeginSegment(10'000'000, 20'000'000);
  FeedShots(*engine, {40, 5, 7, 40});
  Feed(*engine, 50);
  const AnalysisResult& second = *engine->CurrentSegment();
  EXPECT_EQ(second.frames[0].isCut, 0);
  EXPECT_EQ(second.frames[0].isUnstable, 0);
  EXPECT_EQ(Shots(second), (Bounds{{0, 51, false}, {52, 91, false}}));
  EXPECT_EQ(engine->Store().segmentCount, 2);
}

TEST(EngineSegments, FinishClosesOnlyWhatIsOpen) {
  const auto engine = CAnalysisEngine::Create();
  ASSERT_TRUE(Prepare(*engine, 16, 12));
  engine->Finish();  // no segment
  EXPECT_EQ(engine->Store().segmentCount, 0);

  engine->BeginSegment(0, 0);
  engine->Finish();  // no frames
  EXPECT_EQ(engine->CurrentSegment()->shotCount, 0);

  engine->BeginSegment(0, 0);
  FeedShots(*engine, {40, 35});
  engine->Finish();
  engine->Finish();
  // Frames after Finish would reopen a shot from frame 0 over the finished ones.
  Feed(*engine, 50, 3);
  EXPECT_EQ(engine->CurrentSegment()->frameCount, 75);
  EXPECT_EQ(Shots(*engine->CurrentSegment()), (Bounds{{0, 39, false}, {40, 74, false}}));

  // A new segment after a finished one is analysed and finished as usual.
  engine->BeginSegment(0, 0);
  FeedShots(*engine, {35});
  engine->Finish();
  EXPECT_EQ(Shots(*engine->CurrentSegment()), (Bounds{{0, 34, false}}));
}

// After Finish the shots lie end to end over every frame of the segment, and every count
// matches its list.
void ExpectShotsCoverFrames(const AnalysisResult& segment) {
  EXPECT_EQ(segment.frameCount, segment.frames.size());
  EXPECT_EQ(segment.shotCount, segment.shots.size());
  int32_t next = 0;
  for (const ShotRecord& shot : segment.shots) {
    EXPECT_EQ(shot.firstFrame, next);
    EXPECT_EQ(shot.frameCount, shot.lastFrame - shot.firstFrame + 1);
    EXPECT_GE(shot.frameCount, 1);
    EXPECT_EQ(shot.flashCount, shot.flashes.size());
    EXPECT_EQ(shot.unstableCount, shot.unstableFrames.size());
    next = shot.lastFrame + 1;
  }
  EXPECT_EQ(next, segment.frameCount);
}

TEST(EngineSegments, FinishedShotsCoverTheFramesInOrder) {
  const auto engine = CAnalysisEngine::Create();
  ASSERT_TRUE(Prepare(*engine, 16, 12));
  engine->BeginSegment(0, 10'000'000);
  FeedShots(*engine, {40, 5, 7, 40});  // 0..91: the 5 and 7 merge into the first shot
  Feed(*engine, 50);                    // 92..94: a transition
  Feed(*engine, 200);
  Feed(*engine, 50, 41);                // ..134
  Feed(*engine, 150);                   // 135: a flash
  Feed(*engine, 50, 15);                // 136..150
  Feed(*engine, 200, 5);                // 151..155
  Feed(*engine, 50, 3);                 // 156..158: short shots at the end stay
  engine->Finish();

  const AnalysisResult& segment = *engine->CurrentSegment();
  ASSERT_EQ(segment.frameCount, 159);
  ExpectShotsCoverFrames(segment);
  // The transition, too short to stand, joins the long shot before it.
  EXPECT_EQ(Shots(segment), (Bounds{{0, 51, false},
                                    {52, 94, false},
                                    {95, 150, false},
                                    {151, 155, false},
                                    {156, 158, false}}));
  const ShotRecord& flashed = segment.shots[2];
  ASSERT_EQ(flashed.flashCount, 1);
  EXPECT_EQ(flashed.flashes[0], 40);
  EXPECT_EQ(std::vector<int32_t>(flashed.unstableFrames.begin(), flashed.unstableFrames.end()),
            (std::vector<int32_t>{40, 41}));
  const ShotRecord& withTransition = segment.shots[1];
  EXPECT_EQ(std::vector<int32_t>(withTransition.unstableFrames.begin(),
                                 withTransition.unstableFrames.end()),
            (std::vector<int32_t>{40, 41, 42}));
}

}  // namespace
