// The lumetra command end to end on clips made here: real decoding through the real graph
// and filter, and what a person gets back: outputs, messages and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <sstream>

#include "host/Base64.h"
#include "tests/host/CommandRun.h"
#include "tests/host/EditListReaders.h"
#include "tests/host/FifoReader.h"
#include "tests/host/JsonValue.h"
#include "tests/host/TextLines.h"

namespace fs = std::filesystem;

namespace {

// Files in the folder, hidden ones (temporary outputs) included, but not the clips.
std::vector<std::string> Outputs(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("clip-", 0) != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Start tags and end tags pair up, in order; void elements and self-closed tags stand alone.
bool TagsBalance(const std::string& page, std::string& problem) {
  static const std::vector<std::string> voids = {"meta", "img", "br", "hr", "link", "input"};
  std::vector<std::string> open;
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos) {
      problem = "a tag is cut off";
      return false;
    }
    const bool closing = page[at + 1] == '/';
    std::size_t name = at + (closing ? 2 : 1), nameEnd = name;
    while (nameEnd < end && std::isalnum(static_cast<unsigned char>(page[nameEnd]))) ++nameEnd;
    const std::string tag = page.substr(name, nameEnd - name);
    if (tag.empty() || page[end - 1] == '/' ||
        std::find(voids.begin(), voids.end(), tag) != voids.end()) {
      at = end;
      continue;  // <!DOCTYPE ...>, void elements and self-closed ones
    }
    if (!closing) {
      open.push_back(tag);
      // Style text holds no markup.
      if (tag == "style") at = page.find("</style>", end) - 1;
      else at = end;
      continue;
    }
    if (open.empty() || open.back() != tag) {
      problem = "</" + tag + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
      return false;
    }
    open.pop_back();
    at = end;
  }
  if (!open.empty()) problem = "<" + open.back() + "> is never closed";
  return open.empty();
}

// Three shots of two seconds at 25 frames/s (cuts at frames 50 and 100), with one bright
// frame at 75 in the middle one: a flash.
class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TestFolder("e2e");
    ASSERT_TRUE(Ffmpeg(
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 "
        "-f lavfi -i smptebars=size=320x240:rate=25:duration=2 "
        "-f lavfi -i mandelbrot=size=320x240:rate=25,trim=duration=2 "
        "-filter_complex '[0:v][1:v][2:v]concat=n=3:v=1:a=0,"
        "eq=brightness=0.6:enable=eq(n\\,75),format=yuv420p' "
        "-c:v libx264 -preset veryfast -g 30 " + Clip()));
  }
  static void TearDownTestSuite() { delete folder_; }
  void TearDown() override {
    for (const std::string& name : Outputs(folder_->Path())) fs::remove_all(*folder_ / name);
  }

  static std::string Clip() { return *folder_ / "clip-cuts.mp4"; }
  static std::string Quoted(const std::string& path) { return "'" + path + "'"; }
  static std::string In(const std::string& name) { return Quoted(*folder_ / name); }

  static TestFolder* folder_;
};
TestFolder* EndToEnd::folder_ = nullptr;

TEST_F(EndToEnd, FindsTheCutsAndFoldsTheFlashInEveryFormat) {
  for (const char* format : {"yuy2", "rgb32"}) {
    const CommandResult r = RunLumetra(
        *folder_, "analyze " + Quoted(Clip()) + " --format " + format + " --json " + In("out.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = JsonReader::Parse(ReadFile(*folder_ / "out.json"));
    ASSERT_TRUE(doc) << format;
    const JsonValue& segment = (*doc)["segments"][0];
    EXPECT_EQ(segment["frameCount"].number, 150) << format;
    const JsonValue& shots = segment["shots"];
    ASSERT_EQ(shots.items.size(), 3u) << format;
    const int first[] = {0, 50, 100};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(shots[i]["firstFrame"].number, first[i]) << format;
      EXPECT_EQ(segment["frames"][first[i]]["isCut"].boolean, i > 0) << format;
    }
    // The bright frame stays in its shot, recorded as a flash 25 frames in.
    ASSERT_EQ(shots[1]["flashes"].items.size(), 1u) << format;
    EXPECT_EQ(shots[1]["flashes"][0].number, 25);
    EXPECT_EQ((*doc)["source"]["pixelFormat"].text, std::string(format) == "yuy2" ? "YUY2" : "RG32");
    EXPECT_EQ((*doc)["source"]["frameRate"].number, 25);
  }
}

TEST_F(EndToEnd, WritesEveryOutputConsistently) {
  const CommandResult r =
      RunLumetra(*folder_, "analyze " + Quoted(Clip()) + " --json " + In("a.json") +
                               " --shots-csv " + In("shots.csv") + " --series-csv " +
                               In("series.csv") + " --report " + In("report.html"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.empty());  // outputs asked for: no table
  const auto doc = JsonReader::Parse(ReadFile(*folder_ / "a.json"));
  ASSERT_TRUE(doc);
  const JsonValue& frames = (*doc)["segments"][0]["frames"];

  // The scene list: its columns first, frames counted from 1, ends exclusive.
  const std::vector<std::string> shots = Lines(ReadFile(*folder_ / "shots.csv"));
  ASSERT_EQ(shots.size(), 2u + 3u);
  EXPECT_EQ(shots[0], "Timecode List:,00:00:02.000,00:00:04.000");
  const std::vector<std::string> header = Cells(shots[1]);
  const std::vector<std::string> sceneList = {
      "Scene Number",      "Start Frame",     "Start Timecode",     "Start Time (seconds)",
      "End Frame",         "End Timecode",    "End Time (seconds)", "Length (frames)",
      "Length (timecode)", "Length (seconds)"};
  ASSERT_GE(header.size(), sceneList.size());
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 10), sceneList);
  EXPECT_EQ(Cells(shots[3])[1], "51");
  EXPECT_EQ(Cells(shots[3])[4], "100");
  EXPECT_EQ(Cells(shots[3])[6], "4.000");

  // The series as the sink received them match the JSON, frame for frame; the JSON times
  // are the stream's, the series' those the filter computes, which truncates.
  const std::vector<std::string> series = Lines(ReadFile(*folder_ / "series.csv"));
  ASSERT_EQ(series.size(), 1u + 150u);
  const std::vector<std::string> columns = Cells(series[0]);
  const auto column = [&](const std::string& name) {
    return std::find(columns.begin(), columns.end(), name) - columns.begin();
  };
  int marks = 0;
  for (std::size_t i = 0; i < 150; ++i) {
    const std::vector<std::string> row = Cells(series[i + 1]);
    const JsonValue& frame = frames[i];
    ASSERT_EQ(frame["time"].number, 400'000.0 * i) << i;
    ASSERT_NEAR(std::stoll(row[column("time")]), frame["time"].number, 1.0) << i;
    EXPECT_EQ(std::stoi(row[column("18")]), frame["meanLuma"].number) << i;
    EXPECT_EQ(std::stoi(row[column("19")]), frame["histogramConcentration"].number) << i;
    EXPECT_EQ(std::stoi(row[column("21")]), frame["motionSum"].number) << i;
    EXPECT_EQ(std::stoi(row[column("20")]), frame["motionClass"].number) << i;
    EXPECT_EQ(std::stoi(row[column("23")]), static_cast<int>(frame["score"].number * 100.0)) << i;
    EXPECT_EQ(std::stoi(row[column("25")]), frame["isUnstable"].boolean ? 1 : 0) << i;
    if (!row[column("mark")].empty()) {
      ++marks;
      EXPECT_TRUE(i == 0 || i == 50 || i == 100) << i;
    }
  }
  EXPECT_EQ(marks, 3);

  // The report: one well-formed page with its timeline and a JPEG per shot.
  const std::string page = ReadFile(*folder_ / "report.html");
  std::string problem;
  EXPECT_TRUE(TagsBalance(page, problem)) << problem;
  EXPECT_NE(page.find("<svg"), std::string::npos);
  const std::string picture = "src=\"data:image/jpeg;base64,";
  int pictures = 0;
  for (std::size_t at = page.find(picture); at != std::string::npos;
       at = page.find(picture, at + 1), ++pictures) {
    // Every picture is a JPEG: its first bytes are the start-of-image marker.
    EXPECT_EQ(page.substr(at + picture.size(), 4), EncodeBase64("\xFF\xD8\xFF").substr(0, 4));
  }
  EXPECT_EQ(pictures, 3 + 3);  // the shot table and the highlights
  EXPECT_EQ(page.find("src=\"http"), std::string::npos);
}

TEST_F(EndToEnd, AnalysesOneSegmentPerRange) {
  const CommandResult r = RunLumetra(*folder_, "analyze " + Quoted(Clip()) +
                                                   " --range 0-1 --range 00:00:01.200-2.6 --json " +
                                                   In("r.json"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = JsonReader::Parse(ReadFile(*folder_ / "r.json"));
  ASSERT_TRUE(doc);
  const JsonValue& segments = (*doc)["segments"];
  ASSERT_EQ(segments.items.size(), 2u);
  EXPECT_EQ(segments[0]["startTime"].number, 0);
  EXPECT_EQ(segments[0]["stopTime"].number, 10'000'000);
  EXPECT_EQ(segments[0]["frameCount"].number, 25);
  EXPECT_EQ(segments[1]["startTime"].number, 12'000'000);
  EXPECT_EQ(segments[1]["stopTime"].number, 26'000'000);
  EXPECT_EQ(segments[1]["frameCount"].number, 35);
  // The second range holds the cut at 2 s, ten frames in.
  ASSERT_EQ(segments[1]["shots"].items.size(), 2u);
  EXPECT_EQ(segments[1]["shots"][1]["firstFrame"].number, 20);
}

TEST_F(EndToEnd, PrintsTheShotTableWhenNoOutputIsAsked) {
  const CommandResult r = RunLumetra(*folder_, "analyze " + Quoted(Clip()) + " --preview");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("150 frames, 3 shots"), std::string::npos) << r.out;
  // One picture in thirty reaches the renderer: frames 0, 30, 60, 90 and 120.
  EXPECT_NE(r.out.find("preview: 5 pictures shown"), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;  // no progress when standard error is not a terminal
}

TEST_F(EndToEnd, RefusesWhatItCannotUseWithItsStatusAndOneLine) {
  WriteFile(*folder_ / "notes.txt", "words, not pictures\n");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=1 " + In("tone.wav")));
  const std::string clip = ReadFile(Clip());
  WriteFile(*folder_ / "cut-short.mp4", clip.substr(0, clip.size() / 3));  // no index yet
  fs::create_directories(*folder_ / "folder.mp4");

  struct Case {
    std::string arguments;
    int status;
    std::string message;    // the whole first line of standard error
    std::string help = "";  // the line after it, for wrong options: where help is
  };
  const std::string missing = *folder_ / "missing.mp4";
  const Case cases[] = {
      {"analyze " + Quoted(missing), 2, "lumetra: " + missing + ": No such file or directory"},
      {"analyze " + In("folder.mp4"), 2, "lumetra: " + *folder_ / "folder.mp4" + ": Is a directory"},
      {"analyze " + In("notes.txt"), 2,
       "lumetra: " + *folder_ / "notes.txt" + ": Invalid data found when processing input"},
      {"analyze " + In("tone.wav"), 2,
       "lumetra: " + *folder_ / "tone.wav" + ": not a video file (no video stream)"},
      {"analyze " + In("cut-short.mp4") + " --json " + In("x.json"), 2,
       "lumetra: " + *folder_ / "cut-short.mp4" + ": Invalid data found when processing input"},
      {"analyze " + Quoted(Clip()) + " --json " + In("x.json") + " --report " + In("none/r.html"),
       3, "lumetra: " + *folder_ / "none/r.html" + ": No such file or directory"},
      {"analyze " + Quoted(Clip()) + " --shots-csv " + In("folder.mp4"), 3,
       "lumetra: " + *folder_ / "folder.mp4" + ": Is a directory"},
      {"analyze " + Quoted(Clip()) + " --json " + Quoted(Clip()), 3,
       "lumetra: " + Clip() + ": is the input itself"},
      {"analyze " + Quoted(Clip()) + " --range 9-12", 1,
       "lumetra: " + Clip() + ": the range 00:00:09.000-00:00:12.000 starts after the end (00:00:06.000)"},
      {"analyze " + Quoted(Clip()) + " --range 2-1", 1,
       "lumetra: --range: expected START-END with START before END", "see lumetra analyze --help"},
      {"analyse " + Quoted(Clip()), 1, "lumetra: A subcommand is required", "see lumetra --help"},
      {"analyze " + Quoted(Clip()) + " --param faceHold=-1", 1,
       "lumetra: --param: faceHold must be a whole number from 0 to 2147483647, not '-1'",
       "see lumetra analyze --help"},
      // One file under two names, whether it exists or not yet.
      {"analyze " + Quoted(Clip()) + " --json " + In("same") + " --shots-csv " + In("./same"), 1,
       "lumetra: " + *folder_ / "./same" + ": names the same file as " + *folder_ / "same"},
      {"analyze " + Quoted(Clip()) + " --report " + In("notes.txt") + " --edl " +
           In("../" + folder_->Path().filename().string() + "/notes.txt"),
       1, "lumetra: " + *folder_ / ("../" + folder_->Path().filename().string() + "/notes.txt") +
              ": names the same file as " + *folder_ / "notes.txt"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunLumetra(*folder_, c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    EXPECT_EQ(lines.empty() ? "" : lines.front(), c.message) << c.arguments;
    EXPECT_EQ(lines.size() > 1 ? lines[1] : "", c.help) << c.arguments;
    EXPECT_LE(lines.size(), 2u) << r.err;
    // Nothing is left behind: no output, no temporary file.
    EXPECT_EQ(Outputs(folder_->Path()),
              (std::vector<std::string>{"cut-short.mp4", "folder.mp4", "notes.txt", "tone.wav"}))
        << c.arguments;
  }
}

TEST_F(EndToEnd, WarnsOfDamageInTheMiddleAndGoesOn) {
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -c:v mpeg2video -g 12 " +
                     In("damaged.ts")));
  std::string bytes = ReadFile(*folder_ / "damaged.ts");
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 6000; ++i) bytes[i] = char(i * 37);
  WriteFile(*folder_ / "damaged.ts", bytes);

  const CommandResult r =
      RunLumetra(*folder_, "analyze " + In("damaged.ts") + " --json " + In("d.json"));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_EQ(lines[0].rfind("lumetra: " + *folder_ / "damaged.ts" + ": warning: ", 0), 0u) << lines[0];
  const auto doc = JsonReader::Parse(ReadFile(*folder_ / "d.json"));
  ASSERT_TRUE(doc);
  EXPECT_GT((*doc)["segments"][0]["frameCount"].number, 80);

  // FFmpeg's own account of the damage, only when asked for.
  const CommandResult verbose =
      RunLumetra(*folder_, "analyze " + In("damaged.ts") + " --json " + In("d.json") + " --verbose");
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  const std::vector<std::string> told = Lines(verbose.err);
  EXPECT_GT(told.size(), 1u) << verbose.err;
  EXPECT_TRUE(std::any_of(told.begin(), told.end(),
                          [](const std::string& line) { return line.rfind("[mpeg", 0) == 0; }))
      << verbose.err;
  EXPECT_EQ(told.back(), lines[0]);
}

TEST_F(EndToEnd, AnalysesSeveralInputsInWorkerProcesses) {
  fs::copy_file(Clip(), *folder_ / "second.mp4");
  const CommandResult r = RunLumetra(
      *folder_, "analyze " + Quoted(Clip()) + " " + In("second.mp4") + " " + In("missing.mp4") +
                    " --out-dir " + In("out") + " --jobs 2 --jsonl " + In("batch.jsonl"));
  EXPECT_EQ(r.status, 2) << r.err;  // the worst of the inputs
  EXPECT_EQ(Lines(r.err), std::vector<std::string>{"lumetra: " + *folder_ / "missing.mp4" +
                                                   ": No such file or directory"});
  for (const char* name : {"clip-cuts", "second"}) {
    for (const char* kind : {".json", ".shots.csv", ".series.csv", ".html"}) {
      EXPECT_TRUE(fs::exists(*folder_ / ("out/" + std::string(name) + kind))) << name << kind;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(*folder_ / "out"), {}), 8);
  EXPECT_EQ(ReadFile(*folder_ / "out/clip-cuts.shots.csv"),
            ReadFile(*folder_ / "out/second.shots.csv"));

  // One line per input in the batch log, in the order they finished, the failed one with
  // its reason.
  std::map<std::string, JsonValue> lines;
  for (const std::string& line : Lines(ReadFile(*folder_ / "batch.jsonl"))) {
    const auto value = JsonReader::Parse(line);
    ASSERT_TRUE(value) << line;
    lines[(*value)["path"].text] = *value;
  }
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& analysed : {Clip(), *folder_ / "second.mp4"}) {
    const JsonValue& line = lines[analysed];
    EXPECT_EQ(line["status"].number, 0) << analysed;
    EXPECT_EQ(line["frames"].number, 150) << analysed;
    ASSERT_EQ(line["shots"].items.size(), 3u) << analysed;
    EXPECT_EQ(line["shots"][1]["first"].number, 51);
    EXPECT_EQ(line["shots"][1]["start"].number, 2.0);
    EXPECT_EQ(line["shots"][2]["end"].number, 6.0);
  }
  const JsonValue& failed = lines[*folder_ / "missing.mp4"];
  EXPECT_EQ(failed["status"].number, 2);
  EXPECT_EQ(failed["reason"].text, "No such file or directory");
}

// The exports for editors on a clip with cuts at 2 s and 4 s: an edit decision list, a
// timeline, the pictures of every shot and a batch-log line, all at the clip's 25 frames/s.
TEST_F(EndToEnd, WritesTheExportsEditorsUse) {
  const std::string arguments = "analyze " + Quoted(Clip()) + " --edl " + In("cuts.edl") +
                                " --otio " + In("cuts.otio") + " --images " + In("pictures") +
                                " --shots-csv " + In("shots.csv") + " --jsonl " + In("log.jsonl");
  const CommandResult r = RunLumetra(*folder_, arguments);
  ASSERT_EQ(r.status, 0) << r.err;

  std::string problem;
  const auto edl = ReadEdl(ReadFile(*folder_ / "cuts.edl"), 25, problem);
  ASSERT_TRUE(edl) << problem;
  EXPECT_EQ(edl->title, "clip-cuts");
  ASSERT_EQ(edl->events.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const EdlEvent& e = edl->events[i];
    EXPECT_EQ(e.sourceIn, 50 * static_cast<int64_t>(i));
    EXPECT_EQ(e.sourceOut, 50 * static_cast<int64_t>(i + 1));
    EXPECT_EQ(e.recordIn, e.sourceIn);
    EXPECT_EQ(e.clipName, "clip-cuts.mp4");
  }

  const auto clips = ReadOtio(ReadFile(*folder_ / "cuts.otio"), problem);
  ASSERT_TRUE(clips) << problem;
  ASSERT_EQ(clips->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const OtioClip& c = (*clips)[i];
    EXPECT_EQ(c.rate, 25.0);
    EXPECT_EQ(c.start, 50.0 * static_cast<double>(i));
    EXPECT_EQ(c.duration, 50.0);
    EXPECT_EQ(c.targetUrl, "file://" + Clip());
  }
  ASSERT_EQ((*clips)[1].metadata["tarnwick"]["flashes"].items.size(), 1u);
  EXPECT_EQ((*clips)[1].metadata["tarnwick"]["flashes"][0].number, 76);  // the bright frame

  // Three JPEG pictures a shot; the best ones are the shots CSV's best frames.
  const std::vector<std::string> shots = Lines(ReadFile(*folder_ / "shots.csv"));
  ASSERT_EQ(shots.size(), 5u);
  std::vector<std::string> expected;
  for (int shot = 1; shot <= 3; ++shot) {
    const std::vector<std::string> row = Cells(shots[1 + shot]);
    const auto name = [&](const char* role, const std::string& frame) {
      char text[64];
      std::snprintf(text, sizeof text, "shot-%03d-%s-%06d.jpg", shot, role, std::stoi(frame));
      return std::string(text);
    };
    expected.insert(expected.end(), {name("best", row[12]), name("first", row[1]),
                                     name("last", row[4])});
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> pictures;
  for (const auto& entry : fs::directory_iterator(*folder_ / "pictures")) {
    pictures.push_back(entry.path().filename().string());
    EXPECT_EQ(ReadFile(entry.path()).substr(0, 3), "\xFF\xD8\xFF") << pictures.back();
  }
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, expected);

  // The log gets a line each run: a batch can be resumed into the same file.
  ASSERT_EQ(RunLumetra(*folder_, arguments).status, 0);
  const std::vector<std::string> log = Lines(ReadFile(*folder_ / "log.jsonl"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], log[1]);
  const auto line = JsonReader::Parse(log[0]);
  ASSERT_TRUE(line) << log[0];
  EXPECT_EQ((*line)["shots"].items.size(), 3u);
}

// Whatever a name stands for stays so: a link stays a link, a FIFO a FIFO and a device a
// device; what cannot be written is a failure, and nothing half-replaced is left.
TEST_F(EndToEnd, WritesWhatEachOutputNameStandsFor) {
  WriteFile(*folder_ / "target.csv", "old");
  fs::create_symlink("target.csv", *folder_ / "link.csv");
  ASSERT_EQ(mkfifo((*folder_ / "pipe.json").c_str(), 0600), 0);
  FifoReader reader(*folder_ / "pipe.json");
  const CommandResult r = RunLumetra(*folder_, "analyze " + Quoted(Clip()) + " --shots-csv " +
                                                   In("link.csv") + " --json " + In("pipe.json"));
  const std::string piped = reader.Finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(*folder_ / "link.csv"));
  EXPECT_EQ(ReadFile(*folder_ / "target.csv").rfind("Timecode List:", 0), 0u);
  EXPECT_TRUE(fs::is_fifo(*folder_ / "pipe.json"));
  EXPECT_TRUE(JsonReader::Parse(piped)) << piped.substr(0, 200);

  // A device that takes nothing fails the run, and stays a device.
  const std::string device = TestDevice(*folder_, "full");
  const CommandResult full = RunLumetra(*folder_, "analyze " + Quoted(Clip()) + " --json " + Quoted(device));
  EXPECT_EQ(full.status, 3);
  EXPECT_EQ(full.err, "lumetra: " + device + ": No space left on device\n");
  EXPECT_TRUE(fs::is_character_file(device));

  // A failure at the fourth output leaves the first three as they were.
  for (const char* name : {"a.json", "b.csv", "c.csv"}) WriteFile(*folder_ / name, "old");
  const CommandResult fourth = RunLumetra(
      *folder_, "analyze " + Quoted(Clip()) + " --json " + In("a.json") + " --shots-csv " +
                    In("b.csv") + " --series-csv " + In("c.csv") + " --report " + Quoted(device));
  EXPECT_EQ(fourth.status, 3) << fourth.err;
  for (const char* name : {"a.json", "b.csv", "c.csv"}) EXPECT_EQ(ReadFile(*folder_ / name), "old");
  for (const std::string& name : Outputs(folder_->Path())) EXPECT_NE(name.front(), '.') << name;

  // Standard output that takes nothing is a failure too, whatever was written to it.
  for (const std::string& arguments :
       {"info " + Quoted(Clip()), "analyze " + Quoted(Clip()), "analyze " + Quoted(Clip()) + " --json -"}) {
    const std::string command = "'" + LumetraPath() + "' " + arguments + " > " + Quoted(device) +
                                " 2> " + In("err.txt");
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 3) << arguments;
    EXPECT_NE(ReadFile(*folder_ / "err.txt").find("No space left on device"), std::string::npos)
        << arguments << ": " << ReadFile(*folder_ / "err.txt");
  }
}

TEST_F(EndToEnd, TellsWhatAFileHolds) {
  const CommandResult r = RunLumetra(*folder_, "info " + Quoted(Clip()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  duration    6.000 s (00:00:06.000)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  picture     320 x 240"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  frame rate  25.000 frames/s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  codec       h264"), std::string::npos) << r.out;
  EXPECT_EQ(RunLumetra(*folder_, "info " + In("missing.mp4")).status, 2);
}

TEST_F(EndToEnd, RegistersTheModuleAndCreatesTheFilterThroughTheRegistry) {
  const std::string registry = "TARNWICK_REGISTRY=" + Quoted(*folder_ / "registry.txt");
  ASSERT_EQ(RunLumetra(*folder_, "register", registry).status, 0);
  EXPECT_NE(ReadFile(*folder_ / "registry.txt").find("41C67271-B82C-4D7E-9A6B-80DD79E5621A"),
            std::string::npos);
  const CommandResult r = RunLumetra(*folder_, "analyze " + Quoted(Clip()), registry);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 shots"), std::string::npos);
  ASSERT_EQ(RunLumetra(*folder_, "unregister", registry).status, 0);
  EXPECT_EQ(ReadFile(*folder_ / "registry.txt").find("41C67271-B82C-4D7E-9A6B-80DD79E5621A"),
            std::string::npos);
  EXPECT_EQ(RunLumetra(*folder_, "register " + In("missing.so"), registry).status, 4);
}

TEST_F(EndToEnd, NamesAMalformedRegistryAndItsLineAndAnalysesAllTheSame) {
  const std::string file = *folder_ / "registry.txt";
  std::ofstream(file) << "[HKEY_CLASSES_ROOT\\CLSID]\n@=\"fine\"\nbroken\n";
  const std::string problem = file + ":3: malformed line";
  const CommandResult reg = RunLumetra(*folder_, "register", "TARNWICK_REGISTRY=" + Quoted(file));
  EXPECT_EQ(reg.status, 4);
  EXPECT_NE(reg.err.find("registration failed (0x800703F7): " + problem + "\n"), std::string::npos) << reg.err;
  const CommandResult run = RunLumetra(*folder_, "analyze " + Quoted(Clip()), "TARNWICK_REGISTRY=" + Quoted(file));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "lumetra: warning: " + problem + "; the registry is not used\n");
  EXPECT_NE(run.out.find("3 shots"), std::string::npos);
}

// The report as a browser draws it: not a blank page, and every label of the timeline
// inside it (the clip ends at 0:06, a time label on the right edge).
TEST_F(EndToEnd, RendersTheReportInABrowser) {
  if (std::system("command -v chromium > /dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
  ASSERT_EQ(RunLumetra(*folder_, "analyze " + Quoted(Clip()) + " --report " + In("r.html")).status, 0);
  const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
  const auto chromium = [&](const std::string& what, const std::string& page) {
    return "chromium --headless --disable-gpu --disable-quic --no-first-run "
           "--disable-background-networking --disable-component-update --disable-sync" +
           sandbox + " --user-data-dir=" + Quoted(*folder_ / "profile") +
           " --window-size=1000,900 " + what + " " + Quoted("file://" + *folder_ / page);
  };
  const std::string shot = *folder_ / "r.png";
  ASSERT_EQ(std::system((chromium("--screenshot=" + Quoted(shot), "r.html") + " > /dev/null 2>&1").c_str()), 0);
  // Grey levels of the picture at a small size; a blank page has one level only.
  const std::string grey = *folder_ / "r.gray";
  ASSERT_TRUE(Ffmpeg("-i " + Quoted(shot) + " -vf scale=100:90 -pix_fmt gray -f rawvideo " +
                     Quoted(grey)));
  const std::string levels = ReadFile(grey);
  ASSERT_EQ(levels.size(), 9000u);
  std::map<char, int> histogram;
  for (char level : levels) ++histogram[level];
  EXPECT_GT(histogram.size(), 20u);
  EXPECT_LT(std::max_element(histogram.begin(), histogram.end(),
                             [](auto& a, auto& b) { return a.second < b.second; })
                ->second,
            9000 * 9 / 10);

  // The browser measures each text of the timeline against the timeline's own box.
  const std::string page = ReadFile(*folder_ / "r.html");
  const std::string measure =
      "<script>const svg = document.querySelector('svg.timeline');"
      "const width = svg.viewBox.baseVal.width, outside = [];"
      "const texts = svg.querySelectorAll('text');"
      "for (const t of texts) { const b = t.getBBox();"
      "  if (b.x < 0 || b.x + b.width > width) outside.push(t.textContent); }"
      "document.body.insertAdjacentHTML('beforeend', '<pre id=\"measured\">' + texts.length +"
      "  ' texts, outside: [' + outside.join('|') + ']</pre>');</script>";
  WriteFile(*folder_ / "m.html", page.substr(0, page.rfind("</body>")) + measure + "</body></html>\n");
  ASSERT_EQ(std::system((chromium("--dump-dom", "m.html") + " > " + In("dom.html") + " 2> /dev/null").c_str()), 0);
  const std::string dom = ReadFile(*folder_ / "dom.html");
  const std::size_t at = dom.rfind("<pre id=\"measured\">");  // after the script's own text
  ASSERT_NE(at, std::string::npos) << dom.substr(0, 300);
  // Four lanes with a name and a range each, and the times 0:00 to 0:06.
  EXPECT_EQ(dom.substr(at + 19, dom.find("</pre>", at) - at - 19), "15 texts, outside: []");
}

}  // namespace
