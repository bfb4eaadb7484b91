// lumetra: analyses video files through the "Quillmark Lumetra Filter".
#include <signal.h>

#include <cstdio>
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

void RequestStop(int) { StopRequested() = true; }

// Ctrl-C or a termination stops the analysis between frames; outputs are then removed
// rather than left half-written.
void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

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

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (!parsed.line) return parsed.exitCode;
  const CommandLine& line = *parsed.line;
  RouteFfmpegLog(line.analyze.verbose);
  CoInitialize(nullptr);
  int status = kExitOk;
  try {
    switch (line.command) {
      case Command::Analyze: status = Analyze(line.analyze); break;
      case Command::Info: status = RunInfo(line.infoInput, std::cout, std::cerr); break;
      case Command::Register: status = Register(line.module, true); break;
      case Command::Unregister: status = Register(line.module, false); break;
    }
  } catch (const std::bad_alloc&) {
    // Whatever was under way has been undone on the way out: no output is left.
    std::fprintf(stderr, "lumetra: %s\n", kOutOfMemory);
    status = kExitInternal;
  }
  CoUninitialize();
  return status;
}
