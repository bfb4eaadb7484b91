/*
 * Runs a generated clip through the whole filter and compares what comes out with the same clip
 * decoded separately. Each case makes or reuses a clip file, connects a source and a sink around
 * the filter with the media type under test, pushes the decoded frames in order and stops the
 * graph. After that the test reads position, frame count and analysed size through the control
 * interface, and checks the sink's samples row by row against the decoded pictures.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "TestClip.h"
#include "filter/VideoTypes.h"
#include "tests/support/AnalysisGraph.h"
#include "tests/support/VideoType.h"

namespace {

namespace fs = std::filesystem;
using Graph = testsupport::AnalysisGraph;
using testsupport::VideoType;

constexpr int kFrames = 61;  // previews at 0, 30 and 60
// 400,000 units of 100 ns are 40 ms, which makes 25 frames a second.
constexpr REFERENCE_TIME kFrameTime = 400'000;

struct Clip {
  int width;
  int height;
};

struct StreamCase {
  const char* name;
  GUID subtype;
  Clip clip;
  LONG bitmapWidth;  // wider than the clip for padded rows
  bool bottomUp;     // RGB32 stored bottom-up (positive height)
  bool preview;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class EndToEnd : public ::testing::TestWithParam<StreamCase> {
 protected:
  static void SetUpTestSuite() {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char pattern[] = "/tmp/tarnwick-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  static void TearDownTestSuite() { fs::remove_all(directory_); }

  // Makes a clip once for each size and then reuses it: three of the cases share 352 x 288 and two
  // share 640 x 320. The directory therefore lasts for the whole suite and not for one test.
  static fs::path ClipFile(const Clip& clip) {
    const fs::path file = directory_ / (std::to_string(clip.width) + "x" + std::to_string(clip.height) + ".avi");
    if (!fs::exists(file)) {
      EXPECT_TRUE(test_clip::Make(file, clip.width, clip.height, kFrames));
    }
    return file;
  }

  static inline fs::path directory_;
};

TEST_P(EndToEnd, EveryFrameIsAnalysedAndEveryThirtiethShown) {
  const StreamCase& c = GetParam();
  const bool rgb = c.subtype == MEDIASUBTYPE_RGB32;
  const int bytes = rgb ? 4 : 2;
  const int w = c.clip.width;
  const int h = c.clip.height;
  const fs::path clip = ClipFile(c.clip);
  // The decoded frames are packed, with no padding between rows, so one frame is exactly w * h *
  // bytes long.
  const auto frames = test_clip::Decode(clip, rgb ? "bgr0" : "yuyv422", static_cast<std::size_t>(w) * h * bytes);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));

  const RECT visible{0, 0, w, h};
  // A negative height marks RGB32 as top-down; YUY2 keeps a positive height. The bitmap width may
  // exceed the visible rectangle, and the difference is row padding.
  const VideoType type(c.subtype, c.bitmapWidth, rgb && !c.bottomUp ? -h : h, rgb ? 32 : 16, FORMAT_VideoInfo,
                       visible);
  Graph graph(type.type);
  ASSERT_NE(graph.filter, nullptr);
  ASSERT_EQ(graph.ConnectInput(), S_OK);
  ASSERT_EQ(graph.ConnectOutput(), S_OK);
  IAnalysisControl* control = graph.control;

  const std::string clipPath = clip.string();
  const std::u16string clipName(clipPath.begin(), clipPath.end());
  // Zero duration makes the control ask the media detector, which should find about 61 / 25 = 2.44
  // s in the clip.
  ASSERT_EQ(control->SetSourceFile(clipName.c_str(), 0.0), S_OK);
  ResultStore* store = nullptr;
  control->GetResultStore(&store);
  EXPECT_NEAR(store->duration, kFrames / 25.0, 0.1) << "length from the media detector";

  const BYTE preview = c.preview ? 1 : 0;
  // Just the preview byte is passed. The flip byte is left to the filter, and its choice is read
  // back after the run.
  control->SetOptions(&preview, 1);
  control->BeginSegment(0, kFrames * kFrameTime);
  ASSERT_EQ(graph.Run(), S_OK);
  for (int i = 0; i < kFrames; ++i) {
    // Each frame ends where the next begins, so the last stop is 61 * 400,000 = 24,400,000, the
    // position expected below.
    ASSERT_EQ(graph.source->PushPicture(frames[i], h, i * kFrameTime, (i + 1) * kFrameTime), S_OK) << "frame " << i;
  }
  graph.Stop();

  REFERENCE_TIME position = 0;
  control->GetPosition(&position);
  EXPECT_EQ(position, kFrames * kFrameTime);
  control->Finish();
  AnalysisResult* segment = nullptr;
  control->GetResult(&segment);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->frameCount, kFrames);
  // The product is taken in 64 bits. It is 101,376 for 352 x 288 and 204,800 for 640 x 320, and
  // sizes from kHalfSizePixels up are analysed at half width and height.
  const bool half = int64_t{w} * h >= kHalfSizePixels;
  EXPECT_EQ(store->width, half ? w / 2 : w);
  EXPECT_EQ(store->height, half ? h / 2 : h);

  BYTE options[2] = {};
  control->GetOptions(options, 2);
  const bool flip = rgb && c.bottomUp;
  EXPECT_EQ(options[1], flip ? 1 : 0);

  // The previews are the pictures of samples 0, 30 and 60, rows reversed when flipping.
  const std::vector<int> shown = c.preview ? std::vector<int>{0, 30, 60} : std::vector<int>{};
  ASSERT_EQ(graph.sink->samples.size(), shown.size());
  // Received rows are a full bitmap width apart, decoded rows a clip width. In Yuy2PaddedRows that
  // is 736 against 704 bytes, and the 32 bytes of padding are not compared.
  const std::size_t stride = static_cast<std::size_t>(c.bitmapWidth) * bytes;
  const std::size_t rowLength = static_cast<std::size_t>(w) * bytes;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const testsupport::Received& got = graph.sink->samples[k];
    const int i = shown[k];
    EXPECT_EQ(got.start, i * kFrameTime);
    EXPECT_EQ(got.end, (i + 1) * kFrameTime);
    // The last row needs no padding after it, so the least size is h - 1 full strides and one row
    // of pixels.
    ASSERT_GE(got.data.size(), stride * (h - 1) + rowLength);
    for (int r = 0; r < h; ++r) {
      // When flipping, received row 0 is compared with the last decoded row, which is row 287 at a
      // height of 288.
      const uint8_t* expected = frames[i].data() + (flip ? h - 1 - r : r) * rowLength;
      ASSERT_EQ(0, std::memcmp(got.data.data() + r * stride, expected, rowLength)) << "preview " << i << " row " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, EndToEnd,
    ::testing::Values(StreamCase{"Yuy2PaddedRows", MEDIASUBTYPE_YUY2, {352, 288}, 368, false, true},
                      StreamCase{"Rgb32BottomUp", MEDIASUBTYPE_RGB32, {352, 288}, 352, true, true},
                      StreamCase{"Yuy2HalfSize", MEDIASUBTYPE_YUY2, {640, 320}, 640, false, true},
                      StreamCase{"Rgb32HalfSizePaddedTopDown", MEDIASUBTYPE_RGB32, {640, 320}, 656, false, true},
                      StreamCase{"WithoutPreview", MEDIASUBTYPE_YUY2, {352, 288}, 352, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
