/*
 * Checks the pass that refines a segment after its frames and shots are in place, rewriting the
 * records where they lie. Each test builds a segment with MakeSegment, sets the few fields it
 * needs, calls RunPostAnalysis and compares the records with values worked out by hand. The steps
 * depend on one another: unstable marks limit where face measures spread, and the clamped and
 * scaled measures enter the score. A case therefore leaves every field it does not study at its
 * default.
 */
#include "engine/PostAnalysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Frames = std::vector<int32_t>;

// 160 x 120 pixels: the largest concentration is 600^2 x 31.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// A segment of n zero frames cut into shots that begin at the given frames.
AnalysisResult MakeSegment(int32_t n, const Frames& shotStarts = {0}) {
  AnalysisResult segment(0, 0);
  for (int32_t i = 0; i < n; ++i) segment.AddFrame(FrameRecord());
  for (size_t s = 0; s < shotStarts.size(); ++s) {
    ShotRecord shot;
    shot.firstFrame = shotStarts[s];
    // A shot ends one frame before the next begins and the last one takes the rest:
    // MakeSegment(20, {0, 10}) gives 0..9 and 10..19. The starts must ascend, or a frame count
    // falls to zero or below.
    shot.lastFrame = s + 1 < shotStarts.size() ? shotStarts[s + 1] - 1 : n - 1;
    shot.frameCount = shot.lastFrame - shot.firstFrame + 1;
    segment.AddShot(std::move(shot));
  }
  return segment;
}

// Returns the indices of all matching frames, so that one comparison reveals missing frames as
// well as surplus ones.
template <class Predicate>
Frames FramesWhere(const AnalysisResult& segment, Predicate keep) {
  Frames found;
  for (int32_t i = 0; i < segment.frames.size(); ++i) {
    if (keep(segment.frames[i])) found.push_back(i);
  }
  return found;
}

// Both ends belong to the range, as with a shot's firstFrame and lastFrame; it is empty when from
// exceeds to.
Frames Range(int32_t from, int32_t to) {
  Frames frames;
  for (int32_t i = from; i <= to; ++i) frames.push_back(i);
  return frames;
}

// The positions count from the shot's first frame, so they equal segment indices only for a shot
// that starts at 0.
Frames UnstableList(const ShotRecord& shot) {
  return Frames(shot.unstableFrames.begin(), shot.unstableFrames.end());
}

TEST(PostAnalysis, BridgesShortUnstableGaps) {
  struct Case {
    int32_t n;
    Frames unstable;
    Frames expected;
  };
  // From an unstable frame the scan looks a few frames ahead for a partner and marks what lies
  // between: 5 and 8, three apart, become 5..8, while 0 and 5 stay separate.
  const Case cases[] = {
      // 8 closes the gap and is not examined itself: the scan resumes at 9, so 10 stays alone.
      {12, {5, 8, 10}, {5, 6, 7, 8, 10}},
      // 2 is the partner of 0; the scan resumes at 3 and 4 finds none.
      {10, {0, 2, 4}, {0, 1, 2, 4}},
      // 5 lies outside the window of 0; the scan resumes at 6.
      {10, {0, 5, 7}, {0, 5, 7}},
      // The window of the last frames ends at the last frame.
      {10, {6, 9}, {6, 7, 8, 9}},
      {10, {8}, {8}},
  };
  for (const Case& c : cases) {
    AnalysisResult segment = MakeSegment(c.n);
    for (const int32_t f : c.unstable) segment.frames[f].isUnstable = 1;
    RunPostAnalysis(segment, kWidth, kHeight);
    EXPECT_EQ(FramesWhere(segment, [](const FrameRecord& f) { return f.isUnstable; }), c.expected)
        << "first unstable frame " << c.unstable[0];
    EXPECT_EQ(UnstableList(segment.shots[0]), c.expected);
    EXPECT_EQ(segment.shots[0].unstableCount, static_cast<int32_t>(c.expected.size()));
  }
}

TEST(PostAnalysis, ListsUnstableFramesPerShotRelativeToItsStartOnEveryRun) {
  AnalysisResult segment = MakeSegment(20, {0, 10});
  for (const int32_t f : {3, 12, 13}) segment.frames[f].isUnstable = 1;
  // The second run meets lists that are already filled. They must be rebuilt, not extended, or the
  // second shot would read {2, 3, 2, 3}. Frames 12 and 13 are listed as 2 and 3 because that shot
  // starts at 10.
  for (int run = 0; run < 2; ++run) {
    RunPostAnalysis(segment, kWidth, kHeight);
    EXPECT_EQ(UnstableList(segment.shots[0]), Frames({3}));
    EXPECT_EQ(UnstableList(segment.shots[1]), Frames({2, 3}));
    EXPECT_EQ(segment.shots[1].unstableCount, 2);
  }
}

TEST(PostAnalysis, DemotesIsolatedScatteredMotionAndWidensRunsWithinShots) {
  struct Case {
    const char* what;
    int32_t n;
    Frames shotStarts;
    Frames scattered;
    Frames expectedScattered;
    Frames expectedUniform;
  };
  // A scattered frame needs another one at most 16 frames away, or it is demoted to uniform
  // motion. Those that stay widen by 12 frames to each side: 20 and 36 cover 20 - 12 = 8 to 36 +
  // 12 = 48.
  const Case cases[] = {
      {"alone", 60, {0}, {30}, {}, {30}},
      {"16 apart", 60, {0}, {20, 36}, Range(8, 48), {}},
      {"17 apart", 60, {0}, {20, 37}, {}, {20, 37}},
      {"two within a shot", 250, {0, 50, 201}, {100, 110}, Range(88, 122), {}},
      {"chained", 250, {0, 50, 201}, {100, 110, 122}, Range(88, 134), {}},
      {"clipped to the shot", 250, {0, 50, 201}, {52, 60, 195, 198},
       [] {
         // Both pairs run into the limits of the shot 50..200: 52 - 12 = 40 is raised to 50, and
         // 198 + 12 = 210 is lowered to 200.
         Frames f = Range(50, 72);
         for (int32_t i : Range(183, 200)) f.push_back(i);
         return f;
       }(),
       {}},
      // Isolation looks across shots; widening does not.
      {"neighbours in two shots", 250, {0, 50, 201}, {45, 55}, Range(33, 67), {}},
  };
  for (const Case& c : cases) {
    AnalysisResult segment = MakeSegment(c.n, c.shotStarts);
    for (const int32_t f : c.scattered) segment.frames[f].motionClass = kMotionScattered;
    RunPostAnalysis(segment, kWidth, kHeight);
    // Plain numbers instead of the constants also pin the stored values: 2 for scattered, 1 for
    // uniform.
    EXPECT_EQ(FramesWhere(segment, [](const FrameRecord& f) { return f.motionClass == 2; }),
              c.expectedScattered)
        << c.what;
    EXPECT_EQ(FramesWhere(segment, [](const FrameRecord& f) { return f.motionClass == 1; }),
              c.expectedUniform)
        << c.what;
  }
}

TEST(PostAnalysis, SpreadsFaceMeasuresToStableUnmeasuredNeighbours) {
  struct Span {
    int32_t from, to;
    float value;  // before scaling
  };
  struct Case {
    const char* what;
    Frames shotStarts;
    std::vector<std::pair<int32_t, float>> faces;
    Frames unstable;
    std::vector<Span> expected;
  };
  // A face measure fills the ten frames before it and the nine after it, so 40 covers 30..49. It
  // spreads only from frames 11 to 89 of these 100; at 10 or 90 it stays alone. Frames that are
  // unstable or have a measure of their own are skipped, not treated as a barrier.
  const Case cases[] = {
      {"middle", {0}, {{40, 0.5f}}, {}, {{30, 49, 0.5f}}},
      {"too near the start", {0}, {{10, 0.5f}}, {}, {{10, 10, 0.5f}}},
      {"too near the end", {0}, {{90, 0.5f}}, {}, {{90, 90, 0.5f}}},
      {"just inside", {0}, {{11, 0.5f}, {89, 0.25f}}, {}, {{1, 20, 0.5f}, {79, 98, 0.25f}}},
      {"unstable frames keep 0", {0}, {{40, 0.5f}}, {35},
       {{30, 34, 0.5f}, {36, 49, 0.5f}}},
      {"measured frames keep theirs", {0}, {{40, 0.5f}, {45, 0.25f}}, {},
       {{30, 44, 0.5f}, {45, 45, 0.25f}, {46, 49, 0.5f}, {50, 54, 0.25f}}},
      // Frames 45..49, filled by the first shot, spread again when the second collects them.
      {"into the next shot", {0, 45}, {{40, 0.5f}}, {}, {{30, 58, 0.5f}}},
  };
  // In the two-shot case frame 40 first fills up to 49; the second shot then takes 49 as a source
  // and reaches 49 + 9 = 58.
  for (const Case& c : cases) {
    AnalysisResult segment = MakeSegment(100, c.shotStarts);
    for (const auto& [f, value] : c.faces) segment.frames[f].faceAreaRatio = value;
    for (const int32_t f : c.unstable) segment.frames[f].isUnstable = 1;
    RunPostAnalysis(segment, kWidth, kHeight);
    std::vector<float> expected(100, 0.0f);
    for (const Span& s : c.expected) {
      // 0.5, 0.25 and their products with 50000 are exact in a float, so the check below can ask
      // for equality.
      for (int32_t f = s.from; f <= s.to; ++f) expected[f] = s.value * 50000.0f;
    }
    for (int32_t f = 0; f < 100; ++f) {
      EXPECT_EQ(segment.frames[f].faceAreaRatio, expected[f]) << c.what << ", frame " << f;
    }
  }
}

TEST(PostAnalysis, NormalisesConcentrationAgainstTheLargestPossibleForTheSize) {
  struct Case {
    int32_t width, height, concentration, expected;
  };
  // The result is concentration x 50000 / largest, truncated, where the largest is (pixels / 32)^2
  // x 31. For 160 x 120 half of 11160000 gives 25000. For 1920 x 1080 the input is 1/62 of the
  // largest, and 50000 / 62 = 806.45 becomes 806. With 5 x 6 pixels, 30 / 32 is 0 and the division
  // must not take place.
  const Case cases[] = {
      {160, 120, 5580000, 25000},
      {160, 120, 11160000, 50000},
      // The largest concentration, 64800^2 x 31, is beyond 32 bits.
      {1920, 1080, 2099520000, 806},
      // Fewer than 32 pixels: no concentration is possible.
      {5, 6, 1000, 0},
  };
  for (const Case& c : cases) {
    AnalysisResult segment = MakeSegment(1);
    segment.frames[0].histogramConcentration = c.concentration;
    RunPostAnalysis(segment, c.width, c.height);
    EXPECT_EQ(segment.frames[0].histogramConcentration, c.expected) << c.width << " x " << c.height;
  }
}

TEST(PostAnalysis, ClampsMotionScalesFacesAndKeepsTheRawMeasures) {
  AnalysisResult segment = MakeSegment(2);
  // Only motionSum is capped at 50000; the raw sum must survive so that the measured amount is not
  // lost. 49999 lies just below the cap and stays.
  segment.frames[0].motionSum = segment.frames[0].motionSumRaw = 70000;
  segment.frames[0].netMotion = 12;
  segment.frames[1].motionSum = 49999;
  segment.frames[1].faceAreaRatio = 0.25f;
  RunPostAnalysis(segment, kWidth, kHeight);
  EXPECT_EQ(segment.frames[0].motionSum, 50000);
  EXPECT_EQ(segment.frames[0].motionSumRaw, 70000);
  EXPECT_EQ(segment.frames[0].netMotion, 12);
  EXPECT_EQ(segment.frames[1].motionSum, 49999);
  EXPECT_EQ(segment.frames[1].faceAreaRatio, 12500.0f);
}

TEST(PostAnalysis, ScoresEachFrameAgainstItsShot) {
  struct Frame {
    int32_t meanLuma, concentration, motionSum, motionClass;
    float face;
    float score;
  };
  // Too few frames for faces to spread; the two scattered frames keep each other.
  const Frame frames[] = {
      // Brightest, with the shot's largest concentration and motion, scattered, no face.
      {255, 11160000, 80000, 2, 0.0f, 2.0f},
      {0, 0, 0, 2, 0.0f, 1.0f},
      // Still with the shot's largest face; its concentration, half the segment's largest,
      // is the shot's largest.
      {51, 5580000, 12500, 0, 0.02f, 0.2f * 1.2f + 0.8f + 0.6f * 0.25f},
      {0, 0, 50000, 1, 0.01f, 0.6f},
      {0, 0, 0, 1, 0.0f, 0.8f},
      {0, 0, 0, 0, 0.0f, 0.0f},
      // A shot without faces and without motion.
      {0, 0, 0, 1, 0.0f, 0.8f},
      {255, 0, 0, 0, 0.0f, 0.2f},
      {0, 0, 0, 1, 0.0f, 0.8f},
  };
  // The expected scores add 0.2 x luma / 255, 0.2 x concentration and 0.6 x motion, the last two
  // relative to the shot's largest, and a part that depends on class and face. Frame 0 gets 0.2 +
  // 0.2 + 0.6 + 1.0 for scattered = 2.0. Frame 4, uniform without a face, gets 0.8, but frame 3,
  // uniform with one, has only the 0.6 of its motion. Shot 6..8 has a largest motion of 0, which
  // must not spoil the quotient.
  AnalysisResult segment = MakeSegment(9, {0, 2, 6});
  for (int32_t i = 0; i < 9; ++i) {
    FrameRecord& r = segment.frames[i];
    r.meanLuma = frames[i].meanLuma;
    r.histogramConcentration = frames[i].concentration;
    r.motionSum = frames[i].motionSum;
    r.motionClass = frames[i].motionClass;
    r.faceAreaRatio = frames[i].face;
  }
  RunPostAnalysis(segment, kWidth, kHeight);
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_NEAR(segment.frames[i].score, frames[i].score, 1e-6) << "frame " << i;
  }
}

}  // namespace
