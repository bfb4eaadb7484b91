/*
 * Checks that cascade text is read number for number, that text the search could not evaluate is
 * refused, and that the shared cascade is handed out as one object. The built-in text goes through
 * ReadHaarCascade in two tests, once against a few known values and once against OpenCV's
 * FileStorage, walked in step with the result. TinyCascade writes a small readable text whose
 * parts a test can replace, so that a refusal can be traced to one change. The last tests use
 * FrontalFaceCascade(), whose result is kept for the process, so what they exercise depends on
 * which tests ran before them.
 */
#include "faces/HaarCascade.h"

#include <gtest/gtest.h>

#include <string>

#include <opencv2/core.hpp>

#include "faces/FrontalFaceCascade.h"
#include "tests/support/FailingAllocation.h"

namespace {

TEST(HaarCascade, ReadsTheBuiltInCascadeAsStored) {
  HaarCascade cascade;
  ASSERT_TRUE(ReadHaarCascade(FrontalFaceCascadeText(), cascade));
  EXPECT_EQ(cascade.windowWidth, 24);
  EXPECT_EQ(cascade.windowHeight, 24);
  // An assertion rather than an expectation, because the stages are indexed below and a short list
  // would be read past its end.
  ASSERT_EQ(cascade.stages.size(), 25u);
  EXPECT_EQ(cascade.stumps.size(), 2913u);
  EXPECT_EQ(cascade.features.size(), 2913u);
  // The first stage and its first stump as the text has them; the stage threshold is
  // lowered by 1e-5 in single precision.
  EXPECT_EQ(cascade.stages[0].first, 0);
  EXPECT_EQ(cascade.stages[0].count, 9);
  EXPECT_EQ(cascade.stages[0].threshold, static_cast<float>(-5.0425500869750977) - 1e-5f);
  // Stages own consecutive runs of one stump list: the first takes stumps 0 to 8, so the second
  // begins at 9.
  EXPECT_EQ(cascade.stages[1].first, 9);
  const HaarStump& stump = cascade.stumps[0];
  EXPECT_EQ(stump.feature, 0);
  EXPECT_EQ(stump.threshold, static_cast<float>(-3.1511999666690826e-02));
  EXPECT_EQ(stump.left, static_cast<float>(2.0875380039215088));
  EXPECT_EQ(stump.right, static_cast<float>(-2.2172100543975830));
  const HaarFeature& feature = cascade.features[0];
  EXPECT_EQ(feature.rects[0].x, 6);
  EXPECT_EQ(feature.rects[0].width, 12);
  EXPECT_EQ(feature.rects[0].weight, -1.0f);
  EXPECT_EQ(feature.rects[1].weight, 3.0f);
  // A feature has room for three rectangles; a weight of zero marks the third as not used.
  EXPECT_EQ(feature.rects[2].weight, 0.0f);
}

// Every number of the built-in cascade as OpenCV's own reader of stored data has it (to
// float through double), read here with it, against the cascade's reader.
TEST(HaarCascade, ReadsEveryNumberAsOpenCvReadsIt) {
  HaarCascade cascade;
  ASSERT_TRUE(ReadHaarCascade(FrontalFaceCascadeText(), cascade));
  const cv::FileStorage file(std::string(FrontalFaceCascadeText()), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  const cv::FileNode root = file.getFirstTopLevelNode();
  EXPECT_EQ(cascade.windowWidth, static_cast<int>(root["width"]));
  EXPECT_EQ(cascade.windowHeight, static_cast<int>(root["height"]));
  // Both counters run over the whole cascade. The stump counter is not reset between stages, so at
  // the top of a stage it equals the index of that stage's first stump.
  std::size_t stage = 0, stump = 0;
  for (const cv::FileNode s : root["stages"]) {
    ASSERT_LT(stage, cascade.stages.size());
    EXPECT_EQ(cascade.stages[stage].threshold, static_cast<float>(s["stageThreshold"]) - 1e-5f) << stage;
    // Has to be compared before the inner loop moves the stump counter on.
    EXPECT_EQ(cascade.stages[stage].first, static_cast<int32_t>(stump));
    EXPECT_EQ(cascade.stages[stage].count, static_cast<int32_t>(s["weakClassifiers"].size()));
    for (const cv::FileNode weak : s["weakClassifiers"]) {
      ASSERT_LT(stump, cascade.stumps.size());
      // The counter moves on here, so the number printed by a failure below is one more than the
      // index of the stump.
      const HaarStump& read = cascade.stumps[stump++];
      // Of a stump's four node numbers the third is the feature index and the fourth the
      // threshold.
      EXPECT_EQ(read.feature, static_cast<int>(weak["internalNodes"][2])) << stump;
      EXPECT_EQ(read.threshold, static_cast<float>(weak["internalNodes"][3])) << stump;
      EXPECT_EQ(read.left, static_cast<float>(weak["leafValues"][0])) << stump;
      EXPECT_EQ(read.right, static_cast<float>(weak["leafValues"][1])) << stump;
    }
    ++stage;
  }
  // The loops only show that OpenCV's entries are all in the cascade; the totals show that the
  // cascade has no more than those.
  EXPECT_EQ(stage, cascade.stages.size());
  EXPECT_EQ(stump, cascade.stumps.size());
  std::size_t feature = 0;
  for (const cv::FileNode f : root["features"]) {
    ASSERT_LT(feature, cascade.features.size());
    int r = 0;
    for (const cv::FileNode rect : f["rects"]) {
      const HaarRect& read = cascade.features[feature].rects[r++];
      const std::vector<int> expected = {static_cast<int>(rect[0]), static_cast<int>(rect[1]),
                                         static_cast<int>(rect[2]), static_cast<int>(rect[3])};
      EXPECT_EQ((std::vector<int>{read.x, read.y, read.width, read.height}), expected) << feature;
      EXPECT_EQ(read.weight, static_cast<float>(rect[4])) << feature;
    }
    // Continues from the last rectangle the text gave: a feature with two leaves r at 2, so slot 2
    // must have weight zero.
    for (; r < 3; ++r) EXPECT_EQ(cascade.features[feature].rects[r].weight, 0.0f) << feature;
    ++feature;
  }
  EXPECT_EQ(feature, cascade.features.size());
}

// A one-stage cascade with one stump, its parts replaceable.
struct TinyCascade {
  std::string featureType = "HAAR";
  std::string size = "<height>24</height><width>24</width>";
  std::string maxCatCount = "0";
  // The stump tests feature 0 against -0.5. The feature list below has a single entry, so 0 is the
  // only index that names one.
  std::string nodes = "0 -1 0 -0.5";
  std::string leaves = "1. -1.";
  // Each entry is x, y, width, height and weight. The first covers the whole 24 x 24 window and
  // the second its upper half.
  std::string rects = "<_>0 0 24 24 -1.</_><_>0 0 24 12 2.</_>";
  std::string tilted = "0";

  // Builds the text afresh from the current parts, so changes made to the fields before the call
  // take effect. The parts are inserted as they are, without escaping, which lets a case break the
  // markup itself.
  std::string Text() const {
    return "<?xml version=\"1.0\"?><opencv_storage><cascade><stageType>BOOST</stageType>"
           "<featureType>" + featureType + "</featureType>" + size +
           "<featureParams><maxCatCount>" + maxCatCount + "</maxCatCount></featureParams>"
           "<stages><_><stageThreshold>-1.</stageThreshold><weakClassifiers><_>"
           "<internalNodes>" + nodes + "</internalNodes><leafValues>" + leaves + "</leafValues>"
           "</_></weakClassifiers></_></stages>"
           "<features><_><rects>" + rects + "</rects><tilted>" + tilted + "</tilted></_></features>"
           "</cascade></opencv_storage>";
  }
};

// Shows that the unchanged text is accepted. The refusals in the next test rest on this, since
// otherwise they could come from a mistake in the text and not from the change.
TEST(HaarCascade, ReadsAStumpCascade) {
  HaarCascade cascade;
  ASSERT_TRUE(ReadHaarCascade(TinyCascade().Text(), cascade));
  ASSERT_EQ(cascade.stumps.size(), 1u);
  // -0.5 has an exact float value, so comparing for equality is sound.
  EXPECT_EQ(cascade.stumps[0].threshold, -0.5f);
  EXPECT_EQ(cascade.features[0].rects[1].height, 12);
}

TEST(HaarCascade, RefusesWhatTheSearchCannotEvaluate) {
  struct Case {
    const char* name;
    void (*change)(TinyCascade&);
  };
  // Several cases sit just past a limit. With x 1 and width 24 a rectangle ends at 25 in a window
  // of 24, and feature index 1 is one past the only feature. The split tree has eight node numbers
  // where a stump has four.
  const Case cases[] = {
      {"not XML", [](TinyCascade& c) { c.size = "<height>24"; }},
      {"window in a real number", [](TinyCascade& c) { c.size = "<height>24.</height><width>24</width>"; }},
      {"whole number with a leading zero", [](TinyCascade& c) { c.nodes = "0 -1 00 -0.5"; }},
      {"threshold not a number", [](TinyCascade& c) { c.nodes = "0 -1 0 x"; }},
      {"infinite threshold", [](TinyCascade& c) { c.nodes = "0 -1 0 inf"; }},
      {"LBP features", [](TinyCascade& c) { c.featureType = "LBP"; }},
      {"categorical features", [](TinyCascade& c) { c.maxCatCount = "256"; }},
      {"window too small", [](TinyCascade& c) { c.size = "<height>2</height><width>24</width>"; }},
      {"window too large", [](TinyCascade& c) { c.size = "<height>24</height><width>129</width>"; }},
      {"tree of two splits", [](TinyCascade& c) { c.nodes = "1 -1 0 -0.5 0 -2 0 0.5"; }},
      {"three leaves", [](TinyCascade& c) { c.leaves = "1. -1. 0."; }},
      {"stump naming no feature", [](TinyCascade& c) { c.nodes = "0 -1 1 -0.5"; }},
      {"negative feature index", [](TinyCascade& c) { c.nodes = "0 -1 -1 -0.5"; }},
      {"tilted feature", [](TinyCascade& c) { c.tilted = "1"; }},
      {"four rectangles", [](TinyCascade& c) { c.rects += "<_>0 0 1 1 1.</_><_>0 0 1 1 1.</_>"; }},
      {"rectangle past the window", [](TinyCascade& c) { c.rects = "<_>1 0 24 24 -1.</_><_>0 0 24 12 2.</_>"; }},
      {"negative width", [](TinyCascade& c) { c.rects = "<_>10 0 -5 24 -1.</_><_>0 0 24 12 2.</_>"; }},
      {"rectangle of four numbers", [](TinyCascade& c) { c.rects = "<_>0 0 24 24</_>"; }},
  };
  for (const Case& c : cases) {
    TinyCascade tiny;
    c.change(tiny);
    HaarCascade cascade;
    // A marker value: a refused reading must leave the caller's cascade as it was, so the 7 has to
    // survive and no stage may have been added.
    cascade.windowWidth = 7;
    EXPECT_FALSE(ReadHaarCascade(tiny.Text(), cascade)) << c.name;
    EXPECT_EQ(cascade.windowWidth, 7) << c.name;
    EXPECT_TRUE(cascade.stages.empty()) << c.name;
  }
}

TEST(FrontalFaceCascade, IsReadOnceAndShared) {
  const HaarCascade* cascade = FrontalFaceCascade();
  ASSERT_NE(cascade, nullptr);
  // The same address on a second call means that the first reading is kept and not repeated.
  EXPECT_EQ(FrontalFaceCascade(), cascade);
  EXPECT_EQ(cascade->stages.size(), 25u);
}

// A first reading that runs out of memory leaves the cascade to the next caller, which reads
// it; a process that had been short of memory once would otherwise find no face ever after.
// (A process whose cascade an earlier test read needs no memory for it.)
TEST(FrontalFaceCascade, AReadingShortOfMemoryIsTriedAgain) {
  testsupport::FailAllocationsAfter(0);
  const HaarCascade* starved = FrontalFaceCascade();
  // Noted while allocations still fail, so that it tells about the call just made.
  const bool read = !testsupport::AllocationFailed();
  // Allocations are allowed again before anything is checked, because reporting a failed check
  // needs memory itself.
  testsupport::AllowAllocations();
  // Two outcomes are right: no allocation was refused and there is a cascade, or one was refused
  // and the result is null.
  EXPECT_EQ(starved != nullptr, read);
  const HaarCascade* cascade = FrontalFaceCascade();
  ASSERT_NE(cascade, nullptr);
  EXPECT_EQ(cascade->stages.size(), 25u);
}

}  // namespace
