// What the stream itself says, end to end: every output shows each frame's own time
// (variable rates, damage, timestamps that restart or jump), every decoded frame is
// analysed and numbered from 1, standard input is read as a stream, and a stream that
// has no frame or ends early says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/CommandRun.h"
#include "tests/host/JsonValue.h"
#include "tests/host/TextLines.h"

namespace {

std::string Q(const std::string& path) { return "'" + path + "'"; }

// Overwrites a stretch a quarter into a file with noise, container headers included.
void DamageAQuarterIn(const std::string& path) {
  std::string bytes = ReadFile(path);
  for (std::size_t i = bytes.size() / 4; i < bytes.size() / 4 + 6000; ++i) bytes[i] = char(i * 37);
  WriteFile(path, bytes);
}

std::string Seconds(double units) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", units / 1e7);
  return text;
}

class StreamTimes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new TestFolder("stream-times"); }
  static void TearDownTestSuite() { delete folder_; }
  static std::string In(const std::string& name) { return *folder_ / name; }

  // A shot of test pattern, then one of colour bars, at 25 frames/s.
  static std::string TwoShots(double seconds) {
    const std::string length = std::to_string(seconds);
    return "-f lavfi -i testsrc2=size=160x120:rate=25:duration=" + length +
           " -f lavfi -i smptebars=size=160x120:rate=25:duration=" + length;
  }

  static JsonValue Analyse(const std::string& clip, const std::string& more = "") {
    const CommandResult r =
        RunLumetra(*folder_, "analyze " + Q(clip) + " --json " + Q(In("r.json")) +
                                 " --shots-csv " + Q(In("r.csv")) + " " + more);
    EXPECT_EQ(r.status, 0) << clip << "\n" << r.err;
    const auto doc = JsonReader::Parse(ReadFile(In("r.json")));
    return doc ? (*doc)["segments"][0] : JsonValue{};
  }

  static TestFolder* folder_;
};
TestFolder* StreamTimes::folder_ = nullptr;

// Frame times and shot times in the JSON and the scene list are the decoder's presentation
// times, not the frame index times an average frame duration.
TEST_F(StreamTimes, EveryOutputShowsEachFramesOwnTime) {
  struct Case {
    std::string name;
    std::string recipe;                     // ffmpeg arguments before the output
    std::function<void(const std::string&)> then;  // what is done to the file afterwards
    int frame;                              // a frame to look at, by index
    int64_t time;                           // its time
    bool cut;                               // whether a shot starts there
  };
  const std::string concat = "[0:v][1:v]concat=n=2:v=1:a=0";
  const Case cases[] = {
      // Every third frame dropped: the cut at 2 s is frame 33, not 2 s into 67 frames' 4 s.
      {"vfr.mp4",
       TwoShots(2) + " -filter_complex '" + concat + ",select=not(eq(mod(n\\,3)\\,1))' -vsync vfr "
                     "-c:v libx264 -preset ultrafast",
       nullptr, 33, 20'000'000, true},
      // Frames lost to the damage move no later frame: the cut stays at 4 s.
      {"damaged.ts", TwoShots(4) + " -filter_complex '" + concat + "' -c:v mpeg2video -g 12",
       DamageAQuarterIn, -1, 40'000'000, true},
      // Two recordings joined end to end, the clock of the second starting again: it is
      // played after the first.
      {"restarted.ts", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -c:v mpeg2video",
       [](const std::string& path) {
         const std::string part = path + ".part.ts";
         ASSERT_TRUE(Ffmpeg("-f lavfi -i smptebars=size=160x120:rate=25:duration=2 -c:v mpeg2video " + Q(part)));
         WriteFile(path, ReadFile(path) + ReadFile(part));
       },
       50, 20'000'000, true},
      // The clock jumps 100 s ahead at frame 50, and a player waits for it.
      {"jump.mkv",
       "-f lavfi -i testsrc2=size=160x120:rate=25:duration=6 -vf 'setpts=PTS+gte(N\\,50)*100/TB' "
       "-vsync passthrough -c:v libx264 -preset ultrafast",
       nullptr, 50, 1'020'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string clip = In(c.name);
    ASSERT_TRUE(Ffmpeg(c.recipe + " " + Q(clip)));
    if (c.then) c.then(clip);
    const JsonValue segment = Analyse(clip);
    const JsonValue& frames = segment["frames"];
    ASSERT_GT(frames.items.size(), 10u);
    // Later frames are later; the one asked for is found by its time when frames are lost.
    int found = c.frame;
    for (std::size_t i = 0; i < frames.items.size(); ++i) {
      if (i > 0) {
        EXPECT_GT(frames[i]["time"].number, frames[i - 1]["time"].number) << i;
      }
      if (c.frame < 0 && frames[i]["time"].number == c.time) found = static_cast<int>(i);
    }
    ASSERT_GE(found, 0) << "no frame at " << c.time;
    ASSERT_LT(found, static_cast<int>(frames.items.size()));
    EXPECT_EQ(frames[found]["time"].number, c.time) << found;
    EXPECT_EQ(frames[found]["isCut"].boolean, c.cut) << found;
    if (c.frame < 0) {
      EXPECT_LT(found, 100);  // frames were lost before it
    }

    // Each shot's times in the JSON are its frames' times, and the scene list says the same.
    const JsonValue& shots = segment["shots"];
    const std::vector<std::string> rows = Lines(ReadFile(In("r.csv")));
    ASSERT_EQ(rows.size(), 2 + shots.items.size());
    for (std::size_t s = 0; s < shots.items.size(); ++s) {
      const JsonValue& shot = shots[s];
      const auto first = static_cast<std::size_t>(shot["firstFrame"].number);
      const auto last = static_cast<std::size_t>(shot["lastFrame"].number);
      EXPECT_EQ(shot["startTime"].number, frames[first]["time"].number) << s;
      if (last + 1 < frames.items.size()) {
        EXPECT_EQ(shot["endTime"].number, frames[last + 1]["time"].number) << s;
      }
      const std::vector<std::string> row = Cells(rows[2 + s]);
      EXPECT_EQ(row[1], std::to_string(first + 1)) << s;
      EXPECT_EQ(row[3], Seconds(shot["startTime"].number)) << s;
      EXPECT_EQ(row[6], Seconds(shot["endTime"].number)) << s;
    }
  }
}

// An MPEG-4 stream with B-frames in AVI: its first frame is stamped one frame late and its
// last has no time of its own, which lies at the stated duration.
TEST_F(StreamTimes, EveryDecodedFrameIsAnalysedAndNumberedFromOne) {
  const std::string clip = In("bframes.avi");
  ASSERT_TRUE(Ffmpeg(TwoShots(1) + " -filter_complex '[0:v][1:v]concat=n=2:v=1:a=0' "
                                   "-c:v mpeg4 -bf 1 " + Q(clip)));
  const JsonValue segment = Analyse(clip);
  EXPECT_EQ(segment["frameCount"].number, 50);
  ASSERT_EQ(segment["frames"].items.size(), 50u);
  EXPECT_EQ(segment["frames"][0]["time"].number, 400'000);
  EXPECT_EQ(segment["frames"][49]["time"].number, 20'000'000);
  const JsonValue& shots = segment["shots"];
  ASSERT_EQ(shots.items.size(), 2u);
  const std::vector<std::string> rows = Lines(ReadFile(In("r.csv")));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Cells(rows[2])[1], "1");
  EXPECT_EQ(Cells(rows[3])[1], std::to_string(static_cast<int>(shots[1]["firstFrame"].number) + 1));
  EXPECT_EQ(Cells(rows[3])[4], "50");  // the end frame of the last shot: the 50th
}

TEST_F(StreamTimes, StandardInputIsReadAsAStream) {
  const std::string mkv = In("piped.mkv");
  ASSERT_TRUE(Ffmpeg(TwoShots(2) + " -filter_complex '[0:v][1:v]concat=n=2:v=1:a=0' "
                                   "-c:v libx264 -preset ultrafast " + Q(mkv)));
  struct Case {
    std::string options;
    std::vector<int> frames;    // per segment
    std::vector<int64_t> first;  // the time of each segment's first frame
  };
  const Case cases[] = {
      {"", {100}, {0}},
      // Forward only, the frame where one range stops starting the next.
      {"--range 1-2 --range 2-3.5", {25, 38}, {10'000'000, 20'000'000}},
  };
  for (const Case& c : cases) {
    const CommandResult r =
        RunLumetra(*folder_, "analyze - --json " + Q(In("p.json")) + " " + c.options, "", mkv);
    ASSERT_EQ(r.status, 0) << c.options << "\n" << r.err;
    const auto doc = JsonReader::Parse(ReadFile(In("p.json")));
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["source"]["path"].text, "-");
    const JsonValue& segments = (*doc)["segments"];
    ASSERT_EQ(segments.items.size(), c.frames.size()) << c.options;
    for (std::size_t s = 0; s < c.frames.size(); ++s) {
      EXPECT_EQ(segments[s]["frameCount"].number, c.frames[s]) << c.options << " " << s;
      EXPECT_EQ(segments[s]["frames"][0]["time"].number, c.first[s]) << c.options << " " << s;
    }
  }
}

// Inputs whose stream is not whole: a refusal when nothing could be decoded, else the
// results of what is there and a warning.
TEST_F(StreamTimes, AStreamWithNoFrameFailsAndOneThatEndsEarlyWarns) {
  const std::string mp4 = In("index-at-end.mp4"), mkv = In("whole.mkv");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -c:v libx264 "
                     "-preset ultrafast " + Q(mp4)));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -c:v libx264 "
                     "-preset ultrafast " + Q(mkv)));
  const std::string whole = ReadFile(mkv);
  WriteFile(In("half.mkv"), whole.substr(0, whole.size() / 2));

  struct Case {
    std::string input;  // the command's input
    std::string piped;  // what its standard input reads
    int status;
    std::string message;  // the last line of standard error, after "lumetra: INPUT: "
  };
  const std::string noFrame =
      "no frame could be decoded (read without seeking, a file whose index is at its end "
      "cannot be read)";
  const Case cases[] = {
      {"-", mp4, 2, noFrame},
      {"/dev/stdin", mp4, 2, noFrame},
      {Q(In("half.mkv")), "/dev/null", 0, "warning: the stream ends early, at 00:00:02."},
      {"-", In("half.mkv"), 0, "warning: the stream ends early, at 00:00:02."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " < " + c.piped);
    std::filesystem::remove(In("x.json"));
    const CommandResult r =
        RunLumetra(*folder_, "analyze " + c.input + " --json " + Q(In("x.json")), "", c.piped);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_FALSE(lines.empty());
    const std::string shown = c.input.front() == '\'' ? c.input.substr(1, c.input.size() - 2) : c.input;
    EXPECT_EQ(lines.back().rfind("lumetra: " + shown + ": " + c.message, 0), 0u) << lines.back();
    EXPECT_EQ(std::filesystem::exists(In("x.json")), c.status == 0);
  }
}

}  // namespace
