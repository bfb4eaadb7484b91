// Stopping lumetra: each stop signal ends it with 128 + the signal and leaves neither an
// output nor a hidden temporary file; with several inputs the signal is passed on to every
// worker, waited for, and only the inputs that had finished keep their outputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/host/CommandRun.h"
#include "tests/host/TextLines.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Starts the command in the background, its output going nowhere.
pid_t Start(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {LumetraPath()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The exit status, or -1 for an end by a signal.
int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits, at most 30 s, until the condition holds.
bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 15000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t HiddenFiles(const fs::path& folder, const std::string& prefix = ".") {
  std::size_t n = 0;
  for (const std::string& name : Names(folder)) n += name.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

struct Stop {
  int signal;
  const char* name;
};
constexpr Stop kStops[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
                           {SIGQUIT, "SIGQUIT"}};

class StopSignals : public ::testing::Test {
 protected:
  // Twenty seconds of 640 x 360: long enough to be stopped in the middle.
  static void SetUpTestSuite() {
    folder_ = new TestFolder("stop");
    fs::create_directories(folder_->Path() / "media");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=640x360:rate=25:duration=20 -c:v libx264 "
                       "-preset ultrafast " + Media("long.mp4")));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v libx264 " +
                       Media("short.mp4")));
    fs::copy_file(Media("long.mp4"), Media("long-b.mp4"));
  }
  static void TearDownTestSuite() { delete folder_; }
  void SetUp() override {
    fs::remove_all(Out());
    fs::create_directories(Out());
  }

  static std::string Media(const std::string& name) { return *folder_ / ("media/" + name); }
  static fs::path Out() { return folder_->Path() / "out"; }
  static std::string At(const std::string& name) { return (Out() / name).string(); }

  static TestFolder* folder_;
};
TestFolder* StopSignals::folder_ = nullptr;

// Stopped in the middle of the analysis: the temporary files made before it began go.
TEST_F(StopSignals, EachStopsTheAnalysisAndLeavesNothingBehind) {
  for (const Stop& stop : kStops) {
    const pid_t pid = Start({"analyze", Media("long.mp4"), "--json", At("a.json"), "--shots-csv",
                             At("b.csv"), "--report", At("c.html"), "--edl", At("d.edl")});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually([] { return HiddenFiles(Out()) == 4; })) << stop.name;
    kill(pid, stop.signal);
    EXPECT_EQ(Wait(pid), 128 + stop.signal) << stop.name;
    EXPECT_EQ(Names(Out()), std::vector<std::string>{}) << stop.name;
  }
}

// Stopped while waiting for a FIFO's reader: the wait gives way.
TEST_F(StopSignals, StopsAWaitForAReader) {
  ASSERT_EQ(mkfifo(At("pipe.edl").c_str(), 0600), 0);
  const pid_t pid = Start({"analyze", Media("short.mp4"), "--json", At("a.json"), "--shots-csv",
                           At("b.csv"), "--edl", At("pipe.edl")});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(Eventually([] { return HiddenFiles(Out()) == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the wait
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 128 + SIGTERM);
  EXPECT_EQ(Names(Out()), std::vector<std::string>{"pipe.edl"});
  EXPECT_TRUE(fs::is_fifo(At("pipe.edl")));
}

// A stop of the parent alone reaches every worker; the parent waits for them. The reports
// of the two long inputs are FIFOs without a reader, so that their workers are surely
// still at work when the stop comes: the short input is done by then, and only it keeps
// its outputs and its line in the batch log.
TEST_F(StopSignals, PassesTheStopToEveryWorkerAndWaits) {
  // Workers left behind by the parent would become this process's children.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const Stop& stop : {kStops[0], kStops[1]}) {
    SetUp();
    for (const char* name : {"long.html", "long-b.html"}) {
      ASSERT_EQ(mkfifo(At(name).c_str(), 0600), 0);
    }
    const std::string log = *folder_ / "batch.jsonl";
    fs::remove(log);
    const pid_t parent = Start({"analyze", Media("short.mp4"), Media("long.mp4"),
                                Media("long-b.mp4"), "--out-dir", Out().string(), "--jobs", "2",
                                "--jsonl", log});
    ASSERT_GT(parent, 0);
    ASSERT_TRUE(Eventually([&] {
      return Lines(ReadFile(log)).size() == 1 && HiddenFiles(Out(), ".long.") == 3 &&
             HiddenFiles(Out(), ".long-b.") == 3;
    })) << stop.name;
    kill(parent, stop.signal);
    EXPECT_EQ(Wait(parent), 128 + stop.signal) << stop.name;
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << stop.name << ": a worker outlived the parent";
    EXPECT_EQ(Names(Out()),
              (std::vector<std::string>{"long-b.html", "long.html", "short.html", "short.json",
                                        "short.series.csv", "short.shots.csv"}))
        << stop.name;
    const std::vector<std::string> lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 1u) << stop.name;
    EXPECT_EQ(lines[0].rfind("{\"path\": \"" + Media("short.mp4") + "\", \"status\": 0,", 0), 0u)
        << lines[0];
  }
}

}  // namespace
