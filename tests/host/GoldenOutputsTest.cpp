// The analysis is defined to the bit: the JSON and both CSV files of the bundled sample
// and of clips made here must stay byte for byte what they were when their checksums
// were recorded in GoldenOutputs.sha256. A refactor or a speed-up changes none of them.
//
// A change that is meant to change an output records the new checksums with
//   TARNWICK_UPDATE_GOLDEN=1 ctest -R GoldenOutputs
// and says so in its commit. On a mismatch the outputs are kept for comparison, and the
// test names their folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/CommandRun.h"

namespace fs = std::filesystem;

namespace {

struct GoldenCase {
  const char* name;
  const char* clip;     // a clip made in the test folder, or the bundled sample
  const char* options;  // for lumetra analyze, before the outputs
};

constexpr const char* kPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// Each clip is made once, by encoders on one thread: what libx264 makes depends on how many
// it has, and so on the machine. The 720p clip is analysed at half size, with a face in
// view, a cut and a flash; the odd size needs padded motion frames.
const std::map<std::string, std::string>& ClipRecipes() {
  static const std::map<std::string, std::string> recipes = {
      {"cuts.mp4",
       "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 "
       "-f lavfi -i smptebars=size=320x240:rate=25:duration=2 "
       "-f lavfi -i mandelbrot=size=320x240:rate=25,trim=duration=2 "
       "-filter_complex '[0:v][1:v][2:v]concat=n=3:v=1:a=0,"
       "eq=brightness=0.6:enable=eq(n\\,75),format=yuv420p' -c:v libx264 -preset veryfast -g 30 -threads 1"},
      {"face720.mp4",
       std::string("-loop 1 -framerate 25 -t 2 -i ") + kPhoto +
           " -f lavfi -i testsrc2=size=1280x720:rate=25:duration=2 "
           "-filter_complex '[0:v]scale=2048:2048,crop=1280:720:x=t*60:y=120,setsar=1,"
           "format=yuv420p[a];[1:v]setsar=1,format=yuv420p[b];[a][b]concat=n=2:v=1:a=0,"
           "eq=brightness=0.6:enable=eq(n\\,75)' -c:v libx264 -preset veryfast -g 25 -threads 1"},
      {"odd.mkv",
       "-f lavfi -i mandelbrot=size=330x250:rate=25,trim=duration=1.6 "
       "-f lavfi -i life=size=330x250:rate=25:ratio=0.2:seed=3,trim=duration=1.6 "
       "-filter_complex '[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p' -c:v ffv1 -threads 1"},
  };
  return recipes;
}

const GoldenCase kCases[] = {
    {"sample-yuy2", "sample", "--format yuy2"},
    {"sample-rgb32", "sample", "--format rgb32"},
    {"cuts", "cuts.mp4", ""},
    {"face720-yuy2", "face720.mp4", "--format yuy2"},
    {"face720-rgb32", "face720.mp4", "--format rgb32 --param faceInterval=3 --param faceHold=2"},
    {"face720-ranges", "face720.mp4", "--range 0-1.2 --range 1.2-2"},
    {"odd", "odd.mkv", "--format rgb32"},
};

const char* const kOutputs[] = {"json", "shots.csv", "series.csv"};

std::string SourceDir() {
  const char* dir = std::getenv("TARNWICK_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

std::string GoldenFile() { return SourceDir() + "/tests/host/GoldenOutputs.sha256"; }

std::string Sha256(const std::string& path) {
  const std::string command = "sha256sum '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char hex[65] = {};
  const bool read = std::fscanf(pipe, "%64s", hex) == 1;
  pclose(pipe);
  return read ? hex : "";
}

// "<checksum>  <case>.<output>" per line.
std::map<std::string, std::string> ReadGolden() {
  std::map<std::string, std::string> sums;
  std::istringstream lines(ReadFile(GoldenFile()));
  std::string sum, name;
  while (lines >> sum >> name) sums[name] = sum;
  return sums;
}

class GoldenOutputs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new TestFolder("golden"); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // The clip's path as lumetra is given it (the JSON repeats it), relative to the folder
  // it runs in.
  static std::string Clip(const std::string& clip, std::string& runIn) {
    if (clip == "sample") {
      runIn = SourceDir();
      return "samples/sample.mp4";
    }
    runIn = folder_->Path().string();
    if (!fs::exists(*folder_ / clip)) {
      EXPECT_TRUE(Ffmpeg(ClipRecipes().at(clip) + " '" + (*folder_ / clip) + "'")) << clip;
    }
    return clip;
  }

  static TestFolder* folder_;
};
TestFolder* GoldenOutputs::folder_ = nullptr;

TEST_F(GoldenOutputs, EveryOutputIsByteForByteWhatItWas) {
  const bool update = std::getenv("TARNWICK_UPDATE_GOLDEN") != nullptr;
  const std::map<std::string, std::string> golden = ReadGolden();
  std::map<std::string, std::string> now;
  const fs::path kept = fs::temp_directory_path() / "lumetra-golden-mismatch";
  bool mismatch = false;
  for (const GoldenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string runIn;
    const std::string clip = Clip(c.clip, runIn);
    const std::string out = *folder_ / c.name;
    const CommandResult run =
        RunLumetra(*folder_, std::string("analyze ") + clip + " " + c.options + " --quiet --json '" +
                                 out + ".json' --shots-csv '" + out + ".shots.csv' --series-csv '" +
                                 out + ".series.csv'",
                   "cd '" + runIn + "' &&");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* output : kOutputs) {
      const std::string name = std::string(c.name) + "." + output;
      now[name] = Sha256(*folder_ / name);
      if (update || (golden.count(name) != 0 && golden.at(name) == now[name])) continue;
      ADD_FAILURE() << name << " differs from its recorded checksum";
      if (!mismatch) fs::remove_all(kept), fs::create_directories(kept);
      mismatch = true;
      fs::copy_file(*folder_ / name, kept / name, fs::copy_options::overwrite_existing);
    }
  }
  if (mismatch) ADD_FAILURE() << "the outputs that differ are kept in " << kept.string();
  if (update) {
    std::ostringstream lines;
    for (const auto& [name, sum] : now) lines << sum << "  " << name << "\n";
    WriteFile(GoldenFile(), lines.str());
  }
}

}  // namespace
