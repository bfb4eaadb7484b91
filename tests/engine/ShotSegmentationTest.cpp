/*
 * Checks how frames are divided into shots, at two levels. The first tests feed grey images to a
 * whole engine, which must be prepared and have a segment begun before any frame. The Segmenter
 * tests drive ShotSegmenter directly with hand-made records, so that brightness, cuts and shot
 * lengths can be set exactly. Closing a shot may also change earlier ones, because flashes are
 * folded in and short shots are merged, so the tests compare the whole shot list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EngineTestSupport.h"

namespace {

using Bounds = std::vector<ShotBounds>;

// 20 pixels alternating black and white.
std::vector<uint8_t> Stripes(bool inverted) {
  // Both variants hold ten black and ten white pixels, so their histograms are equal although
  // every pixel differs.
  std::vector<uint8_t> grey(20);
  for (int i = 0; i < 20; ++i) grey[i] = ((i % 2 == 0) != inverted) ? 0 : 255;
  return grey;
}

TEST(CutTest, Verdicts) {
  struct Case {
    const char* name;
    bool inverted;       // same histogram, every pixel changed
    int movedToMidGrey;  // pixels moved to another bin, each adding 1/20 to the histogram difference
    bool cut;
    bool unstable;
  };
  // A cut needs a histogram difference of at least 0.1, here 2 of 20 pixels. Below that, a frame
  // whose pixels changed is only unstable.
  const Case cases[] = {
      {"unchanged", false, 0, false, false},
      {"same histogram", true, 0, false, true},
      {"histogram difference 0.05", true, 1, false, true},
      {"histogram difference exactly 0.1", true, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto engine = CAnalysisEngine::Create();
    ASSERT_TRUE(Prepare(*engine, 5, 4));
    engine->BeginSegment(0, 0);
    const std::vector<uint8_t> first = Stripes(false);
    // The image is written straight into the engine's buffer, which must be filled before
    // AnalyzeFrame reads it.
    std::memcpy(engine->CurrentGrey(), first.data(), first.size());
    engine->AnalyzeFrame();
    std::vector<uint8_t> second = Stripes(c.inverted);
    for (int i = 0; i < c.movedToMidGrey; ++i) second[19 - i] = 128;
    std::memcpy(engine->CurrentGrey(), second.data(), second.size());
    engine->AnalyzeFrame();

    const FrameRecord& frame = engine->CurrentSegment()->frames[1];
    EXPECT_EQ(frame.isCut, c.cut);
    EXPECT_EQ(frame.isUnstable, c.unstable);
  }
}

class Segmentation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Prepare(engine, 16, 12));
    engine.BeginSegment(0, 10'000'000);
  }
  const AnalysisResult& Segment() { return *engine.CurrentSegment(); }
  // Must be declared before the reference below, which is bound to the engine it owns.
  const std::unique_ptr<CAnalysisEngine> owner = CAnalysisEngine::Create();
  CAnalysisEngine& engine = *owner;
};

TEST_F(Segmentation, SteadySequenceIsOneShotClosedByFinish) {
  Feed(engine, 90, 45);
  EXPECT_EQ(Segment().shotCount, 0);
  engine.Finish();
  EXPECT_EQ(Shots(Segment()), (Bounds{{0, 44, false}}));
  for (const FrameRecord& frame : Segment().frames) EXPECT_EQ(frame.isCut, 0);
}

// While cuts follow one another the run stays open, so after frame 12 only 0..9 is listed. Frame
// 13 repeats the brightness of 12 and closes 10..12 as a transition.
TEST_F(Segmentation, TransitionClosedByTheFirstFrameWithoutCut) {
  Feed(engine, 50, 10);
  Feed(engine, 200);  // 10: fresh cut
  Feed(engine, 50);   // 11
  Feed(engine, 200);  // 12
  EXPECT_EQ(Shots(Segment()), (Bounds{{0, 9, false}}));
  Feed(engine, 200);  // 13: no cut
  EXPECT_EQ(Shots(Segment()), (Bounds{{0, 9, false}, {10, 12, true}}));
  // Includes one frame on each side to show that the marks do not spill over.
  for (int32_t i = 9; i <= 13; ++i) {
    SCOPED_TRACE(i);
    const bool inTransition = i >= 10 && i <= 12;
    EXPECT_EQ(Segment().frames[i].isCut, inTransition);
    EXPECT_EQ(Segment().frames[i].isUnstable, inTransition);
  }
}

// Frame 50 is 1.5 times as bright as 49 and 51, so the run 50..51 counts as a flash and not as a
// transition. The shot grows to 0..51 and records the position 50.
TEST_F(Segmentation, FlashFoldsIntoTheShotAndTheNextShotJoinsIt) {
  Feed(engine, 100, 50);
  Feed(engine, 150);  // 50
  Feed(engine, 100);  // 51
  Feed(engine, 100, 8);  // 52..59: closes the two-frame run at 52
  ASSERT_EQ(Segment().shotCount, 1);
  const ShotRecord& shot = Segment().shots[0];
  EXPECT_EQ(shot.lastFrame, 51);
  EXPECT_EQ(shot.frameCount, 52);
  ASSERT_EQ(shot.flashCount, 1);
  EXPECT_EQ(shot.flashes[0], 50);
  EXPECT_EQ(Segment().frames[50].isUnstable, 1);
  EXPECT_EQ(Segment().frames[51].isUnstable, 1);

  Feed(engine, 220, 5);  // 60: a cut closes 52..59, which continues the interrupted shot
  EXPECT_EQ(Shots(Segment()), (Bounds{{0, 59, false}}));
  EXPECT_EQ(Segment().shots[0].frameCount, 60);
  engine.Finish();
  EXPECT_EQ(Shots(Segment()), (Bounds{{0, 59, false}, {60, 64, false}}));
}

// The segmenter on its own, on hand-made records of a segment.
class Segmenter : public ::testing::Test {
 protected:
  // Clearing the segmenter along with the new segment keeps one case's state out of the next.
  void BeginSegment() {
    segment = store.AddSegment(0, 0);
    shots.Clear();
  }
  void AddFrames(std::initializer_list<int32_t> lumas) {
    for (int32_t luma : lumas) {
      FrameRecord frame;
      frame.meanLuma = luma;
      segment->AddFrame(frame);
    }
  }
  void AddFrames(int count) {
    // The braces select the list overload, which is preferred to int for a braced argument;
    // without them the call would recurse without end.
    for (int i = 0; i < count; ++i) AddFrames({100});
  }
  // The frame count is left unset; CloseShot has to derive it, and the merge test relies on that.
  void Close(int32_t first, int32_t last) {
    ShotRecord shot;
    shot.firstFrame = first;
    shot.lastFrame = last;
    shots.CloseShot(*segment, shot);
  }
  const AnalysisResult& Segment() { return *segment; }

  AnalysisParams params;
  ShotSegmenter shots{params};
  ResultStore store;
  AnalysisResult* segment = store.AddSegment(0, 0);
};

// Every frame's motion is measured but that of the first frame of a new shot, which the
// step zeroes; a cut right after a cut continues a transition.
TEST_F(Segmenter, StepMeasuresMotionButAtAFreshCut) {
  struct Case {
    const char* name;
    bool previousCut;
    bool cut;
    bool measured;
  };
  const Case cases[] = {
      {"no cut", false, false, true},
      {"fresh cut", false, true, false},
      {"cut after a cut", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeginSegment();
    AddFrames(3);
    // Step judges the new record by the cut flag of the last frame in the segment, so this one
    // must be added first.
    FrameRecord previous;
    previous.isCut = c.previousCut;
    segment->AddFrame(previous);
    FrameRecord r;
    r.motionSum = r.motionSumRaw = r.netMotion = 9;
    r.motionClass = kMotionScattered;
    EXPECT_EQ(shots.Step(*segment, r, c.cut), c.measured);
    EXPECT_EQ(r.isCut, c.cut);
    const int32_t motion = c.measured ? 9 : 0;
    EXPECT_EQ(r.motionSum, motion);
    EXPECT_EQ(r.motionSumRaw, motion);
    EXPECT_EQ(r.netMotion, motion);
    EXPECT_EQ(r.motionClass, c.measured ? kMotionScattered : kMotionNone);
  }
}

// The first frame of a shot has no motion of its own, so closing the shot copies the three
// measures from frame 1. The class is not copied and stays kMotionNone.
TEST_F(Segmenter, FirstFrameTakesTheMotionOfItsSuccessor) {
  AddFrames(6);
  FrameRecord& second = segment->frames[1];
  second.motionSum = 7;
  second.motionSumRaw = 8;
  second.netMotion = 3;
  second.motionClass = kMotionUniform;
  Close(0, 5);
  const FrameRecord& head = Segment().frames[0];
  EXPECT_EQ(head.motionSum, 7);
  EXPECT_EQ(head.motionSumRaw, 8);
  EXPECT_EQ(head.netMotion, 3);
  EXPECT_EQ(head.motionClass, kMotionNone);

  Close(5, 5);  // a one-frame shot has no successor to copy from
  EXPECT_EQ(Segment().frames[5].motionSum, 0);
}

TEST_F(Segmenter, FlashTest) {
  struct Case {
    const char* name;
    int32_t before, flash, after;
    bool isFlash;
  };
  // The flash frame must exceed both neighbours by a ratio above 1.4. 150 against 120 is only
  // 1.25, so one bright side is not enough. Black neighbours must not break the ratio: 100 between
  // zeros is a flash, 0 between zeros is not.
  const Case cases[] = {
      {"brighter than both by 1.5", 100, 150, 100, true},
      {"ratio exactly 1.4", 100, 140, 100, false},
      {"brighter than one side only", 100, 150, 120, false},
      {"dark neighbours", 0, 100, 0, true},
      {"all dark", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeginSegment();
    AddFrames(4);
    AddFrames({c.before, c.flash, c.after});
    // The candidate is frame 5, the first of the second shot, compared with 4 and 6.
    Close(0, 4);
    Close(5, 6);
    const Bounds expected = c.isFlash ? Bounds{{0, 6, false}} : Bounds{{0, 4, false}, {5, 6, false}};
    EXPECT_EQ(Shots(Segment()), expected);
    EXPECT_EQ(Segment().shots[0].flashCount, c.isFlash ? 1 : 0);
  }
}

TEST_F(Segmenter, ShortShotsMergeIntoThePrecedingLongShot) {
  struct Case {
    const char* name;
    std::vector<int> lengths;  // the last one closes and may trigger the merge
    std::vector<int> expected;
  };
  // A shot under 30 frames is short, and only one above 30 can receive. The short ones wait until
  // a long shot closes: 40 + 5 + 7 = 52. In the third case the 5 reaches back past the 30, which
  // is absorbed too: 40 + 30 + 5 = 75. A short shot with no long one before it stays.
  const Case cases[] = {
      {"40 5 7 then 40", {40, 5, 7, 40}, {52, 40}},
      {"short first shot stays", {5, 40, 40}, {5, 40, 40}},
      {"30 is not long enough to receive", {40, 30, 5, 40}, {75, 40}},
      {"a shot of exactly 30 is not merged", {40, 30, 40}, {40, 30, 40}},
      {"short shots at the end stay", {40, 5, 7}, {40, 5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeginSegment();
    int32_t first = 0;
    for (int length : c.lengths) {
      AddFrames(length);
      Close(first, first + length - 1);
      first += length;
    }
    std::vector<int> lengths;
    int32_t expectedFirst = 0;
    for (const ShotRecord& shot : Segment().shots) {
      // Merging must leave neither gaps nor overlaps between shots.
      EXPECT_EQ(shot.firstFrame, expectedFirst);
      expectedFirst = shot.lastFrame + 1;
      lengths.push_back(shot.frameCount);
    }
    EXPECT_EQ(lengths, c.expected);
  }
}

TEST_F(Segmenter, MergedFlashesAreRebasedToTheReceivingShot) {
  AddFrames(40);
  Close(0, 39);
  AddFrames({100, 100, 150, 100, 100});  // 40..44, flash at 42
  Close(40, 41);
  Close(42, 43);
  // Continuing 40..41 after its flash leaves it short, so it merges into 0..39 at once.
  Close(44, 44);
  ASSERT_EQ(Shots(Segment()), (Bounds{{0, 44, false}}));
  ASSERT_EQ(Segment().shots[0].flashCount, 1);
  // The flash was at position 2 of the shot starting at 40; in the receiving shot, which starts at
  // 0, that is 40 + 2 = 42.
  EXPECT_EQ(Segment().shots[0].flashes[0], 42);
}

}  // namespace
