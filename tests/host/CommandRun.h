// Runs the lumetra command as a person would, and keeps what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/host/TestMedia.h"

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The command under test: LUMETRA from the environment, else the one this build made.
inline std::string LumetraPath() {
  const char* path = std::getenv("LUMETRA");
  return path != nullptr ? path : LUMETRA_PATH;
}

// Arguments are passed to the shell as they are, so tests quote what needs quoting.
// Standard input is the file input, read through a pipe.
inline CommandResult RunLumetra(const TestFolder& folder, const std::string& arguments,
                                const std::string& environment = "",
                                const std::string& input = "/dev/null") {
  const std::string out = folder / ".stdout", err = folder / ".stderr";
  const std::string command = "cat '" + input + "' | (" + environment + " '" + LumetraPath() +
                              "' " + arguments + " > '" + out + "' 2> '" + err + "')";
  const int raw = std::system(command.c_str());
  CommandResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}
