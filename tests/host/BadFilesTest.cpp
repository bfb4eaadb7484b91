// lumetra on files that are broken, unusual or extreme, all made here: each is refused with
// its exit status and one line and leaves nothing behind, or is analysed correctly. glibc's
// heap checking is on for every run outside the sanitizer builds, so that a write past a
// buffer by the uninstrumented decoding libraries ends the command instead of passing unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/host/CommandRun.h"
#include "tests/host/JsonValue.h"
#include "tests/host/TextLines.h"

namespace fs = std::filesystem;

namespace {

// The environment of every run.
std::string HeapChecking() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's allocator must be the only one: AddressSanitizer checks the heap itself,
  // and ThreadSanitizer deadlocks under a preloaded one.
  return "";
#else
  for (const char* folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64"}) {
    if (fs::exists(fs::path(folder) / "libc_malloc_debug.so.0")) {
      return "LD_PRELOAD=libc_malloc_debug.so.0 GLIBC_TUNABLES=glibc.malloc.check=3";
    }
  }
  return "";
#endif
}

// Frames of a video file as ffprobe decodes them: their count, and the index of the first
// whose width differs from the first frame's (-1 when none does).
struct Probe {
  int frames = 0;
  int firstResized = -1;
};

Probe ProbeFrames(const TestFolder& folder, const std::string& file) {
  const std::string list = folder / ".widths";
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=width "
                              "-of default=noprint_wrappers=1:nokey=1 '" + file + "' > '" + list + "'";
  Probe probe;
  if (std::system(command.c_str()) != 0) return probe;
  std::vector<std::string> widths = Lines(ReadFile(list));
  fs::remove(list);
  std::erase(widths, std::string());
  probe.frames = static_cast<int>(widths.size());
  for (std::size_t i = 1; i < widths.size() && probe.firstResized < 0; ++i) {
    if (widths[i] != widths[0]) probe.firstResized = static_cast<int>(i);
  }
  return probe;
}

class BadFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TestFolder("bad-files");
    fs::create_directories(Out());
    WriteFile(In("empty.mp4"), "");
    std::mt19937 random(20261222);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    WriteFile(In("random.mp4"), noise);

    const std::string encode = " -c:v libx264 -preset ultrafast ";
    // Lossless FFV1 in Matroska takes any picture size, odd ones included.
    const std::string lossless = " -c:v ffv1 ";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=4" + encode +
                       "-movflags +faststart '" + In("whole.mp4") + "'"));
    const std::string whole = ReadFile(In("whole.mp4"));
    // The index is in front, so the cut-off half still says it holds four seconds.
    WriteFile(In("truncated.mp4"), whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=2 -c:a flac '" + In("no-video.mkv") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=64x64:rate=25:duration=2 -vf scale=1:1" + lossless + "'" +
                       In("1x1.mkv") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=64x64:rate=25:duration=2 -vf scale=2:2" + lossless + "'" +
                       In("2x2.mkv") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=17x9:rate=25:duration=2" + lossless + "'" + In("17x9.mkv") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=4000x3000:rate=25:duration=0.4" + encode + "'" +
                       In("4000x3000.mp4") + "'"));
    // 27.027... frames/s: 82 frames in three seconds.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=1000/37:duration=3" + encode + "'" +
                       In("odd-rate.mp4") + "'"));
    // Two streams of different sizes one after the other, as a transport stream allows.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v mpeg2video '" + In("a.ts") + "'"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i smptebars=size=640x360:rate=25:duration=2 -c:v mpeg2video '" + In("b.ts") + "'"));
    WriteFile(In("resized.ts"), ReadFile(In("a.ts")) + ReadFile(In("b.ts")));
  }
  static void TearDownTestSuite() { delete folder_; }
  void TearDown() override { ClearOut(); }

  static std::string In(const std::string& name) { return *folder_ / name; }
  static std::string Out() { return *folder_ / "out"; }
  static std::string Q(const std::string& path) { return "'" + path + "'"; }

  static std::vector<std::string> Outputs() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Out())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void ClearOut() {
    for (const auto& entry : fs::directory_iterator(Out())) fs::remove_all(entry.path());
  }

  // Every output at once, so that each writer meets the file.
  static CommandResult Analyse(const std::string& input, const std::string& format) {
    const std::string outputs = " --json " + Q(Out() + "/r.json") + " --shots-csv " + Q(Out() + "/s.csv") +
                                " --series-csv " + Q(Out() + "/f.csv") + " --report " + Q(Out() + "/r.html");
    return RunLumetra(*folder_, "analyze " + Q(input) + " --format " + format + outputs, HeapChecking());
  }

  static JsonValue Results() {
    const auto doc = JsonReader::Parse(ReadFile(Out() + "/r.json"));
    return doc ? *doc : JsonValue{};
  }

  static TestFolder* folder_;
};
TestFolder* BadFiles::folder_ = nullptr;

TEST_F(BadFiles, UnusableFilesAreRefusedWithTheirStatusAndOneLineAndLeaveNoOutput) {
  struct Case {
    std::string file;
    std::string format;
    std::string reason;
  };
  const Case cases[] = {
      {"empty.mp4", "yuy2", "Invalid data found when processing input"},
      {"random.mp4", "yuy2", "Invalid data found when processing input"},
      {"no-video.mkv", "yuy2", "not a video file (no video stream)"},
      // YUY2 carries pixels in pairs.
      {"1x1.mkv", "yuy2", "the picture is too narrow"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Analyse(In(c.file), c.format);
    EXPECT_EQ(r.status, 2) << c.file << "\n" << r.err;
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"lumetra: " + In(c.file) + ": " + c.reason}) << c.file;
    EXPECT_EQ(Outputs(), std::vector<std::string>{}) << c.file;
    ClearOut();
  }
}

TEST_F(BadFiles, UnusualPicturesAreAnalysedWhole) {
  struct Case {
    std::string file;
    std::string format;
    int width, height;                // as the filter is given them
    int workingWidth, workingHeight;  // as the engine analyses them
    int frames;
  };
  const Case cases[] = {
      {"1x1.mkv", "rgb32", 1, 1, 1, 1, 50},
      {"2x2.mkv", "yuy2", 2, 2, 2, 2, 50},
      {"2x2.mkv", "rgb32", 2, 2, 2, 2, 50},
      // The odd last column and row are left out.
      {"17x9.mkv", "yuy2", 16, 8, 16, 8, 50},
      {"17x9.mkv", "rgb32", 16, 8, 16, 8, 50},
      {"4000x3000.mp4", "yuy2", 4000, 3000, 2000, 1500, 10},
      {"4000x3000.mp4", "rgb32", 4000, 3000, 2000, 1500, 10},
      {"odd-rate.mp4", "yuy2", 320, 240, 320, 240, 82},
  };
  for (const Case& c : cases) {
    const std::string what = c.file + " as " + c.format;
    const CommandResult r = Analyse(In(c.file), c.format);
    ASSERT_EQ(r.status, 0) << what << "\n" << r.err;
    EXPECT_EQ(r.err, "") << what;
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"f.csv", "r.html", "r.json", "s.csv"})) << what;
    const JsonValue results = Results();
    const JsonValue& source = results["source"];
    EXPECT_EQ(source["width"].number, c.width) << what;
    EXPECT_EQ(source["height"].number, c.height) << what;
    EXPECT_EQ(source["workingWidth"].number, c.workingWidth) << what;
    EXPECT_EQ(source["workingHeight"].number, c.workingHeight) << what;
    const JsonValue& segment = results["segments"][0];
    EXPECT_EQ(segment["frameCount"].number, c.frames) << what;
    EXPECT_EQ(segment["frames"].items.size(), static_cast<std::size_t>(c.frames)) << what;
    ClearOut();
  }
  // The odd rate is kept as the file gives it, not rounded.
  ASSERT_EQ(Analyse(In("odd-rate.mp4"), "yuy2").status, 0);
  EXPECT_NEAR(Results()["source"]["frameRate"].number, 1000.0 / 37.0, 1e-3);
}

// The frames that are there are analysed as they are in the whole file; the rest is reported
// as damage, not as a failure.
TEST_F(BadFiles, ATruncatedClipIsAnalysedUpToWhereItStops) {
  ASSERT_EQ(Analyse(In("whole.mp4"), "yuy2").status, 0);
  const JsonValue whole = Results()["segments"][0];
  ClearOut();

  const CommandResult r = Analyse(In("truncated.mp4"), "yuy2");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("lumetra: " + In("truncated.mp4") + ": warning: the stream ends early, at ", 0), 0u)
      << r.err;
  const JsonValue cut = Results()["segments"][0];
  const std::size_t frames = cut["frames"].items.size();
  EXPECT_GT(frames, 10u);
  EXPECT_LT(frames, whole["frames"].items.size());
  EXPECT_EQ(cut["frameCount"].number, static_cast<double>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    for (const char* field : {"meanLuma", "histogramConcentration", "isCut"}) {
      EXPECT_EQ(cut["frames"][i][field].number, whole["frames"][i][field].number) << "frame " << i << " " << field;
      EXPECT_EQ(cut["frames"][i][field].boolean, whole["frames"][i][field].boolean) << "frame " << i << " " << field;
    }
  }
}

// Every decoded frame is analysed at the first size, and the new pictures begin a new shot.
TEST_F(BadFiles, ASizeChangeMidStreamKeepsTheFirstSizeAndCutsWhereItChanges) {
  const Probe probe = ProbeFrames(*folder_, In("resized.ts"));
  ASSERT_GT(probe.firstResized, 0);
  for (const char* format : {"yuy2", "rgb32"}) {
    const CommandResult r = Analyse(In("resized.ts"), format);
    ASSERT_EQ(r.status, 0) << format << "\n" << r.err;
    const JsonValue results = Results();
    EXPECT_EQ(results["source"]["width"].number, 320) << format;
    EXPECT_EQ(results["source"]["height"].number, 240) << format;
    const JsonValue& segment = results["segments"][0];
    EXPECT_EQ(segment["frameCount"].number, probe.frames) << format;
    const JsonValue& shots = segment["shots"];
    ASSERT_EQ(shots.items.size(), 2u) << format;
    EXPECT_EQ(shots[1]["firstFrame"].number, probe.firstResized) << format;
    ClearOut();
  }
}

}  // namespace
