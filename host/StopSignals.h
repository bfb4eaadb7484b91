// The signals that stop lumetra: Ctrl-C (SIGINT), termination (SIGTERM), a closed terminal
// (SIGHUP) and quit (SIGQUIT). Each only asks for a stop: the analysis ends between
// frames, temporary files are removed, and the command exits with 128 + the signal.
#pragma once

#include <signal.h>

#include <atomic>

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set from the signal handler; outputs are then left unwritten.
std::atomic<bool>& StopRequested();

// The first stop signal received, 0 before any.
int StopSignal();

// 128 + StopSignal(): the exit status of a command stopped by it.
int StoppedStatus();

// Installs the handler for every stop signal. System calls it interrupts fail with EINTR
// rather than restart, so that a blocking open or wait gives way to the stop.
void HandleStopSignals();
