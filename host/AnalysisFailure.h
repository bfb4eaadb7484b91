// Why an input was not analysed.
#pragma once

#include <string>

struct AnalysisFailure {
  int status = 0;      // the exit status lumetra gives it
  std::string what;    // what failed: the input, or another path; empty when no path failed
  std::string reason;

  // "WHAT: REASON", as lumetra prints it after its name.
  std::string Message() const { return what.empty() ? reason : what + ": " + reason; }
  // The reason as told of the input: with what failed in front when that is not the input.
  std::string ReasonOf(const std::string& input) const {
    return what == input ? reason : Message();
  }
};
