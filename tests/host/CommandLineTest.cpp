// What people type: times and ranges, parameters, and the option combinations the
// command refuses with exit status 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/PixelFormat.h"
#include "host/CommandLine.h"
#include "host/ParamOption.h"
#include "host/Timecode.h"
#include "host/TimeRange.h"

namespace {

TEST(Timecode, FormatsToTheMillisecond) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "00:00:00.000"},      {0.16, "00:00:00.160"},        {59.9996, "00:01:00.000"},
      {3725.5, "01:02:05.500"},   {-1.0, "00:00:00.000"},        {100 * 3600.0, "100:00:00.000"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatTimecode(seconds), text) << seconds;
}

TEST(Timecode, ReadsSecondsAndTimecodes) {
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
  const auto range = ParseTimeRange("00:00:01.500-4");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->start, 15'000'000);
  EXPECT_EQ(range->stop, 40'000'000);
  for (const char* bad : {"4-4", "5-4", "4", "-4", "4-", "1-2-3", "a-b"}) {
    EXPECT_FALSE(ParseTimeRange(bad)) << bad;
  }
}

TEST(ParamOption, SetsTheConsultedFieldsByName) {
  AnalysisParams p;
  EXPECT_EQ(ApplyParam(p, "flashRatio=1.75"), "");
  EXPECT_EQ(ApplyParam(p, "minShotLength=12"), "");
  EXPECT_EQ(ApplyParam(p, "faceInterval=5"), "");
  EXPECT_EQ(ApplyParam(p, "faceHold=0"), "");
  EXPECT_FLOAT_EQ(p.flashRatio, 1.75f);
  EXPECT_EQ(p.minShotLength, 12);
  EXPECT_EQ(p.faceInterval, 5);
  EXPECT_EQ(p.faceHold, 0);

  const AnalysisParams before = p;
  for (const char* bad : {"faceHold", "faceHold=", "faceHold=2.5", "faceHold=99999999999",
                          "flashRatio=inf", "reserved1=3", "=3", "minShotLength=x"}) {
    EXPECT_NE(ApplyParam(p, bad), "") << bad;
  }
  EXPECT_EQ(p.faceHold, before.faceHold);
  EXPECT_EQ(p.minShotLength, before.minShotLength);
}

struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "lumetra");
  std::ostringstream out, err;
  Parsed p{ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err), "", ""};
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(CommandLine, ReadsEveryAnalyzeOption) {
  const Parsed p = Parse({"analyze", "a.mp4", "--json", "-", "--shots-csv", "s.csv",
                          "--series-csv", "t.csv", "--report", "r.html", "--range", "1-2",
                          "--range", "00:00:03.000-00:00:04.000", "--format", "RGB32", "--param",
                          "minShotLength=7", "--preview", "--quiet"});
  ASSERT_TRUE(p.result.line) << p.err;
  const AnalyzeOptions& a = p.result.line->analyze;
  EXPECT_EQ(p.result.line->command, Command::Analyze);
  EXPECT_EQ(a.inputs, std::vector<std::string>{"a.mp4"});
  EXPECT_EQ(a.json, "-");
  EXPECT_EQ(a.report, "r.html");
  ASSERT_EQ(a.ranges.size(), 2u);
  EXPECT_EQ(a.ranges[1].start, 30'000'000);
  EXPECT_EQ(a.pixelFormat, kFourccRgb32);
  EXPECT_EQ(a.params.minShotLength, 7);
  EXPECT_TRUE(a.preview && a.quiet);
}

TEST(CommandLine, DefaultsToYuy2AndOneJob) {
  const Parsed p = Parse({"analyze", "a.mp4"});
  ASSERT_TRUE(p.result.line);
  EXPECT_EQ(p.result.line->analyze.pixelFormat, kFourccYuy2);
  EXPECT_EQ(p.result.line->analyze.jobs, 1);
  EXPECT_TRUE(p.result.line->analyze.ranges.empty());
}

TEST(CommandLine, RefusesWrongOptionsWithStatusOneAndTheUsage) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"analyze"},
      {"analyze", "a.mp4", "--format", "nv12"},
      {"analyze", "a.mp4", "--range", "5-2"},
      {"analyze", "a.mp4", "--param", "speed=3"},
      {"analyze", "a.mp4", "--jobs", "0"},
      {"analyze", "a.mp4", "--bogus"},
      {"analyze", "a.mp4", "b.mp4"},
      {"analyze", "a.mp4", "b.mp4", "--out-dir", "d", "--json", "x.json"},
      {"analyze", "a.mp4", "--json", "x", "--report", "x"},
      {"info"},
      {"frobnicate"},
  };
  for (const auto& args : cases) {
    const Parsed p = Parse(args);
    EXPECT_FALSE(p.result.line);
    EXPECT_EQ(p.result.exitCode, 1);
    EXPECT_EQ(p.err.rfind("lumetra: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find("Usage:"), std::string::npos) << p.err;
  }
}

TEST(CommandLine, AnswersHelpAndVersionOnStandardOutput) {
  const Parsed version = Parse({"--version"});
  EXPECT_EQ(version.result.exitCode, 0);
  EXPECT_EQ(version.out.rfind("lumetra ", 0), 0u);
  const Parsed help = Parse({"analyze", "--help"});
  EXPECT_EQ(help.result.exitCode, 0);
  EXPECT_NE(help.out.find("--series-csv"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
}

TEST(CommandLine, TakesSeveralInputsWithAnOutputFolder) {
  const Parsed p = Parse({"analyze", "a.mp4", "b.mp4", "--out-dir", "out", "--jobs", "3"});
  ASSERT_TRUE(p.result.line) << p.err;
  EXPECT_EQ(p.result.line->analyze.inputs.size(), 2u);
  EXPECT_EQ(p.result.line->analyze.jobs, 3);
}

}  // namespace
