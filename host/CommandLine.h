// The lumetra command line: its subcommands and options, checked before any work starts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/AnalysisParams.h"
#include "host/TimeRange.h"

enum class Command { kAnalyze, kInfo, kRegister, kUnregister };

struct AnalyzeOptions {
  std::vector<std::string> inputs;
  std::string json;  // "-" for standard output
  std::string shotsCsv;
  std::string seriesCsv;
  std::string report;
  std::string edl;
  std::string otio;
  std::string images;  // a folder
  std::string jsonl;   // the batch log; "-" for standard output
  std::vector<TimeRange> ranges;  // none: the whole input as one segment
  uint32_t pixelFormat;           // four-character code
  bool bottomUp = false;          // RGB32 with its last row first
  AnalysisParams params;
  bool preview = false;
  bool quiet = false;
  bool verbose = false;  // FFmpeg's own messages on standard error (info takes it too)
  std::string outDir;  // several inputs: every output of each input goes here
  int jobs = 1;

  // An output of the one input named on the command line (the batch log is not one).
  bool AnyOutputFile() const {
    return !json.empty() || !shotsCsv.empty() || !seriesCsv.empty() || !report.empty() ||
           !edl.empty() || !otio.empty() || !images.empty();
  }
};

struct CommandLine {
  Command command = Command::kAnalyze;
  AnalyzeOptions analyze;
  std::string infoInput;
  std::string module;  // register / unregister: the module's path, empty for the default
};

struct ParsedCommandLine {
  std::optional<CommandLine> line;  // nothing when the command is done (help, version, error)
  int exitCode = 0;                 // 1 for wrong options
};

// Help and version go to out; wrong options give one line on err and where to find help.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);
