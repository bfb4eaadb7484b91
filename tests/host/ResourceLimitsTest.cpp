// lumetra under resource limits gives an answer: the work done on the threads there are, or
// exit 4 with the reason, never an abort or a hang, and no temporary file left behind.
//
// A thread limit counts every thread of a user, so as root each run takes a user id of its
// own, which nothing else uses. The face search runs on its stage's thread alone, and on the
// streaming thread when that thread cannot start.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/CommandRun.h"
#include "tests/host/TextLines.h"

namespace fs = std::filesystem;

namespace {

// The sanitizers reserve their shadow memory up front, far beyond any address-space limit;
// the thread sanitizer's runtime has threads of its own, and the address sanitizer looks
// for leaks on one at exit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kShadowMemory = true;
#else
constexpr bool kShadowMemory = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kRuntimeThreads = true;
#else
constexpr bool kRuntimeThreads = false;
#endif
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kNoLeakThread = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";
#else
constexpr const char* kNoLeakThread = "";
#endif

// A user id no account has, for this run alone.
uid_t ThrowawayUser() {
  uid_t uid = 60000 + static_cast<uid_t>(getpid() % 5000);
  while (getpwuid(uid) != nullptr) ++uid;
  return uid;
}

// The first count processors this test may run on, as taskset lists them; empty when it has
// fewer.
std::string FirstProcessors(int count) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return "";
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    list += (list.empty() ? "" : ",") + std::to_string(cpu);
    --count;
  }
  return count == 0 ? list : "";
}

// Copies the command and the libraries it loads from the build tree into a folder that every
// user may read, and returns the copy of the command: the other user may not reach the build
// tree (a checkout under /root, which only root may enter).
std::string StageProgram(const TestFolder& program) {
  chmod(program.Path().c_str(), 0755);
  for (const std::string& file : {LumetraPath(), std::string(TARNWICK_MODULE_PATH),
                                  std::string(TARNWICK_PLATFORM_PATH)}) {
    fs::copy_file(file, program.Path() / fs::path(file).filename());
  }
  return (program.Path() / fs::path(LumetraPath()).filename()).string();
}

TEST(ResourceLimits, EveryLimitGivesAnAnswer) {
  TestFolder folder("limits");
  chmod(folder.Path().c_str(), 0777);  // the other user writes its outputs here
  const std::string small = folder / "small.mp4", large = folder / "4k.mp4";
  // A moving pattern, then a face.
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "
                     "-loop 1 -framerate 25 -t 1 -i /usr/lib/python3/dist-packages/skimage/data/astronaut.png "
                     "-filter_complex '[0:v]format=yuv420p[a];[1:v]scale=320:320,crop=320:240:0:0,"
                     "setsar=1,format=yuv420p[b];[a][b]concat=n=2:v=1:a=0' -c:v libx264 "
                     "-preset ultrafast '" + small + "'"));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=3840x2160:rate=25:duration=0.4 -c:v libx264 "
                     "-preset ultrafast '" + large + "'"));
  // What the small clip gives without limits, with faces and without (faceInterval=1), which
  // fewer threads must not change.
  const std::string noFaces = " --param faceInterval=1";
  const std::string reference[] = {folder / "reference.json", folder / "reference-faces.json"};
  for (const bool faces : {false, true}) {
    ASSERT_EQ(RunLumetra(folder, "analyze '" + small + "'" + (faces ? "" : noFaces) + " --json '" +
                                     reference[faces] + "'").status, 0);
  }
  ASSERT_NE(ReadFile(reference[false]), ReadFile(reference[true])) << "no face found";
  const bool root = geteuid() == 0;
  // The other user has a registry of its own, empty, in a folder of its own.
  const std::string registry = folder / "registry";
  fs::create_directories(registry);
  chmod(registry.c_str(), 0777);
  const std::string uid = std::to_string(ThrowawayUser());
  const std::string user =
      root ? " setpriv --reuid=" + uid + " --regid=" + uid + " --clear-groups" : "";
  TestFolder program("limits-program");
  std::string libraries;
  if (root) {
    setenv("LUMETRA", StageProgram(program).c_str(), 1);
    libraries = "LD_LIBRARY_PATH='" + program.Path().string() + "' ";
  }

  // What running out looks like: the decoder's, the scaler's or an allocation's memory,
  // a thread's stack, or the loader unable to map a library.
  const std::vector<std::string> ranOut = {"out of memory", "cannot start a thread",
                                           "failed to map segment from shared object"};
  struct Case {
    int threads;             // of the user, 0 for no limit
    long megabytes;          // of address space, 0 for no limit
    const std::string* clip;
    bool faces;
    int status;
    std::string reason;      // the end of the one line, for status 4
    int cores = 0;           // processors the run may use, 0 for all of the test's
  };
  const Case cases[] = {
      // Not even a streaming thread.
      {1, 0, &small, true, 4, "cannot start a thread"},
      // The streaming thread alone decodes, converts and searches for faces, or does without
      // the search; then some conversion threads, a decoder without its own threads, and the
      // limit of a crowded account, where the face search has its thread.
      {2, 0, &small, false, 0, ""},
      {2, 0, &small, true, 0, ""},
      {4, 0, &small, true, 0, ""},
      {8, 0, &small, true, 0, ""},
      {32, 0, &small, false, 0, ""},
      {32, 0, &small, true, 0, ""},
      // On few processors the decoder starts its threads when it opens, before the streaming
      // thread, and must give them up for it.
      {4, 0, &small, true, 0, "", 2},
      // A 4K picture does not fit, even on two processors, whose decoder needs the least; out
      // of memory is not damage to warn of.
      {0, 300, &large, true, 4, "ran out"},
      {0, 400, &large, true, 4, "ran out", 2},
      // Room for the work, though not for malloc's reservations of address space as well,
      // which a run under a limit keeps to what it uses.
      {0, 1000, &large, true, 0, ""},
      // Fewer threads need less: both limits at once, and enough room.
      {4, 2048, &large, true, 0, ""},
      {0, 4096, &large, true, 0, ""},
  };
  for (const Case& c : cases) {
    // Without a user of its own the thread limit would count the user's other work.
    if (c.threads > 0 && (!root || kRuntimeThreads)) continue;
    if (c.megabytes > 0 && kShadowMemory) continue;
    if (c.cores > 0 && FirstProcessors(c.cores).empty()) continue;
    const std::string what = std::to_string(c.cores) + " cores, " + std::to_string(c.threads) +
                             " threads, " +
                             std::to_string(c.megabytes) + " MB, " + fs::path(*c.clip).filename().string() +
                             (c.faces ? ", faces" : ", no faces");
    SCOPED_TRACE(what);
    std::string limits = std::string(kNoLeakThread) + libraries + "TARNWICK_REGISTRY='" + registry +
                         "/registry.txt' timeout 300 prlimit";
    if (c.threads > 0) limits += " --nproc=" + std::to_string(c.threads);
    if (c.megabytes > 0) limits += " --as=" + std::to_string(c.megabytes * 1024 * 1024);
    if (c.cores > 0) limits += " taskset -c " + FirstProcessors(c.cores);
    const std::string out = folder / "out.json";
    const CommandResult r = RunLumetra(
        folder, "analyze '" + *c.clip + "'" + (c.faces ? "" : noFaces) + " --json '" + out + "'",
        limits + user);
    ASSERT_NE(r.status, 124) << "it hung";
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    if (c.status == 0) {
      EXPECT_TRUE(lines.empty()) << r.err;
      EXPECT_TRUE(fs::exists(out));
      if (c.clip == &small) {
        EXPECT_EQ(ReadFile(out), ReadFile(reference[c.faces]));
      }
    } else {
      ASSERT_EQ(lines.size(), 1u) << r.err;
      const auto endsWith = [&](const std::string& reason) {
        return lines[0].size() >= reason.size() &&
               lines[0].compare(lines[0].size() - reason.size(), reason.size(), reason) == 0;
      };
      EXPECT_EQ(lines[0].rfind("lumetra: ", 0), 0u) << lines[0];
      if (c.reason == "ran out") {
        EXPECT_TRUE(std::any_of(ranOut.begin(), ranOut.end(), endsWith)) << lines[0];
      } else {
        EXPECT_TRUE(endsWith(c.reason)) << lines[0];
      }
      EXPECT_FALSE(fs::exists(out));
    }
    // Nothing else is left: no temporary output.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
      const std::string name = entry.path().filename().string();
      if (name != "small.mp4" && name != "4k.mp4" && name != "reference.json" &&
          name != "reference-faces.json" && name != "out.json" && name != "registry") {
        left.push_back(name);
      }
    }
    EXPECT_EQ(left, std::vector<std::string>{});
    fs::remove(out);
  }
}

}  // namespace
