#include "host/Workers.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "engine/PixelFormat.h"

extern char** environ;

namespace {

std::string Seconds(int64_t units) {
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%07lld", static_cast<long long>(units / 10'000'000),
                static_cast<long long>(units % 10'000'000));
  return text;
}

std::string Number(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

std::vector<std::string> OutputNames(const std::vector<std::string>& inputs) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string& input : inputs) {
    std::string stem = std::filesystem::path(input).stem().string();
    if (stem.empty() || stem == "." || stem == "..") stem = "input";
    std::string name = stem;
    for (int n = 2; !taken.insert(name).second; ++n) name = stem + "-" + std::to_string(n);
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> WorkerArguments(const AnalyzeOptions& o, std::size_t index,
                                         const std::string& name) {
  const std::string base = (std::filesystem::path(o.outDir) / name).string();
  std::vector<std::string> args = {"lumetra", "analyze", o.inputs[index],
                                   "--json", base + ".json",
                                   "--shots-csv", base + ".shots.csv",
                                   "--series-csv", base + ".series.csv",
                                   "--report", base + ".html",
                                   "--format", o.pixelFormat == kFourccRgb32 ? "rgb32" : "yuy2",
                                   "--quiet"};
  for (const TimeRange& r : o.ranges) {
    args.insert(args.end(), {"--range", Seconds(r.start) + "-" + Seconds(r.stop)});
  }
  args.insert(args.end(), {"--param", "flashRatio=" + Number(o.params.flashRatio), "--param",
                           "minShotLength=" + std::to_string(o.params.minShotLength), "--param",
                           "faceInterval=" + std::to_string(o.params.faceInterval), "--param",
                           "faceHold=" + std::to_string(o.params.faceHold)});
  if (o.preview) args.push_back("--preview");
  if (o.verbose) args.push_back("--verbose");
  return args;
}

int RunWorkers(const AnalyzeOptions& options) {
  std::error_code error;
  std::filesystem::create_directories(options.outDir, error);
  if (error || !std::filesystem::is_directory(options.outDir)) {
    std::fprintf(stderr, "lumetra: %s: %s\n", options.outDir.c_str(),
                 (error ? error : std::make_error_code(std::errc::not_a_directory)).message().c_str());
    return 3;
  }
  const bool tell = !options.quiet && isatty(STDERR_FILENO);
  const std::vector<std::string> names = OutputNames(options.inputs);
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0, finished = 0;
  int worst = 0;

  const auto finish = [&](pid_t pid, int status) {
    const std::size_t index = running[pid];
    running.erase(pid);
    ++finished;
    // A worker that dies by a signal has analysed nothing usable.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    worst = std::max(worst, code);
    if (tell) {
      std::fprintf(stderr, "lumetra: %zu/%zu %s: %s\n", finished, options.inputs.size(),
                   options.inputs[index].c_str(), code == 0 ? "done" : "failed");
    }
  };

  while (next < options.inputs.size() || !running.empty()) {
    while (next < options.inputs.size() &&
           running.size() < static_cast<std::size_t>(options.jobs)) {
      const std::vector<std::string> args = WorkerArguments(options, next, names[next]);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      pid_t pid = 0;
      const int spawned = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
      if (spawned != 0) {
        std::fprintf(stderr, "lumetra: %s: cannot start a worker: %s\n",
                     options.inputs[next].c_str(), std::strerror(spawned));
        worst = std::max(worst, 2);
      } else {
        running[pid] = next;
      }
      ++next;
    }
    if (running.empty()) break;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (running.count(pid) != 0) finish(pid, status);
  }
  return worst;
}
