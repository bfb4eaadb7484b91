// Exit statuses of the lumetra command.
#pragma once

enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = 1,     // wrong options
  kExitInput = 2,     // an input that cannot be used
  kExitOutput = 3,    // an output that cannot be written
  kExitInternal = 4,  // the filter or the graph failed
  // A stop by a signal exits with 128 + the signal's number, as shells report it
  // (StoppedStatus in host/StopSignals.h).
};
