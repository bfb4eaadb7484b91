// The search's arithmetic, held to OpenCV's to the last bit. A cascade of one stump accepts
// a window exactly when its feature value lies below the stump's threshold; with the
// threshold set to the value the search computes, and then to the next float above it,
// OpenCV's verdicts on that window show whether its value is the very same float. A stage
// whose leaves cancel shows that its sum is kept in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "faces/CascadeSearch.h"
#include "faces/CascadeWindow.h"
#include "faces/FrontalFaceCascade.h"
#include "tests/faces/OpenCvCascade.h"

namespace {

std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

struct Stump {
  float threshold, left, right;
};

// A 24 x 24 cascade of one stage of stumps on one feature.
std::string Cascade(const HaarFeature& feature, const std::vector<Stump>& stumps, float stageThreshold) {
  std::string text =
      "<?xml version=\"1.0\"?><opencv_storage><cascade><stageType>BOOST</stageType><featureType>HAAR</featureType>"
      "<height>24</height><width>24</width><featureParams><maxCatCount>0</maxCatCount></featureParams>"
      "<stages><_><stageThreshold>" + Exact(stageThreshold) + "</stageThreshold><weakClassifiers>";
  for (const Stump& s : stumps) {
    text += "<_><internalNodes>0 -1 0 " + Exact(s.threshold) + "</internalNodes><leafValues>" + Exact(s.left) + " " +
            Exact(s.right) + "</leafValues></_>";
  }
  text += "</weakClassifiers></_></stages><features><_><rects>";
  for (const HaarRect& r : feature.rects) {
    if (r.weight == 0.0f) continue;
    text += "<_>" + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
            std::to_string(r.height) + " " + Exact(r.weight) + "</_>";
  }
  return text + "</rects></_></features></cascade></opencv_storage>";
}

// Whether OpenCV and every kernel set accept the picture's one window, when they agree.
::testing::AssertionResult Accepted(const std::string& text, const cv::Mat& window, bool& accepted) {
  OpenCvCascade openCv(text);
  accepted = !openCv.Find(window, 0).empty();
  HaarCascade cascade;
  if (!ReadHaarCascade(text, cascade)) return ::testing::AssertionFailure() << "the cascade is not read";
  for (const CascadeKernels& kernels : KernelSets()) {
    CascadeSearch search;
    if (!search.Prepare(cascade, {2.0, 0, cv::Size(24, 24)}, 24, 24, kernels)) return ::testing::AssertionFailure() << "no search";
    std::vector<cv::Rect> found;
    search.Find(window, found);
    if (found.empty() == accepted) {
      return ::testing::AssertionFailure() << kernels.name << (accepted ? " rejects" : " accepts") << " the window";
    }
  }
  return ::testing::AssertionSuccess();
}

class OneWindow : public testing::Test {
 protected:
  // Random 24 x 24 crops of a photograph that are not too even to be searched, with the
  // variance factor the search computes for them.
  void SetUp() override {
    const cv::Mat photo = cv::imread(std::string(SAMPLE_PHOTOS) + "/astronaut.png", cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(photo.empty());
    std::mt19937 random(seed_);
    while (windows_.size() < 60) {
      const cv::Rect crop(random() % (photo.cols - 24), random() % (photo.rows - 24), 24, 24);
      Window w{photo(crop).clone(), {}, {}};
      cv::integral(w.picture, w.sum, w.squares, cv::noArray(), CV_32S, CV_32S);
      w.factor = cascade_window::VarianceFactor(w.sum.ptr<int32_t>(), w.squares.ptr<int32_t>(), Plan());
      if (w.factor != 0.0f) windows_.push_back(w);
    }
  }

  const CascadePlan& Plan() {
    if (plan_.stumps.empty()) CompileCascadePlan(*FrontalFaceCascade(), {25, false, 0}, plan_);
    return plan_;
  }

  struct Window {
    cv::Mat picture, sum, squares;
    float factor = 0;
  };
  const unsigned seed_ = std::random_device()();
  std::vector<Window> windows_;
  CascadePlan plan_;
};

TEST_F(OneWindow, FeatureValuesAreOpenCvsToTheLastBit) {
  const HaarCascade& builtIn = *FrontalFaceCascade();
  std::mt19937 random(seed_);
  int threeRects = 0;
  for (const Window& w : windows_) {
    for (int i = 0; i < 8; ++i) {
      const std::size_t stump = random() % builtIn.stumps.size();
      const StumpPlan& compiled = Plan().stumps[stump];
      threeRects += compiled.rects == 3;
      const float value = cascade_window::FeatureValue(w.sum.ptr<int32_t>(), compiled, w.factor);
      const HaarFeature& feature = builtIn.features[builtIn.stumps[stump].feature];
      bool accepted = true;
      // Below the threshold: the left leaf, +1, and the stage passes; the right one fails it.
      ASSERT_TRUE(Accepted(Cascade(feature, {{value, 1, -1}}, 0), w.picture, accepted)) << "seed " << seed_;
      EXPECT_FALSE(accepted) << "OpenCV's value lies below " << value << ", seed " << seed_;
      ASSERT_TRUE(Accepted(Cascade(feature, {{std::nextafter(value, INFINITY), 1, -1}}, 0), w.picture, accepted));
      EXPECT_TRUE(accepted) << "OpenCV's value lies above " << value << ", seed " << seed_;
    }
  }
  EXPECT_GT(threeRects, 0);
}

TEST_F(OneWindow, StageSumsKeepWhatSinglePrecisionLoses) {
  // 1 + 1e-8 - 1 is 1e-8 in double precision and 0 in single. The stored stage threshold,
  // lowered by 1e-5 as every stage threshold is, lies halfway.
  const HaarFeature& feature = FrontalFaceCascade()->features[0];
  const float always = 1e30f;  // every window's value lies below
  const std::vector<Stump> stumps = {{always, 1.0f, 0}, {always, 1e-8f, 0}, {always, -1.0f, 0}};
  const float halfway = 1e-5f + 5e-9f;
  bool accepted = false;
  ASSERT_TRUE(Accepted(Cascade(feature, stumps, halfway), windows_[0].picture, accepted));
  EXPECT_TRUE(accepted);
  ASSERT_TRUE(Accepted(Cascade(feature, stumps, 1e-5f + 2e-8f), windows_[0].picture, accepted));
  EXPECT_FALSE(accepted);
}

}  // namespace
