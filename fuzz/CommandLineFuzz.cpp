// lumetra's command line on arbitrary arguments: any words, options and values, in any
// order and number. The parser either gives a command line and nothing on its streams, or
// answers help or version on standard output (exit 0), or one complaint and where to find
// help on standard error (exit 1); a command line it gives is one the command can run.
//
// Input: the arguments after the program's name, each ended by a zero byte.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "host/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"lumetra"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 32; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty() && words.size() < 32) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  std::ostringstream out;
  std::ostringstream err;
  const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(words.size()), argv.data(), out, err);
  if (parsed.line) {
    FUZZ_CHECK(parsed.exitCode == 0 && out.str().empty() && err.str().empty());
    const CommandLine& line = *parsed.line;
    if (line.command == Command::kAnalyze) {
      const AnalyzeOptions& a = line.analyze;
      FUZZ_CHECK(!a.inputs.empty() && a.jobs >= 1);
      for (const TimeRange& range : a.ranges) FUZZ_CHECK(range.start < range.stop);
    }
  } else if (parsed.exitCode == 0) {
    FUZZ_CHECK(!out.str().empty() && err.str().empty());
  } else {
    FUZZ_CHECK(parsed.exitCode == 1 && out.str().empty());
    const std::string complaint = err.str();
    FUZZ_CHECK(complaint.starts_with("lumetra: ") && complaint.ends_with("\n"));
  }
  return 0;
}
