/*
 * Pins down the reset and ownership rules of the result records: what a store keeps when it is
 * cleared, and that a copied shot has storage of its own. The counters are checked beside the
 * containers because both must change together.
 */
#include <gtest/gtest.h>

#include "tarnwick/ResultModel.h"

namespace {

TEST(ResultStore, ConstructedEmptyWithoutSize) {
  ResultStore store;
  EXPECT_EQ(store.width, -1);
  EXPECT_EQ(store.height, -1);
  EXPECT_EQ(store.segmentCount, 0);
  EXPECT_TRUE(store.segments.empty());
  // A name that was never assigned is null, not an empty string, so readers must test for it.
  EXPECT_EQ(store.sourceName.c_str(), nullptr);
  EXPECT_EQ(store.sourceName.length(), 0u);
}

TEST(ResultStore, ClearDestroysSegmentsAndKeepsSourceAndGeometry) {
  ResultStore store;
  store.sourceName.Assign("clip.avi");
  store.duration = 12.5;
  store.frameRate = 25.0f;
  store.width = 352;
  store.height = 288;
  for (int i = 0; i < 5; ++i) {
    AnalysisResult* segment = store.AddSegment(i, i + 1);
    ASSERT_NE(segment, nullptr);
    segment->AddFrame(FrameRecord());
    ShotRecord shot;
    shot.AddFlash(3);
    segment->AddShot(std::move(shot));
  }
  EXPECT_EQ(store.segmentCount, 5);
  // Nonzero values make it visible that Clear resets these two.
  store.reserved1 = 7;
  store.reserved2 = 9;

  store.Clear();
  EXPECT_EQ(store.segmentCount, 0);
  EXPECT_TRUE(store.segments.empty());
  EXPECT_EQ(store.reserved1, 0);
  EXPECT_EQ(store.reserved2, 0);
  EXPECT_STREQ(store.sourceName.c_str(), "clip.avi");
  EXPECT_EQ(store.duration, 12.5);
  EXPECT_EQ(store.frameRate, 25.0f);
  EXPECT_EQ(store.width, 352);
  EXPECT_EQ(store.height, 288);

  // A segment added after Clear must start with empty counters, not those of an earlier one.
  AnalysisResult* again = store.AddSegment(7, 8);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->startTime, 7);
  EXPECT_EQ(again->frameCount, 0);
  EXPECT_EQ(again->shotCount, 0);
}

TEST(ShotRecord, CopyOwnsItsPositions) {
  ShotRecord shot;
  for (int32_t p : {2, 9, 14}) shot.AddFlash(p);
  shot.AddUnstable(4);
  ShotRecord copy = shot;
  // With shared storage this fourth flash could show up in the copy.
  shot.AddFlash(20);
  ASSERT_EQ(copy.flashCount, 3);
  ASSERT_EQ(copy.flashes.size(), 3);
  EXPECT_NE(copy.flashes.begin(), shot.flashes.begin());
  EXPECT_EQ(copy.flashes[2], 14);
  EXPECT_EQ(copy.unstableCount, 1);
  EXPECT_EQ(copy.unstableFrames.size(), 1);
}

}  // namespace
