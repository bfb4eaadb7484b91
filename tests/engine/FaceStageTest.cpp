#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EngineTestSupport.h"

namespace {

// Frames of 256 x 256 showing a portrait with one frontal face (astronaut.png, a sample
// photograph of an image-processing library: Debian python3-skimage, at half its size), or
// black. Small enough that the searches stay quick under the sanitizers too.
constexpr int32_t kSize = 256;

cv::Mat Portrait() {
  cv::Mat photo = cv::imread(std::string(SAMPLE_PHOTOS) + "/astronaut.png", cv::IMREAD_COLOR);
  cv::resize(photo, photo, cv::Size(kSize, kSize), 0, 0, cv::INTER_AREA);
  return photo;
}

std::vector<uint8_t> Rgb32(const cv::Mat& picture, bool lastRowFirst) {
  cv::Mat bgra;
  cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
  if (lastRowFirst) cv::flip(bgra, bgra, 0);
  return std::vector<uint8_t>(bgra.datastart, bgra.dataend);
}

// Full-range YCbCr, each pair of pixels taking the chroma of its first.
std::vector<uint8_t> Yuy2(const cv::Mat& picture) {
  cv::Mat ycrcb;
  cv::cvtColor(picture, ycrcb, cv::COLOR_BGR2YCrCb);
  std::vector<uint8_t> frame;
  for (int y = 0; y < ycrcb.rows; ++y) {
    for (int x = 0; x < ycrcb.cols; x += 2) {
      const cv::Vec3b first = ycrcb.at<cv::Vec3b>(y, x);
      const cv::Vec3b second = ycrcb.at<cv::Vec3b>(y, x + 1);
      frame.insert(frame.end(), {first[0], first[2], second[0], first[1]});
    }
  }
  return frame;
}

void PrepareEngine(CAnalysisEngine& engine, uint32_t fourcc, bool bottomUp = false) {
  engine.SetPixelFormat(fourcc);
  engine.SetBottomUp(bottomUp);
  ASSERT_EQ(engine.SetFrameSize(kSize, kSize), 0);
  ASSERT_TRUE(engine.Prepare());
  ASSERT_NE(engine.RawFrameBuffer(), nullptr);
}

void AnalyzeRaw(CAnalysisEngine& engine, const std::vector<uint8_t>& frame) {
  std::memcpy(engine.RawFrameBuffer(), frame.data(), frame.size());
  Feed(engine, 80);
}

std::vector<float> Ratios(CAnalysisEngine& engine) {
  std::vector<float> ratios;
  for (const FrameRecord& r : engine.CurrentSegment()->frames) ratios.push_back(r.faceAreaRatio);
  return ratios;
}

TEST(FaceStage, SamplesEveryIntervalAndHoldsASuccess) {
  const std::vector<uint8_t> face = Rgb32(Portrait(), false);
  const std::vector<uint8_t> black(face.size(), 0);
  const auto engine = CAnalysisEngine::Create();
  PrepareEngine(*engine, kFourccRgb32);
  engine->BeginSegment(0, 0);
  // The face is shown on every frame but 16, 31 and 46: only sampled frames measure it,
  // 16 and 31 hold the success of 1, 46 detects again and misses, so 61 detects again.
  const std::set<int> blackFrames = {16, 31, 46};
  for (int k = 0; k < 62; ++k) AnalyzeRaw(*engine, blackFrames.count(k) ? black : face);

  const std::vector<float> ratios = Ratios(*engine);
  const float found = ratios[1];
  EXPECT_GT(found, 0.02f);
  EXPECT_EQ(found, FaceAreaRatio(engine->Internals().faces.Detector().Faces(), kSize, kSize));
  for (int k = 0; k < 62; ++k) {
    const bool measured = k == 1 || k == 16 || k == 31 || k == 61;
    EXPECT_EQ(ratios[k], measured ? found : 0.0f) << "record " << k;
  }
}

TEST(FaceStage, IntervalChoosesTheFaceFrames) {
  const std::vector<uint8_t> face = Rgb32(Portrait(), false);
  struct Case {
    int32_t interval;
    std::set<int> faceFrames;  // of records 0 to 9
  };
  const Case cases[] = {{1, {}}, {2, {1, 3, 5, 7, 9}}, {4, {1, 5, 9}}, {15, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    const auto engine = CAnalysisEngine::Create();
    AnalysisParams params;
    params.faceInterval = c.interval;
    params.faceHold = 0;
    engine->SetParameters(params);
    PrepareEngine(*engine, kFourccRgb32);
    engine->BeginSegment(0, 0);
    for (int k = 0; k < 10; ++k) AnalyzeRaw(*engine, face);
    const std::vector<float> ratios = Ratios(*engine);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(ratios[k] > 0, c.faceFrames.count(k) == 1) << k;
  }
}

TEST(FaceStage, ResetEndsTheHoldANewSegmentKeepsIt) {
  const std::vector<uint8_t> face = Rgb32(Portrait(), false);
  const std::vector<uint8_t> black(face.size(), 0);
  const auto engine = CAnalysisEngine::Create();
  PrepareEngine(*engine, kFourccRgb32);
  engine->BeginSegment(0, 0);
  AnalyzeRaw(*engine, face);
  AnalyzeRaw(*engine, face);
  const float found = Ratios(*engine)[1];
  ASSERT_GT(found, 0.0f);

  engine->BeginSegment(0, 0);
  AnalyzeRaw(*engine, black);
  AnalyzeRaw(*engine, black);
  EXPECT_EQ(Ratios(*engine)[1], found) << "held across segments";

  engine->Reset();
  engine->BeginSegment(0, 0);
  AnalyzeRaw(*engine, black);
  AnalyzeRaw(*engine, black);
  EXPECT_EQ(Ratios(*engine)[1], 0.0f) << "held after a reset";
}

TEST(FaceStage, PictureFormatsAndRowOrder) {
  const cv::Mat portrait = Portrait();
  struct Case {
    const char* name;
    uint32_t fourcc;
    bool bottomUp;
    std::vector<uint8_t> frame;
    bool faceFound;
  };
  const Case cases[] = {
      {"RGB32 first row first", kFourccRgb32, false, Rgb32(portrait, false), true},
      {"RGB32 bottom-up", kFourccRgb32, true, Rgb32(portrait, true), true},
      {"RGB32 first row first read as bottom-up", kFourccRgb32, true, Rgb32(portrait, false),
       false},
      {"YUY2", kFourccYuy2, false, Yuy2(portrait), true},
      {"YUY2 is never flipped", kFourccYuy2, true, Yuy2(portrait), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto engine = CAnalysisEngine::Create();
    PrepareEngine(*engine, c.fourcc, c.bottomUp);
    engine->BeginSegment(0, 0);
    AnalyzeRaw(*engine, c.frame);
    AnalyzeRaw(*engine, c.frame);
    EXPECT_EQ(Ratios(*engine)[1] > 0.02f, c.faceFound);
  }
}

// The bytes of every field of a record, so that records compare exactly (floats by their
// bits) and padding is left out.
void AppendRecord(std::vector<uint8_t>& out, const FrameRecord& r) {
  const auto put = [&out](const auto& field) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&field);
    out.insert(out.end(), bytes, bytes + sizeof field);
  };
  put(r.isCut);
  put(r.isUnstable);
  put(r.meanLuma);
  put(r.histogramConcentration);
  put(r.motionSum);
  put(r.motionSumRaw);
  put(r.netMotion);
  put(r.faceAreaRatio);
  put(r.score);
  put(r.thumbnail.cells);
  put(r.motionClass);
}

struct ScriptOutcome {
  std::vector<uint8_t> records;
  int withFace = 0;  // records with a face area
};

// A picture format and the portrait in it.
struct Format {
  const char* name;
  uint32_t fourcc;
  bool bottomUp;
  std::vector<uint8_t> face;
};

std::vector<Format> Formats() {
  const cv::Mat portrait = Portrait();
  return {{"RGB32", kFourccRgb32, false, Rgb32(portrait, false)},
          {"RGB32 bottom-up", kFourccRgb32, true, Rgb32(portrait, true)},
          {"YUY2", kFourccYuy2, false, Yuy2(portrait)}};
}

// Runs a script on an engine and returns the records of every segment at its end: S
// begins a segment, E finishes it, R resets, F analyses a frame showing the portrait, b a
// black one.
ScriptOutcome RunScript(bool searchThread, const AnalysisParams& params, const std::string& script,
                        const Format& format) {
  const std::vector<uint8_t>& face = format.face;
  const std::vector<uint8_t> black(face.size(), 0);
  const std::unique_ptr<CAnalysisEngine> owner = CAnalysisEngine::Create();
  CAnalysisEngine& engine = *owner;
  engine.SetFaceSearchThread(searchThread);
  engine.SetParameters(params);
  PrepareEngine(engine, format.fourcc, format.bottomUp);
  for (const char step : script) {
    switch (step) {
      case 'S': engine.BeginSegment(0, 10'000'000); break;
      case 'E': engine.Finish(); break;
      case 'R': engine.Reset(); break;
      case 'F': AnalyzeRaw(engine, face); break;
      case 'b': AnalyzeRaw(engine, black); break;
    }
  }
  ScriptOutcome outcome;
  for (const AnalysisResult& segment : engine.Store().segments) {
    for (const FrameRecord& r : segment.frames) {
      AppendRecord(outcome.records, r);
      if (r.faceAreaRatio > 0.0f) ++outcome.withFace;
    }
  }
  return outcome;
}

TEST(FaceStage, SearchOnItsThreadGivesTheRecordsOfASearchInPlace) {
  struct Case {
    const char* name;
    int32_t interval;
    int32_t hold;
    std::string script;
  };
  const std::string f15(15, 'F');
  const Case cases[] = {
      {"holds and misses", 15, 2, "S" + f15 + "Fb" + f15.substr(1) + "b" + f15.substr(1) + "b" + f15 + "E"},
      {"every second frame", 2, 1, "SFFFbbbFFbFbFFFFbbFFFFFbbE"},
      {"no hold", 3, 0, "SFFbFFFbbFFbFFFE"},
      // Each operation comes right after a face frame, while its search runs.
      {"new segment and finish during a search", 3, 2, "SFFSbbbbFFFFESFFE"},
      {"reset during a search", 3, 2, "SFFRSbbFFFFbE"},
      {"records read during a search", 4, 1, "SFFFFFFbbFF"},
  };
  // The thread writes the face image from its own copy of the frame, in each format.
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      AnalysisParams params;
      params.faceInterval = c.interval;
      params.faceHold = c.hold;
      const ScriptOutcome inPlace = RunScript(false, params, c.script, format);
      EXPECT_GT(inPlace.withFace, 0);
      EXPECT_EQ(RunScript(true, params, c.script, format).records, inPlace.records);
    }
  }
}

// The intake lends the engine its frame only while AnalyzeFrame runs; the search, which
// goes on after it, must not read the frame from there.
TEST(FaceStage, SearchSeesTheFrameAsItWasAnalysed) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    const auto engine = CAnalysisEngine::Create();
    PrepareEngine(*engine, format.fourcc, format.bottomUp);
    engine->BeginSegment(0, 0);
    std::vector<uint8_t> lent = format.face;
    engine->SetRawFrame(lent.data());
    Feed(*engine, 80, 2);  // frame 1 is a face frame
    std::fill(lent.begin(), lent.end(), 0);
    engine->SetRawFrame(engine->RawFrameBuffer());
    EXPECT_GT(Ratios(*engine)[1], 0.02f);
  }
}

// The engine is destroyed while its face thread may still be searching: a use of what it
// freed shows under AddressSanitizer, a race under ThreadSanitizer; otherwise only a crash
// or a hang fails this test.
TEST(FaceStage, EngineGoesAwayDuringASearch) {
  const auto engine = CAnalysisEngine::Create();
  PrepareEngine(*engine, kFourccRgb32);
  engine->BeginSegment(0, 0);
  const std::vector<uint8_t> face = Rgb32(Portrait(), false);
  AnalyzeRaw(*engine, face);
  AnalyzeRaw(*engine, face);
}

// The address space the process has mapped, in bytes.
std::size_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;  // kB
  }
  return 0;
}

// The search's working memory comes with the engine's buffers, where running short of it
// fails the preparation: a process left no address space beyond what it has mapped by then
// still finds the face, the few small allocations of a search coming from its heap.
TEST(FaceStage, APreparedSearchNeedsNoFurtherAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers map memory of their own as the program goes";
#endif
  const auto engine = CAnalysisEngine::Create();
  PrepareEngine(*engine, kFourccYuy2);
  engine->SetFaceSearchThread(false);
  engine->BeginSegment(0, 0);
  const std::vector<uint8_t> face = Yuy2(Portrait());
  AnalyzeRaw(*engine, face);  // frame 0, which is not searched
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  const std::size_t mapped = MappedBytes();
  ASSERT_GT(mapped, 0u);
  const rlimit tight{mapped + (1 << 19), before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  AnalyzeRaw(*engine, face);  // frame 1, searched
  ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
  EXPECT_GT(Ratios(*engine)[1], 0.02f);
}

TEST(FaceStage, FrameSizeMakesTheFaceImage) {
  const auto engine = CAnalysisEngine::Create();
  EXPECT_EQ(engine->Internals().faces.Detector().ImageWidth(), 0);
  EXPECT_EQ(engine->SetFrameSize(352, 288), 0);
  EXPECT_EQ(engine->Internals().faces.Detector().ImageWidth(), 352);
  EXPECT_EQ(engine->Internals().faces.Detector().ImageHeight(), 288);

  const auto oversized = CAnalysisEngine::Create();
  EXPECT_EQ(oversized->SetFrameSize(40000, 40000), -1);
  EXPECT_EQ(oversized->Internals().faces.Detector().ImageData(), nullptr);
}

}  // namespace
