// What people type: times and ranges, parameters, and the option combinations the
// command refuses with exit status 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/ParamOption.h"
#include "host/TimeRange.h"
#include "host/Timecode.h"
#include "tarnwick/PixelFormat.h"

namespace {

TEST(Timecode, FormatsToTheMillisecond) {
  // Rounding comes before the split into fields: 59.9996 s becomes 60000 ms and carries into the
  // minutes instead of printing 60 seconds. Negative times are shown as zero, and hours grow past
  // two digits rather than wrap.
  const std::pair<double, const char*> cases[] = {
      {0.0, "00:00:00.000"},      {0.16, "00:00:00.160"},        {59.9996, "00:01:00.000"},
      {3725.5, "01:02:05.500"},   {-1.0, "00:00:00.000"},        {100 * 3600.0, "100:00:00.000"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatTimecode(seconds), text) << seconds;
}

// Editors' timecodes count whole frames at the whole rate nearest the clip's.
TEST(Timecode, CountsFramesForEditors) {
  struct Case {
    double seconds, rate;
    const char* timecode;
  };
  // Frame counts round to the nearest: 2.039 s at 25 is 50.975, so frame 51, or 2 s and 1 frame,
  // while 0.97 s at 24000/1001 is about 23.26, so frame 23.
  const Case cases[] = {
      {0.0, 25.0, "00:00:00:00"},          {2.0, 25.0, "00:00:02:00"},
      {2.039, 25.0, "00:00:02:01"},        {3599.96, 25.0, "00:59:59:24"},
      {60.06, 30000.0 / 1001, "00:01:00:00"}, {0.97, 24000.0 / 1001, "00:00:00:23"},
      {36000.0, 50.0, "10:00:00:00"},
  };
  for (const Case& c : cases) {
    // The count uses the clip's exact rate and the split the whole one. 60.06 s at 30000/1001 is
    // 1800 frames, which at 30 a second is one minute; counting at 30 as well would give 1802
    // frames and end in :02.
    EXPECT_EQ(FormatFrameTimecode(SecondsToFrames(c.seconds, c.rate), TimecodeRate(c.rate)),
              c.timecode)
        << c.seconds << " s at " << c.rate;
  }
}

TEST(Timecode, ReadsSecondsAndTimecodes) {
  // Either plain seconds or hours, minutes and seconds, where minutes and seconds take two digits
  // and stay below 60. Forms that a general number parser would accept, such as 1e3 and nan, are
  // refused. The expected values are exact in binary, so comparing doubles with EXPECT_EQ is
  // sound.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12", 12.0},          {"12.5", 12.5},          {"00:01:02.500", 62.5},
      {"1:00:00", 3600.0},   {"", std::nullopt},      {"-3", std::nullopt},
      {"1e3", std::nullopt}, {"00:60:00", std::nullopt}, {"00:00:60", std::nullopt},
      {"0:1:02", std::nullopt}, {"00:01:2", std::nullopt}, {"1:2:3:4", std::nullopt},
      {"12s", std::nullopt}, {"nan", std::nullopt},
  };
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseTime(text), seconds) << text;
}

TEST(TimeRange, NeedsTwoEndsInOrder) {
  // The two ends may be written in different forms.
  const auto range = ParseTimeRange("00:00:01.500-4");
  ASSERT_TRUE(range);
  // Ranges are held in units of 100 ns, 10,000,000 to the second, so 1.5 s is 15,000,000.
  EXPECT_EQ(range->start, 15'000'000);
  EXPECT_EQ(range->stop, 40'000'000);
  // An empty range (4-4) is refused like a reversed one, and so is a missing end on either side or
  // a third part.
  for (const char* bad : {"4-4", "5-4", "4", "-4", "4-", "1-2-3", "a-b"}) {
    EXPECT_FALSE(ParseTimeRange(bad)) << bad;
  }
}

TEST(ParamOption, SetsTheConsultedFieldsByName) {
  AnalysisParams p;
  // An empty string means the value was accepted; otherwise the returned text is the error
  // message. The four calls share one object, so the checks below also show that a later
  // assignment leaves the earlier ones in place.
  EXPECT_EQ(ApplyParam(p, "flashRatio=1.75"), "");
  EXPECT_EQ(ApplyParam(p, "minShotLength=12"), "");
  EXPECT_EQ(ApplyParam(p, "faceInterval=5"), "");
  EXPECT_EQ(ApplyParam(p, "faceHold=0"), "");
  EXPECT_FLOAT_EQ(p.flashRatio, 1.75f);
  EXPECT_EQ(p.minShotLength, 12);
  EXPECT_EQ(p.faceInterval, 5);
  EXPECT_EQ(p.faceHold, 0);
  // The ends of what the filter can use are allowed.
  for (const char* edge : {"flashRatio=1", "minShotLength=1", "faceInterval=1",
                           "faceInterval=2147483647", "faceHold=0"}) {
    EXPECT_EQ(ApplyParam(p, edge), "") << edge;
  }
}

// A value the filter cannot use is refused with one line naming the parameter and what it
// takes, and changes nothing.
TEST(ParamOption, RefusesWhatTheFilterCannotUse) {
  // The message quotes the value as typed. 99999999999 does not fit in an int and must be refused,
  // not wrapped or clamped. An empty value after the equals sign gets the range message, while a
  // missing equals sign gets the one about the form.
  const std::pair<const char*, const char*> cases[] = {
      {"minShotLength=-5", "minShotLength must be a whole number from 1 to 2147483647, not '-5'"},
      {"minShotLength=0", "minShotLength must be a whole number from 1 to 2147483647, not '0'"},
      {"faceInterval=0", "faceInterval must be a whole number from 1 to 2147483647, not '0'"},
      {"faceHold=-1", "faceHold must be a whole number from 0 to 2147483647, not '-1'"},
      {"faceHold=99999999999", "faceHold must be a whole number from 0 to 2147483647, not '99999999999'"},
      {"faceHold=2.5", "faceHold must be a whole number from 0 to 2147483647, not '2.5'"},
      {"faceHold=", "faceHold must be a whole number from 0 to 2147483647, not ''"},
      {"flashRatio=-1", "flashRatio must be a number of at least 1, not '-1'"},
      {"flashRatio=0.99", "flashRatio must be a number of at least 1, not '0.99'"},
      {"flashRatio=inf", "flashRatio must be a number of at least 1, not 'inf'"},
      {"flashRatio=nan", "flashRatio must be a number of at least 1, not 'nan'"},
      {"reserved1=3", "unknown parameter 'reserved1' (known: flashRatio, minShotLength, faceInterval, faceHold)"},
      {"faceHold", "expected NAME=VALUE"},
  };
  const AnalysisParams defaults;
  for (const auto& [assignment, message] : cases) {
    // A fresh object for each case, so that a change made by one refused value cannot carry over
    // into the next comparison.
    AnalysisParams p;
    EXPECT_EQ(ApplyParam(p, assignment), message);
    EXPECT_TRUE(p.flashRatio == defaults.flashRatio && p.minShotLength == defaults.minShotLength &&
                p.faceInterval == defaults.faceInterval && p.faceHold == defaults.faceHold)
        << assignment;
  }
}

// What one parse produced: the result together with the text sent to each of the two streams.
struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

Parsed Parse(std::vector<const char*> args) {
  // The parser expects the program name first, as in argv, so the cases can leave it out. It has
  // to go in before the size is taken for the argument count.
  args.insert(args.begin(), "lumetra");
  std::ostringstream out, err;
  Parsed p{ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err), "", ""};
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(CommandLine, ReadsEveryAnalyzeOption) {
  // The lone dash after --json must be read as that option's value, not as another input or
  // option. RGB32 in capitals shows that the format name need not be in lower case.
  const Parsed p = Parse({"analyze", "a.mp4", "--json", "-", "--shots-csv", "s.csv",
                          "--series-csv", "t.csv", "--report", "r.html", "--edl", "e.edl",
                          "--otio", "o.otio", "--images", "pictures", "--jsonl", "log.jsonl",
                          "--range", "1-2",
                          "--range", "00:00:03.000-00:00:04.000", "--format", "RGB32", "--param",
                          "minShotLength=7", "--preview", "--quiet"});
  // The line is absent when parsing fails, so this has to stop the test before the dereference
  // below.
  ASSERT_TRUE(p.result.line) << p.err;
  const AnalyzeOptions& a = p.result.line->analyze;
  EXPECT_EQ(p.result.line->command, Command::kAnalyze);
  EXPECT_EQ(a.inputs, std::vector<std::string>{"a.mp4"});
  EXPECT_EQ(a.json, "-");
  EXPECT_EQ(a.report, "r.html");
  EXPECT_EQ(a.edl, "e.edl");
  EXPECT_EQ(a.otio, "o.otio");
  EXPECT_EQ(a.images, "pictures");
  EXPECT_EQ(a.jsonl, "log.jsonl");
  ASSERT_EQ(a.ranges.size(), 2u);
  // Repeated --range options add up in the order given; the second starts at 3 s, which is
  // 30,000,000 units.
  EXPECT_EQ(a.ranges[1].start, 30'000'000);
  EXPECT_EQ(a.pixelFormat, kFourccRgb32);
  EXPECT_FALSE(a.bottomUp);
  EXPECT_EQ(a.params.minShotLength, 7);
  EXPECT_TRUE(a.preview && a.quiet);
}

TEST(CommandLine, RgbRowsGoBottomUpWhenAsked) {
  const Parsed p = Parse({"analyze", "a.mp4", "--format", "rgb32-bottom-up"});
  ASSERT_TRUE(p.result.line) << p.err;
  // The row order is kept apart from the pixel format: both RGB spellings give the same fourcc and
  // differ in bottomUp alone.
  EXPECT_EQ(p.result.line->analyze.pixelFormat, kFourccRgb32);
  EXPECT_TRUE(p.result.line->analyze.bottomUp);
}

TEST(CommandLine, DefaultsToYuy2AndOneJob) {
  const Parsed p = Parse({"analyze", "a.mp4"});
  ASSERT_TRUE(p.result.line);
  EXPECT_EQ(p.result.line->analyze.pixelFormat, kFourccYuy2);
  EXPECT_EQ(p.result.line->analyze.jobs, 1);
  EXPECT_TRUE(p.result.line->analyze.ranges.empty());
}

// One line saying what is wrong and one saying where help is, not the whole help.
TEST(CommandLine, RefusesWrongOptionsWithStatusOneAndOneLine) {
  // A null message leaves the wording of the first line open; its prefix and the help line after
  // it are still checked.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{}, "lumetra: A subcommand is required"},
      {{"analyze"}, "lumetra: input is required"},
      {{"analyze", "a.mp4", "--format", "nv12"}, nullptr},
      {{"analyze", "a.mp4", "--range", "5-2"},
       "lumetra: --range: expected START-END with START before END"},
      {{"analyze", "a.mp4", "--param", "speed=3"}, nullptr},
      {{"analyze", "a.mp4", "--param", "minShotLength=-5"},
       "lumetra: --param: minShotLength must be a whole number from 1 to 2147483647, not '-5'"},
      {{"analyze", "a.mp4", "--jobs", "0"}, "lumetra: --jobs: needs a whole number of 1 or more"},
      {{"analyze", "a.mp4", "--jobs", "two"}, "lumetra: --jobs: needs a whole number of 1 or more"},
      {{"analyze", "a.mp4", "--bogus"}, nullptr},
      {{"analyze", "a.mp4", "b.mp4"}, "lumetra: several inputs need --out-dir DIR"},
      {{"analyze", "-", "a.mp4", "-", "--out-dir", "d"},
       "lumetra: standard input (-) can be read only once"},
      {{"analyze", "a.mp4", "b.mp4", "--out-dir", "d", "--edl", "x.edl"}, nullptr},
      {{"info"}, nullptr},
      {{"frobnicate"}, nullptr},
  };
  for (const auto& [args, message] : cases) {
    const Parsed p = Parse(args);
    EXPECT_FALSE(p.result.line);
    EXPECT_EQ(p.result.exitCode, 1);
    // The hint names the subcommand when one was recognised, so a bare info points to "lumetra
    // info --help", while no subcommand or an unknown one points to the top-level help.
    const std::string where =
        args.empty() || std::string(args[0]) == "frobnicate" ? "lumetra" : "lumetra " + std::string(args[0]);
    const std::size_t newline = p.err.find('\n');
    // Must stop here: with no newline found, newline + 1 would wrap to 0 and the next check would
    // look at the whole text.
    ASSERT_NE(newline, std::string::npos) << p.err;
    // Compares everything after the first newline, so a third line would fail as well.
    EXPECT_EQ(p.err.substr(newline + 1), "see " + where + " --help\n") << p.err;
    if (message != nullptr) {
      EXPECT_EQ(p.err.substr(0, newline), message);
    }
    EXPECT_EQ(p.err.rfind("lumetra: ", 0), 0u) << p.err;
  }
}

TEST(CommandLine, AnswersHelpAndVersionOnStandardOutput) {
  const Parsed version = Parse({"--version"});
  EXPECT_EQ(version.result.exitCode, 0);
  EXPECT_EQ(version.out.rfind("lumetra ", 0), 0u);
  const Parsed help = Parse({"analyze", "--help"});
  EXPECT_EQ(help.result.exitCode, 0);
  for (const char* option : {"--series-csv", "--edl", "--otio", "--images", "--jsonl"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // The four parameters with their defaults and the values they take.
  for (const char* param : {"flashRatio=1.4 ", "minShotLength=30 ", "faceInterval=15 ",
                            "faceHold=2 ", "a number of at least 1",
                            "a whole number from 0 to 2147483647"}) {
    // The blank after each default ends the number, so that a default of 300 would not pass for
    // minShotLength=30.
    EXPECT_NE(help.out.find(param), std::string::npos) << param << "\n" << help.out;
  }
  // Help that was asked for is an answer, not an error, so nothing goes to the error stream.
  EXPECT_TRUE(help.err.empty());
}

TEST(CommandLine, TakesSeveralInputsWithAnOutputFolder) {
  // The same two inputs are refused without --out-dir. A single --jsonl log is allowed for several
  // inputs, whereas a single --edl file is not.
  const Parsed p = Parse(
      {"analyze", "a.mp4", "b.mp4", "--out-dir", "out", "--jobs", "3", "--jsonl", "log.jsonl"});
  ASSERT_TRUE(p.result.line) << p.err;
  EXPECT_EQ(p.result.line->analyze.jsonl, "log.jsonl");
  EXPECT_EQ(p.result.line->analyze.inputs.size(), 2u);
  EXPECT_EQ(p.result.line->analyze.jobs, 3);
}

}  // namespace
