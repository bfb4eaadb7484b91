/*
 * Draws a status line on standard error and erases it again. Whether to show is decided once, in
 * the constructor; Update limits the redraws and has Line format the text from the elapsed time.
 * Done is also run by the destructor, so the line goes away on early exits too.
 */
#include "host/Progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(std::string label, int64_t expectedFrames, bool quiet)
    : label_(std::move(label)), expected_(expectedFrames), shown_(!quiet && isatty(STDERR_FILENO)) {}

// The rate is the average since the start. 500 of 2000 frames after 10 seconds give "500/2000
// frames, 50 frames/s, 0:30 left" after the label; without a known total, both the total and the
// time left are omitted.
std::string Progress::Line(const std::string& label, int64_t done, int64_t expected,
                           double seconds) {
  const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
  char text[160];
  int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(done));
  if (expected > 0) {
    n += std::snprintf(text + n, sizeof text - n, "/%lld", static_cast<long long>(expected));
  }
  n += std::snprintf(text + n, sizeof text - n, " frames, %.0f frames/s", rate);
  if (expected > done && rate > 0.0) {
    const long long left = static_cast<long long>((expected - done) / rate + 0.5);
    std::snprintf(text + n, sizeof text - n, ", %lld:%02lld left", left / 60, left % 60);
  }
  return label + ": " + text;
}

void Progress::Update(int64_t framesDone) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  // Until something is drawn lastDraw_ means nothing, so the first update is shown at once.
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(250)) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Carriage return and erase-to-end keep the display on one line.
  std::fprintf(stderr, "\r%s\033[K", Line(label_, framesDone, expected_, seconds).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::Done() {
  // Nothing drawn means nothing to erase, which keeps control codes out of redirected output and
  // makes repeated calls harmless.
  if (drawn_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  drawn_ = false;
}
