// The search must find exactly the rectangles of OpenCV's own cascade search with the
// built-in cascade: the accepted windows themselves (no grouping) and the faces (three
// neighbours), with every kernel set this processor can run, on photographs, a mosaic of
// face photographs, pictures of odd sizes and the sampled frames of clips.
#include "faces/CascadeSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "faces/FrontalFaceCascade.h"
#include "tests/faces/OpenCvCascade.h"
#include "tests/filter/TestClip.h"
#include "tests/host/TestMedia.h"

namespace {

const std::string kPhotos = SAMPLE_PHOTOS;

class SameAsOpenCv : public testing::Test {
 protected:
  // Returns the faces OpenCV finds, after checking that every kernel set finds the same
  // windows and faces.
  std::vector<cv::Rect> Check(const cv::Mat& grey, const std::string& what) {
    return Check(openCv_, *FrontalFaceCascade(), grey, what);
  }

  std::vector<cv::Rect> Check(OpenCvCascade& openCv, const HaarCascade& cascade, const cv::Mat& grey,
                              const std::string& what) {
    std::vector<cv::Rect> faces;
    for (const int minNeighbours : {0, 3}) {
      const std::vector<cv::Rect> expected = openCv.Find(grey, minNeighbours);
      for (const CascadeKernels& kernels : kernelSets_) {
        CascadeSearch search;
        if (!search.Prepare(cascade, {2.0, minNeighbours, cv::Size(24, 24)}, grey.cols, grey.rows, kernels)) {
          ADD_FAILURE() << what << ": the search could not be prepared";
          continue;
        }
        std::vector<cv::Rect> found;
        search.Find(grey, found);
        EXPECT_EQ(found, expected) << what << ", " << grey.cols << " x " << grey.rows << ", " << kernels.name
                                   << ", neighbours " << minNeighbours;
      }
      if (minNeighbours != 0) faces = expected;
    }
    return faces;
  }

  static cv::Mat Grey(const std::string& name) {
    cv::Mat grey = cv::imread(kPhotos + "/" + name, cv::IMREAD_GRAYSCALE);
    EXPECT_FALSE(grey.empty()) << name;
    return grey;
  }

  OpenCvCascade openCv_{FrontalFaceCascadeText()};
  std::vector<CascadeKernels> kernelSets_ = KernelSets();
};

// Crops of random place and size, shrunk or enlarged at random, of the sample photographs:
// faces, textures, text and even areas.
TEST_F(SameAsOpenCv, OnRandomCropsOfPhotographs) {
  const char* names[] = {"astronaut.png", "camera.png", "coffee.png", "chelsea.png",   "rocket.jpg",
                         "motorcycle_left.png", "coins.png", "page.png", "brick.png", "hubble_deep_field.jpg"};
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  std::size_t faces = 0;
  for (int i = 0; i < 250; ++i) {
    const std::string name = names[i % std::size(names)];
    const cv::Mat photo = Grey(name);
    ASSERT_FALSE(photo.empty());
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const cv::Rect crop(0, 0, between(16, photo.cols), between(16, photo.rows));
    const cv::Rect placed = crop + cv::Point(between(0, photo.cols - crop.width), between(0, photo.rows - crop.height));
    const double scale = std::uniform_real_distribution<double>(0.3, 1.6)(random);
    cv::Mat picture;
    cv::resize(photo(placed), picture, cv::Size(std::max(1, int(crop.width * scale)), std::max(1, int(crop.height * scale))));
    faces += Check(picture, name + " crop " + std::to_string(i) + ", seed " + std::to_string(seed)).size();
  }
  EXPECT_GT(faces, 0u) << "the crops should show faces too";
}

// Sizes at the edges of the pyramid: smaller than the window, just the window, odd sizes
// whose halves round to even, and sizes where the last rows fall outside the stripes.
TEST_F(SameAsOpenCv, AtTheEdgesOfThePyramid) {
  const cv::Mat photo = Grey("astronaut.png");
  const cv::Size sizes[] = {{23, 23}, {24, 24}, {23, 100}, {100, 23}, {25, 25},   {24, 100}, {47, 47},
                            {48, 48}, {49, 49}, {97, 55},  {95, 97},  {193, 75}, {961, 541}, {330, 65}};
  for (const cv::Size size : sizes) {
    cv::Mat picture;
    cv::resize(photo, picture, size, 0, 0, cv::INTER_AREA);
    Check(picture, "astronaut");
  }
  // Rows of the first layer are searched in as many stripes as its rows have blocks of 32
  // window positions: with an odd number of rows and every second row searched, the last
  // row can fall outside the stripes. A window accepted there in a taller crop is not
  // searched in a crop where it lies on that last row.
  bool outside = false;
  for (int side = 96; side <= 192 && !outside; side += 16) {
    cv::Mat portrait;
    cv::resize(photo, portrait, cv::Size(side, side), 0, 0, cv::INTER_AREA);
    for (const cv::Rect& window : openCv_.Find(portrait, 0)) {
      if (window.width != 24 || window.x < 10 || window.y < 20 || window.x + 30 > side || window.y + 26 > side) continue;
      const cv::Rect taller(window.x - 10, window.y - 20, 40, 46);
      const std::vector<cv::Rect> found = openCv_.Find(portrait(taller).clone(), 0);
      if (std::find(found.begin(), found.end(), cv::Rect(10, 20, 24, 24)) == found.end()) continue;
      const cv::Mat shorter = portrait(taller - cv::Size(0, 2)).clone();
      const std::vector<cv::Rect> expected = openCv_.Find(shorter, 0);
      EXPECT_EQ(std::find(expected.begin(), expected.end(), cv::Rect(10, 20, 24, 24)), expected.end());
      Check(shorter, "a window on the last row");
      outside = true;
      break;
    }
  }
  EXPECT_TRUE(outside) << "no window to test the last row with";
  // An even picture has no window to search; noise has many that pass the first stages.
  Check(cv::Mat(200, 300, CV_8UC1, cv::Scalar(128)), "even grey");
  cv::Mat noise(240, 320, CV_8UC1);
  cv::randu(noise, 0, 256);
  Check(noise, "noise");
}

// The image-processing library's 100 face photographs of 25 x 25 pixels (and 100 without a
// face), enlarged into a mosaic.
TEST_F(SameAsOpenCv, OnAMosaicOfFacePhotographs) {
  // A NumPy array file: magic, version, the header's length in 16 bits, the header, data.
  std::ifstream file(kPhotos + "/lfw_subset.npy", std::ios::binary);
  unsigned char start[10];
  ASSERT_TRUE(file.read(reinterpret_cast<char*>(start), sizeof start)) << "lfw_subset.npy";
  std::string header(start[8] | start[9] << 8, '\0');
  ASSERT_TRUE(file.read(header.data(), header.size()));
  ASSERT_NE(header.find("'descr': '<f8'"), std::string::npos);
  ASSERT_NE(header.find("(200, 25, 25)"), std::string::npos);
  std::vector<double> values(200 * 25 * 25);
  ASSERT_TRUE(file.read(reinterpret_cast<char*>(values.data()), values.size() * sizeof(double)));
  for (const int tile : {50, 75}) {
    cv::Mat mosaic(10 * tile, 20 * tile, CV_8UC1);
    for (int i = 0; i < 200; ++i) {
      const cv::Mat face(25, 25, CV_64FC1, values.data() + i * 25 * 25);
      cv::Mat bytes, enlarged;
      face.convertTo(bytes, CV_8UC1, 255.0);
      cv::resize(bytes, enlarged, cv::Size(tile, tile), 0, 0, cv::INTER_LINEAR);
      enlarged.copyTo(mosaic(cv::Rect(i % 20 * tile, i / 20 * tile, tile, tile)));
    }
    EXPECT_GT(Check(mosaic, "face mosaic of " + std::to_string(tile)).size(), 10u);
  }
}

// The frames the engine searches (1, 16, 31, ...) of the bundled sample and of pans and
// zooms across the sample photographs, as the engine sees them: frames of 200,000 pixels or
// more at half size, every second pixel of every second row.
TEST_F(SameAsOpenCv, OnEverySampledFrameOfClips) {
  const TestFolder folder("cascade-search");
  struct Clip {
    std::string path;
    std::string recipe;  // ffmpeg's arguments that make it, or none
    int width, height;
  };
  const std::string zoom = "zoompan=z='1+0.006*on':x='iw/2-iw/zoom/2+20*sin(on/20)':y='ih/3-ih/zoom/3':d=150";
  const Clip clips[] = {
      {std::string(getenv("TARNWICK_SOURCE_DIR")) + "/samples/sample.mp4", "", 640, 360},
      {folder / "astronaut.mp4", "-i " + kPhotos + "/astronaut.png -vf \"" + zoom + ":s=960x540\"", 960, 540},
      {folder / "camera.mp4", "-i " + kPhotos + "/camera.png -vf \"" + zoom + ":s=352x288\"", 352, 288},
  };
  for (const Clip& clip : clips) {
    if (!clip.recipe.empty()) {
      ASSERT_TRUE(Ffmpeg(clip.recipe + " -frames:v 150 -c:v libx264 -pix_fmt yuv420p '" + clip.path + "'"));
    }
    const auto frames = test_clip::Decode(clip.path, "bgr24", std::size_t{3} * clip.width * clip.height);
    ASSERT_GE(frames.size(), 100u) << clip.path;
    const bool halved = clip.width * clip.height >= 200000;
    for (std::size_t i = 1; i < frames.size(); i += 15) {
      const cv::Mat frame(clip.height, clip.width, CV_8UC3, const_cast<uint8_t*>(frames[i].data()));
      cv::Mat picture = frame;
      if (halved) {
        picture.create(clip.height / 2, clip.width / 2, CV_8UC3);
        for (int y = 0; y < picture.rows; ++y) {
          for (int x = 0; x < picture.cols; ++x) picture.at<cv::Vec3b>(y, x) = frame.at<cv::Vec3b>(2 * y, 2 * x);
        }
      }
      cv::Mat grey;
      cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
      Check(grey, clip.path + " frame " + std::to_string(i));
    }
  }
}

// A cascade whose window is smaller than the smallest face and that accepts every window it
// looks at shows which scales are searched: those where the window is large enough, or
// the one closest to that when there is none.
TEST_F(SameAsOpenCv, WithAWindowSmallerThanTheSmallestFace) {
  const auto text = [](int width, int height) {
    const std::string w = std::to_string(width), h = std::to_string(height), half = std::to_string(height / 2);
    return "<?xml version=\"1.0\"?><opencv_storage><cascade><stageType>BOOST</stageType><featureType>HAAR"
           "</featureType><height>" + h + "</height><width>" + w + "</width><featureParams><maxCatCount>0"
           "</maxCatCount></featureParams><stages><_><stageThreshold>0</stageThreshold><weakClassifiers><_>"
           "<internalNodes>0 -1 0 1e30</internalNodes><leafValues>1 -1</leafValues></_></weakClassifiers></_>"
           "</stages><features><_><rects><_>0 0 " + w + " " + h + " -1.</_><_>0 0 " + w + " " + half +
           " 2.</_></rects></_></features></cascade></opencv_storage>";
  };
  struct Case {
    cv::Size window;
    std::vector<cv::Size> pictures;
  };
  // A window of 30 x 10 in a picture of 61 x 21 is closer to 24 x 24 at scale 1 than at 2.
  const Case cases[] = {{{10, 12}, {{18, 20}, {30, 30}, {22, 25}, {50, 37}, {101, 99}}}, {{30, 10}, {{61, 21}, {70, 50}}}};
  for (const Case& c : cases) {
    HaarCascade cascade;
    ASSERT_TRUE(ReadHaarCascade(text(c.window.width, c.window.height), cascade));
    OpenCvCascade openCv(text(c.window.width, c.window.height));
    for (const cv::Size size : c.pictures) {
      cv::Mat noise(size, CV_8UC1);
      cv::randu(noise, 0, 256);
      Check(openCv, cascade, noise, "accepting every window of " + std::to_string(c.window.width));
    }
  }
}

TEST_F(SameAsOpenCv, FindsNothingInAPictureOfAnotherSize) {
  cv::Mat portrait;
  cv::resize(Grey("astronaut.png"), portrait, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
  CascadeSearch search;
  ASSERT_TRUE(search.Prepare(*FrontalFaceCascade(), {2.0, 0, cv::Size(24, 24)}, 256, 256, SelectCascadeKernels(0)));
  std::vector<cv::Rect> found = {cv::Rect(1, 2, 3, 4)};
  search.Find(portrait.rowRange(0, 200).clone(), found);
  EXPECT_TRUE(found.empty());
  search.Find(portrait, found);
  EXPECT_FALSE(found.empty());
}

}  // namespace
