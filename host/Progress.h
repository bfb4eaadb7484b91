// A one-line progress display on standard error while an input is analysed: frames done,
// frames per second and the time left. Shown only when standard error is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class Progress {
 public:
  // Shows nothing when quiet or when standard error is not a terminal.
  Progress(std::string label, int64_t expectedFrames, bool quiet);
  ~Progress() { Done(); }

  // At most a few redraws a second, whatever the call rate.
  void Update(int64_t framesDone);
  // Clears the line.
  void Done();

  // The line for a state, without the terminal controls.
  static std::string Line(const std::string& label, int64_t done, int64_t expected,
                          double seconds);

 private:
  using Clock = std::chrono::steady_clock;

  std::string label_;
  int64_t expected_;
  bool shown_;
  bool drawn_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_{};
};
