// lumetra: analyses video files through the "Quillmark Lumetra Filter".
#include <signal.h>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "host/AnalyzeInput.h"
#include "host/CommandLine.h"
#include "host/FfmpegLog.h"
#include "host/FilterModule.h"
#include "host/InfoCommand.h"
#include "host/VideoDecoder.h"
#include "host/Workers.h"
#include "platform/Com.h"

namespace {

int Analyze(const AnalyzeOptions& options) {
  if (!options.outDir.empty()) return RunWorkers(options);
  HandleStopSignals();
  return AnalyzeInput(options, options.inputs.front());
}

int Register(const std::string& module, bool reg) {
  const std::string error = RegisterModule(module, reg);
  if (error.empty()) return kExitOk;
  std::fprintf(stderr, "lumetra: %s\n", error.c_str());
  return kExitInternal;
}

// Under an address-space limit malloc's arenas would spend it before the pictures do: each
// thread that allocates gets an arena that reserves 64 MB up front. With one, which grows
// only as far as it is used, the limit is left to the work, unless the user says otherwise.
void KeepMallocWithinTheAddressLimit() {
#if defined(__GLIBC__)
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      std::getenv("MALLOC_ARENA_MAX") == nullptr) {
    mallopt(M_ARENA_MAX, 1);
  }
#endif
}

// What went to standard output must have reached it: a full disk or a closed reader is a
// failure to write, not a success.
int CheckStandardOutput(int status) {
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  std::cout.flush();
  if (flushed && !std::ferror(stdout) && std::cout.good()) return status;
  std::fprintf(stderr, "lumetra: standard output: %s\n",
               flushed ? "write error" : std::strerror(error));
  return status == kExitOk ? kExitOutput : status;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away is then a write error, reported and cleaned up after like any
  // other, rather than an end that leaves temporary files behind.
  signal(SIGPIPE, SIG_IGN);
  // OpenCV's core links a BLAS it never calls here; where that is OpenBLAS, it would start a
  // thread per processor as the filter's module loads. One is enough, unless the user says.
  setenv("OPENBLAS_NUM_THREADS", "1", 0);
  KeepMallocWithinTheAddressLimit();
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (!parsed.line) return CheckStandardOutput(parsed.exitCode);
  const CommandLine& line = *parsed.line;
  RouteFfmpegLog(line.analyze.verbose);
  CoInitialize(nullptr);
  int status = kExitOk;
  try {
    switch (line.command) {
      case Command::kAnalyze: status = Analyze(line.analyze); break;
      case Command::kInfo: status = RunInfo(line.infoInput, std::cout, std::cerr); break;
      case Command::kRegister: status = Register(line.module, true); break;
      case Command::kUnregister: status = Register(line.module, false); break;
    }
  } catch (const std::bad_alloc&) {
    // Whatever was under way has been undone on the way out: no output is left.
    std::fprintf(stderr, "lumetra: %s\n", kOutOfMemory);
    status = kExitInternal;
  }
  CoUninitialize();
  return CheckStandardOutput(status);
}
