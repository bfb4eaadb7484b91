#include "host/StopSignals.h"

namespace {

// Constant-initialised, so that the handler may touch them before anything else runs.
std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};

void RequestStop(int signal) {
  int none = 0;
  g_signal.compare_exchange_strong(none, signal);
  g_stop.store(true);
}

}  // namespace

std::atomic<bool>& StopRequested() { return g_stop; }

int StopSignal() { return g_signal.load(); }

int StoppedStatus() { return 128 + StopSignal(); }

void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}
