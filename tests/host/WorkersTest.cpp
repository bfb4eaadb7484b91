// The worker processes of several inputs: where their outputs go, and that a worker is
// asked for exactly what the command was asked for.
#include <gtest/gtest.h>

#include <sstream>

#include "host/CommandLine.h"
#include "host/Workers.h"

namespace {

// Folder and extension are dropped before names are compared, so a/clip.mp4, b/clip.mkv and clip
// collide. The first keeps the plain name and later ones count from 2 in input order; .hidden uses
// up no number, and its leading dot does not start an extension.
TEST(Workers, NameOutputsAfterTheInputsWithoutClashes) {
  const std::vector<std::string> names =
      OutputNames({"a/clip.mp4", "b/clip.mkv", "clip", "/x/.hidden", "c/clip.mp4"});
  EXPECT_EQ(names, (std::vector<std::string>{"clip", "clip-2", "clip-3", ".hidden", "clip-4"}));
}

TEST(Workers, AskEachWorkerForTheSameAnalysis) {
  std::vector<const char*> args = {"lumetra",   "analyze",  "one.mp4",     "two.mp4",
                                   "--out-dir", "out",      "--jobs",      "2",
                                   "--range",   "1.25-3",   "--range",     "00:01:00.000-00:01:02.5",
                                   "--format",  "rgb32-bottom-up", "--param", "flashRatio=1.3",
                                   "--param",   "faceHold=5", "--preview",   "--verbose",
                                   "--jsonl",   "log.jsonl"};
  std::ostringstream out, err;
  const ParsedCommandLine parent =
      ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  ASSERT_TRUE(parent.line) << err.str();
  const AnalyzeOptions& o = parent.line->analyze;

  // Index 1 picks two.mp4. These strings must outlive argv, which holds pointers into them.
  const std::vector<std::string> worker = WorkerArguments(o, 1, "two");
  std::vector<const char*> argv;
  for (const std::string& a : worker) argv.push_back(a.c_str());
  const ParsedCommandLine child =
      ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  ASSERT_TRUE(child.line) << err.str();
  const AnalyzeOptions& w = child.line->analyze;
  EXPECT_EQ(w.inputs, std::vector<std::string>{"two.mp4"});
  // The folder from --out-dir and the name "two" become four explicit output paths.
  EXPECT_EQ(w.json, "out/two.json");
  EXPECT_EQ(w.shotsCsv, "out/two.shots.csv");
  EXPECT_EQ(w.seriesCsv, "out/two.series.csv");
  EXPECT_EQ(w.report, "out/two.html");
  ASSERT_EQ(w.ranges.size(), 2u);
  // No tolerance here: the times written into the worker's arguments have to parse back to exactly
  // the values the parent holds.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(w.ranges[i].start, o.ranges[i].start);
    EXPECT_EQ(w.ranges[i].stop, o.ranges[i].stop);
  }
  EXPECT_EQ(w.pixelFormat, o.pixelFormat);
  EXPECT_TRUE(w.bottomUp);
  EXPECT_EQ(w.params.flashRatio, o.params.flashRatio);
  EXPECT_EQ(w.params.faceHold, 5);
  // Not given on the command line, so parent and worker must arrive at the same default.
  EXPECT_EQ(w.params.minShotLength, o.params.minShotLength);
  EXPECT_TRUE(w.preview);
  // Set in the worker although the parent's arguments do not ask for it.
  EXPECT_TRUE(w.quiet);
  EXPECT_TRUE(w.verbose);
  // The worker hands its batch-log line to the parent, which adds it to the log.
  EXPECT_EQ(w.jsonl, "-");
}

}  // namespace
