#include "host/Workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "host/BatchLog.h"
#include "host/ExitStatus.h"
#include "host/StopSignals.h"
#include "tarnwick/PixelFormat.h"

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

// The --format value that names the pictures the options ask for.
const char* FormatName(const AnalyzeOptions& o) {
  if (o.pixelFormat != kFourccRgb32) return "yuy2";
  return o.bottomUp ? "rgb32-bottom-up" : "rgb32";
}

void NoteChild(int) {}

struct Worker {
  pid_t pid = -1;
  std::size_t index = 0;
  int pipe = -1;     // the read end of its batch-log line, -1 when none or at its end
  std::string line;  // what it has handed over so far
  bool ended = false;
  int status = 0;  // as waitpid gives it
};

// The worker processes and the loop that waits for them. Stop signals and SIGCHLD are
// held back except while waiting in ppoll, so that none is missed between a check and
// the wait.
class WorkerPool {
 public:
  WorkerPool(const AnalyzeOptions& options, BatchLog& log)
      : options_(options), names_(OutputNames(options.inputs)), log_(log) {
    sigemptyset(&held_);
    for (int signal : kStopSignals) sigaddset(&held_, signal);
    sigaddset(&held_, SIGCHLD);
    sigprocmask(SIG_BLOCK, &held_, &waiting_);
    HandleStopSignals();
    struct sigaction child {};
    child.sa_handler = NoteChild;
    sigemptyset(&child.sa_mask);
    sigaction(SIGCHLD, &child, nullptr);
  }
  ~WorkerPool() { sigprocmask(SIG_SETMASK, &waiting_, nullptr); }

  int Run() {
    std::size_t next = 0;
    bool passedOn = false;
    while (true) {
      while (!StopRequested() && next < options_.inputs.size() &&
             workers_.size() < static_cast<std::size_t>(options_.jobs)) {
        Start(next++);
      }
      if (workers_.empty()) break;
      if (StopRequested() && !passedOn) {
        // Not to those already waited for: their process numbers may be another's now.
        for (const Worker& w : workers_) {
          if (!w.ended) kill(w.pid, StopSignal());
        }
        passedOn = true;
      }
      Wait();
    }
    return StopRequested() ? StoppedStatus() : worst_;
  }

 private:
  void Start(std::size_t index) {
    const std::vector<std::string> args = WorkerArguments(options_, index, names_[index]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The worker starts with every signal let through and at its default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &held_);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int ends[2] = {-1, -1};
    int spawned = 0;
    if (log_.IsOpen()) {
      if (pipe2(ends, O_CLOEXEC) != 0) spawned = errno;
      if (spawned == 0) posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    }
    Worker worker;
    worker.index = index;
    if (spawned == 0) {
      spawned = posix_spawn(&worker.pid, "/proc/self/exe", &actions, &attributes, argv.data(),
                            environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (ends[1] >= 0) close(ends[1]);
    if (spawned != 0) {
      if (ends[0] >= 0) close(ends[0]);
      const std::string reason = std::string("cannot start a worker: ") + std::strerror(spawned);
      std::fprintf(stderr, "lumetra: %s: %s\n", options_.inputs[index].c_str(), reason.c_str());
      Record(index, kExitInput, FailedLine(options_.inputs[index], kExitInput, reason));
      return;
    }
    worker.pipe = ends[0];
    workers_.push_back(std::move(worker));
  }

  // Waits for a line to read or a signal, then takes in what came.
  void Wait() {
    std::vector<pollfd> fds;
    for (const Worker& w : workers_) {
      if (w.pipe >= 0) fds.push_back({w.pipe, POLLIN, 0});
    }
    ppoll(fds.data(), fds.size(), nullptr, &waiting_);
    for (const pollfd& fd : fds) {
      if (fd.revents != 0) Read(fd.fd);
    }
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
      for (Worker& w : workers_) {
        if (w.pid == pid) {
          w.ended = true;
          w.status = status;
        }
      }
    }
    // A worker is done once it has ended and its line has been read to the end.
    for (auto w = workers_.begin(); w != workers_.end();) {
      if (w->ended && w->pipe < 0) {
        Finish(*w);
        w = workers_.erase(w);
      } else {
        ++w;
      }
    }
  }

  void Read(int fd) {
    for (Worker& w : workers_) {
      if (w.pipe != fd) continue;
      char buffer[65536];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        w.line.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fd);
        w.pipe = -1;
      }
    }
  }

  void Finish(const Worker& w) {
    const std::string& input = options_.inputs[w.index];
    // One that stopped for the stop passed on, or for a stop signal of its own, has not
    // finished: it has no line, and the input stays to be done.
    const bool stopped =
        WIFEXITED(w.status) ? WEXITSTATUS(w.status) > 128
                            : StopRequested() && WTERMSIG(w.status) == StopSignal();
    // One that dies by a signal has analysed nothing usable.
    const int code = WIFEXITED(w.status) ? WEXITSTATUS(w.status) : kExitInput;
    ++finished_;
    if (!options_.quiet && isatty(STDERR_FILENO)) {
      std::fprintf(stderr, "lumetra: %zu/%zu %s: %s\n", finished_, options_.inputs.size(),
                   input.c_str(), code == 0 ? "done" : stopped ? "stopped" : "failed");
    }
    if (stopped) {
      worst_ = std::max(worst_, code);
      return;
    }
    std::string line = w.line;
    if (line.empty() || line.back() != '\n') {
      const std::string reason =
          WIFSIGNALED(w.status)
              ? std::string("the worker ended by signal ") + strsignal(WTERMSIG(w.status))
              : "the worker gave no result";
      line = FailedLine(input, code, reason);
    }
    Record(w.index, code, line);
  }

  void Record(std::size_t index, int code, const std::string& line) {
    worst_ = std::max(worst_, code);
    std::string reason;
    if (log_.IsOpen() && !log_.Append(line, reason)) {
      std::fprintf(stderr, "lumetra: %s: %s (the line of %s)\n", log_.Path().c_str(),
                   reason.c_str(), options_.inputs[index].c_str());
      worst_ = std::max<int>(worst_, kExitOutput);
    }
  }

  const AnalyzeOptions& options_;
  const std::vector<std::string> names_;
  BatchLog& log_;
  sigset_t held_;
  sigset_t waiting_;  // the mask before: what ppoll lets through
  std::vector<Worker> workers_;
  std::size_t finished_ = 0;
  int worst_ = kExitOk;
};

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
                                   "--format", FormatName(o),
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
  // The worker's line goes to this process over its standard output.
  if (!o.jsonl.empty()) args.insert(args.end(), {"--jsonl", "-"});
  return args;
}

int RunWorkers(const AnalyzeOptions& options) {
  std::error_code error;
  std::filesystem::create_directories(options.outDir, error);
  if (error || !std::filesystem::is_directory(options.outDir)) {
    std::fprintf(stderr, "lumetra: %s: %s\n", options.outDir.c_str(),
                 (error ? error : std::make_error_code(std::errc::not_a_directory)).message().c_str());
    return kExitOutput;
  }
  BatchLog log;
  std::string reason;
  if (!options.jsonl.empty() && !log.Open(options.jsonl, reason)) {
    std::fprintf(stderr, "lumetra: %s: %s\n", options.jsonl.c_str(), reason.c_str());
    return kExitOutput;
  }
  return WorkerPool(options, log).Run();
}
