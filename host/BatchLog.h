// The batch log (--jsonl): one JSON line for every input that finished, analysed or
// failed, added to the end of the file the moment the input is done. A long batch can so
// be followed as it goes, and after a stop be resumed with the inputs that have no line
// yet; an input that was stopped gets none.
#pragma once

#include <string>
#include <string_view>

#include "host/AnalysisOutcome.h"

class BatchLog {
 public:
  BatchLog() = default;
  BatchLog(const BatchLog&) = delete;
  BatchLog& operator=(const BatchLog&) = delete;
  ~BatchLog();

  // Opens the file for adding lines, creating it when missing; "-" is standard output.
  // False with the reason.
  bool Open(const std::string& path, std::string& reason);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // Adds one line, at the end of the file whoever else adds to it. False with the reason.
  bool Append(std::string_view line, std::string& reason);

 private:
  std::string path_;
  int fd_ = -1;
};

// The line of an analysed input: its path, status 0, the frames analysed and every shot's
// first and last frame (numbered from 1, as in the shots CSV) and its start and end in
// seconds.
std::string AnalysedLine(const std::string& input, const AnalysisOutcome& outcome);

// The line of an input that failed: its path, the exit status and the reason.
std::string FailedLine(const std::string& input, int status, const std::string& reason);
